/*
 * Lets the mouse move, resize or redraw a crop frame and cuts the view's image to it. The frame
 * lives in m_tracker in picture pixels; mouse positions are converted on the way in and the frame
 * is converted to view coordinates only for painting. A press stores what was hit in m_code, or
 * sets m_newFrame, and the moves act on that until the release clears both. Each change of the
 * points is followed by Constrain and then UpdateMidPoints, before the frame is used again.
 */
#include "platform/folivue/CropTool.h"

#include "platform/folivue/FolivueView.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace fs::folivue {

namespace {

const QColor kCropFrame{0x00, 0xFF, 0x00};
const QColor kOutside{0, 0, 0, 96};

// Opposite corners share a diagonal cursor and opposite sides a straight one. Outside the frame
// the cross shows that a press there draws a new frame.
Qt::CursorShape cursorFor(int code) {
    switch (code) {
    case CCropTracker::kHitInside:
    case CCropTracker::kHitLeftGrip:
    case CCropTracker::kHitRightGrip:
        return Qt::SizeAllCursor;
    case CCropTracker::kHitTopLeft:
    case CCropTracker::kHitBottomRight:
        return Qt::SizeFDiagCursor;
    case CCropTracker::kHitTop:
    case CCropTracker::kHitBottom:
        return Qt::SizeVerCursor;
    case CCropTracker::kHitTopRight:
    case CCropTracker::kHitBottomLeft:
        return Qt::SizeBDiagCursor;
    case CCropTracker::kHitRight:
    case CCropTracker::kHitLeft:
        return Qt::SizeHorCursor;
    default:
        return Qt::CrossCursor;
    }
}

}  // namespace

QRect CropTool::frame() const {
    // Left and top are the first pixels inside and right and bottom lie one past the last, as in
    // resetFrame, where the whole picture is {0, 0, w, h}.
    const fs::WinRect r = m_tracker.GetFrameRect();
    return QRect(r.left, r.top, r.Width(), r.Height());
}

void CropTool::resetFrame(FolivueView& view) {
    m_picture = view.shownPicture().fullSize();
    m_code = CCropTracker::kHitNone;
    m_newFrame = false;
    if (m_picture.isEmpty()) {
        m_tracker.RemoveAllPoints();
        return;
    }
    const int w = m_picture.width(), h = m_picture.height();
    // A picture of 1000 x 1400 gets margins of 50 and 70, so the frame runs from (50, 70) to (950,
    // 1330). Below 20 pixels the integer division gives no margin on that side.
    const int mx = w / 20, my = h / 20;
    m_tracker.SetRect({mx, my, w - mx, h - my}, {0, 0, w, h});
    m_tracker.Constrain();
    m_tracker.UpdateMidPoints();
    view.update();
}

void CropTool::followPicture(FolivueView& view) {
    // Only the size is compared: a different picture of the same size keeps the frame where it
    // was.
    if (m_tracker.GetSize() == 0 || view.shownPicture().fullSize() != m_picture)
        resetFrame(view);
}

bool CropTool::crop(FolivueView& view) {
    const QRect cut = frame();
    if (cut.isEmpty() || view.shownPicture().isNull())
        return false;
    const QImage base = view.baseImage();
    if (base.isNull())
        return false;
    // The intersection matters because QImage::copy fills what lies outside the image with blank
    // pixels instead of leaving it out.
    view.setEditedImage(base.copy(cut.intersected(base.rect())));
    resetFrame(view);
    return true;
}

void CropTool::scaleHandles(const FolivueView& view) {
    // At scale 0.25 the handles are 32 picture pixels wide, at scale 4 they are 2. Rounding up and
    // the minimum of 1 keep them hittable at high zoom. The scale can change between events, so
    // this runs before each hit test and each paint.
    m_tracker.m_nHandleSize =
        std::max(1, static_cast<int>(std::ceil(kHandlePixels / view.zoom().scale())));
}

bool CropTool::mousePress(FolivueView& view, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || m_tracker.GetSize() == 0)
        return false;
    scaleHandles(view);
    const QPoint g = view.zoom().toPictureGrid(e->position());
    int code = m_tracker.HitTest(g.x(), g.y());
    // The grips mean nothing on a crop frame: they move it like its inside.
    if (code == CCropTracker::kHitLeftGrip || code == CCropTracker::kHitRightGrip)
        code = CCropTracker::kHitInside;
    if (code == CCropTracker::kHitNone) {
        if (!QRect(QPoint(0, 0), m_picture).contains(g))
            return false;  // beside the picture: the view pans
        // m_code stays kHitNone while a new frame is drawn, so m_newFrame is what tells this drag
        // from no drag at all.
        m_newFrame = true;
        m_anchor = g;
    }
    m_code = code;
    m_last = g;
    return true;
}

bool CropTool::mouseMove(FolivueView& view, QMouseEvent* e) {
    // Without a drag the move only picks the cursor, and it returns false so that the view still
    // handles the event itself.
    if (m_code == CCropTracker::kHitNone && !m_newFrame) {
        if (e->buttons() == Qt::NoButton && m_tracker.GetSize() != 0) {
            scaleHandles(view);
            const QPoint g = view.zoom().toPictureGrid(e->position());
            view.setCursor(cursorFor(m_tracker.HitTest(g.x(), g.y())));
        }
        return false;
    }
    const QPoint g = view.zoom().toPictureGrid(e->position());
    if (m_newFrame) {
        // From the press to the mouse, whichever way it was drawn, at least the frame's least
        // size and inside the picture.
        const int minW = m_tracker.m_nLeftGrip + m_tracker.m_nRightGrip;
        const int minH = CCropTracker::kMinHeight;
        int l = std::min(m_anchor.x(), g.x()), r = std::max(m_anchor.x(), g.x());
        int t = std::min(m_anchor.y(), g.y()), b = std::max(m_anchor.y(), g.y());
        l = std::max(l, 0);
        t = std::max(t, 0);
        // The order matters: the far side is pushed out to the least size, then cut at the
        // picture's edge, and then the near side gives way. With a least width of 40 in a picture
        // 1000 wide, a drag from 990 to 995 gives r 1030, then 1000, and l moves back to 960.
        r = std::min(std::max(r, l + minW), m_picture.width());
        b = std::min(std::max(b, t + minH), m_picture.height());
        l = std::min(l, r - minW);
        t = std::min(t, b - minH);
        m_tracker.CreatePoints(l, t, r, b);
    } else {
        // The tracker gets the step since the last event as well as the position, so m_last has to
        // advance with each move.
        m_tracker.MoveHandle(m_code, g.x() - m_last.x(), g.y() - m_last.y(), g.x(), g.y());
    }
    m_tracker.Constrain();
    m_tracker.UpdateMidPoints();
    m_last = g;
    view.interacted();
    view.update();
    return true;
}

bool CropTool::mouseRelease(FolivueView& view, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || (m_code == CCropTracker::kHitNone && !m_newFrame))
        return false;
    m_code = CCropTracker::kHitNone;
    m_newFrame = false;
    view.update();
    return true;
}

void CropTool::paint(FolivueView& view, QPainter& p) {
    if (m_tracker.GetSize() == 0)
        return;
    scaleHandles(view);
    m_tracker.Constrain();
    m_tracker.UpdateMidPoints();
    const ViewZoom& z = view.zoom();
    const auto inView = [&z](const fs::WinRect& r) {
        return QRectF(z.toView(QPointF(r.left, r.top)), z.toView(QPointF(r.right, r.bottom)));
    };
    const QRectF frameInView = inView(m_tracker.GetFrameRect());
    p.save();
    // What the crop cuts away is shaded.
    const QRectF picture = z.pictureInView();
    p.setPen(Qt::NoPen);
    p.setBrush(kOutside);
    // The bands above and below span the whole width and the side bands only the frame's height.
    // They don't overlap, since the translucent shade would turn darker where two of them met.
    p.drawRect(QRectF(picture.left(), picture.top(), picture.width(), frameInView.top() - picture.top()));
    p.drawRect(QRectF(picture.left(), frameInView.bottom(), picture.width(),
                      picture.bottom() - frameInView.bottom()));
    p.drawRect(QRectF(picture.left(), frameInView.top(), frameInView.left() - picture.left(),
                      frameInView.height()));
    p.drawRect(QRectF(frameInView.right(), frameInView.top(), picture.right() - frameInView.right(),
                      frameInView.height()));
    QPen outline(kCropFrame, 1);
    outline.setCosmetic(true);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frameInView);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.setBrush(kCropFrame);
    for (int i = 0; i < m_tracker.GetSize(); ++i)
        p.drawRect(inView(m_tracker.GetHandleRect(m_tracker.GetAt(i))));
    p.restore();
}

}  // namespace fs::folivue
