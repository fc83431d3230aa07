/*
 * Computes where a camera frame is drawn in the client area as zoom, panning and window size
 * change. A frame or client change and a zoom step both go through UpdateShowRect, which sets size
 * and position, and then ClampShowRect, which corrects the position. The show rectangle is kept
 * between calls because its current position carries the panning. The free functions convert
 * between view and picture coordinates using such a rectangle.
 */
#include "capture/CameraViewGeometry.h"

#include "ui/SkinGeometry.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace fs::camera {

// Before the first frame the size is only stored; OnFrame uses it later.
void ViewGeometry::SetClient(QSize client) {
    m_client = client;
    if (HasFrame())
        OnFrame(m_nFrameW, m_nFrameH);
}

void ViewGeometry::OnFrame(int w, int h) {
    m_nFrameW = w;
    m_nFrameH = h;
    QRect fitted;
    FitRect(0, 0, m_client.width(), m_client.height(), w, h, fitted);
    m_rcImage = toWinRect(fitted);
    UpdateShowRect();
    ClampShowRect();
}

void ViewGeometry::UpdateShowRect() {
    if (!HasFrame())
        return;
    const int cw = m_client.width(), ch = m_client.height();
    int w, h;
    if (cw >= m_nFrameW && ch >= m_nFrameH) {
        w = static_cast<int>(m_nFrameW * m_dZoom);
        h = static_cast<int>(m_nFrameH * m_dZoom);
    } else {
        QRect fitted;
        FitRect(0, 0, cw, ch, m_nFrameW, m_nFrameH, fitted);
        w = static_cast<int>(fitted.width() * m_dZoom);
        h = static_cast<int>(fitted.height() * m_dZoom);
    }
    WinRect& v = m_rcVideoShow;
    // Half the growth goes to each side. A show rectangle from 0 to 800 growing to 1600 wide
    // becomes -400 to 1200. At an unchanged size the difference is 0, so a panned position
    // survives the next frame.
    if (w > cw || h > ch) {
        v.left -= (w - v.Width()) / 2;
        v.top -= (h - v.Height()) / 2;
    } else {
        v.left = (cw - w) / 2;
        v.top = (ch - h) / 2;
    }
    v.right = v.left + w;
    v.bottom = v.top + h;
    m_dZoomApplied = m_dZoom;
}

// The first four tests pull an overhanging picture back to the edge where a gap shows: in an 800
// wide client, 50 to 1250 becomes 0 to 1200, and -500 to 700 becomes -400 to 800. The last two
// centre a picture smaller than the client and must come last, as they override the edge moves.
void ViewGeometry::ClampShowRect() {
    const WinRect c{0, 0, m_client.width(), m_client.height()};
    WinRect& v = m_rcVideoShow;
    const auto moveX = [&](int dx) { v.left += dx, v.right += dx; };
    const auto moveY = [&](int dy) { v.top += dy, v.bottom += dy; };
    if (c.left < v.left && c.right < v.right)
        moveX(c.left - v.left);
    if (c.top < v.top && c.bottom < v.bottom)
        moveY(c.top - v.top);
    if (v.right < c.right && v.left < c.left)
        moveX(c.right - v.right);
    if (v.bottom < c.bottom && v.top < c.top)
        moveY(c.bottom - v.bottom);
    if (v.Width() < c.Width())
        moveX((c.Width() - v.Width()) / 2 - v.left);
    if (v.Height() <= c.Height())
        moveY((c.Height() - v.Height()) / 2 - v.top);
}

bool ViewGeometry::ApplyZoom(double zoom) {
    zoom = std::clamp(zoom, 1.0, kMaxZoom);
    m_dZoom = zoom;
    // Compares with the factor last used for the rectangle, not with the previous m_dZoom. Exact
    // comparison works at the limits because clamping yields the same constant each time.
    if (zoom == m_dZoomApplied)
        return false;
    UpdateShowRect();
    ClampShowRect();
    return true;
}

// Steps from the current factor, not along fixed powers: 1.2^15 is about 15.41, the next step is
// capped at 16, and stepping back gives about 13.33.
bool ViewGeometry::ZoomStep(bool in) {
    return ApplyZoom(in ? std::min(m_dZoom * kZoomStep, kMaxZoom) : std::max(m_dZoom / kZoomStep, 1.0));
}

bool ViewGeometry::WheelZoom(QPoint cursor, bool in) {
    if (!HasFrame() || m_rcVideoShow.Width() <= 0 || m_rcVideoShow.Height() <= 0)
        return ZoomStep(in);
    const auto scaleOf = [&](const WinRect& v) {
        return std::min(static_cast<double>(v.Height()) / m_nFrameH, static_cast<double>(v.Width()) / m_nFrameW);
    };
    // Must be measured before UpdateShowRect replaces the rectangle. With a 1600 wide frame shown
    // from 0 to 800, the scale is 0.5 and a cursor at 400 is over picture column 800. One step in
    // makes the scale 0.6, so left becomes 400 - 480 = -80.
    const double s = scaleOf(m_rcVideoShow);
    const double x = (cursor.x() - m_rcVideoShow.left) / s;
    const double y = (cursor.y() - m_rcVideoShow.top) / s;
    const double target = in ? std::min(m_dZoom * kZoomStep, kMaxZoom) : std::max(m_dZoom / kZoomStep, 1.0);
    m_dZoom = target;
    if (target == m_dZoomApplied)
        return false;
    UpdateShowRect();
    const double s2 = scaleOf(m_rcVideoShow);
    const int w = m_rcVideoShow.Width(), h = m_rcVideoShow.Height();
    m_rcVideoShow.left = cursor.x() - static_cast<int>(x * s2);
    m_rcVideoShow.top = cursor.y() - static_cast<int>(y * s2);
    m_rcVideoShow.right = m_rcVideoShow.left + w;
    m_rcVideoShow.bottom = m_rcVideoShow.top + h;
    // Near an edge this may shift the picture away from the cursor point, since closing gaps takes
    // precedence.
    ClampShowRect();
    return true;
}

bool ViewGeometry::ZoomToSlider(int position) {
    return ApplyZoom(std::min(std::pow(kZoomStep, std::clamp(position, 0, kSliderMax)), kMaxZoom));
}

// A factor of 2 takes four divisions and 16 takes sixteen. The bound of 64 ends the loop even for
// an infinite factor.
int ViewGeometry::SliderPosForZoom(double zoom) {
    if (zoom == 1.0)
        return 0;
    float f = static_cast<float>(zoom);
    int n = 0;
    while (f > 1.0f && n < 64) {
        f /= static_cast<float>(kZoomStep);
        ++n;
    }
    return std::min(n, kSliderMax);
}

void ViewGeometry::Pan(int dx, int dy) {
    if (m_rcVideoShow.Width() < m_client.width())
        dx = 0;
    if (m_rcVideoShow.Height() < m_client.height())
        dy = 0;
    m_rcVideoShow.left += dx;
    m_rcVideoShow.right += dx;
    m_rcVideoShow.top += dy;
    m_rcVideoShow.bottom += dy;
    ClampShowRect();
}

// Zoom and client size are kept, so the next frame is shown at the same factor.
void ViewGeometry::Reset() {
    m_nFrameW = m_nFrameH = 0;
    m_rcImage = {};
    m_rcVideoShow = {};
}

// With v from -400 to 1200 and a 3200 wide picture, the scale is 2, so view columns 100 to 300
// become 1000 to 1400. The result is not clipped: a rectangle reaching outside v can give
// coordinates outside the picture.
WinRect viewRectInPicture(const WinRect& r, const WinRect& v, int w, int h) {
    if (v.Width() <= 0 || v.Height() <= 0)
        return {};
    const double sx = static_cast<double>(w) / v.Width();
    const double sy = static_cast<double>(h) / v.Height();
    return {static_cast<int>((r.left - v.left) * sx), static_cast<int>((r.top - v.top) * sy),
            static_cast<int>((r.right - v.left) * sx), static_cast<int>((r.bottom - v.top) * sy)};
}

QPoint pictureToView(double x, double y, const WinRect& v, int w, int h) {
    if (w <= 0 || h <= 0)
        return {};
    return QPoint(static_cast<int>(x * v.Width() / w + v.left), static_cast<int>(y * v.Height() / h + v.top));
}

WinRect normalisedRect(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// 450 becomes 90 and 720 becomes 0; negative angles pass unchanged.
int normaliseRotation(int degrees) { return degrees > 360 ? degrees % 360 : degrees; }

}  // namespace fs::camera
