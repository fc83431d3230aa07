#pragma once
// Page-turn benchmarks: turning sequences varied by hand, book, pace and disturbance, and the
// scoring of captures against the spreads a sequence came to show (every spread after the first
// should be captured exactly once).

#include "platform/scene/TurnSequences.h"

#include <algorithm>
#include <map>
#include <vector>

namespace fs::bench {

// Every kind of action in one sequence, the turning ones among those that turn nothing.
inline std::vector<scene::TurnAction> allActions() {
    using scene::TurnAction;
    return {TurnAction::Turn,     TurnAction::PinchTurn,   TurnAction::TouchOnly, TurnAction::RestOnPage,
            TurnAction::PassOver, TurnAction::HeldUpright, TurnAction::FallBack,  TurnAction::SlowLift};
}

// Sequence number `variant`: its own book, curl, tilt, pace, noise, flicker and shake, the actions
// started at another one, the given hand; illustrated: pictures on the pages as their seeds lay
// them out.
inline scene::TurnSequenceSpec variedSequence(int variant, const scene::HandStyle& hand, double fps,
                                              bool illustrated = false) {
    scene::TurnSequenceSpec s;
    s.spread = scene::defaultSpread(60 + static_cast<uint64_t>(variant));
    s.spread.left.illustrated = s.spread.right.illustrated = illustrated;
    s.spread.curl = 0.06 + 0.02 * (variant % 4);
    s.spread.tiltDeg = -3 + 2 * (variant % 4);
    s.spread.coverage = 0.82 + 0.04 * (variant % 3);
    s.actions = allActions();
    std::rotate(s.actions.begin(), s.actions.begin() + variant % static_cast<int>(s.actions.size()), s.actions.end());
    s.fps = fps;
    s.pace = 0.8 + 0.1 * (variant % 5);
    s.hand = hand;
    s.disturbance.noiseSigma = 2.5 + variant % 3;
    s.disturbance.flicker = 0.02 * (variant % 2);
    s.disturbance.shakeMm = 0.2 * (variant % 3);
    return s;
}

// Seeds of scene::seededTurnSequence: the detector is tuned on the first range only; the second
// is held out and reported beside it.
struct SeedRange {
    const char* name;
    uint64_t first, end;
};
inline constexpr SeedRange kTuningSeeds{"tuning", 1, 25};
inline constexpr SeedRange kHeldOutSeeds{"held out", 501, 549};

// A book resting under the camera for a long time, disturbed as each case says.
struct RestingCase {
    const char* name;
    scene::Disturbance d;
};

inline std::vector<RestingCase> restingCases() {
    return {
        {"flicker 4 %, noise 3", {0.04, 0, 0, 3, true}},
        {"flicker 6 %, noise 4, shake 0.4 mm, drift 10 %", {0.06, 0.10, 0.4, 4, true}},
    };
}

inline scene::TurnSequenceSpec restingBook(const scene::Disturbance& d, double minutes, double fps) {
    scene::TurnSequenceSpec s;
    s.spread = scene::defaultSpread(91);
    s.fps = fps;
    s.restSeconds = minutes * 60;
    s.disturbance = d;
    return s;
}

struct SpreadScore {
    int once = 0, missed = 0, doubled = 0;
};

// captures: first page number of a spread -> captures of it; clearAt: the spreads that lay clear
// (page number -> when), firstPage the spread shown at the start.
inline void scoreSpreads(const std::map<int, int>& captures, const std::map<int, double>& clearAt, int firstPage,
                         SpreadScore& s) {
    for (const auto& [page, when] : clearAt) {
        if (page == firstPage)
            continue;
        const auto it = captures.find(page);
        const int n = it == captures.end() ? 0 : it->second;
        s.once += n == 1;
        s.missed += n == 0;
        s.doubled += n > 1 ? n - 1 : 0;
    }
}

}  // namespace fs::bench
