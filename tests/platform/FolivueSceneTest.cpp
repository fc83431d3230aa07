// Flattening and page-turn detection on the scene renderer's pictures, whose truth is known.

#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/PageTurn.h"
#include "platform/scene/SceneRenderer.h"
#include "tests/platform/FolivuePictures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

// The median grey of each of the n columns of a page next to one side, from that side inwards.
std::vector<double> sideColumnMedians(const cv::Mat& page, bool right, int n) {
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
        const cv::Mat col = grey.col(right ? grey.cols - 1 - k : k).clone();
        std::vector<uchar> v(col.begin<uchar>(), col.end<uchar>());
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        out.push_back(v[v.size() / 2]);
    }
    return out;
}

// The paper's grey in the middle of a page (most of it is paper).
// A flattened page has the printed page's width to height within tolerance (2 %: the camera's
// height read from the text of pages some 700 pixels tall is a few percent off).
void expectPrintedShape(const cv::Mat& page, const cv::Mat& printed, double tolerance = 0.02) {
    const double aspect = static_cast<double>(page.cols) / page.rows;
    const double truth = static_cast<double>(printed.cols) / printed.rows;
    EXPECT_NEAR(aspect, truth, tolerance * truth);
}

double paperGrey(const cv::Mat& page) {
    cv::Mat grey;
    cv::cvtColor(page(cv::Rect(page.cols / 4, page.rows / 4, page.cols / 2, page.rows / 2)), grey,
                 cv::COLOR_BGR2GRAY);
    std::vector<uchar> v(grey.begin<uchar>(), grey.end<uchar>());
    const size_t k = v.size() * 9 / 10;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// The pages of a spread end where they meet: the spine is found to a pixel, each flat page has
// the printed page's shape (no strip of gutter or of the other page added at the spine), and
// the gutter's shadow is gone from its spine side.
TEST(FolivueScene, SpreadPagesEndAtTheSpineWithThePrintedShapeAndNoShadow) {
    struct Case {
        uint64_t seed;
        double curl, tilt;
    };
    for (const Case& k : {Case{11, 0.05, 0}, Case{14, 0.10, 3}, Case{13, 0.15, -2}}) {
        SCOPED_TRACE(testing::Message() << "curl " << k.curl << " tilt " << k.tilt);
        fs::scene::SpreadSpec spec = fs::scene::defaultSpread(k.seed);
        spec.curl = k.curl;
        spec.tiltDeg = k.tilt;
        const auto r = fs::scene::makeSpread(spec)->render(QSize(1200, 900), 0, 5 + k.seed);

        fs::folivue::BookModel model;
        ASSERT_TRUE(fs::folivue::detectBook(r.image, true, model));
        ASSERT_EQ(model.pages.size(), 2u);
        // The truth is in continuous coordinates (a pixel's centre at +0.5).
        const QPointF half(0.5, 0.5);
        const QPointF a = r.truth.spine.p1() - half, b = r.truth.spine.p2() - half;
        const double spine = (model.toUpright(cv::Point2f(float(a.x()), float(a.y()))).x +
                              model.toUpright(cv::Point2f(float(b.x()), float(b.y()))).x) / 2;
        EXPECT_NEAR(model.pages[0].x1, spine, 1.0);
        EXPECT_NEAR(model.pages[1].x0, spine, 1.0);
        EXPECT_EQ(model.pages[1].x0, model.pages[0].x1 + 1) << "the pages meet without sharing a column";

        QTemporaryDir dir;
        const QString src = dir.filePath("s.png"), left = dir.filePath("s_left.png"), right = dir.filePath("s_right.png");
        ASSERT_TRUE(cv::imwrite(src.toStdString(), r.image));
        ASSERT_GE(Folivue_AutoFlat(0, src, left, right, 0, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0), 0);
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p ? "right page" : "left page");
            const cv::Mat page = cv::imread((p ? right : left).toStdString(), cv::IMREAD_COLOR);
            ASSERT_FALSE(page.empty());
            expectPrintedShape(page, r.truth.pages[static_cast<size_t>(p)].flat.image);
            // The spine is on the right of the left page and on the left of the right page.
            const double paper = paperGrey(page);
            const auto cols = sideColumnMedians(page, p == 0, page.cols / 20);
            const double darkest = *std::min_element(cols.begin(), cols.end());
            EXPECT_GT(darkest, 0.9 * paper) << "a dark strip along the spine";
        }
    }
}

// Each page goes to its own file: the left page (on yellowish paper) to the left file and the
// right one (on bluish paper) to the right file, and the other way round when the page order
// puts the right page first.
TEST(FolivueScene, EachPageGoesToTheFileOfItsPlaceInThePageOrder) {
    fs::scene::SpreadSpec spec = fs::scene::defaultSpread(9);
    spec.curl = 0.10;
    spec.left.paper = QColor(250, 236, 200);
    spec.right.paper = QColor(212, 228, 250);
    const auto r = fs::scene::makeSpread(spec)->render(QSize(1200, 900), 0, 4);
    QTemporaryDir dir;
    const QString src = dir.filePath("s.png"), first = dir.filePath("s_left.png"), second = dir.filePath("s_right.png");
    ASSERT_TRUE(cv::imwrite(src.toStdString(), r.image));
    // Red over blue of a page's paper (the brighter half of its pixels).
    const auto warmth = [](const QString& path) {
        const cv::Mat page = cv::imread(path.toStdString(), cv::IMREAD_COLOR);
        EXPECT_FALSE(page.empty());
        if (page.empty())
            return 0.0;
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        const cv::Scalar paper = cv::mean(page, grey > paperGrey(page) * 0.9);
        return paper[2] - paper[0];
    };
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        ASSERT_GE(Folivue_AutoFlat(0, src, first, second, 0, 2, 0, 1, 0, 0, 51, order, 0, 0, 0, 1), 0);
        const double a = warmth(first), b = warmth(second);
        EXPECT_GT(order == 1 ? a : b, 20) << "the left page on its yellowish paper";
        EXPECT_LT(order == 1 ? b : a, -20) << "the right page on its bluish paper";
    }
}

TEST(FolivueScene, RenderedSpreadBecomesTwoStraightPagesWithoutFingers) {
    fs::scene::SpreadSpec spec = fs::scene::defaultSpread(7);
    spec.curl = 0.12;
    spec.tiltDeg = 2.5;
    spec.fingers = true;
    const auto r = fs::scene::makeSpread(spec)->render(QSize(1600, 1200), 0, 3);
    QTemporaryDir dir;
    const QString src = dir.filePath("s.jpg"), left = dir.filePath("s_left.jpg"), right = dir.filePath("s_right.jpg");
    ASSERT_TRUE(cv::imwrite(src.toStdString(), r.image));
    ASSERT_GE(Folivue_AutoFlat(0, src, left, right, 1, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0), 0);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const cv::Mat page = cv::imread((p ? right : left).toStdString(), cv::IMREAD_COLOR);
        ASSERT_FALSE(page.empty());
        // The camera's height read from the text of pages some 1000 pixels tall is up to 15 % low.
        expectPrintedShape(page, r.truth.pages[static_cast<size_t>(p)].flat.image, 0.015);
        EXPECT_LT(fs::test::lineBend(page), 0.008);
        cv::Mat hsv, skin;
        cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV);
        cv::inRange(hsv, cv::Scalar(0, 60, 90), cv::Scalar(25, 200, 255), skin);
        EXPECT_LT(cv::countNonZero(skin), 0.002 * static_cast<double>(page.total()));
    }
}

TEST(FolivueScene, RenderedFlatDocumentKeepsItsSize) {
    fs::scene::FlatDocumentSpec spec = fs::scene::defaultFlatDocument(5);
    spec.angleDeg = 4;
    const auto r = fs::scene::makeFlatDocument(spec)->render(QSize(1200, 1200), 0, 2);
    const auto& o = r.truth.pages[0].outline;
    ASSERT_EQ(o.size(), 4u);
    const double w = std::hypot(o[1].x() - o[0].x(), o[1].y() - o[0].y());
    const double h = std::hypot(o[3].x() - o[0].x(), o[3].y() - o[0].y());
    QTemporaryDir dir;
    const QString src = dir.filePath("d.png"), left = dir.filePath("d_left.png");
    ASSERT_TRUE(cv::imwrite(src.toStdString(), r.image));
    ASSERT_GE(Folivue_AutoFlat(0, src, left, dir.filePath("d_right.png"), 0, 2, 0, 0, 0, 0, 51, 1, 0, 0, 0, 0), 0);
    const cv::Mat page = cv::imread(left.toStdString(), cv::IMREAD_COLOR);
    ASSERT_FALSE(page.empty());
    EXPECT_NEAR(page.cols, w, 0.01 * w);
    EXPECT_NEAR(page.rows, h, 0.01 * h);
    EXPECT_LT(fs::test::lineBend(page), 0.006);
}

TEST(FolivueScene, RenderedPageTurnIsCapturedOnceWhenAllIsStill) {
    for (bool hand : {true, false}) {
        fs::scene::PageTurnSpec spec;
        spec.spread = fs::scene::defaultSpread(21);
        spec.hand = hand;
        spec.frames = 24;
        const auto sc = fs::scene::makePageTurn(spec);
        fs::folivue::PageTurnDetector d;
        int captures = 0;
        bool sawTurning = false;
        // The turn takes three seconds; the settled book is shown for a second after it.
        const double frameMs = 3000.0 / sc->frameCount();
        for (int f = 0; f < sc->frameCount() + static_cast<int>(1000 / frameMs); ++f) {
            const auto r = sc->render(QSize(480, 360), std::min(f, sc->frameCount() - 1), 50 + static_cast<uint64_t>(f));
            const auto res = d.test(r.image, f == 0, frameMs * f);
            sawTurning = sawTurning || res.turning;
            if (res.capture) {
                ++captures;
                EXPECT_TRUE(r.truth.stable) << "frame " << f;
                EXPECT_EQ(r.truth.turnAngleDeg, 180.0);
            }
        }
        EXPECT_EQ(captures, 1) << "hand " << hand;
        EXPECT_TRUE(sawTurning);
    }
}

}  // namespace
