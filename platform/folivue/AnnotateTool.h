#pragma once
// The annotation mode of a page view: the left button draws rectangle and ellipse outlines onto
// the page in a colour and a pen width (picture pixels), from the press to the release. The
// shapes are kept in picture pixels and painted over the picture at any zoom with the same
// geometry that burns them into the full resolution when the result is taken. The hand leaves
// drawing: the shapes stay and the mouse pans.

#include "platform/folivue/EditTool.h"

#include <QColor>
#include <QRect>

#include <vector>

namespace fs::folivue {

// Shape codes of the annotation calls.
enum AnnotateShape { kAnnotateRect = 5, kAnnotateEllipse = 6 };

struct Annotation {
    int shape = kAnnotateRect;
    QRect box;  // from corner to corner, picture pixels (both corners inside the outline's middle)
    int width = 1;
    QColor colour;
};

// Paints one shape with a painter in picture pixels. A rectangle's outline covers the pixels
// from box.left() - width / 2 to box.right() + width - width / 2 - 1 (likewise vertically) less
// the inside of that band, without smoothing; an ellipse is smoothed.
void paintAnnotation(QPainter& p, const Annotation& a);

class AnnotateTool : public EditTool {
public:
    EditMode mode() const override { return m_drawing ? EditMode::Annotate : EditMode::AnnotateHand; }

    // The drawing of the next shapes; drawing resumes.
    void setPen(FolivueView& view, int shape, int width, QColor colour);
    // The mouse pans; the shapes stay.
    void setHand(FolivueView& view);
    bool isDrawing() const { return m_drawing; }
    // A shape was drawn since the state was last cleared.
    bool hasDone() const { return m_done; }
    void clearDone() { m_done = false; }
    const std::vector<Annotation>& shapes() const { return m_shapes; }

    bool mousePress(FolivueView& view, QMouseEvent* e) override;
    bool mouseMove(FolivueView& view, QMouseEvent* e) override;
    bool mouseRelease(FolivueView& view, QMouseEvent* e) override;
    void paint(FolivueView& view, QPainter& p) override;
    QImage pendingImage(FolivueView& view) override;
    void pictureChanged(FolivueView& view) override;

private:
    void updateCursor(FolivueView& view);

    bool m_drawing = true;
    bool m_done = false;
    bool m_dragging = false;
    Annotation m_pen{kAnnotateRect, {}, 3, QColor(255, 0, 0)};
    QPoint m_anchor;
    std::vector<Annotation> m_shapes;  // the last may be the one being dragged
};

}  // namespace fs::folivue
