#pragma once
// The page list's geometry apart from any window: the content and scroll bar rectangles, the rows
// on screen, each row's parts (check box, thumbnails, text, delete button), the row under a point,
// and where scrolling goes (the reveal of a cut row, EnsureVisible, wheel notches).
//
// Coordinates are the list's client coordinates. Rectangles follow QRect (x, y, width, height);
// a row's parts are laid out from its left edge and its right edge (x + width).
//
// The view shows the rows from the first visible row (scroll position / row height) on, moved up
// by the strip offset. At rest the strip offset is the scroll position modulo the row height, so
// the view starts at the scroll position; the reveal animation moves the strip offset alone
// and sets the position when it ends.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace fs {

// What the layout is computed from.
struct ListGeometry {
    QSize client;               // the list's client size
    int marginX = 3;            // inset of the content and the bar from the client edges
    int marginY = 3;
    int barWidth = 0;           // the vertical scroll bar's width
    bool barShown = false;      // the bar exists and is shown (all rows do not fit)
    int itemHeight = 20;        // every row, both views
    bool showCheckBox = false;
    QSize checkPicture;         // the unchecked check box picture; empty: no check boxes
    int deletePictureHeight = 0;
};

// The parts of one row.
struct ListRowParts {
    QRect row;
    QRect check;         // empty without check boxes
    QRect thumb;         // below the row's text band; right edge 28 (36 with the bar) inside
    QRect thumbLeft;     // the two halves of thumb, each thumb width / 2 wide
    QRect thumbRight;
    QRect text;          // the whole row in list view, its top 20 pixels in thumbnail view
    QRect deleteButton;  // 20 wide, right of the thumbnails, centred vertically
};

class ListLayout {
public:
    static constexpr int kTextBand = 20;      // thumbnail view: height of the row's name band
    static constexpr int kDeleteWidth = 20;
    static constexpr int kThumbRightGap = 28; // between the thumbnails' and the row's right edge
    static constexpr int kBarExtraGap = 8;    // more while the bar is shown

    ListLayout(const ListGeometry& g, int count, int scrollPos, int stripOffset);

    const ListGeometry& Geometry() const { return m_g; }
    int Count() const { return m_nCount; }

    // The bar: right = client right - marginX, width barWidth, top and bottom inset by marginY.
    QRect BarRect() const;
    // The client shrunk by the margins; its right edge is the bar's left edge while the bar shows.
    QRect ContentRect() const;
    int ContentHeight() const { return ContentRect().height(); }
    // Rows that fit in the content, plus 2 (the rows a strip of the view may touch).
    int VisibleRowCount() const;
    int FirstVisibleRow() const;
    // The last row drawn: first visible row + visible row count, not past the last page.
    int LastPaintedRow() const;
    // Height of all rows.
    int TotalHeight() const { return m_nCount * m_g.itemHeight; }

    // Row i on screen (it may reach outside the content rectangle).
    QRect RowRect(int index) const;
    ListRowParts Parts(int index, bool thumbnailMode) const;
    // The row under a client point: -1 outside the content rectangle, on empty space below the
    // last row, or without pages.
    int RowAt(QPoint pt) const;

    // The scroll position that shows a row cut by the content's top edge (its top at the content
    // top) or by its bottom edge (its bottom at the content bottom); none when the row is not cut.
    // A row taller than the content is only ever brought to the top. Computed at rest (strip
    // offset = position modulo row height).
    std::optional<int> RevealTarget(int index) const;

private:
    ListGeometry m_g;
    int m_nCount;
    int m_nScrollPos;
    int m_nStripOffset;
};

// Where EnsureVisible scrolls for row `index` of `count` rows, from `scrollPos`, with the bar's
// largest scroll position `maxScroll`; none when it leaves the position alone. The last row goes
// to the bottom (only when the rows are taller than the content), the first to the top. Another
// row above the view or below it is scrolled to index x (maxScroll / count), which spreads the
// rows over the scroll range; when that does not show the row whole, the nearest position that
// does is taken instead. A row that is not in the list (-1) goes to the top.
std::optional<int> ensureVisiblePosition(int index, int count, int itemHeight, int contentHeight,
                                         int maxScroll, int scrollPos);

// Turns wheel deltas (120 per notch) into notches: small steps of touchpads and high-resolution
// wheels add up until they make a notch; a change of direction starts afresh.
class WheelSteps {
public:
    static constexpr int kNotch = 120;
    // Positive notches turn away from the user (towards the top of the list).
    int Add(int delta);
    void Reset() { m_nRest = 0; }

private:
    int m_nRest = 0;
};

}  // namespace fs
