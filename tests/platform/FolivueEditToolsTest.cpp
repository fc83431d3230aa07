// The page views' annotation, intelligent fill, hole filling, saturation/contrast/sharpness and
// watermark: what each draws or fills at full resolution against expectations worked out apart
// from the tools, the preview painted at the picture's own scale against the saved result, and
// previews dropped without a trace.

#include "platform/ImageConvert.h"
#include "platform/folivue/AdjustTool.h"
#include "platform/folivue/AnnotateTool.h"
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/FillTools.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/WatermarkTool.h"
#include "platform/WinCompat.h"
#include "tests/platform/FolivuePictures.h"
#include "tests/platform/ViewFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

using fs::folivue::FolivueView;
using fs::test::codedPicture;
using fs::test::drag;
using fs::test::ViewFixture;
using fs::test::writePicture;

// A plain page with a little texture, so that fills and adjustments have something to work on.
QImage paperPicture(QSize size) {
    // Tests call this again with the same size to get their expected picture, so equal sizes must
    // give equal pixels.
    cv::Mat page = fs::test::textPage(cv::Size(size.width(), size.height()), 12);
    return fs::imageFromMat(page).convertToFormat(QImage::Format_RGB32);
}

// The view painted at the picture's own scale, cut to the picture: what the user sees.
QImage previewAtFullScale(ViewFixture& f, QRect& where) {
    // Leaves the view at 1:1 for the caller. The zoom must be set before painting and before the
    // offset is read, since both depend on it.
    FolivueView& v = f.view();
    v.zoomTo(1.0);
    const QImage shot = f.paint();
    // The offset is where the picture's top left corner lies in the view. With an offset of (50,
    // 30) and a view of 400x300, a larger picture shows its part (0, 0, 350, 270), which is cut
    // from the shot at (50, 30). With (-100, -50) the part starts at (100, 50) instead.
    const QPoint o = v.zoom().offset().toPoint();
    // A fractional offset would be rounded by toPoint, and the cut would then sit a fraction of a
    // pixel beside the picture.
    EXPECT_EQ(QPointF(o), v.zoom().offset()) << "whole pixels at 1:1";
    where = QRect(-o, v.size()).intersected(QRect(QPoint(0, 0), v.zoom().pictureSize()));
    return shot.copy(where.translated(o));
}

// The largest difference of one channel, and the mean, between two pictures of one size.
struct Difference {
    int max = 0;
    double mean = 0;
};
// Both pictures must have the same size, because absdiff throws otherwise. One pixel in a hundred
// that differs by 30 in a single channel gives a max of 30 and a mean of 0.1.
Difference difference(const QImage& a, const QImage& b) {
    cv::Mat ma = fs::matFromImage(a.convertToFormat(QImage::Format_RGB32));
    cv::Mat mb = fs::matFromImage(b.convertToFormat(QImage::Format_RGB32));
    cv::Mat d;
    cv::absdiff(ma, mb, d);
    double mx = 0;
    // minMaxLoc takes one channel only, so the channels are laid side by side first and max covers
    // them all.
    cv::minMaxLoc(d.reshape(1), nullptr, &mx);
    const cv::Scalar m = cv::mean(d);
    return {static_cast<int>(mx), (m[0] + m[1] + m[2]) / 3.0};
}

// ---- annotation ---------------------------------------------------------------------------

TEST(FolivueEditTools, ARectangleCoversExactlyItsBandInTheWidthAndColourGiven) {
    QTemporaryDir dir;
    // A scale of 0 keeps the zoom the view opened with. The cases cover an odd width, the thinnest
    // line, and an even width dragged from bottom right to top left.
    struct Case {
        const char* name;
        double scale;
        int width;
        QPoint from, to;  // view pixels
    };
    const Case cases[] = {
        {"fitted, width 5", 0.0, 5, {100, 80}, {260, 200}},
        {"1:1, width 1", 1.0, 1, {40, 30}, {300, 250}},
        {"2:1, width 8, drawn up and left", 2.0, 8, {400, 300}, {100, 60}},
    };
    const QImage source = paperPicture({1200, 800});
    const QString path = writePicture(dir, "page.png", source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        ASSERT_TRUE(f.shows(path));
        FolivueView& v = f.view();
        if (c.scale > 0)
            v.zoomTo(c.scale);
        // Starting enters the mode, and the draw call then sets the shape, width and colour. Until
        // a drag has finished there is no done state.
        Folivue_StartDrawAnnotate(f.handle);
        ASSERT_TRUE(Folivue_IsAnnotating(f.handle));
        Folivue_DrawAnnotate(f.handle, 5, c.width, fs::RGB(200, 0, 30));
        EXPECT_FALSE(Folivue_GetHasDoneFillState(f.handle));
        // The drag is given in view pixels and the result is checked in picture pixels. At 2:1 the
        // drag from (400, 300) to (100, 60) spans 150x120 of the picture, and min and max below
        // make its direction irrelevant.
        const QPointF a = v.zoom().toPicture(QPointF(c.from)), b = v.zoom().toPicture(QPointF(c.to));
        drag(v, c.from, c.to);
        EXPECT_TRUE(Folivue_GetHasDoneFillState(f.handle));

        // The pixel corners nearest to the press and the release (as every edit tool takes the
        // mouse); the band around the line through them, width pixels across, width / 2 of them
        // outside.
        const int l = static_cast<int>(std::lround(std::min(a.x(), b.x())));
        const int t = static_cast<int>(std::lround(std::min(a.y(), b.y())));
        const int r = static_cast<int>(std::lround(std::max(a.x(), b.x())));
        const int btm = static_cast<int>(std::lround(std::max(a.y(), b.y())));
        const int out = c.width / 2;
        // QRect takes inclusive corners from two points, hence the - 1. For width 5 with l = 100
        // and r = 300, out is 2 and outer runs from 98 to 302. Inner then runs from 103 to 297,
        // which leaves five columns on either side, 98 to 102 and 298 to 302.
        const QRect outer(QPoint(l - out, t - out), QPoint(r + c.width - out - 1, btm + c.width - out - 1));
        const QRect inner = outer.adjusted(c.width, c.width, -c.width, -c.width);
        const QImage done = Folivue_GetCurBitmap(f.handle).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(done.size(), source.size());
        int wrong = 0;
        QRect bad;
        for (int y = 0; y < done.height(); ++y)
            for (int x = 0; x < done.width(); ++x) {
                // The rectangle is an outline, so pixels inside inner must still equal the source,
                // just like those outside outer.
                const bool band = outer.contains(x, y) && !inner.contains(x, y);
                const QRgb want = band ? qRgb(200, 0, 30) : source.pixel(x, y);
                if (done.pixel(x, y) != want) {
                    // Wrong pixels are gathered into a count and a box, so a shifted band reports
                    // one readable failure instead of thousands.
                    ++wrong;
                    bad |= QRect(x, y, 1, 1);
                }
            }
        EXPECT_EQ(wrong, 0) << "wrong in " << bad.x() << "," << bad.y() << " " << bad.width() << "x"
                            << bad.height() << " outer " << outer.x() << "," << outer.y() << " "
                            << outer.width() << "x" << outer.height();
    }
}

// Shape 6 is checked at chosen points rather than pixel by pixel, because the smoothed curve has
// no simple exact expectation. The second half follows the mode through panning, resuming and
// going back to the source.
TEST(FolivueEditTools, AnEllipseLiesInsideItsBoxAndTheHandPansWithoutDrawing) {
    QTemporaryDir dir;
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "page.png", QImage(paperPicture({1200, 800})))));
    FolivueView& v = f.view();
    v.zoomTo(1.0);
    Folivue_StartDrawAnnotate(f.handle);
    Folivue_DrawAnnotate(f.handle, 6, 4, fs::RGB(0, 0, 255));
    const QPointF a = v.zoom().toPicture(QPointF(100, 100)), b = v.zoom().toPicture(QPointF(300, 200));
    drag(v, {100, 100}, {300, 200});
    // Kept as it is now, so that the picture after the pan can be compared with it exactly.
    const QImage done = Folivue_GetCurBitmap(f.handle);
    // Blue where the ellipse meets its box's sides, nothing blue in its middle or its corners.
    const auto blue = [&done](QPointF p) {
        // The limits accept a pixel of the outline slightly mixed with paper, but not the paper
        // itself, which is light in red and green too.
        const QColor c = done.pixelColor(p.toPoint());
        return c.blue() > 200 && c.red() < 60 && c.green() < 60;
    };
    const QPointF mid = (a + b) / 2;
    // The 4 pixel outline straddles the side of the box, so the pixel one step inside, halfway
    // along the side, is well covered.
    EXPECT_TRUE(blue({std::floor(a.x()) + 1, std::floor(mid.y())}));
    EXPECT_TRUE(blue({std::floor(b.x()) - 1, std::floor(mid.y())}));
    EXPECT_TRUE(blue({std::floor(mid.x()), std::floor(a.y()) + 1}));
    EXPECT_FALSE(blue(mid));
    // The box is 200x100 at 1:1. Three pixels in from its left side the ellipse is still about 38
    // pixels below the top, so this point is clear of the outline.
    EXPECT_FALSE(blue({std::floor(a.x()) + 3, std::floor(a.y()) + 3}));

    // The hand: not annotating, a drag pans and draws nothing; drawing again resumes.
    Folivue_EndDrawAnnotate(f.handle);
    EXPECT_FALSE(Folivue_IsAnnotating(f.handle));
    const QPointF before = v.zoom().offset();
    drag(v, {300, 300}, {200, 250});
    // The pan has to be seen to happen, otherwise the unchanged picture below would prove nothing
    // about the hand.
    EXPECT_NE(v.zoom().offset(), before);
    EXPECT_EQ(Folivue_GetCurBitmap(f.handle), done);
    // No new start call is needed here: the draw call alone takes the view from the hand back to
    // annotating.
    Folivue_DrawAnnotate(f.handle, 5, 2, fs::RGB(0, 0, 255));
    EXPECT_TRUE(Folivue_IsAnnotating(f.handle));

    // Back to the file: the shapes go with the done state.
    Folivue_BackToSrc(f.handle);
    EXPECT_FALSE(Folivue_GetHasDoneFillState(f.handle));
    EXPECT_EQ(difference(Folivue_GetCurBitmap(f.handle), paperPicture({1200, 800})).max, 0);
}

// ---- previews at full scale ----------------------------------------------------------------

TEST(FolivueEditTools, EachPreviewAtThePicturesOwnScaleIsWhatIsSaved) {
    QTemporaryDir dir;
    const QImage source = paperPicture({900, 700});
    const QString path = writePicture(dir, "page.png", source);
    // Each edit runs on a fresh view already at 1:1, so a case that drags can give its points in
    // view pixels of the same size as picture pixels.
    struct Case {
        const char* name;
        std::function<void(ViewFixture&)> edit;
        int maxDiff;  // text and shapes smoothed at another sub-pixel phase may differ a little
    };
    // The rectangle lies on whole pixels and must match exactly, and the adjustments may be off by
    // one level from rounding. Turned text has smoothed edges, where single pixels can differ
    // widely.
    const Case cases[] = {
        {"annotation",
         [](ViewFixture& f) {
             Folivue_StartDrawAnnotate(f.handle);
             Folivue_DrawAnnotate(f.handle, 5, 6, fs::RGB(0, 160, 0));
             drag(f.view(), {60, 50}, {400, 300});
         },
         0},
        {"saturation, contrast, sharpness",
         [](ViewFixture& f) { Folivue_SaturaionContrastSharpen(f.handle, 2, 1, 2); }, 1},
        {"softened", [](ViewFixture& f) { Folivue_SaturaionContrastSharpen(f.handle, -1, -2, -3); }, 1},
        {"watermark",
         [](ViewFixture& f) {
             Folivue_Watermark_Entry(f.handle);
             Folivue_Watermark_draw(f.handle, 1, 40, fs::RGB(255, 0, 0), 30.0f, 95, QStringLiteral("WM"));
         },
         140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        ASSERT_TRUE(f.shows(path));
        f.view().zoomTo(1.0);
        c.edit(f);
        QRect where;
        // Fills where with the visible part of the picture, and the saved result is then cut to
        // that same part.
        const QImage preview = previewAtFullScale(f, where);
        const QImage saved = Folivue_GetCurBitmap(f.handle).copy(where);
        ASSERT_EQ(preview.size(), saved.size());
        // Without this, an edit that did nothing would pass, since an untouched preview equals an
        // untouched result.
        EXPECT_GT(difference(saved, source.copy(where)).max, 20) << "the edit shows";
        const Difference d = difference(preview, saved);
        EXPECT_LE(d.max, c.maxDiff);
        // The mean guards what the wide maximum lets through: one pixel in 280 differing by 140 in
        // every channel would already reach 0.5. A watermark missing or shifted in the preview
        // would show here.
        EXPECT_LT(d.mean, 0.5);
    }
}

// The three values are absolute and not added to the previous ones: after 3, 3, 3 a call with 0,
// 0, 0 must give the source exactly. The calls need no entry call, and going back to the source
// also ends the mode they began.
TEST(FolivueEditTools, NeutralAdjustmentLeavesThePictureAndBackToSourceDropsIt) {
    QTemporaryDir dir;
    const QImage source = paperPicture({800, 600});
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "page.png", source)));
    Folivue_SaturaionContrastSharpen(f.handle, 0, 0, 0);
    EXPECT_EQ(difference(Folivue_GetCurBitmap(f.handle), source).max, 0);
    Folivue_SaturaionContrastSharpen(f.handle, 3, 3, 3);
    EXPECT_GT(difference(Folivue_GetCurBitmap(f.handle), source).max, 20);
    // Back to neutral, then the preview dropped: the picture as it was, no mode left.
    Folivue_SaturaionContrastSharpen(f.handle, 0, 0, 0);
    EXPECT_EQ(difference(Folivue_GetCurBitmap(f.handle), source).max, 0);
    Folivue_SaturaionContrastSharpen(f.handle, -2, 0, 1);
    Folivue_BackToSrc(f.handle);
    EXPECT_EQ(f.view().editMode(), fs::folivue::EditMode::None);
    EXPECT_EQ(difference(Folivue_GetCurBitmap(f.handle), source).max, 0);
    // The preview is for no view in another mode.
    Folivue_StartDrawAnnotate(f.handle);
    // While annotating, the call must neither take over the mode nor change a pixel.
    Folivue_SaturaionContrastSharpen(f.handle, 3, 0, 0);
    EXPECT_TRUE(Folivue_IsAnnotating(f.handle));
    EXPECT_EQ(difference(Folivue_GetCurBitmap(f.handle), source).max, 0);
}

// ---- intelligent fill and holes ------------------------------------------------------------

TEST(FolivueEditTools, TheFillHidesTheMarkedAreaInTheColourOfItsSurroundings) {
    // The page has slight grain with a deviation of 4 and a dark reddish blot. The test marks the
    // blot with the mouse, fills it, and measures the place where it was.
    QTemporaryDir dir;
    cv::Mat page(600, 800, CV_8UC3, cv::Scalar(200, 215, 225));
    cv::randn(page, cv::Scalar(200, 215, 225), cv::Scalar(4, 4, 4));
    cv::rectangle(page, cv::Rect(300, 250, 120, 80), cv::Scalar(30, 30, 140), cv::FILLED);
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "page.png", fs::imageFromMat(page).copy())));
    Folivue_EntryAIFillMode(f.handle);
    ASSERT_TRUE(Folivue_IsAIFilling(f.handle));
    // The return value tells the outcomes apart: -1 when there is no frame to fill, 0 once the
    // fill is done.
    EXPECT_EQ(Folivue_DoAIFill(f.handle), -1) << "nothing marked";
    FolivueView& v = f.view();
    v.zoomTo(1.0);
    // The frame from the mouse: around the blot with a margin.
    const QPointF o = v.zoom().offset();
    // At 1:1, adding the offset turns picture positions into view positions. The margin is 10
    // pixels on each side of the blot, which ends at (420, 330).
    drag(v, (QPointF(290, 240) + o).toPoint(), (QPointF(430, 340) + o).toPoint());
    auto* tool = dynamic_cast<fs::folivue::AIFillTool*>(v.tool());
    ASSERT_NE(tool, nullptr);
    // The size is the distance dragged, 430 - 290 = 140 by 340 - 240 = 100, without an extra pixel
    // for inclusive ends.
    EXPECT_EQ(tool->frame(), QRect(290, 240, 140, 100));
    EXPECT_EQ(Folivue_DoAIFill(f.handle), 0);
    cv::Mat filled = fs::matFromImage(Folivue_GetCurBitmap(f.handle));
    cv::Scalar mean, dev;
    // Only the blot's own area is measured. Left unfilled, its blue mean would be 30 instead of
    // about 200, and a partly filled blot would push the deviation far above 10.
    cv::meanStdDev(filled(cv::Rect(300, 250, 120, 80)), mean, dev);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(mean[ch], cv::Scalar(200, 215, 225)[ch], 6) << ch;
        EXPECT_LT(dev[ch], 10) << ch;
    }
    // The page outside the frame is untouched.
    EXPECT_EQ(cv::norm(filled(cv::Rect(0, 0, 800, 200)), page(cv::Rect(0, 0, 800, 200)), cv::NORM_INF), 0);
    // The entry call is a toggle: made a second time, it leaves the mode.
    Folivue_EntryAIFillMode(f.handle);
    EXPECT_FALSE(Folivue_IsAIFilling(f.handle));
}

// Both process types must find the same three holes and make them light. The order is entry, type,
// fill, exit, and a fill before the entry is refused with -1.
TEST(FolivueEditTools, HolesAlongTheEdgeAreFilledByTheSearchOrForTheRadiusGiven) {
    QTemporaryDir dir;
    cv::Mat page(1400, 1000, CV_8UC3, cv::Scalar(225, 230, 235));
    // The discs reach from x = 31 to 59, close to the left edge but not touching it.
    for (int y : {350, 700, 1050})
        cv::circle(page, {45, y}, 14, cv::Scalar(20, 20, 20), cv::FILLED);
    const QString path = writePicture(dir, "page.png", fs::imageFromMat(page).copy());
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        ViewFixture f;
        ASSERT_TRUE(f.shows(path));
        EXPECT_EQ(Folivue_FillHole_Fill(f.handle, 14), -1) << "not in the mode";
        Folivue_FillHole_Entry(f.handle);
        ASSERT_TRUE(Folivue_FillHole_IsFillingHole(f.handle));
        Folivue_FillHole_ProcessType(f.handle, type);
        // In the mode, the result is the number of holes filled.
        EXPECT_EQ(Folivue_FillHole_Fill(f.handle, 14), 3);
        cv::Mat filled = fs::matFromImage(Folivue_GetCurBitmap(f.handle));
        for (int y : {350, 700, 1050}) {
            // The 20x20 square lies almost wholly within the disc of radius 14, so an unfilled
            // hole would give a mean near 20, while the paper has 225.
            const cv::Scalar m = cv::mean(filled(cv::Rect(35, y - 10, 20, 20)));
            EXPECT_GT(m[0], 200) << y;
        }
        Folivue_FillHole_Exit(f.handle);
        EXPECT_FALSE(Folivue_FillHole_IsFillingHole(f.handle));
    }
}

// ---- watermark ----------------------------------------------------------------------------

// The red pixels of a picture: their count and the centre and size of their box.
struct Ink {
    int count = 0;
    QRect box;
};
// Without any red pixel the count is 0 and the box stays null, so callers check the count before
// they rely on the box.
Ink redInk(const QImage& img) {
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Smoothed edges count only when mostly covered. On a page of 235, pure red must cover
            // more than about 57 percent of a pixel to bring green below 100.
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                ++ink.count;
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    return ink;
}

// Red ink has no green and the white page has 255, so the green left in a fully covered pixel
// equals the transparency: at 128 it is 255 * 128 / 255 = 128.
TEST(FolivueEditTools, TheWatermarksTransparencyRunsFromOpaqueToInvisible) {
    QTemporaryDir dir;
    QImage plain(600, 400, QImage::Format_RGB32);
    plain.fill(qRgb(255, 255, 255));
    struct Case {
        int transparency;
        int green;  // of the ink's most covered pixel: 0 for pure red, 255 for the white page
    };
    // The last two cases lie outside 0 to 255 and must act like the nearest end, -5 as 0 and 300
    // as 255.
    const Case cases[] = {{0, 0}, {128, 128}, {255, 255}, {-5, 0}, {300, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        ViewFixture f;
        ASSERT_TRUE(f.shows(writePicture(dir, "page.png", plain)));
        Folivue_Watermark_Entry(f.handle);
        Folivue_Watermark_draw(f.handle, 1, 80, fs::RGB(255, 0, 0), 0, c.transparency, QStringLiteral("MMMM"));
        const QImage img = Folivue_GetCurBitmap(f.handle);
        // The minimum picks a fully covered pixel and ignores the paler edges of the letters. It
        // stays at 255 if no ink shows.
        int least = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                least = std::min(least, qGreen(img.pixel(x, y)));
        EXPECT_NEAR(least, c.green, 2);
    }
}

TEST(FolivueEditTools, TheWatermarkIsCentredTurnedAndBurntOnceWhereThePreviewShowedIt) {
    QTemporaryDir dir;
    const QImage source = paperPicture({1000, 800}).convertToFormat(QImage::Format_RGB32);
    QImage plain(1000, 800, QImage::Format_RGB32);
    plain.fill(qRgb(235, 235, 235));
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "page.png", plain)));
    // A draw call before the entry leaves nothing that could be burnt.
    Folivue_Watermark_draw(f.handle, 1, 60, fs::RGB(255, 0, 0), 0, 0, QStringLiteral("SAMPLE"));
    EXPECT_EQ(Folivue_Watermark_DoDraw(f.handle), -1) << "not in the mode";
    Folivue_Watermark_Entry(f.handle);
    Folivue_Watermark_draw(f.handle, 1, 60, fs::RGB(255, 0, 0), 0, 0, QStringLiteral("SAMPLE"));
    // The current bitmap already contains the previewed text, before anything is burnt.
    const Ink level = redInk(Folivue_GetCurBitmap(f.handle));
    ASSERT_GT(level.count, 200);
    EXPECT_NEAR(level.box.center().x(), 500, 8);
    EXPECT_NEAR(level.box.center().y(), 400, 8);
    EXPECT_GT(level.box.width(), 2 * level.box.height());
    // This preview replaces the level one. A quarter turn swaps the sides of the text's box but
    // keeps its centre.
    Folivue_Watermark_draw(f.handle, 1, 60, fs::RGB(255, 0, 0), 90, 0, QStringLiteral("SAMPLE"));
    const Ink turned = redInk(Folivue_GetCurBitmap(f.handle));
    EXPECT_NEAR(turned.box.center().x(), 500, 8);
    EXPECT_GT(turned.box.height(), 2 * turned.box.width());
    // The preview at half the size puts its ink where the picture gets it.
    f.view().zoomTo(0.5);
    const QImage shot = f.paint();
    const Ink shown = redInk(shot);
    // The centre found in the full picture is mapped through the zoom, so the preview is checked
    // against the saved position and not against a fixed number.
    const QPointF centre = f.view().zoom().toView(QPointF(turned.box.center()));
    EXPECT_NEAR(shown.box.center().x(), centre.x(), 4);
    EXPECT_NEAR(shown.box.center().y(), centre.y(), 4);

    EXPECT_EQ(Folivue_Watermark_DoDraw(f.handle), 0);
    const QImage burnt = Folivue_GetCurBitmap(f.handle);
    // If the preview were still laid over the burnt text, the half-covered edge pixels would turn
    // redder and more of them would be counted.
    EXPECT_EQ(redInk(burnt).count, turned.count) << "drawn once";
    EXPECT_EQ(Folivue_Watermark_DoDraw(f.handle), -1) << "nothing previewed any more";
    // A preview dropped leaves no ink; the mode stays until it is left.
    Folivue_Watermark_draw(f.handle, 2, 30, fs::RGB(255, 0, 0), 0, 0, {});
    // No ink at all may remain, so this also takes back the text burnt above. The draw call after
    // it works without a new entry.
    Folivue_BackToSrc(f.handle);
    EXPECT_EQ(redInk(Folivue_GetCurBitmap(f.handle)).count, 0);
    Folivue_Watermark_draw(f.handle, 2, 30, fs::RGB(255, 0, 0), 0, 0, {});
    Folivue_Watermark_Exit(f.handle);
    EXPECT_EQ(f.view().editMode(), fs::folivue::EditMode::None);
    EXPECT_EQ(redInk(Folivue_GetCurBitmap(f.handle)).count, 0) << "leaving burns nothing";
    (void)source;
}

}  // namespace
