/*
 * Computes where the page list's rows and their parts lie, which row is under a point and where
 * scrolling should go, without touching a window. A ListLayout is a snapshot of geometry, count,
 * scroll position and strip offset; a change in any of them needs a new one. Painting range and
 * hit testing both build on FirstVisibleRow and RowRect, so they agree. ensureVisiblePosition and
 * WheelSteps stand apart and work on plain numbers.
 */
#include "ui/ListLayout.h"

#include <algorithm>

namespace fs {

namespace {

// QRect::right() and bottom() are one less than x + width and y + height; these helpers give the
// exclusive edges used throughout.
int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }
QRect fromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace

ListLayout::ListLayout(const ListGeometry& g, int count, int scrollPos, int stripOffset)
    : m_g(g), m_nCount(std::max(0, count)), m_nScrollPos(scrollPos), m_nStripOffset(stripOffset) {
    // Row height is a divisor below, so it must not be 0.
    if (m_g.itemHeight < 1)
        m_g.itemHeight = 1;
}

QRect ListLayout::BarRect() const {
    const int right = m_g.client.width() - m_g.marginX;
    return fromEdges(right - m_g.barWidth, m_g.marginY, right,
                     m_g.client.height() - m_g.marginY);
}

QRect ListLayout::ContentRect() const {
    // With a 300-pixel client, margins of 3 and a bar of 12, the bar spans 285 to 297; the content
    // ends at 285 with the bar and at 297 without.
    const int right = m_g.barShown ? BarRect().x() : m_g.client.width() - m_g.marginX;
    return fromEdges(m_g.marginX, m_g.marginY, right, m_g.client.height() - m_g.marginY);
}

int ListLayout::VisibleRowCount() const {
    return std::max(0, ContentHeight()) / m_g.itemHeight + 2;
}

int ListLayout::FirstVisibleRow() const { return std::max(0, m_nScrollPos) / m_g.itemHeight; }

int ListLayout::LastPaintedRow() const {
    // The result is inclusive, and -1 for an empty list, so a loop from FirstVisibleRow does not
    // run.
    return std::min(FirstVisibleRow() + VisibleRowCount(), m_nCount - 1);
}

QRect ListLayout::RowRect(int index) const {
    const QRect c = ContentRect();
    const int h = m_g.itemHeight;
    // At position 50 with 20-pixel rows the first row is 2 and the strip offset 10, so row 2
    // starts 10 pixels above the content.
    const int top = c.y() + (index - FirstVisibleRow()) * h - m_nStripOffset;
    return QRect(c.x(), top, c.width(), h);
}

ListRowParts ListLayout::Parts(int index, bool thumbnailMode) const {
    ListRowParts p;
    const QRect r = RowRect(index);
    const int h = m_g.itemHeight;
    p.row = r;
    if (m_g.showCheckBox && !m_g.checkPicture.isEmpty()) {
        const QSize pic = m_g.checkPicture;
        p.check = QRect(r.x() + 1, r.y() + (h - pic.height()) / 2, pic.width(), pic.height());
    }
    // The check box starts 1 pixel in, so a 16-pixel picture puts the thumbnails at 21; without
    // one they start at 4.
    const int thumbLeft = (p.check.isEmpty() ? r.x() : rightOf(p.check)) + 4;
    int thumbRight = rightOf(r) - kThumbRightGap;
    if (m_g.barShown)
        thumbRight -= kBarExtraGap;
    p.thumb = fromEdges(thumbLeft, r.y() + kTextBand, thumbRight, bottomOf(r));
    // With an odd width the last pixel column belongs to neither half.
    const int half = p.thumb.width() / 2;
    p.thumbLeft = QRect(p.thumb.x(), p.thumb.y(), half, p.thumb.height());
    p.thumbRight = QRect(p.thumb.x() + half, p.thumb.y(), half, p.thumb.height());
    p.text = thumbnailMode ? QRect(r.x(), r.y(), r.width(), kTextBand) : r;
    const int dh = m_g.deletePictureHeight;
    // Fits in the gap right of the thumbnails: of 28 pixels, 3 + 20 leave 5 to the row's edge, or
    // 13 with the bar.
    p.deleteButton = QRect(thumbRight + 3, r.y() + (h - dh) / 2, kDeleteWidth, dh);
    return p;
}

int ListLayout::RowAt(QPoint pt) const {
    // Rows cut by the content's edge reach outside it, so the point is tested against the content
    // first.
    if (m_nCount == 0 || !ContentRect().contains(pt))
        return -1;
    for (int i = FirstVisibleRow(); i <= LastPaintedRow(); ++i)
        if (RowRect(i).contains(pt))
            return i;
    return -1;
}

std::optional<int> ListLayout::RevealTarget(int index) const {
    if (index < 0 || index >= m_nCount)
        return std::nullopt;
    const int h = m_g.itemHeight;
    const int v = ContentHeight();
    const int viewTop = FirstVisibleRow() * h + m_nStripOffset;
    const int viewBottom = viewTop + v;
    const int rowTop = index * h;
    const int rowBottom = rowTop + h;
    // With 20-pixel rows, a content height of 95 and position 50, the view is 50 to 145: row 2 (40
    // to 60) gives 40, and row 7 (140 to 160) gives 65. The top edge is tested first, so a row cut
    // at both ends goes to its top.
    if (rowTop < viewTop && viewTop < rowBottom)
        return rowTop;
    // A row taller than the content stays with its top in view.
    if (rowTop < viewBottom && viewBottom < rowBottom && h <= v)
        return rowBottom - v;
    return std::nullopt;
}

std::optional<int> ensureVisiblePosition(int index, int count, int itemHeight, int contentHeight,
                                         int maxScroll, int scrollPos) {
    if (count <= 0 || itemHeight <= 0)
        return std::nullopt;
    // Tested before the first row, so a single row that fits leaves the position alone.
    if (index + 1 == count) {
        // The bottom, when there is anything to scroll.
        if (count * itemHeight > contentHeight)
            return maxScroll;
        return std::nullopt;
    }
    if (index <= 0)
        return 0;
    const int first = scrollPos / itemHeight;
    const int rows = contentHeight / itemHeight;
    // The row at first may be cut at the top, so it does not count as visible. Position 50,
    // 20-pixel rows and a height of 100 leave rows 3 to 6 alone.
    if (index > first && index < first + rows)
        return std::nullopt;
    const int spread = maxScroll / count;
    int target = index * spread;
    // The spread position drifts away from the row in long books: keep the row whole in view.
    const int rowTop = index * itemHeight;
    const int rowBottom = rowTop + itemHeight;
    // For 100 rows of 20, a height of 110 and maxScroll 1890, the spread is 18 and row 50 gets
    // 900; the view would end at 1010, short of 1020, so the target becomes 910.
    if (target > rowTop || itemHeight > contentHeight)
        target = rowTop;
    else if (target + contentHeight < rowBottom)
        target = rowBottom - contentHeight;
    return target;
}

int WheelSteps::Add(int delta) {
    // A zero delta would otherwise look like a change of direction and could drop the remainder.
    if (delta == 0)
        return 0;
    if ((delta > 0) != (m_nRest > 0) && m_nRest != 0)
        m_nRest = 0;
    m_nRest += delta;
    // Division truncates towards zero, so the remainder keeps its sign: three deltas of 50 give
    // one notch and leave 30, and -150 gives -1 and leaves -30.
    const int notches = m_nRest / kNotch;
    m_nRest -= notches * kNotch;
    return notches;
}

}  // namespace fs
