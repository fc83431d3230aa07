/*
 * Turns a range, page and position into pixel rectangles, and mouse input back into positions.
 * Press, Move, Release and Tick hit-test the point and send steps through Scroll, which stores a
 * new position by SetPos and returns an Effect for the caller to act on. m_si.nPos is the settled
 * position, while m_nTrackPos places the thumb and departs from it during a drag. UpdateThumbLen
 * must run before UpdateThumbRect, which uses the length.
 */
#include "ui/ScrollModel.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace fs {

namespace {

// Brings v into [lo, hi]; when hi < lo the lower bound wins.
int bound(int v, int lo, int hi) {
    if (v > hi)
        v = hi;
    // Tested last for a page larger than the range: range 0..100 with page 150 gives hi = -50, and
    // the result is still 0.
    if (v < lo)
        v = lo;
    return v;
}

}  // namespace

void ScrollModel::SetVertical(bool vertical) {
    m_bVertical = vertical;
    Layout(m_client);
}

bool ScrollModel::SetScrollInfo(const ScrollInfo& si) {
    if (si.fMask & SIF_PAGE)
        m_si.nPage = si.nPage;
    if (si.fMask & SIF_POS)
        m_si.nPos = si.nPos;
    if (si.fMask & SIF_RANGE) {
        m_si.nMin = si.nMin;
        m_si.nMax = si.nMax;
    }
    if (si.fMask & SIF_TRACKPOS)
        m_si.nTrackPos = si.nTrackPos;
    if (m_si.nMax < m_si.nMin)
        m_si.nMax = m_si.nMin;
    // The limit here is nMax, not max - page: with range 0..100 and page 20, position 95 is stored
    // while the thumb stops at 80.
    m_si.nPos = bound(m_si.nPos, m_si.nMin, m_si.nMax);
    // Even a call that sets only the page puts the thumb back on the settled position, so it ends
    // any tracked offset.
    m_nTrackPos = m_si.nPos;
    UpdateThumbLen();
    UpdateThumbRect();
    return true;
}

void ScrollModel::SetRange(int min, int max) {
    ScrollInfo si;
    si.fMask = SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    SetScrollInfo(si);
}

void ScrollModel::SetPage(unsigned page) {
    ScrollInfo si;
    si.fMask = SIF_PAGE;
    si.nPage = page;
    SetScrollInfo(si);
}

int ScrollModel::SetPos(int pos) {
    const int old = m_si.nPos;
    ScrollInfo si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(si);
    return old;
}

void ScrollModel::Layout(QSize client) {
    m_client = client;
    const int w = client.width();
    const int h = client.height();
    const int a = kArrowLength;
    if (m_bVertical) {
        m_rcArrow1 = QRect(0, 0, w, a);
        m_rcArrow2 = QRect(0, h - a, w, a);
        m_rcTrack = QRect(0, a, w, h - 2 * a);
    } else {
        m_rcArrow1 = QRect(0, 0, a, h);
        m_rcArrow2 = QRect(w - a, 0, a, h);
        m_rcTrack = QRect(a, 0, w - 2 * a, h);
    }
    UpdateThumbLen();
    UpdateThumbRect();
}

int ScrollModel::TrackLength() const {
    return m_bVertical ? m_rcTrack.height() : m_rcTrack.width();
}

void ScrollModel::UpdateThumbLen() {
    const int t = std::max(0, TrackLength());
    const auto range = static_cast<std::uint32_t>(m_si.nMax - m_si.nMin);
    if (range == 0 || range <= m_si.nPage) {
        m_nThumbLen = t;
    } else if (m_si.nPage == 0) {
        m_nThumbLen = kMinThumb;
    } else {
        // On a 200-pixel track with range 0..100, page 20 gives 40 pixels; page 5 gives 10, raised
        // to kMinThumb. The product is 64-bit so that it cannot overflow before the division.
        const std::uint64_t len = static_cast<std::uint64_t>(t) * m_si.nPage / range;
        m_nThumbLen = std::max(static_cast<int>(len), kMinThumb);
    }
}

void ScrollModel::UpdateThumbRect() {
    const int maxScroll = m_si.nMax - static_cast<int>(m_si.nPage);
    m_nTrackPos = bound(m_nTrackPos, m_si.nMin, maxScroll);
    m_rcThumb = m_rcTrack;
    const int span = maxScroll - m_si.nMin;
    // When the page equals the range the thumb keeps the whole track, and the division below is
    // avoided. A larger page makes span negative, but the thumb is then as long as the track and
    // the offset is 0.
    if (span == 0)
        return;
    const int t = TrackLength();
    // With track 200, thumb 40, range 0..100 and page 20, position 40 gives 160 * 40 / 80 = 80, so
    // a vertical thumb starts at 13 + 80 = 93.
    const long long offset =
        static_cast<long long>(t - m_nThumbLen) * (m_nTrackPos - m_si.nMin) / span;
    const int start = (m_bVertical ? m_rcTrack.top() : m_rcTrack.left()) + static_cast<int>(offset);
    if (m_bVertical)
        m_rcThumb = QRect(m_rcTrack.left(), start, m_rcTrack.width(), m_nThumbLen);
    else
        m_rcThumb = QRect(start, m_rcTrack.top(), m_nThumbLen, m_rcTrack.height());
}

ScrollPart ScrollModel::HitTest(QPoint pt) const {
    if (m_rcTrack.contains(pt)) {
        if (m_rcThumb.contains(pt))
            return SP_Thumb;
        const bool before = m_bVertical ? pt.y() < m_rcThumb.top() : pt.x() < m_rcThumb.left();
        return before ? SP_PageBefore : SP_PageAfter;
    }
    if (m_rcArrow1.contains(pt))
        return SP_Arrow1;
    if (m_rcArrow2.contains(pt))
        return SP_Arrow2;
    return SP_None;
}

int ScrollModel::ClampReport(int pos) const {
    return bound(pos, 0, m_si.nMax - static_cast<int>(m_si.nPage));
}

ScrollModel::Effect ScrollModel::Scroll(int code, int pos) {
    int newPos = m_si.nPos;
    bool set = true;
    switch (code) {
    case SB_LINEUP:
        newPos = m_si.nPos - kLine;
        break;
    case SB_LINEDOWN:
        newPos = m_si.nPos + kLine;
        break;
    case SB_PAGEUP:
        newPos = m_si.nPos - kPage;
        break;
    case SB_PAGEDOWN:
        newPos = m_si.nPos + kPage;
        break;
    case SB_THUMBPOSITION:
        newPos = pos;
        break;
    case SB_THUMBTRACK:
        newPos = pos;
        // Only reported, not stored: DragPosition needs nPos to keep its value from the press.
        set = false;
        break;
    // SB_TOP and SB_BOTTOM land here: nothing moves, but the current position is still reported.
    default:
        set = false;
        break;
    }
    Effect e;
    if (set) {
        SetPos(newPos);
        e.repaint = true;
    }
    e.report = ClampReport(newPos);
    return e;
}

ScrollModel::Effect ScrollModel::ScrollUp(bool page) {
    if (m_si.nPos > 0)
        return Scroll(page ? SB_PAGEUP : SB_LINEUP);
    return Scroll(SB_TOP);
}

ScrollModel::Effect ScrollModel::ScrollDown(bool page) {
    if (m_si.nPos < GetMaxScrollPos())
        return Scroll(page ? SB_PAGEDOWN : SB_LINEDOWN);
    return Scroll(SB_BOTTOM);
}

// Works from the total distance since the press, added to the unchanged nPos, so rounding does not
// build up over many moves. With 160 free pixels and 80 units of travel, dragging 30 pixels from
// position 40 gives 40 + 80 * 30 / 160 = 55. A thumb that fills the track leaves no free pixels,
// and the position stays.
int ScrollModel::DragPosition(QPoint pt) const {
    const int d = m_bVertical ? pt.y() - m_ptDragStart.y() : pt.x() - m_ptDragStart.x();
    const int t = TrackLength();
    const int maxScroll = m_si.nMax - static_cast<int>(m_si.nPage);
    long long p = m_si.nPos;
    if (t != m_nThumbLen)
        p += static_cast<long long>(maxScroll - m_si.nMin) * d / (t - m_nThumbLen);
    p = std::clamp<long long>(p, INT_MIN, INT_MAX);
    return bound(static_cast<int>(p), m_si.nMin, maxScroll);
}

ScrollModel::Effect ScrollModel::Press(QPoint pt) {
    const ScrollPart part = HitTest(pt);
    m_nHoverPart = m_nPressedPart = part;
    m_nHoverState = 2;
    Effect e;
    switch (part) {
    case SP_Arrow1:
        e = ScrollUp(false);
        break;
    case SP_Arrow2:
        e = ScrollDown(false);
        break;
    case SP_Thumb:
        m_ptDragStart = pt;
        break;
    case SP_PageBefore:
        e = ScrollUp(true);
        break;
    case SP_PageAfter:
        e = ScrollDown(true);
        break;
    default:
        break;
    }
    // Set after the switch because ScrollUp and ScrollDown replace the whole Effect.
    e.repaint = true;
    m_bTimerOn = true;
    return e;
}

ScrollModel::Effect ScrollModel::Move(QPoint pt, bool leftDown) {
    const int part = HitTest(pt);
    const int state = leftDown ? 2 : 1;
    Effect e;
    e.repaint = part != m_nHoverPart || state != m_nHoverState;
    m_nHoverPart = part;
    m_nHoverState = state;
    if (m_nPressedPart == SP_Thumb) {
        const int p = DragPosition(pt);
        if (p != m_nTrackPos) {
            m_nTrackPos = p;
            UpdateThumbRect();
            e.report = Scroll(SB_THUMBTRACK, p).report;
            e.repaint = true;
        }
    } else if (m_nPressedPart != SP_None) {
        // Sliding off the held part pauses the repeat; m_nPressedPart is kept, so sliding back
        // resumes it.
        m_bTimerOn = part == m_nPressedPart;
    }
    return e;
}

ScrollModel::Effect ScrollModel::Release(QPoint pt) {
    m_bTimerOn = false;
    m_nHoverPart = HitTest(pt);
    m_nHoverState = 1;
    Effect e;
    // Must come before the reset below, which overwrites the tracked position being stored here.
    if (m_nPressedPart == SP_Thumb)
        e = Scroll(SB_THUMBPOSITION, m_nTrackPos);
    m_nPressedPart = SP_None;
    m_nTrackPos = m_si.nPos;
    UpdateThumbRect();
    e.repaint = true;
    return e;
}

ScrollModel::Effect ScrollModel::Leave() {
    m_nHoverPart = SP_None;
    m_nHoverState = 0;
    Effect e;
    e.repaint = true;
    return e;
}

ScrollModel::Effect ScrollModel::Tick(QPoint cursor) {
    // Each step may move the thumb, so the part under a still cursor can change: paging stops once
    // the thumb arrives beneath it.
    if (HitTest(cursor) != m_nPressedPart)
        return {};
    switch (m_nPressedPart) {
    case SP_Arrow1:
        return ScrollUp(false);
    case SP_Arrow2:
        return ScrollDown(false);
    case SP_PageBefore:
        return ScrollUp(true);
    case SP_PageAfter:
        return ScrollDown(true);
    default:
        return {};
    }
}

}  // namespace fs
