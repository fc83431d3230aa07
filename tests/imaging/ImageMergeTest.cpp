// Image merge: the joined picture pixel by pixel (both ways, gaps 0 and 50, pictures of
// different sizes), and the dialog in the main window: what its preview shows for each layout and
// gap, a save adds one page through the ingest, closing adds none, either way the capture side
// leaves the merge state and both capture files go.

#include "imaging/Dlg_ImageMerge.h"
#include "imaging/ImageMerge.h"

#include "capture/CaptureFlags.h"

#include "tests/library/LibraryFixture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Pictures whose every pixel tells where it lies.
QImage patterned(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    // Red steps by 3 modulo 250, which does not repeat below 250 columns, so it fixes x. Blue then
    // fixes y for up to 200 rows. The seed shifts the values so that two pictures differ at the
    // same place. Channels stay at 249 or less, so a picture pixel can never pass for the white
    // background.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 3 + seed) % 250, (y * 5 + seed) % 250, (x + y + seed) % 200));
    return img;
}

}  // namespace

TEST(ImageMerge, BothPicturesKeepEveryPixelWithTheGapAndTheRestWhite) {
    const QImage a = patterned(120, 80, 7);
    const QImage b = patterned(90, 100, 91);
    // Expected values are worked out by hand. Side by side with gap 50, the width is 120 + 50 + 90
    // = 260, the height is the larger of 80 and 100, and the second picture starts at x = 170. One
    // above the other with gap 50, the width is 120, the height is 80 + 50 + 100 = 230, and the
    // second starts at y = 130.
    const struct {
        bool horizontal;
        int gap;
        QSize size;
        QPoint second;
    } cases[] = {{true, 0, {210, 100}, {120, 0}},
                 {true, 50, {260, 100}, {170, 0}},
                 {false, 0, {120, 180}, {0, 80}},
                 {false, 50, {120, 230}, {0, 130}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "side by side" : "one above the other") << ", gap "
                                        << c.gap);
        const QImage m = fs::merge::MergePictures(a, b, c.horizontal, c.gap);
        // A wrong size ends the test here, as the pixel comparison below would mean little.
        ASSERT_EQ(m.size(), c.size);
        const QRect ra(QPoint(0, 0), a.size()), rb(c.second, b.size());
        // Mismatches are counted, so a shifted picture gives one failure per case instead of
        // thousands.
        int wrong = 0;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x) {
                // The second picture is read relative to its own corner. White is expected in the
                // gap and also in the strip beside the smaller picture, such as the 20 rows under
                // the 80-row first picture when they lie side by side.
                const QRgb want = ra.contains(x, y)   ? a.pixel(x, y)
                                  : rb.contains(x, y) ? b.pixel(x - rb.left(), y - rb.top())
                                                      : qRgb(255, 255, 255);
                wrong += m.pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageMerge, LayoutFormatAndResolution) {
    // 1000 x 800 and 900 x 600: side by side with 20, one above the other with 0.
    const auto h = fs::merge::LayoutFor({1000, 800}, {900, 600}, true, 20);
    // Along the joining direction sizes and gap add up, 1000 + 20 + 900; across it the larger size
    // counts, 800 over 600. The second picture starts after the first and the gap and keeps the
    // same top edge.
    EXPECT_EQ(h.size, QSize(1920, 800));
    EXPECT_EQ(h.second, QPoint(1020, 0));
    const auto v = fs::merge::LayoutFor({1000, 800}, {900, 600}, false, 0);
    EXPECT_EQ(v.size, QSize(1000, 1400));
    EXPECT_EQ(v.second, QPoint(0, 800));

    // Two greyscale pictures stay greyscale, while a colour partner turns the result into RGB32.
    // 11811 dots per metre is 300 dpi; the patterned picture keeps Qt's default, so the check on
    // the mixed result tells whose resolution was taken.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(100);
    grey.setDotsPerMeterX(11811);
    grey.setDotsPerMeterY(11811);
    EXPECT_EQ(fs::merge::MergePictures(grey, grey, true, 5).format(), QImage::Format_Grayscale8);
    const QImage mixed = fs::merge::MergePictures(grey, patterned(10, 10, 1), true, 5);
    EXPECT_EQ(mixed.format(), QImage::Format_RGB32);
    EXPECT_EQ(mixed.dotsPerMeterX(), 11811) << "the first picture's resolution";
    // A picture that could not be read counts as none.
    const QImage one = fs::merge::MergePictures(QImage(), grey, false, 50);
    // The missing picture has no height but the gap still counts: 0 + 50 + 30 = 80 rows. Row 10
    // therefore lies in the white gap, and row 60 is row 10 of the grey picture. With both
    // pictures missing the result is a null image.
    EXPECT_EQ(one.size(), QSize(40, 80));
    EXPECT_EQ(qGray(one.pixel(10, 10)), 255);
    EXPECT_EQ(qGray(one.pixel(10, 60)), 100);
    EXPECT_TRUE(fs::merge::MergePictures(QImage(), QImage(), true, 5).isNull());
}

namespace {

// Runs the main window on a library with one empty book and puts two captures on disk. The tests
// hand their paths to MergeCaptures, act on the dialog it opens, then look at the book, the files
// and the window's capture state.
struct MergeDialog : fs::test::LibraryWindowTest {
    QString book() const { return lib + "/Books/Letters/1921/"; }
    void SetUp() override {
        LibraryWindowTest::SetUp();
        CBookTree::CreateBookDirs(book());
        // The second argument is the createTime of the "1921" node, the book whose pages the tests
        // count through the tree's selection.
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"b\">\r\n</Node>\r\n</Node>\r\n</Node>\r\n",
                    "b");
        start();
        config().m_settings.m_strCameraSetting_ImageProcessType = "2";
        config().m_settings.m_strBlankPaperCheck = "0";
        first = home.filePath("~Temp/Left_ImageMerge.jpg");
        second = home.filePath("~Temp/Right_ImgeMerge.jpg");
        // A failed assertion in SetUp keeps the test body from running, so no test starts without
        // its folder and both captures.
        ASSERT_TRUE(QDir().mkpath(home.filePath("~Temp")));
        // The sizes differ both ways, so each layout leaves white beside one picture: 60 rows
        // under red when side by side, 60 columns right of blue when stacked. Plain colours stay
        // recognisable after JPEG compression.
        QImage red(300, 200, QImage::Format_RGB32), blue(240, 260, QImage::Format_RGB32);
        red.fill(QColor(220, 20, 20));
        blue.fill(QColor(20, 20, 220));
        ASSERT_TRUE(red.save(first));
        ASSERT_TRUE(blue.save(second));
    }
    CBookNode* bookNode() { return tree().GetSelectedNode(); }
    QString first, second;
};

}  // namespace

// Closed without a save: no page, both captures gone, and the capture side out of the merge as
// after a save (a scan button left in the merge would take nothing, or start another merge).
TEST_F(MergeDialog, ClosingAddsNoPageDeletesBothCapturesAndLeavesTheMergeState) {
    dlg->m_dlgCameraSetting.m_nAddMode = CDlg_Camera::AddMode_ImageMerge;
    dlg->m_dlgCamera.m_bCapturing = 1;
    dlg->m_dlgScanOperator.SetBtnScanState(true);
    dlg->m_stStatus.SetText(config().m_texts.m_strTooltip_StartScan_ImageMerge_AppendFile);
    // This hook is static and outlives the window, so each test that sets it clears it again after
    // the merge. The mode returned here is the one expected in the camera settings at the end.
    CDlg_ImageMerge::s_fnAddModeFromRadios = [] { return CDlg_Camera::AddMode_Replace; };
    bool shown = false;
    // The handler has to be in place before MergeCaptures, which returns only once the dialog is
    // closed. If it never runs, shown stays false and the test fails.
    auto closer = fs::test::WhenModal::on<CDlg_ImageMerge>([&](CDlg_ImageMerge& d) {
        shown = !d.Compose().isNull();
        QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
    });
    EXPECT_EQ(CDlg_ImageMerge::MergeCaptures(dlg.get(), first, second), fs::IDCANCEL);
    CDlg_ImageMerge::s_fnAddModeFromRadios = {};
    EXPECT_TRUE(shown);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(bookNode()->m_arrItems.size(), 0u);
    EXPECT_EQ(dlg->m_dlgCameraSetting.m_nAddMode, CDlg_Camera::AddMode_Replace);
    EXPECT_FALSE(dlg->m_dlgCamera.m_bCapturing);
    EXPECT_FALSE(m_bPhotographing);
    EXPECT_FALSE(dlg->m_dlgScanOperator.m_btnScan.m_bDisabled);
    EXPECT_EQ(dlg->m_stStatus.m_strLabel, config().m_texts.m_strTooltip_MainMenu_AppendFile);
}

TEST_F(MergeDialog, ASaveAddsTheJoinedPictureAsOnePageAndLeavesTheMergeState) {
    dlg->m_dlgCamera.m_nDevType = 1;  // a camera type that offers the gap
    dlg->m_dlgCameraSetting.m_nAddMode = CDlg_Camera::AddMode_ImageMerge;
    dlg->m_dlgCamera.m_bCapturing = 1;
    dlg->m_dlgScanOperator.SetBtnScanState(true);
    // A different mode from the one in the closing test, so a fixed value set on leaving the merge
    // could not satisfy both.
    CDlg_ImageMerge::s_fnAddModeFromRadios = [] { return CDlg_Camera::AddMode_InsertAfter; };
    bool gapShown = false;
    auto saver = fs::test::WhenModal::on<CDlg_ImageMerge>([&](CDlg_ImageMerge& d) {
        gapShown = d.GapShown() && d.m_sliderGap.isVisible();
        QTest::mouseClick(&d.m_radVertical, Qt::LeftButton);
        d.m_sliderGap.setValue(50);
        QTest::mouseClick(&d.m_btnSave, Qt::LeftButton);
        if (d.isVisible())  // not saved: the test goes on to its failure
            QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
    });
    // The texts of the message boxes are added to a failure, since they may tell why the save was
    // refused.
    EXPECT_EQ(CDlg_ImageMerge::MergeCaptures(dlg.get(), first, second), fs::IDOK) << askedTexts().join(" | ").toStdString();
    CDlg_ImageMerge::s_fnAddModeFromRadios = {};
    EXPECT_TRUE(gapShown);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    // Stops here on an empty book, because the next line reads item 0.
    ASSERT_EQ(bookNode()->m_arrItems.size(), 1u);
    const QImage page(book() + "Source/" + bookNode()->m_arrItems[0]->m_strFileName);
    ASSERT_EQ(page.size(), QSize(300, 200 + 50 + 260));
    // JPEG compression shifts colours slightly, so each channel may be off by up to 23.
    const auto near = [](QColor c, QColor want) {
        return std::abs(c.red() - want.red()) < 24 && std::abs(c.green() - want.green()) < 24 &&
               std::abs(c.blue() - want.blue()) < 24;
    };
    EXPECT_TRUE(near(page.pixelColor(150, 100), QColor(220, 20, 20)));
    // The gap covers rows 200 to 249 and the blue picture starts at row 250, so row 225 is mid-gap
    // and row 380 is the middle of blue. Blue is 240 wide, which leaves column 280 white.
    EXPECT_TRUE(near(page.pixelColor(150, 225), Qt::white)) << "the gap";
    EXPECT_TRUE(near(page.pixelColor(120, 380), QColor(20, 20, 220)));
    EXPECT_TRUE(near(page.pixelColor(280, 380), Qt::white)) << "right of the narrower picture";
    // The capture side is out of the merge.
    EXPECT_EQ(dlg->m_dlgCameraSetting.m_nAddMode, CDlg_Camera::AddMode_InsertAfter);
    EXPECT_FALSE(dlg->m_dlgCamera.m_bCapturing);
    EXPECT_FALSE(m_bPhotographing);
    EXPECT_FALSE(dlg->m_bImageMergeFlag);
    EXPECT_EQ(dlg->m_stStatus.m_strLabel, config().m_texts.m_strTooltip_MainMenu_AppendFile);
}

// What the dialog shows for each layout and gap: the joined picture fitted into the band between
// title and controls, each picture and the gap where the full picture has them.
TEST_F(MergeDialog, ThePreviewShowsTheJoinedPictureForEachLayoutAndGap) {
    dlg->m_dlgCamera.m_nDevType = 1;  // the gap is offered
    struct Case {
        bool horizontal;
        int gap;
    };
    // The steps change the gap alone, then layout and gap together, and finally return to the
    // first layout with another gap, so a preview left over from an earlier step shows up.
    const Case cases[] = {{true, 0}, {true, 150}, {false, 60}, {false, 0}, {true, 40}};
    std::vector<std::string> wrong;
    auto look = fs::test::WhenModal::on<CDlg_ImageMerge>([&](CDlg_ImageMerge& d) {
        for (const Case& c : cases) {
            QTest::mouseClick(c.horizontal ? &d.m_radHorizontal : &d.m_radVertical, Qt::LeftButton);
            d.m_sliderGap.setValue(c.gap);
            // Grabbing the widget checks what is really painted, not just what Compose returns.
            const QImage shown = d.grab().toImage();
            const fs::merge::MergeLayout l = fs::merge::LayoutFor({300, 200}, {240, 260}, c.horizontal, c.gap);
            // The band between the title (44 pixels) and the controls (89).
            const QRect band(0, 44, d.width(), d.height() - 44 - 89);
            // The smaller ratio makes the whole picture fit. It has no upper limit, so a picture
            // smaller than the band is expected enlarged.
            const double scale = std::min(static_cast<double>(band.width()) / l.size.width(),
                                          static_cast<double>(band.height()) / l.size.height());
            const QPointF origin(band.left() + (band.width() - l.size.width() * scale) / 2,
                                 band.top() + (band.height() - l.size.height() * scale) / 2);
            // Takes a point in the full joined picture and reads the grabbed pixel where the
            // scaled, centred preview should show it.
            const auto at = [&](double x, double y) {
                return shown.pixelColor((origin + QPointF(x, y) * scale).toPoint());
            };
            const auto near = [](QColor got, QColor want) {
                return std::abs(got.red() - want.red()) < 30 && std::abs(got.green() - want.green()) < 30 &&
                       std::abs(got.blue() - want.blue()) < 30;
            };
            const std::string name = (c.horizontal ? "side by side, gap " : "one above the other, gap ") +
                                     std::to_string(c.gap);
            if (!near(at(l.first.x() + 150, l.first.y() + 100), QColor(220, 20, 20)))
                wrong.push_back(name + ": first picture");
            if (!near(at(l.second.x() + 120, l.second.y() + 130), QColor(20, 20, 220)))
                wrong.push_back(name + ": second picture");
            if (c.gap > 0) {
                // The middle of the gap: for side by side with 150 it is x = 300 + 75 = 375, for
                // stacked with 60 it is y = 200 + 30 = 230.
                const QPointF gap = c.horizontal ? QPointF(300 + c.gap / 2.0, 100) : QPointF(120, 200 + c.gap / 2.0);
                if (!near(at(gap.x(), gap.y()), Qt::white))
                    wrong.push_back(name + ": the gap");
            }
            // Beside the smaller picture the joined picture is white.
            const QPointF rest = c.horizontal ? QPointF(150, 230) : QPointF(270, 200 + c.gap + 130);
            if (!near(at(rest.x(), rest.y()), Qt::white))
                wrong.push_back(name + ": beside the smaller picture");
        }
        QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
    });
    CDlg_ImageMerge::MergeCaptures(dlg.get(), first, second);
    // Without this check a handler that never ran would leave the list empty and the test would
    // pass. The message below calls front() only on failure, when the list has an entry.
    EXPECT_TRUE(look->acted());
    EXPECT_TRUE(wrong.empty()) << wrong.front();
}

TEST_F(MergeDialog, WithoutTheGapAndWhenTheSaveFailsTheDialogStaysOpen) {
    dlg->m_dlgCamera.m_nDevType = 6;  // no gap for this type
    dlg->m_dlgCameraSetting.m_nAddMode = CDlg_Camera::AddMode_ImageMerge;
    QSize composed;
    bool stayed = false;
    bool saveTried = false;
    auto act = fs::test::WhenModal::on<CDlg_ImageMerge>([&](CDlg_ImageMerge& d) {
        EXPECT_FALSE(d.m_sliderGap.isVisible());
        // The hidden slider still takes a value, but the composed picture must ignore it: 300 + 0
        // + 240 = 540 wide, not 590.
        d.m_sliderGap.setValue(50);
        composed = d.Compose().size();
        {
            // The read-only state is confined to this block, around the save attempt alone; the
            // dialog is closed after it.
            fs::test::ReadOnlyFolder readOnly(book() + "Source");
            if (readOnly.ok()) {
                saveTried = true;
                QTest::mouseClick(&d.m_btnSave, Qt::LeftButton);
                stayed = d.isVisible();
            }
        }
        QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
    });
    EXPECT_EQ(CDlg_ImageMerge::MergeCaptures(dlg.get(), first, second), fs::IDCANCEL);
    EXPECT_EQ(composed, QSize(540, 260)) << "gap 0";
    EXPECT_EQ(bookNode()->m_arrItems.size(), 0u);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    // The skip comes after the checks that hold without a save attempt, so those still run where
    // the folder cannot be locked.
    if (!saveTried)
        GTEST_SKIP() << "the Source folder cannot be made read-only here";
    EXPECT_TRUE(stayed);
    EXPECT_NE(dlg->m_dlgCameraSetting.m_nAddMode, CDlg_Camera::AddMode_ImageMerge) << "closed: out of the merge";
}
