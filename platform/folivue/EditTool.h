#pragma once
// The edit mode of a page view: at most one interactive tool at a time (free rotation, crop
// frame, curve dots, annotation, intelligent fill, hole filling, watermark). The view asks its
// tool first about every mouse and key event and lets it paint over the picture; a tool that
// does not take an event leaves it to the view (panning, selection, zoom). A tool changes the
// picture through the view (FolivueView::setEditedImage) and keeps its own frame, dots or
// preview; leaving the mode drops the tool.

#include <QImage>
#include <QPainter>

class QKeyEvent;
class QMouseEvent;

namespace fs::folivue {

class FolivueView;

// CurveHand: the curve dots stay drawn while the mouse pans the page (no dot editing);
// AnnotateHand: the drawn shapes stay while the mouse pans. Adjust: the saturation, contrast and
// sharpness preview (no mouse work).
enum class EditMode {
    None, Rotate, Crop, Curve, CurveHand, Annotate, AnnotateHand, AIFill, FillHole, Watermark,
    Adjust
};

class EditTool {
public:
    virtual ~EditTool() = default;
    virtual EditMode mode() const = 0;

    // Events in view coordinates; true when the tool used the event.
    virtual bool mousePress(FolivueView& view, QMouseEvent* e) {
        Q_UNUSED(view);
        Q_UNUSED(e);
        return false;
    }
    virtual bool mouseMove(FolivueView& view, QMouseEvent* e) {
        Q_UNUSED(view);
        Q_UNUSED(e);
        return false;
    }
    virtual bool mouseRelease(FolivueView& view, QMouseEvent* e) {
        Q_UNUSED(view);
        Q_UNUSED(e);
        return false;
    }
    virtual bool keyPress(FolivueView& view, QKeyEvent* e) {
        Q_UNUSED(view);
        Q_UNUSED(e);
        return false;
    }
    // Paints over the picture; the painter is in view coordinates.
    virtual void paint(FolivueView& view, QPainter& p) {
        Q_UNUSED(view);
        Q_UNUSED(p);
    }
    // Paints the picture itself (a preview of the tool's result) instead of the view; true
    // when it did.
    virtual bool paintPicture(FolivueView& view, QPainter& p) {
        Q_UNUSED(view);
        Q_UNUSED(p);
        return false;
    }
    // The tool's result at full resolution while it only previews it (null: nothing pending).
    virtual QImage pendingImage(FolivueView& view) {
        Q_UNUSED(view);
        return {};
    }
    // The view's picture was replaced (another file, or back to the file) or resized.
    virtual void pictureChanged(FolivueView& view) { Q_UNUSED(view); }
    // The view was given a file (another page, or the same one written anew): a preview made
    // for the previous picture goes.
    virtual void fileSet(FolivueView& view) { Q_UNUSED(view); }
    virtual void viewResized(FolivueView& view) { Q_UNUSED(view); }
};

}  // namespace fs::folivue
