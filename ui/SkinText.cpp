/*
 * Translates Win32-style text flags and point sizes into Qt drawing flags and pixel-sized fonts.
 * DrawText normalises line breaks, picks the flags, then paints with the font the painter already
 * holds. makeFont builds a font, taking its height from fontPixelHeight and its weight from
 * qtWeight. No state is kept between calls.
 */
#include "ui/SkinText.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace fs {

namespace {

// Weights collapse to three steps by lower bound: 800 gives Bold, 600 gives Normal.
int qtWeight(int weight) {
    if (weight >= FW_HEAVY)
        return QFont::Black;
    if (weight >= FW_BOLD)
        return QFont::Bold;
    return QFont::Normal;
}

}  // namespace

void DrawText(QPainter& dc, const QString& text, const QRect& r, unsigned format) {
    QString t = text;
    // CR LF goes first; otherwise the lone CR pass would turn each pair into two line feeds.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    int flags = Qt::TextDontClip;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;

    if (format & DT_SINGLELINE) {
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        // Measured after line feeds became blanks, so the width is that of the final line.
        if (format & DT_END_ELLIPSIS)
            t = QFontMetrics(dc.font()).elidedText(t, Qt::ElideRight, std::max(0, r.width()));
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    dc.drawText(r, flags, t);
}

// For example, 10 points at 96 dpi is 13.33, giving 13.
int fontPixelHeight(int points, int dpiY) {
    // MulDiv rounds half away from zero.
    return static_cast<int>(std::lround(static_cast<double>(points) * dpiY / 72.0));
}

QFont makeFont(const QString& face, int points, int weight, bool italic, bool underline,
               const QPaintDevice* device) {
    QFont f(face);
    f.setStyleHint(QFont::SansSerif);
    const int dpi = device ? device->logicalDpiY() : 96;
    // Qt rejects pixel sizes of zero or less.
    f.setPixelSize(std::max(1, fontPixelHeight(points, dpi)));
    f.setWeight(static_cast<QFont::Weight>(qtWeight(weight)));
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

}  // namespace fs
