/*
 * Turns a SkinEntry into a finished picture. paint() picks a painter by the entry's kind; the
 * painter creates an image of the entry's size, chooses colours from its state, draws the plate or
 * shape first and usually puts the glyph on top through drawGlyph(). Related kinds share a painter
 * and differ by a flag. Buttons and marks start from a transparent image, while scroll bars, the
 * splash and the loading frames are opaque. Nothing is kept between calls, so entries can be
 * painted in any order; loadingFrames() can also be called directly for a whole animation.
 */
#include "tools/skingen/Painters.h"

#include "tools/skingen/Glyphs.h"
#include "ui/SkinPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>

namespace fs::skin {

namespace {

// Replaces the alpha rather than scaling it, on a copy, so the shared palette constants stay as
// they are.
QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// Blends each channel, alpha included: t = 0 gives a and t = 1 gives b. Keep t within 0 to 1,
// because fromRgbF() expects channels in that range; loadingFrames() clamps it for this reason.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

const QColor kAccentLight{0x6f, 0xe3, 0x9a};
const QColor kPlate{0x5a, 0x5a, 0x5a};
const QColor kPlateBorder{0x6e, 0x6e, 0x6e};

QImage blank(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything translucent is
    // painted on it.
    img.fill(Qt::transparent);
    return img;
}

// The offsets may be half pixels: a side of 16 in a width of 33 starts at 8.5.
QRectF centredBox(QSizeF outer, double side) {
    return QRectF((outer.width() - side) / 2.0, (outer.height() - side) / 2.0, side, side);
}

// The glyph colour of a state.
QColor glyphColor(State s) {
    switch (s) {
    case State::Hover:
    case State::SelHover:
        return kText;
    case State::Down:
        return kAccentLight;
    case State::Disabled:
        return kGlyphDisabled;
    case State::Sel:
        return kAccentLight;
    case State::SelDisabled:
        // 55 % accent and 45 % window background, so a chosen but disabled button still shows its
        // green tint.
        return mix(kAccent, kWindowBackground, 0.45);
    case State::Normal:
        break;
    }
    return kGlyph;
}

void roundPlate(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A fully transparent border means no pen at all. Callers pass rectangles inset by half a
    // pixel, so that the 1-pixel pen is centred on the outermost pixels: in a picture 40 wide it
    // runs from 0.5 to 39.5 and fills columns 0 and 39 without blur.
    p.setPen(border.alpha() ? QPen(border, 1.0) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// ---- buttons ---------------------------------------------------------------------------------

QImage iconButton(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    const QRectF tile(0.5, 0.5, e.size.width() - 1.0, e.size.height() - 1.0);
    const double radius = std::min(e.size.width(), e.size.height()) * 0.18;
    // Normal and Disabled have no case here: they get no plate, only the glyph, so the background
    // shows through.
    switch (e.state) {
    case State::Hover:
        roundPlate(p, tile, radius, alpha(Qt::white, 34), alpha(Qt::white, 46));
        break;
    case State::Down:
        roundPlate(p, tile, radius, alpha(Qt::black, 72), alpha(kAccent, 200));
        break;
    case State::Sel:
        roundPlate(p, tile, radius, alpha(kAccent, 56), alpha(kAccent, 220));
        break;
    case State::SelHover:
        roundPlate(p, tile, radius, alpha(kAccent, 96), kAccentLight);
        break;
    case State::SelDisabled:
        roundPlate(p, tile, radius, alpha(kAccent, 28), QColor(Qt::transparent));
        break;
    default:
        break;
    }
    // Sizes follow the shorter side, so an oblong button keeps a square glyph. For 50 x 60 the
    // glyph box is 36 and the corner radius 9.
    const double side = std::min(e.size.width(), e.size.height()) * 0.72;
    QRectF box = centredBox(e.size, side);
    // The glyph moves down a little with the press; the plate stays where it is.
    if (e.state == State::Down)
        box.translate(0, 0.5);
    drawGlyph(p, e.glyph, box, glyphColor(e.state));
    return img;
}

QImage captionButton(const SkinEntry& e, bool close) {
    QImage img = blank(e.size);
    QPainter p(&img);
    const QRect all(QPoint(0, 0), e.size);
    QColor glyph = QColor(0xd6, 0xd6, 0xd6);
    if (e.state == State::Hover) {
        // The fill covers the whole picture, corners included, so neighbouring caption buttons
        // meet without a gap. The close button turns red instead of light grey.
        p.fillRect(all, close ? kDanger : alpha(Qt::white, 30));
        glyph = kText;
    } else if (e.state == State::Down) {
        p.fillRect(all, close ? QColor(0x9e, 0x2e, 0x2e) : alpha(Qt::black, 60));
        glyph = close ? kText : kAccentLight;
    }
    // The box is 16 pixels whatever the button's size, so glyphs match across caption buttons of
    // different widths.
    drawGlyph(p, e.glyph, centredBox(e.size, 16), glyph, 1.1);
    return img;
}

QImage roundButton(const SkinEntry& e, bool neutral) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel of room on each side holds the outer half of the 1.2-pixel border, which would
    // otherwise be cut off.
    const QRectF disc(1, 1, e.size.width() - 2.0, e.size.height() - 2.0);
    QColor top, bottom, border, glyph = kText;
    switch (e.state) {
    case State::Hover:
        top = neutral ? QColor(0x78, 0x78, 0x78) : QColor(0x62, 0xe2, 0x90);
        bottom = neutral ? QColor(0x5e, 0x5e, 0x5e) : QColor(0x34, 0xaa, 0x60);
        border = neutral ? QColor(0x8c, 0x8c, 0x8c) : QColor(0x7c, 0xea, 0xa6);
        break;
    // Down and Disabled ignore neutral: a grey button also turns green while pressed.
    case State::Down:
        top = QColor(0x2b, 0x9a, 0x53);
        bottom = QColor(0x22, 0x7e, 0x45);
        border = QColor(0x18, 0x5e, 0x31);
        break;
    case State::Disabled:
        top = QColor(0x62, 0x62, 0x62);
        bottom = QColor(0x52, 0x52, 0x52);
        border = QColor(0x44, 0x44, 0x44);
        glyph = QColor(0x94, 0x94, 0x94);
        break;
    default:
        top = neutral ? QColor(0x6a, 0x6a, 0x6a) : QColor(0x4c, 0xd4, 0x7c);
        bottom = neutral ? QColor(0x52, 0x52, 0x52) : QColor(0x2b, 0x9a, 0x53);
        border = neutral ? QColor(0x3a, 0x3a, 0x3a) : QColor(0x1d, 0x6e, 0x3a);
        break;
    }
    QLinearGradient grad(disc.topLeft(), disc.bottomLeft());
    grad.setColorAt(0, top);
    grad.setColorAt(1, bottom);
    p.setPen(QPen(border, 1.2));
    p.setBrush(grad);
    p.drawEllipse(disc);
    // A pressed or disabled disc gets no highlight, which makes it look flat.
    if (e.state != State::Down && e.state != State::Disabled) {
        // A soft highlight on the upper half.
        QRectF gloss = disc.adjusted(disc.width() * 0.16, disc.height() * 0.06,
                                     -disc.width() * 0.16, -disc.height() * 0.5);
        QLinearGradient g2(gloss.topLeft(), gloss.bottomLeft());
        g2.setColorAt(0, alpha(Qt::white, neutral ? 34 : 52));
        g2.setColorAt(1, alpha(Qt::white, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g2);
        p.drawEllipse(gloss);
    }
    QRectF box = centredBox(e.size, e.size.width() * 0.5);
    if (e.state == State::Down)
        box.translate(0, 1);
    drawGlyph(p, e.glyph, box, glyph, 1.1);
    return img;
}

QImage textPlate(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, e.size.width() - 1.0, e.size.height() - 1.0);
    // Every state other than these two shares the grey plate.
    const bool lit = e.state == State::Sel || e.state == State::SelHover;
    // A lit plate under the mouse is lighter, never grey: grey reads as disabled.
    const bool bright = e.state == State::SelHover;
    QLinearGradient grad(r.topLeft(), r.bottomLeft());
    grad.setColorAt(0, bright ? QColor(0x5e, 0xda, 0x8a)
                              : lit ? QColor(0x48, 0xc8, 0x75) : QColor(0x66, 0x66, 0x66));
    grad.setColorAt(1, bright ? QColor(0x3c, 0xb0, 0x66)
                              : lit ? QColor(0x2e, 0x9c, 0x55) : QColor(0x55, 0x55, 0x55));
    p.setPen(QPen(lit ? QColor(0x62, 0xdc, 0x8e) : QColor(0x76, 0x76, 0x76), 1));
    p.setBrush(grad);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(QPen(alpha(Qt::white, lit ? 70 : 36), 1));
    // A highlight on the second pixel row, just inside the border. It stops 4 pixels from each
    // side, the corner radius, so that it does not cross the rounded corners.
    p.drawLine(QPointF(4, 1.5), QPointF(e.size.width() - 4.0, 1.5));
    return img;
}

QImage mark(const SkinEntry& e, bool radio) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is scaled from the width, so the picture is expected to be square.
    const double s = e.size.width();
    const QRectF box(1.5, 1.5, s - 3, s - 3);
    const bool checked = e.state == State::Sel || e.state == State::SelHover;
    QColor border = QColor(0xa0, 0xa0, 0xa0);
    QColor fill = QColor(0x3a, 0x3a, 0x3a);
    if (e.state == State::Hover) {
        border = kText;
        fill = QColor(0x46, 0x46, 0x46);
    } else if (e.state == State::Disabled) {
        border = QColor(0x68, 0x68, 0x68);
        fill = QColor(0x40, 0x40, 0x40);
    } else if (checked) {
        border = e.state == State::SelHover ? kAccentLight : kAccent;
        // A checked radio button keeps its dark fill, because its mark is the green dot drawn
        // below; a check box is filled with green and gets a tick.
        fill = radio ? QColor(0x3a, 0x3a, 0x3a)
                     : (e.state == State::SelHover ? QColor(0x4a, 0xd6, 0x7c) : kAccent);
    }
    p.setPen(QPen(border, s >= 20 ? 1.5 : 1.2));
    p.setBrush(fill);
    if (radio) {
        p.drawEllipse(box);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(e.state == State::SelHover ? kAccentLight : kAccent);
            // For a picture 20 wide the dot has a radius of 4.4 inside a ring 17 across.
            p.drawEllipse(QPointF(s / 2, s / 2), s * 0.22, s * 0.22);
        }
    } else {
        p.drawRoundedRect(box, s * 0.16, s * 0.16);
        if (checked) {
            QPainterPath tick;
            // The points are fractions of the size: at 20 pixels the tick runs from (5.4, 10.4)
            // down to (8.6, 13.6) and up to (14.8, 6.8).
            tick.moveTo(s * 0.27, s * 0.52);
            tick.lineTo(s * 0.43, s * 0.68);
            tick.lineTo(s * 0.74, s * 0.34);
            p.setPen(QPen(kText, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    return img;
}

QImage modeTile(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    const QRectF r(0.5, 0.5, e.size.width() - 1.0, e.size.height() - 1.0);
    QColor fill(0x55, 0x55, 0x55), border(0x6a, 0x6a, 0x6a);
    switch (e.state) {
    case State::Hover:
        fill = QColor(0x60, 0x60, 0x60);
        border = QColor(0x8a, 0x8a, 0x8a);
        break;
    case State::Sel:
        fill = QColor(0x3b, 0x5e, 0x47);
        border = kAccent;
        break;
    case State::SelHover:
        fill = QColor(0x42, 0x6e, 0x50);
        border = kAccentLight;
        break;
    case State::Disabled:
        fill = QColor(0x4c, 0x4c, 0x4c);
        border = QColor(0x58, 0x58, 0x58);
        break;
    // Down keeps the normal plate; only its glyph changes, through glyphColor().
    default:
        break;
    }
    roundPlate(p, r, 6, fill, border);
    const double side = 26;
    // The glyph is centred across but fixed 6 pixels from the top, so the plate below y = 32 stays
    // empty.
    drawGlyph(p, e.glyph, QRectF((e.size.width() - side) / 2.0, 6, side, side),
              glyphColor(e.state));
    return img;
}

QImage showMode(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Any glyph other than PageLeft marks the right page.
    const bool left = e.glyph == Glyph::PageLeft;
    // Fixed coordinates that do not scale: with the pen's outer half the two pages need a picture
    // of at least 26 x 20 pixels.
    const QRectF lp(3.5, 3.5, 10, 15);
    const QRectF rp(14.5, 3.5, 10, 15);
    QColor outline(0xbd, 0xbd, 0xbd), fill(Qt::transparent);
    switch (e.state) {
    case State::Hover:
        outline = kText;
        fill = alpha(Qt::white, 70);
        break;
    case State::Sel:
        outline = kAccent;
        fill = kAccent;
        break;
    case State::SelHover:
        outline = kText;
        fill = kAccentLight;
        break;
    case State::Disabled:
        outline = QColor(0x6a, 0x6a, 0x6a);
        break;
    default:
        break;
    }
    p.setPen(QPen(outline, 1.2));
    p.setBrush(Qt::NoBrush);
    // The other page is always an outline; only the chosen one takes the fill, which stays
    // transparent in the Normal and Disabled states.
    p.drawRoundedRect(left ? rp : lp, 1.5, 1.5);
    p.setBrush(fill);
    p.drawRoundedRect(left ? lp : rp, 1.5, 1.5);
    return img;
}

QImage sideTab(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    const QRectF r(0.5, 0.5, e.size.width() - 1.0, e.size.height() - 1.0);
    QColor fill = kPlate, border = kPlateBorder, glyph = kGlyph;
    if (e.state == State::Hover) {
        fill = QColor(0x6a, 0x6a, 0x6a);
        border = QColor(0x8a, 0x8a, 0x8a);
        glyph = kText;
    } else if (e.state == State::Disabled) {
        fill = QColor(0x4c, 0x4c, 0x4c);
        border = QColor(0x56, 0x56, 0x56);
        glyph = kGlyphDisabled;
    }
    roundPlate(p, r, 4, fill, border);
    // A fixed 12-pixel glyph with a heavier stroke, since thin lines would fade at this size.
    drawGlyph(p, e.glyph, centredBox(e.size, 12), glyph, 1.3);
    return img;
}

QImage viewTab(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = e.size.width(), h = e.size.height();
    QPainterPath tab;
    // The path starts and ends at the bottom edge and is left open. The brush still fills it as if
    // closed, but the pen draws no line along the bottom, so the tab runs into what lies below it.
    tab.moveTo(0.5, h);
    tab.lineTo(0.5, 6.5);
    tab.quadTo(0.5, 0.5, 6.5, 0.5);
    tab.lineTo(w - 6.5, 0.5);
    tab.quadTo(w - 0.5, 0.5, w - 0.5, 6.5);
    tab.lineTo(w - 0.5, h);
    QColor fill = kPlate, border = kPlateBorder, glyph = kGlyph;
    if (e.state == State::Hover) {
        fill = QColor(0x68, 0x68, 0x68);
        border = QColor(0x8a, 0x8a, 0x8a);
        glyph = kText;
    } else if (e.state == State::Down) {
        fill = kAccentDark;
        border = kAccent;
        glyph = kText;
    } else if (e.state == State::Disabled) {
        fill = QColor(0x4c, 0x4c, 0x4c);
        border = QColor(0x56, 0x56, 0x56);
        glyph = kGlyphDisabled;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawPath(tab);
    drawGlyph(p, e.glyph, centredBox(e.size, 18), glyph);
    return img;
}

QImage rowButton(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The glyph decides the meaning of the colour: a cross turns red under the mouse, other glyphs
    // turn green.
    const bool danger = e.glyph == Glyph::Cross || e.glyph == Glyph::Close;
    QColor fill = alpha(Qt::black, 80), glyph = QColor(0xd8, 0xd8, 0xd8);
    switch (e.state) {
    case State::Hover:
        fill = danger ? kDanger : kAccent;
        glyph = kText;
        break;
    case State::Down:
        fill = danger ? QColor(0x9e, 0x2e, 0x2e) : kAccentDark;
        glyph = kText;
        break;
    case State::Disabled:
        fill = alpha(Qt::black, 40);
        glyph = kGlyphDisabled;
        break;
    default:
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, e.size.width() - 2.0, e.size.height() - 2.0));
    drawGlyph(p, e.glyph, centredBox(e.size, e.size.width() * 0.62), glyph, 1.25);
    return img;
}

// ---- lists, separators, scroll bars ------------------------------------------------------------

QImage rowFrame(const SkinEntry& e) {
    // The centre is see-through: the row's check box is drawn before its frame.
    QImage img = blank(e.size);
    QColor fill = alpha(Qt::white, 10), border(0x5e, 0x5e, 0x5e);
    if (e.state == State::Hover) {
        fill = alpha(Qt::white, 22);
        border = QColor(0x7a, 0x7a, 0x7a);
    } else if (e.state == State::Sel) {
        fill = alpha(kAccent, 60);
        border = kAccent;
    }
    QPainter p(&img);
    p.fillRect(img.rect(), border);
    // The border colour has just filled the whole picture. Source mode replaces it inside with the
    // translucent fill; the default mode would blend the fill over it and leave the centre opaque.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(1, 1, e.size.width() - 2, e.size.height() - 2), fill);
    return img;
}

QImage splitLine(const SkinEntry& e, bool horizontal) {
    QImage img = blank(e.size);
    const int len = horizontal ? e.size.width() : e.size.height();
    // Length in pixels of the fade at each end.
    const int fade = horizontal ? 24 : 4;
    for (int i = 0; i < len; ++i) {
        // The smallest of full strength and the distances to both ends, taken at the pixel's
        // centre. With a fade of 4 the first pixels get 0.125, 0.375, 0.625 and 0.875, so alphas
        // 31, 95, 159 and 223, then 255; the far end mirrors this.
        const double a = std::min({1.0, (i + 0.5) / fade, (len - i - 0.5) / fade});
        const QColor dark = alpha(QColor(0x2e, 0x2e, 0x2e), int(255 * a));
        const QColor light = alpha(QColor(0x60, 0x60, 0x60), int(255 * a));
        if (horizontal) {
            // A dark and a light line side by side look like a groove. The picture must be at
            // least 2 pixels thick for both.
            img.setPixelColor(i, 0, dark);
            img.setPixelColor(i, 1, light);
        } else {
            img.setPixelColor(0, i, dark);
            img.setPixelColor(1, i, light);
        }
    }
    return img;
}

const QColor kTrack{0x3c, 0x3c, 0x3c};

// One arrow cell of a scroll bar (row 0 normal, 1 hover, 2 pressed).
void arrowCell(QPainter& p, const QRect& cell, int row, bool up, bool vertical) {
    // row indexes these arrays directly, so it must be 0, 1 or 2.
    const QColor fills[3] = {QColor(0x4a, 0x4a, 0x4a), QColor(0x5c, 0x5c, 0x5c), kAccentDark};
    const QColor marks[3] = {QColor(0xc8, 0xc8, 0xc8), kText, kText};
    p.fillRect(cell, fills[row]);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(marks[row]);
    const QPointF c = QRectF(cell).center();
    // The triangle is sized from the shorter side: in a 16 x 16 cell h is 3.52, which makes it
    // about 11 wide and 6 high.
    const double h = std::min(cell.width(), cell.height()) * 0.22;
    QPolygonF tri;
    if (vertical) {
        // d is the direction of the tip along the axis. With up set it is -1: the base lies below
        // the centre and the tip above it. In a horizontal bar the same flag means left.
        const double d = up ? -1 : 1;
        tri << QPointF(c.x() - 1.6 * h, c.y() - d * 0.8 * h) << QPointF(c.x() + 1.6 * h, c.y() - d * 0.8 * h)
            << QPointF(c.x(), c.y() + d * 0.9 * h);
    } else {
        const double d = up ? -1 : 1;
        tri << QPointF(c.x() - d * 0.8 * h, c.y() - 1.6 * h) << QPointF(c.x() - d * 0.8 * h, c.y() + 1.6 * h)
            << QPointF(c.x() + d * 0.9 * h, c.y());
    }
    p.drawPolygon(tri);
    p.restore();
}

QColor thumbColor(int row) {
    const QColor colors[3] = {QColor(0x6a, 0x6a, 0x6a), QColor(0x80, 0x80, 0x80), kAccent};
    return colors[row];
}

QImage scrollSkin(const SkinEntry& e) {
    QImage img(e.size, QImage::Format_RGB32);
    img.fill(kTrack);
    // The picture is a grid of 5 columns and 4 rows: up arrow, down arrow, thumb, track and grip
    // across, states downwards. An 80 x 64 picture has 16 x 16 cells. Integer division leaves any
    // remaining pixels at the right and bottom in the track colour.
    const int cw = e.size.width() / 5;
    const int ch = e.size.height() / 4;
    QPainter p(&img);
    for (int row = 0; row < 4; ++row) {
        const int r = row == 3 ? 0 : row;  // the fourth row is not drawn: repeat the first
        auto cell = [&](int col) { return QRect(col * cw, row * ch, cw, ch); };
        arrowCell(p, cell(0), r, true, true);
        arrowCell(p, cell(1), r, false, true);
        // Thumb: a rounded bar over the track colour.
        const QRect th = cell(2);
        p.fillRect(th, kTrack);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(thumbColor(r));
        // The inset leaves track visible around the bar, 2 pixels at the sides and 1 at the ends.
        p.drawRoundedRect(QRectF(th).adjusted(2, 1, -2, -1), 3.5, 3.5);
        p.restore();
        p.fillRect(cell(3), kTrack);
        // Grip: three short lines on white (white is transparent when drawn).
        const QRect gr = cell(4);
        p.fillRect(gr, Qt::white);
        // The lines must never be pure white, or they would vanish together with the cell's
        // background.
        const QColor line = r == 2 ? kAccentDark : QColor(0x48, 0x48, 0x48);
        // Lines one pixel high with one free pixel between them: in a cell 16 high they lie at 6,
        // 8 and 10.
        for (int i = -1; i <= 1; ++i)
            p.fillRect(QRect(gr.left() + 4, gr.top() + ch / 2 + 2 * i, cw - 8, 1),
                       line);
    }
    return img;
}

QImage treeBar(const SkinEntry& e) {
    QImage img(e.size, QImage::Format_RGB32);
    img.fill(kTrack);
    QPainter p(&img);
    const int id = e.param;
    const QRect all(QPoint(0, 0), e.size);
    // The ids fall into two runs, 1026 to 1032 for the vertical bar and 1033 to 1039 for the
    // horizontal one. Paired cases below share a shape, and this flag turns it.
    const bool horizontal = id >= 1033;
    const QColor thumb = thumbColor(0);
    auto body = [&](bool startCap, bool endCap) {
        // The thumb across the bar with a 2-pixel margin; the caps round its ends.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(thumb);
        QRectF r = QRectF(all);
        if (horizontal) {
            // An end without a cap is pushed 4 pixels past the picture, so its rounded corners of
            // radius 3 are clipped away and the piece joins its neighbour with a straight edge. A
            // capped end stays half a pixel inside.
            r.adjust(startCap ? 0.5 : -4, 2, endCap ? -0.5 : 4, -2);
        } else {
            r.adjust(2, startCap ? 0.5 : -4, -2, endCap ? -0.5 : 4);
        }
        p.drawRoundedRect(r, 3, 3);
        p.restore();
    };
    switch (id) {
    case 1027:
        arrowCell(p, all, 0, true, true);
        break;
    case 1026:
        arrowCell(p, all, 0, false, true);
        break;
    case 1033:
        arrowCell(p, all, 0, true, false);
        break;
    case 1034:
        arrowCell(p, all, 0, false, false);
        break;
    // These two pieces are bare track, which the fill above has already painted.
    case 1028:
    case 1039:
        break;
    case 1029:
    case 1036:
        body(true, false);
        break;
    case 1030:
    case 1038:
        body(false, true);
        break;
    case 1031:
    case 1035:
        body(false, false);
        break;
    case 1032:
    case 1037: {
        body(false, false);
        const QColor line(0x48, 0x48, 0x48);
        // The grip lines lie across the direction of movement: upright in a horizontal thumb,
        // level in a vertical one, with 4 pixels free at each end.
        for (int i = -1; i <= 1; ++i) {
            if (horizontal)
                p.fillRect(QRect(e.size.width() / 2 + 2 * i, 4, 1, e.size.height() - 8), line);
            else
                p.fillRect(QRect(4, e.size.height() / 2 + 2 * i, e.size.width() - 8, 1), line);
        }
        break;
    }
    default:
        break;
    }
    return img;
}

// ---- pictures ---------------------------------------------------------------------------------

QImage picture(const SkinEntry& e) {
    QImage img = blank(e.size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = e.size.width();
    if (e.glyph == Glyph::Bulb) {
        // The glow is centred at 38 % of the height, not in the middle, so it sits behind the
        // upper part of the bulb.
        QRadialGradient glow(QPointF(s / 2, s * 0.38), s * 0.5);
        glow.setColorAt(0, QColor(0xf5, 0xc8, 0x42, 90));
        glow.setColorAt(1, QColor(0xf5, 0xc8, 0x42, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QRectF(0, 0, s, s));
        drawGlyph(p, Glyph::Bulb, QRectF(s * 0.12, s * 0.08, s * 0.76, s * 0.84),
                  QColor(0xf5, 0xc8, 0x42), 1.1);
    } else if (e.glyph == Glyph::Warning) {
        // Drawn by hand because drawGlyph() takes a single colour, while this sign needs a dark
        // mark on an orange triangle.
        QPainterPath tri;
        tri.moveTo(s * 0.5, s * 0.1);
        tri.lineTo(s * 0.93, s * 0.86);
        tri.lineTo(s * 0.07, s * 0.86);
        tri.closeSubpath();
        // The pen has the colour of the fill: its round joins soften the three corners.
        p.setPen(QPen(QColor(0xf0, 0xa0, 0x30), s * 0.06, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(QColor(0xf0, 0xa0, 0x30));
        p.drawPath(tri);
        p.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), s * 0.085, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3a, 0x3a, 0x3a));
        p.drawEllipse(QPointF(s * 0.5, s * 0.73), s * 0.05, s * 0.05);
    } else {
        drawGlyph(p, e.glyph, QRectF(0, 0, s, s), kAccentLight);
    }
    return img;
}

QImage logo(QSize size) {
    QImage img = blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient grad(r.topLeft(), r.bottomLeft());
    grad.setColorAt(0, QColor(0x4c, 0xd4, 0x7c));
    grad.setColorAt(1, QColor(0x23, 0x84, 0x48));
    p.setPen(QPen(QColor(0x1d, 0x6e, 0x3a), 1));
    p.setBrush(grad);
    // Radius and glyph follow the width, so the logo keeps its proportions at each size: at 64
    // pixels the corner radius is about 14 and the book box about 46.
    p.drawRoundedRect(r, size.width() * 0.22, size.width() * 0.22);
    drawGlyph(p, Glyph::Book, centredBox(size, size.width() * 0.72), kText, 1.2);
    return img;
}

// ---- backgrounds -------------------------------------------------------------------------------

QImage background(const SkinEntry& e) {
    const int W = e.size.width(), H = e.size.height();
    // The width alone tells the two caption heights apart: a picture of 400 or more gets 45, a
    // narrower one 33.
    const int top = e.size.width() >= 400 ? 45 : 33;
    // Height of the lower band in pixels; with 0 none is drawn.
    const int bottom = e.param;
    QImage img(e.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(kWindowBackground);
    QPainter p(&img);
    if (top == 45) {
        // The main window's caption band is flat in the colour of the batch strip that the
        // browse view places in it, so that the strip sits in the band without a seam.
        p.fillRect(QRect(0, 0, W, top), QColor(0x53, 0x53, 0x53));
    } else {
        QLinearGradient band(0, 0, 0, top);
        band.setColorAt(0, QColor(0x5c, 0x5c, 0x5c));
        band.setColorAt(1, QColor(0x4e, 0x4e, 0x4e));
        p.fillRect(QRect(0, 0, W, top), band);
    }
    p.fillRect(QRect(0, 1, W, 1), QColor(0x6a, 0x6a, 0x6a));
    p.fillRect(QRect(0, top - 1, W, 1), QColor(0x38, 0x38, 0x38));
    if (bottom > 0) {
        p.fillRect(QRect(0, H - bottom, W, bottom), kBandBackground);
        // A dark line over a light one marks the band's upper edge. With a height of 600 and a
        // band of 60 they lie in rows 540 and 541.
        p.fillRect(QRect(0, H - bottom, W, 1), QColor(0x3a, 0x3a, 0x3a));
        p.fillRect(QRect(0, H - bottom + 1, W, 1), QColor(0x5c, 0x5c, 0x5c));
    }
    // The 1-pixel frame.
    p.fillRect(QRect(0, 0, W, 1), kFrame);
    p.fillRect(QRect(0, H - 1, W, 1), kFrame);
    p.fillRect(QRect(0, 0, 1, H), kFrame);
    p.fillRect(QRect(W - 1, 0, 1, H), kFrame);
    return img;
}

QImage operatorPanel(QSize size) {
    // The top rows stay clear: the colour-mode buttons above the tool bar reach 9 pixels into
    // the picture's rectangle. The tool buttons start 23 pixels below its top.
    constexpr double kClearTop = 11;
    QImage img = blank(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The height takes off the clear rows as well, so the lower border still falls on the last
    // pixel row.
    const QRectF r(0.5, kClearTop + 0.5, size.width() - 1.0, size.height() - kClearTop - 1.0);
    QLinearGradient grad(r.topLeft(), r.bottomLeft());
    grad.setColorAt(0, QColor(0x45, 0x45, 0x45));
    grad.setColorAt(1, QColor(0x3a, 0x3a, 0x3a));
    p.setPen(QPen(QColor(0x5e, 0x5e, 0x5e), 1));
    p.setBrush(grad);
    p.drawRoundedRect(r, 10, 10);
    p.setPen(QPen(alpha(Qt::black, 60), 1));
    // A thin shadow inside the top border. Its ends stay 10 pixels in, the corner radius, so it
    // does not cross the curves.
    p.drawLine(QPointF(10, r.top() + 1), QPointF(size.width() - 10.0, r.top() + 1));
    return img;
}

QImage splash(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double W = size.width(), H = size.height();
    QLinearGradient bg(0, 0, W, H);
    bg.setColorAt(0, QColor(0x4a, 0x4a, 0x4a));
    bg.setColorAt(1, QColor(0x2c, 0x2c, 0x2c));
    // Covers every pixel, so the image needs no fill before it.
    p.fillRect(img.rect(), bg);
    // Faint page outlines in the background.
    p.setPen(QPen(alpha(Qt::white, 14), 2));
    for (int i = 0; i < 6; ++i) {
        // Each outline lies 34 pixels right of and 22 below the previous one; whatever passes the
        // picture's edge is clipped.
        const double x = W * 0.55 + i * 34, y = 40 + i * 22;
        p.drawRoundedRect(QRectF(x, y, 170, 230), 6, 6);
    }
    // Emblem.
    const QRectF emblem(64, H / 2 - 70, 140, 140);
    QRadialGradient halo(emblem.center(), 110);
    halo.setColorAt(0, alpha(kAccent, 70));
    halo.setColorAt(1, alpha(kAccent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    // The halo reaches 40 pixels beyond the emblem, whose radius is 70. It is painted first, so
    // the disc covers its bright centre.
    p.drawEllipse(emblem.center(), 110, 110);
    QLinearGradient disc(emblem.topLeft(), emblem.bottomLeft());
    disc.setColorAt(0, QColor(0x4c, 0xd4, 0x7c));
    disc.setColorAt(1, QColor(0x23, 0x84, 0x48));
    p.setBrush(disc);
    p.setPen(QPen(QColor(0x1d, 0x6e, 0x3a), 2));
    p.drawEllipse(emblem);
    drawGlyph(p, Glyph::Book, emblem.adjusted(30, 30, -30, -30), kText, 1.1);
    // Name and line.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(52);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kText);
    p.drawText(QRectF(236, H / 2 - 62, W - 250, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Folioscribe"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(19);
    p.setFont(sub);
    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    p.drawText(QRectF(238, H / 2 + 8, W - 250, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Book scanning and digitising"));
    p.fillRect(QRectF(238, H / 2 + 48, 120, 3), kAccent);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0x9a, 0x9a, 0x9a));
    p.drawText(QRectF(0, H - 40, W - 24, 24), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Starting..."));
    p.fillRect(QRectF(0, H - 4, W, 4), kAccentDark);
    return img;
}

}  // namespace

// Gives count pictures of a ring of dots whose bright head goes round once; a count of 0 gives an
// empty list.
std::vector<QImage> loadingFrames(QSize size, int count) {
    std::vector<QImage> frames;
    const int dots = 12;
    const double cx = size.width() / 2.0, cy = size.height() / 2.0;
    // Ring and dot radius together take 40.5 % of the width from the centre, so a square picture
    // holds the ring with a margin.
    const double ring = size.width() * 0.34;
    const double radius = size.width() * 0.065;
    for (int f = 0; f < count; ++f) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(kWindowBackground);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Spreads one turn over the frames by integer division: 8 frames put the head at 0, 1, 3,
        // 4, 6, 7, 9 and 10. The head stays below 12, and the step after the last frame is the
        // first one again.
        const int head = f * dots / count;
        for (int i = 0; i < dots; ++i) {
            // Adding dots keeps the left side of % positive. With the head at 0, dot 11 gets (0 -
            // 11 + 12) % 12 = 1, the one just behind it.
            const int age = (head - i + dots) % dots;  // 0 = the leading dot
            const double t = age / double(dots - 1);
            // The factor 1.6 ends the tail early: age 6 gives 0.87, and from age 7 on the value is
            // clamped to 1, so the last five dots are plain grey and of equal size.
            const QColor c = mix(kAccentLight, QColor(0x5a, 0x5a, 0x5a), std::min(1.0, t * 1.6));
            // The quarter turn puts dot 0 at the top. As y grows downwards, rising angles go
            // clockwise.
            const double a = qDegreesToRadians(i * 360.0 / dots - 90.0);
            p.setBrush(c);
            // A dot shrinks with its age to 65 % of the full radius.
            const double r = radius * (1.0 - 0.35 * std::min(1.0, t * 1.6));
            p.drawEllipse(QPointF(cx + ring * std::cos(a), cy + ring * std::sin(a)), r, r);
        }
        frames.push_back(img);
    }
    return frames;
}

// The entry's kind fixes the painter and its flags; size, state, glyph and param are read by the
// painter itself. A new kind needs a case here, or its picture comes out null.
QImage paint(const SkinEntry& e) {
    switch (e.kind) {
    case Kind::IconButton:
        return iconButton(e);
    case Kind::CaptionButton:
        return captionButton(e, false);
    case Kind::CloseButton:
        return captionButton(e, true);
    case Kind::RoundButton:
        return roundButton(e, false);
    case Kind::RoundNeutral:
        return roundButton(e, true);
    case Kind::TextPlate:
        return textPlate(e);
    case Kind::Radio:
        return mark(e, true);
    case Kind::Check:
        return mark(e, false);
    case Kind::ModeTile:
        return modeTile(e);
    case Kind::ShowMode:
        return showMode(e);
    case Kind::SideTab:
        return sideTab(e);
    case Kind::ViewTab:
        return viewTab(e);
    case Kind::RowDelete:
        return rowButton(e);
    case Kind::RowFrame:
        return rowFrame(e);
    case Kind::ListBack: {
        // An opaque format, as the picture is one flat colour.
        QImage img(e.size, QImage::Format_RGB32);
        img.fill(kBandBackground);
        return img;
    }
    case Kind::SplitLine:
        return splitLine(e, false);
    case Kind::SplitLineH:
        return splitLine(e, true);
    case Kind::ScrollSkin:
        return scrollSkin(e);
    case Kind::TreeBar:
        return treeBar(e);
    case Kind::Picture:
        return picture(e);
    case Kind::Logo:
        return logo(e.size);
    case Kind::Background:
        return background(e);
    case Kind::OperatorPanel:
        return operatorPanel(e.size);
    case Kind::Splash:
        return splash(e.size);
    case Kind::Loading:
        // A single picture shows only the first frame, with the head at the top. The count of 1
        // guarantees that front() has an element.
        return loadingFrames(e.size, 1).front();
    }
    // Reached when no case matches: a null QImage, which a caller can detect with isNull().
    return {};
}

}  // namespace fs::skin
