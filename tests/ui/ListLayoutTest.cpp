// The page list's geometry without a window: rows, parts, hit test and scroll targets.

#include "ui/ListLayout.h"

#include <gtest/gtest.h>

namespace {

using fs::ListGeometry;
using fs::ListLayout;

// The page panel's list: 290 x 502, margins 1, a 13-pixel bar, 20 x 20 check boxes and delete
// button, thumbnail rows of 170: the content is 500 pixels high.
ListGeometry panelGeometry(bool barShown = true, int itemHeight = 170) {
    ListGeometry g;
    g.client = QSize(290, 502);
    g.marginX = 1;
    g.marginY = 1;
    g.barWidth = 13;
    g.barShown = barShown;
    g.itemHeight = itemHeight;
    g.showCheckBox = true;
    g.checkPicture = QSize(20, 20);
    g.deletePictureHeight = 20;
    return g;
}

TEST(ListLayout, BarContentAndVisibleRows) {
    const ListLayout shown(panelGeometry(true), 10, 0, 0);
    EXPECT_EQ(shown.BarRect(), QRect(276, 1, 13, 500));
    EXPECT_EQ(shown.ContentRect(), QRect(1, 1, 275, 500));
    // 500 / 170 + 2 rows may be touched; five rows (0..4) are drawn, the fifth outside.
    EXPECT_EQ(shown.VisibleRowCount(), 4);
    EXPECT_EQ(shown.FirstVisibleRow(), 0);
    EXPECT_EQ(shown.LastPaintedRow(), 4);
    EXPECT_EQ(shown.RowRect(4).top(), 1 + 680);
    EXPECT_EQ(shown.TotalHeight(), 1700);

    // Without the bar the content reaches the right margin.
    const ListLayout hidden(panelGeometry(false), 2, 0, 0);
    EXPECT_EQ(hidden.ContentRect(), QRect(1, 1, 288, 500));
    EXPECT_EQ(hidden.LastPaintedRow(), 1);  // never past the last page

    // Scrolled by 200: row 1 is first, 30 pixels of it above the content.
    const ListLayout scrolled(panelGeometry(true), 10, 200, 30);
    EXPECT_EQ(scrolled.FirstVisibleRow(), 1);
    EXPECT_EQ(scrolled.RowRect(1), QRect(1, -29, 275, 170));
    EXPECT_EQ(scrolled.LastPaintedRow(), 5);
}

TEST(ListLayout, RowParts) {
    struct Case {
        const char* name;
        ListGeometry g;
        bool thumbnails;
        QRect check, thumb, thumbLeft, thumbRight, text, deleteButton;
    };
    ListGeometry noPictures = panelGeometry(true);
    noPictures.checkPicture = QSize();  // check boxes on, but no pictures loaded
    ListGeometry noBox = panelGeometry(false);
    noBox.showCheckBox = false;
    const Case cases[] = {
        {"thumbnail row with bar", panelGeometry(true), true, QRect(2, 76, 20, 20),
         QRect(26, 21, 214, 150), QRect(26, 21, 107, 150), QRect(133, 21, 107, 150),
         QRect(1, 1, 275, 20), QRect(243, 76, 20, 20)},
        {"check boxes without pictures", noPictures, true, QRect(), QRect(5, 21, 235, 150),
         QRect(5, 21, 117, 150), QRect(122, 21, 117, 150), QRect(1, 1, 275, 20),
         QRect(243, 76, 20, 20)},
        {"no check box, no bar", noBox, true, QRect(), QRect(5, 21, 256, 150),
         QRect(5, 21, 128, 150), QRect(133, 21, 128, 150), QRect(1, 1, 288, 20),
         QRect(264, 76, 20, 20)},
        {"text row", panelGeometry(true, 50), false, QRect(2, 16, 20, 20),
         QRect(26, 21, 214, 30), QRect(26, 21, 107, 30), QRect(133, 21, 107, 30),
         QRect(1, 1, 275, 50), QRect(243, 16, 20, 20)},
    };
    for (const Case& c : cases) {
        const fs::ListRowParts p = ListLayout(c.g, 3, 0, 0).Parts(0, c.thumbnails);
        EXPECT_EQ(p.row, QRect(1, 1, c.g.barShown ? 275 : 288, c.g.itemHeight)) << c.name;
        EXPECT_EQ(p.check, c.check) << c.name;
        EXPECT_EQ(p.thumb, c.thumb) << c.name;
        EXPECT_EQ(p.thumbLeft, c.thumbLeft) << c.name;
        EXPECT_EQ(p.thumbRight, c.thumbRight) << c.name;
        EXPECT_EQ(p.text, c.text) << c.name;
        EXPECT_EQ(p.deleteButton, c.deleteButton) << c.name;
    }
}

TEST(ListLayout, HitTest) {
    struct Case {
        const char* name;
        int count, scrollPos;
        QPoint pt;
        int row;
        bool inCheck, inDelete;
    };
    const Case cases[] = {
        {"first row", 10, 0, {100, 1}, 0, false, false},
        {"last pixel of the first row", 10, 0, {100, 170}, 0, false, false},
        {"second row", 10, 0, {100, 171}, 1, false, false},
        {"check box", 10, 0, {10, 85}, 0, true, false},
        {"delete button", 10, 0, {250, 85}, 0, false, true},
        {"left margin", 10, 0, {0, 50}, -1, false, false},
        {"top margin", 10, 0, {100, 0}, -1, false, false},
        {"on the scroll bar", 10, 0, {280, 50}, -1, false, false},
        {"below the content", 10, 0, {100, 501}, -1, false, false},
        {"empty space below the last row", 2, 0, {100, 400}, -1, false, false},
        {"no pages", 0, 0, {100, 50}, -1, false, false},
        {"row cut at the top", 10, 200, {100, 1}, 1, false, false},
        {"row below it", 10, 200, {100, 141}, 2, false, false},
        {"last row cut at the bottom", 10, 1100, {100, 500}, 9, false, false},
        {"delete button of the last row", 10, 1200, {250, 420}, 9, false, true},
    };
    for (const Case& c : cases) {
        const ListLayout layout(panelGeometry(true), c.count, c.scrollPos, c.scrollPos % 170);
        const int row = layout.RowAt(c.pt);
        EXPECT_EQ(row, c.row) << c.name;
        if (row < 0)
            continue;
        const fs::ListRowParts p = layout.Parts(row, true);
        EXPECT_EQ(p.check.contains(c.pt), c.inCheck) << c.name;
        EXPECT_EQ(p.deleteButton.contains(c.pt), c.inDelete) << c.name;
    }
}

TEST(ListLayout, RevealTargets) {
    struct Case {
        const char* name;
        int contentHeight, scrollPos, row;
        std::optional<int> target;
    };
    const Case cases[] = {
        // The row from 340 to 510 is cut by the bottom at 500: one 10-pixel slide.
        {"cut at the bottom", 500, 0, 2, 10},
        // At 200 the first visible row shows only its lower 140 pixels: back to its top.
        {"cut at the top", 500, 200, 1, 170},
        {"whole row", 500, 200, 2, std::nullopt},
        {"row out of view", 500, 0, 5, std::nullopt},
        // A content three rows high: the fourth row starts exactly at the bottom edge.
        {"row starting at the bottom edge", 510, 0, 3, std::nullopt},
        {"cut at the bottom of a content of whole rows", 510, 30, 3, 170},
        {"row taller than the content shows its top", 100, 200, 1, 170},
    };
    for (const Case& c : cases) {
        ListGeometry g = panelGeometry(true);
        g.client.setHeight(c.contentHeight + 2);
        const ListLayout layout(g, 10, c.scrollPos, c.scrollPos % 170);
        EXPECT_EQ(layout.RevealTarget(c.row), c.target) << c.name;
    }
}

TEST(ListLayout, EnsureVisiblePositions) {
    struct Case {
        const char* name;
        int index, count, contentHeight, scrollPos;
        std::optional<int> target;
    };
    const int h = 170;
    auto maxOf = [](int count, int content) { return std::max(0, count * h - content); };
    const Case cases[] = {
        // Ten pages, range 1700 - 500: page 5 goes to 5 x (1200 / 10).
        {"below the view, spread over the range", 5, 10, 500, 0, 600},
        {"above the view", 3, 10, 500, 1000, 360},
        {"in view", 1, 10, 500, 0, std::nullopt},
        {"first page", 0, 10, 500, 900, 0},
        {"last page", 9, 10, 500, 0, 1200},
        {"last page when all rows fit", 2, 3, 510, 0, std::nullopt},
        {"not in the list", -1, 10, 500, 900, 0},
        // 5000 pages: the spread position would be 5000 pixels above the row.
        {"long book", 4990, 5000, 500, 0, 4991 * h - 500},
        {"long book, row above the view", 2500, 5000, 500, 800000, 2501 * h - 500},
    };
    for (const Case& c : cases) {
        const auto target = fs::ensureVisiblePosition(c.index, c.count, h, c.contentHeight,
                                                      maxOf(c.count, c.contentHeight),
                                                      c.scrollPos);
        EXPECT_EQ(target, c.target) << c.name;
        if (target && c.index > 0) {
            // The row is whole in the view that results.
            EXPECT_LE(*target, c.index * h) << c.name;
            EXPECT_GE(*target + c.contentHeight, (c.index + 1) * h) << c.name;
        }
    }
}

TEST(ListLayout, WheelNotches) {
    fs::WheelSteps w;
    EXPECT_EQ(w.Add(120), 1);
    EXPECT_EQ(w.Add(-240), -2);
    EXPECT_EQ(w.Add(0), 0);  // a sideways turn
    // A touchpad's small steps add up to one notch.
    EXPECT_EQ(w.Add(40), 0);
    EXPECT_EQ(w.Add(40), 0);
    EXPECT_EQ(w.Add(40), 1);
    EXPECT_EQ(w.Add(100), 0);
    // Turning back starts afresh: the 100 already gathered does not cancel it.
    EXPECT_EQ(w.Add(-60), 0);
    EXPECT_EQ(w.Add(-60), -1);
    EXPECT_EQ(w.Add(300), 2);
    EXPECT_EQ(w.Add(-60), 0);
}

}  // namespace
