// The about box and the feedback form of the help menu.

#include "app/Dlg_FeedbackAndSuggestions.h"
#include "app/Dlg_about.h"
#include "config/LanguageTexts.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Reads the texts from the resource folder's Language/<name>.xml and hands back an independent
// object, so a test can change its own texts, as the last one here does, without affecting
// another.
CLanguageTexts textsOf(const char16_t* language) {
    CLanguageTexts t;
    t.Load(fs::test::resourceDir() + QStringLiteral("/Language/") + QString::fromUtf16(language) +
           QStringLiteral(".xml"));
    return t;
}

// Message boxes are diverted for the whole test: each request is recorded in asked and answered
// with OK at once, so nothing waits for a user.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The responder captures this fixture, so TearDown has to replace it with an empty one
        // before the fixture is destroyed.
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return fs::IDOK;
        });
    }
    void TearDown() override { fs::setMessageBoxResponder({}); }

    // Requests in the order they were made. GoogleTest builds a new fixture for each test, so it
    // starts empty; a test with several rounds clears it itself.
    std::vector<fs::MessageBoxRequest> asked;
};

// ---- about ----

TEST_F(DialogTest, AboutShowsCaptionVersionCompanyAndRightsLineByLine) {
    for (const char16_t* language : {u"English", u"中文", u"繁体"}) {
        const CLanguageTexts t = textsOf(language);
        CDlg_about dlg(nullptr, &t);
        ASSERT_TRUE(dlg.OnInitDialog());
        const QStringList lines = dlg.m_stText.m_strLabel.split(QLatin1Char('\n'));
        // An ASSERT, because the four lines are indexed right below.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], t.m_strMainDialog_Caption);
        EXPECT_EQ(lines[1], t.m_strMainDialog_Version + QStringLiteral("4.6(2)"));
        EXPECT_EQ(lines[2], t.m_strMainDialog_CompanyName);
        EXPECT_EQ(lines[3], t.m_strMainDialog_CopyRight);
        // Without this, a missing company name would pass the comparison above, as both sides
        // would be empty.
        EXPECT_FALSE(t.m_strMainDialog_CompanyName.isEmpty());
        EXPECT_EQ(dlg.m_stText.m_bSingleLine, 0);
        // Every line is shown whole, wrapped where it is too long for the box.
        const QRect needed = QFontMetrics(dlg.m_stText.font())
                                 .boundingRect(QRect(0, 0, dlg.m_stText.width(), 10000),
                                               Qt::TextWordWrap, dlg.m_stText.m_strLabel);
        // The measuring rectangle has the label's width but 10000 pixels of height, so only the
        // width forces a wrap and the result is the height the text really needs.
        EXPECT_LE(needed.height(), dlg.m_stText.height());
        // QRect::bottom() is the last row inside the rectangle: a dialog 200 high has rows 0 to
        // 199, hence the minus 1.
        EXPECT_LE(dlg.m_stText.geometry().bottom(), dlg.height() - 1);
        // The close button sits in the top-right corner.
        EXPECT_EQ(dlg.m_btnClose.geometry().topRight(), QPoint(dlg.width() - 1, 0));
    }
}

TEST_F(DialogTest, AboutIgnoresEnterAndEscapeAndClosesOnItsButton) {
    const CLanguageTexts t = textsOf(u"English");
    CDlg_about dlg(nullptr, &t);
    dlg.OnInitDialog();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so both
    // are tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(&dlg, key);
    // A plain close request has to be refused as well; only the click on the button below hides
    // the dialog and sets its result.
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(&dlg.m_btnClose, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), fs::IDOK);
}

// ---- feedback ----

class FeedbackTest : public DialogTest {
protected:
    // Builds and shows the form in the order it needs: texts first, since the form gets a pointer
    // to them, then the delay, then OnInitDialog. The ASSERTs need a void function and, when they
    // fail, leave only this helper and not the calling test.
    void open(const char16_t* language) {
        texts = textsOf(language);
        dlg = std::make_unique<CDlg_FeedbackAndSuggestions>(nullptr, &texts,
                                                            QString::fromUtf16(language));
        dlg->m_nSubmitDelayMs = 0;
        dlg->OnInitDialog();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        dlg->activateWindow();
        // Qt gives a widget keyboard focus only in the active window, and the hints depend on
        // focus, so exposure alone is not enough.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        // Nothing has the focus yet.
        dlg->setFocus();
    }
    // The edit field returns its line breaks as \n while the texts hold \r\n, so the expected hint
    // is converted before comparing. It reads the current texts, so call it after open.
    QString feedbackHint() const {
        return QString(texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    QString contactHint() const { return texts.m_strFeedbackAndSuggestions_Contact_InformationTip; }
    QColor textColour(const QWidget& w) const { return w.palette().color(QPalette::Text); }
    // The click goes to the viewport, which is the part of a scrolling edit that receives the
    // mouse, and makes the form take its hint out; the keys then go to the edit itself. Without
    // the click the hint could be mixed with the typed text.
    void type(const QString& text) {
        QTest::mouseClick(dlg->m_editFeedback.viewport(), Qt::LeftButton);
        dlg->m_editFeedback.setFocus();
        QTest::keyClicks(&dlg->m_editFeedback, text);
    }

    // Declared before dlg so that it is destroyed after it: the form keeps using these texts by
    // pointer.
    CLanguageTexts texts;
    std::unique_ptr<CDlg_FeedbackAndSuggestions> dlg;
};

TEST_F(FeedbackTest, EmptyFieldsShowGreyHintsThatGoWhenClickedAndComeBack) {
    open(u"English");
    const QColor grey(0xB4, 0xB4, 0xB4);
    EXPECT_EQ(dlg->m_editFeedback.toPlainText(), feedbackHint());
    EXPECT_EQ(dlg->m_editContact.text(), contactHint());
    EXPECT_EQ(textColour(dlg->m_editFeedback), grey);
    EXPECT_EQ(textColour(dlg->m_editContact), grey);
    // The hint is in the field but does not count as typed text, so the full 300 are left.
    EXPECT_EQ(dlg->m_stCount.text(), QStringLiteral("300"));

    QTest::mouseClick(dlg->m_editFeedback.viewport(), Qt::LeftButton);
    EXPECT_EQ(dlg->m_bFeedbackActive, 1);
    EXPECT_EQ(dlg->m_bContactActive, 0);
    EXPECT_TRUE(dlg->m_editFeedback.toPlainText().isEmpty());
    // Putting the hint in and taking it out is no edit of the user's.
    EXPECT_EQ(dlg->m_stCount.text(), QStringLiteral("300"));
    QTest::keyClicks(&dlg->m_editFeedback, QStringLiteral("Hi"));
    EXPECT_EQ(textColour(dlg->m_editFeedback), QColor(Qt::black));

    // The contact field takes the click; the feedback field keeps what was typed.
    QTest::mouseClick(&dlg->m_editContact, Qt::LeftButton);
    EXPECT_EQ(dlg->m_bContactActive, 1);
    EXPECT_EQ(dlg->m_bFeedbackActive, 0);
    EXPECT_TRUE(dlg->m_editContact.text().isEmpty());
    EXPECT_EQ(dlg->m_editFeedback.toPlainText(), QStringLiteral("Hi"));

    // Emptied and left, the feedback field shows its hint again on the next tick.
    dlg->m_editFeedback.clear();
    // Moving the focus away is what brings the hint back; the form does it later, so the test
    // waits for the text instead of checking it at once.
    dlg->m_editContact.setFocus();
    ASSERT_TRUE(fs::test::waitUntil([&] { return dlg->m_editFeedback.toPlainText() == feedbackHint(); }));
    // A click on the bare form near its bottom-left corner belongs to neither field, so both flags
    // must drop.
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, QPoint(5, dlg->height() - 5));
    EXPECT_EQ(dlg->m_bFeedbackActive, 0);
    EXPECT_EQ(dlg->m_bContactActive, 0);
    EXPECT_EQ(textColour(dlg->m_editFeedback), grey);
}

TEST_F(FeedbackTest, TheContactHintAndTheCounterLineShowWholeInEachLanguage) {
    for (const char16_t* language : {u"English", u"中文", u"繁体"}) {
        SCOPED_TRACE(QString::fromUtf16(language).toStdString());
        open(language);
        const QFontMetrics contact = dlg->m_editContact.fontMetrics();
        // The field's frame and margins take a few pixels on each side.
        EXPECT_LE(contact.horizontalAdvance(contactHint()), dlg->m_editContact.width() - 12);
        // The first round measures the untouched form, the second the same form after typing, when
        // the number has changed: 13 characters leave 287 in Chinese, three words leave 297 in
        // English.
        for (const QString& typed : {QString(), QStringLiteral("one two three")}) {
            if (!typed.isEmpty())
                type(typed);
            const QLabel* parts[] = {&dlg->m_stCountLeft, &dlg->m_stCount, &dlg->m_stCountRight};
            const int blank = dlg->m_stCount.fontMetrics().horizontalAdvance(QLatin1Char(' '));
            for (const QLabel* l : parts)
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
            // A blank at least between the words and the number, on one line.
            EXPECT_GE(dlg->m_stCount.x() - (dlg->m_stCountLeft.geometry().right() + 1), blank);
            // QRect::right() is the last column inside, so 1 is added to get the first free one: a
            // number at x 100 and 30 wide ends at 129, and words starting at 134 leave a gap of 4.
            EXPECT_GE(dlg->m_stCountRight.x() - (dlg->m_stCount.geometry().right() + 1), blank);
            EXPECT_EQ(dlg->m_stCountLeft.y(), dlg->m_stCount.y());
            EXPECT_EQ(dlg->m_stCountRight.y(), dlg->m_stCount.y());
            EXPECT_LE(dlg->m_stCountRight.geometry().right(), dlg->width() - 1);
        }
        // The form goes before the next open assigns new texts to the object it points to.
        dlg.reset();
    }
}

TEST_F(FeedbackTest, TheCounterCountsCharactersInChineseAndWordsOtherwise) {
    struct Case {
        const char16_t* language;
        QString typed;
        const char* left;
    };
    // The count starts at 300. Ten characters leave 290; "one two three" is 13 characters with its
    // blanks and leaves 287, but as three words it leaves 297; a single word leaves 299.
    const Case cases[] = {
        {u"中文", QStringLiteral("abcdefghij"), "290"},
        {u"繁体", QStringLiteral("one two three"), "287"},
        {u"English", QStringLiteral("one two three"), "297"},
        {u"English", QStringLiteral("word"), "299"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString() + " " + c.typed.toStdString());
        open(c.language);
        type(c.typed);
        EXPECT_EQ(dlg->m_stCount.text(), QString::fromLatin1(c.left));
        dlg.reset();
    }
}

TEST_F(FeedbackTest, TheFieldsTakeNoMoreThanTheirLimits) {
    open(u"中文");
    // Chinese is used because it counts characters: the 300 kept of 310 bring the counter to
    // exactly 0. In English the same run of letters would be one word.
    type(QString(310, QLatin1Char('x')));
    EXPECT_EQ(dlg->m_editFeedback.toPlainText().size(), 300);
    EXPECT_EQ(dlg->m_stCount.text(), QStringLiteral("0"));
    // The click removes the contact hint first, so the 100 characters measured below are typed
    // ones.
    QTest::mouseClick(&dlg->m_editContact, Qt::LeftButton);
    QTest::keyClicks(&dlg->m_editContact, QString(120, QLatin1Char('y')));
    EXPECT_EQ(dlg->m_editContact.text().size(), 100);
}

TEST_F(FeedbackTest, SubmitNeedsRealTextThenClosesThanksAndKeepsNothing) {
    QTemporaryDir home;
    const fs::CPaths saved = fs::CPaths::instance();
    // The home folder is now an empty temporary one while the resources stay the real ones, so
    // whatever the form stored through these paths would show up there.
    fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
    open(u"English");
    // The hint alone, or nothing, is no feedback.
    QTest::mouseClick(&dlg->m_btnSubmit, Qt::LeftButton);
    dlg->m_editFeedback.clear();
    QTest::mouseClick(&dlg->m_btnSubmit, Qt::LeftButton);
    // Lets pending events run first; otherwise a submit still waiting in the queue would go
    // unnoticed by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->Submitted());

    type(QStringLiteral("The page list could scroll faster"));
    QTest::keyClick(&dlg->m_editFeedback, Qt::Key_Return);  // Enter submits
    ASSERT_TRUE(fs::test::waitUntil([&] { return !dlg->isVisible(); }));
    EXPECT_TRUE(dlg->Submitted());
    // This form was opened with show(); the thanks come from DoModal, which the next test runs.
    EXPECT_TRUE(asked.empty()) << "the thanks come once the form is gone";
    fs::CPaths::setInstance(saved);
    // Hidden entries are listed too, so a dot file would also count as something written.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty())
        << "nothing is written";
}

TEST_F(FeedbackTest, DoModalThanksAfterASubmitAndNotAfterEscape) {
    for (bool submit : {true, false}) {
        SCOPED_TRACE(submit ? "submit" : "escape");
        // Both rounds share one fixture, and the thanks of the submit round would otherwise be
        // found in the escape round.
        asked.clear();
        texts = textsOf(u"English");
        CDlg_FeedbackAndSuggestions form(nullptr, &texts, QStringLiteral("English"));
        form.m_nSubmitDelayMs = 0;
        // Prepared before DoModal, which does not return until the form is closed, so the form has
        // to be operated from inside it.
        auto act = fs::test::WhenModal::on<CDlg_FeedbackAndSuggestions>(
            [submit](CDlg_FeedbackAndSuggestions& f) {
                if (submit) {
                    f.m_editFeedback.setPlainText(QStringLiteral("Thanks for the program"));
                    f.OnBnClickedSubmit();
                } else {
                    QTest::keyClick(&f, Qt::Key_Escape);
                }
            });
        // The result is IDOK in both rounds, so it does not tell a submit from an escape; only the
        // message box does.
        EXPECT_EQ(form.DoModal(), fs::IDOK);
        if (!submit) {
            EXPECT_TRUE(asked.empty());
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, texts.m_strFeedbackAndSuggestions_Confirm_Success);
        // The box's text is its title again, pushed down by two line breaks and right by 17
        // blanks.
        EXPECT_EQ(asked[0].text, QStringLiteral("\r\n\r\n") + QString(17, QLatin1Char(' ')) +
                                     texts.m_strFeedbackAndSuggestions_Confirm_Success);
        EXPECT_FALSE(asked[0].showCancel);
        EXPECT_EQ(asked[0].iconType, 0);
        EXPECT_TRUE(form.m_editFeedback.toPlainText().isEmpty()) << "the text is let go";
    }
}

TEST_F(FeedbackTest, TitleAndLabelsComeFromTheLanguageAndTheHintsLineBreakIsMade) {
    texts = textsOf(u"English");
    // An empty title text makes the form fall back to "Setting", which is checked below.
    texts.m_strFeedbackAndSuggestions_option.clear();
    // The doubled backslashes put the characters \r\n themselves into the text, not a line break;
    // OnInitDialog has to turn them into a real one.
    texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip =
        QStringLiteral("First line\\r\\nSecond line");
    CDlg_FeedbackAndSuggestions form(nullptr, &texts, QStringLiteral("English"));
    // The form is never shown here: OnInitDialog alone has to fill the labels and place the
    // button.
    form.OnInitDialog();
    EXPECT_EQ(form.m_stTitle.m_strLabel, QStringLiteral("Setting"));
    // The shared text itself holds the line break from now on.
    EXPECT_EQ(texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestionsTip,
              QStringLiteral("First line\r\nSecond line"));
    EXPECT_EQ(form.m_editFeedback.toPlainText(), QStringLiteral("First line\nSecond line"));
    EXPECT_EQ(form.m_btnSubmit.m_strText, texts.m_strFeedbackAndSuggestions_Confirm);
    EXPECT_EQ(form.m_stCountLeft.text(), texts.m_strFeedbackAndSuggestions_TextNum_Left);
    EXPECT_EQ(form.m_stCountRight.text(), texts.m_strFeedbackAndSuggestions_TextNum_Right);
    EXPECT_EQ(form.m_stContactLabel.text(), texts.m_strFeedbackAndSuggestions_Contact_Information);
    EXPECT_EQ(form.m_stFeedbackLabel.text(),
              texts.m_strFeedbackAndSuggestions_Input_FeedbackAndSuggestions);
    // The submit button below the fields, 190 pixels in, 80 above the bottom edge.
    EXPECT_EQ(form.m_btnSubmit.geometry(),
              QRect(190, form.height() - 80, form.width() - 360, 50));
}

}  // namespace
