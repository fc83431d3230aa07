/*
 * Renders labels and swatches into off-screen images and checks the pixels they leave. Each widget
 * test sets colours, text or state, gives the widget a size, renders it and then probes the image.
 * The image starts transparent, so an alpha of 0 means that nothing was painted there. Solid
 * shapes are checked at exact pixels, while text is searched for by colour over an area. The rules
 * for colours, font heights and swatch boxes are also called directly, without a widget.
 */
#include "tests/ui/UiTestSupport.h"
#include "ui/ButtonRules.h"
#include "ui/FStatic.h"
#include "ui/SkinText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Whether an opaque pixel close to c lies in the area (text edges are smoothed).
bool hasColor(const QImage& img, const QRect& area, QColor c) {
    // bottom() and right() of a QRect are the last pixels inside it, hence the <=. The area must
    // lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Each channel may be off by up to 39, so dark grey 39,39,39 still counts as black and
            // 40,40,40 does not.
            if (p.alpha() > 200 && std::abs(p.red() - c.red()) < 40 &&
                std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40)
                return true;
        }
    return false;
}

TEST(FStatic, NewLabelIsBlackCentredSingleLine) {
    FStatic s;
    EXPECT_EQ(s.m_strLabel, QStringLiteral("FStatic"));
    EXPECT_EQ(s.m_clrLabel, 0u);
    EXPECT_EQ(s.m_nAlign, fs::DT_CENTER);
    EXPECT_EQ(s.m_bSingleLine, 1);
    // The width makes the two areas below tell centred text from left-aligned text: the middle 60
    // pixels must hold ink and the first 40 must not.
    s.resize(200, 30);
    const QImage img = fs::test::rendered(s);
    // Black text around the middle, nothing at the far left.
    EXPECT_TRUE(hasColor(img, QRect(70, 5, 60, 20), QColor(Qt::black)));
    EXPECT_FALSE(hasColor(img, QRect(0, 0, 40, 30), QColor(Qt::black)));
}

TEST(FStatic, BoldIsTheHeaviestWeightAndSizesAreCutToWholePoints) {
    FStatic s;
    s.SetTextFont(QStringLiteral("Tahoma"), 10.5f, true, false, false);
    ASSERT_TRUE(s.m_pFont.has_value());
    EXPECT_EQ(s.m_pFont->weight(), QFont::Black);
    // 10.5 points are cut to 10, which is 13 pixels at 96 dpi; keeping the half would give 14.
    EXPECT_EQ(s.m_pFont->pixelSize(), fs::fontPixelHeight(10, s.logicalDpiY()));
    EXPECT_EQ(s.font().pixelSize(), s.m_pFont->pixelSize());
    // Points times dpi over 72: 9 * 96 / 72 is exactly 12, and 10 * 96 / 72 = 13.33 gives 13.
    EXPECT_EQ(fs::fontPixelHeight(9, 96), 12);
    EXPECT_EQ(fs::fontPixelHeight(10, 96), 13);
}

TEST(DrawText, SingleLineEllipsisAndWordWrap) {
    QImage img(120, 80, QImage::Format_ARGB32_Premultiplied);
    const QString longText = QStringLiteral("a long label that never fits in its place");
    img.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the image is read and
        // filled again.
        QPainter p(&img);
        p.setPen(Qt::white);
        fs::DrawText(p, longText, QRect(0, 0, 120, 20),
                     fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_END_ELLIPSIS);
    }
    // One line: nothing below the line's box.
    EXPECT_FALSE(hasColor(img, QRect(0, 22, 120, 50), QColor(Qt::white)));
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setPen(Qt::white);
        fs::DrawText(p, longText, QRect(0, 0, 120, 80), fs::DT_WORDBREAK);
    }
    // Wrapped: several lines down the box.
    const int line = QFontMetrics(QFont()).height();
    // The band starts two pixels below the first line and is one line high, so ink here can only
    // come from wrapped text. The painter was given no font, which is why the default font's
    // height is used.
    EXPECT_TRUE(hasColor(img, QRect(0, line + 2, 120, line), QColor(Qt::white)));
}

TEST(ColorModeLabels, TextColourByCheckAndHover) {
    // Four different numbers in place of colours, so each result shows which argument was picked.
    const unsigned n = 1, c = 2, h = 3, ch = 4;
    EXPECT_EQ(fs::stateTextColor(false, false, n, c, h, ch), n);
    EXPECT_EQ(fs::stateTextColor(true, false, n, c, h, ch), c);
    EXPECT_EQ(fs::stateTextColor(false, true, n, c, h, ch), h);
    EXPECT_EQ(fs::stateTextColor(true, true, n, c, h, ch), ch);
}

TEST(ColorModeLabels, CheckedTabHasAThreePixelBar) {
    FStatic_ColorMode tab;
    tab.resize(80, 30);
    // The bar is expected in this colour although the mouse is not over the tab.
    tab.m_clrCheckedHover = fs::RGB(255, 0, 255);
    EXPECT_TRUE(tab.m_bRadio);
    QImage img = fs::test::rendered(tab);
    EXPECT_EQ(img.pixelColor(40, 29).alpha(), 0);
    tab.SetCheck(true);
    img = fs::test::rendered(tab);
    for (int y : {27, 28, 29})
        EXPECT_EQ(img.pixelColor(40, y), QColor(255, 0, 255)) << y;
    // Row 26 lies just above the bar, which fills the last three of the 30 rows.
    EXPECT_NE(img.pixelColor(40, 26), QColor(255, 0, 255));
    // A click only sets the check.
    QTest::mouseClick(&tab, Qt::LeftButton);
    // The tab was checked before the click, so a label that toggled would now be unchecked.
    EXPECT_TRUE(tab.GetCheck());
}

TEST(ColorModeLabels, StateColourLabelIgnoresTheCheck) {
    FStatic_withStateColor label;
    label.resize(80, 30);
    label.m_strLabel = QStringLiteral("XXXXXXXX");
    label.SetNormalColor(fs::RGB(255, 0, 0));
    label.SetHoverColor(fs::RGB(0, 255, 0));
    label.SetCheck(true);
    EXPECT_TRUE(hasColor(fs::test::rendered(label), label.rect(), QColor(255, 0, 0)));
    // Set directly, so the test does not depend on where the real mouse pointer is.
    label.m_bHover = true;
    const QImage hovered = fs::test::rendered(label);
    EXPECT_TRUE(hasColor(hovered, label.rect(), QColor(0, 255, 0)));
    // The last three rows, where a checked tab has its bar, must stay free of it although this
    // label is checked.
    EXPECT_FALSE(hasColor(hovered, QRect(0, 27, 80, 3), QColor(0, 255, 0)));
}

TEST(Swatches, SelectedOrHoveredDrawOnePixelLarger) {
    // One pixel is left free on each side: 1 to 18 of the pixels 0 to 19.
    EXPECT_EQ(fs::swatchRect(QRect(0, 0, 20, 20), false, false), QRect(1, 1, 18, 18));
    EXPECT_EQ(fs::swatchRect(QRect(0, 0, 20, 20), true, false), QRect(0, 0, 20, 20));
    EXPECT_EQ(fs::swatchRect(QRect(0, 0, 20, 20), false, true), QRect(0, 0, 20, 20));

    FClr clr;
    clr.resize(20, 20);
    clr.SetColor(fs::RGB(0, 0, 255), false);
    EXPECT_EQ(clr.GetColor(), fs::RGB(0, 0, 255));
    QImage img = fs::test::rendered(clr);
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0, 0, 255));
    // The last filled pixel is 18, since the box starts at 1 and is 18 wide.
    EXPECT_EQ(img.pixelColor(18, 18), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(19, 19).alpha(), 0);
    clr.SetColor(fs::RGB(0, 0, 255), true);
    img = fs::test::rendered(clr);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(19, 19), QColor(0, 0, 255));
}

TEST(Swatches, ShapeSwatchDrawsInsideFourMorePixels) {
    FXinZhuang shape;
    shape.resize(20, 20);
    shape.SetColor(fs::RGB(255, 0, 0), false);
    // Rectangle: 5,5 to 15,15.
    QImage img = fs::test::rendered(shape);
    EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));
    // The far edge is not painted: 14 is the last filled pixel and 15 is already empty, which
    // makes the box 10 pixels wide.
    EXPECT_EQ(img.pixelColor(14, 14), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(4, 4).alpha(), 0);
    EXPECT_EQ(img.pixelColor(15, 15).alpha(), 0);
    // Ellipse in the same box: the centre is filled, the box's corner is not.
    shape.SetShape(1);
    img = fs::test::rendered(shape);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
    // An ellipse touches its box at the middle of each side, so the corner the rectangle filled is
    // now empty.
    EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(img.pixelColor(3, 10).alpha(), 0);
}

}  // namespace
