#pragma once
// The intelligent-fill and hole-filling modes of a page view. Intelligent fill: the left button
// marks a frame on the page (picture pixels, so it marks the same area at any zoom) and the fill
// paints that area over from the page around it. Hole filling: the punched holes along the page's
// edges are found and painted over from the paper around them, by the automatic search or for a
// hole radius the operator gives. Both change the view's picture at full resolution.

#include "platform/folivue/EditTool.h"

#include <QPoint>
#include <QRect>

namespace fs::folivue {

class AIFillTool : public EditTool {
public:
    EditMode mode() const override { return EditMode::AIFill; }

    // The marked area in picture pixels; empty when none.
    QRect frame() const { return m_frame; }
    void setFrame(FolivueView& view, const QRect& frame);
    // Fills the marked area: 0, or -1 without an area or a picture. The area goes.
    int fill(FolivueView& view);

    bool mousePress(FolivueView& view, QMouseEvent* e) override;
    bool mouseMove(FolivueView& view, QMouseEvent* e) override;
    bool mouseRelease(FolivueView& view, QMouseEvent* e) override;
    void paint(FolivueView& view, QPainter& p) override;
    void pictureChanged(FolivueView& view) override;

private:
    QRect m_frame;
    QPoint m_anchor;
    bool m_dragging = false;
};

// Process types of hole filling.
enum FillHoleType { kFillHoleAuto = 0, kFillHoleRadius = 1 };

class FillHoleTool : public EditTool {
public:
    EditMode mode() const override { return EditMode::FillHole; }

    void setType(int type) { m_type = type == kFillHoleRadius ? kFillHoleRadius : kFillHoleAuto; }
    int type() const { return m_type; }
    // Fills the holes (the radius counts with the radius type only): the number filled, -1
    // without a picture.
    int fill(FolivueView& view, int radius);

private:
    int m_type = kFillHoleAuto;
};

}  // namespace fs::folivue
