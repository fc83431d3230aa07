/*
 * Joins two pictures on one white canvas. LayoutFor does the geometry for both routes, so the
 * preview places the pictures just as the final result does. MergePictures then copies rows
 * unscaled into a full-size canvas, while MergePreview scales the same layout down and lets
 * QPainter draw into it.
 */
#include "imaging/ImageMerge.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace fs::merge {

// Pictures of 100 x 50 and 80 x 70 with a gap of 10 give 190 x 70 with the second at (110, 0) side
// by side, or 100 x 130 with the second at (0, 60) stacked. A negative gap counts as 0; the gap
// stays even when one picture is empty.
MergeLayout LayoutFor(QSize first, QSize second, bool horizontal, int gap) {
    const QSize a = first.isValid() ? first : QSize(0, 0);
    const QSize b = second.isValid() ? second : QSize(0, 0);
    gap = std::max(0, gap);
    if (horizontal)
        return {{a.width() + gap + b.width(), std::max(a.height(), b.height())}, {0, 0}, {a.width() + gap, 0}};
    return {{std::max(a.width(), b.width()), a.height() + gap + b.height()}, {0, 0}, {0, a.height() + gap}};
}

namespace {

// Copies the rows of `picture` (already in the canvas's format) into the canvas at `at`.
void copyInto(QImage& canvas, const QImage& picture, QPoint at) {
    // Counts the pixels' bytes, not bytesPerLine: rows are padded and the two images' strides
    // differ. Nothing is clipped, so the layout must have room for the picture at `at`.
    const qsizetype rowBytes = static_cast<qsizetype>(picture.width()) * (picture.depth() / 8);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(canvas.scanLine(at.y() + y) + static_cast<qsizetype>(at.x()) * (canvas.depth() / 8),
                    picture.constScanLine(y), static_cast<size_t>(rowBytes));
}

}  // namespace

QImage MergePictures(const QImage& first, const QImage& second, bool horizontal, int gap) {
    if (first.isNull() && second.isNull())
        return {};
    const MergeLayout layout = LayoutFor(first.isNull() ? QSize(0, 0) : first.size(),
                                         second.isNull() ? QSize(0, 0) : second.size(), horizontal, gap);
    // A null picture counts as grey, so it does not force a lone grey page into 32 bits.
    const auto grey = [](const QImage& i) { return i.isNull() || i.format() == QImage::Format_Grayscale8; };
    const QImage::Format format = grey(first) && grey(second) ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    QImage canvas(layout.size, format);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    if (!first.isNull())
        copyInto(canvas, first.convertToFormat(format), layout.first);
    if (!second.isNull())
        copyInto(canvas, second.convertToFormat(format), layout.second);
    const QImage& dpiFrom = first.dotsPerMeterX() > 0 && !first.isNull() ? first : second;
    canvas.setDotsPerMeterX(dpiFrom.dotsPerMeterX());
    canvas.setDotsPerMeterY(dpiFrom.dotsPerMeterY());
    return canvas;
}

QImage MergePreview(const QImage& first, QSize firstSize, const QImage& second, QSize secondSize, bool horizontal,
                    int gap, QSize size) {
    const MergeLayout layout = LayoutFor(first.isNull() ? QSize(0, 0) : firstSize,
                                         second.isNull() ? QSize(0, 0) : secondSize, horizontal, gap);
    if (size.isEmpty() || layout.size.isEmpty())
        return {};
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    // Each axis has its own factor: a layout 190 wide shown at 95 gives 0.5, and a second picture
    // at x 110 lands at 55.
    const double sx = static_cast<double>(size.width()) / layout.size.width();
    const double sy = static_cast<double>(size.height()) / layout.size.height();
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target comes from the full size, not from the picture's own, so a reduced copy fills the
    // same place as the original.
    const auto place = [&](const QImage& picture, QSize full, QPoint at) {
        if (!picture.isNull())
            p.drawImage(QRectF(at.x() * sx, at.y() * sy, full.width() * sx, full.height() * sy), picture);
    };
    place(first, firstSize, layout.first);
    place(second, secondSize, layout.second);
    return canvas;
}

}  // namespace fs::merge
