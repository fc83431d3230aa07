/*
 * These tests check how a tree's scroll bar is cut into skin pieces and how the skins lie over the
 * real bars. The piece tests are pure arithmetic on TreeBarInfo, while the last one shows a real
 * CScrollBarTree and waits for its layout before comparing geometry.
 */
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBarTree.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

// Indexes the pieces by id, so tests need not know their order. An id given twice would keep only
// its last rectangle.
std::map<int, QRect> pieces(bool vertical, const fs::TreeBarInfo& info) {
    std::map<int, QRect> out;
    for (const fs::TreeBarPiece& p : fs::treeBarPieces(vertical, info, fs::treeBarBitmapSize))
        out[p.id] = p.rect;
    return out;
}

TEST(TreeBarPieces, VerticalBarWithThumb) {
    // The thumb runs from 40 up to, but not including, 90. Its 4-pixel ends leave 44 to 86 for the
    // middle, and the 8-pixel grip is centred at 40 + (50 - 8) / 2 = 61.
    fs::TreeBarInfo info{QSize(17, 200), 17, 17, 40, 90};
    auto p = pieces(true, info);
    EXPECT_EQ(p.at(fs::kTreeVArrowUp), QRect(0, 0, 17, 17));
    EXPECT_EQ(p.at(fs::kTreeVArrowDown), QRect(0, 183, 17, 17));
    EXPECT_EQ(p.at(fs::kTreeVTrack), QRect(0, 17, 17, 166));
    EXPECT_EQ(p.at(fs::kTreeVThumbTop), QRect(0, 40, 17, 4));
    EXPECT_EQ(p.at(fs::kTreeVThumbMiddle), QRect(0, 44, 17, 42));
    EXPECT_EQ(p.at(fs::kTreeVThumbBottom), QRect(0, 86, 17, 4));
    EXPECT_EQ(p.at(fs::kTreeVGrip), QRect(0, 61, 17, 8));
}

TEST(TreeBarPieces, ShortBarsLoseTheThumbAndShareTheArrows) {
    // 45 pixels: arrows and track, no thumb.
    auto p = pieces(true, fs::TreeBarInfo{QSize(17, 45), 17, 17, 17, 28});
    EXPECT_EQ(p.size(), 3u);
    EXPECT_EQ(p.count(fs::kTreeVThumbTop), 0u);
    // Shorter than two arrows: two arrows of (height - 1) / 2.
    p = pieces(true, fs::TreeBarInfo{QSize(17, 30), 17, 17, 0, 0});
    // (30 - 1) / 2 is cut to 14, so the second arrow starts at 30 - 14 = 16 and 2 pixels of track
    // stay between them.
    EXPECT_EQ(p.at(fs::kTreeVArrowUp), QRect(0, 0, 17, 14));
    EXPECT_EQ(p.at(fs::kTreeVArrowDown), QRect(0, 16, 17, 14));
    EXPECT_EQ(p.at(fs::kTreeVTrack), QRect(0, 14, 17, 2));
}

TEST(TreeBarPieces, HorizontalBarIsTheVerticalTurned) {
    // The same numbers as in the vertical test, so each rectangle has x and y, and width and
    // height, exchanged.
    auto p = pieces(false, fs::TreeBarInfo{QSize(200, 17), 17, 17, 40, 90});
    EXPECT_EQ(p.at(fs::kTreeHArrowLeft), QRect(0, 0, 17, 17));
    EXPECT_EQ(p.at(fs::kTreeHArrowRight), QRect(183, 0, 17, 17));
    EXPECT_EQ(p.at(fs::kTreeHTrack), QRect(17, 0, 166, 17));
    EXPECT_EQ(p.at(fs::kTreeHThumbLeft), QRect(40, 0, 4, 17));
    EXPECT_EQ(p.at(fs::kTreeHThumbMiddle), QRect(44, 0, 42, 17));
    EXPECT_EQ(p.at(fs::kTreeHThumbRight), QRect(86, 0, 4, 17));
    EXPECT_EQ(p.at(fs::kTreeHGrip), QRect(61, 0, 8, 17));
}

TEST(CScrollBarTree, SkinsLieOverTheVisibleBarsAndLetTheMouseThrough) {
    fs::test::useBuiltResources();
    // The tree inside a panel, filled before the panel is shown.
    QWidget panel;
    panel.resize(200, 160);
    // The panel owns the tree and deletes it, hence the plain new.
    auto* treePtr = new CScrollBarTree(&panel);
    CScrollBarTree& tree = *treePtr;
    tree.setGeometry(10, 10, 160, 120);
    tree.setStyleSheet(QStringLiteral("QTreeWidget { background: #464646; color: white; }"));
    for (int i = 0; i < 40; ++i)
        new QTreeWidgetItem(&tree, {QStringLiteral("A long book title number %1 of the library").arg(i)});
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QScrollBar* v = tree.verticalScrollBar();
    // The skin is a child of the tree, but Qt keeps the bar inside a container widget, so its
    // position must be mapped to tree coordinates before comparing.
    const auto skinOverBar = [&] {
        return v->isVisible() && tree.m_sbVert.isVisible() &&
               tree.m_sbVert.geometry() == QRect(v->mapTo(&tree, QPoint(0, 0)), v->size());
    };
    // The tree lays out its bars once its items are counted: wait for that, not for a time.
    ASSERT_TRUE(fs::test::waitUntil(skinOverBar));
    EXPECT_EQ(tree.m_sbVert.parentWidget(), &tree);
    // Clicks have to pass through the skin to the real bar beneath.
    EXPECT_TRUE(tree.m_sbVert.testAttribute(Qt::WA_TransparentForMouseEvents));
    // No part of the scroll area lies above the skin.
    const QObjectList kids = tree.children();
    // Later children are stacked higher, so only the other skin may follow this one.
    for (qsizetype i = kids.indexOf(&tree.m_sbVert) + 1; i < kids.size(); ++i)
        EXPECT_EQ(kids[i], &tree.m_sbHorz) << qPrintable(kids[i]->objectName());
    // The skin is painted.
    const QImage img = fs::test::rendered(tree.m_sbVert);
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2).alpha(), 255);

    // When the bar goes, its skin goes.
    tree.clear();
    // The bar hides only with a later layout, so this waits. The skin gets no wait of its own and
    // must be hidden by then.
    EXPECT_TRUE(fs::test::waitUntil([&] { return !v->isVisible(); }));
    EXPECT_FALSE(tree.m_sbVert.isVisible());
    EXPECT_FALSE(CScrollBarEx().Attach(nullptr, fs::SB_VERT));
    CScrollBarEx other;
    EXPECT_FALSE(other.Attach(&tree, 5));
}

}  // namespace
