#pragma once
// Page turning in time: a hand turns the pages of an open book, pauses, rests, touches a page
// without turning it, passes over the book or lets a page fall back, filmed at a chosen frame
// rate, with lamp flicker, sensor noise, camera shake and exposure drift. The same sequence at
// another frame rate shows the same moments. Page-turn detection is scored on these.

#include "platform/scene/SceneRenderer.h"

#include <QColor>

#include <memory>
#include <vector>

namespace fs::scene {

// A hand and its forearm as the camera sees them.
struct HandStyle {
    double size = 1.0;               // 1: an adult hand, about 19 cm from finger tips to wrist
    QColor colour{205, 150, 120};    // skin or glove
    QColor sleeve{52, 60, 84};       // the forearm
    double tremorMm = 0;             // a hand is never quite still: how far it trembles
};

// Light, medium and dark skin, a child's hand, a large hand, white, black and blue gloves.
std::vector<HandStyle> sampleHands();

enum class TurnAction {
    Turn,         // the right page is turned over and laid on the left; the hand leaves
    PinchTurn,    // as Turn, the hand first holding the page's corner still
    RestOnPage,   // as Turn, the hand then resting on the laid page before it leaves
    HeldUpright,  // as Turn, the page held standing in the middle for a while
    SlowLift,     // as Turn, the page first lifted very slowly
    TouchOnly,    // the hand touches the page, holds still and leaves without turning it
    PassOver,     // the hand passes over the book without stopping
    FallBack,     // the page is lifted, let go and falls back where it lay
};

// Whether the action leaves a newly turned page.
bool turnsPage(TurnAction action);

// What disturbs the picture besides the hand.
struct Disturbance {
    double flicker = 0;        // lamp flicker seen as moving bands: relative brightness swing
    double drift = 0;          // exposure and colour drifting to and fro over a minute: swing
    double shakeMm = 0;        // camera shake: how far the picture moves, mm on the table
    double noiseSigma = 2.5;   // sensor noise, grey levels
    bool autoExposure = true;  // the exposure follows a hand that covers part of the picture
};

struct TurnSequenceSpec {
    SpreadSpec spread;
    std::vector<TurnAction> actions;
    double fps = 30;
    double restSeconds = 1.5;  // the book lies still before the first action and after each one
    double pace = 1.0;         // the hand's speed: 0.5 takes twice as long
    HandStyle hand;
    Disturbance disturbance;
};

// A sequence varied by its seed: the book (text only, or illustrated with figures, photographs,
// plates and dark pages), its paper, cover, table, curl, tilt and place, the hand (size, skin or
// glove, sleeve, tremor), the pace, the rests, the disturbances and five or six actions of which
// at least three turn a page. The same seed shows the same moments at any frame rate.
TurnSequenceSpec seededTurnSequence(uint64_t seed, bool illustrated, double fps);

// The sequence as frames. The truth of a frame tells the phase, the sheet's angle, the outlines
// of the hand and forearm where they are in the picture, and whether anything moves. Frames of
// the same moment at different frame rates are the same picture, sensor noise included.
class TurnSequence : public Scene {
public:
    explicit TurnSequence(const TurnSequenceSpec& spec);
    ~TurnSequence() override;
    TurnSequence(const TurnSequence&) = delete;
    TurnSequence& operator=(const TurnSequence&) = delete;

    int frameCount() const override;
    Rendered render(QSize size, int frame, uint64_t noiseSeed = 1) const override;
    // When a frame is taken, in seconds from the start.
    double seconds(int frame) const;
    double duration() const;
    // Pages turned over the whole sequence.
    int turns() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace fs::scene
