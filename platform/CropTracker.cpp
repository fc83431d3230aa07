/*
 * Moves, resizes, hit-tests and draws a crop frame held as eight points, where the corners are
 * authoritative and the edge middles are derived from them. SetRect loads points, bound and grips;
 * HitTest then turns a mouse position into a code, which selects the branch of MoveHandle that
 * moves the corners. That can leave the middles stale, so UpdateMidPoints, or Draw which calls it,
 * has to run before the next HitTest. P() indexes without a check, hence the tests for eight
 * points before it is used.
 */
#include "platform/CropTracker.h"

#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>

namespace {

// The right and bottom edges are excluded, so a rectangle of zero width or height, such as the
// empty one returned without points, is never hit.
bool contains(const fs::WinRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// The order of the list must match the Index enum, because P() finds a point by position. The
// halves truncate: left 0 and right 101 give midX 50.
void CCropTracker::CreatePoints(int left, int top, int right, int bottom) {
    RemoveAllPoints();
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    m_points = {
        {left, top, kHitTopLeft},        {midX, top, kHitTop},
        {right, top, kHitTopRight},      {right, midY, kHitRight},
        {right, bottom, kHitBottomRight}, {midX, bottom, kHitBottom},
        {left, bottom, kHitBottomLeft},  {left, midY, kHitLeft},
    };
}

// The frame is stored as given, even outside the bound; it is first pulled in when Constrain or
// Draw runs.
void CCropTracker::SetRect(const fs::WinRect& frame, const fs::WinRect& bound) {
    CreatePoints(frame.left, frame.top, frame.right, frame.bottom);
    SetBoundRect(bound);
    m_nLeftGrip = kMinGrip;
    m_nRightGrip = kMinGrip;
}

// Constrain takes the size limit from the cached width and height but the edges from m_rcBound, so
// all three have to change together.
void CCropTracker::SetBoundRect(const fs::WinRect& bound) {
    m_rcBound = bound;
    m_nBoundWidth = bound.Width();
    m_nBoundHeight = bound.Height();
}

fs::WinRect CCropTracker::GetFrameRect() const {
    if (m_points.size() != 8)
        return {};
    return {P(TL).x, P(TL).y, P(BR).x, P(BR).y};
}

// The + 1 makes the square end on the anchor's own pixel: with size 6, a right handle anchored at
// x = 100 covers 95 to 100.
fs::WinRect CCropTracker::GetHandleRect(const CCropHandlePoint& pt) const {
    const int s = m_nHandleSize;
    int left = pt.x;
    int top = pt.y;
    switch (pt.code) {
    case kHitTopLeft:
        break;
    case kHitTop:
        left = pt.x - s / 2;
        break;
    case kHitTopRight:
        left = pt.x - s + 1;
        break;
    case kHitRight:
        left = pt.x - s + 1;
        top = pt.y - s / 2 + 1;
        break;
    case kHitBottomRight:
        left = pt.x - s + 1;
        top = pt.y - s + 1;
        break;
    case kHitBottom:
        left = pt.x - s / 2 + 1;
        top = pt.y - s + 1;
        break;
    case kHitBottomLeft:
        top = pt.y - s + 1;
        break;
    case kHitLeft:
        top = pt.y - s / 2 + 1;
        break;
    default:
        break;
    }
    return {left, top, left + s, top + s};
}

// The grip value is the distance from the frame's left edge to the square's right side: left edge
// 100 and grip 30 give a square from 120 to 130.
fs::WinRect CCropTracker::GetLeftGripRect() const {
    if (m_points.size() != 8)
        return {};
    const int right = P(TL).x + m_nLeftGrip;
    const int top = P(TL).y + kGripTop;
    return {right - kGripSize, top, right, top + kGripSize};
}

fs::WinRect CCropTracker::GetRightGripRect() const {
    if (m_points.size() != 8)
        return {};
    const int left = P(TR).x - m_nRightGrip;
    const int top = P(TL).y + kGripTop;
    return {left, top, left + kGripSize, top + kGripSize};
}

// The first match wins, so where handles of a tiny frame overlap, the one stored earlier is
// returned.
int CCropTracker::HitTest(int x, int y) const {
    if (m_points.size() != 8)
        return kHitNone;
    for (const CCropHandlePoint& pt : m_points)
        if (contains(GetHandleRect(pt), x, y))
            return pt.code;
    if (contains(GetLeftGripRect(), x, y))
        return kHitLeftGrip;
    if (contains(GetRightGripRect(), x, y))
        return kHitRightGrip;
    if (contains(GetFrameRect(), x, y))
        return kHitInside;
    return kHitNone;
}

void CCropTracker::MoveHandle(int code, int dx, int dy, int x, int y) {
    if (m_points.size() != 8)
        return;
    // The frame may not get narrower than both grips together, 20 at their start values.
    const int g = m_nLeftGrip + m_nRightGrip;
    const fs::WinRect& B = m_rcBound;
    CCropHandlePoint& tl = P(TL);
    CCropHandlePoint& tr = P(TR);
    CCropHandlePoint& br = P(BR);
    CCropHandlePoint& bl = P(BL);
    // Each clamp moves both corners that share the coordinate.
    auto setLeft = [&](int v) { tl.x = bl.x = v; };
    auto setRight = [&](int v) { tr.x = br.x = v; };
    auto setTop = [&](int v) { tl.y = tr.y = v; };
    auto setBottom = [&](int v) { bl.y = br.y = v; };

    switch (code) {
    case kHitInside:
        // The middles shift too, but Constrain corrects only corners, so they can be off once the
        // frame meets a bound.
        for (CCropHandlePoint& pt : m_points) {
            pt.x += dx;
            pt.y += dy;
        }
        Constrain();
        break;
    case kHitTopLeft:
        tl.x = x;
        tl.y = y;
        bl.x = x;
        tr.y = y;
        if (tl.x + g >= tr.x)
            setLeft(tr.x - g);
        if (tl.y + kMinHeight >= bl.y)
            setTop(bl.y - kMinHeight);
        // The bound is applied after the minimum size and therefore wins. With tr.x 100 and g 20,
        // a drag to x = 95 gives 80, then 90 if the bound starts there.
        if (B.left >= tl.x)
            setLeft(B.left);
        if (B.top >= tl.y)
            setTop(B.top);
        break;
    case kHitTop:
        // The middle follows the mouse in both directions for now; UpdateMidPoints puts it back on
        // the edge.
        P(TM).x = x;
        P(TM).y = y;
        setTop(y);
        if (tr.y + kMinHeight >= bl.y)
            setTop(bl.y - kMinHeight);
        if (B.top >= tr.y)
            setTop(B.top);
        break;
    case kHitTopRight:
        tr.x = x;
        tr.y = y;
        tl.y = y;
        br.x = x;
        if (tl.x >= tr.x - g)
            setRight(tl.x + g);
        if (tr.y + kMinHeight >= bl.y)
            setTop(bl.y - kMinHeight);
        if (tr.x >= B.right)
            setRight(B.right);
        if (B.top >= tr.y)
            setTop(B.top);
        break;
    case kHitRight:
        P(RM).x = x;
        P(RM).y = y;
        setRight(x);
        if (tl.x >= tr.x - g)
            setRight(tl.x + g);
        if (tr.x >= B.right)
            setRight(B.right);
        break;
    case kHitBottomRight:
        br.x = x;
        br.y = y;
        bl.y = y;
        tr.x = x;
        if (tl.x >= tr.x - g)
            setRight(tl.x + g);
        if (tr.y + kMinHeight >= bl.y)
            setBottom(tr.y + kMinHeight);
        if (br.x >= B.right)
            setRight(B.right);
        if (br.y >= B.bottom)
            setBottom(B.bottom);
        break;
    case kHitBottom: {
        const int yy = std::max(y, tl.y + kMinHeight);
        setBottom(yy);
        P(BM).y = yy;
        if (tr.y + kMinHeight >= bl.y)
            setBottom(tr.y + kMinHeight);
        if (br.y >= B.bottom)
            setBottom(B.bottom);
        break;
    }
    case kHitBottomLeft:
        bl.x = x;
        bl.y = y;
        tl.x = x;
        br.y = y;
        if (tl.x + g >= tr.x)
            setLeft(tr.x - g);
        if (tl.y >= bl.y - kMinHeight)
            setBottom(tl.y + kMinHeight);
        if (B.left >= bl.x)
            setLeft(B.left);
        if (bl.y >= B.bottom)
            setBottom(B.bottom);
        break;
    case kHitLeft:
        P(LM).x = x;
        P(LM).y = y;
        setLeft(x);
        if (tl.x + g >= tr.x)
            setLeft(tr.x - g);
        if (B.left >= bl.x)
            setLeft(B.left);
        break;
    case kHitLeftGrip: {
        // The width limit comes after the minimum and overrides it: in a frame 100 wide with a
        // right grip of 30, dragging the left grip from 60 by 20 gives 80, cut to 70.
        m_nLeftGrip = std::max(kMinGrip, m_nLeftGrip + dx);
        const int width = tr.x - tl.x;
        if (width < m_nLeftGrip + m_nRightGrip)
            m_nLeftGrip = width - m_nRightGrip;
        break;
    }
    case kHitRightGrip: {
        // This grip is measured from the right edge, so a movement to the left (negative dx)
        // widens it.
        m_nRightGrip = std::max(kMinGrip, m_nRightGrip - dx);
        const int width = tr.x - tl.x;
        if (width < m_nLeftGrip + m_nRightGrip)
            m_nRightGrip = width - m_nLeftGrip;
        break;
    }
    default:
        break;
    }
}

// The top-left corner is not written, so left and top must be its own coordinates or the corners
// no longer form a rectangle.
void CCropTracker::SetDragRect(int left, int top, int right, int bottom) {
    if (m_points.size() != 8)
        return;
    CCropHandlePoint& tr = P(TR);
    CCropHandlePoint& br = P(BR);
    CCropHandlePoint& bl = P(BL);
    bl.x = left;
    bl.y = bottom;
    tr.x = right;
    tr.y = top;
    br.x = right;
    br.y = bottom;
    if (right >= m_rcBound.right)
        br.x = tr.x = m_rcBound.right;
    if (br.y >= m_rcBound.bottom)
        br.y = bl.y = m_rcBound.bottom;
}

void CCropTracker::UpdateMidPoints() {
    if (m_points.size() != 8)
        return;
    P(TM).x = (P(TL).x + P(TR).x) / 2;
    P(TM).y = P(TL).y;
    P(RM).x = P(TR).x;
    P(RM).y = (P(TR).y + P(BR).y) / 2;
    P(BM).x = (P(BL).x + P(BR).x) / 2;
    P(BM).y = P(BR).y;
    P(LM).x = P(TL).x;
    P(LM).y = (P(TL).y + P(BL).y) / 2;
}

// Needs SetBoundRect first: the cached bound size starts at 0, which would collapse the frame.
void CCropTracker::Constrain() {
    if (m_points.size() != 8)
        return;
    CCropHandlePoint& tl = P(TL);
    CCropHandlePoint& tr = P(TR);
    CCropHandlePoint& br = P(BR);
    CCropHandlePoint& bl = P(BL);
    const fs::WinRect& B = m_rcBound;

    // Taken before any corner moves, as the size to keep while sliding. The cap makes an oversized
    // frame fill the bound instead of sticking out on the far side.
    const int w = std::min(tr.x - tl.x, m_nBoundWidth);
    const int h = std::min(bl.y - tl.y, m_nBoundHeight);

    // Grips of a narrow frame.
    if (w < m_nLeftGrip) {
        // When neither grip fits, they share the width: w = 5 with grips of 10 gives 2 and 2. The
        // reduced values remain when the frame widens again.
        if (w < m_nRightGrip)
            m_nLeftGrip = m_nRightGrip = w / 2;
        else
            m_nLeftGrip = w - m_nRightGrip;
    } else if (w < m_nRightGrip) {
        m_nRightGrip = w - m_nLeftGrip;
    }

    // Grips that fit singly but not together push the left edge outwards: 20 and 20 in a width of
    // 30 move it by 10.
    const int g = m_nLeftGrip + m_nRightGrip;
    if (tl.x + g >= tr.x)
        tl.x = bl.x = tr.x - g;
    if (tl.y + kMinHeight >= bl.y)
        tl.y = tr.y = bl.y - kMinHeight;

    // Against a bound the frame keeps its size and slides along it.
    if (tl.x < B.left || bl.x < B.left) {
        tl.x = bl.x = B.left;
        tr.x = br.x = B.left + w;
    }
    // For a bound from 0 to 100, a frame from 90 to 130 becomes 60 to 100.
    if (tr.x > B.right || br.x > B.right) {
        tr.x = br.x = B.right;
        tl.x = bl.x = B.right - w;
    }
    if (tl.y < B.top || tr.y < B.top) {
        tl.y = tr.y = B.top;
        bl.y = br.y = B.top + h;
    }
    if (bl.y > B.bottom || br.y > B.bottom) {
        bl.y = br.y = B.bottom;
        tl.y = tr.y = B.bottom - h;
    }
}

void CCropTracker::Draw(QPainter* dc, float zoom) {
    if (!dc)
        return;
    // Constrain moves corners only, so the middles have to be computed after it.
    Constrain();
    UpdateMidPoints();
    if (m_points.size() != 8)
        return;
    // 1 / zoom pixels, truncated, at least 1 (and a sane upper end for tiny zoom factors).
    int width = 1;
    // Zoom 0.25 gives 4 and zoom 2 gives 1. Clamping before the cast keeps a huge quotient within
    // int range; a zoom of 0 or less keeps width 1.
    if (zoom > 0.0f)
        width = static_cast<int>(std::clamp(1.0f / zoom, 1.0f, 64.0f));
    dc->save();
    dc->setPen(QPen(QColor(0x00, 0xFF, 0x00), width));
    dc->setBrush(Qt::NoBrush);
    // The first corner is repeated because a polyline does not close itself.
    const QPoint outline[] = {
        {P(TL).x, P(TL).y}, {P(TR).x, P(TR).y}, {P(BR).x, P(BR).y},
        {P(BL).x, P(BL).y}, {P(TL).x, P(TL).y},
    };
    dc->drawPolyline(outline, 5);
    dc->restore();
}
