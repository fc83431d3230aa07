/*
 * Previews saturation, contrast and sharpness on the part of a page in sight, and computes the
 * full-size result on request. setValues stores the three values and asks for a repaint;
 * paintPicture then adjusts a piece of one of the picture's levels through adjustPart and caches
 * it in m_preview, while pendingImage starts afresh from the view's base image. With neutral
 * values both step aside.
 */
#include "platform/folivue/AdjustTool.h"

#include "platform/ImageConvert.h"
#include "platform/folivue/ColorModes.h"
#include "platform/folivue/FolivueView.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace fs::folivue {

namespace {

// Pixels around the part shown that the sharpening reaches (its widest blur at scale 1, four
// sigmas, and some).
constexpr int kMargin = 12;

}  // namespace

void AdjustTool::setValues(FolivueView& view, int saturation, int contrast, int sharpness) {
    m_s = std::clamp(saturation, -3, 3);
    m_c = std::clamp(contrast, -3, 3);
    m_sh = std::clamp(sharpness, -3, 3);
    view.update();
}

void AdjustTool::fileSet(FolivueView& view) {
    m_s = m_c = m_sh = 0;
    // Frees the old preview's pixels; with neutral values paintPicture returns before it would
    // replace them.
    m_preview = {};
    view.update();
}

QImage AdjustTool::adjustPart(const QImage& level, const QRect& src, double levelScale, int s,
                              int c, int sh) {
    // Clipped at the level's edges, so the margin may be narrower there: src.x() 100 starts around
    // at 88, but 5 starts it at 0. inner below takes the margin off again, at 12 and 5.
    const QRect around = src.adjusted(-kMargin, -kMargin, kMargin, kMargin).intersected(level.rect());
    // The part is copied once, out of the level in place: levels are opaque pages (their colour
    // alone is adjusted) or grey.
    cv::Mat part;
    const QImage::Format f = level.format();
    const bool bgra = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                      f == QImage::Format_ARGB32_Premultiplied;
    if (bgra || f == QImage::Format_Grayscale8) {
        const int depth = level.depth();
        // Wraps the level's own pixels without copying. The const_cast only satisfies the
        // constructor, as in is just read; the row step stays that of the whole level, so that
        // each row starts in the right place.
        const cv::Mat in(around.height(), around.width(), bgra ? CV_8UC4 : CV_8UC1,
                         const_cast<uchar*>(level.constScanLine(around.y())) + around.x() * (depth / 8),
                         static_cast<size_t>(level.bytesPerLine()));
        if (bgra)
            cv::cvtColor(in, part, cv::COLOR_BGRA2BGR);
        else
            in.copyTo(part);
    } else if (!fs::toBgr(fs::matFromImage(level.copy(around)), part)) {
        return {};
    }
    adjustSaturationContrastSharpness(part, s, c, sh, levelScale);
    const cv::Rect inner(src.x() - around.x(), src.y() - around.y(), src.width(), src.height());
    return fs::imageFromMat(part(inner));
}

bool AdjustTool::paintPicture(FolivueView& view, QPainter& p) {
    if (isNeutral())
        return false;
    const Picture& pic = view.shownPicture();
    const ViewZoom& z = view.zoom();
    const QRectF visible = z.visiblePicture();
    if (pic.isNull() || visible.isEmpty())
        return true;
    const QImage& level = pic.levelFor(z.scale() * view.devicePixelRatioF(), nullptr);
    const double sx = static_cast<double>(level.width()) / pic.fullSize().width();
    const double sy = static_cast<double>(level.height()) / pic.fullSize().height();
    // Whole level pixels around what is in sight.
    const QRect src = QRectF(visible.x() * sx, visible.y() * sy, visible.width() * sx,
                             visible.height() * sy)
                          .toAlignedRect()
                          .intersected(level.rect());
    if (src.isEmpty())
        return true;
    // Repaints with the same part, level and values reuse the image; cacheKey changes with the
    // level's content, so a different level does not match.
    if (m_preview.image.isNull() || m_preview.src != src || m_preview.levelKey != level.cacheKey() ||
        m_preview.s != m_s || m_preview.c != m_c || m_preview.sh != m_sh) {
        m_preview.image = adjustPart(level, src, sx, m_s, m_c, m_sh);
        m_preview.src = src;
        m_preview.levelKey = level.cacheKey();
        m_preview.s = m_s;
        m_preview.c = m_c;
        m_preview.sh = m_sh;
    }
    // Goes back from src, not from visible, as rounding widened it: at sx 0.25, a visible x of 10
    // and width of 101 give src 2 and 26, which is 8 and 104 in the picture.
    const QRectF dst(z.toView(QPointF(src.x() / sx, src.y() / sy)),
                     QSizeF(src.width() / sx, src.height() / sy) * z.scale());
    p.setRenderHint(QPainter::SmoothPixmapTransform, !view.isInteracting());
    p.drawImage(dst, m_preview.image);
    return true;
}

QImage AdjustTool::pendingImage(FolivueView& view) {
    if (isNeutral())
        return {};
    const QImage base = view.baseImage();
    if (base.isNull())
        return {};
    cv::Mat img = fs::matFromImage(base);
    // Works at full size, hence scale 1.0 where the preview passes sx.
    if (!adjustSaturationContrastSharpness(img, m_s, m_c, m_sh, 1.0))
        return {};
    return fs::imageFromMat(img);
}

}  // namespace fs::folivue
