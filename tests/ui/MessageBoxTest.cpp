/*
 * Checks the message box from its text conversion to its modal result, with real widgets and
 * simulated input. Most tests set the public fields first, then open the box without a modal loop
 * and read its controls, since the text, icon and button choice are applied while the dialog
 * initialises. Two tests run DoModal itself, one ended by a queued click and one answered by a
 * responder with no window, and the last asks from a worker thread. The responder and the caption
 * source are global to the process, so the fixture clears both after each test.
 */
#include "platform/OnGui.h"
#include "platform/WinCompat.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { fs::test::useBuiltResources(); }
    void TearDown() override {
        fs::setMessageBoxResponder(nullptr);
        fs::setMessageBoxTextSource(nullptr);
    }

    // A box opened as DoModal would open it, without the modal loop.
    static void open(CDlg_MessageBox& box) {
        // Fields such as m_strText, m_bShowCancel and m_nIconType must be set before this call,
        // which carries them into the controls.
        box.OnInitDialog();
        box.show();
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
};

TEST_F(MessageBoxTest, BackslashNBecomesALineBreak) {
    EXPECT_EQ(fs::messageBoxLines(QStringLiteral("Saved\\nOpen it?")),
              QStringLiteral("Saved\r\nOpen it?"));
    // A real line feed is left as it is: only the two characters backslash and n turn into CR LF.
    EXPECT_EQ(fs::messageBoxLines(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    // The conversion knows nothing of paths: in C:\new the backslash and n are replaced, leaving
    // "ew" on the second line.
    EXPECT_EQ(fs::messageBoxLines(QStringLiteral("C:\\new")), QStringLiteral("C:\r\new"));

    CDlg_MessageBox box;
    box.m_strText = QStringLiteral("one\\ntwo");
    open(box);
    EXPECT_EQ(box.m_stText.m_strLabel, QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(box.m_stText.m_bSingleLine, 0);
}

TEST_F(MessageBoxTest, NoEmptyBandUnderTheButtons) {
    CDlg_MessageBox box;
    box.m_strText = QStringLiteral("Saved successfully");
    open(box);
    const QImage img = box.grab().toImage();
    // Halfway between the bottom edge of the OK button and the bottom of the box, so the sample
    // avoids both the button and the frame.
    const int below = (box.m_btnOK.geometry().bottom() + box.height()) / 2;
    // Under the buttons the body goes on to the frame, in the colour beside the buttons.
    EXPECT_EQ(img.pixelColor(10, below), img.pixelColor(10, box.m_btnOK.geometry().center().y()));
}

TEST_F(MessageBoxTest, ButtonsEndTheBoxWithTheirResults) {
    struct Case {
        const char* name;
        int expected;
    };
    // Each case needs a fresh box, because a click hides the box and leaves its result set.
    for (const Case c : {Case{"ok", fs::IDOK}, Case{"cancel", fs::IDCANCEL},
                         Case{"close", fs::IDCANCEL}}) {
        CDlg_MessageBox box;
        open(box);
        if (QLatin1String(c.name) == QLatin1String("ok"))
            QTest::mouseClick(&box.m_btnOK, Qt::LeftButton);
        else if (QLatin1String(c.name) == QLatin1String("cancel"))
            QTest::mouseClick(&box.m_btnCancel, Qt::LeftButton);
        else
            QTest::mouseClick(&box.m_btnClose, Qt::LeftButton);
        EXPECT_EQ(box.result(), c.expected) << c.name;
        EXPECT_FALSE(box.isVisible()) << c.name;
    }
}

TEST_F(MessageBoxTest, EnterEscapeAndCloseRequestsDoNothing) {
    CDlg_MessageBox box;
    open(box);
    EXPECT_TRUE(box.m_btnOK.hasFocus() || QApplication::focusWidget() == &box.m_btnOK);
    QTest::keyClick(&box, Qt::Key_Escape);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box.m_btnOK, Qt::Key_Return);
    QTest::keyClick(&box.m_btnOK, Qt::Key_Enter);
    QTest::keyClick(&box.m_btnOK, Qt::Key_Escape);
    // close() returns false when the widget refuses the close event, so the box stays open.
    EXPECT_FALSE(box.close());
    box.reject();
    EXPECT_TRUE(box.isVisible());
    // Still the starting value: none of the keys or requests above stored a result.
    EXPECT_EQ(box.result(), 0);
    // The space bar still presses the focused button.
    QTest::keyClick(&box.m_btnOK, Qt::Key_Space);
    EXPECT_EQ(box.result(), fs::IDOK);
}

TEST_F(MessageBoxTest, DoModalReturnsTheButtonsResult) {
    CDlg_MessageBox box;
    box.m_strTitle = QStringLiteral("Warning");
    box.m_strText = QStringLiteral("Delete?");
    // Queued before DoModal, which blocks; the click is delivered once the modal loop handles
    // events.
    QTimer::singleShot(0, &box, [&box] { box.m_btnCancel.click(); });
    EXPECT_EQ(box.DoModal(), fs::IDCANCEL);
}

TEST_F(MessageBoxTest, NoticeShowsOnlyOkCentred) {
    CDlg_MessageBox box;
    box.m_bShowCancel = false;
    open(box);
    EXPECT_FALSE(box.m_btnCancel.isVisible());
    EXPECT_EQ(box.m_btnOK.x(), (box.width() - box.m_btnOK.width()) / 2);
    // The close button sits at the top right, 40 x 25.
    EXPECT_EQ(box.m_btnClose.geometry(), QRect(box.width() - 40, 0, 40, 25));
    QTest::mouseClick(&box.m_btnClose, Qt::LeftButton);
    EXPECT_EQ(box.result(), fs::IDCANCEL);
}

TEST_F(MessageBoxTest, IconTypeChoosesThePicture) {
    for (int type : {0, 1, 2}) {
        CDlg_MessageBox box;
        box.m_nIconType = type;
        open(box);
        // Types 0 and 1 load a picture, while 2 leaves it null.
        EXPECT_EQ(box.m_picIcon.m_pImage.isNull(), type == 2) << type;
        EXPECT_EQ(box.m_picIcon.m_nDrawMode, 1);
    }
    CDlg_MessageBox info, warning;
    warning.m_nIconType = 1;
    open(info);
    open(warning);
    EXPECT_NE(info.m_picIcon.m_pImage, warning.m_picIcon.m_pImage);
}

TEST_F(MessageBoxTest, ButtonCaptionsComeFromTheTextSource) {
    {
        // This box goes through its setup before a source is installed, so it shows the built-in
        // captions.
        CDlg_MessageBox box;
        open(box);
        EXPECT_EQ(box.m_btnOK.text(), QStringLiteral("OK"));
        EXPECT_EQ(box.m_btnCancel.text(), QStringLiteral("Cancel"));
    }
    fs::setMessageBoxTextSource(
        [] { return fs::MessageBoxTexts{QStringLiteral("确定"), QStringLiteral("取消")}; });
    CDlg_MessageBox box;
    open(box);
    EXPECT_EQ(box.m_btnOK.text(), QStringLiteral("确定"));
    EXPECT_EQ(box.m_btnCancel.text(), QStringLiteral("取消"));
}

TEST_F(MessageBoxTest, DraggedByItsBodyAndText) {
    CDlg_MessageBox box;
    box.m_strText = QStringLiteral("Some text to grab");
    open(box);
    box.move(100, 100);
    const QPoint start = box.pos();
    const QPoint onText = box.m_stText.geometry().center();
    // The press goes straight to the box in its own coordinates, so it would not reveal a label
    // that swallows the mouse; the attribute check at the end covers that.
    QTest::mousePress(&box, Qt::LeftButton, {}, onText);
    QTest::mouseMove(&box, onText + QPoint(40, 25));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, onText + QPoint(40, 25));
    EXPECT_EQ(box.pos(), start + QPoint(40, 25));
    EXPECT_TRUE(box.m_stText.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(MessageBoxTest, ResponderAnswersWithoutAWindow) {
    fs::MessageBoxRequest seen;
    fs::setMessageBoxResponder([&seen](const fs::MessageBoxRequest& r) {
        seen = r;
        return fs::IDCANCEL;
    });
    CDlg_MessageBox box;
    box.m_strTitle = QStringLiteral("T");
    box.m_strText = QStringLiteral("a\\nb");
    box.m_bShowCancel = false;
    box.m_nIconType = 1;
    EXPECT_EQ(box.DoModal(), fs::IDCANCEL);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(seen.title, QStringLiteral("T"));
    // The responder gets the text as the caller set it, with backslash and n still unconverted.
    EXPECT_EQ(seen.text, QStringLiteral("a\\nb"));
    EXPECT_FALSE(seen.showCancel);
    EXPECT_EQ(seen.iconType, 1);
}

TEST_F(MessageBoxTest, WorkersAskOnTheGuiThread) {
    // Answer every box that opens with OK, on the GUI thread.
    QTimer answer;
    bool boxOnGui = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Ticks that come before the box opens find no modal widget, and qobject_cast turns that
        // null into null, so they do nothing.
        if (auto* box = qobject_cast<CDlg_MessageBox*>(QApplication::activeModalWidget())) {
            boxOnGui = box->thread() == QApplication::instance()->thread();
            box->m_btnOK.click();
        }
    });
    // The timer repeats because the moment the worker's box appears is not known.
    answer.start(5);
    int result = 0;
    std::thread worker([&] { result = fs::askUser(QStringLiteral("Q"), QStringLiteral("Go on?")); });
    // A plain join() would block the GUI thread, so neither the box nor the timer could run and
    // the worker would wait forever.
    fs::joinPumping(worker);
    EXPECT_EQ(result, fs::IDOK);
    EXPECT_TRUE(boxOnGui);
}

}  // namespace
