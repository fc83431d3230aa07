/*
 * Lets the operator mark a frame and fill it, or fill punched holes, in the view's picture. Both
 * fill methods go through editPicture, which turns the picture into a matrix, runs the fill on it
 * and hands the result back only if the fill reports a change. For the frame, a press sets the
 * anchor, moves stretch m_frame from it, and fill uses the frame up.
 */
#include "platform/folivue/FillTools.h"

#include "platform/ImageConvert.h"
#include "platform/folivue/Fill.h"
#include "platform/folivue/FolivueView.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace fs::folivue {

namespace {

const QColor kFillFrame{0x00, 0xFF, 0x00};

// The view's picture with fn applied at full resolution; false (and the view unchanged) when
// there is no picture or fn changed nothing.
template <class Fn>
bool editPicture(FolivueView& view, Fn&& fn) {
    const QImage base = view.baseImage();
    if (base.isNull())
        return false;
    cv::Mat img = fs::matFromImage(base);
    if (img.empty() || !fn(img))
        return false;
    view.setEditedImage(fs::imageFromMat(img));
    return true;
}

}  // namespace

void AIFillTool::setFrame(FolivueView& view, const QRect& frame) {
    m_frame = frame.intersected(QRect(QPoint(0, 0), view.zoom().pictureSize()));
    view.update();
}

int AIFillTool::fill(FolivueView& view) {
    if (m_frame.isEmpty())
        return -1;
    const cv::Rect r(m_frame.x(), m_frame.y(), m_frame.width(), m_frame.height());
    const bool filled = editPicture(view, [&r](cv::Mat& img) { return fillRect(img, r); });
    m_frame = QRect();
    view.update();
    return filled ? 0 : -1;
}

bool AIFillTool::mousePress(FolivueView& view, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || view.shownPicture().isNull())
        return false;
    const QPointF at = view.zoom().toPicture(e->position());
    if (!QRectF(QPointF(0, 0), QSizeF(view.zoom().pictureSize())).contains(at))
        return false;
    m_anchor = view.zoom().toPictureGrid(e->position(), true);
    m_frame = QRect();
    m_dragging = true;
    view.update();
    return true;
}

bool AIFillTool::mouseMove(FolivueView& view, QMouseEvent* e) {
    if (!m_dragging) {
        view.setCursor(Qt::CrossCursor);
        return false;
    }
    const QPoint g = view.zoom().toPictureGrid(e->position(), true);
    // QRect takes its bottom right corner as the last pixel inside, hence the minus one: from (10,
    // 10) to (30, 25) the frame is 20 by 15, and a click without movement gives width 0, which
    // counts as empty.
    m_frame = QRect(QPoint(std::min(m_anchor.x(), g.x()), std::min(m_anchor.y(), g.y())),
                    QPoint(std::max(m_anchor.x(), g.x()) - 1, std::max(m_anchor.y(), g.y()) - 1));
    view.update();
    return true;
}

bool AIFillTool::mouseRelease(FolivueView& view, QMouseEvent* e) {
    if (!m_dragging || e->button() != Qt::LeftButton)
        return false;
    // Must run while m_dragging is still set; otherwise mouseMove would only change the cursor and
    // the frame would miss the release position.
    mouseMove(view, e);
    m_dragging = false;
    return true;
}

void AIFillTool::paint(FolivueView& view, QPainter& p) {
    if (m_frame.isEmpty())
        return;
    const ViewZoom& z = view.zoom();
    const QRectF r(z.toView(QPointF(m_frame.topLeft())),
                   z.toView(QPointF(m_frame.x() + m_frame.width(), m_frame.y() + m_frame.height())));
    p.save();
    QPen pen(kFillFrame, 1, Qt::DashLine);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(QColor(0, 255, 0, 40));
    p.drawRect(r);
    p.restore();
}

void AIFillTool::pictureChanged(FolivueView& view) {
    m_frame = QRect();
    m_dragging = false;
    view.update();
}

int FillHoleTool::fill(FolivueView& view, int radius) {
    int filled = -1;
    // A negative radius becomes 0, which findHoles treats as a search over every plausible size.
    const int r = m_type == kFillHoleRadius ? std::max(0, radius) : 0;
    editPicture(view, [&](cv::Mat& img) {
        filled = fillHoles(img, r);
        return filled > 0;
    });
    // filled is still -1 if editPicture stopped before the fill ran; with a picture present that
    // counts as no holes, so -1 is left to mean no picture.
    if (filled < 0 && !view.baseImage().isNull())
        filled = 0;
    return filled;
}

}  // namespace fs::folivue
