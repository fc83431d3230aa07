#include "ui/FCommonAPI.h"
#include "ui/SkinGeometry.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(CenterRect, CentresWithHalvesTruncatedTowardZero) {
    struct Case {
        QRect box;
        int w, h;
        QRect expected;  // left, top, width, height
    };
    const Case cases[] = {
        {QRect(0, 0, 21, 21), 10, 10, QRect(6, 6, 10, 10)},
        {QRect(0, 0, 20, 20), 30, 30, QRect(-4, -4, 30, 30)},  // larger: overhangs both sides
        {QRect(5, 7, 40, 40), 16, 16, QRect(17, 19, 16, 16)},
        {QRect(0, 0, 20, 12), 16, 16, QRect(2, -1, 16, 16)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenterRect(c.box, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(FitRect, FitsByTheSmallerScaleAndCentres) {
    QRect out;
    EXPECT_DOUBLE_EQ(FitRect(0, 0, 100, 100, 200, 100, out), 0.5);
    EXPECT_EQ(out, QRect(0, 25, 100, 50));

    EXPECT_DOUBLE_EQ(FitRect(0, 0, 20, 12, 16, 16, out), 0.75);
    EXPECT_EQ(out, QRect(4, 0, 12, 12));

    // Fractions are cut: 4 x 3 into 10 x 10 is 10 x 7 (7.5 cut) at top 1 (1.5 cut).
    EXPECT_DOUBLE_EQ(FitRect(0, 0, 10, 10, 4, 3, out), 2.5);
    EXPECT_EQ(out, QRect(0, 1, 10, 7));

    // A picture without pixels gives nothing to draw.
    EXPECT_DOUBLE_EQ(FitRect(10, 10, 50, 50, 0, 0, out), 0.0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(DrawImage, NaturalSizeOnlyWhenStrictlySmallerInBothDirections) {
    const QRect box(0, 0, 40, 40);
    // As large as the box: fitted (scale 1, the same rectangle).
    EXPECT_EQ(fs::imagePlacement(box, QSize(40, 40), false), QRect(0, 0, 40, 40));
    // One pixel smaller in both directions: centred at natural size.
    EXPECT_EQ(fs::imagePlacement(box, QSize(39, 39), false), QRect(0, 0, 39, 39));
    EXPECT_EQ(fs::imagePlacement(box, QSize(20, 10), false), QRect(10, 15, 20, 10));
    // Smaller in one direction only: fitted.
    EXPECT_EQ(fs::imagePlacement(box, QSize(80, 20), false), QRect(0, 15, 40, 10));
    // Always fit stretches a small picture up.
    EXPECT_EQ(fs::imagePlacement(box, QSize(20, 10), true), QRect(0, 10, 40, 20));
}

TEST(NineGrid, BottomCornersAreSquaresOfTheBottomMargin) {
    const auto pieces = fs::nineGridPieces(QSize(500, 300), QSize(400, 200), 1, 33, 1, 31, true);
    ASSERT_EQ(pieces.size(), 9u);
    // Bottom-left: the picture's 31 x 31 bottom-left square at (0, 169).
    EXPECT_EQ(pieces[3].source, QRect(0, 269, 31, 31));
    EXPECT_EQ(pieces[3].dest, QRect(0, 169, 31, 31));
    // Bottom-right: the same square size at the other corner.
    EXPECT_EQ(pieces[2].source, QRect(469, 269, 31, 31));
    EXPECT_EQ(pieces[2].dest, QRect(369, 169, 31, 31));
    // The top corners use the side margins.
    EXPECT_EQ(pieces[0].dest, QRect(0, 0, 1, 33));
    EXPECT_EQ(pieces[1].dest, QRect(399, 0, 1, 33));
    // Top edge and centre take their source one pixel short of the right margin.
    EXPECT_EQ(pieces[5].source, QRect(1, 0, 497, 33));
    EXPECT_EQ(pieces[5].dest, QRect(1, 0, 398, 33));
    EXPECT_EQ(pieces[8].source, QRect(1, 33, 497, 235));
    EXPECT_EQ(pieces[8].dest, QRect(1, 33, 398, 136));
    // The bottom edge runs between the bottom corners.
    EXPECT_EQ(pieces[7].source, QRect(31, 269, 438, 31));
    EXPECT_EQ(pieces[7].dest, QRect(31, 169, 338, 31));
    // Without the centre there are eight pieces.
    EXPECT_EQ(fs::nineGridPieces(QSize(500, 300), QSize(400, 200), 1, 33, 1, 31, false).size(), 8u);
}

TEST(NineGrid, PixelsOfAStretchedBackground) {
    // A picture with a red title band, a blue bottom band and a grey body.
    QImage pic(300, 200, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::gray);
    QPainter pp(&pic);
    pp.fillRect(0, 0, 300, 33, Qt::red);
    pp.fillRect(0, 169, 300, 31, Qt::blue);
    pp.end();

    QImage out(640, 480, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    DrawImageNineGrid(p, pic, QRect(0, 0, 640, 480), 1, 33, 1, 31, true);
    p.end();
    // The bands keep their heights at any size; only the body stretches.
    EXPECT_EQ(out.pixelColor(320, 32), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(320, 33), QColor(Qt::gray));
    EXPECT_EQ(out.pixelColor(320, 448), QColor(Qt::gray));
    EXPECT_EQ(out.pixelColor(320, 449), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(5, 470), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(635, 470), QColor(Qt::blue));
}

TEST(NineGrid1px, RightEdgeMovesTwoPixelsIn) {
    const auto pieces = fs::nineGrid1pxPieces(QSize(12, 12), QRect(10, 20, 100, 40), true);
    ASSERT_EQ(pieces.size(), 9u);
    // The right border column is at x = 107 (right 110, moved in by 2, minus the column).
    EXPECT_EQ(pieces[6].dest, QRect(107, 21, 1, 38));
    EXPECT_EQ(pieces[1].dest, QRect(107, 20, 1, 1));
    EXPECT_EQ(pieces[0].dest, QRect(10, 20, 1, 1));
    EXPECT_EQ(pieces[3].dest, QRect(10, 59, 1, 1));
    EXPECT_EQ(pieces[8].source, QRect(1, 1, 9, 9));
    EXPECT_EQ(pieces[8].dest, QRect(11, 21, 96, 38));

    QImage frame(12, 12, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::green);
    QPainter fp(&frame);
    fp.fillRect(1, 1, 10, 10, Qt::white);
    fp.end();
    QImage out(120, 70, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    // The margins passed are ignored.
    DrawImageNineGrid1px(p, frame, QRect(10, 20, 100, 40), 5, 5, 5, 5, true);
    p.end();
    EXPECT_EQ(out.pixelColor(107, 40), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(106, 40), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(108, 40), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(10, 40), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(50, 59), QColor(Qt::green));
}

TEST(FMemDC, EmptyRectangleCoversTheTargetAndControlsCopyTheirPiece) {
    QWidget dialog;
    dialog.resize(200, 100);
    FMemDC dc;
    dc.Init(&dialog);
    EXPECT_EQ(dc.m_rect, QRect(0, 0, 200, 100));
    // A picture with a distinct pixel at (30, 40).
    dc.Draw([](QPainter& p) {
        p.fillRect(QRect(0, 0, 200, 100), Qt::darkGray);
        p.fillRect(QRect(30, 40, 1, 1), Qt::magenta);
    });

    QWidget control(&dialog);
    control.setGeometry(25, 35, 20, 20);
    FCommonAPI api;
    QImage out(20, 20, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    {
        QPainter p(&out);
        api.CopyParentBk(&control, p);  // no background set: nothing copied
    }
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::black));
    api.SetParentBkDC(&dc);
    {
        QPainter p(&out);
        api.CopyParentBk(&control, p);
    }
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::darkGray));
}

}  // namespace
