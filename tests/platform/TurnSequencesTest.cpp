// Page-turning sequences: moments in time whatever the frame rate, pages turned by the actions
// that turn them, hands and disturbances where the truth says.

#include "platform/scene/TurnSequences.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

using namespace fs::scene;

namespace {

// Builds turn sequences from a spec, renders chosen frames and checks each picture against the
// truth that comes with it. A test fills in the spec first, by spec() or seededTurnSequence(),
// changes its hand, light or disturbance, and then constructs the sequence, which is asked for
// frames by number. Since a frame number means a time only together with the frame rate, several
// tests work out which frames to look at from the rest and touch timings. No state passes from one
// test to another.
const QSize kSize(320, 240);

// The 0.6 s rest is built into the frame numbers of the two tests that look at a hand holding
// still, so changing it here means moving those frames too.
TurnSequenceSpec spec(std::vector<TurnAction> actions, double fps) {
    TurnSequenceSpec s;
    s.spread = defaultSpread(5);
    s.actions = std::move(actions);
    s.fps = fps;
    s.restSeconds = 0.6;
    return s;
}

// Shoelace formula: the modulo joins the last point to the first, and the absolute value makes the
// direction of the outline irrelevant. Corners (0,0), (2,0), (2,3), (0,3) sum to 12 and give 6; an
// empty outline gives 0.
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
    // Copied after the disturbances are set, so the two specs differ in frame rate alone.
    TurnSequenceSpec b = a;
    b.fps = 30;
    const TurnSequence slow(a), fast(b);
    EXPECT_DOUBLE_EQ(slow.duration(), fast.duration());
    // Off by one is allowed, as a counted end frame does not double: 46 frames against 91. Even
    // then the last 2 * f below is a valid frame of the fast sequence.
    EXPECT_NEAR(fast.frameCount(), 2 * slow.frameCount(), 1);
    int withHand = 0;
    for (int f = 0; f < slow.frameCount(); f += 3) {
        ASSERT_DOUBLE_EQ(slow.seconds(f), fast.seconds(2 * f));
        const Rendered r15 = slow.render(kSize, f, 1), r30 = fast.render(kSize, 2 * f, 1);
        // NORM_INF is the largest difference in any channel of any pixel, so one deviating value
        // fails the test.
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
        // A page number is noted only when it changes, so a page that turned and went back would
        // leave an extra entry and fail the comparison with the three spreads at the end.
        if (spreads.empty() || spreads.back() != page)
            spreads.push_back(page);
        // Frames are 0.1 s apart, so a page sweeping past 90 degrees could be missed; one that
        // pauses there is caught.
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
        // Noise, exposure and light falloff would all move the pixel away from the hand's own
        // colour, which is compared to within 12 levels.
        s.disturbance.noiseSigma = 0;
        s.disturbance.autoExposure = false;
        s.spread.lighting.falloff = 0;
        const TurnSequence seq(s);
        // Frame 15: the rest, then 0.9 s into the touch. Rounding matters because the sum may fall
        // just below 1.5, and a plain cast would then give 14.
        const int touching = static_cast<int>(std::lround((0.6 + 0.9) * 10));  // holding still
        const Rendered r = seq.render(QSize(640, 480), touching, 1);
        ASSERT_FALSE(r.truth.hands.empty());
        areas.push_back(area(r.truth.hands[0]));
        // The palm lies about two thirds of the way from the finger tips to the wrist.
        QPointF c;
        for (QPointF p : r.truth.hands[0])
            c += p;
        c /= static_cast<double>(r.truth.hands[0].size());
        // The matrix is addressed row first, hence y before x, and its channels are in blue,
        // green, red order.
        const cv::Vec3b px = r.image.at<cv::Vec3b>(cvRound(c.y()), cvRound(c.x()));
        EXPECT_NEAR(px[2], hand.colour.red(), 12) << hand.colour.name().toStdString();
        EXPECT_NEAR(px[1], hand.colour.green(), 12);
        EXPECT_NEAR(px[0], hand.colour.blue(), 12);
    }
    // Areas follow the order of sampleHands(), with the first hand as the measure. Area goes with
    // the square of size, so 0.7 and 1.3 stand for lengths of about 0.84 and 1.14.
    EXPECT_LT(areas[3], 0.7 * areas[0]);  // the child's hand
    EXPECT_GT(areas[4], 1.3 * areas[0]);  // the large hand
}

TEST(TurnSequences, SeedsVaryTheBookTheHandAndTheActionsAndGiveTheSameSequenceAgain) {
    std::set<int> hands, tables, actionKinds;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        const TurnSequenceSpec a = seededTurnSequence(seed, true, 15);
        // Only the frame rate differs from a, so the equalities below also show that it has no
        // influence on what the seed chooses.
        const TurnSequenceSpec b = seededTurnSequence(seed, true, 30);
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(a.actions, b.actions);
        EXPECT_EQ(a.hand.colour, b.hand.colour);
        EXPECT_EQ(a.spread.left.seed, b.spread.left.seed);
        EXPECT_EQ(b.fps, 30);
        EXPECT_TRUE(a.spread.left.illustrated && a.spread.right.illustrated);
        EXPECT_FALSE(seededTurnSequence(seed, false, 15).spread.left.illustrated);
        EXPECT_GT(a.hand.tremorMm, 0);
        const auto turning = std::count_if(a.actions.begin(), a.actions.end(), turnsPage);
        EXPECT_GE(turning, 3);
        EXPECT_GE(a.actions.size() - static_cast<size_t>(turning), 1u);
        // The sequence's own count must agree with the turnsPage predicate.
        EXPECT_EQ(TurnSequence(a).turns(), turning);
        hands.insert(static_cast<int>(a.hand.colour.rgb()));
        tables.insert(static_cast<int>(a.spread.table.rgb()));
        for (TurnAction act : a.actions)
            actionKinds.insert(static_cast<int>(act));
    }
    EXPECT_GE(hands.size(), 8u);
    EXPECT_GE(tables.size(), 8u);
    EXPECT_EQ(actionKinds.size(), 8u) << "every kind of action";
}

TEST(TurnSequences, AnIllustratedBookShowsPicturesOnItsPagesAsItIsTurned) {
    // Over the spreads a seeded illustrated book comes to show, the pages carry pictures, and a
    // picture is as colourful in the camera's picture as on the flat page.
    int withPictures = 0, pages = 0;
    for (uint64_t seed : {3u, 4u}) {
        TurnSequenceSpec s = seededTurnSequence(seed, true, 4);
        s.disturbance = {};
        s.disturbance.noiseSigma = 0;
        s.disturbance.autoExposure = false;
        const TurnSequence seq(s);
        int lastPage = -1;
        for (int f = 0; f < seq.frameCount(); ++f) {
            const Rendered r = seq.render(kSize, f, 1);
            // Takes each spread once, at its first frame with no hand and the page lying flat;
            // starting from -1 lets the first spread through.
            if (!r.truth.hands.empty() || r.truth.turnAngleDeg != 0 || r.truth.pages[0].pageNumber == lastPage)
                continue;
            lastPage = r.truth.pages[0].pageNumber;
            for (const PageTruth& p : r.truth.pages) {
                ++pages;
                if (p.flat.pictures.empty())
                    continue;
                ++withPictures;
                const QPointF c = p.toImage(p.flat.pictures.front().center());
                const cv::Vec3b flat = p.flat.image.at<cv::Vec3b>(cvRound(p.flat.pictures.front().center().y()),
                                                                  cvRound(p.flat.pictures.front().center().x()));
                const cv::Vec3b seen = r.image.at<cv::Vec3b>(cvRound(c.y()), cvRound(c.x()));
                // Shaded by the curl and the light, not by much.
                EXPECT_LT(cv::norm(cv::Vec3d(flat) - cv::Vec3d(seen)), 90) << "page " << p.pageNumber;
            }
        }
    }
    EXPECT_GE(pages, 12);
    EXPECT_GE(withPictures, pages / 2);
}

TEST(TurnSequences, AHandHeldStillTremblesALittle) {
    TurnSequenceSpec s = spec({TurnAction::TouchOnly}, 30);
    s.hand.tremorMm = 0.6;
    const TurnSequence seq(s);
    // The touch holds still from 1.2 to 2.2 s (rest 0.6 s, approach 0.6 s).
    double most = 0;
    QPointF first;
    // At 30 frames a second these are 1.33 s to 2.1 s, clear of both ends of the hold.
    for (int f = 40; f < 64; ++f) {
        const Rendered r = seq.render(kSize, f, 1);
        ASSERT_FALSE(r.truth.hands.empty());
        EXPECT_TRUE(r.truth.stable);
        QPointF c;
        for (QPointF p : r.truth.hands[0])
            c += p;
        c /= static_cast<double>(r.truth.hands[0].size());
        // Movement is measured from this first centre, which may itself be off the middle of the
        // tremble; the upper bound of three times the tremor leaves room for that.
        if (f == 40)
            first = c;
        most = std::max(most, std::hypot(c.x() - first.x(), c.y() - first.y()));
    }
    // Comes to about 0.94, so the bounds below are roughly 0.19 and 1.7 pixels. The 320 has to
    // follow the width of kSize.
    const double pxPerMm = 320 * 0.92 / (2 * 148.0 + 16);  // about: the book fills the picture
    EXPECT_GT(most, 0.2 * pxPerMm);
    EXPECT_LT(most, 3 * 0.6 * pxPerMm);
}

TEST(TurnSequences, DisturbancesMoveTheLightAndThePictureButNotTheBook) {
    // With no actions the sequence is one long rest, so whatever changes between frames comes from
    // the disturbances.
    TurnSequenceSpec s = spec({}, 15);
    s.restSeconds = 20;
    s.disturbance = {0.06, 0.15, 0.6, 0, true};
    const TurnSequence seq(s);
    const Rendered a = seq.render(kSize, 0, 1);
    double maxShift = 0, maxGain = 0;
    // A step of 17 frames is 1.13 s, so a disturbance that repeats every second is not met at the
    // same point each time.
    for (int f = 1; f < seq.frameCount(); f += 17) {
        const Rendered b = seq.render(kSize, f, 1);
        EXPECT_TRUE(b.truth.hands.empty());
        EXPECT_TRUE(b.truth.stable);
        EXPECT_EQ(b.truth.pages[0].pageNumber, a.truth.pages[0].pageNumber);
        cv::Mat ga, gb;
        cv::cvtColor(a.image, ga, cv::COLOR_BGR2GRAY);
        cv::cvtColor(b.image, gb, cv::COLOR_BGR2GRAY);
        maxGain = std::max(maxGain, std::abs(cv::mean(gb)[0] / cv::mean(ga)[0] - 1));
        // phaseCorrelate needs floating-point input; it finds shifts of less than a pixel, which
        // the 0.3 bound relies on.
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
