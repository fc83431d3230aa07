// A printed page: heading, justified-free body text, pictures, barcodes and a page number, drawn
// with Qt.

#include "platform/ImageConvert.h"
#include "platform/scene/PagePictures.h"
#include "platform/scene/SceneRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace fs::scene {

// Turns a page spec into an image plus a record of what was painted: text lines with their boxes,
// picture rectangles and barcodes, in page pixels. renderPage first collects the rectangles that
// text must avoid, then paints pictures, heading and body, then barcodes and last the page number.
// Text passes through wrap, which breaks it by measured width, and placeLine, which moves a cursor
// (column and y) shared by heading and body. The blocked rectangles therefore have to be complete
// before the first line is placed. Random choices come from generators seeded by the spec, so the
// same seed gives the same layout.
QString FlatPage::text() const {
    QStringList parts;
    for (const TextLine& l : lines)
        parts << l.text;
    return parts.join(QLatin1Char('\n'));
}

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

bool isChinese(const QString& language) { return language.startsWith(QLatin1String("chi")); }

QFont pageFont(const PageSpec& spec, double pixelSize, bool bold) {
    // A family named in the spec wins; otherwise the language picks the fallback.
    QFont f(!spec.fontFamily.isEmpty()      ? spec.fontFamily
            : isChinese(spec.language) ? QStringLiteral("WenQuanYi Micro Hei")
                                       : QStringLiteral("DejaVu Serif"));
    // Sizes are set in pixels, not points, so that text scales with pxPerMm instead of the
    // screen's DPI. Rounded to whole pixels, with a floor of 6.
    f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixelSize))));
    f.setBold(bold);
    // Without hinting, glyph shapes are not snapped to the pixel grid, so the text keeps its
    // proportions across resolutions.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Breaks a paragraph into lines no wider than width. The first line is indented.
QStringList wrap(const QString& para, const QFontMetricsF& fm, double width, double indent,
                 bool chinese) {
    QStringList lines;
    QString cur;
    // The first line loses the indent; avail goes back to the full width as soon as a line is
    // emitted.
    double avail = width - indent;
    if (chinese) {
        for (QChar c : para) {
            const QString next = cur + c;
            // Fullwidth comma and ideographic full stop stay on the current line even when they
            // run past avail, so that no line starts with one of them.
            const bool punct = c == QChar(0xFF0C) || c == QChar(0x3002);
            if (!cur.isEmpty() && !punct && fm.horizontalAdvance(next) > avail) {
                lines << cur;
                cur = QString(c);
                avail = width;
            } else {
                cur = next;
            }
        }
    } else {
        const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& w : words) {
            const QString next = cur.isEmpty() ? w : cur + QLatin1Char(' ') + w;
            // An empty line accepts any word, so a word wider than avail gets a line of its own
            // instead of looping or being split.
            if (!cur.isEmpty() && fm.horizontalAdvance(next) > avail) {
                lines << cur;
                cur = w;
                avail = width;
            } else {
                cur = next;
            }
        }
    }
    // The last, partly filled line. An empty paragraph yields no lines.
    if (!cur.isEmpty())
        lines << cur;
    return lines;
}

QString headingText(const QString& language, uint64_t seed) {
    // Chapter number and title words use seeds derived from the page's, so they repeat for the
    // same page without following its body text.
    std::mt19937_64 rng(seed * 31 + 7);
    const int chapter = 1 + static_cast<int>(rng() % 24);
    if (isChinese(language)) {
        // Takes six characters and drops the last one, leaving five for the title.
        const QString body = generateParagraphs(language, seed + 1000, 1).value(0).left(6);
        return QStringLiteral("第%1章 ").arg(chapter) + body.left(body.size() - 1);
    }
    const QStringList words =
        generateParagraphs(language, seed + 1000, 1).value(0).split(QLatin1Char(' '));
    QString title = QStringLiteral("Chapter %1").arg(chapter);
    // Skips word 0 and takes at most words 1 to 3, each stripped of commas and full stops and
    // capitalised.
    for (int i = 1; i < std::min<int>(4, words.size()); ++i) {
        QString w = words[i];
        w.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
        if (!w.isEmpty())
            title += QLatin1Char(' ') + w.left(1).toUpper() + w.mid(1);
    }
    return title;
}

// Draws a barcode into rect (pixels) with a white quiet zone; returns false when ZXing cannot
// encode the text in that format.
bool drawBarcode(QPainter& p, const BarcodeSpec& spec, const QRectF& rect, bool quietZoneOnly) {
    const ZXing::BarcodeFormat format = ZXing::BarcodeFormatFromString(spec.format.toStdString());
    if (format == ZXing::BarcodeFormat::None)
        return false;
    ZXing::BitMatrix bits;
    try {
        ZXing::MultiFormatWriter writer(format);
        // The matrix holds bare modules without a margin; the quiet zone is painted by the
        // separate quietZoneOnly pass.
        writer.setMargin(0);
        // Size 0 by 0 asks for the smallest matrix, one cell per module; scaling happens below.
        bits = writer.encode(spec.text.toStdWString(), 0, 0);
    } catch (const std::exception&) {
        return false;
    }
    if (bits.width() <= 0 || bits.height() <= 0)
        return false;
    QImage modules(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        // QImage may pad its rows, so the start of a row has to come from scanLine.
        uchar* row = modules.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            row[x] = bits.get(x, y) ? 0 : 255;
    }
    // Whole pixels per module keep the bars crisp; linear codes stretch to the rect's height.
    const bool linear = bits.height() == 1 || bits.height() * 4 < bits.width() / 4;
    // Example: 25 by 25 modules in a 210 by 240 pixel rect give unitX 8 and unitY 9, so unit is 8
    // and the code is 200 pixels square. The floor of 1 means that a matrix with more modules than
    // the rect has pixels extends beyond it.
    const int unitX = std::max(1, static_cast<int>(rect.width() / bits.width()));
    const int unitY = linear ? 1 : std::max(1, static_cast<int>(rect.height() / bits.height()));
    const int unit = linear ? unitX : std::min(unitX, unitY);
    const double w = bits.width() * unit;
    const double h = linear ? rect.height() : bits.height() * unit;
    // The left edge is rounded to a whole pixel; with whole pixels per module the bar edges then
    // fall on pixel boundaries.
    const QRectF target(std::round(rect.center().x() - w / 2), std::round(rect.center().y() - h / 2),
                        w, h);
    // Ten modules of white beside a linear code, half of that above and below; four modules around
    // a matrix code.
    const double quiet = (linear ? 10.0 : 4.0) * unit;
    if (quietZoneOnly) {
        p.fillRect(target.adjusted(-quiet, linear ? -quiet / 2 : -quiet, quiet, linear ? quiet / 2 : quiet),
                   Qt::white);
        return true;
    }
    p.save();
    // Nearest-neighbour scaling, otherwise grey would appear between the modules.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, modules);
    p.restore();
    return true;
}

}  // namespace

FlatPage renderPage(const PageSpec& given, double pxPerMm) {
    const PageSpec spec = laidOutPage(given);
    FlatPage page;
    page.pxPerMm = pxPerMm;
    // At 8 pixels per mm a 210 mm page is 1680 pixels wide. The minimum of 16 keeps the image from
    // being empty.
    const int W = std::max(16, static_cast<int>(std::lround(spec.sizeMm.width() * pxPerMm)));
    const int H = std::max(16, static_cast<int>(std::lround(spec.sizeMm.height() * pxPerMm)));
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(spec.paper);

    const bool chinese = isChinese(spec.language);
    // Example: 11 pt is 3.88 mm, or about 31 pixels at 8 pixels per mm.
    const double bodyPx = spec.fontPt * kMmPerPoint * pxPerMm;
    // A fraction of the page width on each side; the upper limit leaves at least a fifth of the
    // width for text.
    const double margin = std::clamp(spec.margin, 0.02, 0.4);
    const double left = W * margin, right = W * (1 - margin);
    const double top = H * 0.08, bottom = H * 0.90;

    std::vector<QRectF> blocked;
    // Pictures: a photograph-like block in one column, the text flowing around it.
    const int columns = std::clamp(spec.columns, 1, 2);
    // Example: W 1000, margin 0.1 and two columns give a gap of 50 and columns of (800 - 50) / 2 =
    // 375 pixels.
    const double gap = columns > 1 ? 0.05 * W : 0.0;
    const double colWidth = (right - left - gap * (columns - 1)) / columns;
    std::vector<QRectF> pictures;
    {
        // The draws are consumed in a fixed order per picture: column, width, height, y, x. Adding
        // or reordering one changes the layout for existing seeds.
        std::mt19937_64 rng(spec.seed * 131 + 17);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const int n = std::clamp(spec.columnPictures, 0, 2);
        for (int i = 0; i < n; ++i) {
            const int col = static_cast<int>(rng() % static_cast<uint64_t>(columns));
            const double w = colWidth * (columns > 1 ? 0.9 + 0.1 * u(rng) : 0.45 + 0.4 * u(rng));
            const double h = H * (0.12 + 0.1 * u(rng));
            // Two pictures take the upper and the lower half of the body.
            const double band0 = top + (bottom - top) * (n == 1 ? 0.15 : i * 0.5 + 0.05);
            const double band1 = top + (bottom - top) * (n == 1 ? 0.85 : i * 0.5 + 0.45);
            // With two pictures the bands cover 5 to 45 % and 55 to 95 % of the body height. A
            // picture stays within its band, so the two cannot overlap even in the same column.
            const double y0 = band0 + std::max(0.0, band1 - band0 - h) * u(rng);
            const double x0 = left + col * (colWidth + gap) + (colWidth - w) * u(rng);
            pictures.emplace_back(x0, y0, w, h);
            blocked.push_back(pictures.back().adjusted(-0.01 * W, -0.01 * H, 0.01 * W, 0.01 * H));
        }
    }
    for (const BarcodeSpec& b : spec.barcodes) {
        const QRectF r(b.rectMm.x() * pxPerMm, b.rectMm.y() * pxPerMm, b.rectMm.width() * pxPerMm,
                       b.rectMm.height() * pxPerMm);
        // Text keeps 2 mm away from a code, although the codes are painted after the text.
        blocked.push_back(r.adjusted(-2 * pxPerMm, -2 * pxPerMm, 2 * pxPerMm, 2 * pxPerMm));
    }
    const QRectF whole(0, 0, W, H);
    for (const PictureSpec& pic : spec.pictures) {
        const QRectF r(pic.rectMm.x() * pxPerMm, pic.rectMm.y() * pxPerMm, pic.rectMm.width() * pxPerMm,
                       pic.rectMm.height() * pxPerMm);
        blocked.push_back(r.adjusted(-3 * pxPerMm, -3 * pxPerMm, 3 * pxPerMm, 3 * pxPerMm));
        // The record is cut to the page, while the blocked area uses the full rect. One entry is
        // added per spec picture, so indices match spec.pictures; the seeded column pictures are
        // not recorded.
        page.pictures.push_back(r.intersected(whole));
    }
    auto isBlocked = [&](const QRectF& r) {
        return std::any_of(blocked.begin(), blocked.end(),
                           [&](const QRectF& b) { return b.intersects(r); });
    };

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QRectF& r = pictures[i];
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(70 + 40 * static_cast<int>(i), 95, 120));
        g.setColorAt(1, QColor(190, 170, 140 - 30 * static_cast<int>(i)));
        p.fillRect(r, g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 50, 45));
        p.drawEllipse(QRectF(r.x() + 0.15 * r.width(), r.y() + 0.45 * r.height(), 0.5 * r.width(), 0.45 * r.height()));
        p.setBrush(QColor(235, 225, 180));
        p.drawEllipse(QRectF(r.x() + 0.7 * r.width(), r.y() + 0.1 * r.height(), 0.12 * r.width(), 0.12 * r.width()));
        p.setBrush(Qt::NoBrush);
    }
    for (const PictureSpec& pic : spec.pictures)
        drawPicture(p, pic,
                    QRectF(pic.rectMm.x() * pxPerMm, pic.rectMm.y() * pxPerMm, pic.rectMm.width() * pxPerMm,
                           pic.rectMm.height() * pxPerMm),
                    whole);
    // The column pictures leave the painter without a pen, and text is drawn with the pen.
    p.setPen(spec.ink);

    // placeLine captures y, bodyTop and col by reference, so the heading and body share one
    // cursor.
    double y = top;
    double bodyTop = top;
    int col = 0;
    // A line at indent from the current column's left side; the next column when one is full.
    auto placeLine = [&](const QString& text, const QFont& font, double indent, double lineH) -> bool {
        const QFontMetricsF fm(font);
        for (;;) {
            if (y + lineH > bottom) {
                if (col + 1 >= columns)
                    return false;
                ++col;
                // Later columns start at bodyTop, which lies below the heading once the heading
                // has been placed.
                y = bodyTop;
            }
            const double x = left + col * (colWidth + gap) + indent;
            // Centres the font's height in the line. With lineH 48, height 36 and ascent 28 the
            // baseline is y + 34 and the box runs from y + 6 to y + 42.
            const double baseline = y + fm.ascent() + (lineH - fm.height()) / 2;
            const QRectF box(x, baseline - fm.ascent(), fm.horizontalAdvance(text), fm.height());
            // Advances before the blocked test, so that a retry tries the next line down and ends
            // at a free place or at the bottom of the last column.
            y += lineH;
            if (isBlocked(box))
                continue;  // the line moves below the barcode
            p.setFont(font);
            p.drawText(QPointF(x, baseline), text);
            page.lines.push_back({text, box});
            return true;
        }
    };

    if (spec.heading && bodyPx > 0) {
        const QFont hf = pageFont(spec, bodyPx * 1.5, true);
        placeLine(headingText(spec.language, spec.seed), hf, 0, bodyPx * 1.5 * 1.8);
        y += bodyPx * 0.5;
    }
    // Fixes where the following columns begin; must come after the heading and before the first
    // body line.
    bodyTop = y;

    const QFont bf = pageFont(spec, bodyPx, false);
    const QFontMetricsF fm(bf);
    const double lineH = bodyPx * (spec.lineSpacing > 0 ? spec.lineSpacing : chinese ? 1.7 : 1.55);
    const double indent = chinese ? fm.horizontalAdvance(QString(2, QChar(0x4E00))) : bodyPx * 2;
    QStringList paragraphs = spec.paragraphs;
    const bool generated = paragraphs.isEmpty();
    if (generated)
        paragraphs = generateParagraphs(spec.language, spec.seed, 40);
    bool full = false;
    for (const QString& para : paragraphs) {
        const QStringList lines = wrap(para, fm, colWidth, indent, chinese);
        // placeLine fails when the last column is full. The rest of the text is then dropped and
        // does not enter page.lines.
        for (int i = 0; i < lines.size() && !full; ++i)
            full = !placeLine(lines[i], bf, i == 0 ? indent : 0, lineH);
        if (full)
            break;
        y += lineH * 0.35;
    }

    // Quiet zones first, so that one code's margin never covers a neighbour.
    for (bool quiet : {true, false}) {
        for (const BarcodeSpec& b : spec.barcodes) {
            const QRectF r(b.rectMm.x() * pxPerMm, b.rectMm.y() * pxPerMm,
                           b.rectMm.width() * pxPerMm, b.rectMm.height() * pxPerMm);
            // Recorded in the second pass, once per code that was really drawn. The rect is the
            // requested one, not the centred target inside it.
            if (drawBarcode(p, b, r, quiet) && !quiet)
                page.barcodes.push_back({b.format, b.text, r});
        }
    }

    if (spec.pageNumber > 0) {
        const QFont nf = pageFont(spec, bodyPx, false);
        const QFontMetricsF nfm(nf);
        const QString num = QString::number(spec.pageNumber);
        const double x = (W - nfm.horizontalAdvance(num)) / 2;
        // Centres the number in the strip between the body's end and the page's bottom edge.
        const double baseline = (bottom + H) / 2 + nfm.ascent() / 2;
        const QRectF box(x, baseline - nfm.ascent(), nfm.horizontalAdvance(num), nfm.height());
        // A number that would touch a spec picture is left out of both the image and page.lines.
        const bool onPicture = std::any_of(page.pictures.begin(), page.pictures.end(),
                                           [&](const QRectF& r) { return r.intersects(box); });
        if (!onPicture) {
            p.setFont(nf);
            p.drawText(QPointF(x, baseline), num);
            page.lines.push_back({num, box});
        }
    }
    // The painter has to let go of the image before its pixels are converted.
    p.end();

    page.image = matFromImage(img);
    return page;
}

}  // namespace fs::scene
