#include "platform/folivue/Folivue.h"
#include "platform/folivue/PageTurn.h"
#include "platform/zq/Clock.h"
#include "tests/platform/FolivuePictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace {

using fs::folivue::PageTurnDetector;

constexpr double kFrameMs = 1000.0 / 30;
// Frames of a rest long enough for the detector to see the picture holding still.
const int kRestFrames = static_cast<int>(std::ceil(1.5 * PageTurnDetector::kStillMs / kFrameMs));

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

// Runs the frames through a fresh detector at 30 frames a second; returns the indices of the
// frames that asked for a capture, and whether any of them came while the detector saw movement.
std::vector<int> run(const std::vector<Step>& steps, std::vector<bool>* turning = nullptr) {
    PageTurnDetector d;
    std::vector<int> captures;
    unsigned noise = 1;
    d.test(frame(steps.front().page, steps.front().hand, noise++), true, 0);
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto r = d.test(frame(steps[i].page, steps[i].hand, noise++), false, kFrameMs * static_cast<double>(i + 1));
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
    steps.insert(steps.end(), kRestFrames, Step{1, -1});
    const auto t2 = turn(1, 2);
    steps.insert(steps.end(), t2.begin(), t2.end());
    const size_t rest2 = steps.size();
    steps.insert(steps.end(), kRestFrames, Step{2, -1});

    std::vector<bool> turning;
    const auto captures = run(steps, &turning);
    ASSERT_EQ(captures.size(), 2u);
    // Not before the page has held still for the time it takes, whatever the frame rate.
    const int still = static_cast<int>(std::floor(PageTurnDetector::kStillMs / kFrameMs));
    EXPECT_GE(captures[0], static_cast<int>(rest1) + still - 1);
    EXPECT_LT(captures[0], static_cast<int>(rest2));
    EXPECT_GE(captures[1], static_cast<int>(rest2) + still - 1);
    // The hand's movement was seen.
    EXPECT_TRUE(turning[6]);
    EXPECT_FALSE(turning.back());
}

TEST(FolivuePageTurn, AHandThatComesAndGoesWithoutTurningCapturesNothing) {
    std::vector<Step> steps(4, Step{0, -1});
    for (int x = 480; x >= 250; x -= 40) steps.push_back({0, x});
    for (int x = 250; x <= 560; x += 40) steps.push_back({0, x > 540 ? -1 : x});
    steps.insert(steps.end(), kRestFrames, Step{0, -1});
    EXPECT_TRUE(run(steps).empty());
}

TEST(FolivuePageTurn, GreyAndFourChannelFramesAreTestedAlikeAndOtherDepthsChangeNothing) {
    for (int code : {cv::COLOR_BGR2GRAY, cv::COLOR_BGR2BGRA}) {
        std::vector<Step> steps(4, Step{0, -1});
        const auto t = turn(0, 1);
        steps.insert(steps.end(), t.begin(), t.end());
        steps.insert(steps.end(), kRestFrames, Step{1, -1});
        PageTurnDetector d;
        int captures = 0;
        unsigned noise = 40;
        double ms = 0;
        for (size_t i = 0; i < steps.size(); ++i, ms += kFrameMs) {
            cv::Mat f;
            cv::cvtColor(frame(steps[i].page, steps[i].hand, noise++), f, code);
            captures += d.test(f, i == 0, ms).capture;
            // A frame the detector cannot read in the middle of the rest is passed over.
            cv::Mat deep;
            f.convertTo(deep, CV_16U, 256);
            const auto r = d.test(deep, false, ms + 1);
            EXPECT_FALSE(r.capture);
        }
        EXPECT_EQ(captures, 1) << "conversion " << code;
    }
}

// The grey signature is the same whether the colour and detail were asked for too, at any frame
// width (480 and 1920 are halved to the detail's own width): the reference taken at a reset
// compares with the next frames as those compare with each other.
TEST(FolivuePageTurn, TheGreySignatureDoesNotDependOnTheFullSignature) {
    for (int width : {480, 640, 1920}) {
        cv::Mat f;
        cv::resize(frame(0, -1, 7), f, cv::Size(width, width * 3 / 4), 0, 0, cv::INTER_LINEAR);
        const auto full = fs::folivue::pageTurnSignature(f, true);
        const auto grey = fs::folivue::pageTurnSignature(f, false);
        ASSERT_FALSE(grey.grey.empty()) << width;
        ASSERT_EQ(full.grey.size(), grey.grey.size()) << width;
        EXPECT_EQ(cv::norm(full.grey, grey.grey, cv::NORM_INF), 0) << width;
    }
}

// A signature holds pixels of its own: the camera fills the frame's buffer again with the next
// frame, and the reference must not change with it (a 320 pixel frame is the signature's size).
TEST(FolivuePageTurn, ASignatureDoesNotShareTheFramesPixels) {
    for (int width : {320, 640}) {
        cv::Mat f;
        cv::resize(frame(0, -1, 9), f, cv::Size(width, width * 3 / 4), 0, 0, cv::INTER_AREA);
        const auto sig = fs::folivue::pageTurnSignature(f, true);
        ASSERT_FALSE(sig.colour.empty() || sig.detail.empty() || sig.grey.empty()) << width;
        const cv::Mat colour = sig.colour.clone(), detail = sig.detail.clone(), grey = sig.grey.clone();
        f.setTo(cv::Scalar(0, 0, 255));
        EXPECT_EQ(cv::norm(sig.colour, colour, cv::NORM_INF), 0) << width;
        EXPECT_EQ(cv::norm(sig.detail, detail, cv::NORM_INF), 0) << width;
        EXPECT_EQ(cv::norm(sig.grey, grey, cv::NORM_INF), 0) << width;
    }
}

TEST(FolivuePageTurn, SomethingLeftLyingBesideTheBookBecomesPartOfTheScene) {
    // A box is put down at the book's side and left there: nothing is captured for it, after a
    // while it counts as part of the scene, and the next turn is captured as usual.
    auto withBox = [](cv::Mat img) {
        cv::rectangle(img, cv::Rect(400, 250, 80, 110), cv::Scalar(200, 60, 60), cv::FILLED);
        return img;
    };
    PageTurnDetector d;
    double ms = 0;
    unsigned noise = 500;
    int captures = 0;
    d.test(frame(0, -1, noise++), true, ms);
    for (int x = 480; x >= 300; x -= 45)  // a hand brings it
        captures += d.test(withBox(frame(0, x, noise++)), false, ms += kFrameMs).capture;
    const double placed = ms;
    while (ms - placed < PageTurnDetector::kRebaseMs + 2000)
        captures += d.test(withBox(frame(0, -1, noise++)), false, ms += 200).capture;
    EXPECT_EQ(captures, 0) << "taken into the scene without a capture";
    for (const Step& s : turn(0, 1))
        captures += d.test(withBox(frame(s.page, s.hand, noise++)), false, ms += kFrameMs).capture;
    for (int i = 0; i < kRestFrames; ++i)
        captures += d.test(withBox(frame(1, -1, noise++)), false, ms += kFrameMs).capture;
    EXPECT_EQ(captures, 1);
}

// A capture reported and then held while its countdown runs: what happens during the hold and
// after it, as test takes over again.
struct HoldCase {
    const char* name;
    std::vector<Step> during;  // frames given to hold
    bool moved;                // hold saw a movement (the capture was taken back)
    std::vector<Step> after;   // frames given to test afterwards
    int captures;              // captures test reports afterwards
};

std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Step> resting(int page, int frames = kRestFrames) { return std::vector<Step>(static_cast<size_t>(frames), Step{page, -1}); }

std::vector<Step> handInAndOut(int page) {
    std::vector<Step> s;
    for (int x = 480; x >= 300; x -= 45) s.push_back({page, x});
    for (int x = 300; x <= 560; x += 60) s.push_back({page, x > 540 ? -1 : x});
    return s;
}

TEST(FolivuePageTurn, AMovementWhileACaptureIsHeldTakesItBackSoTheTurnIsReportedAgain) {
    const std::vector<Step> handStays = {{1, 470}, {1, 430}, {1, 400}, {1, 400}, {1, 400}};
    const std::vector<Step> handLying(static_cast<size_t>(3 * kRestFrames), Step{1, 400});
    const HoldCase cases[] = {
        // Held at rest: the capture stands; a later touch without turning captures nothing.
        {"still", resting(1, 20), false, concat({resting(1), handInAndOut(1), resting(1)}), 0},
        // A hand comes in during the countdown and leaves again: the same page once at rest.
        {"hand_comes_and_goes", handInAndOut(1), true, concat({resting(1), resting(1)}), 1},
        // It stays lying on the page for a while: nothing while it is there, the page once it
        // has gone.
        {"hand_stays", handStays, true, concat({handLying, {{1, 460}, {1, 520}}, resting(1)}), 1},
        // The hand turns on to the next page: that one is captured, once.
        {"next_turn", {{1, 480}, {1, 435}}, true, concat({turn(1, 2), resting(2), resting(2)}), 1},
    };
    for (const HoldCase& c : cases) {
        PageTurnDetector d;
        unsigned noise = 700;
        double ms = 0;
        int captures = 0;
        // Up to the frame that reports the capture: the next call of test would settle it.
        bool first = true;
        for (const Step& s : concat({resting(0, 4), turn(0, 1), resting(1)})) {
            captures += d.test(frame(s.page, s.hand, noise++), first, ms).capture;
            first = false;
            ms += kFrameMs;
            if (captures)
                break;
        }
        ASSERT_EQ(captures, 1) << c.name;
        bool moved = false;
        for (const Step& s : c.during)
            moved = d.hold(frame(s.page, s.hand, noise++), ms += kFrameMs).turning || moved;
        EXPECT_EQ(moved, c.moved) << c.name;
        captures = 0;
        for (const Step& s : c.after) {
            const auto r = d.test(frame(s.page, s.hand, noise++), false, ms += kFrameMs);
            if (r.capture) {
                EXPECT_EQ(s.hand, -1) << c.name << ": captured with the hand in view";
            }
            captures += r.capture;
        }
        EXPECT_EQ(captures, c.captures) << c.name;
    }
}

TEST(FolivuePageTurn, HoldingWithoutACaptureOrAFrameChangesNothing) {
    PageTurnDetector d;
    EXPECT_FALSE(d.hold(frame(0, -1, 1), 0).turning) << "no reference yet";
    d.test(frame(0, -1, 2), true, 0);
    EXPECT_FALSE(d.hold(cv::Mat(), 40).turning);
    EXPECT_FALSE(d.hold(frame(0, -1, 3), 80).turning);
    // Frames of another shape: counted as a movement; test starts afresh from them without a
    // capture.
    const cv::Size wide(640, 360);
    cv::Mat other;
    cv::resize(frame(1, -1, 4), other, wide);
    EXPECT_TRUE(d.hold(other, 120).turning);
    int captures = 0;
    double ms = 120;
    for (int i = 0; i < 2 * kRestFrames; ++i) {
        cv::resize(frame(1, -1, 5 + static_cast<unsigned>(i)), other, wide);
        captures += d.test(other, false, ms += kFrameMs).capture;
    }
    EXPECT_EQ(captures, 0);
    // Through the library: no frame is no movement.
    float dif = -1;
    EXPECT_EQ(Folivue_AutoPageHold(nullptr, &dif, 0), 1);
    EXPECT_EQ(dif, 0);
}

// Feeds a turn and a rest to the library call at 30 frames a second from `start`; with `reset`
// the rest begins with a reset. Returns the captures.
int turnThroughTheLibrary(bool reset, double start) {
    bool page = true;
    float dif = -1;
    double t = start;
    // Reset with no frame, then a still page: nothing to capture.
    EXPECT_EQ(Folivue_AutoPage(nullptr, &page, &dif, 1, t), 0);
    EXPECT_FALSE(page);
    unsigned noise = 100;
    cv::Mat f = frame(0, -1, noise++);
    EXPECT_EQ(Folivue_AutoPage(&f, &page, &dif, 0, t += kFrameMs), 0);
    int captures = 0;
    for (const Step& s : turn(0, 1)) {
        f = frame(s.page, s.hand, noise++);
        captures += Folivue_AutoPage(&f, &page, &dif, 0, t += kFrameMs);
    }
    // A reset while the new page lies there makes it the reference: no capture follows.
    f = frame(1, -1, noise++);
    captures += Folivue_AutoPage(&f, &page, &dif, reset ? 1 : 0, t += kFrameMs);
    for (int i = 0; i < kRestFrames; ++i) {
        f = frame(1, -1, noise++);
        captures += Folivue_AutoPage(&f, &page, &dif, 0, t += kFrameMs);
        EXPECT_LT(dif, PageTurnDetector::kMovingPercent);
    }
    EXPECT_FALSE(page) << "the picture has cleared";
    return captures;
}

TEST(FolivuePageTurn, ResetRebasesAndTheLibraryCallKeepsItsState) {
    EXPECT_EQ(turnThroughTheLibrary(false, 0), 1);
    EXPECT_EQ(turnThroughTheLibrary(true, 60000), 0);
    EXPECT_EQ(Folivue_AutoPage(nullptr, nullptr, nullptr, 0), 0) << "no frame, no outputs";
    Folivue_AutoPage(nullptr, nullptr, nullptr, 1);
}

TEST(FolivuePageTurn, WithoutATimeTheLibraryCallUsesTheImagingClock) {
    const auto clock = std::make_shared<fs::zq::SkipClock>();
    fs::zq::setClock(clock);
    const auto frameTime = std::chrono::microseconds(static_cast<long>(kFrameMs * 1000));
    bool page = false;
    float dif = 0;
    unsigned noise = 300;
    cv::Mat f = frame(0, -1, noise++);
    Folivue_AutoPage(&f, &page, &dif, 1);
    int captures = 0;
    std::vector<Step> steps = turn(0, 1);
    steps.insert(steps.end(), kRestFrames, Step{1, -1});
    for (const Step& s : steps) {
        clock->advance(frameTime);
        f = frame(s.page, s.hand, noise++);
        captures += Folivue_AutoPage(&f, &page, &dif, 0);
    }
    fs::zq::setClock(nullptr);
    EXPECT_EQ(captures, 1);
}

}  // namespace
