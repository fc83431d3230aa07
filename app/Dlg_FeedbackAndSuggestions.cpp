/*
 * Runs a modal form whose hints live in the edit fields as ordinary text and are recognised by
 * comparing the field with the language text. DoModal fills the form, runs it, stops the timer and
 * then thanks the user if something was submitted. While it runs, a 50 ms timer takes hints out of
 * focused fields and puts them back into empty unfocused ones, and mouse presses set which field
 * counts as active. m_bSettingText marks feedback text set by the form itself, so that the counter
 * follows the user's edits alone. Submitting just sets flags and ends the dialog after a short
 * delay.
 */
#include "app/Dlg_FeedbackAndSuggestions.h"

#include "app/DialogTexts.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/LanguageTexts.h"
#include "platform/WinCompat.h"
#include "ui/MessageBox.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"
#include "ui/SkinPalette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Gives an empty string without a main window; UsedUnits then counts words, since an empty name is
// neither of the Chinese ones.
QString languageModeOfMainWindow() {
    const CVorlenDlg* main = fs::mainWnd();
    return main ? main->m_config.m_settings.m_strLanguageMode : QString();
}

// The hint as an edit field holds it: line breaks as single line feeds.
QString fieldText(const QString& text) {
    QString t = text;
    // QPlainTextEdit gives its text back with single line feeds, so a hint still holding \r\n
    // would never compare equal to the field.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

// Labels draw with WindowText, edit fields with Text on Base, so one helper serves both. The three
// colour groups get the same colours, or the look would change when the window loses focus.
void setColors(QWidget& w, const QColor& text, const QColor& base) {
    QPalette p = w.palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, base);
    }
    w.setPalette(p);
}

}  // namespace

// m_texts is a reference, so a texts object passed in must outlive the dialog. Only the geometry,
// colours and connections are made here; the language texts arrive with OnInitDialog.
CDlg_FeedbackAndSuggestions::CDlg_FeedbackAndSuggestions(QWidget* parent, CLanguageTexts* texts,
                                                         const QString& languageMode)
    : CSkinnedDialog(parent, false),
      m_texts(texts ? *texts : fs::mainWindowTexts()),
      m_strLanguageMode(languageMode.isEmpty() ? languageModeOfMainWindow() : languageMode) {
    setFixedSize(fs::dluX(383), fs::dluY(300));
    m_stTitle.setGeometry(fs::dluRect(7, 0, 183, 20));
    m_btnClose.setGeometry(fs::dluRect(359, 0, 24, 14));
    m_editFeedback.setGeometry(fs::dluRect(18, 43, 346, 119));
    // As wide as the feedback field: the hint fits whole in every language.
    m_editContact.setGeometry(fs::dluRect(18, 211, 346, 14));
    m_btnSubmit.setGeometry(fs::dluRect(69, 252, 228, 41));
    m_stFeedbackLabel.setGeometry(fs::dluRect(18, 28, 164, 10));
    m_stContactLabel.setGeometry(fs::dluRect(18, 200, 135, 8));
    // The hint is put in without running the counter, so this value stays until the user's first
    // edit.
    m_stCount.setText(QStringLiteral("300"));
    m_stCount.setAlignment(Qt::AlignCenter);
    m_stCountLeft.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stCountRight.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LayoutCounterLine();
    m_editFeedback.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editFeedback.setTabChangesFocus(true);
    // Presses on the title go through to the dialog and reach mousePressEvent.
    m_stTitle.setAttribute(Qt::WA_TransparentForMouseEvents);

    for (QLabel* label : {&m_stFeedbackLabel, &m_stContactLabel, &m_stCountLeft, &m_stCountRight})
        setColors(*label, fs::kText, fs::kWindowBackground);
    setColors(m_stCount, fs::toQColor(kCountColor), fs::kWindowBackground);

    // A QPlainTextEdit gets its mouse presses through the viewport but its keys itself, so both
    // are watched. The buttons are here because a press on them must make the fields inactive.
    for (QObject* o : std::initializer_list<QObject*>{&m_editFeedback, m_editFeedback.viewport(),
                                                      &m_editContact, &m_btnSubmit, &m_btnClose})
        o->installEventFilter(this);
    connect(&m_editFeedback, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bSettingText)
            OnEnChangeFeedback();
    });
    // This only recolours the fields, so it may run for the form's own text changes as well.
    connect(&m_editContact, &QLineEdit::textChanged, this, [this] { UpdateFieldColors(); });
    // The ways of closing share the result IDOK; whether the user submitted is told by
    // Submitted(), not by the result.
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDOK); });
    connect(&m_btnSubmit, &FButton::clicked, this, [this] { OnBnClickedSubmit(); });
}

int CDlg_FeedbackAndSuggestions::DoModal() {
    OnInitDialog();
    const int result = exec();
    // The timer must stop before ShowThanks, which empties the fields and then shows a message; a
    // running timer would put the hints back.
    if (m_nTimerId) {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    if (m_bSubmitted)
        ShowThanks();
    return result;
}

// Renders the skin into m_memDC, which InitControls hands to the title and the buttons as their
// background.
void CDlg_FeedbackAndSuggestions::DrawBackground() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_NoToolBar.png", 1, 33, 1, 1);
}

bool CDlg_FeedbackAndSuggestions::OnInitDialog() {
    DrawBackground();
    InitControls();
    if (!m_nTimerId)
        m_nTimerId = startTimer(kHintPeriodMs);
    // Pixels replace the constructor's dialog units here. The button starts at 190 and is width()
    // - 360 wide, so it ends 170 pixels before the right edge, and 30 pixels stay free below it.
    m_btnSubmit.setGeometry(190, height() - 80, width() - 360, 50);
    m_editContact.setMaxLength(kContactLimit);
    // The feedback hint went in with its change handler held off, so it turns grey only through
    // this call.
    UpdateFieldColors();
    return true;
}

void CDlg_FeedbackAndSuggestions::InitControls() {
    const CLanguageTexts& t = m_texts;
    m_stTitle.SetText(t.m_strFeedbackAndSuggestions_option.isEmpty()
                          ? QStringLiteral("Setting")
                          : t.m_strFeedbackAndSuggestions_option);
    m_stTitle.SetTextAlign(fs::DT_LEFT);
    m_stTitle.SetTextColor(fs::RGB(255, 255, 255));
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 15, false, false, false);
    m_stTitle.SetParentBkDC(&m_memDC);

    m_btnSubmit.SetText(QStringLiteral("提交反馈"));
    m_btnSubmit.SetFontSize(10);
    m_btnSubmit.SetParentBkDC(&m_memDC);
    fs::setCloseSkin(m_btnClose);
    m_btnClose.SetParentBkDC(&m_memDC);
    m_btnSubmit.SetImages(fs::skinFile(u"OptionButton\\hover.png"),
                          fs::skinFile(u"OptionButton\\btn_down.png"),
                          fs::skinFile(u"OptionButton\\btn_down.png"),
                          fs::skinFile(u"OptionButton\\hover.png"));

    // The language file writes the hint's line break as the characters \r\n.
    m_texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip.replace(
        QLatin1String("\\r\\n"), QLatin1String("\r\n"));
    // t and m_texts are the same object, so the line break replaced just above is already real
    // here. The change stays in the shared texts; a second run finds nothing left to replace.
    SetFeedbackText(fieldText(t.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip));
    SetContactText(t.m_strFeedbackAndSuggestions_Contact_InformationTip);
    m_stFeedbackLabel.setText(t.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestions);
    m_stCountLeft.setText(t.m_strFeedbackAndSuggestions_TextNum_Left);
    m_stCountRight.setText(t.m_strFeedbackAndSuggestions_TextNum_Right);
    m_stContactLabel.setText(t.m_strFeedbackAndSuggestions_Contact_Information);
    m_btnSubmit.SetText(t.m_strFeedbackAndSuggestions_Confirm);
    m_btnSubmit.update();
    LayoutCounterLine();
}

// Centres the number on its cell and hangs the two texts on its sides. Positions depend on the
// counter's font, not on the number shown, so nothing shifts as it falls from 300 to a single
// digit.
void CDlg_FeedbackAndSuggestions::LayoutCounterLine() {
    const QFontMetrics fm = m_stCount.fontMetrics();
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    // The number's cell holds three digits; the texts end and start a blank from it.
    const QRect cell = fs::dluRect(299, 170, 13, 9);
    const int width = fm.horizontalAdvance(QStringLiteral("300")) + 2;
    // With a cell 30 pixels wide at 600, digits measuring 24 and a blank of 4, width is 26 and
    // left is 602; the text before ends at 598 and the text after starts at 632.
    const int left = cell.left() + (cell.width() - width) / 2;
    m_stCount.setGeometry(left, cell.top(), width, cell.height());
    const QRect before = fs::dluRect(18, 170, 0, 9);
    m_stCountLeft.setGeometry(before.left(), cell.top(), left - gap - before.left(), cell.height());
    const int after = left + width + gap;
    // The bound at zero keeps the width from going negative if the number ends up too far right.
    m_stCountRight.setGeometry(after, cell.top(), std::max(0, this->width() - fs::dluX(13) - after), cell.height());
}

// setPlainText emits textChanged before it returns, so the flag need only be up around the call.
// Without it the hint would be counted as typed text and mark the field active.
void CDlg_FeedbackAndSuggestions::SetFeedbackText(const QString& text) {
    m_bSettingText = true;
    m_editFeedback.setPlainText(text);
    m_bSettingText = false;
}

void CDlg_FeedbackAndSuggestions::SetContactText(const QString& text) {
    m_bSettingText = true;
    m_editContact.setText(text);
    m_editContact.setCursorPosition(0);  // the beginning shows, should it ever not fit
    m_bSettingText = false;
}

// Maps the id Qt handed out to the fixed kHintTimer; timers of the base class pass through.
void CDlg_FeedbackAndSuggestions::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_nTimerId) {
        OnTimer(kHintTimer);
        return;
    }
    CSkinnedDialog::timerEvent(e);
}

// Polls the focus, so keyboard moves between the fields are covered as well as clicks: a hint goes
// within about 50 ms of the field getting the focus. A user's text identical to the hint is
// treated as the hint.
void CDlg_FeedbackAndSuggestions::OnTimer(int id) {
    if (id != kHintTimer)
        return;
    const QString feedbackHint =
        fieldText(m_texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip);
    const QString contactHint = m_texts.m_strFeedbackAndSuggestions_Contact_InformationTip;
    if (m_editFeedback.hasFocus() && m_editFeedback.toPlainText() == feedbackHint)
        SetFeedbackText(QString());
    else if (!m_editFeedback.hasFocus() && m_editFeedback.toPlainText().isEmpty())
        SetFeedbackText(feedbackHint);
    if (m_editContact.hasFocus() && m_editContact.text() == contactHint)
        SetContactText(QString());
    else if (!m_editContact.hasFocus() && m_editContact.text().isEmpty())
        SetContactText(contactHint);
    UpdateFieldColors();
}

// Takes screen coordinates because presses arrive from different widgets, each with its own
// origin. At most one field is active afterwards, and the clicked field loses its hint at once
// instead of at the next timer tick.
void CDlg_FeedbackAndSuggestions::OnLButtonDown(const QPoint& globalPos) {
    const auto inside = [&globalPos](const QWidget& w) {
        return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()).contains(globalPos);
    };
    if (inside(m_editFeedback)) {
        m_bFeedbackActive = 1;
        m_bContactActive = 0;
        if (m_editFeedback.toPlainText() ==
            fieldText(m_texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip))
            SetFeedbackText(QString());
    } else if (inside(m_editContact)) {
        m_bFeedbackActive = 0;
        m_bContactActive = 1;
        if (m_editContact.text() == m_texts.m_strFeedbackAndSuggestions_Contact_InformationTip)
            SetContactText(QString());
    } else {
        // A press elsewhere puts no hint back; the timer does that once the empty field has lost
        // the focus.
        m_bFeedbackActive = 0;
        m_bContactActive = 0;
    }
    UpdateFieldColors();
}

// Mouse presses are looked at and passed on, so the field still sets its cursor. Enter is
// swallowed, or the feedback field would add a line break; modifiers are not checked, so
// Shift+Enter submits too.
bool CDlg_FeedbackAndSuggestions::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton)
            OnLButtonDown(me->globalPosition().toPoint());
    } else if (e->type() == QEvent::KeyPress &&
               (watched == &m_editFeedback || watched == &m_editContact)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter is the submit button's, in the fields too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnBnClickedSubmit();
            return true;
        }
    }
    return CSkinnedDialog::eventFilter(watched, e);
}

// Handles keys that no field has consumed. Escape is taken here so that it ends with IDOK instead
// of going through QDialog's reject.
void CDlg_FeedbackAndSuggestions::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnBnClickedSubmit();
        e->accept();
        return;
    case Qt::Key_Escape:
        done(fs::IDOK);
        e->accept();
        return;
    default:
        CSkinnedDialog::keyPressEvent(e);
    }
}

// Searches on from the position after each hit: in "a b c" blanks are found at 1 and 3, giving 2.
int CDlg_FeedbackAndSuggestions::CountChar(const QString& text, QChar ch) {
    int count = 0;
    for (qsizetype at = text.indexOf(ch); at >= 0; at = text.indexOf(ch, at + 1))
        ++count;
    return count;
}

// Words are counted as blanks plus one: "good scan" gives 2, and a doubled blank counts as one
// more word. Line breaks do not separate words. In the Chinese modes the result is the number of
// UTF-16 units.
int CDlg_FeedbackAndSuggestions::UsedUnits(const QString& text, const QString& languageMode) {
    const bool chinese = languageMode == QString::fromUtf16(u"中文") ||
                         languageMode == QString::fromUtf16(u"繁体");
    // An empty text has to skip this branch, or it would count as one word; it falls through to
    // size 0.
    if (!chinese && !text.isEmpty())
        return CountChar(text, QLatin1Char(' ')) + 1;
    return static_cast<int>(text.size());
}

// The limit is always on UTF-16 units, even where the counter shows words: a full field of 300
// units with 49 blanks uses 50 and shows 250.
void CDlg_FeedbackAndSuggestions::OnEnChangeFeedback() {
    QString text = m_editFeedback.toPlainText();
    // The field takes no more than its limit.
    if (text.size() > kFeedbackLimit) {
        // A paste that brings the text to 305 units keeps the first 300. Setting the text again
        // would re-enter this handler without the flag, and it moves the cursor to the start,
        // hence the move to the end.
        text.truncate(kFeedbackLimit);
        m_bSettingText = true;
        m_editFeedback.setPlainText(text);
        m_editFeedback.moveCursor(QTextCursor::End);
        m_bSettingText = false;
    }
    const int n = UsedUnits(text, m_strLanguageMode);
    m_stCount.setText(QString::asprintf("%d", kFeedbackLimit - n));
    // At exactly 300 units the flags and colours stay as they were. Below that, typing makes the
    // feedback field active and an emptied field inactive, ready for its hint.
    if (n < kFeedbackLimit) {
        m_bFeedbackActive = n != 0 ? 1 : 0;
        m_bContactActive = 0;
        UpdateFieldColors();
    }
}

// The hint state is worked out afresh from the text and the active flag, so this must run after
// either changes.
void CDlg_FeedbackAndSuggestions::UpdateFieldColors() {
    const bool feedbackHint =
        !m_bFeedbackActive &&
        m_editFeedback.toPlainText() ==
            fieldText(m_texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip);
    const bool contactHint = !m_bContactActive &&
                             m_editContact.text() ==
                                 m_texts.m_strFeedbackAndSuggestions_Contact_InformationTip;
    setColors(m_editFeedback, feedbackHint ? fs::toQColor(kHintColor) : QColor(Qt::black),
              Qt::white);
    setColors(m_editContact, contactHint ? fs::toQColor(kHintColor) : QColor(Qt::black), Qt::white);
}

// An empty field or an untouched hint submits nothing, and the contact is not required. m_bClosing
// drops further submits during the delay.
void CDlg_FeedbackAndSuggestions::OnBnClickedSubmit() {
    const QString text = m_editFeedback.toPlainText();
    if (m_bClosing || text.isEmpty() ||
        text == fieldText(m_texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip))
        return;
    m_bClosing = true;
    m_bSubmitted = true;
    // With this as context the call is dropped if the dialog is destroyed first. m_bSubmitted is
    // already set, so Escape during the delay still leads to the thanks.
    QTimer::singleShot(m_nSubmitDelayMs, this, [this] { done(fs::IDOK); });
}

void CDlg_FeedbackAndSuggestions::ShowThanks() {
    // What was typed goes with the form: nothing is kept.
    SetFeedbackText(QString());
    SetContactText(QString());
    const QString thanks = m_texts.m_strFeedbackAndSuggestions_Confirm_Success;
    fs::askUser(thanks, QStringLiteral("\r\n\r\n") + QString(17, QLatin1Char(' ')) + thanks, false,
                0, nullptr);
}

// Receives presses on the form's bare surface; those on the fields and buttons come through
// eventFilter.
void CDlg_FeedbackAndSuggestions::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(e->globalPosition().toPoint());
    CSkinnedDialog::mousePressEvent(e);
}
