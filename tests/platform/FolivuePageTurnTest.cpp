#include "platform/folivue/Folivue.h"
#include "platform/folivue/PageTurn.h"
#include "tests/platform/FolivuePictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

using fs::folivue::PageTurnDetector;

// A book seen by the camera: page text chosen by `page`, a hand at `hand` (x in picture
// pixels) or none, fresh sensor noise for every frame.
cv::Mat frame(int page, int hand, unsigned noise) {
    cv::Mat img(360, 480, CV_8UC3, cv::Scalar(40, 38, 36));
    const cv::Mat text = fs::test::textPage({400, 300}, 10 + 3 * page, {228, 236, 240});
    text.copyTo(img(cv::Rect(40, 30, 400, 300)));
    if (hand >= 0)
        cv::ellipse(img, cv::Point(hand, 200), cv::Size(70, 40), 20, 0, 360, cv::Scalar(120, 150, 205), cv::FILLED);
    fs::test::unevenLight(img, 0.9, 2.0, noise);
    return img;
}

struct Step {
    int page, hand;
};

// Runs the frames through a fresh detector; returns the indices of the frames that asked for
// a capture, and whether any of them came while the detector saw movement.
std::vector<int> run(const std::vector<Step>& steps, std::vector<bool>* turning = nullptr) {
    PageTurnDetector d;
    std::vector<int> captures;
    unsigned noise = 1;
    d.test(frame(steps.front().page, steps.front().hand, noise++), true);
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto r = d.test(frame(steps[i].page, steps[i].hand, noise++), false);
        if (r.capture)
            captures.push_back(static_cast<int>(i));
        if (turning)
            turning->push_back(r.turning);
        EXPECT_FALSE(r.capture && r.turning);
    }
    return captures;
}

std::vector<Step> turn(int from, int to) {
    std::vector<Step> s;
    for (int x = 480; x >= 300; x -= 45) s.push_back({from, x});   // hand comes in
    for (int x = 300; x >= 120; x -= 45) s.push_back({to, x});     // page over, hand moves on
    for (int x = 120; x >= -60; x -= 60) s.push_back({to, x < 0 ? -1 : x});  // and leaves
    return s;
}

TEST(FolivuePageTurn, EveryTurnIsCapturedOnceAfterTheHandHasGone) {
    std::vector<Step> steps(5, Step{0, -1});  // the first page lies still: nothing
    const auto t1 = turn(0, 1);
    steps.insert(steps.end(), t1.begin(), t1.end());
    const size_t rest1 = steps.size();
    steps.insert(steps.end(), 8, Step{1, -1});
    const auto t2 = turn(1, 2);
    steps.insert(steps.end(), t2.begin(), t2.end());
    const size_t rest2 = steps.size();
    steps.insert(steps.end(), 8, Step{2, -1});

    std::vector<bool> turning;
    const auto captures = run(steps, &turning);
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_GE(captures[0], static_cast<int>(rest1) + PageTurnDetector::kStableFrames - 1);
    EXPECT_LT(captures[0], static_cast<int>(rest2));
    EXPECT_GE(captures[1], static_cast<int>(rest2) + PageTurnDetector::kStableFrames - 1);
    // The hand's movement was seen.
    EXPECT_TRUE(turning[6]);
    EXPECT_FALSE(turning.back());
}

TEST(FolivuePageTurn, AHandThatComesAndGoesWithoutTurningCapturesNothing) {
    std::vector<Step> steps(4, Step{0, -1});
    for (int x = 480; x >= 250; x -= 40) steps.push_back({0, x});
    for (int x = 250; x <= 560; x += 40) steps.push_back({0, x > 540 ? -1 : x});
    steps.insert(steps.end(), 8, Step{0, -1});
    EXPECT_TRUE(run(steps).empty());
}

TEST(FolivuePageTurn, ResetRebasesAndTheLibraryCallKeepsItsState) {
    bool page = true;
    float dif = -1;
    // Reset with no frame, then a still page: nothing to capture.
    EXPECT_EQ(Folivue_AutoPage(nullptr, &page, &dif, 1), 0);
    EXPECT_FALSE(page);
    unsigned noise = 100;
    cv::Mat f = frame(0, -1, noise++);
    EXPECT_EQ(Folivue_AutoPage(&f, &page, &dif, 0), 0);
    int captures = 0;
    for (const Step& s : turn(0, 1)) {
        f = frame(s.page, s.hand, noise++);
        captures += Folivue_AutoPage(&f, &page, &dif, 0);
    }
    // A reset while the new page lies there makes it the base: no capture follows.
    f = frame(1, -1, noise++);
    EXPECT_EQ(Folivue_AutoPage(&f, &page, &dif, 1), 0);
    for (int i = 0; i < 6; ++i) {
        f = frame(1, -1, noise++);
        captures += Folivue_AutoPage(&f, &page, &dif, 0);
        EXPECT_FALSE(page);
        EXPECT_LT(dif, PageTurnDetector::kMovingPercent);
    }
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(Folivue_AutoPage(nullptr, nullptr, nullptr, 0), 0) << "no frame, no outputs";
    Folivue_AutoPage(nullptr, nullptr, nullptr, 1);
}

}  // namespace
