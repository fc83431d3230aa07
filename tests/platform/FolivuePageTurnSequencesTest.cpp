// Page-turn detection on rendered turning sequences: every turn captured once, nothing while a
// hand or a lifted page is in the picture, nothing at rest, the same at 15, 20 and 30 frames a
// second.

#include "platform/folivue/PageTurn.h"
#include "platform/scene/TurnSequences.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <ostream>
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

// Runs the sequence (up to `until` seconds) through one detector for each frame rate, each
// looking at the frames of its rate: the same moments, as the same pictures.
std::vector<Outcome> detect(const TurnSequence& seq, const std::vector<double>& rates, QSize size = kSize,
                            double until = 1e9, uint64_t noiseSeed = 11) {
    std::vector<PageTurnDetector> detectors(rates.size());
    std::vector<Outcome> outcomes(rates.size());
    const double fps = seq.frameCount() / seq.duration();
    for (int f = 0; f < seq.frameCount() && seq.seconds(f) <= until; ++f) {
        std::vector<size_t> looking;
        for (size_t i = 0; i < rates.size(); ++i)
            if (f % std::lround(fps / rates[i]) == 0)
                looking.push_back(i);
        if (looking.empty())
            continue;
        const Rendered r = seq.render(size, f, noiseSeed);
        for (size_t i : looking) {
            Outcome& o = outcomes[i];
            if (f == 0)
                o.firstSpread = r.truth.pages[0].pageNumber;
            if (!detectors[i].test(r.image, f == 0, 1000.0 * seq.seconds(f)).capture)
                continue;
            o.captures.push_back(seq.seconds(f));
            o.spreads.push_back(r.truth.pages[0].pageNumber);
            o.inView += !r.truth.hands.empty() || r.truth.turnAngleDeg != 0;
        }
    }
    return outcomes;
}

Outcome detect(const TurnSequence& seq, double rate) { return detect(seq, std::vector<double>{rate}).front(); }

struct Case {
    TurnAction action;
    int hand;  // of sampleHands()
    const char* name;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One action on a book, filmed at 60 fps with a little flicker and shake.
TurnSequenceSpec oneAction(const SpreadSpec& spread, TurnAction action, int hand) {
    TurnSequenceSpec s;
    s.spread = spread;
    s.spread.tiltDeg = 2;
    s.actions = {action};
    s.fps = 60;
    s.restSeconds = 0.8;
    s.hand = sampleHands()[static_cast<size_t>(hand)];
    s.disturbance.flicker = 0.02;
    s.disturbance.shakeMm = 0.2;
    return s;
}

// At 15, 20 and 30 fps: the turn, if the action turns a page, captured once when the new spread
// lies clear and at the same moment at every rate; nothing else.
void expectEachTurnOnce(const TurnSequence& seq, TurnAction action) {
    const std::vector<double> rates{15, 20, 30};
    const std::vector<Outcome> outcomes = detect(seq, rates);
    for (size_t i = 0; i < rates.size(); ++i) {
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(std::to_string(static_cast<int>(rates[i])) + " fps");
        ASSERT_EQ(static_cast<int>(o.captures.size()), turnsPage(action) ? 1 : 0);
        EXPECT_EQ(o.inView, 0);
        if (!o.captures.empty()) {
            EXPECT_EQ(o.spreads[0], o.firstSpread + 2) << "the turned spread";
            // Decided in time: the capture comes at the same moment give or take a frame.
            EXPECT_NEAR(o.captures[0], outcomes.back().captures[0], 1.0 / rates[i] + 0.01);
        }
    }
}

class PageTurnSequences : public ::testing::TestWithParam<Case> {};

TEST_P(PageTurnSequences, EachTurnCapturedOnceNothingWithAHandInViewAtAnyFrameRate) {
    const Case c = GetParam();
    expectEachTurnOnce(TurnSequence(oneAction(defaultSpread(17), c.action, c.hand)), c.action);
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

// Illustrated books: the spread shown first and the one a turn brings (as their seeds lay them
// out), with the action and the hand.
struct IllustratedCase {
    uint64_t seed;
    TurnAction action;
    int hand;
    const char* name;
};

void PrintTo(const IllustratedCase& c, std::ostream* os) { *os << c.name; }

class IllustratedTurns : public ::testing::TestWithParam<IllustratedCase> {};

TEST_P(IllustratedTurns, EachTurnCapturedOnceNothingWithAHandInView) {
    const IllustratedCase c = GetParam();
    SpreadSpec spread = defaultSpread(c.seed);
    spread.left.illustrated = spread.right.illustrated = true;
    const TurnSequence seq(oneAction(spread, c.action, c.hand));
    // The spread the action leaves is illustrated: pictures or dark paper on both pages.
    for (const PageTruth& p : seq.render(kSize, seq.frameCount() - 1, 1).truth.pages) {
        cv::Mat grey;
        cv::cvtColor(p.flat.image, grey, cv::COLOR_BGR2GRAY);
        EXPECT_TRUE(!p.flat.pictures.empty() || cv::mean(grey)[0] < 110) << "page " << p.pageNumber;
    }
    expectEachTurnOnce(seq, c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Books, IllustratedTurns,
    ::testing::Values(IllustratedCase{2, TurnAction::Turn, 0, "TextPagesToTwoDarkPages"},
                      IllustratedCase{4, TurnAction::PinchTurn, 2, "FullBleedPlatesToAPlateAndADarkPage"},
                      IllustratedCase{20, TurnAction::RestOnPage, 5, "PhotoAndPlateToPlateAndDarkPage"},
                      IllustratedCase{22, TurnAction::HeldUpright, 1, "FiguresToADarkPageAndAPlate"},
                      IllustratedCase{13, TurnAction::SlowLift, 4, "PhotoAndPlateToAPlateAndAPhoto"},
                      IllustratedCase{15, TurnAction::TouchOnly, 6, "TouchOnAPhoto"},
                      IllustratedCase{3, TurnAction::PassOver, 7, "PassOverAPlate"},
                      IllustratedCase{27, TurnAction::FallBack, 3, "FallBackOverADarkPage"}),
    [](const ::testing::TestParamInfo<IllustratedCase>& i) { return std::string(i.param.name); });

// Seeded illustrated books whose new spread was once taken for a hand: the table's colour runs a
// few pixels into the book at a page's corner, and the new pages change the picture up to there.
TEST(SeededIllustratedTurns, ANewSpreadTouchingTheTableOnlyAtAPagesCornerIsCapturedOnce) {
    const TurnSequence seq(seededTurnSequence(12, true, 60));
    // The first turn's spread lies clear at 6.5 s and rests for well over a second.
    const std::vector<double> rates{15, 20, 30};
    const std::vector<Outcome> outcomes = detect(seq, rates, QSize(640, 480), 8.0, 7);
    for (size_t i = 0; i < rates.size(); ++i) {
        SCOPED_TRACE(std::to_string(static_cast<int>(rates[i])) + " fps");
        const Outcome& o = outcomes[i];
        EXPECT_EQ(o.spreads, std::vector<int>{o.firstSpread + 2});
        EXPECT_EQ(o.inView, 0);
    }
}

TEST(PageTurnVerdict, StillPicturesAreJudgedAgainstTheBookAsItLayBefore) {
    // The reference is the resting book. Moments of a turn with the hand resting on the laid page
    // (from 2.55 to 4.15 seconds) and of one held upright (from 1.85 to 3.05 seconds).
    auto sequence = [](TurnAction action, int hand) {
        TurnSequenceSpec s;
        s.spread = defaultSpread(31);
        s.actions = {action};
        s.fps = 10;
        s.restSeconds = 0.8;
        s.hand = sampleHands()[static_cast<size_t>(hand)];
        s.disturbance.flicker = 0.04;
        s.disturbance.shakeMm = 0.4;
        return std::make_unique<TurnSequence>(s);
    };
    auto signature = [](const TurnSequence& seq, double seconds, bool hand, bool clear) {
        const Rendered r = seq.render(kSize, static_cast<int>(std::lround(seconds * 10)), 3);
        EXPECT_EQ(!r.truth.hands.empty(), hand) << seconds;
        EXPECT_TRUE(r.truth.stable) << seconds;
        EXPECT_EQ(r.truth.turnAngleDeg == 0, clear) << seconds;
        return fs::folivue::pageTurnSignature(r.image, true);
    };
    const auto book = sequence(TurnAction::RestOnPage, 0);
    const auto reference = signature(*book, 0, false, true);

    const auto same = fs::folivue::comparePageTurn(signature(*book, 0.5, false, true), reference);
    EXPECT_FALSE(same.foreign);
    EXPECT_LT(same.changed, PageTurnDetector::kChangedPercent) << "shaken and flickering, the same pages";

    const auto turned = fs::folivue::comparePageTurn(signature(*book, book->duration() - 0.1, false, true), reference);
    EXPECT_FALSE(turned.foreign);
    EXPECT_GT(turned.changed, 2 * PageTurnDetector::kChangedPercent) << "other pages";

    for (int hand = 0; hand < static_cast<int>(sampleHands().size()); ++hand) {
        const auto resting = sequence(TurnAction::RestOnPage, hand);
        EXPECT_TRUE(fs::folivue::comparePageTurn(signature(*resting, 3.3, true, true), reference).foreign)
            << "hand " << hand << " resting on the laid page";
    }
    const auto upright = sequence(TurnAction::HeldUpright, 3);
    EXPECT_TRUE(fs::folivue::comparePageTurn(signature(*upright, 2.4, true, false), reference).foreign)
        << "a page held upright";
}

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
    const Outcome o = detect(seq, 20);
    ASSERT_EQ(static_cast<int>(o.captures.size()), seq.turns());
    EXPECT_EQ(o.spreads, (std::vector<int>{o.firstSpread + 2, o.firstSpread + 4, o.firstSpread + 6}));
    EXPECT_EQ(o.inView, 0);
}

TEST(PageTurnSequence, ALongRestWithFlickerNoiseShakeAndDriftNeverFires) {
    TurnSequenceSpec s;
    s.spread = defaultSpread(29);
    s.fps = 12;
    s.restSeconds = 30;  // the detector takes the resting book again every few seconds
    s.disturbance = {0.06, 0.15, 0.5, 4, true};
    const TurnSequence seq(s);
    PageTurnDetector d;
    int captures = 0;
    for (int f = 0; f < seq.frameCount(); ++f)
        captures += d.test(seq.render(kSize, f, 5).image, f == 0, 1000.0 * seq.seconds(f)).capture;
    EXPECT_EQ(captures, 0);
}

}  // namespace
