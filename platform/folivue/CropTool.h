#pragma once
// The crop mode of a page view: a frame with eight handles over the picture, kept in picture
// pixels so that it cuts exactly what it shows at any zoom. Dragging a handle moves that side
// or corner, dragging inside moves the frame, a press outside it on the picture starts a new
// frame there. The crop cuts the view's picture (with its edits) at full resolution.

#include "platform/CropTracker.h"
#include "platform/folivue/EditTool.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace fs::folivue {

class CropTool : public EditTool {
public:
    // The handles' squares, in view pixels.
    static constexpr int kHandlePixels = 8;

    EditMode mode() const override { return EditMode::Crop; }

    // The frame in picture pixels (left, top, width, height); empty before there is a picture.
    QRect frame() const;
    // A new frame: the picture with a margin of a twentieth on each side.
    void resetFrame(FolivueView& view);
    // The frame kept on the picture as it is now (a frame that no longer fits starts anew).
    void followPicture(FolivueView& view);
    // Cuts the view's picture to the frame; false without a picture or a frame.
    bool crop(FolivueView& view);

    bool mousePress(FolivueView& view, QMouseEvent* e) override;
    bool mouseMove(FolivueView& view, QMouseEvent* e) override;
    bool mouseRelease(FolivueView& view, QMouseEvent* e) override;
    void paint(FolivueView& view, QPainter& p) override;
    void pictureChanged(FolivueView& view) override { followPicture(view); }

private:
    // The tracker's handles as large in picture pixels as kHandlePixels on the screen.
    void scaleHandles(const FolivueView& view);

    CCropTracker m_tracker;
    QSize m_picture;
    int m_code = CCropTracker::kHitNone;
    bool m_newFrame = false;
    QPoint m_anchor;
    QPoint m_last;
};

}  // namespace fs::folivue
