#pragma once
// The state and rules of the skinned scroll bar, apart from any window: scroll information,
// layout of arrows, track and thumb, hit testing, line and page steps, thumb dragging and the
// auto-repeat of a held button. The bar widget (FScrollBar) feeds it mouse input and paints it.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The parts of a scroll bar (hit-test results).
enum ScrollPart {
    SP_Arrow1 = 0,
    SP_Arrow2 = 1,
    SP_Thumb = 2,
    SP_PageBefore = 5,
    SP_PageAfter = 6,
    SP_None = 7,
};

namespace fs {

constexpr unsigned SIF_RANGE = 0x1;
constexpr unsigned SIF_PAGE = 0x2;
constexpr unsigned SIF_POS = 0x4;
constexpr unsigned SIF_TRACKPOS = 0x10;
constexpr unsigned SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;

struct ScrollInfo {
    unsigned fMask = 0;
    int nMin = 0;
    int nMax = 0;
    unsigned nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

class ScrollModel {
public:
    static constexpr int kArrowLength = 13;  // arrow buttons along the bar, in pixels
    static constexpr int kLine = 5;          // one line step, in scroll units
    static constexpr int kPage = 10;         // one page step, in scroll units
    static constexpr int kMinThumb = 20;     // shortest thumb, in pixels

    explicit ScrollModel(bool vertical = true) : m_bVertical(vertical) {}

    bool IsHorizontal() const { return !m_bVertical; }
    void SetVertical(bool vertical);

    // Applies the fields named by the mask, keeps max >= min and the position in [min, max].
    bool SetScrollInfo(const ScrollInfo& si);
    void SetRange(int min, int max);
    void SetPage(unsigned page);
    int SetPos(int pos);  // returns the previous position
    int GetPos() const { return m_si.nPos; }
    int GetRangeMax() const { return m_si.nMax; }
    int GetMaxScrollPos() const { return m_si.nMax - static_cast<int>(m_si.nPage); }
    const ScrollInfo& Info() const { return m_si; }

    // Lays the parts out over a client area of this size.
    void Layout(QSize client);
    ScrollPart HitTest(QPoint pt) const;

    // What an action asks of the bar: a position to report to the owner, a repaint.
    struct Effect {
        std::optional<int> report;
        bool repaint = false;
    };

    // One scroll step (codes SB_*); every step reports the new position clamped to
    // [0, max - page]; line, page and thumb-position steps also set it on the bar.
    Effect Scroll(int code, int pos = 0);
    // A line or page towards the start, or SB_TOP when already at 0.
    Effect ScrollUp(bool page);
    // A line or page towards the end, or SB_BOTTOM when already at max - page.
    Effect ScrollDown(bool page);

    // Mouse input; the repeat timer runs while TimerOn() is true.
    Effect Press(QPoint pt);
    Effect Move(QPoint pt, bool leftDown);
    Effect Release(QPoint pt);
    Effect Leave();
    // One tick of the repeat timer with the cursor at pt (client coordinates).
    Effect Tick(QPoint cursor);
    bool TimerOn() const { return m_bTimerOn; }

    QRect Arrow1() const { return m_rcArrow1; }
    QRect Arrow2() const { return m_rcArrow2; }
    QRect Track() const { return m_rcTrack; }
    QRect Thumb() const { return m_rcThumb; }
    int ThumbLen() const { return m_nThumbLen; }
    int TrackPos() const { return m_nTrackPos; }
    int HoverPart() const { return m_nHoverPart; }
    int HoverState() const { return m_nHoverState; }
    int PressedPart() const { return m_nPressedPart; }

private:
    int TrackLength() const;
    void UpdateThumbLen();
    void UpdateThumbRect();
    int DragPosition(QPoint pt) const;
    int ClampReport(int pos) const;

    bool m_bVertical;
    ScrollInfo m_si;
    QSize m_client;
    QRect m_rcArrow1;
    QRect m_rcArrow2;
    QRect m_rcTrack;
    QRect m_rcThumb;
    int m_nThumbLen = 0;
    int m_nHoverPart = SP_None;
    int m_nHoverState = 0;
    QPoint m_ptDragStart;
    int m_nTrackPos = 0;
    int m_nPressedPart = SP_None;
    bool m_bTimerOn = false;
};

}  // namespace fs
