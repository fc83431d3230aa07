// The side panels in the real main window: the saturation/contrast/sharpness panel previewing its
// values and saving them, the hole-filling panel's modes, the watermark panel's settings, limits
// and save, and every cancel leaving the page's file byte for byte and the page view as it was.

#include "imaging/Dlg_Assist.h"
#include "imaging/PagePanels.h"
#include "imaging/PageTypes.h"
#include "platform/ImageConvert.h"
#include "platform/folivue/AdjustTool.h"
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/FillTools.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/WatermarkTool.h"
#include "tests/imaging/PreviewFixture.h"

#include <opencv2/imgproc.hpp>

namespace {

using fs::folivue::FolivueView;
using fs::test::Book;
using fs::preview::ShowFlags;

// The accessors reach the panels that the main window owns, and the tests drive the real buttons
// and sliders. Each test follows one path: a page on the left view, a panel opened from the strip,
// values previewed through the view's tool, then Save or Cancel. The digest of the page's file
// shows whether anything was written.
class PagePanelsTest : public fs::test::EditToolTest {
protected:
    CDlg_SaturationContrastSharpen& scs() { return dlg->m_dlgSaturationContrastSharpen; }
    CDlg_FillHole& holes() { return dlg->m_dlgFillHole; }
    CDlg_WaterMark& watermark() { return dlg->m_dlgWaterMark; }
    // Null when the left view has no tool or a tool of another kind, so tests assert on it before
    // the first use. It is asked for anew each time because a save, a cancel or a page change may
    // end or replace the tool.
    fs::folivue::AdjustTool* adjust() {
        return dynamic_cast<fs::folivue::AdjustTool*>(view(kImgViewLeft).tool());
    }
    // The main window as a side panel leaves it: its buttons, the tree and both pages.
    void expectLayoutBack() {
        EXPECT_EQ(strip().m_bToolActive, 0);
        EXPECT_TRUE(dlg->m_btnAssist.isVisible());
        EXPECT_TRUE(dlg->m_btnImageProcess.isVisible());
        EXPECT_GT(dlg->m_dlgTree.width(), 100) << "the tree back";
        // While a panel is open only the second flag is set; the third must be true again once it
        // has closed.
        EXPECT_EQ(shown(), (ShowFlags{false, true, true}));
        EXPECT_TRUE(dlg->m_dlgBatchProcess.isVisible());
        EXPECT_EQ(preview().m_bModified[kImgViewLeft], 0);
    }
};

TEST_F(PagePanelsTest, TheAdjustmentPanelPreviewsItsValuesAndCancelKeepsTheFile) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    // Taken before the panel opens, so the comparison after Cancel covers the opening and every
    // preview as well.
    const QByteArray before = digest(left);
    const int treeWidth = dlg->m_dlgTree.width();
    click(strip().m_btnSCS);
    EXPECT_TRUE(scs().isVisible());
    EXPECT_EQ(scs().m_bOpen, 1);
    EXPECT_EQ(strip().m_bToolActive, 1);
    EXPECT_FALSE(strip().isVisible());
    EXPECT_FALSE(dlg->m_btnAssist.isVisible());
    EXPECT_LT(dlg->m_dlgTree.width(), treeWidth) << "the tree collapsed";
    EXPECT_EQ(shown(), (ShowFlags{false, true, false}));
    // Beside the page view, up to the page list.
    EXPECT_GT(scs().geometry().left(), preview().geometry().right());
    // QRect::right() is the last column inside the rectangle: a panel at left 900 and 300 wide
    // ends at 1199, and the list must begin at 1200.
    EXPECT_EQ(scs().geometry().right() + 1, dlg->m_dlgFileList.geometry().left());
    EXPECT_FALSE(scs().m_btnSave.isEnabled());

    // Contrast to its right end: 0, +3, 0 previewed; back to the middle: nothing to save.
    scs().m_sliderContrast.setValue(6);
    // Slider positions are the value plus 3: position 6 means 6 - 3 = +3, position 3 is neutral
    // and position 0 means -3.
    EXPECT_EQ(scs().m_stContrastValue.text(), QStringLiteral("3"));
    ASSERT_NE(adjust(), nullptr);
    EXPECT_EQ(adjust()->saturation(), 0);
    EXPECT_EQ(adjust()->contrast(), 3);
    EXPECT_TRUE(scs().m_btnSave.isEnabled());
    EXPECT_TRUE(scs().m_btnDefault.isEnabled());
    scs().m_sliderContrast.setValue(3);
    // Save depends on the present values, not on whether a slider was ever moved.
    EXPECT_FALSE(scs().m_btnSave.isEnabled());
    EXPECT_TRUE(adjust()->isNeutral());
    // Default after an adjustment sends 0, 0, 0.
    scs().m_sliderSaturation.setValue(0);
    // Saturation now stands at 0 - 3 = -3 and sharpness at 5 - 3 = +2, so Default has to bring
    // back values from both sides of neutral.
    scs().m_sliderSharpen.setValue(5);
    click(scs().m_btnDefault);
    EXPECT_TRUE(adjust()->isNeutral());
    EXPECT_FALSE(scs().m_btnDefault.isEnabled());

    // An adjustment of +3 is left unsaved, so that Cancel has a preview to drop.
    scs().m_sliderSaturation.setValue(6);
    click(scs().m_btnCancel);
    settle();
    EXPECT_FALSE(scs().isVisible());
    EXPECT_EQ(scs().m_bOpen, 0);
    EXPECT_EQ(view(kImgViewLeft).editMode(), fs::folivue::EditMode::None);
    EXPECT_EQ(digest(left), before);
    expectLayoutBack();
    // Opened again: the sliders start neutral.
    preview().ShowAssistToolbar(true);
    click(strip().m_btnSCS);
    EXPECT_EQ(scs().m_sliderSaturation.value(), 3);
    EXPECT_EQ(scs().m_stSaturationValue.text(), QStringLiteral("0"));
}

TEST_F(PagePanelsTest, SavedAdjustmentIsThePagesOwnAdjustedAndTheKeptValuesFollowThePage) {
    // Two pages, because the kept values are checked by moving on to the second one.
    startOnLeftPage(2);
    const QString left = book.half(QStringLiteral("p1"), true);
    cv::Mat original;
    double dx = 0, dy = 0;
    // Read before the panel opens: the expected result is computed from these pixels, not from
    // anything the view shows.
    ASSERT_TRUE(fs::zq::readImageFile(left, &original, &dx, &dy));
    click(strip().m_btnSCS);
    scs().m_sliderSaturation.setValue(5);
    scs().m_sliderContrast.setValue(5);
    answer = fs::IDCANCEL;
    // Emptied right before the click, so that the count below covers this one question.
    asked.clear();
    click(scs().m_btnSave);
    EXPECT_TRUE(scs().m_btnSave.isEnabled()) << "the question answered with Cancel";
    // The English texts as words of their own.
    ASSERT_EQ(asked.size(), 1u);
    // The doubled backslash makes this a backslash followed by the letter n, two characters and
    // not a line feed.
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("Save Image\\n"))) << asked[0].text.toStdString();
    EXPECT_EQ(holes().m_btnSave.text(), QStringLiteral("Save Image"));
    answer = fs::IDOK;
    click(scs().m_btnSave);
    settle();
    // The saved values are in the pixels now; sliders left at 5 would adjust the page a second
    // time.
    EXPECT_EQ(scs().m_sliderSaturation.value(), 3);
    EXPECT_FALSE(scs().m_btnSave.isEnabled());
    // The file: the page's own pixels adjusted by +2, +2, 0, within what JPEG keeps.
    cv::Mat saved, want = original.clone();
    ASSERT_TRUE(fs::zq::readImageFile(left, &saved, &dx, &dy));
    // Works in place, hence the clone. Position 5 is 5 - 3 = +2 for saturation and contrast;
    // sharpness was not touched and stays 0.
    ASSERT_TRUE(fs::folivue::adjustSaturationContrastSharpness(want, 2, 2, 0));
    ASSERT_EQ(saved.size(), want.size());
    // A page that came out grey is written grey.
    if (saved.channels() == 1)
        cv::cvtColor(saved, saved, cv::COLOR_GRAY2BGR);
    cv::Mat d;
    // absdiff needs equal sizes and channel counts, which the size assertion and the grey
    // conversion above ensure.
    cv::absdiff(saved, want, d);
    EXPECT_LT(cv::mean(d)[0], 2.0);
    // After the save the view shows the file, not the file adjusted again.
    EXPECT_TRUE(adjust() == nullptr || adjust()->isNeutral());

    // Kept values follow the next page; without the check they go back to neutral.
    scs().m_chkKeepVal.click();
    EXPECT_EQ(dlg->m_config.m_settings.m_strKeepVal_SaturationContrastSharpen, QStringLiteral("1"));
    // Position 1 is 1 - 3 = -2, the sharpness expected on the next page.
    scs().m_sliderSharpen.setValue(1);
    dlg->m_dlgFileList.m_lbFileList.SetCurSel(1);
    dlg->m_dlgFileList.ShowItemInPreview(dlg->m_dlgFileList.m_lbFileList.GetItem(1));
    settle();
    ASSERT_NE(adjust(), nullptr);
    EXPECT_EQ(adjust()->sharpness(), -2);
    scs().m_chkKeepVal.click();
    EXPECT_EQ(dlg->m_config.m_settings.m_strKeepVal_SaturationContrastSharpen, QStringLiteral("0"));
    dlg->m_dlgFileList.ShowItemInPreview(dlg->m_dlgFileList.m_lbFileList.GetItem(0));
    settle();
    EXPECT_EQ(scs().m_sliderSharpen.value(), 3);
    EXPECT_TRUE(adjust() == nullptr || adjust()->isNeutral());
    click(scs().m_btnCancel);
}

// A colour change of the page under an open adjustment panel: the page's new picture is
// previewed with the panel's values again.
TEST_F(PagePanelsTest, AColourChangeUnderTheAdjustmentPanelPreviewsItsValuesAgain) {
    // A new colour mode makes the page anew from its capture, so the captures of both halves must
    // be in place before the change.
    book.write(QStringLiteral("Source/p1_left.jpg"), {1200, 1600});
    book.write(QStringLiteral("Source/p1_right.jpg"), {1200, 1600});
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    click(strip().m_btnSCS);
    scs().m_sliderContrast.setValue(6);
    scs().m_sliderSharpen.setValue(2);
    ASSERT_NE(adjust(), nullptr);
    // Makes sure the values are away from neutral before the change; otherwise finding them
    // afterwards would prove nothing.
    ASSERT_EQ(adjust()->contrast(), 3);
    // The grey button of the main window's colour modes.
    FStatic_ColorMode& grey = dlg->m_stClrMode[1];
    ASSERT_TRUE(grey.isVisible());
    answer = fs::IDOK;
    QTest::mouseClick(&grey, Qt::LeftButton, {}, QPoint(grey.width() / 2, grey.height() / 2));
    settle();
    // The page's record must show the new mode first, so that a change that never ran is not
    // mistaken for a lost preview.
    ASSERT_EQ(book.node().m_arrItems.GetAt(0)->m_nColorMode, kColorModeGray);
    cv::Mat page;
    double dx = 0, dy = 0;
    ASSERT_TRUE(fs::zq::readImageFile(left, &page, &dx, &dy));
    EXPECT_EQ(page.channels(), 1) << "the file is grey now";
    ASSERT_NE(adjust(), nullptr);
    EXPECT_EQ(adjust()->contrast(), 3);
    // Position 2 is 2 - 3 = -1.
    EXPECT_EQ(adjust()->sharpness(), -1);
    EXPECT_TRUE(scs().m_btnSave.isEnabled());
    answer = fs::IDCANCEL;
    click(scs().m_btnCancel);
}

TEST_F(PagePanelsTest, TheHolePanelOpensInDefaultModeAndCancelKeepsTheFile) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    {
        // Rows come first in cv::Mat: 1600 high, 1200 wide, with the colours in blue, green, red
        // order.
        cv::Mat page(1600, 1200, CV_8UC3, cv::Scalar(225, 230, 235));
        for (int y : {400, 800, 1200})
            cv::circle(page, {50, y}, 16, cv::Scalar(15, 15, 15), cv::FILLED);
        ASSERT_TRUE(fs::zq::writeImageFile(left, page, 300, 300));
        // The file was changed behind the view's back; without the reload the tool would work on
        // the earlier picture.
        preview().ReloadCurView();
        settle();
    }
    // Taken after the holes were drawn, so that it stands for the page with its holes.
    const QByteArray before = digest(left);
    // The button shows for the hole-punching cameras only; the command is the same.
    strip().OnBnClickedFillHole();
    EXPECT_TRUE(holes().isVisible());
    EXPECT_TRUE(Folivue_FillHole_IsFillingHole(preview().GetCurViewHandle()));
    EXPECT_TRUE(holes().m_radDefault.isChecked());
    EXPECT_FALSE(holes().m_spinRadius.isVisible());
    click(holes().m_radManual);
    EXPECT_TRUE(holes().m_spinRadius.isVisible());
    EXPECT_EQ(holes().m_spinRadius.value(), 13);
    // This pointer serves for the mode switches only. Cancel ends the filling, so it must not be
    // used after that.
    auto* tool = dynamic_cast<fs::folivue::FillHoleTool*>(view(kImgViewLeft).tool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->type(), fs::folivue::kFillHoleRadius);
    click(holes().m_radDefault);
    EXPECT_EQ(tool->type(), fs::folivue::kFillHoleAuto);

    click(holes().m_btnFill);
    EXPECT_TRUE(holes().m_btnSave.isEnabled());
    EXPECT_EQ(preview().m_bModified[kImgViewLeft], 1);
    // This local hides the fixture's shown() for the rest of the test; shown(cv::Rect) below cuts
    // a region out of the picture.
    cv::Mat shown = fs::matFromImage(view(kImgViewLeft).currentImage());
    // The patch spans x 40 to 59 and y 390 to 409. Its corners lie about 14 from the hole's centre
    // (50, 400), inside the radius of 16, so it was wholly dark (15) before and must now be near
    // the paper's 225.
    EXPECT_GT(cv::mean(shown(cv::Rect(40, 390, 20, 20)))[0], 190);
    click(holes().m_btnCancel);
    settle();
    EXPECT_EQ(digest(left), before);
    EXPECT_FALSE(Folivue_FillHole_IsFillingHole(preview().GetViewHandle(kImgViewLeft)));
    expectLayoutBack();

    // Filled and saved: the holes are gone from the file.
    preview().ShowAssistToolbar(true);
    strip().OnBnClickedFillHole();
    click(holes().m_btnFill);
    answer = fs::IDOK;
    click(holes().m_btnSave);
    settle();
    EXPECT_FALSE(holes().m_btnSave.isEnabled());
    cv::Mat saved;
    double dx = 0, dy = 0;
    ASSERT_TRUE(fs::zq::readImageFile(left, &saved, &dx, &dy));
    for (int y : {400, 800, 1200})
        EXPECT_GT(cv::mean(saved(cv::Rect(40, y - 10, 20, 20)))[0], 190) << y;
    click(holes().m_btnCancel);
}

TEST_F(PagePanelsTest, TheWatermarkOpensOnTheTimeKeepsItsLimitsAndSavesWhereItPreviewed) {
    startOnLeftPage();
    const QString left = book.half(QStringLiteral("p1"), true);
    const QByteArray before = digest(left);
    // Set before the panel opens, so that index 2 below shows the stored type being passed over.
    dlg->m_config.m_settings.m_strWaterMark_Type = QStringLiteral("1");
    click(strip().m_btnWaterMark);
    EXPECT_TRUE(watermark().isVisible());
    EXPECT_EQ(watermark().m_comboType.currentIndex(), 2) << "always the time first";
    EXPECT_FALSE(watermark().m_editText.isVisible());
    EXPECT_TRUE(watermark().m_editFontSize.isVisible());
    auto* tool = dynamic_cast<fs::folivue::WatermarkTool*>(view(kImgViewLeft).tool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->spec().type, fs::folivue::kWatermarkTime);
    // A new library's transparency, 0, shows the watermark in full.
    EXPECT_EQ(watermark().m_sliderAlpha.value(), 0);
    // The slider holds transparency and the tool opacity, so alpha is 255 minus the slider: 0
    // gives 255, 200 gives 55.
    EXPECT_EQ(tool->spec().alpha, 255);

    // Font size: 250 becomes 200; 0 disables save.
    watermark().m_editFontSize.setText(QStringLiteral("250"));
    // The test calls the change handler itself after setText; the limit, the stored setting and
    // the save button are checked only after that call.
    watermark().OnEnChangeFontSize();
    EXPECT_EQ(watermark().m_editFontSize.text(), QStringLiteral("200"));
    EXPECT_EQ(dlg->m_config.m_settings.m_strWaterMark_FontSize, QStringLiteral("200"));
    watermark().m_editFontSize.setText(QStringLiteral("0"));
    watermark().OnEnChangeFontSize();
    // Only the upper end is corrected to a limit; 0 stays as typed and blocks the save until a
    // usable size follows.
    EXPECT_FALSE(watermark().m_btnSave.isEnabled());
    watermark().m_editFontSize.setText(QStringLiteral("40"));
    watermark().OnEnChangeFontSize();
    EXPECT_TRUE(watermark().m_btnSave.isEnabled());

    // Type none hides everything below the list, save included.
    watermark().m_comboType.setCurrentIndex(0);
    EXPECT_FALSE(watermark().m_btnSave.isVisible());
    watermark().m_comboType.setCurrentIndex(1);
    EXPECT_TRUE(watermark().m_editText.isVisible());
    watermark().m_editText.setText(QStringLiteral("COPY"));
    watermark().OnEnChangeText();
    // Stands in for the colour dialog, which would otherwise wait for a user. It returns the
    // colour through the reference, and true means one was chosen.
    watermark().m_fnChooseColor = [](fs::COLORREF& c) {
        c = fs::RGB(230, 0, 0);
        return true;
    };
    click(watermark().m_clrFont);
    watermark().m_sliderAlpha.setValue(200);
    EXPECT_EQ(tool->spec().text, QStringLiteral("COPY"));
    EXPECT_EQ(tool->spec().colour, fs::RGB(230, 0, 0));
    EXPECT_EQ(tool->spec().alpha, 55) << "more transparent, fainter";
    // The settings outlive the Cancel below, so full opacity here also gives the later save ink
    // strong enough for the red search.
    watermark().m_sliderAlpha.setValue(0);
    EXPECT_EQ(tool->spec().alpha, 255);

    // Cancel: the file as it was.
    click(watermark().m_btnCancel);
    settle();
    EXPECT_EQ(digest(left), before);
    EXPECT_EQ(view(kImgViewLeft).editMode(), fs::folivue::EditMode::None);
    expectLayoutBack();

    // Saved: red ink about the page's centre in the file; then angle 0 and type none.
    preview().ShowAssistToolbar(true);
    click(strip().m_btnWaterMark);
    // The panel opens on the time again, so the text type has to be chosen anew; text, colour and
    // size are still those set above.
    watermark().m_comboType.setCurrentIndex(1);
    watermark().m_sliderAngle.setValue(30);
    answer = fs::IDOK;
    click(watermark().m_btnSave);
    settle();
    EXPECT_NE(digest(left), before);
    // With the watermark in the pixels, angle and type go back, so that another save does not burn
    // it in twice.
    EXPECT_EQ(watermark().m_sliderAngle.value(), 0);
    EXPECT_EQ(watermark().m_comboType.currentIndex(), 0);
    EXPECT_EQ(dlg->m_config.m_settings.m_strWaterMark_Type, QStringLiteral("0"));
    cv::Mat saved;
    double dx = 0, dy = 0;
    ASSERT_TRUE(fs::zq::readImageFile(left, &saved, &dx, &dy));
    cv::Mat red;
    // Bounds in blue, green, red order: the ink RGB(230, 0, 0) reads as (0, 0, 230), with room for
    // JPEG loss and soft edges.
    cv::inRange(saved, cv::Scalar(0, 0, 150), cv::Scalar(110, 110, 255), red);
    const cv::Rect box = cv::boundingRect(red);
    ASSERT_GT(cv::countNonZero(red), 100);
    // The page is 1200 by 1600, so its centre is (600, 800).
    EXPECT_NEAR(box.x + box.width / 2.0, 600, 12);
    EXPECT_NEAR(box.y + box.height / 2.0, 800, 12);
    EXPECT_GT(box.height, 40) << "turned by 30 degrees";

    // A save with type none burns nothing and leaves the file as it is (no second encode).
    const QByteArray watermarked = digest(left);
    // Called directly because the save button is hidden while the type is none.
    watermark().OnBnClickedSave();
    settle();
    EXPECT_EQ(digest(left), watermarked);
    click(watermark().m_btnCancel);
}

TEST_F(PagePanelsTest, TheWatermarkSettingsSurviveARestart) {
    startOnLeftPage();
    click(strip().m_btnWaterMark);
    watermark().m_comboType.setCurrentIndex(1);
    // Characters outside Latin show that the text keeps its encoding on the way to storage and
    // back.
    watermark().m_editText.setText(QStringLiteral("Archiv 中文"));
    watermark().OnEnChangeText();
    watermark().m_editFontSize.setText(QStringLiteral("72"));
    watermark().OnEnChangeFontSize();
    watermark().m_fnChooseColor = [](fs::COLORREF& c) {
        c = fs::RGB(10, 120, 250);
        return true;
    };
    click(watermark().m_clrFont);
    watermark().m_sliderAngle.setValue(45);
    watermark().m_sliderAlpha.setValue(128);
    click(watermark().m_btnCancel);
    // Cancel gives up the watermark on the page but not the settings; they must be stored here,
    // before the window that holds them is destroyed.
    ASSERT_TRUE(dlg->m_config.SaveAll());

    // The list lets go of the book's items before its window is destroyed. start() then builds a
    // new window, whose settings come from what SaveAll stored.
    dlg->m_dlgFileList.m_lbFileList.SetItemArray(nullptr, {});
    dlg.reset();
    start();
    // Taken from the new window; a reference from before the reset would point into the destroyed
    // one.
    const CSettingValues& s = dlg->m_config.m_settings;
    EXPECT_EQ(s.m_strWaterMark_Type, QStringLiteral("1"));
    EXPECT_EQ(s.m_strWaterMark_ShowText, QStringLiteral("Archiv 中文"));
    EXPECT_EQ(s.m_strWaterMark_FontSize, QStringLiteral("72"));
    // The colour is stored as one decimal number in text form.
    EXPECT_EQ(s.m_strWaterMark_FontColor, QString::number(fs::RGB(10, 120, 250)));
    EXPECT_EQ(s.m_strWaterMark_Angle, QStringLiteral("45"));
    EXPECT_EQ(s.m_strWaterMark_Alpha, QStringLiteral("128"));
    // The panel shows them.
    EXPECT_EQ(watermark().m_editText.text(), QStringLiteral("Archiv 中文"));
    EXPECT_EQ(watermark().m_editFontSize.text(), QStringLiteral("72"));
    EXPECT_EQ(watermark().m_sliderAngle.value(), 45);
    EXPECT_EQ(watermark().m_sliderAlpha.value(), 128);
    // The panel has not been opened since the restart, so the list still shows the stored type;
    // opening it would switch to the time.
    EXPECT_EQ(watermark().m_comboType.currentIndex(), 1);
}

}  // namespace
