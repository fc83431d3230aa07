/*
 * Draws a text or a formatted time, centred and turned, over a page. paintWatermark does the
 * drawing on a painter whose units are picture pixels; drawWatermark runs it on a BGR copy of an
 * OpenCV image and converts the result back to the image's own channel count. Both return false
 * when there is nothing to draw.
 */
#include "platform/folivue/Watermark.h"

#include "platform/ImageConvert.h"
#include "platform/WinCompat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace fs::folivue {

namespace {

constexpr double kA4LongInches = 297.0 / 25.4;
constexpr int kMaxFontSize = 200;

}  // namespace

QString watermarkText(const WatermarkSpec& spec) {
    switch (spec.type) {
    case kWatermarkText: return spec.text;
    case kWatermarkTime: return spec.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return {};
    }
}

namespace {

// Nothing to draw: type none, empty text, size or alpha 0.
bool hasWatermark(const WatermarkSpec& spec) {
    return !watermarkText(spec).isEmpty() && std::min(spec.fontSize, kMaxFontSize) > 0 &&
           std::clamp(spec.alpha, 0, 255) > 0;
}

}  // namespace

bool paintWatermark(QPainter& p, QSize picture, const WatermarkSpec& spec) {
    if (!hasWatermark(spec) || picture.isEmpty())
        return false;
    const QString text = watermarkText(spec);
    const int fontSize = std::min(spec.fontSize, kMaxFontSize);
    // Without a dpi the longer side is taken as A4's long side: 3508 pixels give about 300 dpi, so
    // a size of 12 becomes 50 pixels.
    const double dpi = spec.dpi > 0
                           ? spec.dpi
                           : std::max(picture.width(), picture.height()) / kA4LongInches;
    const double pixelSize = std::max(1.0, fontSize * dpi / 72.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(static_cast<int>(pixelSize + 0.5));
    p.setFont(font);
    QColor c = toQColor(spec.colour);
    c.setAlpha(std::clamp(spec.alpha, 0, 255));
    p.setPen(c);
    p.translate(picture.width() / 2.0, picture.height() / 2.0);
    p.rotate(-spec.angle);  // counter-clockwise on the page
    const QFontMetricsF fm(font);
    const QRectF box = fm.boundingRect(text);
    // drawText takes the start of the baseline and box is relative to it, so its left and top are
    // subtracted to bring the box's centre to the origin.
    p.drawText(QPointF(-box.width() / 2.0 - box.left(), -box.top() - box.height() / 2.0), text);
    p.restore();
    return true;
}

bool drawWatermark(cv::Mat& img, const WatermarkSpec& spec) {
    if (!hasWatermark(spec))
        return false;
    if (img.empty() || img.depth() != CV_8U || img.channels() == 2 || img.channels() > 4)
        return false;

    // Draw on an RGB copy of the page: QPainter blends in its own formats, and a grey page
    // takes the colour's grey afterwards.
    cv::Mat bgr;
    if (!toBgr(img, bgr))
        return false;
    // When toBgr hands back img's own pixels, painting would change the caller's image directly,
    // before the conversion below.
    if (bgr.data == img.data)
        bgr = bgr.clone();
    // The canvas paints into bgr's pixels.
    QImage canvas = imageFromMat(bgr);
    {
        // The inner scope ends the painter before bgr is read again.
        QPainter p(&canvas);
        paintWatermark(p, canvas.size(), spec);
    }

    switch (img.channels()) {
    case 1: cv::cvtColor(bgr, img, cv::COLOR_BGR2GRAY); break;
    case 3: bgr.copyTo(img); break;
    default: {
        cv::Mat alphaCh;
        cv::extractChannel(img, alphaCh, 3);
        cv::Mat bgra;
        cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
        // The page's own alpha is put back, because the conversion from BGR fills that channel
        // with opaque values.
        cv::insertChannel(alphaCh, bgra, 3);
        bgra.copyTo(img);
        break;
    }
    }
    return true;
}

}  // namespace fs::folivue
