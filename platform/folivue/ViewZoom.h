#pragma once
// The zoom and pan of a page view: which part of the picture shows where in the view. A plain
// value the view widget keeps and tests drive without a window.
//
// Picture coordinates are pixels of the full-resolution picture, view coordinates pixels of the
// view. A view point v shows the picture point (v - offset()) / scale(). A picture narrower (or
// lower) than the view is centred in it; a larger one can be panned until its edge meets the
// view's edge, never further.

#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>

namespace fs::folivue {

class ViewZoom {
public:
    // One zoom step multiplies or divides the scale by this.
    static constexpr double kStep = 1.25;
    // The largest scale (view pixels per picture pixel), unless fitting needs more.
    static constexpr double kMaxScale = 8.0;

    // A new picture: shown fitted.
    void setPictureSize(QSize size);
    // A fitted picture stays fitted; otherwise the picture point at the view's centre stays there.
    void setViewSize(QSize size);
    QSize pictureSize() const { return m_picture; }
    QSize viewSize() const { return m_view; }
    bool isEmpty() const { return m_picture.isEmpty() || m_view.isEmpty(); }

    // The whole picture as large as the view allows, centred.
    void fit();
    // One picture pixel per view pixel, the picture point at the view's centre kept there.
    void actualSize();
    // steps > 0 zooms in, < 0 out, by kStep each; the picture point at anchor stays under it
    // unless the picture would leave its bounds.
    void zoomSteps(int steps, QPointF anchor);
    void zoomIn(QPointF anchor) { zoomSteps(1, anchor); }
    void zoomOut(QPointF anchor) { zoomSteps(-1, anchor); }
    // A scale (clamped to minScale..maxScale) about a view point.
    void setScale(double scale, QPointF anchor);
    // Moves the picture by delta view pixels, within bounds.
    void panBy(QPointF delta);

    double scale() const { return m_scale; }
    double fitScale() const;
    // Zooming out stops at the fitted scale, or at 1:1 for a picture smaller than the view.
    double minScale() const;
    double maxScale() const;
    bool isFitted() const { return m_fitted; }
    QPointF offset() const { return m_offset; }
    QPointF viewCentre() const { return {m_view.width() / 2.0, m_view.height() / 2.0}; }

    QPointF toView(QPointF picture) const { return m_offset + picture * m_scale; }
    QPointF toPicture(QPointF view) const { return (view - m_offset) / m_scale; }
    // The corner between picture pixels nearest to a view point, which the edit tools take for
    // the mouse; kept on the picture (0 to its width and height) when asked.
    QPoint toPictureGrid(QPointF view, bool onPicture = false) const;
    // A painter in view coordinates set to paint in picture pixels, clipped to the picture.
    void paintInPicture(QPainter& p) const {
        p.setClipRect(pictureInView());
        p.translate(m_offset);
        p.scale(m_scale, m_scale);
    }
    // The whole picture in view coordinates.
    QRectF pictureInView() const;
    // The part of the picture the view shows, in picture coordinates.
    QRectF visiblePicture() const;

private:
    void clampOffset();

    QSize m_picture;
    QSize m_view;
    double m_scale = 1.0;
    QPointF m_offset;
    bool m_fitted = true;
};

}  // namespace fs::folivue
