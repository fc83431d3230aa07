// Flattening of spreads photographed in hard ways (page edges past the picture's border, the
// camera nearer or farther, the book zoomed), the pages it keeps unflattened, and the JPEG files
// it reads and writes itself.

#include "platform/folivue/CurveDotEditor.h"
#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/folivue/PageShape.h"
#include "platform/folivue/ViewState.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/SpreadKinds.h"
#include "platform/zq/Images.h"
#include "tests/platform/FolivuePictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

using namespace fs;

struct Spread {
    QTemporaryDir dir;
    QString src, left, right;
    explicit Spread(const cv::Mat& picture, const char* ext = "png") {
        src = dir.filePath(QString("s.%1").arg(ext));
        left = dir.filePath(QString("s_left.%1").arg(ext));
        right = dir.filePath(QString("s_right.%1").arg(ext));
        EXPECT_TRUE(cv::imwrite(src.toStdString(), picture));
    }
    int flatten() const { return Folivue_AutoFlat(0, src, left, right, 0, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0); }
    cv::Mat page(int p) const { return cv::imread((p ? right : left).toStdString(), cv::IMREAD_COLOR); }
};

double aspectError(const cv::Mat& page, const cv::Mat& printed) {
    return (static_cast<double>(page.cols) / page.rows) / (static_cast<double>(printed.cols) / printed.rows) - 1.0;
}

const scene::SpreadKind& kindNamed(const std::vector<scene::SpreadKind>& kinds, const char* name) {
    const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const scene::SpreadKind& k) { return k.name == name; });
    EXPECT_NE(it, kinds.end()) << name;
    return *it;
}

bool edgeLeavesPicture(const scene::PageTruth& page, const cv::Mat& picture) {
    for (const auto* edge : {&page.topEdge, &page.bottomEdge})
        for (const QPointF& p : *edge)
            if (p.y() < 0 || p.y() > picture.rows)
                return true;
    return false;
}

// The book's model from the renderer's own page edges (what a perfect edge finder would give),
// so that what the text tells is judged apart from finding the edges.
folivue::BookModel modelOfTrueEdges(const scene::Rendered& r) {
    folivue::CurveDots dots;
    for (size_t p = 0; p < 2; ++p) {
        folivue::PageCurves c;
        for (const QPointF& q : r.truth.pages[p].topEdge)
            c.top.emplace_back(static_cast<float>(q.x()), static_cast<float>(q.y()));
        for (const QPointF& q : r.truth.pages[p].bottomEdge)
            c.bottom.emplace_back(static_cast<float>(q.x()), static_cast<float>(q.y()));
        if (p == 0) {  // the renderer's edges run from the spine outwards; the dots left to right
            std::reverse(c.top.begin(), c.top.end());
            std::reverse(c.bottom.begin(), c.bottom.end());
        }
        dots.pages.push_back(std::move(c));
    }
    folivue::BookModel model;
    EXPECT_TRUE(folivue::modelFromDots(dots, r.image.size(), model));
    return model;
}

// A spread curled by curl of the page width, the camera cameraOverWidth times the open book's
// width above it; the model of its true edges with the text widths measured.
struct CurledSpread {
    scene::Rendered r;
    folivue::BookModel model;
    CurledSpread(uint64_t seed, double curl, double cameraOverWidth, QSize size) {
        scene::SpreadSpec spec = scene::defaultSpread(seed);
        spec.curl = curl;
        scene::setCameraOverWidth(spec, cameraOverWidth);
        r = scene::makeSpread(spec)->render(size, 0, 5);
        model = modelOfTrueEdges(r);
        cv::Mat grey;
        cv::cvtColor(r.image, grey, cv::COLOR_BGR2GRAY);
        folivue::measureTextWidths(grey, model);
    }
};

// How high the camera is follows from how the text narrows where the pages slope: a camera close
// over the book and one far above it, the pages curled strongly, come out with their printed
// shape, where the one assumed height would make them several percent too wide or too narrow.
TEST(FolivueHardSpreads, TextTellsHowHighTheCameraIs) {
    struct Case {
        double cameraOverWidth;
        uint64_t seed;
    };
    for (const Case c : {Case{1.1, 23}, Case{1.8, 24}}) {
        SCOPED_TRACE(c.cameraOverWidth);
        CurledSpread s(c.seed, 0.30, c.cameraOverWidth, QSize(2000, 1490));
        const scene::Rendered& r = s.r;
        folivue::BookModel& model = s.model;
        ASSERT_GT(r.truth.focalPx, 0);
        const double prior = folivue::focalPrior(model);
        for (const folivue::PageEdges& e : model.pages)
            EXPECT_GE(e.text.x.size(), 6u) << "bands of text measured";
        model.focal = folivue::focalFromText(model, prior);
        EXPECT_NEAR(model.focal, r.truth.focalPx, 0.12 * r.truth.focalPx) << "prior " << prior;
        // Closer than the assumed height, unless that one is right already.
        EXPECT_LT(std::abs(model.focal - r.truth.focalPx),
                  std::max(std::abs(prior - r.truth.focalPx), 0.05 * r.truth.focalPx));
        const auto pages = folivue::flattenPages(r.image, model, {});
        ASSERT_EQ(pages.size(), 2u);
        for (size_t p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            ASSERT_TRUE(pages[p].flattened) << pages[p].why;
            EXPECT_LT(std::abs(aspectError(pages[p].page, r.truth.pages[p].flat.image)), 0.025);
        }
    }
}

// Text too small to read its width (a page a few hundred pixels tall) tells nothing: the
// camera's height stays the assumed one and no page is judged by its text.
TEST(FolivueHardSpreads, TextTooSmallLeavesTheAssumedCameraHeight) {
    CurledSpread s(23, 0.30, 1.1, QSize(900, 672));
    const folivue::BookModel& model = s.model;
    for (const folivue::PageEdges& e : model.pages)
        EXPECT_TRUE(e.text.x.empty());
    const double prior = folivue::focalPrior(model);
    EXPECT_EQ(folivue::focalFromText(model, prior), prior);
}

// A page whose shape was followed wrongly in one part (its bottom edge bulging down over a
// stretch of the page, as a shadow or the cover taken for the edge would give) comes out with
// its text stretched there; the flattening sees that and keeps the page unflattened, saying why.
// The same page with its true edges is flattened.
TEST(FolivueHardSpreads, TextStretchedInPartOfThePageKeepsItUnflattened) {
    CurledSpread s(29, 0.15, 1.4, QSize(2000, 1490));
    const scene::Rendered& r = s.r;
    folivue::BookModel& model = s.model;
    model.focal = folivue::focalFromText(model, folivue::focalPrior(model));
    const auto good = folivue::flattenPages(r.image, model, {});
    ASSERT_EQ(good.size(), 2u);
    EXPECT_TRUE(good[0].flattened) << good[0].why;
    EXPECT_TRUE(good[1].flattened) << good[1].why;

    // The right page's bottom edge pushed down in a smooth bump over its outer half.
    folivue::PageEdges& e = model.pages[1];
    const int n = e.x1 - e.x0 + 1;
    const float height = e.bottom[static_cast<size_t>(n / 2)] - e.top[static_cast<size_t>(n / 2)];
    for (int i = 0; i < n; ++i) {
        const double t = (static_cast<double>(i) / n - 0.7) / 0.12;
        e.bottom[static_cast<size_t>(i)] += static_cast<float>(0.08 * height * std::exp(-t * t));
    }
    const auto bad = folivue::flattenPages(r.image, model, {});
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_TRUE(bad[0].flattened) << bad[0].why;
    EXPECT_FALSE(bad[1].flattened);
    EXPECT_NE(bad[1].why.find("text"), std::string::npos) << bad[1].why;
}

// A page whose flattening is in doubt only because its text reads as wider in one part than in
// the rest (here one band misread by 15 %) is flattened when its text lines come out straight: the
// text's width alone keeps no page unflattened. (Lines that come out bowed keep it unflattened:
// TextStretchedInPartOfThePageKeepsItUnflattened.)
TEST(FolivueHardSpreads, PageInDoubtOfItsTextWidthIsFlattenedWhenItsLinesComeOutStraight) {
    CurledSpread s(31, 0.22, 1.3, QSize(2000, 1490));
    folivue::BookModel model = s.model;
    model.focal = folivue::focalFromText(model, folivue::focalPrior(model));
    for (folivue::PageEdges& e : model.pages) {
        ASSERT_GE(e.text.x.size(), 6u);
        const size_t firm = static_cast<size_t>(std::max_element(e.text.weight.begin(), e.text.weight.end()) -
                                                e.text.weight.begin());
        e.text.logScale[firm] += std::log(1.15);
        const auto h = folivue::apparentHeight(e);
        ASSERT_GT(folivue::textWidthMisfit(e, h, folivue::referenceHeight(e, h), model.imageSize.width / 2.0, model.focal),
                  0.1);
    }
    const folivue::FlattenOptions options;
    const auto sound = folivue::flattenPages(s.r.image, model, options);
    ASSERT_EQ(sound.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(sound[p].flattened) << sound[p].why;
        EXPECT_LT(std::abs(aspectError(sound[p].page, s.r.truth.pages[p].flat.image)), 0.03);
    }
}

// A page that seems to stand up steeply at its outer side (the edges of the pages underneath
// falling to the table, taken for the page) is not stretched out there: it comes out as wide as
// the page without that strip.
TEST(FolivueHardSpreads, SteepOuterStripDoesNotWidenThePage) {
    const cv::Mat picture = test::textPage({1000, 800}, 20);
    folivue::BookModel model;
    model.imageSize = picture.size();
    model.focal = 2000;
    folivue::PageEdges e;
    e.x0 = 100;
    e.x1 = 900;
    e.spineLeft = true;  // a right page: the outer side at x1
    for (int x = e.x0; x <= e.x1; ++x) {
        // Flat but for the last 24 columns, where the page seems to drop by a fifth of its height.
        const float drop = x > e.x1 - 24 ? 0.2f * 700 * (x - (e.x1 - 24)) / 24.f : 0.f;
        e.top.push_back(50 + drop / 2);
        e.bottom.push_back(750 - drop / 2);
    }
    model.pages.push_back(e);
    folivue::FlattenOptions options;
    options.evenLight = false;
    const auto pages = folivue::flattenPages(picture, model, options);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_TRUE(pages[0].flattened) << pages[0].why;
    EXPECT_LE(pages[0].page.cols, e.x1 - e.x0 + 1);
    EXPECT_GE(pages[0].page.cols, e.x1 - e.x0 + 1 - 40);
    EXPECT_EQ(pages[0].page.rows, 700);
}

// Where the pages' top or bottom edges run past the picture's border, the pages come out with
// their printed shape and straight lines: not stretched past the picture, not streaked.
TEST(FolivueHardSpreads, PagesWhoseEdgesLeaveThePictureKeepTheirShape) {
    const auto kinds = scene::spreadKinds();
    for (const char* name : {"off centre, bottom edge past the border", "edges past the border, curl 0.30, camera 1.2x"}) {
        SCOPED_TRACE(name);
        const scene::SpreadKind& kind = kindNamed(kinds, name);
        const scene::Rendered r = scene::makeSpread(kind.spec)->render(QSize(1200, 900), 0, 7);
        ASSERT_TRUE(edgeLeavesPicture(r.truth.pages[0], r.image) || edgeLeavesPicture(r.truth.pages[1], r.image));
        Spread s(r.image);
        const int res = s.flatten();
        ASSERT_TRUE(res >= 0 || res == kFolivueFlatUnflattened) << res;
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p ? "right" : "left");
            const cv::Mat page = s.page(p);
            ASSERT_FALSE(page.empty());
            EXPECT_LT(page.cols, r.image.cols / 2 + r.image.cols / 10) << "no wider than its half of the picture";
            if (res >= 0) {
                EXPECT_LT(std::abs(aspectError(page, r.truth.pages[static_cast<size_t>(p)].flat.image)), 0.03);
                EXPECT_LT(test::lineBend(page), 0.01);
            }
            // Beyond the picture lies paper, not the picture's border drawn out into streaks: no
            // row of the page is one long streak of a single dark colour.
            cv::Mat grey;
            cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
            for (int y = 0; y < grey.rows; y += 4) {
                double lo, hi;
                cv::minMaxLoc(grey.row(y), &lo, &hi);
                EXPECT_FALSE(hi - lo < 8 && hi < 120) << "row " << y;
            }
        }
    }
}

// How deep a page bends follows from the book's own width in the picture, so a book photographed
// small or large in the picture from the same height comes out the same (pages seen too small to
// read their text's width: the camera is where it is assumed).
TEST(FolivueHardSpreads, ZoomDoesNotChangeThePagesShape) {
    scene::SpreadSpec spec = scene::defaultSpread(17);
    spec.curl = 0.25;
    scene::setCameraOverWidth(spec, 1.1);
    std::vector<double> aspects;
    for (double coverage : {0.62, 0.95}) {
        SCOPED_TRACE(coverage);
        spec.coverage = coverage;
        const scene::Rendered r = scene::makeSpread(spec)->render(QSize(900, 675), 0, 3);
        Spread s(r.image);
        ASSERT_GE(s.flatten(), 0);
        const cv::Mat page = s.page(1);
        ASSERT_FALSE(page.empty());
        aspects.push_back(static_cast<double>(page.cols) / page.rows);
        EXPECT_LT(std::abs(aspectError(page, r.truth.pages[1].flat.image)), 0.025);
    }
    EXPECT_NEAR(aspects[0], aspects[1], 0.01 * aspects[1]);
}

// The renderer's edge of a page (from the spine outwards, picture pixels) at column x of the
// model's upright frame.
double trueEdgeAt(const std::vector<QPointF>& edge, const folivue::BookModel& model, double x) {
    std::vector<cv::Point2f> up;
    for (const QPointF& q : edge)
        up.push_back(model.toUpright(cv::Point2f(static_cast<float>(q.x()), static_cast<float>(q.y()))));
    std::sort(up.begin(), up.end(), [](cv::Point2f a, cv::Point2f b) { return a.x < b.x; });
    for (size_t i = 1; i < up.size(); ++i)
        if (up[i].x >= x) {
            const double t = (x - up[i - 1].x) / std::max(1e-6f, up[i].x - up[i - 1].x);
            return up[i - 1].y + std::clamp(t, 0.0, 1.0) * (up[i].y - up[i - 1].y);
        }
    return up.back().y;
}

// On a picture larger than the one the pages are found on, the pages' edges and the spine are
// found on a smaller copy and lie where the full picture shows them.
TEST(FolivueHardSpreads, PagesFoundOnASmallerCopyLieOnTheFullPicturesEdges) {
    scene::SpreadSpec spec = scene::defaultSpread(19);
    spec.curl = 0.2;
    spec.tiltDeg = 2;
    const scene::Rendered r = scene::makeSpread(spec)->render(QSize(3100, 2300), 0, 4);
    folivue::BookModel model;
    ASSERT_TRUE(folivue::detectBook(r.image, true, model));
    ASSERT_EQ(model.pages.size(), 2u);
    EXPECT_EQ(model.imageSize, r.image.size());
    EXPECT_EQ(model.pages[1].x0, model.pages[0].x1 + 1);
    const QPointF half(0.5, 0.5);
    const QPointF a = r.truth.spine.p1() - half, b = r.truth.spine.p2() - half;
    const double spine = (model.toUpright(cv::Point2f(float(a.x()), float(a.y()))).x +
                          model.toUpright(cv::Point2f(float(b.x()), float(b.y()))).x) / 2;
    EXPECT_NEAR(model.pages[0].x1, spine, 1.5);
    for (size_t p = 0; p < 2; ++p) {
        const folivue::PageEdges& e = model.pages[p];
        ASSERT_EQ(e.top.size(), static_cast<size_t>(e.x1 - e.x0 + 1));
        for (double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const double x = p == 0 ? e.x1 - f * (e.x1 - e.x0) : e.x0 + f * (e.x1 - e.x0);
            const double top = trueEdgeAt(r.truth.pages[p].topEdge, model, x);
            const double bottom = trueEdgeAt(r.truth.pages[p].bottomEdge, model, x);
            EXPECT_NEAR(e.topAt(x), top, 3.0) << "page " << p << " at " << f;
            EXPECT_NEAR(e.bottomAt(x), bottom, 3.0) << "page " << p << " at " << f;
        }
        EXPECT_GE(e.text.x.size(), 6u) << "the text's widths measured";
    }
    // What was found on the smaller copy, at the full picture's scale.
    cv::Mat small;
    cv::resize(r.image, small, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    folivue::BookModel halfSize;
    ASSERT_TRUE(folivue::detectBook(small, true, halfSize));
    EXPECT_LT(std::abs(model.focal / (2 * halfSize.focal) - 1), 0.1);
}

// A book curled steeply into its gutter under a camera turned off vertical: next to the spine
// the paper's edges drop into the gutter's shadow, where they are faint and steep. They are
// followed down to the spine, not left on the cover's outline above them, so that the pages
// (with the camera's true distance, apart from what the text tells of it) come out with their
// printed shape.
TEST(FolivueHardSpreads, PitchedCameraOverASteepGutterFollowsTheEdgesToTheSpine) {
    scene::SpreadSpec spec = scene::defaultSpread(21);
    spec.curl = 0.21;
    spec.gutterRise = 0.035;
    spec.outerDrop = 0.3;
    spec.pitchDeg = 3.1;
    spec.lensK1 = -0.023;
    spec.cameraHeightMm = 585;
    spec.tiltDeg = -0.9;
    spec.coverage = 0.76;
    const scene::Rendered r = scene::makeSpread(spec)->render(QSize(3000, 2200), 0, 5);
    folivue::BookModel model;
    ASSERT_TRUE(folivue::detectBook(r.image, true, model));
    ASSERT_EQ(model.pages.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        const folivue::PageEdges& e = model.pages[p];
        for (double f : {0.0, 0.005, 0.01, 0.02}) {
            const double x = p == 0 ? e.x1 - f * (e.x1 - e.x0) : e.x0 + f * (e.x1 - e.x0);
            EXPECT_NEAR(e.topAt(x), trueEdgeAt(r.truth.pages[p].topEdge, model, x), 3.0) << "page " << p << " at " << f;
            EXPECT_NEAR(e.bottomAt(x), trueEdgeAt(r.truth.pages[p].bottomEdge, model, x), 3.0) << "page " << p << " at " << f;
        }
    }
    model.focal = r.truth.focalPx;
    const auto pages = folivue::flattenPages(r.image, model, {});
    ASSERT_EQ(pages.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        ASSERT_TRUE(pages[p].flattened) << "page " << p << ": " << pages[p].why;
        EXPECT_LT(std::abs(aspectError(pages[p].page, r.truth.pages[p].flat.image)), 0.015) << "page " << p;
    }
}

// Beyond the pages' top and bottom edges the edges of the pages underneath show as a narrow,
// darker band before the cover; the page ends where its own paper ends, so that it is found as
// tall as it is all along, not a band's width taller at each edge.
TEST(FolivueHardSpreads, EdgesOfThePagesUnderneathAreNotThePage) {
    const auto kinds = scene::spreadKinds();
    for (const char* name : {"camera 1.1x, curl 0.30", "edges touch the border, curl 0.20", "gentle wide bulge, curl 0.25, camera 1.7x"}) {
        SCOPED_TRACE(name);
        const scene::Rendered r = scene::makeSpread(kindNamed(kinds, name).spec)->render(QSize(2000, 1490), 0, 9);
        folivue::BookModel model;
        ASSERT_TRUE(folivue::detectBook(r.image, true, model));
        ASSERT_EQ(model.pages.size(), 2u);
        for (size_t p = 0; p < 2; ++p) {
            const folivue::PageEdges& e = model.pages[p];
            const scene::PageTruth& truth = r.truth.pages[p];
            for (double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const double x = p == 0 ? e.x1 - f * (e.x1 - e.x0) : e.x0 + f * (e.x1 - e.x0);
                const double top = trueEdgeAt(truth.topEdge, model, x), bottom = trueEdgeAt(truth.bottomEdge, model, x);
                EXPECT_NEAR(e.topAt(x), top, 2.5) << "page " << p << " at " << f;
                EXPECT_NEAR(e.bottomAt(x), bottom, 2.5) << "page " << p << " at " << f;
                EXPECT_NEAR((e.bottomAt(x) - e.topAt(x)) / (bottom - top), 1.0, 0.003) << "page " << p << " at " << f;
            }
        }
    }
}

// A page lying straight on a dark table, with no band of other pages along its edges, keeps its
// edges where its paper ends.
TEST(FolivueHardSpreads, PageWithoutPagesUnderneathKeepsItsEdges) {
    cv::Mat picture(1500, 1200, CV_8UC3, cv::Scalar(40, 42, 45));
    const cv::Rect page(150, 100, 900, 1300);
    test::textPage(page.size(), 30).copyTo(picture(page));
    folivue::BookModel model;
    ASSERT_TRUE(folivue::detectBook(picture, false, model));
    ASSERT_EQ(model.pages.size(), 1u);
    const folivue::PageEdges& e = model.pages[0];
    for (double f : {0.2, 0.5, 0.8}) {
        const double x = e.x0 + f * (e.x1 - e.x0);
        EXPECT_NEAR(e.topAt(x), page.y, 1.5) << f;
        EXPECT_NEAR(e.bottomAt(x), page.y + page.height, 1.5) << f;
    }
}

// With the pages' own edges found, the text tells the camera's height over a deeply curled
// book photographed from close by, and the pages come out with their printed shape.
TEST(FolivueHardSpreads, DeepCurlFromCloseByComesOutWithItsPrintedShape) {
    const auto kinds = scene::spreadKinds();
    const scene::Rendered r =
        scene::makeSpread(kindNamed(kinds, "camera 1.1x, curl 0.30").spec)->render(QSize(2000, 1490), 0, 9);
    folivue::BookModel model;
    ASSERT_TRUE(folivue::detectBook(r.image, true, model));
    EXPECT_NEAR(model.focal, r.truth.focalPx, 0.08 * r.truth.focalPx);
    const auto pages = folivue::flattenPages(r.image, model, {});
    ASSERT_EQ(pages.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(pages[p].flattened) << pages[p].why;
        EXPECT_LT(std::abs(aspectError(pages[p].page, r.truth.pages[p].flat.image)), 0.01);
        EXPECT_LT(test::lineBend(pages[p].page), 0.005);
    }
}

// Every hard kind comes out with straight lines, flattened or kept unflattened (then said so),
// never as a failure: a page is there to be kept.
class FolivueHardKind : public testing::TestWithParam<int> {};

TEST_P(FolivueHardKind, ComesOutStraight) {
    const auto kinds = scene::spreadKinds();
    ASSERT_LT(static_cast<size_t>(GetParam()), kinds.size());
    const scene::SpreadKind& kind = kinds[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(kind.name.toStdString());
    const scene::Rendered r = scene::makeSpread(kind.spec)->render(QSize(900, 672), 0, 11);
    Spread s(r.image, "jpg");
    const int res = s.flatten();
    ASSERT_TRUE(res >= 0 || res == kFolivueFlatUnflattened) << res;
    if (res < 0)
        return;
    for (int p = 0; p < 2; ++p) {
        const cv::Mat page = s.page(p);
        ASSERT_FALSE(page.empty());
        EXPECT_LT(test::lineBend(page), 0.01) << (p ? "right" : "left");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FolivueHardKind,
                         testing::Range(0, static_cast<int>(scene::spreadKinds().size())));

// Curve dots that no page can have (the bottom edge of the left page dropping far below the
// page in its middle) do not give a stretched page written as a success: the left page is
// written deskewed and unflattened, the right one flattened, and the result says so.
TEST(FolivueHardSpreads, ImplausibleFlatteningKeepsThePageUnflattenedAndSaysSo) {
    const auto spread = test::curvedSpread({1100, 800}, 0.12, 0, false);
    Spread s(spread.image);
    constexpr int kView = 4712;
    folivue::setViewImagePath(kView, s.src);
    ASSERT_EQ(Folivue_SetCurveDotAuto(kView, 1, 0, 0), 0);
    folivue::CurveDots dots = folivue::viewCurveDots(kView);
    ASSERT_EQ(dots.pages.size(), 2u);
    ASSERT_GE(Folivue_ManualFlat(kView, s.src, s.left, s.right, 0, 2, 1, 0, 0, 51, 1, 0, 0, 0), 0) << "sound dots";

    auto& bottom = dots.pages[0].bottom;
    const float pageHeight = bottom[bottom.size() / 2].y - dots.pages[0].top[bottom.size() / 2].y;
    for (size_t i = bottom.size() / 3; i < 2 * bottom.size() / 3; ++i)
        bottom[i].y += 0.9f * pageHeight;
    folivue::setViewCurveDots(kView, dots);
    QFile::remove(s.left);
    QFile::remove(s.right);
    EXPECT_EQ(Folivue_ManualFlat(kView, s.src, s.left, s.right, 0, 2, 1, 0, 0, 51, 1, 0, 0, 0), kFolivueFlatUnflattened);
    const cv::Mat left = s.page(0), right = s.page(1);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    // The left page is the upright box of its dots, every one of its columns, cut at the
    // picture's border.
    folivue::BookModel model;
    ASSERT_TRUE(folivue::modelFromDots(folivue::dotsForPages(dots, 2), spread.image.size(), model));
    EXPECT_EQ(left.cols, model.pages[0].x1 - model.pages[0].x0 + 1);
    float y0 = 1e9f;
    for (const auto* edge : {&dots.pages[0].top, &dots.pages[0].bottom})
        for (const cv::Point2f& q : *edge)
            y0 = std::min(y0, q.y);
    EXPECT_NEAR(left.rows, spread.image.rows - y0, 3);
    EXPECT_NEAR(static_cast<double>(right.cols) / right.rows, spread.pageAspect, 0.03 * spread.pageAspect);
    folivue::clearViewState(kView);
}

// JPEG files are read into BGR and written from it with their resolution, as the imaging
// library reads and writes them; what is not a JPEG is refused without harm.
TEST(FolivueHardSpreads, JpegFilesKeepColoursAndResolution) {
    QTemporaryDir dir;
    cv::Mat colour(64, 96, CV_8UC3, cv::Scalar(30, 120, 220));  // blue, green, red
    colour(cv::Rect(0, 0, 48, 64)).setTo(cv::Scalar(200, 40, 20));
    const QString a = dir.filePath("a.jpg");
    ASSERT_TRUE(folivue::writeJpeg(a, colour, 300, 150, 95));
    cv::Mat back;
    double dx = 0, dy = 0;
    ASSERT_TRUE(zq::readImageFile(a, &back, &dx, &dy));
    EXPECT_NEAR(dx, 300, 0.5);
    EXPECT_NEAR(dy, 150, 0.5);
    ASSERT_EQ(back.type(), CV_8UC3);
    // Inside each block, away from where the colours meet (JPEG shares colour between pixels).
    const auto sameColours = [&](const cv::Mat& m) {
        for (const cv::Rect block : {cv::Rect(4, 4, 36, 56), cv::Rect(56, 4, 36, 56)}) {
            const cv::Scalar got = cv::mean(m(block)), want = cv::mean(colour(block));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[c], 4) << "channel " << c;
        }
    };
    sameColours(back);

    // A file the imaging library wrote, and a grey one.
    cv::Mat grey(40, 50, CV_8UC1, cv::Scalar(90));
    const QString b = dir.filePath("b.jpg"), g = dir.filePath("g.jpg");
    ASSERT_TRUE(zq::writeImageFile(b, colour, 200, 200, 95));
    ASSERT_TRUE(zq::writeImageFile(g, grey, 72, 96, 95));
    cv::Mat img;
    ASSERT_TRUE(folivue::readJpeg(b, img, &dx, &dy));
    EXPECT_NEAR(dx, 200, 0.5);
    ASSERT_EQ(img.type(), CV_8UC3);
    sameColours(img);
    ASSERT_TRUE(folivue::readJpeg(g, img, &dx, &dy));
    EXPECT_EQ(img.type(), CV_8UC1);
    EXPECT_NEAR(dx, 72, 0.5);
    EXPECT_NEAR(dy, 96, 0.5);

    // Not a JPEG, cut short, or unwritable.
    QFile bad(dir.filePath("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    QFile full(a);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    bad.write(full.read(full.size() / 3));
    bad.close();
    EXPECT_FALSE(folivue::readJpeg(bad.fileName(), img, &dx, &dy));
    EXPECT_FALSE(folivue::readJpeg(dir.filePath("missing.jpg"), img, &dx, &dy));
    EXPECT_FALSE(folivue::writeJpeg(dir.filePath("no/such/dir/x.jpg"), colour, 96, 96, 90));
}

// The edges of the pages underneath are cut off along the outer side, not along the spine; the
// page is cut as a region of itself, not copied.
TEST(FolivueHardSpreads, StackEdgesAreCutFromTheOuterSideAsARegion) {
    cv::Mat page = test::textPage({400, 560}, 14);
    for (int x : {3, 7, 11}) {
        page.col(x).setTo(cv::Scalar(90, 90, 90));
        page.col(page.cols - 1 - x).setTo(cv::Scalar(90, 90, 90));
    }
    const cv::Mat before = page;
    folivue::trimStackEdges(page, false, true);  // the spine on the right
    EXPECT_EQ(page.cols, before.cols - 13);
    EXPECT_EQ(page.rows, before.rows);
    EXPECT_EQ(page.data, before.ptr(0, 13)) << "a region of the page";
}

}  // namespace
