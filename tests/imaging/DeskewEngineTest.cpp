/*
 * Checks the deskew engine on drawn pictures whose documents have a known centre, size and turn,
 * so the expected corners, angles and sizes are computed from the drawing. auto_rotate finds one
 * document and gives its angle, corners and a box; image_rotate_crop takes that angle and box and
 * cuts out the straight page. multiAutoRotate fills caller-supplied arrays for up to eight
 * documents. Corners are in picture coordinates, but a box is in those of the larger canvas that
 * holds the rotated picture. The last tests call the separate steps on small masks where exact
 * results can be counted by hand.
 */
#include "imaging/DeskewEngine.h"
#include "imaging/DeskewInternals.h"
#include "tests/imaging/DeskewPictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <numbers>
#include <thread>
#include <vector>

using fs::test::describe;

namespace {

using fs::DeskewCorners;
using fs::DeskewEngine;
using fs::WinRect;
using fs::test::PaperDoc;

// The engine's angles are in radians and PaperDoc's in degrees; tolerances are written as
// multiples of this.
constexpr float kDegree = static_cast<float>(std::numbers::pi / 180.0);

// Every corner within tol pixels of the true one, in the same order.
void expectCorners(const DeskewCorners& got, const DeskewCorners& want, int tol) {
    // The tolerance holds for x and y separately, so with tol 2 a corner may lie up to about 2.8
    // pixels away. Corners are compared index by index, so the right points in another order fail.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(got[i].x - want[i].x), tol)
            << "corner " << i << ": " << describe(got) << " want " << describe(want);
        EXPECT_LE(std::abs(got[i].y - want[i].y), tol)
            << "corner " << i << ": " << describe(got) << " want " << describe(want);
    }
}

// The straightened page's size: the document's sides, the longer one along the folded skew.
cv::Size straightSize(const PaperDoc& d) {
    // Direction of the longer side: a page higher than wide has it 90 degrees on from its width. A
    // 280 by 400 page at 8 degrees gives 98.
    const double deg = d.degrees + (d.size.height > d.size.width ? 90 : 0);
    // Takes off the nearest multiple of 90, which leaves -45 to 45: 98 becomes 8 and 50 becomes
    // -40.
    const double folded = deg - 90 * std::round(deg / 90);
    // What was taken off is a multiple of 90, so the remainder by 180 is near 0 or near 90 and the
    // limit of 1 only absorbs rounding. Near 90 the longer side ends up vertical: 360 by 230 at 50
    // degrees gives a page 230 wide and 360 high.
    const bool turned = std::abs(std::remainder(deg - folded, 180.0)) > 1;
    const cv::Size2f s = d.size;
    const float longer = std::max(s.width, s.height);
    const float shorter = std::min(s.width, s.height);
    return turned ? cv::Size(cvRound(shorter), cvRound(longer))
                  : cv::Size(cvRound(longer), cvRound(shorter));
}

// ---------------------------------------------------------------------------------------------
// auto_rotate

struct OneDocCase {
    // Also the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    cv::Size picture;
    int background;
    PaperDoc doc;
    int tol;  // pixels
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OneDocCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const OneDocCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoRotateFinds : public ::testing::TestWithParam<OneDocCase> {};

// Runs auto_rotate twice on one picture, with flags 0 and with kInnerBox. The flag may change the
// box but not the corners.
TEST_P(AutoRotateFinds, CornersAngleAndBoxOfTheDocument) {
    const OneDocCase& c = GetParam();
    const cv::Mat picture = fs::test::glassPicture(c.picture, c.background, {c.doc});
    // Far outside any folded angle, so a call that reports success without setting the angle fails
    // below.
    float angle = 99;
    DeskewCorners corners{};
    WinRect box{};
    ASSERT_EQ(DeskewEngine().auto_rotate(picture, angle, corners, box, 0), DeskewEngine::kFound);

    EXPECT_NEAR(angle, fs::test::foldedSkew(c.doc), 0.5f * kDegree);
    expectCorners(corners, fs::test::trueCorners(c.doc), c.tol);

    // The canvas is computed from the angle found, not the true one, because the box belongs to
    // the rotation that the engine's angle describes.
    const cv::Size canvas = fs::deskew::rotatedCanvasSize(c.picture.width, c.picture.height, angle);
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, canvas.width + 1);
    EXPECT_LE(box.bottom, canvas.height + 1);
    const cv::Size want = straightSize(c.doc);
    // Each of two opposite sides may be off by tol, so a width or height may be off by twice that.
    EXPECT_NEAR(box.Width(), want.width, 2 * c.tol) << box.left << " " << box.right;
    EXPECT_NEAR(box.Height(), want.height, 2 * c.tol) << box.top << " " << box.bottom;

    // The inner box lies within the bounding box.
    float innerAngle = 0;
    DeskewCorners innerCorners{};
    WinRect inner{};
    ASSERT_EQ(DeskewEngine().auto_rotate(picture, innerAngle, innerCorners, inner,
                                         DeskewEngine::kInnerBox),
              DeskewEngine::kFound);
    EXPECT_EQ(innerCorners, corners);
    EXPECT_GE(inner.left, box.left);
    EXPECT_GE(inner.top, box.top);
    EXPECT_LE(inner.right, box.right);
    EXPECT_LE(inner.bottom, box.bottom);
    EXPECT_NEAR(inner.Width(), want.width, 2 * c.tol);
    EXPECT_NEAR(inner.Height(), want.height, 2 * c.tol);
}

// The tolerance grows with the reduction. 1800 pixels are worked on at half size and 2200 at a
// quarter, so 2 working pixels are 4 and 8 in the picture.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AutoRotateFinds,
    ::testing::Values(
        OneDocCase{"UprightOnBlack", {800, 600}, 0, {{400, 300}, {420, 300}, 0}, 2},
        OneDocCase{"TurnedRight", {800, 600}, 40, {{410, 290}, {420, 300}, 12}, 2},
        OneDocCase{"TurnedLeft", {800, 600}, 40, {{380, 310}, {400, 260}, -25}, 2},
        OneDocCase{"PortraitPage", {800, 600}, 40, {{400, 300}, {280, 400}, 8}, 2},
        OneDocCase{
            "FiftyDegreesFoldsToMinusForty", {800, 600}, 40, {{400, 300}, {360, 230}, 50}, 2},
        OneDocCase{"HalvedPicture", {1800, 1200}, 40, {{900, 620}, {900, 640}, 7}, 4},
        OneDocCase{"QuarteredPicture", {2200, 1500}, 40, {{1100, 760}, {1200, 900}, -15}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoRotate, StraightenedCropHoldsOnlyThePage) {
    // A blank page with a round mark near its top-left corner, turned 12 degrees.
    const PaperDoc doc{{410, 290}, {420, 300}, 12, 230, false};
    cv::Mat picture = fs::test::glassPicture({800, 600}, 40, {doc});
    const double a = doc.degrees * std::numbers::pi / 180.0;
    // Offset from the page's centre, before turning. It is off both axes, so a mirrored or
    // half-turned page puts the mark somewhere else.
    const cv::Point2d local(-150, -100);
    // Turns the offset by the page's 12 degrees, with y pointing down, and adds the centre: (-150,
    // -100) lands at about (284, 161) in the picture.
    const cv::Point2d mark(doc.centre.x + local.x * std::cos(a) - local.y * std::sin(a),
                           doc.centre.y + local.x * std::sin(a) + local.y * std::cos(a));
    cv::circle(picture, cv::Point(cvRound(mark.x), cvRound(mark.y)), 20, cv::Scalar::all(30),
               cv::FILLED);

    const DeskewEngine engine;
    float angle = 0;
    DeskewCorners corners{};
    WinRect box{};
    ASSERT_EQ(engine.auto_rotate(picture, angle, corners, box, 0), DeskewEngine::kFound);
    cv::Mat page;
    // Angle and box go in just as auto_rotate gave them; a box belongs to its angle and cannot be
    // used with another.
    ASSERT_EQ(engine.image_rotate_crop(picture, page, angle, box), DeskewEngine::kCropDone);
    ASSERT_EQ(page.type(), CV_8UC3);
    EXPECT_NEAR(page.cols, 420, 4);
    EXPECT_NEAR(page.rows, 300, 4);

    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    // Straight: paper right up to the corners, no wedge of glass left in them.
    const int in = 5;
    // Five pixels in, clear of the edge where paper and glass blend. Glass is 40 and paper 230, so
    // a value over 200 cannot be glass.
    for (const cv::Point p :
         {cv::Point(in, in), cv::Point(grey.cols - 1 - in, in), cv::Point(in, grey.rows - 1 - in),
          cv::Point(grey.cols - 1 - in, grey.rows - 1 - in)})
        EXPECT_GT(grey.at<uchar>(p), 200) << p;
    // Upright: the mark is where it was on the page, not mirrored or turned.
    EXPECT_LT(
        grey.at<uchar>(cvRound(grey.rows / 2.0 + local.y), cvRound(grey.cols / 2.0 + local.x)), 60);
    // The same offset on the other side of the centre must be bare paper; a page turned by 180
    // degrees would have its mark here.
    EXPECT_GT(
        grey.at<uchar>(cvRound(grey.rows / 2.0 - local.y), cvRound(grey.cols / 2.0 - local.x)),
        200);
}

TEST(AutoRotate, RefusesPicturesItCannotRead) {
    // A picture the engine could read. Three of the bad ones have its size, so what is wrong with
    // them is the channel count or depth.
    const cv::Mat bgr = fs::test::glassPicture({640, 480}, 40, {{{320, 240}, {300, 200}, 5}});
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    cv::Mat deep;
    // 257 stretches 8 bits over the full 16-bit range: 255 * 257 = 65535.
    bgr.convertTo(deep, CV_16UC3, 257);
    const cv::Mat twoChannels(480, 640, CV_8UC2, cv::Scalar::all(100));
    for (const cv::Mat& bad : {cv::Mat(), bgra, deep, twoChannels}) {
        float angle = 99;
        DeskewCorners corners{};
        corners[0] = {7, 7};
        WinRect box{1, 2, 3, 4};
        EXPECT_EQ(DeskewEngine().auto_rotate(bad, angle, corners, box, 0),
                  DeskewEngine::kBadArgument)
            << bad.type();
        // A refused call must leave all three outputs as they were, which is why they start with
        // recognisable values.
        EXPECT_EQ(angle, 99);
        EXPECT_EQ(corners[0], cv::Point(7, 7));
        EXPECT_EQ(box, (WinRect{1, 2, 3, 4}));
    }
}

// The last case has its own result. The cards cover columns 50 to 250 and 390 to 590, and rows 35
// to 185 and 295 to 445, so neither column 320 nor row 240 meets paper: kNoSeed, not kNotFound.
TEST(AutoRotate, NoDocumentOrOneTooSmall) {
    struct Case {
        const char* name;
        int background;
        std::vector<PaperDoc> docs;
        int want;
    } cases[] = {
        {"black glass", 0, {}, DeskewEngine::kNotFound},
        // A picture of one level has no edge; the middle of it is no document.
        {"white frame", 255, {}, DeskewEngine::kNotFound},
        {"grey frame", 128, {}, DeskewEngine::kNotFound},
        // Otsu's level 5 lies within the glass's own noise.
        {"faint paper", 5, {{{320, 240}, {300, 200}, 0, 12, false}}, DeskewEngine::kNotFound},
        // Corners must lie 128 pixels apart.
        {"strip 100 pixels high", 40, {{{320, 240}, {300, 100}, 10}}, DeskewEngine::kNotFound},
        {"strip 140 pixels high", 40, {{{320, 240}, {300, 140}, 10}}, DeskewEngine::kFound},
        // Two cards in opposite corners: the centre lines cross only glass.
        {"cards apart",
         40,
         {{{150, 110}, {200, 150}, 0}, {{490, 370}, {200, 150}, 0}},
         DeskewEngine::kNoSeed},
    };
    for (const Case& c : cases) {
        const cv::Mat picture = fs::test::glassPicture({640, 480}, c.background, c.docs);
        float angle = 0;
        DeskewCorners corners{};
        WinRect box{};
        EXPECT_EQ(DeskewEngine().auto_rotate(picture, angle, corners, box, 0), c.want) << c.name;
    }
}

TEST(AutoRotate, GreyPictureGivesTheSameResultAsColour) {
    const cv::Mat bgr = fs::test::glassPicture({800, 600}, 40, {{{410, 290}, {420, 300}, -9}});
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const DeskewEngine engine;
    // The two angles start out different, so they cannot compare equal merely because neither was
    // written.
    float a1 = 0, a2 = 1;
    DeskewCorners c1{}, c2{};
    WinRect b1{}, b2{};
    ASSERT_EQ(engine.auto_rotate(bgr, a1, c1, b1, 0), DeskewEngine::kFound);
    ASSERT_EQ(engine.auto_rotate(grey, a2, c2, b2, 0), DeskewEngine::kFound);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(b1, b2);
}

TEST(AutoRotate, DocumentAgainstTheTopEdge) {
    // The glass darkens towards the top, so the top margin is the picture's first row and the
    // region grows along row 0: it must not reach above the picture.
    cv::Mat picture(600, 800, CV_8UC3);
    // Integer division gives 15 in row 0, 16 from row 4 and 52 from row 150 down, so the darkest
    // glass lies at the very top.
    for (int y = 0; y < picture.rows; ++y)
        picture.row(y).setTo(cv::Scalar::all(15 + std::min(y, 150) / 4));
    cv::rectangle(picture, cv::Rect(200, 0, 400, 400), cv::Scalar::all(230), cv::FILLED);
    // Checks the test's own premise first: if the top margin were not row 0, the search below
    // would not start at the picture's edge.
    EXPECT_EQ(fs::deskew::findDarkMargins([&] {
                  cv::Mat g;
                  cv::cvtColor(picture, g, cv::COLOR_BGR2GRAY);
                  return g;
              }())
                  .top,
              0);

    float angle = 1;
    DeskewCorners corners{};
    WinRect box{};
    ASSERT_EQ(DeskewEngine().auto_rotate(picture, angle, corners, box, 0), DeskewEngine::kFound);
    // An upright document must give exactly 0; the start value of 1 shows that it was written.
    EXPECT_EQ(angle, 0);
    // The order is top right, top left, bottom left, bottom right, going round the page. The right
    // and bottom coordinates lie one past the last paper pixel, 600 for column 599 and 400 for row
    // 399.
    expectCorners(corners,
                  {cv::Point(600, 0), cv::Point(200, 0), cv::Point(200, 400), cv::Point(600, 400)},
                  1);
}

TEST(DeskewEngine, SameResultsEveryRunAndOnEveryThread) {
    const cv::Mat single = fs::test::glassPicture({1800, 1200}, 40, {{{900, 620}, {900, 640}, 7}});
    const cv::Mat several = fs::test::glassPicture(
        {1000, 700}, 40,
        {{{220, 200}, {260, 180}, 10}, {{700, 260}, {300, 200}, -20}, {{450, 540}, {340, 180}, 5}});
    // One run's complete output. The defaulted comparison takes in the array slots past count too,
    // and compares floats exactly, so the smallest difference between runs shows.
    struct Result {
        int single = -9;
        float angle = 0;
        DeskewCorners corners{};
        WinRect box{};
        int multi = -9;
        int count = 0;
        std::array<float, 8> angles{};
        std::array<DeskewCorners, 8> docs{};
        std::array<WinRect, 8> boxes{};
        bool operator==(const Result&) const = default;
    };
    // Each run makes its own engine, while the two pictures are shared by all threads and only
    // read.
    auto run = [&] {
        Result r;
        const DeskewEngine engine;
        r.single = engine.auto_rotate(single, r.angle, r.corners, r.box, 0);
        std::array<int, 8> flags{};
        r.multi = engine.multiAutoRotate(several, r.count, flags, r.angles, r.docs, r.boxes, 2);
        return r;
    };
    const Result first = run();
    // The reference run must have found its documents; otherwise runs that all fail alike would
    // count as equal.
    ASSERT_EQ(first.single, DeskewEngine::kFound);
    ASSERT_EQ(first.multi, DeskewEngine::kFound);
    ASSERT_EQ(first.count, 3);
    EXPECT_TRUE(run() == first);

    // Sized before the first thread starts: each thread writes to its own element by reference,
    // and growing the vector would move the elements away.
    std::vector<Result> results(4);
    std::vector<std::thread> threads;
    for (Result& r : results)
        threads.emplace_back([&r, &run] { r = run(); });
    // All threads are joined before any result is read.
    for (std::thread& t : threads)
        t.join();
    for (const Result& r : results)
        EXPECT_TRUE(r == first);
}

// ---------------------------------------------------------------------------------------------
// multiAutoRotate

struct Found {
    // The arrays hold 40 entries, far more than the eight documents the engine reports, so a write
    // beyond the count can be seen.
    int result = -9;
    int count = -1;
    std::array<int, 40> flags{};
    std::array<float, 40> angles{};
    std::array<DeskewCorners, 40> corners{};
    std::array<WinRect, 40> boxes{};
};

Found findAll(const cv::Mat& picture, int countBefore = 0) {
    Found f;
    // 7 marks a flag as unwritten: the engine sets 0 for a document it reports and must leave the
    // rest.
    f.flags.fill(7);
    // Lets a caller pass in a stale count, to see that the engine resets it and does not add to
    // it.
    f.count = countBefore;
    f.result =
        DeskewEngine().multiAutoRotate(picture, f.count, f.flags, f.angles, f.corners, f.boxes, 2);
    return f;
}

// Works on its own copy and leaves the degrees alone, since scaling does not change an angle.
std::vector<PaperDoc> scaled(std::vector<PaperDoc> docs, float s) {
    for (PaperDoc& d : docs) {
        d.centre *= s;
        d.size.width *= s;
        d.size.height *= s;
    }
    return docs;
}

class MultiAutoRotateFinds : public ::testing::TestWithParam<float> {};

TEST_P(MultiAutoRotateFinds, EachDocumentInRowOrder) {
    const float s = GetParam();
    // Three cards, topmost first, and two specks too small to be documents.
    const std::vector<PaperDoc> docs = scaled(
        {{{220, 200}, {260, 180}, 10}, {{700, 260}, {300, 200}, -20}, {{450, 540}, {340, 180}, 5}},
        s);
    // At scale 2.5 the picture is 2500 by 1750, which is worked on at a quarter of its size; hence
    // the tolerance of 8 further down.
    cv::Mat picture =
        fs::test::glassPicture(cv::Size(cvRound(1000 * s), cvRound(700 * s)), 40, docs);
    // The specks are scaled along with the cards and drawn at paper brightness, so size is what
    // sets them apart. Both lie above the third card, so accepting one would upset the order as
    // well as the count.
    for (const PaperDoc& speck :
         scaled({{{600, 420}, {20, 20}, 0, 230, false}, {{150, 450}, {30, 30}, 0, 230, false}}, s))
        fs::test::drawDoc(picture, speck);
    const int tol = s > 2 ? 8 : 2;

    const Found f = findAll(picture);
    ASSERT_EQ(f.result, DeskewEngine::kFound);
    ASSERT_EQ(f.count, 3);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f.angles[i], fs::test::foldedSkew(docs[i]), 0.6f * kDegree);
        expectCorners(f.corners[i], fs::test::trueCorners(docs[i]), tol);
        const cv::Size want = straightSize(docs[i]);
        EXPECT_NEAR(f.boxes[i].Width(), want.width, 2 * tol);
        EXPECT_NEAR(f.boxes[i].Height(), want.height, 2 * tol);
        EXPECT_EQ(f.flags[i], 0);
    }
    // Slots from count onwards still hold the 7 that findAll put there.
    for (size_t i = 3; i < f.flags.size(); ++i)
        EXPECT_EQ(f.flags[i], 7) << i;
}

INSTANTIATE_TEST_SUITE_P(Scales, MultiAutoRotateFinds, ::testing::Values(1.0f, 2.5f));

TEST(MultiAutoRotate, KeepsTheFirstEightOfNine) {
    // Filled row by row, the order in which the engine reports. The ninth, centred at (740, 580),
    // is the one left out, and eight documents too many still count as success.
    std::vector<PaperDoc> docs;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            docs.push_back({{160.0f + 290 * col, 120.0f + 230 * row}, {200, 140}, 0});
    const Found f = findAll(fs::test::glassPicture({900, 700}, 40, docs));
    ASSERT_EQ(f.result, DeskewEngine::kFound);
    ASSERT_EQ(f.count, DeskewEngine::kMaxDocuments);
    for (size_t i = 0; i < 8; ++i)
        expectCorners(f.corners[i], fs::test::trueCorners(docs[i]), 2);
}

TEST(MultiAutoRotate, DropsADocumentLyingInsideAnother) {
    // A mount with a window of glass, a photo lying in the window, and a card beside the mount.
    const PaperDoc mount{{250, 260}, {360, 300}, 4, 230, false};
    const PaperDoc window{{250, 260}, {220, 180}, 4, 40, false};
    const PaperDoc photo{{250, 260}, {120, 90}, -12, 230, false};
    const PaperDoc card{{680, 400}, {260, 200}, 15};
    // Documents are drawn in list order, so the window, at the level of the glass, covers the
    // middle of the mount and the photo covers part of the window. The photo must not be reported.
    // The mount reaches higher than the card and so comes first.
    const Found f = findAll(fs::test::glassPicture({900, 600}, 40, {mount, window, photo, card}));
    ASSERT_EQ(f.result, DeskewEngine::kFound);
    ASSERT_EQ(f.count, 2);
    EXPECT_NEAR(f.angles[0], fs::test::foldedSkew(mount), 0.6f * kDegree);
    expectCorners(f.corners[0], fs::test::trueCorners(mount), 2);
    EXPECT_NEAR(f.angles[1], fs::test::foldedSkew(card), 0.6f * kDegree);
    expectCorners(f.corners[1], fs::test::trueCorners(card), 2);
}

TEST(MultiAutoRotate, ReportsWhenThereIsNoDocument) {
    struct Case {
        const char* name;
        int background;
        std::vector<PaperDoc> docs;
    } cases[] = {
        {"black glass", 0, {}},
        {"white frame", 255, {}},
        // Otsu's level 20 is below the 25 that several documents need.
        {"pale glass", 20, {{{300, 240}, {300, 200}, 5, 230, false}}},
        {"specks only", 40, {{{300, 240}, {40, 40}, 0}, {{400, 300}, {45, 45}, 0}}},
    };
    for (const Case& c : cases) {
        // The count goes in as 5 and must come out as 0, while the flags stay unwritten.
        const Found f = findAll(fs::test::glassPicture({640, 480}, c.background, c.docs), 5);
        EXPECT_EQ(f.result, DeskewEngine::kNotFound) << c.name;
        EXPECT_EQ(f.count, 0) << c.name;
        EXPECT_EQ(f.flags[0], 7) << c.name;
    }
}

TEST(MultiAutoRotate, RefusesBadArguments) {
    const cv::Mat picture = fs::test::glassPicture({640, 480}, 40, {{{320, 240}, {300, 200}, 5}});
    cv::Mat bgra;
    cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
    const DeskewEngine engine;
    std::array<int, 8> flags{};
    std::array<float, 8> angles{};
    std::array<DeskewCorners, 8> corners{};
    std::array<WinRect, 8> boxes{};
    // A refusal clears the count, unlike auto_rotate, which leaves its outputs alone. A caller
    // looping up to count then reads no old entries.
    int count = 3;
    EXPECT_EQ(engine.multiAutoRotate(bgra, count, flags, angles, corners, boxes, 2),
              DeskewEngine::kBadArgument);
    EXPECT_EQ(count, 0);
    count = 3;
    EXPECT_EQ(engine.multiAutoRotate(cv::Mat(), count, flags, angles, corners, boxes, 2),
              DeskewEngine::kBadArgument);
    EXPECT_EQ(count, 0);
    // Every array must have room for eight documents.
    const std::span<int> shortFlags(flags.data(), 7);
    EXPECT_EQ(engine.multiAutoRotate(picture, count, shortFlags, angles, corners, boxes, 2),
              DeskewEngine::kBadArgument);
    // The empty braces make a span of length 0 for the corners.
    EXPECT_EQ(engine.multiAutoRotate(picture, count, flags, angles, {}, boxes, 2),
              DeskewEngine::kBadArgument);
    // The same engine and arrays work once the arguments are right, so the refusals came from the
    // arguments and left nothing behind in the engine.
    EXPECT_EQ(engine.multiAutoRotate(picture, count, flags, angles, corners, boxes, 2),
              DeskewEngine::kFound);
    EXPECT_EQ(count, 1);
}

// ---------------------------------------------------------------------------------------------
// image_rotate_crop

cv::Mat noisePicture(cv::Size size, int type) {
    cv::Mat m(size, type);
    // A fixed seed gives the same picture in every run, so a failure can be repeated.
    cv::RNG rng(12345);
    // The upper bound is exclusive for a uniform fill: values run from 0 to 255.
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(m, m, cv::Size(5, 5), 0);  // smooth enough for bilinear sampling
    return m;
}

// Cuts of one rotation made in different ways: equal but for the rounding of the sampling
// positions, which shows only where the picture meets the black of the canvas.
void expectSameCut(const cv::Mat& got, const cv::Mat& want) {
    // A fatal assertion leaves this helper but not the calling test, which goes on with its next
    // case.
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.type(), want.type());
    cv::Mat diff;
    cv::absdiff(got, want, diff);
    // countNonZero takes a single channel, so the channels are laid out as extra columns and each
    // sample counts by itself.
    diff = diff.reshape(1);
    EXPECT_LE(cv::norm(diff, cv::NORM_INF), 8);
    // Fewer than one sample in 500 may differ by more than 1: a 100 by 100 cut with three channels
    // has 30000 samples, so at most 59. A cut under 500 samples gives a limit of 0, which nothing
    // can meet.
    EXPECT_LT(cv::countNonZero(diff > 1), static_cast<int>(diff.total() / 500));
}

// The rotation as a whole canvas, cut afterwards: what image_rotate_crop must equal.
cv::Mat canvasThenCut(const cv::Mat& src, float angle, const cv::Rect& box) {
    const cv::Size canvas = fs::deskew::rotatedCanvasSize(src.cols, src.rows, angle);
    cv::Mat rot =
        cv::getRotationMatrix2D(cv::Point2f(src.cols / 2.0f + 0.5f, src.rows / 2.0f + 0.5f),
                                angle * 180.0 / 3.1415926, 1.0);
    // Both operands are integers, so the picture moves by whole pixels: a canvas 19 wider than the
    // picture shifts it by 9, not 9.5.
    rot.at<double>(0, 2) += (canvas.width - src.cols) / 2;
    rot.at<double>(1, 2) += (canvas.height - src.rows) / 2;
    cv::Mat whole;
    cv::warpAffine(src, whole, rot, canvas, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    cv::Mat out(box.size(), src.type(), cv::Scalar::all(0));
    const cv::Rect inside = box & cv::Rect(cv::Point(0, 0), canvas);
    // Subtracting the box's corner turns canvas coordinates into output coordinates: for a box at
    // (10, 10), canvas column 10 becomes column 0. What lies outside the canvas keeps the black it
    // was created with. The box has to overlap the canvas.
    whole(inside).copyTo(out(inside - box.tl()));
    return out;
}

TEST(ImageRotateCrop, RefusesABadBoxAndLeavesDstAlone) {
    const cv::Mat src = noisePicture({64, 48}, CV_8UC3);
    // Each box breaks one rule: a negative left, a negative top, a right below left, a bottom
    // below top.
    const struct {
        int left, top, right, bottom;
    } boxes[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {10, 0, 9, 10}, {0, 10, 10, 9}};
    cv::Mat dst(3, 3, CV_8UC1, cv::Scalar(77));
    // The buffer's address is kept to show that a refused call does not even reallocate dst.
    const uchar* before = dst.data;
    for (const auto& b : boxes)
        EXPECT_EQ(
            DeskewEngine().image_rotate_crop(src, dst, 0.1f, b.left, b.top, b.right, b.bottom),
            DeskewEngine::kCropBadArgument);
    EXPECT_EQ(DeskewEngine().image_rotate_crop(cv::Mat(), dst, 0.1f, 0, 0, 5, 5),
              DeskewEngine::kCropBadArgument);
    EXPECT_EQ(dst.data, before);
    EXPECT_EQ(dst.size(), cv::Size(3, 3));
    EXPECT_EQ(cv::countNonZero(dst != 77), 0);
}

TEST(ImageRotateCrop, ZeroAngleCutsTheBoxExactly) {
    for (const int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
        cv::Mat src = noisePicture({64, 48}, type);
        const cv::Rect box(5, 7, 40, 33);
        cv::Mat dst;
        // Right and bottom are exclusive: 45 - 5 = 40 columns and 40 - 7 = 33 rows, the same area
        // as box. The difference must be 0, as nothing is interpolated without a turn.
        ASSERT_EQ(DeskewEngine().image_rotate_crop(src, dst, 0.0f, WinRect{5, 7, 45, 40}),
                  DeskewEngine::kCropDone);
        ASSERT_EQ(dst.type(), type);
        EXPECT_EQ(cv::norm(dst, src(box), cv::NORM_INF), 0);
        // Cutting a picture into itself.
        const cv::Mat original = src.clone();
        // Source and destination are the same Mat and src comes out smaller, so the check needs
        // the deep copy; a plain Mat copy would share its pixels.
        ASSERT_EQ(DeskewEngine().image_rotate_crop(src, src, 0.0f, WinRect{5, 7, 45, 40}),
                  DeskewEngine::kCropDone);
        EXPECT_EQ(cv::norm(src, original(box), cv::NORM_INF), 0);
    }
}

TEST(ImageRotateCrop, EqualsTurningTheWholeCanvas) {
    for (const int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
        const cv::Mat src = noisePicture({121, 90}, type);
        // In radians, from about 17 to 172 degrees. 0.78 is just under 45, and the last two go
        // beyond the folded angles auto_rotate gives.
        for (const float angle : {0.3f, -0.6f, 0.78f, 1.2f, 3.0f}) {
            const cv::Size canvas = fs::deskew::rotatedCanvasSize(src.cols, src.rows, angle);
            // Ends 2 columns and 1 row short of the canvas, so the cut stays inside but still
            // takes in black corners, where the rotated picture ends.
            const cv::Rect box(3, 4, canvas.width - 5, canvas.height - 5);
            cv::Mat dst;
            ASSERT_EQ(DeskewEngine().image_rotate_crop(src, dst, angle, box.x, box.y,
                                                       box.x + box.width, box.y + box.height),
                      DeskewEngine::kCropDone);
            ASSERT_EQ(dst.type(), type);
            ASSERT_EQ(dst.size(), box.size());
            SCOPED_TRACE(angle);
            expectSameCut(dst, canvasThenCut(src, angle, box));
        }
    }
}

TEST(ImageRotateCrop, BoxPastTheCanvasIsCutToItNotFatal) {
    const cv::Mat src = noisePicture({121, 90}, CV_8UC3);
    const float angle = 0.2f;
    const cv::Size canvas = fs::deskew::rotatedCanvasSize(src.cols, src.rows, angle);
    // Starts at 10 and so reaches 30 columns past the right of the canvas and 20 rows past its
    // bottom.
    const cv::Rect box(10, 10, canvas.width + 20, canvas.height + 10);
    // A white page of the box's size is reused: nothing of it may show through.
    cv::Mat dst(box.size(), CV_8UC3, cv::Scalar::all(255));
    const uchar* reused = dst.data;
    ASSERT_EQ(
        DeskewEngine().image_rotate_crop(src, dst, angle, box.x, box.y, box.br().x, box.br().y),
        DeskewEngine::kCropDone);
    ASSERT_EQ(dst.size(), box.size());
    // The buffer was kept, so the white in it had to be overwritten, also where the canvas has no
    // pixels.
    EXPECT_EQ(dst.data, reused);
    expectSameCut(dst, canvasThenCut(src, angle, box));
    // Past the canvas, to the right and below: black.
    const cv::Rect right(canvas.width - box.x, 0, box.width - (canvas.width - box.x), box.height);
    const cv::Rect below(0, canvas.height - box.y, box.width, box.height - (canvas.height - box.y));
    EXPECT_EQ(cv::countNonZero(dst(right).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(dst(below).reshape(1)), 0);

    // A box far outside gives a black page of its size.
    ASSERT_EQ(DeskewEngine().image_rotate_crop(src, dst, angle, 5000, 5000, 5010, 5020),
              DeskewEngine::kCropDone);
    EXPECT_EQ(dst.size(), cv::Size(10, 20));
    EXPECT_EQ(cv::countNonZero(dst.reshape(1)), 0);
}

// ---------------------------------------------------------------------------------------------
// Steps

TEST(DeskewSteps, WorkingSizeQuartersAndHalves) {
    // The longer side decides: 2048 and more is quartered, 1601 to 2047 halved, up to 1600 kept.
    // Sizes are rounded down, 2051 / 4 to 512, so size times factor can fall short of the picture.
    const struct {
        int w, h, factor, ww, wh;
    } cases[] = {{5900, 4400, 4, 1475, 1100}, {2048, 100, 4, 512, 25}, {100, 2051, 4, 25, 512},
                 {2047, 2047, 2, 1023, 1023}, {1601, 10, 2, 800, 5},   {1600, 1600, 1, 1600, 1600},
                 {1280, 720, 1, 1280, 720}};
    for (const auto& c : cases) {
        const fs::deskew::WorkingSize ws = fs::deskew::workingSize(c.w, c.h);
        EXPECT_EQ(ws.factor, c.factor) << c.w << "x" << c.h;
        EXPECT_EQ(ws.size, cv::Size(c.ww, c.wh)) << c.w << "x" << c.h;
    }
}

TEST(DeskewSteps, DarkMarginsTakeTheDarkestBandNearestThePage) {
    cv::Mat grey(300, 400, CV_8UC1, cv::Scalar(40));
    grey(cv::Rect(60, 40, 280, 220)).setTo(230);  // columns 60..339, rows 40..259
    fs::deskew::Margins m = fs::deskew::findDarkMargins(grey);
    // Among equally dark bands the last one before the page wins.
    EXPECT_EQ(m.left, 52);
    // A margin is the outer edge of an 8-pixel band against the page: columns 340 to 347 give 347
    // on the right, as 52 to 59 give 52 on the left.
    EXPECT_EQ(m.right, 347);
    EXPECT_EQ(m.top, 32);
    EXPECT_EQ(m.bottom, 267);
    // A darker band further out beats them.
    grey(cv::Rect(10, 0, 8, 300)).setTo(10);
    // The dark strip covers columns 10 to 17, exactly one band, so the band starting at 10 is the
    // darkest although it lies far from the page.
    m = fs::deskew::findDarkMargins(grey);
    EXPECT_EQ(m.left, 10);
}

TEST(DeskewSteps, OtsuTakesTheLowestOfEqualLevels) {
    cv::Mat grey(100, 100, CV_8UC1, cv::Scalar(40));
    grey(cv::Rect(20, 20, 50, 50)).setTo(200);
    // With levels 40 and 200 every threshold from 40 to 199 makes the same split, as a pixel at
    // the threshold counts as dark; the lowest is wanted.
    EXPECT_EQ(fs::deskew::otsuThreshold(grey), 40);
    // One level cannot be split, and the result is 0, not the level itself.
    EXPECT_EQ(fs::deskew::otsuThreshold(cv::Mat(50, 50, CV_8UC1, cv::Scalar(90))), 0);
    // Three levels: the split falls between the dark pair and the bright level.
    grey(cv::Rect(0, 0, 10, 100)).setTo(60);
    const int t = fs::deskew::otsuThreshold(grey);
    // The new strip does not touch the bright square: 6500 pixels are at 40, 1000 at 60 and 2500
    // at 200. The check fixes the split, not the exact level.
    EXPECT_GE(t, 60);
    EXPECT_LT(t, 200);
}

TEST(DeskewSteps, ContourRectangleCoversWholePixelsAndKeepsOffTheEdges) {
    cv::Mat mask = cv::Mat::zeros(200, 300, CV_8UC1);
    mask(cv::Rect(50, 40, 100, 60)).setTo(255);  // columns 50..149, rows 40..99
    DeskewCorners c{};
    // 0 means that a rectangle was found, -1 that it was refused.
    ASSERT_EQ(fs::deskew::fitLargestContourRect(mask, {}, mask.size(), c), 0);
    // Corners 0/1 and 2/3 are opposite; the far sides lie past the last pixel.
    EXPECT_NE(c[0].x, c[1].x);
    EXPECT_NE(c[0].y, c[1].y);
    EXPECT_NE(c[2].x, c[3].x);
    EXPECT_NE(c[2].y, c[3].y);
    // Which corner comes first is left open here, so the points are sorted before comparing;
    // cv::Point has no ordering, hence the pairs.
    std::vector<std::pair<int, int>> got;
    for (const cv::Point& p : c)
        got.emplace_back(p.x, p.y);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{50, 40}, {50, 100}, {150, 40}, {150, 100}}));

    // Regions of 100 by 60 in a mask of 300 by 200, each touching one edge. The top edge is
    // accepted, so a page lying against it can still be found.
    const struct {
        const char* name;
        cv::Rect region;
        int want;
    } edges[] = {{"left edge", {0, 40, 100, 60}, -1},
                 {"right edge", {200, 40, 100, 60}, -1},
                 {"bottom edge", {50, 140, 100, 60}, -1},
                 {"top edge", {50, 0, 100, 60}, 0}};
    for (const auto& e : edges) {
        mask.setTo(0);
        mask(e.region).setTo(255);
        DeskewCorners untouched{};
        untouched[0] = {3, 3};
        EXPECT_EQ(fs::deskew::fitLargestContourRect(mask, {}, mask.size(), untouched), e.want)
            << e.name;
        // The corners must be left alone on a refusal; on success they are overwritten, so there
        // is nothing to compare.
        if (e.want != 0) {
            EXPECT_EQ(untouched[0], cv::Point(3, 3)) << e.name;
        }
    }
}

TEST(DeskewSteps, RegionAtTheLeftEdgeTakesItsCornersFromItsOutline) {
    // The contour rectangle keeps off the left edge, so the corners are the outline's farthest
    // points.
    cv::Mat labels(200, 300, CV_8UC1, cv::Scalar(1));
    // The region is label 0 and its surroundings 1, the reverse of the bright region in the mask
    // above. Its corners are outline pixels, so the far side is 149 and 119, not one past as with
    // the contour rectangle.
    labels(cv::Rect(0, 40, 150, 80)).setTo(0);  // columns 0..149, rows 40..119
    DeskewCorners c{};
    float angle = 1;
    ASSERT_EQ(fs::deskew::findRegionCorners(labels, 0, cv::Rect(0, 0, 300, 200), c, angle), 0);
    // P0/P1 the first of the two longest diagonals, P2 the first point farthest from it, P3 the
    // point farthest from P2.
    EXPECT_EQ(c, (DeskewCorners{cv::Point(0, 40), cv::Point(149, 119), cv::Point(0, 119),
                                cv::Point(149, 40)}));
    EXPECT_EQ(angle, 0);

    // Turned 8 degrees, its left corner on the edge.
    cv::Point2f p[4];
    cv::RotatedRect(cv::Point2f(0, 0), cv::Size2f(200, 110), 8).points(p);
    // Moves the leftmost corner to x = 0. The turned rectangle is then about 213 wide and, centred
    // on row 100, spans rows 32 to 168, so it touches no other edge of the picture.
    const float shift = -std::min({p[0].x, p[1].x, p[2].x, p[3].x});
    std::vector<cv::Point> poly;
    for (cv::Point2f& q : p) {
        q += cv::Point2f(shift, 100);
        poly.emplace_back(cvRound(q.x), cvRound(q.y));
    }
    labels.setTo(1);
    cv::fillConvexPoly(labels, poly, cv::Scalar(0));
    ASSERT_EQ(fs::deskew::findRegionCorners(labels, 0, cv::Rect(0, 0, 300, 200), c, angle), 0);
    EXPECT_NEAR(angle, 8 * kDegree, 0.5f * kDegree);
    for (const cv::Point& want : poly) {
        // Each true corner needs some found corner within 2 pixels in x and y; their order does
        // not matter here.
        const bool near = std::any_of(c.begin(), c.end(), [&](const cv::Point& got) {
            return std::abs(got.x - want.x) <= 2 && std::abs(got.y - want.y) <= 2;
        });
        EXPECT_TRUE(near) << want << " in " << describe(c);
    }
}

}  // namespace
