/*
 * Shows the program's modal message box, or lets an installed responder answer in its place. Two
 * process-wide hooks, the caption source and the responder, sit behind one mutex and are copied
 * out before they are called. DoModal asks the responder first; without one it builds the
 * background, fills and places the controls from the public fields, and runs the modal loop until
 * a button calls done. The fields therefore have to be set before DoModal.
 */
#include "ui/MessageBox.h"

#include "platform/OnGui.h"
#include "platform/WinCompat.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <mutex>

namespace fs {

namespace {

// The mutex guards both functions; they are read and replaced only while it is held.
struct Hooks {
    std::mutex mutex;
    std::function<MessageBoxTexts()> texts;
    MessageBoxResponder responder;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

}  // namespace

void setMessageBoxTextSource(std::function<MessageBoxTexts()> source) {
    std::lock_guard lock(hooks().mutex);
    hooks().texts = std::move(source);
}

MessageBoxTexts messageBoxTexts() {
    std::function<MessageBoxTexts()> source;
    {
        std::lock_guard lock(hooks().mutex);
        // The source is copied under the lock and called after it is released, so a source may
        // itself use these hooks without locking the mutex twice.
        source = hooks().texts;
    }
    return source ? source() : MessageBoxTexts{};
}

void setMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard lock(hooks().mutex);
    hooks().responder = std::move(responder);
}

namespace {

MessageBoxResponder currentResponder() {
    std::lock_guard lock(hooks().mutex);
    return hooks().responder;
}

}  // namespace

QString messageBoxLines(const QString& text) {
    QString t = text;
    // The pattern is the two characters backslash and n, not a real newline: the four characters
    // a, \, n, b become a, CR, LF, b.
    t.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    return t;
}

QString withLineBelow(const QString& text, const QString& more) {
    // Joins with the unconverted pair, because InitControls runs messageBoxLines over the whole
    // text later.
    return more.isEmpty() ? text : text + QStringLiteral("\\n") + more;
}

int askUser(const QString& title, const QString& text, bool showCancel, int iconType,
            QWidget* owner) {
    // The box is created inside the lambda because widgets must live on the GUI thread. Capturing
    // by reference works because the caller waits for the answer.
    return onGui([&]() {
        CDlg_MessageBox box(owner);
        box.m_strTitle = title;
        box.m_strText = text;
        box.m_bShowCancel = showCancel;
        box.m_nIconType = iconType;
        return box.DoModal();
    });
}

}  // namespace fs

CDlg_MessageBox::CDlg_MessageBox(QWidget* parent)
    : CSkinnedDialog(parent, true, Qt::WindowStaysOnTopHint) {
    setFixedSize(fs::dluX(262), fs::dluY(130));
    setStyleSheet(fs::plainButtonStyle());
    m_btnClose.setGeometry(fs::dluRect(232, 0, 27, 17));
    m_stTitle.setGeometry(fs::dluRect(9, 0, 120, 17));
    m_picLogo.setGeometry(fs::dluRect(132, 0, 21, 17));
    m_picLogo.hide();
    m_picIcon.setGeometry(fs::dluRect(3, 25, 37, 36));
    m_stText.setGeometry(fs::dluRect(47, 27, 203, 65));
    m_btnOK.setGeometry(fs::dluRect(41, 94, 60, 17));
    m_btnCancel.setGeometry(fs::dluRect(157, 94, 60, 17));
    m_btnOK.setText(QStringLiteral("OK"));
    m_btnCancel.setText(QStringLiteral("Cancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise; with both properties off,
    // Enter does not press one.
    for (QPushButton* b : {&m_btnOK, &m_btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Presses on the labels and pictures reach the box, which is dragged by its body.
    for (QWidget* w : std::initializer_list<QWidget*>{&m_stTitle, &m_picLogo, &m_picIcon, &m_stText})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(&m_btnOK, &QPushButton::clicked, this, [this] { done(fs::IDOK); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { done(fs::IDCANCEL); });
    // Closing gives the same result as Cancel, even in a box that shows OK alone.
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
}

CDlg_MessageBox::~CDlg_MessageBox() = default;

int CDlg_MessageBox::DoModal() {
    // This comes before OnInitDialog, so no skin is loaded for an answered box. The responder gets
    // the text with its backslash-n pairs unconverted.
    if (auto responder = fs::currentResponder())
        return responder({m_strTitle, m_strText, m_bShowCancel, m_nIconType});
    OnInitDialog();
    return exec();
}

void CDlg_MessageBox::OnInitDialog() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_NoToolBar.png", 1, 33, 1, 1);
    InitControls();
    LayoutControls();
    m_btnOK.setFocus();
}

void CDlg_MessageBox::InitControls() {
    fs::setCloseSkin(m_btnClose);

    m_stTitle.SetText(m_strTitle);
    m_stTitle.SetTextAlign(fs::DT_LEFT);
    m_stTitle.SetTextColor(0xFFFFFF);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);

    m_picLogo.SetImage(fs::skinFile(u"logo.ico"));

    // Values other than 0 and 1 pass the bare folder name, which names no picture.
    if (m_nIconType == 0)
        m_picIcon.SetImage(fs::skinFile(u"tooltip\\light.png"));
    else if (m_nIconType == 1)
        m_picIcon.SetImage(fs::skinFile(u"tooltip\\warning.png"));
    else
        m_picIcon.SetImage(fs::skinFile(u"tooltip"));
    m_picIcon.SetDrawMode(1);

    m_stText.SetText(fs::messageBoxLines(m_strText));
    m_stText.SetTextAlign(fs::DT_LEFT);
    m_stText.SetTextColor(0xFFFFFF);
    m_stText.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_stText.SetMultiLine();

    // The controls keep no background of their own but are pointed at the dialog's m_memDC, which
    // OnInitDialog has built just before.
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{&m_btnClose, &m_stTitle, &m_picLogo,
                                                           &m_picIcon, &m_stText})
        c->SetParentBkDC(&m_memDC);

    // Captions are fetched at each opening and replace those set in the constructor, so a changed
    // source shows in the next box.
    const fs::MessageBoxTexts texts = fs::messageBoxTexts();
    m_btnOK.setText(texts.confirm);
    m_btnCancel.setText(texts.cancel);
}

void CDlg_MessageBox::LayoutControls() {
    const QRect client = rect();
    m_btnClose.setGeometry(client.left() + client.width() - 40, client.top(), 40, 25);
    m_btnClose.update();
    if (!m_bShowCancel) {
        m_btnCancel.hide();
        // Centres OK and keeps its height in the box: in a client 400 wide, a button 90 wide moves
        // to x = 155.
        m_btnOK.move((client.width() - m_btnOK.width()) / 2, m_btnOK.y());
    }
}
