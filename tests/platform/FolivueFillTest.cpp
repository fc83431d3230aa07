/*
 * Runs the fill, hole and watermark functions directly on OpenCV matrices, with no view involved.
 * Pages are built with paper colour, uneven light and grain, then damaged at known places. The
 * functions change the matrix in place, so each comparison needs a clone or a second page made
 * beforehand. Repairs are measured against the undamaged paper at the same spot, and watermarks by
 * the box and colour of their ink.
 */
#include "platform/folivue/Fill.h"
#include "platform/folivue/Watermark.h"
#include "tests/platform/FolivuePictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

using fs::test::textPage;
using fs::test::unevenLight;

// The uneven light keeps the page from being one flat colour, so a fill with a single constant
// would not pass for paper.
cv::Mat paperWithGrain() {
    cv::Mat page(400, 500, CV_8UC3, cv::Scalar(205, 220, 230));
    unevenLight(page, 0.75, 3.0);
    return page;
}

TEST(FolivueFill, FilledRectangleMatchesItsSurroundings) {
    cv::Mat page = paperWithGrain();
    // Must be cloned before the stain is drawn, because a plain Mat assignment would share the
    // pixels and be stained too.
    const cv::Mat clean = page.clone();
    const cv::Rect r(180, 150, 90, 70);
    cv::rectangle(page, r, cv::Scalar(20, 30, 160), cv::FILLED);  // a stain
    ASSERT_TRUE(fs::folivue::fillRect(page, r));
    cv::Scalar m, sd, m0, sd0;
    cv::meanStdDev(page(r), m, sd);
    cv::meanStdDev(clean(r), m0, sd0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m[c], m0[c], 3.0) << c;
        // The lower bound rejects a flat patch and the upper one a patch noisier than the paper:
        // with a deviation of 3 in the clean page, between 1.5 and 6 is accepted.
        EXPECT_GT(sd[c], 0.5 * sd0[c]) << "grain like the paper's";
        EXPECT_LT(sd[c], 2.0 * sd0[c]);
    }
    // Nothing outside the rectangle changes.
    cv::Mat outside(page.size(), CV_8UC1, cv::Scalar(255));
    // The mask is 0 within the rectangle, and the differences there are cleared below, so only
    // changes beyond it are counted.
    outside(r).setTo(0);
    cv::Mat diff;
    cv::absdiff(page, clean, diff);
    cv::Mat d1;
    cv::cvtColor(diff, d1, cv::COLOR_BGR2GRAY);
    d1.setTo(0, outside == 0);
    EXPECT_EQ(cv::countNonZero(d1), 0);
}

TEST(FolivueFill, RectanglesPartlyOrWhollyOutsideAndTheSameRunTwice) {
    cv::Mat a = paperWithGrain(), b = a.clone();
    // Of this rectangle only (0, 0, 60, 60) lies on the page, and that part is enough for the fill
    // to succeed.
    ASSERT_TRUE(fs::folivue::fillRect(a, cv::Rect(-40, -30, 100, 90)));
    ASSERT_TRUE(fs::folivue::fillRect(b, cv::Rect(-40, -30, 100, 90)));
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0) << "deterministic";
    EXPECT_FALSE(fs::folivue::fillRect(a, cv::Rect(600, 10, 50, 50)));
    // Refused as well: a rectangle over the whole page leaves no surroundings to take the colour
    // from.
    EXPECT_FALSE(fs::folivue::fillRect(a, cv::Rect(0, 0, a.cols, a.rows)));
    cv::Mat empty;
    EXPECT_FALSE(fs::folivue::fillRect(empty, cv::Rect(0, 0, 5, 5)));
}

// A text page with three punched holes at its left edge, showing the dark desk.
cv::Mat punchedPage(std::vector<cv::Point>& holes, int radius, bool punched = true) {
    cv::Mat page = textPage({600, 800}, 14, {215, 228, 236});
    // Letters and a bullet that are not holes: a ring and a dot inside the text block.
    cv::circle(page, {300, 400}, radius, cv::Scalar(30, 30, 30), 3);
    // The dot has the size and nearly the darkness of a hole, so mainly its place away from the
    // edge tells it apart.
    cv::circle(page, {330, 460}, radius, cv::Scalar(30, 30, 30), cv::FILLED);
    // The centres are returned even when nothing is punched, so the clean page can be measured at
    // the same spots.
    holes = {{28, 160}, {28, 400}, {28, 640}};
    for (const cv::Point& h : holes)
        if (punched)
            cv::circle(page, h, radius, cv::Scalar(45, 40, 38), cv::FILLED, cv::LINE_AA);
    // Comes last so that holes and decoys are shaded along with the paper.
    unevenLight(page, 0.8, 2.0);
    return page;
}

TEST(FolivueHoles, FindsPunchedHolesAlongTheEdgeOnly) {
    std::vector<cv::Point> truth;
    const cv::Mat page = punchedPage(truth, 14);
    // Radius 0 lets the search work out the size, 14 is the true one, and 12 is a near miss that
    // must still find all three.
    for (int radius : {0, 14, 12}) {
        const auto found = fs::folivue::findHoles(page, radius);
        ASSERT_EQ(found.size(), truth.size()) << "radius " << radius;
        // Pairing by index also requires the holes to come back from top to bottom.
        for (size_t i = 0; i < truth.size(); ++i) {
            EXPECT_NEAR(found[i].centre.x, truth[i].x, 2.0);
            EXPECT_NEAR(found[i].centre.y, truth[i].y, 2.0);
            EXPECT_NEAR(found[i].radius, 14, 3.0);
        }
    }
    EXPECT_TRUE(fs::folivue::findHoles(page, 40).empty()) << "too small for a radius of 40";
}

TEST(FolivueHoles, FilledHolesLookLikePaper) {
    std::vector<cv::Point> truth;
    cv::Mat page = punchedPage(truth, 14);
    const cv::Mat clean = punchedPage(truth, 14, false);
    EXPECT_EQ(fs::folivue::fillHoles(page, 0), 3);
    for (const cv::Point& h : truth) {
        // The square's corners lie about 17 pixels from the centre, beyond the radius of 14, so a
        // dark rim left around the fill would count too.
        const cv::Rect r(h.x - 12, h.y - 12, 24, 24);
        const cv::Scalar inside = cv::mean(page(r));
        const cv::Scalar around = cv::mean(clean(r));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(inside[c], around[c], 12.0) << h;
    }
    EXPECT_TRUE(fs::folivue::findHoles(page, 0).empty());
}

TEST(FolivueWatermark, DrawsTheTextInItsColourAngleAndOpacity) {
    cv::Mat page(600, 800, CV_8UC3, cv::Scalar(255, 255, 255));
    fs::folivue::WatermarkSpec spec;
    spec.type = fs::folivue::kWatermarkText;
    spec.text = QStringLiteral("CONFIDENTIAL 机密");
    spec.fontSize = 40;
    spec.colour = 0x0000FF;  // red as 0x00BBGGRR
    spec.alpha = 255;
    cv::Mat flat = page.clone();
    ASSERT_TRUE(fs::folivue::drawWatermark(flat, spec));
    cv::Mat ink = cv::Mat(flat.size(), CV_8UC1, cv::Scalar(0));
    // The limits are in BGR order and keep only strong red, leaving out the pale smoothed edges.
    cv::inRange(flat, cv::Scalar(0, 0, 200), cv::Scalar(60, 60, 255), ink);
    ASSERT_GT(cv::countNonZero(ink), 500);
    const cv::Rect box = cv::boundingRect(ink);
    EXPECT_GT(box.width, 2 * box.height);
    EXPECT_NEAR(box.x + box.width / 2.0, 400, 20);
    EXPECT_NEAR(box.y + box.height / 2.0, 300, 20);

    spec.angle = 90;
    cv::Mat turned = page.clone();
    ASSERT_TRUE(fs::folivue::drawWatermark(turned, spec));
    cv::inRange(turned, cv::Scalar(0, 0, 200), cv::Scalar(60, 60, 255), ink);
    const cv::Rect tbox = cv::boundingRect(ink);
    EXPECT_GT(tbox.height, 2 * tbox.width);

    spec.angle = 0;
    spec.alpha = 128;
    cv::Mat half = page.clone();
    ASSERT_TRUE(fs::folivue::drawWatermark(half, spec));
    double minG;
    cv::Mat g;
    cv::extractChannel(half, g, 1);
    cv::minMaxLoc(g, &minG);
    // Alpha is opacity here, with 255 as opaque. At 128 the white page keeps 255 - 128 = 127 of
    // its green.
    EXPECT_NEAR(minG, 127, 10) << "half-transparent red over white";

    // A font size above 200 is drawn at 200.
    spec.alpha = 255;
    spec.fontSize = 250;
    cv::Mat big = cv::Mat(2000, 3000, CV_8UC3, cv::Scalar::all(255)), big200 = big.clone();
    ASSERT_TRUE(fs::folivue::drawWatermark(big, spec));
    spec.fontSize = 200;
    ASSERT_TRUE(fs::folivue::drawWatermark(big200, spec));
    EXPECT_EQ(cv::norm(big, big200, cv::NORM_INF), 0);
}

TEST(FolivueWatermark, TimeTypeAndNothingToDraw) {
    fs::folivue::WatermarkSpec spec;
    spec.type = fs::folivue::kWatermarkTime;
    // A fixed time makes the expected text exact, including the leading zeros.
    spec.time = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    spec.text = QStringLiteral("ignored");
    EXPECT_EQ(fs::folivue::watermarkText(spec), QStringLiteral("2024-03-05 07:08:09"));
    spec.fontSize = 20;
    cv::Mat grey(300, 400, CV_8UC1, cv::Scalar(255));
    ASSERT_TRUE(fs::folivue::drawWatermark(grey, spec));
    // A grey page is drawn on as it is and must not come back with three channels.
    EXPECT_EQ(grey.type(), CV_8UC1);
    EXPECT_GT(cv::countNonZero(grey < 128), 50);

    const cv::Mat page(100, 100, CV_8UC3, cv::Scalar::all(255));
    struct Case {
        int type, size, alpha;
        const char* text;
    };
    // Each case spoils one value of a drawable setting: no type, no text, no size or no opacity.
    // The call must then return false and leave every pixel alone.
    for (const Case& c : {Case{0, 20, 255, "x"}, Case{1, 20, 255, ""}, Case{1, 0, 255, "x"},
                          Case{1, 20, 0, "x"}}) {
        fs::folivue::WatermarkSpec s;
        s.type = c.type;
        s.fontSize = c.size;
        s.alpha = c.alpha;
        s.text = QString::fromUtf8(c.text);
        cv::Mat img = page.clone();
        EXPECT_FALSE(fs::folivue::drawWatermark(img, s));
        EXPECT_EQ(cv::norm(img, page, cv::NORM_INF), 0);
    }
}

}  // namespace
