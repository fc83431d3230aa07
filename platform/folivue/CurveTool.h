#pragma once
// The curve mode of a page view: the operator places, drags and removes the dots that mark the
// top and bottom edges of the pages, and sees the smooth curves through them over the page.
// The dots are the view's (ViewState), in picture pixels, so that the flattening and the
// automatic placement on other threads work on the same dots.
//
// What the left button does depends on the chosen action:
//   add     a press adds a dot (or takes the dot under the mouse) and dragging moves it
//   move    a press on a dot takes it and dragging moves it; elsewhere the page pans
//   remove  a press on a dot removes it; elsewhere the page pans
//   hand    the page pans; the dots stay drawn

#include "platform/folivue/CurveDotEditor.h"
#include "platform/folivue/EditTool.h"

namespace fs::folivue {

enum class CurveAction { Add, Remove, Move, Hand };

class CurveTool : public EditTool {
public:
    // A dot is under the mouse within this many view pixels.
    static constexpr double kHitRadius = 8.0;

    explicit CurveTool(CurveAction action = CurveAction::Add) : m_action(action) {}

    EditMode mode() const override {
        return m_action == CurveAction::Hand ? EditMode::CurveHand : EditMode::Curve;
    }
    CurveAction action() const { return m_action; }
    void setAction(FolivueView& view, CurveAction action);
    // The dot being dragged; invalid when none.
    DotRef dragged() const { return m_dragged; }

    bool mousePress(FolivueView& view, QMouseEvent* e) override;
    bool mouseMove(FolivueView& view, QMouseEvent* e) override;
    bool mouseRelease(FolivueView& view, QMouseEvent* e) override;
    void paint(FolivueView& view, QPainter& p) override;

private:
    void updateCursor(FolivueView& view, QPointF at);

    CurveAction m_action;
    DotRef m_dragged;
};

}  // namespace fs::folivue
