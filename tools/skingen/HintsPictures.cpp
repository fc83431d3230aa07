/*
 * Paints a 1280 x 900 sheet of six numbered tiles, each with a small drawing above a sentence.
 * hintsPictures() pairs file names with languages; paintHints() takes such a language and returns
 * the finished image without saving it. It fetches the sentences from textsOf(), draws the title
 * band, then walks the tiles and calls one drawing function for each. The drawing functions work
 * in picture pixels inside the rectangle they are given and share one painter, whose pen, brush
 * and font they change, so paintHints() saves and restores it around each call.
 */
#include "tools/skingen/HintsPictures.h"

#include "ui/SkinPalette.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <array>
#include <functional>

namespace fs::skin {

namespace {

constexpr QSize kSize{1280, 900};
constexpr int kBand = 110;     // the title band
// The tiles keep this distance from the left, right and bottom edges. Under the title band they
// start 10 pixels closer, at y = 110 + 40 - 10 = 140.
constexpr int kMargin = 40;
constexpr int kGap = 28;
// Fixed, while the tile height is worked out in paintHints(): a tile of 346 pixels leaves 346 -
// 205 - 34 = 107 pixels for the sentence.
constexpr int kDrawing = 205;  // the drawing's height in a tile

const QColor kPaper{0xfa, 0xfa, 0xf7};
const QColor kInk{0x30, 0x30, 0x30};
const QColor kTable{0x3a, 0x3a, 0x3a};
const QColor kTileBack{0xff, 0xff, 0xff};
const QColor kTileFrame{0xd8, 0xd8, 0xd8};
const QColor kTextLine{0xb0, 0xb0, 0xb0};

// Hint i is printed under drawing i of paintHints(), so the two lists must keep the same order.
struct Texts {
    QString title;
    std::array<QString, 6> hints;
};

// Only the exact name zh_CN selects the Chinese texts; every other value falls through to English.
Texts textsOf(const QString& language) {
    if (language == QLatin1String("zh_CN"))
        return {QString::fromUtf16(u"扫描规范"),
                {QString::fromUtf16(u"将摊开的书本放在摄像头正下方，书脊位于画面中间。"),
                 QString::fromUtf16(u"书本放在深色、素净的桌面上，页面边缘才能被准确找到。"),
                 QString::fromUtf16(u"使用均匀的光线，避免反光和强烈的阴影。"),
                 QString::fromUtf16(u"手指不要压住文字，请按住页面的边缘。"),
                 QString::fromUtf16(u"让整个双页都在画面内，四周留出少许空白。"),
                 QString::fromUtf16(u"自动翻页拍摄：翻页后把手移开，书本静止半秒钟即拍照。")}};
    return {QStringLiteral("Scanning Guidelines"),
            {QStringLiteral("Put the open book right under the camera, the spine in the middle "
                            "of the picture."),
             QStringLiteral("Lay the book on a dark, plain surface, so that the page edges are "
                            "found."),
             QStringLiteral("Use even light, without glare or strong shadows."),
             QStringLiteral("Keep fingers off the text: hold the pages at their edges."),
             QStringLiteral("Keep the whole spread inside the picture, with a little room "
                            "around it."),
             QStringLiteral("Auto scan: turn the page and take your hand away. The picture "
                            "is taken when the book holds still.")}};
}

// Sizes are in pixels, not points, so the layout does not depend on the screen's DPI. The second
// family supplies the Chinese characters that the first one lacks.
QFont fontOf(int pixels, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// An open book seen from above in rect: two pages with lines of text and the spine.
void drawBook(QPainter& p, const QRectF& r, bool lines = true) {
    // This pen and brush stay set on return, so a caller must choose its own again before it draws
    // on.
    p.setPen(QPen(kInk, 2));
    p.setBrush(kTileBack);
    const double mid = r.center().x();
    QPainterPath left;
    left.moveTo(mid, r.top() + 8);
    // The control point lies a quarter of the book's width from the outer edge, so the page arches
    // there and sinks to the spine. The outline leaves the rectangle slightly: at the spine the
    // lower edge ends 2 pixels below it.
    left.quadTo(r.left() + r.width() * 0.25, r.top() - 4, r.left(), r.top() + 6);
    left.lineTo(r.left(), r.bottom());
    left.quadTo(r.left() + r.width() * 0.25, r.bottom() - 10, mid, r.bottom() + 2);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(mid, r.top() + 8);
    right.quadTo(r.right() - r.width() * 0.25, r.top() - 4, r.right(), r.top() + 6);
    right.lineTo(r.right(), r.bottom());
    right.quadTo(r.right() - r.width() * 0.25, r.bottom() - 10, mid, r.bottom() + 2);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    if (!lines)
        return;
    p.setPen(QPen(kTextLine, 3, Qt::SolidLine, Qt::RoundCap));
    // Five lines at steps of a seventh of the height: a book 80 high has them about 21 to 67
    // pixels below its top, clear of both curved edges.
    const double step = r.height() / 7.0;
    for (int i = 1; i < 6; ++i) {
        const double y = r.top() + 10 + i * step;
        p.drawLine(QPointF(r.left() + 12, y), QPointF(mid - 10, y));
        p.drawLine(QPointF(mid + 10, y), QPointF(r.right() - 12, y));
    }
}

void drawCamera(QPainter& p, const QRectF& d) {
    // The same inset of 60 on both sides keeps the spine on the drawing's centre line, where the
    // camera head and the optical axis are drawn.
    const QRectF book(d.left() + 60, d.bottom() - 90, d.width() - 120, 80);
    // The stand and the head over the middle of the book.
    p.setPen(QPen(kInk, 4));
    p.drawLine(QPointF(d.right() - 30, d.bottom() - 4), QPointF(d.right() - 30, d.top() + 20));
    // The arm ends 24 pixels from the centre and the head reaches 30, so the head, drawn later,
    // covers the joint.
    p.drawLine(QPointF(d.right() - 30, d.top() + 20), QPointF(d.center().x() + 24, d.top() + 20));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(d.center().x() - 30, d.top() + 10, 60, 26), 5, 5);
    // The field of view.
    p.setPen(QPen(kAccent, 2, Qt::DashLine));
    p.drawLine(QPointF(d.center().x() - 20, d.top() + 36), book.topLeft() + QPointF(-6, -4));
    p.drawLine(QPointF(d.center().x() + 20, d.top() + 36), book.topRight() + QPointF(6, -4));
    drawBook(p, book);
    // The axis comes after the book; drawn earlier, the filled pages would hide its lower part.
    p.setPen(QPen(kAccent, 3, Qt::DashDotLine));
    p.drawLine(QPointF(d.center().x(), d.top() + 44), QPointF(d.center().x(), d.bottom()));
}

void drawDarkSurface(QPainter& p, const QRectF& d) {
    p.setPen(Qt::NoPen);
    p.setBrush(kTable);
    p.drawRoundedRect(d.adjusted(20, 20, -20, -10), 10, 10);
    // Insets larger than the table's leave 50 dark pixels beside the book and 40 above and below
    // it, which shows the contrast the hint asks for.
    drawBook(p, d.adjusted(70, 60, -70, -50));
}

void drawLight(QPainter& p, const QRectF& d) {
    const QRectF book(d.left() + 70, d.bottom() - 100, d.width() - 140, 90);
    const std::array<QPointF, 2> lamps = {QPointF(d.left() + 70, d.top() + 30),
                                          QPointF(d.right() - 70, d.top() + 30)};
    for (const QPointF& lamp : lamps) {
        p.setPen(QPen(kInk, 3));
        p.setBrush(QColor(0xff, 0xd8, 0x50));
        p.drawEllipse(lamp, 18, 18);
        p.setPen(QPen(QColor(0xe0, 0xb0, 0x20), 2));
        const bool left = lamp.x() < book.center().x();
        for (int i = 0; i < 3; ++i) {
            // Each lamp lights its own half: the left one aims at 5, 25 and 45 % of the book's
            // width, the right one at 55, 75 and 95 %.
            const double t = (left ? 0.05 : 0.55) + i * 0.2;
            const QPointF to(book.left() + t * book.width(), book.top() - 6);
            // Only the stretch from 30 to 85 % of the way is drawn. The target is 69 pixels below
            // the lamp, so a ray starts at least 20.7 pixels from its centre, outside the disc of
            // radius 18.
            p.drawLine(lamp + (to - lamp) * 0.3, lamp + (to - lamp) * 0.85);
        }
    }
    drawBook(p, book);
}

void drawHand(QPainter& p, const QRectF& d) {
    // The left inset is larger than the right one (70 against 40) to make room for the hand, which
    // reaches 46 pixels out from the page edge.
    const QRectF book(d.left() + 70, d.top() + 40, d.width() - 110, d.height() - 70);
    drawBook(p, book);
    // A hand holding the left page at its outer margin, off the text.
    const QPointF at(book.left(), book.center().y() + 10);
    p.setPen(QPen(QColor(0x9a, 0x6a, 0x4a), 2));
    p.setBrush(QColor(0xf2, 0xc9, 0xa8));
    p.drawRoundedRect(QRectF(at.x() - 46, at.y() - 30, 44, 60), 16, 16);
    // The thumb overlaps the page by 8 pixels, while the text lines of drawBook() start 12 pixels
    // in, so it touches no text. Keep it below that if either number changes.
    p.drawRoundedRect(QRectF(at.x() - 14, at.y() - 10, 22, 34), 10, 10);
    // A tick: the text stays free.
    p.setPen(QPen(kAccent, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(book.right() - 70, book.top() + 40);
    tick.lineTo(book.right() - 50, book.top() + 60);
    tick.lineTo(book.right() - 16, book.top() + 18);
    p.drawPath(tick);
}

void drawFrame(QPainter& p, const QRectF& d) {
    const QRectF frame = d.adjusted(56, 16, -56, -10);
    p.setPen(QPen(kAccent, 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    p.setPen(QPen(kAccent, 6));
    const double c = 22;
    for (const QPointF& corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(),
                                  frame.bottomRight()}) {
        // The signs point from the corner towards the frame's centre, so one pair of lines serves
        // all four corners and both strokes run along the frame.
        const double sx = corner.x() < frame.center().x() ? 1 : -1;
        const double sy = corner.y() < frame.center().y() ? 1 : -1;
        p.drawLine(corner, corner + QPointF(sx * c, 0));
        p.drawLine(corner, corner + QPointF(0, sy * c));
    }
    drawBook(p, frame.adjusted(30, 34, -30, -28));
}

void drawTurn(QPainter& p, const QRectF& d) {
    const QRectF book(d.left() + 60, d.top() + 80, d.width() - 120, d.height() - 100);
    drawBook(p, book);
    // The turning page and its arrow.
    p.setPen(QPen(kAccent, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(book.right() - 30, book.top() + 10);
    // The control point is 90 pixels above the book, but a quadratic curve only goes part of the
    // way: its middle is at 0.25 * 10 - 0.5 * 90 + 0.25 * 10 = -40, which stays inside the
    // drawing.
    arc.quadTo(book.center().x(), book.top() - 90, book.left() + 40, book.top() + 10);
    p.drawPath(arc);
    p.drawLine(QPointF(book.left() + 40, book.top() + 10), QPointF(book.left() + 62, book.top() - 6));
    p.drawLine(QPointF(book.left() + 40, book.top() + 10), QPointF(book.left() + 38, book.top() - 16));
    // Half a second.
    const QPointF clock(d.right() - 44, d.top() + 30);
    p.setPen(QPen(kInk, 3));
    p.setBrush(kTileBack);
    p.drawEllipse(clock, 22, 22);
    // One hand points up and the other down, the position of half past, to match the caption.
    p.drawLine(clock, clock + QPointF(0, -15));
    p.drawLine(clock, clock + QPointF(0, 15));
    p.setFont(fontOf(18, true));
    p.drawText(QRectF(clock.x() - 70, clock.y() + 24, 140, 24), Qt::AlignCenter,
               QStringLiteral("0.5 s"));
}

}  // namespace

const std::vector<HintsPicture>& hintsPictures() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<HintsPicture> pictures = {
        {QStringLiteral("Attention en.jpg"), QStringLiteral("en")},
        {QStringLiteral("Attention cn.jpg"), QStringLiteral("zh_CN")},
        {QStringLiteral("Attention po.jpg"), QStringLiteral("en")},
    };
    return pictures;
}

QImage paintHints(const QString& language) {
    const Texts texts = textsOf(language);
    QImage img(kSize, QImage::Format_RGB32);
    img.fill(kPaper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    p.fillRect(QRect(0, 0, kSize.width(), kBand), kWindowBackground);
    p.fillRect(QRect(0, kBand - 6, kSize.width(), 6), kAccent);
    p.setPen(kText);
    p.setFont(fontOf(48, true));
    // The text box stops above the 6-pixel accent line, so the title is centred in the visible
    // part of the band.
    p.drawText(QRect(kMargin, 0, kSize.width() - 2 * kMargin, kBand - 6),
               Qt::AlignVCenter | Qt::AlignLeft, texts.title);

    // In the order of Texts::hints, since one index picks both the drawing and its sentence.
    const std::array<std::function<void(QPainter&, const QRectF&)>, 6> drawings = {
        drawCamera, drawDarkSurface, drawLight, drawHand, drawFrame, drawTurn};
    const int columns = 3;
    // Two gaps between three columns: (1280 - 80 - 56) / 3 = 381.33. The value stays fractional,
    // so the last tile ends exactly at the right margin.
    const double tileW = (kSize.width() - 2.0 * kMargin - (columns - 1) * kGap) / columns;
    // The + 10 matches the earlier start of the first row: (900 - 110 - 80 + 10 - 28) / 2 = 346,
    // so the rows start at 140 and 514 and the second ends at 860, one margin above the bottom.
    const double tileH = (kSize.height() - kBand - 2.0 * kMargin + 10 - kGap) / 2;
    for (int i = 0; i < 6; ++i) {
        const QRectF tile(kMargin + (i % columns) * (tileW + kGap),
                          kBand + kMargin - 10 + (i / columns) * (tileH + kGap), tileW, tileH);
        p.setPen(QPen(kTileFrame, 2));
        p.setBrush(kTileBack);
        p.drawRoundedRect(tile, 12, 12);
        // The number in an accent disc.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        const QPointF disc = tile.topLeft() + QPointF(30, 30);
        p.drawEllipse(disc, 18, 18);
        p.setPen(Qt::white);
        p.setFont(fontOf(22, true));
        p.drawText(QRectF(disc.x() - 18, disc.y() - 18, 36, 36), Qt::AlignCenter,
                   QString::number(i + 1));
        // Keeps the pen, brush and font a drawing leaves behind from reaching the code after it.
        p.save();
        drawings[static_cast<std::size_t>(i)](p, QRectF(tile.left() + 16, tile.top() + 14,
                                                        tile.width() - 32, kDrawing));
        p.restore();
        p.setPen(kInk);
        p.setFont(fontOf(22, false));
        QTextOption wrap(Qt::AlignLeft | Qt::AlignTop);
        // Chinese sentences have no spaces to break at, so a line may also break inside a word
        // when no boundary fits.
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        p.drawText(QRectF(tile.left() + 22, tile.top() + kDrawing + 26, tile.width() - 44,
                          tile.height() - kDrawing - 34),
                   texts.hints[static_cast<std::size_t>(i)], wrap);
    }
    return img;
}

}  // namespace fs::skin
