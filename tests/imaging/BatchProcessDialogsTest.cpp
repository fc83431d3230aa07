// The batch strip and its four parameter dialogs, driven offscreen: what each hands over to the
// batch job, when OK may be pressed, and the strip's captions and layout.

#include "config/LanguageTexts.h"
#include "imaging/Dlg_BatchProcess.h"
#include "imaging/Dlg_BatchProcessDialogs.h"
#include "imaging/PageTypes.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Works each dialog through its own widgets, without running its event loop, and reads what a
// caller would read afterwards: the value members and result(). A dialog is built from a shared
// table of English texts, and OnInitDialog has to run before its starting state is checked or a
// widget is used. The fixture swaps the process-wide CPaths instance for one on a temporary folder
// and puts the earlier one back after the test. The strip has no result, so its captions and
// geometry are checked instead.
class BatchDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The copy has to be taken before setInstance replaces the instance, since TearDown
        // restores from it.
        saved = fs::CPaths::instance();
        fs::CPaths::setInstance(fs::CPaths(tmp.path(), fs::test::resourceDir()));
        texts.Load(fs::test::resourceDir() + QStringLiteral("/Language/English.xml"));
        // An empty caption is how a failed load shows here. The fatal assertion keeps the test
        // body from running and comparing empty strings with each other.
        ASSERT_FALSE(texts.m_strSetting_BatchProcess_Crop.isEmpty()) << "no language file";
    }
    void TearDown() override { fs::CPaths::setInstance(saved); }

    template <class Radios>
    static int checkedCount(const Radios& radios) {
        // Counts all buttons rather than looking at one, so a radio that stays checked beside the
        // chosen one is noticed.
        int n = 0;
        for (const FRadioButton* r : radios)
            n += r->GetCheck() ? 1 : 0;
        return n;
    }

    QTemporaryDir tmp;
    fs::CPaths saved;
    CLanguageTexts texts;
};

TEST_F(BatchDialogsTest, ColourModeAndTurnRadiosHandOverTheirValues) {
    // Both tables follow the order of the radio buttons, so index i names a button and the value
    // it must give. Each group has five buttons, which lets one loop serve both dialogs.
    const int modes[] = {kColorModeColor, kColorModeGray, kColorModeBW, kColorModeRemoveBG,
                         kColorModeWhitePaperSeal};
    const int ops[] = {kRotateLeft90, kRotateRight90, kFlipVertical, kFlipHorizontal, kRotate180};
    for (int i = 0; i < 5; ++i) {
        CDlg_BatchProcess_ClrMode clr(texts);
        clr.OnInitDialog();
        // -1 means that no mode has been chosen yet; the rotate dialog below starts from 0
        // instead.
        EXPECT_EQ(clr.m_nClrMode, -1);
        EXPECT_FALSE(clr.m_btnOK.isEnabled());
        EXPECT_EQ(clr.m_radMode[0]->text(), texts.m_strScanOperator_ClrMode_clr);
        // A neighbour is clicked first, for i = 4 button 0, so the second click has to replace a
        // value and clear a button. A single click could not show that.
        clr.m_radMode[static_cast<std::size_t>((i + 1) % 5)]->click();
        clr.m_radMode[static_cast<std::size_t>(i)]->click();
        EXPECT_EQ(clr.m_nClrMode, modes[i]) << i;
        EXPECT_TRUE(clr.m_radMode[static_cast<std::size_t>(i)]->GetCheck());
        EXPECT_EQ(checkedCount(clr.m_radMode), 1);
        EXPECT_TRUE(clr.m_btnOK.isEnabled());
        clr.m_btnOK.click();
        EXPECT_EQ(clr.result(), fs::IDOK);

        CDlg_BatchProcess_Rotate rot(texts);
        rot.OnInitDialog();
        EXPECT_EQ(rot.m_nRotateOp, 0);
        EXPECT_FALSE(rot.m_btnOK.isEnabled());
        rot.m_radOp[static_cast<std::size_t>(i)]->click();
        EXPECT_EQ(rot.m_nRotateOp, ops[i]) << i;
        EXPECT_EQ(checkedCount(rot.m_radOp), 1);
        EXPECT_TRUE(rot.m_btnOK.isEnabled());
        // Escape and Enter do not end it; Cancel does, with IDCANCEL.
        rot.setResult(-1);
        // A fresh QDialog already has result 0, the same as a rejected one. The -1 set above makes
        // it visible if either key ends the dialog.
        QTest::keyClick(&rot, Qt::Key_Escape);
        QTest::keyClick(&rot, Qt::Key_Return);
        EXPECT_EQ(rot.result(), -1);
        rot.m_btnCancel.click();
        EXPECT_EQ(rot.result(), fs::IDCANCEL);
    }
}

TEST_F(BatchDialogsTest, MarginsNeedAModeAndANonZeroMarginAndStopAtOneHundred) {
    CDlg_BatchProcess_Crop dlg(texts);
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.m_btnOK.isEnabled());
    for (const CMarginSpin* s : dlg.m_spinMargin)
        EXPECT_EQ(s->Edit()->text(), QStringLiteral("0"));
    // A margin alone is not enough; nor is a mode with all margins 0.
    QLineEdit* left = dlg.m_spinMargin[0]->Edit();
    left->setText(QStringLiteral("25"));
    EXPECT_FALSE(dlg.m_btnOK.isEnabled());
    // Back to 0 before a mode is chosen, so that the mode is tried without any margin.
    left->setText(QStringLiteral("0"));
    dlg.m_radMode[1]->click();
    EXPECT_EQ(dlg.m_nMarginOp, kMarginRemove);
    EXPECT_FALSE(dlg.m_btnOK.isEnabled());
    // More than 100 becomes 100 with the caret at its end.
    QLineEdit* top = dlg.m_spinMargin[2]->Edit();
    // setText is not held back by a validator, so 4000 must be cut by the dialog's own handling of
    // the text.
    top->setText(QStringLiteral("4000"));
    EXPECT_EQ(top->text(), QStringLiteral("100"));
    EXPECT_EQ(top->cursorPosition(), 3);
    EXPECT_TRUE(dlg.m_btnOK.isEnabled());
    // Letters are refused by the edit.
    QTest::keyClicks(dlg.m_spinMargin[3]->Edit(), QStringLiteral("x"));
    EXPECT_EQ(dlg.m_spinMargin[3]->Margin(), 0);
    dlg.m_spinMargin[1]->Edit()->setText(QStringLiteral("7"));
    // Changing the mode after the margins are typed must leave them alone; they are read after
    // Enter.
    dlg.m_radMode[0]->click();
    EXPECT_EQ(dlg.m_nMarginOp, kMarginSetWhite);
    EXPECT_EQ(checkedCount(dlg.m_radMode), 1);
    // Enter is OK with the margins typed (left, right, top, bottom).
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), fs::IDOK);
    // Spin boxes 0 to 3 are left, right, top and bottom. Box 1 got 7 and box 2 was cut to 100; the
    // other two stayed at 0.
    EXPECT_EQ(dlg.m_nLeft, 0);
    EXPECT_EQ(dlg.m_nRight, 7);
    EXPECT_EQ(dlg.m_nTop, 100);
    EXPECT_EQ(dlg.m_nBottom, 0);

    CDlg_BatchProcess_Crop esc(texts);
    esc.OnInitDialog();
    // Escape does end this dialog, unlike the rotate dialog.
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_EQ(esc.result(), fs::IDCANCEL);
}

TEST_F(BatchDialogsTest, SlidersGiveMinusThreeToPlusThreeAndOkOnlyForAChange) {
    CDlg_BatchProcess_BDQ dlg(texts);
    dlg.OnInitDialog();
    // A slider runs from 0 and its value is the position less 3: position 3 shows 0, position 0
    // shows -3 and position 5 shows 2.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dlg.m_slider[i]->value(), 3);
        EXPECT_EQ(dlg.m_stValue[i]->m_strLabel, QStringLiteral("0"));
    }
    dlg.m_slider[0]->setValue(0);
    dlg.m_slider[2]->setValue(5);
    EXPECT_EQ(dlg.m_stValue[0]->m_strLabel, QStringLiteral("-3"));
    EXPECT_EQ(dlg.m_stValue[2]->m_strLabel, QStringLiteral("2"));
    EXPECT_TRUE(dlg.m_btnOK.isEnabled());
    // With the sliders back in the middle OK goes off again, so it follows the present values and
    // not whether a slider was ever moved.
    dlg.m_slider[0]->setValue(3);
    dlg.m_slider[2]->setValue(3);
    EXPECT_FALSE(dlg.m_btnOK.isEnabled());
    dlg.m_slider[1]->setValue(6);
    dlg.m_btnOK.click();
    EXPECT_EQ(dlg.result(), fs::IDOK);
    EXPECT_EQ(dlg.m_nSaturation, 0);
    EXPECT_EQ(dlg.m_nContrast, 3);
    EXPECT_EQ(dlg.m_nSharpen, 0);
}

TEST_F(BatchDialogsTest, TheStripShowsItsCaptionsInBracketsSideBySide) {
    CDlg_BatchProcess strip;
    strip.resize(strip.TemplateSize());
    strip.ApplyLanguage(texts);
    EXPECT_EQ(strip.m_stLabel.m_strLabel, texts.m_strSetting_BatchProcess);
    // The brackets enclose the row as a whole: the colour mode button carries the opening one and
    // the print button the closing one.
    EXPECT_EQ(strip.m_btn[CDlg_BatchProcess::kColorMode]->m_strLabel,
              QStringLiteral("[") + texts.m_strSetting_BatchProcess_ColorMode);
    EXPECT_EQ(strip.m_btn[CDlg_BatchProcess::kPrint]->m_strLabel,
              texts.m_strSetting_BatchProcess_Print + QStringLiteral("]"));
    // Each piece after the one before it, none cut: the text fits its button.
    int right = strip.m_stLabel.geometry().right();
    for (const FStatic_withStateColor* b : strip.m_btn) {
        // QRect::right() is the last column inside the rectangle, so a piece may start directly
        // after its neighbour: one of width 50 at 0 has right() 49, and the next may begin at 50.
        EXPECT_GT(b->geometry().left(), right);
        EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(b->m_strLabel));
        right = b->geometry().right();
    }
}

}  // namespace
