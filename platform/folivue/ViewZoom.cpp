/*
 * Places a picture in a view by one scale and one offset. Every change of either ends in
 * clampOffset, directly or through fit, so the offset stays within bounds. The fitted flag decides
 * what a resize does: fit again, or keep the centre point.
 */
#include "platform/folivue/ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace fs::folivue {

namespace {

// Scales closer than this are the same scale (a fit reached by zooming out is a fit).
constexpr double kSameScale = 1e-9;

// The offset along one axis: centred when the picture is shorter than the view, else kept so
// that no gap opens at either edge.
double clampAxis(double offset, double picture, double view) {
    if (picture <= view)
        return (view - picture) / 2.0;
    // A picture 1000 long in a view of 400 may have offsets from -600 to 0. The return above also
    // keeps the lower bound below the upper, as std::clamp requires.
    return std::clamp(offset, view - picture, 0.0);
}

}  // namespace

QPoint ViewZoom::toPictureGrid(QPointF view, bool onPicture) const {
    const QPointF p = toPicture(view);
    QPoint g(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    if (onPicture)
        g = {std::clamp(g.x(), 0, m_picture.width()), std::clamp(g.y(), 0, m_picture.height())};
    return g;
}

void ViewZoom::setPictureSize(QSize size) {
    m_picture = size;
    fit();
}

void ViewZoom::setViewSize(QSize size) {
    if (size == m_view)
        return;
    // Must be read before m_view changes, since both calls use the old view size.
    const QPointF centre = isEmpty() ? QPointF() : toPicture(viewCentre());
    m_view = size;
    if (isEmpty() || m_fitted) {
        fit();
        return;
    }
    // The limits move with the view: a 1000 x 1000 picture at 0.5 is raised to 0.8 when the view
    // grows from 400 x 400 to 800 x 800, and then counts as fitted.
    m_scale = std::clamp(m_scale, minScale(), maxScale());
    m_offset = viewCentre() - centre * m_scale;
    clampOffset();
    m_fitted = std::abs(m_scale - fitScale()) < kSameScale;
}

double ViewZoom::fitScale() const {
    if (isEmpty())
        return 1.0;
    return std::min(static_cast<double>(m_view.width()) / m_picture.width(),
                    static_cast<double>(m_view.height()) / m_picture.height());
}

double ViewZoom::minScale() const { return std::min(fitScale(), 1.0); }

double ViewZoom::maxScale() const { return std::max(kMaxScale, fitScale()); }

void ViewZoom::fit() {
    m_fitted = true;
    m_scale = fitScale();
    m_offset = QPointF();
    clampOffset();
}

void ViewZoom::actualSize() { setScale(1.0, viewCentre()); }

void ViewZoom::zoomSteps(int steps, QPointF anchor) {
    if (steps == 0 || isEmpty())
        return;
    setScale(m_scale * std::pow(kStep, steps), anchor);
}

void ViewZoom::setScale(double scale, QPointF anchor) {
    if (isEmpty())
        return;
    scale = std::clamp(scale, minScale(), maxScale());
    // Going through fit sets the exact scale and the flag, so later resizes keep the picture
    // fitted.
    if (std::abs(scale - fitScale()) < kSameScale) {
        fit();
        return;
    }
    const QPointF under = toPicture(anchor);
    m_scale = scale;
    m_fitted = false;
    // Solves toView(under) == anchor for the new scale: with offset 0 and anchor 200, going from 1
    // to 1.25 gives -50.
    m_offset = anchor - under * m_scale;
    clampOffset();
}

void ViewZoom::panBy(QPointF delta) {
    if (isEmpty())
        return;
    m_offset += delta;
    clampOffset();
}

QRectF ViewZoom::pictureInView() const {
    return {m_offset, QSizeF(m_picture.width() * m_scale, m_picture.height() * m_scale)};
}

QRectF ViewZoom::visiblePicture() const {
    if (isEmpty())
        return {};
    const QRectF view(toPicture(QPointF(0, 0)),
                      toPicture(QPointF(m_view.width(), m_view.height())));
    return view.intersected(QRectF(QPointF(0, 0), QSizeF(m_picture)));
}

void ViewZoom::clampOffset() {
    if (isEmpty()) {
        m_offset = QPointF();
        return;
    }
    m_offset.setX(clampAxis(m_offset.x(), m_picture.width() * m_scale, m_view.width()));
    m_offset.setY(clampAxis(m_offset.y(), m_picture.height() * m_scale, m_view.height()));
}

}  // namespace fs::folivue
