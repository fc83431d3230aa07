/*
 * Works out paper dimensions and the rectangles for drawing an image on a sheet. A paper index
 * becomes millimetres or a QPageSize, millimetres become device pixels, and placeOnSheet fits that
 * sheet into a target, sizes the image by scale mode and aligns it last.
 */
#include "output/PrintLayout.h"

#include "ui/SkinGeometry.h"

#include <algorithm>
#include <cmath>

namespace fs::print {

const std::vector<PaperEntry>& paperList() {
    // Position and index part ways at B4, which is at position 3 with index 4. Look entries up by
    // their index field.
    static const std::vector<PaperEntry> list = {
        {"A3 (297mm×420mm)", 0, QPageSize::A3}, {"A4 (210mm×297mm)", 1, QPageSize::A4},
        {"A5 (148mm×210mm)", 2, QPageSize::A5}, {"B4 (250mm×353mm)", 4, QPageSize::B4},
        {"B5 (176mm×250mm)", 5, QPageSize::B5},
    };
    return list;
}

QSize paperSizeMm(int paperIndex, bool landscape) {
    // Ordered by paper index, including index 3, which the list does not offer.
    static const QSize sizes[] = {{297, 420}, {210, 297}, {148, 210}, {353, 500}, {250, 353}, {176, 250}};
    if (paperIndex < 0 || paperIndex >= static_cast<int>(std::size(sizes)))
        return {0, 0};
    const QSize s = sizes[paperIndex];
    return landscape ? s.transposed() : s;
}

QPageSize pageSizeOf(int paperIndex) {
    for (const PaperEntry& e : paperList())
        if (e.index == paperIndex)
            return QPageSize(e.id);
    // Index 3 has a size in paperSizeMm, so it gets a custom page of the same millimetres instead
    // of A4.
    if (paperIndex == 3)
        return QPageSize(QSizeF(353, 500), QPageSize::Millimeter);
    return QPageSize(QPageSize::A4);
}

QSize paperSizePixels(QSize mm, int dpiX, int dpiY) {
    const auto px = [](int m, int dpi) {
        // At 600 dpi, 210 mm is 4960.6 and becomes 4960.
        return static_cast<int>(static_cast<double>(m) * (static_cast<double>(dpi) * 10.0 / 254.0));
    };
    return {px(mm.width(), dpiX), px(mm.height(), dpiY)};
}

Placement placeOnSheet(QSize imagePx, const QRect& target, QSize paperPx, int hAlign, int vAlign,
                       int scaleMode) {
    Placement p;
    if (paperPx.isEmpty() || imagePx.isEmpty() || target.isEmpty())
        return p;
    p.scale = ::FitRect(target, paperPx.width(), paperPx.height(), p.sheet);
    p.source = QRect(QPoint(0, 0), imagePx);
    // The middle of the target (QRect::center() would lie half a pixel up and left of it).
    const QPoint centre(target.left() + target.width() / 2, target.top() + target.height() / 2);
    const auto centredOn = [&centre](int w, int h) {
        return QRect(centre.x() - w / 2, centre.y() - h / 2, w, h);
    };
    switch (scaleMode) {
    case kFill:
        p.dest = p.sheet;
        break;
    case kNaturalSize: {
        // A 6000 x 3000 image on 4960 x 7015 paper is cut to 4960 x 3000; at scale 0.1 it covers
        // 496 x 300 target pixels.
        const QSize part(std::min(imagePx.width(), paperPx.width()),
                         std::min(imagePx.height(), paperPx.height()));
        p.source = QRect(QPoint(0, 0), part);
        const int w = static_cast<int>(std::lround(part.width() * p.scale));
        const int h = static_cast<int>(std::lround(part.height() * p.scale));
        p.dest = centredOn(w, h);
        // Rounding and integer halving can put a full-width part a pixel outside the sheet.
        if (part != imagePx) {
            // A cut image starts at the sheet's edges at the latest.
            p.dest.moveLeft(std::max(p.dest.left(), p.sheet.left()));
            p.dest.moveTop(std::max(p.dest.top(), p.sheet.top()));
        }
        break;
    }
    default:
        ::FitRect(p.sheet, imagePx.width(), imagePx.height(), p.dest);
        break;
    }
    // Other values leave the image centred. right() and bottom() are inclusive on both rectangles,
    // so the edges coincide. A filled sheet does not move.
    if (hAlign == kLeft)
        p.dest.moveLeft(p.sheet.left());
    else if (hAlign == kRight)
        p.dest.moveRight(p.sheet.right());
    if (vAlign == kTop)
        p.dest.moveTop(p.sheet.top());
    else if (vAlign == kBottom)
        p.dest.moveBottom(p.sheet.bottom());
    return p;
}

}  // namespace fs::print
