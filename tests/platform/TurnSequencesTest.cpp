// Page-turning sequences: moments in time whatever the frame rate, pages turned by the actions
// that turn them, hands and disturbances where the truth says.

#include "platform/scene/TurnSequences.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace fs::scene;

namespace {

const QSize kSize(320, 240);

TurnSequenceSpec spec(std::vector<TurnAction> actions, double fps) {
    TurnSequenceSpec s;
    s.spread = defaultSpread(5);
    s.actions = std::move(actions);
    s.fps = fps;
    s.restSeconds = 0.6;
    return s;
}

double area(const std::vector<QPointF>& outline) {
    double a = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const QPointF p = outline[i], q = outline[(i + 1) % outline.size()];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(a) / 2;
}

TEST(TurnSequences, AMomentLooksTheSameAtAnyFrameRate) {
    TurnSequenceSpec a = spec({TurnAction::PinchTurn, TurnAction::FallBack}, 15);
    a.disturbance.flicker = 0.05;
    a.disturbance.shakeMm = 0.5;
    TurnSequenceSpec b = a;
    b.fps = 30;
    const TurnSequence slow(a), fast(b);
    EXPECT_DOUBLE_EQ(slow.duration(), fast.duration());
    EXPECT_NEAR(fast.frameCount(), 2 * slow.frameCount(), 1);
    int withHand = 0;
    for (int f = 0; f < slow.frameCount(); f += 3) {
        ASSERT_DOUBLE_EQ(slow.seconds(f), fast.seconds(2 * f));
        const Rendered r15 = slow.render(kSize, f, 1), r30 = fast.render(kSize, 2 * f, 1);
        EXPECT_EQ(cv::norm(r15.image, r30.image, cv::NORM_INF), 0) << "second " << slow.seconds(f);
        EXPECT_EQ(r15.truth.hands.size(), r30.truth.hands.size());
        EXPECT_EQ(r15.truth.turnAngleDeg, r30.truth.turnAngleDeg);
        withHand += !r15.truth.hands.empty();
    }
    EXPECT_GT(withHand, 3);
}

TEST(TurnSequences, OnlyTurningActionsTurnPagesAndTheHandIsWhereTheTruthSays) {
    const std::vector<TurnAction> actions{TurnAction::Turn, TurnAction::TouchOnly, TurnAction::PassOver,
                                          TurnAction::FallBack, TurnAction::HeldUpright};
    const TurnSequence seq(spec(actions, 10));
    EXPECT_EQ(seq.turns(), 2);
    const int first = defaultSpread(5).left.pageNumber;
    std::vector<int> spreads;
    bool sawUpright = false, sawStillHand = false;
    for (int f = 0; f < seq.frameCount(); ++f) {
        const Rendered r = seq.render(kSize, f, 3);
        const int page = r.truth.pages[0].pageNumber;
        if (spreads.empty() || spreads.back() != page)
            spreads.push_back(page);
        sawUpright = sawUpright || std::abs(r.truth.turnAngleDeg - 90) < 1;
        sawStillHand = sawStillHand || (r.truth.stable && !r.truth.hands.empty());
        if (r.truth.phase == TurnPhase::Turning) {
            EXPECT_FALSE(r.truth.hands.empty()) << "the page is turned by hand, second " << seq.seconds(f);
        }
        if (f == 0 || f == seq.frameCount() - 1) {
            EXPECT_TRUE(r.truth.hands.empty());
            EXPECT_TRUE(r.truth.stable);
        }
    }
    EXPECT_EQ(spreads, (std::vector<int>{first, first + 2, first + 4}));
    EXPECT_TRUE(sawUpright);
    EXPECT_TRUE(sawStillHand) << "pauses with the hand in the picture";
}

TEST(TurnSequences, HandsShowTheirColourAndSize) {
    // The same moment of a touch, with each sample hand: the picture holds the hand's colour
    // where the outline is, and a child's hand is smaller than a large one.
    std::vector<double> areas;
    const std::vector<HandStyle> hands = sampleHands();
    ASSERT_GE(hands.size(), 8u);
    for (const HandStyle& hand : hands) {
        TurnSequenceSpec s = spec({TurnAction::TouchOnly}, 10);
        s.hand = hand;
        s.disturbance.noiseSigma = 0;
        s.disturbance.autoExposure = false;
        s.spread.lighting.falloff = 0;
        const TurnSequence seq(s);
        const int touching = static_cast<int>(std::lround((0.6 + 0.9) * 10));  // holding still
        const Rendered r = seq.render(QSize(640, 480), touching, 1);
        ASSERT_FALSE(r.truth.hands.empty());
        areas.push_back(area(r.truth.hands[0]));
        // The palm lies about two thirds of the way from the finger tips to the wrist.
        QPointF c;
        for (QPointF p : r.truth.hands[0])
            c += p;
        c /= static_cast<double>(r.truth.hands[0].size());
        const cv::Vec3b px = r.image.at<cv::Vec3b>(cvRound(c.y()), cvRound(c.x()));
        EXPECT_NEAR(px[2], hand.colour.red(), 12) << hand.colour.name().toStdString();
        EXPECT_NEAR(px[1], hand.colour.green(), 12);
        EXPECT_NEAR(px[0], hand.colour.blue(), 12);
    }
    EXPECT_LT(areas[3], 0.7 * areas[0]);  // the child's hand
    EXPECT_GT(areas[4], 1.3 * areas[0]);  // the large hand
}

TEST(TurnSequences, DisturbancesMoveTheLightAndThePictureButNotTheBook) {
    TurnSequenceSpec s = spec({}, 15);
    s.restSeconds = 20;
    s.disturbance = {0.06, 0.15, 0.6, 0, true};
    const TurnSequence seq(s);
    const Rendered a = seq.render(kSize, 0, 1);
    double maxShift = 0, maxGain = 0;
    for (int f = 1; f < seq.frameCount(); f += 17) {
        const Rendered b = seq.render(kSize, f, 1);
        EXPECT_TRUE(b.truth.hands.empty());
        EXPECT_TRUE(b.truth.stable);
        EXPECT_EQ(b.truth.pages[0].pageNumber, a.truth.pages[0].pageNumber);
        cv::Mat ga, gb;
        cv::cvtColor(a.image, ga, cv::COLOR_BGR2GRAY);
        cv::cvtColor(b.image, gb, cv::COLOR_BGR2GRAY);
        maxGain = std::max(maxGain, std::abs(cv::mean(gb)[0] / cv::mean(ga)[0] - 1));
        ga.convertTo(ga, CV_32F);
        gb.convertTo(gb, CV_32F);
        const cv::Point2d shift = cv::phaseCorrelate(ga, gb);
        maxShift = std::max(maxShift, std::hypot(shift.x, shift.y));
    }
    EXPECT_GT(maxGain, 0.03);
    EXPECT_GT(maxShift, 0.3);
    EXPECT_LT(maxShift, 3.0);
}

}  // namespace
