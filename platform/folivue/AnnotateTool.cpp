/*
 * Turns left-button drags into outlines held in picture pixels and draws them with one routine,
 * both on screen and into the image that is taken as the result. A press appends a shape to
 * m_shapes, each move rewrites the box of that last entry from m_anchor, and the release keeps or
 * drops it. While m_dragging is set the last entry is unfinished, which is why setHand and
 * pendingImage leave it out. The pen is copied at the press, so changing it later does not alter
 * shapes already drawn.
 */
#include "platform/folivue/AnnotateTool.h"

#include "platform/folivue/FolivueView.h"

#include <QMouseEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fs::folivue {

void paintAnnotation(QPainter& p, const Annotation& a) {
    const int w = std::max(1, a.width);
    const QRect& box = a.box;
    p.save();
    if (a.shape == kAnnotateEllipse) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(a.colour, w);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(box.left() + 0.5, box.top() + 0.5, box.width() - 1, box.height() - 1));
    } else {
        // The band as whole pixels, the same at every scale of the painter.
        const int before = w / 2;
        // With width 3 and a box from x 10 to 20, before is 1, outer runs from 9 to 21 and inner
        // from 12 to 18, so the band covers 9 to 11 and 19 to 21.
        const QRect outer(QPoint(box.left() - before, box.top() - before),
                          QPoint(box.right() + w - before - 1, box.bottom() + w - before - 1));
        QPainterPath band;
        band.setFillRule(Qt::OddEvenFill);
        band.addRect(QRectF(outer));
        const QRect inner = outer.adjusted(w, w, -w, -w);
        // A box too small for its pen has no inside: one pixel at x 10 with width 3 gives an inner
        // from 12 to 8. The odd-even fill then paints outer as a solid block.
        if (inner.isValid())
            band.addRect(QRectF(inner));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(band, a.colour);
    }
    p.restore();
}

void AnnotateTool::setPen(FolivueView& view, int shape, int width, QColor colour) {
    m_pen.shape = shape == kAnnotateEllipse ? kAnnotateEllipse : kAnnotateRect;
    m_pen.width = std::max(1, width);
    m_pen.colour = colour;
    m_drawing = true;
    updateCursor(view);
}

void AnnotateTool::setHand(FolivueView& view) {
    if (m_dragging && !m_shapes.empty())
        m_shapes.pop_back();
    m_dragging = false;
    m_drawing = false;
    updateCursor(view);
    view.update();
}

void AnnotateTool::updateCursor(FolivueView& view) {
    if (m_drawing)
        view.setCursor(Qt::CrossCursor);
    else
        view.setCursor(Qt::OpenHandCursor);
}

namespace {

// The box between two corner pixels, both inside it, whichever way it was drawn.
QRect boxOf(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace

bool AnnotateTool::mousePress(FolivueView& view, QMouseEvent* e) {
    if (!m_drawing || e->button() != Qt::LeftButton || view.shownPicture().isNull())
        return false;
    const QPointF at = view.zoom().toPicture(e->position());
    const QSize size = view.zoom().pictureSize();
    if (!QRectF(QPointF(0, 0), QSizeF(size)).contains(at))
        return false;  // beside the picture: the view pans
    m_anchor = view.zoom().toPictureGrid(e->position(), true);
    Annotation a = m_pen;
    a.box = QRect(m_anchor, m_anchor);
    m_shapes.push_back(a);
    m_dragging = true;
    view.update();
    return true;
}

bool AnnotateTool::mouseMove(FolivueView& view, QMouseEvent* e) {
    if (!m_dragging)
        return false;
    // m_dragging is set only after a shape was appended, so back() exists here.
    m_shapes.back().box = boxOf(m_anchor, view.zoom().toPictureGrid(e->position(), true));
    view.update();
    return true;
}

bool AnnotateTool::mouseRelease(FolivueView& view, QMouseEvent* e) {
    if (!m_dragging || e->button() != Qt::LeftButton)
        return false;
    // Cleared before toolFinished is called, so that a pendingImage taken from then on includes
    // this shape.
    m_dragging = false;
    Annotation& a = m_shapes.back();
    a.box = boxOf(m_anchor, view.zoom().toPictureGrid(e->position(), true));
    // A click without a drag draws nothing.
    const bool drawn = a.box.width() >= 2 || a.box.height() >= 2;
    if (!drawn)
        m_shapes.pop_back();
    else
        m_done = true;
    view.update();
    if (drawn)
        view.toolFinished();
    return true;
}

void AnnotateTool::paint(FolivueView& view, QPainter& p) {
    if (m_shapes.empty())
        return;
    const ViewZoom& z = view.zoom();
    p.save();
    z.paintInPicture(p);
    for (const Annotation& a : m_shapes)
        paintAnnotation(p, a);
    p.restore();
}

QImage AnnotateTool::pendingImage(FolivueView& view) {
    // Works on a copy, so taking the result leaves the shapes and a running drag as they are.
    std::vector<Annotation> done = m_shapes;
    if (m_dragging && !done.empty())
        done.pop_back();
    if (done.empty())
        return {};
    QImage img = view.baseImage();
    if (img.isNull())
        return {};
    // The painter gets a 32-bit image of its own: either the conversion makes one or detach does,
    // and the pixels of the view's base image stay unpainted.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    else
        img.detach();
    QPainter p(&img);
    for (const Annotation& a : done)
        paintAnnotation(p, a);
    return img;
}

// The boxes are positions in the old picture, so they go with it; the pen and the drawing or hand
// state stay.
void AnnotateTool::pictureChanged(FolivueView& view) {
    m_shapes.clear();
    m_dragging = false;
    m_done = false;
    view.update();
}

}  // namespace fs::folivue
