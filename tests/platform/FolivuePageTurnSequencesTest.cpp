// Page-turn detection on rendered turning sequences: every turn captured once, nothing while a
// hand or a lifted page is in the picture, nothing at rest, the same at 15, 20 and 30 frames a
// second.

#include "platform/folivue/PageTurn.h"
#include "platform/scene/TurnSequences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace fs::scene;
using fs::folivue::PageTurnDetector;

namespace {

const QSize kSize(320, 240);

struct Outcome {
    std::vector<double> captures;  // seconds
    std::vector<int> spreads;      // the left page number of each captured picture
    int inView = 0;                // captures with a hand or a lifted page in the picture
    int firstSpread = 0;
};

Outcome detect(const TurnSequence& seq) {
    PageTurnDetector d;
    Outcome o;
    for (int f = 0; f < seq.frameCount(); ++f) {
        const Rendered r = seq.render(kSize, f, 11);
        if (f == 0)
            o.firstSpread = r.truth.pages[0].pageNumber;
        if (!d.test(r.image, f == 0, 1000.0 * seq.seconds(f)).capture)
            continue;
        o.captures.push_back(seq.seconds(f));
        o.spreads.push_back(r.truth.pages[0].pageNumber);
        o.inView += !r.truth.hands.empty() || r.truth.turnAngleDeg != 0;
    }
    return o;
}

struct Case {
    TurnAction action;
    int hand;  // of sampleHands()
    const char* name;
};

class PageTurnSequences : public ::testing::TestWithParam<Case> {};

TEST_P(PageTurnSequences, EachTurnCapturedOnceNothingWithAHandInViewAtAnyFrameRate) {
    const Case c = GetParam();
    std::vector<double> firstCapture;
    for (double fps : {15.0, 20.0, 30.0}) {
        TurnSequenceSpec s;
        s.spread = defaultSpread(17);
        s.spread.tiltDeg = 2;
        s.actions = {c.action};
        s.fps = fps;
        s.restSeconds = 1.0;
        s.hand = sampleHands()[static_cast<size_t>(c.hand)];
        s.disturbance.flicker = 0.02;
        s.disturbance.shakeMm = 0.2;
        const TurnSequence seq(s);
        const Outcome o = detect(seq);
        SCOPED_TRACE(std::to_string(static_cast<int>(fps)) + " fps");
        ASSERT_EQ(static_cast<int>(o.captures.size()), turnsPage(c.action) ? 1 : 0);
        EXPECT_EQ(o.inView, 0);
        if (!o.captures.empty()) {
            EXPECT_EQ(o.spreads[0], o.firstSpread + 2) << "the turned spread";
            firstCapture.push_back(o.captures[0]);
        }
    }
    // Decided in time: the capture comes at the same moment give or take a frame at 15 fps.
    for (double t : firstCapture)
        EXPECT_NEAR(t, firstCapture.front(), 1.0 / 15 + 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, PageTurnSequences,
    ::testing::Values(Case{TurnAction::Turn, 0, "TurnLightSkin"}, Case{TurnAction::PinchTurn, 2, "PinchDarkSkin"},
                      Case{TurnAction::PinchTurn, 5, "PinchWhiteGlove"},
                      Case{TurnAction::RestOnPage, 1, "RestOnPageMediumSkin"},
                      Case{TurnAction::RestOnPage, 6, "RestOnPageBlackGlove"},
                      Case{TurnAction::HeldUpright, 3, "HeldUprightChildsHand"},
                      Case{TurnAction::SlowLift, 4, "SlowLiftLargeHand"},
                      Case{TurnAction::TouchOnly, 0, "TouchLightSkin"}, Case{TurnAction::TouchOnly, 7, "TouchBlueGlove"},
                      Case{TurnAction::PassOver, 2, "PassOverDarkSkin"}, Case{TurnAction::FallBack, 1, "FallBackMediumSkin"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(PageTurnSequence, SeveralTurnsInARowAreEachCapturedOnce) {
    TurnSequenceSpec s;
    s.spread = defaultSpread(23);
    s.actions = {TurnAction::Turn, TurnAction::TouchOnly, TurnAction::PinchTurn, TurnAction::FallBack,
                 TurnAction::RestOnPage};
    s.fps = 20;
    s.restSeconds = 0.9;
    s.pace = 1.3;
    s.hand = sampleHands()[1];
    const TurnSequence seq(s);
    const Outcome o = detect(seq);
    ASSERT_EQ(static_cast<int>(o.captures.size()), seq.turns());
    EXPECT_EQ(o.spreads, (std::vector<int>{o.firstSpread + 2, o.firstSpread + 4, o.firstSpread + 6}));
    EXPECT_EQ(o.inView, 0);
}

TEST(PageTurnSequence, ALongRestWithFlickerNoiseShakeAndDriftNeverFires) {
    TurnSequenceSpec s;
    s.spread = defaultSpread(29);
    s.fps = 15;
    s.restSeconds = 45;  // the detector takes the resting book again every few seconds
    s.disturbance = {0.06, 0.15, 0.5, 4, true};
    const TurnSequence seq(s);
    PageTurnDetector d;
    int captures = 0;
    for (int f = 0; f < seq.frameCount(); ++f)
        captures += d.test(seq.render(kSize, f, 5).image, f == 0, 1000.0 * seq.seconds(f)).capture;
    EXPECT_EQ(captures, 0);
}

}  // namespace
