// The page views' edit modes: curve dots placed, dragged and removed with the mouse at several
// zooms, the hand that pans with the dots shown, the crop frame cutting exactly the picture
// pixels it frames at any zoom, free rotation resampled once from the picture on a grown canvas,
// and flattening along dots put on a spread's page edges.

#include "platform/Messages.h"
#include "platform/folivue/CurveDotEditor.h"
#include "platform/folivue/CurveTool.h"
#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/folivue/Rotation.h"
#include "platform/folivue/ViewState.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "tests/platform/FolivuePictures.h"
#include "tests/platform/ViewFixture.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace {

using fs::folivue::CurveDots;
using fs::folivue::DotRef;
using fs::folivue::FolivueView;
using fs::test::codedPicture;
using fs::test::codeOf;
using fs::test::drag;
using fs::test::panToCorner;
using fs::test::ViewFixture;
using fs::test::waitUntil;
using fs::test::writePicture;

// ---- curve dots without a view ------------------------------------------------------------

TEST(CurveDotEditor, NewDotsGoToTheirPageAndEdgeInOrder) {
    const QSize picture(2000, 1000);  // wider than high: a spread
    CurveDots dots;
    struct Step {
        QPointF at;
        int page;
        bool top;
        int index;
    };
    const Step steps[] = {
        {{300, 200}, 0, true, 0},     // no dots: left of the middle, upper half
        {{100, 800}, 0, false, 0},    // lower half
        {{1700, 260}, 1, true, 0},    // right of the middle
        {{600, 180}, 0, true, 1},     // after the dot at 300
        {{50, 230}, 0, true, 0},      // before it
        {{1800, 700}, 1, false, 0},   // far from the right page's top curve: its bottom
        {{1000, 640}, 0, false, 1},   // nearer the bottom curve than the top one
        {{1400, 330}, 1, true, 0},    // right of the spine midway between the pages' dots (1350)
        {{1150, 330}, 0, true, 3},    // left of the spine, now midway between 1000 and 1400
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.at.x() << "," << s.at.y());
        const DotRef ref = fs::folivue::addDot(dots, s.at, picture);
        EXPECT_EQ(ref, (DotRef{s.page, s.top, s.index}));
        const cv::Point2f d = fs::folivue::dotAt(dots, ref);
        EXPECT_FLOAT_EQ(d.x, s.at.x());
        EXPECT_FLOAT_EQ(d.y, s.at.y());
    }
    ASSERT_EQ(dots.pages.size(), 2u);
    EXPECT_EQ(dots.pages[0].top.size(), 4u);
    EXPECT_EQ(dots.pages[1].top.size(), 2u);
    // A picture higher than wide takes its dots for one page.
    CurveDots single;
    EXPECT_EQ(fs::folivue::addDot(single, {900, 100}, QSize(1000, 1400)).page, 0);
    EXPECT_EQ(single.pages.size(), 1u);

    // Moving keeps the edge in order; the nearest dot within the radius is found.
    const DotRef moved = fs::folivue::moveDot(dots, {0, true, 0}, {700, 170});
    EXPECT_EQ(moved, (DotRef{0, true, 2}));  // after 300 and 600, before 1300
    EXPECT_EQ(fs::folivue::dotNear(dots, {702, 173}, 5), moved);
    EXPECT_FALSE(fs::folivue::dotNear(dots, {720, 170}, 5).valid());
    fs::folivue::removeDot(dots, moved);
    EXPECT_EQ(fs::folivue::dotCount(dots), 8);
    fs::folivue::clearDots(dots);
    EXPECT_EQ(fs::folivue::dotCount(dots), 0);
    EXPECT_EQ(dots.pages.size(), 2u);
}

TEST(CurveDotEditor, DotsOfTwoPagesAreJoinedForOnePageAndMeetAtTheSpine) {
    CurveDots two;
    two.pages.resize(2);
    two.pages[0].top = {{100, 100}, {500, 130}, {1010, 160}};
    two.pages[1].top = {{1010, 160}, {1500, 120}, {1900, 100}};
    two.pages[0].bottom = {{100, 900}, {990, 860}};
    two.pages[1].bottom = {{990, 860}, {1900, 900}};
    // Joined: one page with every dot in order.
    const CurveDots joined = fs::folivue::dotsForPages(two, 1);
    ASSERT_EQ(joined.pages.size(), 1u);
    EXPECT_EQ(joined.pages[0].top.size(), 6u);
    EXPECT_TRUE(std::is_sorted(joined.pages[0].top.begin(), joined.pages[0].top.end(),
                               [](auto a, auto b) { return a.x < b.x; }));
    // Dots of one page stay one page: they make no spread.
    EXPECT_EQ(fs::folivue::dotsForPages(joined, 2).pages.size(), 1u);
    // Pages without dots go.
    CurveDots spread = two;
    spread.pages.push_back({});
    EXPECT_EQ(fs::folivue::dotsForPages(spread, 2).pages.size(), 2u);

    // Two pages whose edges do not meet: the dot next to the spine that lies deeper in the
    // gutter (lower on the top edge, higher on the bottom edge) goes to both.
    CurveDots apart;
    apart.pages.resize(2);
    apart.pages[0].top = {{100, 100}, {990, 180}};
    apart.pages[1].top = {{1040, 150}, {1900, 100}};
    apart.pages[0].bottom = {{100, 900}, {960, 850}};
    apart.pages[1].bottom = {{1010, 820}, {1900, 900}};
    const CurveDots met = fs::folivue::dotsForPages(apart, 2);
    ASSERT_EQ(met.pages.size(), 2u);
    EXPECT_EQ(met.pages[1].top.front(), cv::Point2f(990, 180));
    EXPECT_EQ(met.pages[0].top.size(), 2u);
    EXPECT_EQ(met.pages[0].bottom.back(), cv::Point2f(1010, 820));
    EXPECT_EQ(met.pages[1].bottom.size(), 2u);
    // Edges that meet stay as they are.
    const CurveDots again = fs::folivue::dotsForPages(met, 2);
    EXPECT_EQ(again.pages[0].top.size() + again.pages[1].top.size(), 5u);
}

TEST(CurveDotEditor, TheCurvePassesThroughTheDotsWithoutOvershooting) {
    const std::vector<cv::Point2f> dots = {{400, 120}, {0, 100}, {200, 100}, {600, 300}, {800, 310}};
    const QPainterPath path = fs::folivue::edgeCurve(dots);
    // Every dot is on the curve, left to right.
    // The path: the first dot, then for each piece two control points and the next dot.
    std::vector<QPointF> on;
    for (int i = 0; i < path.elementCount(); i += 3)
        on.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on[0], QPointF(0, 100));
    EXPECT_EQ(on[2], QPointF(400, 120));
    EXPECT_EQ(on[4], QPointF(800, 310));
    // Between two dots the curve stays between their heights (flat from 0 to 200 included).
    for (int k = 0; k <= 400; ++k) {
        const QPointF p = path.pointAtPercent(k / 400.0);
        for (size_t i = 0; i + 1 < on.size(); ++i) {
            if (p.x() < on[i].x() || p.x() > on[i + 1].x())
                continue;
            EXPECT_GE(p.y(), std::min(on[i].y(), on[i + 1].y()) - 1e-6) << p.x();
            EXPECT_LE(p.y(), std::max(on[i].y(), on[i + 1].y()) + 1e-6) << p.x();
        }
    }
    EXPECT_TRUE(fs::folivue::edgeCurve({}).isEmpty());
}

// ---- the view -----------------------------------------------------------------------------

TEST(FolivueEditModes, DotsArePlacedDraggedAndRemovedInPicturePixelsAtAnyZoom) {
    QTemporaryDir dir;
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "spread.png", codedPicture({2400, 1600}))));
    FolivueView& v = f.view();
    struct Case {
        const char* name;
        double scale;
        QPointF offset;  // where the picture's origin lies in the view
    };
    // 2400 x 1600 fitted into 600 x 400; at 1:1 and 2:1 the picture's centre at the view's.
    const Case cases[] = {
        {"fitted", 0.25, {0, 0}},
        {"1:1", 1.0, {300 - 1200, 200 - 800}},
        {"2:1", 2.0, {300 - 2400, 200 - 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.fitShow();
        if (c.scale != 0.25)
            v.zoomTo(c.scale);
        ASSERT_DOUBLE_EQ(v.zoom().scale(), c.scale);
        const auto picture = [&c](QPoint at) { return (QPointF(at) - c.offset) / c.scale; };
        fs::folivue::setViewCurveDots(f.handle, {});
        Folivue_StartCurve(f.handle, true);
        ASSERT_TRUE(Folivue_IsCurving(f.handle));

        // Three clicks: three dots where the mouse was, on the picture.
        const QPoint clicks[] = {{100, 80}, {450, 90}, {120, 330}};
        for (QPoint at : clicks)
            QTest::mouseClick(&v, Qt::LeftButton, {}, at);
        CurveDots dots = fs::folivue::viewCurveDots(f.handle);
        ASSERT_EQ(fs::folivue::dotCount(dots), 3);
        for (QPoint at : clicks) {
            const DotRef ref = fs::folivue::dotNear(dots, picture(at), 0.01);
            ASSERT_TRUE(ref.valid()) << at.x() << "," << at.y();
        }

        // The first dot dragged: it follows the mouse, nothing else moves or is added.
        Folivue_moveCurveDot(f.handle);
        drag(v, QPoint(102, 81), QPoint(160, 60));
        dots = fs::folivue::viewCurveDots(f.handle);
        EXPECT_EQ(fs::folivue::dotCount(dots), 3);
        EXPECT_TRUE(fs::folivue::dotNear(dots, picture({160, 60}), 0.01).valid());
        EXPECT_FALSE(fs::folivue::dotNear(dots, picture({100, 80}), 1).valid());
        EXPECT_TRUE(fs::folivue::dotNear(dots, picture({450, 90}), 0.01).valid());

        // A press beside every dot takes none: in the move action the picture pans instead.
        const QPointF before = v.zoom().offset();
        drag(v, QPoint(300, 250), QPoint(280, 230));
        EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(f.handle)), 3);
        EXPECT_EQ(v.zoom().offset() != before, c.scale > 0.25);
        v.fitShow();
        if (c.scale != 0.25)
            v.zoomTo(c.scale);

        // Removing: a click near a dot (within its radius) removes it, one farther away none.
        Folivue_removeCurveDot(f.handle);
        QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(450 + 20, 90));
        EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(f.handle)), 3);
        QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(450 + 5, 90 + 3));
        dots = fs::folivue::viewCurveDots(f.handle);
        EXPECT_EQ(fs::folivue::dotCount(dots), 2);
        EXPECT_FALSE(fs::folivue::dotNear(dots, picture({450, 90}), 1).valid());

        // In the add action a press on a dot takes it instead of adding one.
        Folivue_addCurveDot(f.handle);
        drag(v, QPoint(120, 330), QPoint(130, 340));
        dots = fs::folivue::viewCurveDots(f.handle);
        EXPECT_EQ(fs::folivue::dotCount(dots), 2);
        EXPECT_TRUE(fs::folivue::dotNear(dots, picture({130, 340}), 0.01).valid());
    }
}

TEST(FolivueEditModes, TheHandPansWithTheDotsShownAndTheDotsBelongToTheirPicture) {
    QTemporaryDir dir;
    ViewFixture f;
    const QString first = writePicture(dir, "a.png", codedPicture({2400, 1600}));
    ASSERT_TRUE(f.shows(first));
    FolivueView& v = f.view();
    Folivue_StartCurve(f.handle, true);
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(280, 120));
    Folivue_ExitCurve(f.handle);
    EXPECT_FALSE(Folivue_IsCurving(f.handle));
    EXPECT_EQ(v.editMode(), fs::folivue::EditMode::CurveHand);
    // The dots and the curve between them are drawn; a click adds nothing.
    const QImage shot = f.paint();
    EXPECT_EQ(shot.pixelColor(200, 100), QColor(Qt::white));   // a dot's inside
    EXPECT_GT(shot.pixelColor(240, 110).red(), 230);           // the curve, amber
    EXPECT_LT(shot.pixelColor(240, 110).blue(), 40);
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(f.handle)), 2);
    v.zoomTo(1.0);
    const QPointF offset = v.zoom().offset();
    drag(v, QPoint(300, 200), QPoint(250, 150));
    EXPECT_EQ(v.zoom().offset(), offset - QPointF(50, 50));
    // Adding again edits the same dots; leaving the mode keeps them with the picture.
    Folivue_addCurveDot(f.handle);
    EXPECT_TRUE(Folivue_IsCurving(f.handle));
    Folivue_StartCurve(f.handle, false);
    EXPECT_EQ(v.editMode(), fs::folivue::EditMode::None);
    Folivue_SetImage(f.handle, first);
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(f.handle)), 2);
    // Another picture: its own dots (none yet).
    ASSERT_TRUE(f.shows(writePicture(dir, "b.png", codedPicture({1600, 1200}))));
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(f.handle)), 0);
    // Delete-all leaves no dot.
    Folivue_StartCurve(f.handle, true);
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(200, 100));
    Folivue_removeCurve(f.handle);
    EXPECT_EQ(fs::folivue::dotCount(fs::folivue::viewCurveDots(f.handle)), 0);
}

TEST(FolivueEditModes, DotsSetOnAnotherThreadAreDrawn) {
    QTemporaryDir dir;
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "a.png", codedPicture({2400, 1600}))));
    Folivue_StartCurve(f.handle, true);
    CurveDots dots;
    dots.pages.resize(1);
    dots.pages[0].top = {{400, 400}, {2000, 400}};
    int paints = 0;
    struct Counter : QObject {
        int& n;
        explicit Counter(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++n;
            return false;
        }
    } counter(paints);
    f.view().installEventFilter(&counter);
    ASSERT_TRUE(waitUntil([&] { return !f.view().isInteracting(); }));
    QCoreApplication::processEvents();
    paints = 0;
    std::thread worker([&] { fs::folivue::setViewCurveDots(f.handle, dots); });
    worker.join();
    EXPECT_TRUE(waitUntil([&] { return paints > 0; }));
    const QImage shot = f.paint();
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(Qt::white));
}

TEST(FolivueEditModes, TheCropFrameCutsThePixelsItFramesAtAnyZoom) {
    QTemporaryDir dir;
    const QImage source = codedPicture({1200, 800});
    struct Case {
        const char* name;
        double scale;
        // The top-left handle dragged to `to` with the picture's top-left corner (or, for the
        // bottom-right handle, its far corner) in view; where each corner's origin then lies.
        QPoint from1, to1;
        QPointF origin1;
        QPoint from2, to2;
        QPointF origin2;
    };
    // The frame starts a twentieth inside: (60, 40) to (1140, 760).
    const Case cases[] = {
        // Fitted, 1200 x 800 into 300 x 200: a view pixel is four picture pixels.
        {"0.25", 0.25, {16, 11}, {41, 27}, {0, 0}, {283, 188}, {250, 170}, {0, 0}},
        {"1", 1.0, {61, 41}, {10, 33}, {0, 0}, {239, 159}, {290, 187}, {300 - 1200, 200 - 800}},
        {"3", 3.0, {181, 121}, {31, 47}, {0, 0}, {119, 79}, {250, 151}, {300 - 3600, 200 - 2400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f({300, 200});
        ASSERT_TRUE(f.shows(writePicture(dir, QStringLiteral("p%1.png").arg(c.name), source)));
        FolivueView& v = f.view();
        if (c.scale != 0.25)
            v.zoomTo(c.scale);
        Folivue_EntryCropMode(f.handle);
        ASSERT_TRUE(Folivue_IsCroping(f.handle));
        const auto grid = [&c](QPoint at, QPointF origin) {
            const QPointF p = (QPointF(at) - origin) / c.scale;
            return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
        };
        if (c.scale > 0.25)
            panToCorner(v, true);
        ASSERT_EQ(v.zoom().offset(), c.origin1);
        drag(v, c.from1, c.to1);
        if (c.scale > 0.25)
            panToCorner(v, false);
        ASSERT_EQ(v.zoom().offset(), c.origin2);
        drag(v, c.from2, c.to2);
        const QPoint tl = grid(c.to1, c.origin1), br = grid(c.to2, c.origin2);

        // What the frame shows: its green edge on the pixel boundary under the mouse.
        const QImage shot = f.paint();
        const QPointF edge = (QPointF(br) * c.scale) + c.origin2;
        const double top = std::max(0.0, tl.y() * c.scale + c.origin2.y());
        const int y = static_cast<int>((top + std::min(199.0, edge.y())) / 2);
        const int x = static_cast<int>(std::lround(edge.x()));
        EXPECT_TRUE(shot.pixelColor(x, y) == QColor(0, 255, 0) ||
                    shot.pixelColor(x - 1, y) == QColor(0, 255, 0))
            << x << "," << y;

        Folivue_DoCrop(f.handle);
        const QImage cut = Folivue_GetCurBitmap(f.handle);
        EXPECT_EQ(cut.size(), QSize(br.x() - tl.x(), br.y() - tl.y()));
        // The very pixels of the source, none resampled.
        EXPECT_EQ(codeOf(cut.pixel(0, 0)), tl);
        EXPECT_EQ(codeOf(cut.pixel(cut.width() - 1, cut.height() - 1)), br - QPoint(1, 1));
        EXPECT_EQ(cut, source.copy(QRect(tl, br - QPoint(1, 1))).convertToFormat(cut.format()));
        // The frame starts again over the cut picture.
        Folivue_EntryCropMode(f.handle);
        EXPECT_FALSE(Folivue_IsCroping(f.handle));
    }
}

TEST(FolivueEditModes, ANewFrameIsDrawnFromAPressOutsideTheFrame) {
    QTemporaryDir dir;
    ViewFixture f({300, 200});
    ASSERT_TRUE(f.shows(writePicture(dir, "p.png", codedPicture({1200, 800}))));
    Folivue_EntryCropMode(f.handle);
    // From near the bottom-right corner up to the left: the frame between the two points.
    drag(f.view(), QPoint(296, 197), QPoint(200, 100));
    Folivue_DoCrop(f.handle);
    const QImage cut = Folivue_GetCurBitmap(f.handle);
    EXPECT_EQ(codeOf(cut.pixel(0, 0)), QPoint(800, 400));
    EXPECT_EQ(cut.size(), QSize(1184 - 800, 788 - 400));
}

// ---- rotation -----------------------------------------------------------------------------

TEST(FolivueRotation, TheCanvasGrowsSoThatNoCornerIsCut) {
    struct Case {
        double degrees;
        QSize size;
    };
    for (const Case& c : {Case{0, {400, 300}}, Case{90, {300, 400}}, Case{-90, {300, 400}},
                          Case{180, {400, 300}}, Case{450, {300, 400}}, Case{30, {497, 460}},
                          Case{-30, {497, 460}}, Case{45, {495, 495}}})
        EXPECT_EQ(fs::folivue::rotatedSize({400, 300}, c.degrees), c.size) << c.degrees;

    // Four corner marks, each of its own colour: all four are whole on the turned picture.
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QColor marks[] = {Qt::red, Qt::green, Qt::blue, Qt::black};
    const QRect corners[] = {{0, 0, 20, 20}, {380, 0, 20, 20}, {380, 280, 20, 20}, {0, 280, 20, 20}};
    {
        QPainter p(&img);
        for (int i = 0; i < 4; ++i)
            p.fillRect(corners[i], marks[i]);
    }
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    for (double degrees : {30.0, -17.5, 135.0}) {
        SCOPED_TRACE(degrees);
        const QImage turned = fs::folivue::rotateImage(img, degrees);
        EXPECT_EQ(turned.size(), fs::folivue::rotatedSize(img.size(), degrees));
        EXPECT_EQ(turned.dotsPerMeterX(), 11811);
        // The canvas' own corners are white paper.
        EXPECT_EQ(turned.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(turned.pixelColor(turned.width() - 1, turned.height() - 1), QColor(Qt::white));
        const QTransform onCanvas = fs::folivue::rotationOnCanvas(img.size(), degrees);
        for (int i = 0; i < 4; ++i) {
            const QPointF centre = onCanvas.map(QRectF(corners[i]).center());
            int same = 0;
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx) {
                    const QColor got = turned.pixelColor(static_cast<int>(centre.x()) + dx,
                                                         static_cast<int>(centre.y()) + dy);
                    same += std::abs(got.red() - marks[i].red()) < 40 &&
                            std::abs(got.green() - marks[i].green()) < 40 &&
                            std::abs(got.blue() - marks[i].blue()) < 40;
                }
            EXPECT_EQ(same, 11 * 11) << i;
        }
    }
    // A quarter turn moves the pixels as they are, clockwise for a positive angle.
    const QImage coded = codedPicture({300, 200});
    const QImage quarter = fs::folivue::rotateImage(coded, 90);
    ASSERT_EQ(quarter.size(), QSize(200, 300));
    EXPECT_EQ(codeOf(quarter.pixel(199, 0)), QPoint(0, 0));
    EXPECT_EQ(codeOf(quarter.pixel(0, 299)), QPoint(299, 199));
    EXPECT_EQ(fs::folivue::rotateImage(coded, 0), coded);
}

// The picture of a smooth pattern whose value is known everywhere.
double pattern(double x, double y) {
    return 127.5 + 90 * std::sin(2 * std::numbers::pi * x / 6.5) * std::cos(2 * std::numbers::pi * y / 8.5);
}

TEST(FolivueRotation, ResamplingIsBicubic) {
    QImage img(240, 200, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int v = static_cast<int>(std::lround(pattern(x + 0.5, y + 0.5)));
            img.setPixel(x, y, qRgb(v, v, v));
        }
    const double degrees = 23;
    const QImage turned = fs::folivue::rotateImage(img, degrees);
    const QTransform back = fs::folivue::rotationOnCanvas(img.size(), degrees).inverted();
    // Against the pattern's own value where each pixel of the middle comes from.
    double sq = 0;
    int n = 0;
    for (int y = 60; y < turned.height() - 60; y += 2)
        for (int x = 60; x < turned.width() - 60; x += 2) {
            const QPointF src = back.map(QPointF(x + 0.5, y + 0.5));
            if (src.x() < 10 || src.y() < 10 || src.x() > img.width() - 10 || src.y() > img.height() - 10)
                continue;
            const double e = qRed(turned.pixel(x, y)) - pattern(src.x(), src.y());
            sq += e * e;
            ++n;
        }
    ASSERT_GT(n, 1000);
    // Bilinear resampling of this pattern is off by about 7 grey levels; bicubic by under 3.
    EXPECT_LT(std::sqrt(sq / n), 3.0);
}

TEST(FolivueEditModes, ARotationIsResampledOnceFromThePictureAndPreviewedAtTheScreensScale) {
    QTemporaryDir dir;
    // Large blocks of colour: the preview and the full result agree on them.
    QImage img(2400, 1600, QImage::Format_RGB32);
    img.fill(QColor(240, 240, 235));
    {
        QPainter p(&img);
        p.fillRect(200, 200, 900, 500, QColor(40, 90, 200));
        p.fillRect(1300, 900, 800, 500, QColor(200, 60, 40));
    }
    ViewFixture f;
    ASSERT_TRUE(f.shows(writePicture(dir, "p.png", img)));
    FolivueView& v = f.view();
    Folivue_SetRotateExFlag(f.handle, true);
    ASSERT_TRUE(Folivue_IsRotating(f.handle));
    Folivue_Rotate(f.handle, 10);
    Folivue_Rotate(f.handle, 25);
    EXPECT_EQ(v.zoom().pictureSize(), fs::folivue::rotatedSize({2400, 1600}, 25));
    EXPECT_TRUE(v.zoom().isFitted());
    const QImage full = Folivue_GetCurBitmap(f.handle);
    const QImage once = fs::folivue::rotateImage(v.baseImage(), 25);
    EXPECT_EQ(full, once);
    EXPECT_NE(full, fs::folivue::rotateImage(fs::folivue::rotateImage(v.baseImage(), 10), 15));
    EXPECT_FALSE(v.hasEdits());  // only previewed

    // The preview, quick and settled, shows the full result at the view's scale.
    const QRect shown = v.zoom().pictureInView().toAlignedRect().intersected(v.rect());
    const QImage expected = full.scaled(v.zoom().pictureInView().size().toSize(), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    for (bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled" : "quick");
        if (settled)
            ASSERT_TRUE(waitUntil([&] { return !v.isInteracting(); }));
        else
            v.interacted();
        const QImage shot = f.paint();
        double diff = 0;
        int n = 0;
        for (int y = shown.top() + 2; y < shown.bottom() - 2; y += 3)
            for (int x = shown.left() + 2; x < shown.right() - 2; x += 3) {
                const QColor a = shot.pixelColor(x, y);
                const QColor b = expected.pixelColor(x - shown.left(), y - shown.top());
                diff += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue());
                ++n;
            }
        EXPECT_LT(diff / n / 3, 4.0);
    }

    // Back to 0 degrees: the picture as it is, nothing pending.
    Folivue_Rotate(f.handle, 0);
    EXPECT_EQ(v.zoom().pictureSize(), QSize(2400, 1600));
    EXPECT_EQ(Folivue_GetCurBitmap(f.handle).size(), QSize(2400, 1600));
    // Leaving the mode with a turn previewed keeps the turn as the view's edits.
    Folivue_Rotate(f.handle, -30);
    Folivue_SetRotateExFlag(f.handle, false);
    EXPECT_FALSE(Folivue_IsRotating(f.handle));
    EXPECT_TRUE(v.hasEdits());
    EXPECT_EQ(Folivue_GetCurBitmap(f.handle), fs::folivue::rotateImage(
                                                  fs::folivue::readPicture(dir.filePath("p.png"), {})
                                                      .picture.level(0),
                                                  -30));
    // The file again: edits dropped.
    Folivue_ShowSrcImage(f.handle);
    EXPECT_FALSE(v.hasEdits());
    EXPECT_EQ(v.zoom().pictureSize(), QSize(2400, 1600));
}

// ---- flattening along dots ----------------------------------------------------------------

// A flattened page has the printed page's width to height within 1 %.
void expectPrintedShape(const cv::Mat& page, const cv::Mat& printed) {
    const double aspect = static_cast<double>(page.cols) / page.rows;
    const double truth = static_cast<double>(printed.cols) / printed.rows;
    EXPECT_NEAR(aspect, truth, 0.01 * truth);
}

TEST(FolivueEditModes, DotsOnThePageEdgesFlattenAsTheAutomaticFlatteningDoes) {
    fs::scene::SpreadSpec spec = fs::scene::defaultSpread(14);
    spec.curl = 0.10;
    spec.tiltDeg = 2;
    const auto r = fs::scene::makeSpread(spec)->render(QSize(1200, 900), 0, 9);
    QTemporaryDir dir;
    const QString src = dir.filePath("s.png");
    ASSERT_TRUE(cv::imwrite(src.toStdString(), r.image));

    // Dots on the true edges (a pixel's centre at +0.5 in the truth), as an operator places
    // them page by page in no particular order: ten on each edge of the left page, the first at
    // the spine, then nine on each edge of the right page, which shares the spine's dot.
    std::vector<QPointF> placed;
    std::mt19937 random(5);
    for (size_t p = 0; p < 2; ++p) {
        const fs::scene::PageTruth& page = r.truth.pages[p];
        std::vector<QPointF> onPage;
        for (const auto* edge : {&page.topEdge, &page.bottomEdge}) {
            const size_t n = edge->size();
            for (size_t k = p; k < 10; ++k)
                onPage.push_back((*edge)[k * (n - 1) / 9] - QPointF(0.5, 0.5));
        }
        std::shuffle(onPage.begin(), onPage.end(), random);
        placed.insert(placed.end(), onPage.begin(), onPage.end());
    }
    CurveDots dots;
    for (const QPointF& p : placed)
        fs::folivue::addDot(dots, p, QSize(1200, 900));
    ASSERT_EQ(dots.pages.size(), 2u);
    // Each edge has its dots; the spine's dots went to one page or the other.
    for (bool top : {true, false}) {
        const size_t left = top ? dots.pages[0].top.size() : dots.pages[0].bottom.size();
        const size_t right = top ? dots.pages[1].top.size() : dots.pages[1].bottom.size();
        EXPECT_EQ(left + right, 19u);
        EXPECT_GE(left, 9u);
        EXPECT_GE(right, 9u);
    }
    const int view = 7001;  // the processing reads a view's dots by its handle alone
    fs::folivue::setViewCurveDots(view, dots);
    const QString ml = dir.filePath("m_left.png"), mr = dir.filePath("m_right.png");
    const QString al = dir.filePath("a_left.png"), ar = dir.filePath("a_right.png");
    ASSERT_GE(Folivue_ManualFlat(view, src, ml, mr, 0, 2, 1, 0, 0, 51, 1, 0, 0, 0), 0);
    ASSERT_GE(Folivue_AutoFlat(0, src, al, ar, 0, 2, 0, 1, 0, 0, 51, 1, 0, 0, 0, 0), 0);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p ? "right page" : "left page");
        const cv::Mat manual = cv::imread((p ? mr : ml).toStdString(), cv::IMREAD_COLOR);
        const cv::Mat automatic = cv::imread((p ? ar : al).toStdString(), cv::IMREAD_COLOR);
        ASSERT_FALSE(manual.empty());
        ASSERT_FALSE(automatic.empty());
        expectPrintedShape(manual, r.truth.pages[static_cast<size_t>(p)].flat.image);
        EXPECT_LT(fs::test::lineBend(manual), 0.008);
        EXPECT_NEAR(manual.cols, automatic.cols, 0.02 * automatic.cols);
        EXPECT_NEAR(manual.rows, automatic.rows, 0.02 * automatic.rows);
    }
    fs::folivue::clearViewState(view);
}

}  // namespace
