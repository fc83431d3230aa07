// Pictures on printed pages, and the layouts of illustrated pages: a figure or a photograph
// beside the text, two photographs, a plate within the margins or running off every edge, a
// photograph bleeding off one side, a dark page with light print.

#include "platform/scene/PagePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>
#include <numbers>

namespace fs::scene {

namespace {


// Random numbers that repeat for a given seed. Every draw advances the one generator, so adding,
// removing or moving a draw changes everything drawn after it.
class Dice {
public:
    // The product wraps modulo 2^64, which is well defined for unsigned values, and the added
    // constant keeps seed 0 from giving a zero state.
    explicit Dice(uint64_t seed) : m_rng(seed * 0x9E3779B97F4A7C15ull + 0x51ED27) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    // Gives 0 to n - 1; an n below 1 is treated as 1 and gives 0, which avoids a division by zero.
    int below(int n) { return static_cast<int>(m_rng() % static_cast<uint64_t>(std::max(1, n))); }
    bool chance(double p) { return uniform(0, 1) < p; }
    // Hue is a circle, so callers may step past its ends: -0.07 becomes 0.93 and 1.2 becomes 0.2.
    // This holds down to -1. The other two are clamped because fromHsvF rejects values outside 0
    // to 1.
    QColor hsv(double h, double s, double v) {
        return QColor::fromHsvF(std::fmod(h + 1.0, 1.0), std::clamp(s, 0.0, 1.0), std::clamp(v, 0.0, 1.0));
    }

private:
    std::mt19937_64 m_rng;
};

// A landscape: sky, sun or moon, hills in layers, trees and houses.
void drawPhoto(QPainter& p, const QRectF& r, Dice& d, bool dark) {
    const double hue = d.uniform(0, 1);
    const double v = dark ? 0.28 : 0.9;
    const double horizon = r.top() + r.height() * d.uniform(0.3, 0.6);
    // The gradient ends at the horizon; below it the last colour carries on, so no gap shows where
    // the first hill dips.
    QLinearGradient sky(r.topLeft(), QPointF(r.left(), horizon));
    sky.setColorAt(0, d.hsv(0.58 + d.uniform(-0.08, 0.08), 0.6, v * 0.8));
    sky.setColorAt(1, d.hsv(hue * 0.15, 0.35, v));
    p.fillRect(r, sky);
    const QPointF sun(r.left() + r.width() * d.uniform(0.15, 0.85), r.top() + (horizon - r.top()) * d.uniform(0.2, 0.6));
    const double sunR = r.width() * d.uniform(0.04, 0.09);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(226, 226, 206) : QColor(255, 236, 170));
    p.drawEllipse(sun, sunR, sunR);
    const int layers = 2 + d.below(3);
    for (int k = 0; k < layers; ++k) {
        QPainterPath hill;
        // Three layers start at the horizon and at one and two thirds of the way from there to the
        // bottom edge.
        const double base = horizon + (r.bottom() - horizon) * k / layers;
        const double amp = r.height() * d.uniform(0.04, 0.12);
        const double f1 = d.uniform(1, 3), f2 = d.uniform(3, 7), ph = d.uniform(0, 2 * std::numbers::pi);
        hill.moveTo(r.left(), r.bottom());
        for (int i = 0; i <= 48; ++i) {
            const double x = r.left() + r.width() * i / 48.0;
            const double s = static_cast<double>(i) / 48.0;
            // The weights 0.6 and 0.4 add up to 1, so a ridge stays within amp of its base.
            hill.lineTo(x, base - amp * (0.6 * std::sin(2 * std::numbers::pi * f1 * s + ph) + 0.4 * std::sin(2 * std::numbers::pi * f2 * s + 2 * ph)));
        }
        hill.lineTo(r.right(), r.bottom());
        hill.closeSubpath();
        // Nearer hills are darker: with three layers the shades are 0.85, 0.72 and 0.58.
        const double shade = 0.45 + 0.4 * (layers - k) / layers;
        p.setBrush(d.hsv(0.22 + d.uniform(-0.12, 0.08), 0.55, (dark ? 0.22 : 0.75) * shade));
        p.drawPath(hill);
    }
    // Three to nine of them. Below, a dark picture uses fixed brightnesses where a light one draws
    // them, so after the first tree or house the two no longer match for the same seed.
    const int things = 3 + d.below(7);
    for (int i = 0; i < things; ++i) {
        const double x = r.left() + r.width() * d.uniform(0.05, 0.95);
        const double y = horizon + (r.bottom() - horizon) * d.uniform(0.2, 0.9);
        const double s = r.width() * d.uniform(0.03, 0.08);
        if (d.chance(0.5)) {  // a tree
            p.setBrush(d.hsv(0.08, 0.6, dark ? 0.15 : 0.35));
            p.drawRect(QRectF(x - s * 0.12, y - s * 0.2, s * 0.24, s * 1.2));
            // The crown reaches down to y + 0.2 s and the trunk starts at y - 0.2 s, so the two
            // overlap without a gap.
            p.setBrush(d.hsv(0.3 + d.uniform(-0.08, 0.08), 0.7, dark ? 0.2 : d.uniform(0.3, 0.6)));
            p.drawEllipse(QPointF(x, y - s * 0.6), s * 0.6, s * 0.8);
        } else {  // a house
            p.setBrush(d.hsv(d.uniform(0, 1), 0.5, dark ? 0.3 : d.uniform(0.5, 0.95)));
            p.drawRect(QRectF(x - s * 0.6, y - s * 0.8, s * 1.2, s * 0.9));
            p.setBrush(d.hsv(0.02, 0.7, dark ? 0.2 : 0.5));
            const QPointF roof[3] = {{x - s * 0.75, y - s * 0.8}, {x, y - s * 1.4}, {x + s * 0.75, y - s * 0.8}};
            p.drawPolygon(roof, 3);
        }
    }
}

// A chart or a diagram on white, in the page's ink and a few colours.
void drawFigure(QPainter& p, const QRectF& r, Dice& d, bool dark) {
    p.fillRect(r, dark ? QColor(30, 32, 38) : QColor(252, 252, 248));
    const QColor ink = dark ? QColor(220, 220, 214) : QColor(30, 30, 34);
    // The wider left and bottom margins leave room outside the axes, as for a chart's labels.
    const QRectF plot = r.adjusted(r.width() * 0.12, r.height() * 0.08, -r.width() * 0.06, -r.height() * 0.14);
    p.setPen(QPen(ink, std::max(1.0, r.width() / 250)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    const double hue = d.uniform(0, 1);
    if (d.chance(0.5)) {  // bars and a line
        const int n = 4 + d.below(7);
        // Each bar fills the middle 70 percent of its slot: 7 bars on a width of 700 give slots of
        // 100, with the first bar from 15 to 85 and its line point at 50.
        const double w = plot.width() / n;
        QPainterPath line;
        for (int i = 0; i < n; ++i) {
            const double h = plot.height() * d.uniform(0.15, 0.95);
            p.setPen(Qt::NoPen);
            p.setBrush(d.hsv(hue + 0.13 * (i % 3), 0.75, 0.85));
            p.drawRect(QRectF(plot.left() + w * (i + 0.15), plot.bottom() - h, w * 0.7, h));
            const QPointF pt(plot.left() + w * (i + 0.5), plot.bottom() - plot.height() * d.uniform(0.2, 0.9));
            if (i == 0)
                line.moveTo(pt);
            else
                line.lineTo(pt);
        }
        // drawPath would otherwise fill the area under the line with the last bar's colour.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(d.hsv(hue + 0.5, 0.9, 0.6), std::max(1.5, r.width() / 120)));
        p.drawPath(line);
    } else {  // a diagram of coloured shapes joined by lines
        const int n = 4 + d.below(5);
        std::vector<QPointF> at;
        for (int i = 0; i < n; ++i)
            at.emplace_back(plot.left() + plot.width() * d.uniform(0.1, 0.9), plot.top() + plot.height() * d.uniform(0.1, 0.9));
        p.setPen(QPen(ink, std::max(1.0, r.width() / 200)));
        // The joining lines come first, so that the shapes drawn next cover their ends.
        for (int i = 1; i < n; ++i)
            p.drawLine(at[static_cast<size_t>(i - 1)], at[static_cast<size_t>(i)]);
        for (int i = 0; i < n; ++i) {
            const double s = plot.width() * d.uniform(0.06, 0.14);
            p.setBrush(d.hsv(hue + 0.17 * i, 0.7, 0.9));
            if (i % 2)
                p.drawEllipse(at[static_cast<size_t>(i)], s, s);
            else
                p.drawRect(QRectF(at[static_cast<size_t>(i)] - QPointF(s, s * 0.7), QSizeF(2 * s, 1.4 * s)));
        }
    }
}

// A painting: a ground of one colour under soft shapes in strong colours.
void drawPlate(QPainter& p, const QRectF& r, Dice& d, bool dark) {
    // The ground's second hue, and those of the shapes at up to 0.35 either side, may leave the
    // range 0 to 1; hsv wraps them.
    const double hue = d.uniform(0, 1);
    const double v = dark ? 0.25 : 0.8;
    QLinearGradient ground(r.topLeft(), r.bottomRight());
    ground.setColorAt(0, d.hsv(hue, 0.6, v));
    ground.setColorAt(1, d.hsv(hue + 0.1, 0.8, v * 0.7));
    p.fillRect(r, ground);
    p.setPen(Qt::NoPen);
    const int n = 10 + d.below(16);
    for (int i = 0; i < n; ++i) {
        const QPointF c(r.left() + r.width() * d.uniform(0, 1), r.top() + r.height() * d.uniform(0, 1));
        const double s = r.width() * d.uniform(0.05, 0.3);
        const QColor col = d.hsv(hue + d.uniform(-0.35, 0.35), d.uniform(0.5, 1), dark ? d.uniform(0.1, 0.45) : d.uniform(0.35, 1));
        QRadialGradient g(c, s);
        g.setColorAt(0, col);
        g.setColorAt(0.7, col);
        QColor edge = col;
        edge.setAlpha(0);
        g.setColorAt(1, edge);
        p.setBrush(g);
        p.save();
        p.translate(c);
        p.rotate(d.uniform(0, 180));
        if (d.chance(0.6))
            p.drawEllipse(QPointF(0, 0), s, s * d.uniform(0.4, 1));
        else
            p.drawRect(QRectF(-s, -s * 0.5, 2 * s, s));
        p.restore();
    }
}

}  // namespace

// The picture is laid out in the whole rect and only cut to the clip, so its content does not
// depend on how much of it shows. The clip also holds back shapes that reach over the edge;
// restore returns the caller's pen, brush and clip.
void drawPicture(QPainter& p, const PictureSpec& spec, const QRectF& rect, const QRectF& clip) {
    Dice d(spec.seed);
    p.save();
    p.setClipRect(rect.intersected(clip));
    p.setRenderHint(QPainter::Antialiasing);
    switch (spec.kind) {
    case PictureKind::Figure: drawFigure(p, rect, d, spec.dark); break;
    case PictureKind::Photo: drawPhoto(p, rect, d, spec.dark); break;
    case PictureKind::Plate: drawPlate(p, rect, d, spec.dark); break;
    }
    p.restore();
}

// Fills in pictures, and at times paper and ink, by the page's seed. A page that is not
// illustrated, or already has pictures, comes back as it is, so a second call on a page given
// pictures changes nothing.
PageSpec laidOutPage(const PageSpec& spec) {
    if (!spec.illustrated || !spec.pictures.empty())
        return spec;
    PageSpec out = spec;
    Dice d(spec.seed * 7 + 3);
    const double W = spec.sizeMm.width(), H = spec.sizeMm.height();
    // Clamped to at most 0.4 a side, so the column keeps at least a fifth of the page's width. A
    // margin of 0.1 on a 210 mm page gives mx 21 and a column of 168.
    const double mx = W * std::clamp(spec.margin, 0.02, 0.4);
    const double top = H * 0.08, bottom = H * 0.90, bleed = 3;
    auto picture = [&](PictureKind kind, QRectF r, bool dark = false) {
        // The index goes into the seed so that two pictures on one page differ.
        out.pictures.push_back({kind, r, spec.seed * 13 + out.pictures.size(), dark});
    };
    auto column = [&](double h) {  // the text column's width, at the top or the bottom
        return QRectF(mx, d.chance(0.5) ? top + H * 0.06 : bottom - h, W - 2 * mx, h);
    };
    // The limits below add up to percentages: 14 text only, 16 a figure, 14 a photograph, 10 a
    // pair, 10 within the margins, 12 over the whole page, 8 off a corner, 8 dark paper and 8 a
    // dark photograph over the whole page.
    const int layout = d.below(100);
    if (layout < 14) {
        // text only
    } else if (layout < 30) {
        picture(PictureKind::Figure, column(H * d.uniform(0.25, 0.42)));
    } else if (layout < 44) {
        picture(PictureKind::Photo, column(H * d.uniform(0.3, 0.45)));
    } else if (layout < 54) {
        // The pair shares the column with a gap of 4 mm: for W 210 and mx 21 each is 82 wide, the
        // second starts at 107 and ends at 189, the right margin.
        const double w = (W - 2 * mx - 4) / 2, h = H * d.uniform(0.2, 0.3), y = H * d.uniform(0.3, 0.5);
        picture(PictureKind::Photo, QRectF(mx, y, w, h));
        picture(PictureKind::Photo, QRectF(mx + w + 4, y, w, h));
    } else if (layout < 64) {
        picture(d.chance(0.5) ? PictureKind::Plate : PictureKind::Photo, QRectF(mx, top, W - 2 * mx, bottom - top),
                d.chance(0.25));
    } else if (layout < 76) {
        // The picture reaches 3 mm past every edge, so no strip of paper shows at the border: 216
        // mm wide on a 210 mm page.
        picture(d.chance(0.5) ? PictureKind::Plate : PictureKind::Photo,
                QRectF(-bleed, -bleed, W + 2 * bleed, H + 2 * bleed), d.chance(0.3));
    } else if (layout < 84) {
        // Off the top and one side.
        const double w = W * d.uniform(0.55, 0.75), h = H * d.uniform(0.35, 0.55);
        // On the right the picture starts at W - w + bleed and so ends 3 mm past the edge,
        // mirroring the left case.
        picture(PictureKind::Photo, QRectF(d.chance(0.5) ? -bleed : W - w + bleed, -bleed, w, h));
    } else if (layout < 92) {
        // Brightness stays at or below 0.25, so the light ink set next remains readable on any
        // hue.
        out.paper = d.hsv(d.uniform(0, 1), d.uniform(0.1, 0.5), d.uniform(0.1, 0.25));
        out.ink = QColor(232, 230, 220);
        if (d.chance(0.5))
            picture(PictureKind::Photo, column(H * d.uniform(0.3, 0.4)));
    } else {
        picture(PictureKind::Photo, QRectF(-bleed, -bleed, W + 2 * bleed, H + 2 * bleed), true);
    }
    return out;
}

}  // namespace fs::scene
