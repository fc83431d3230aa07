/*
 * Holds one picture behind a shared Data block, made from ready pixels or from JPEG bytes. Copies
 * point to the same block, and its once_flag lets one thread decode while others asking at the
 * same time wait. toImage() goes through pixels() and so may trigger that decode.
 */
#include "platform/CapturedImage.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <mutex>

namespace fs {

struct CapturedImage::Data {
    QSize size;
    int dpiX = 0;
    int dpiY = 0;
    std::shared_ptr<const std::vector<uint8_t>> jpeg;
    // Declared before pixels and so destroyed after it: the buffer outlives the Mat pointing into
    // it.
    std::shared_ptr<const void> owner;
    std::once_flag decoded;
    cv::Mat pixels;
};

CapturedImage CapturedImage::fromPixels(cv::Mat pixels, int dpiX, int dpiY,
                                        std::shared_ptr<const void> owner) {
    CapturedImage c;
    if (pixels.empty())
        return c;
    c.d = std::make_shared<Data>();
    c.d->size = QSize(pixels.cols, pixels.rows);
    c.d->dpiX = dpiX;
    c.d->dpiY = dpiY;
    c.d->pixels = std::move(pixels);
    c.d->owner = std::move(owner);
    // Uses up the flag, so pixels() skips the decoder, which would dereference the null jpeg.
    std::call_once(c.d->decoded, [] {});
    return c;
}

CapturedImage CapturedImage::fromJpeg(std::shared_ptr<const std::vector<uint8_t>> jpeg, QSize size,
                                      int dpiX, int dpiY) {
    CapturedImage c;
    if (!jpeg || jpeg->empty() || size.isEmpty())
        return c;
    c.d = std::make_shared<Data>();
    c.d->size = size;
    c.d->dpiX = dpiX;
    c.d->dpiY = dpiY;
    c.d->jpeg = std::move(jpeg);
    return c;
}

QSize CapturedImage::size() const { return d ? d->size : QSize(); }
int CapturedImage::dpiX() const { return d ? d->dpiX : 0; }
int CapturedImage::dpiY() const { return d ? d->dpiY : 0; }
std::shared_ptr<const std::vector<uint8_t>> CapturedImage::jpeg() const { return d ? d->jpeg : nullptr; }

cv::Mat CapturedImage::pixels() const {
    if (!d)
        return {};
    std::call_once(d->decoded, [this] {
        const std::vector<uint8_t>& bytes = *d->jpeg;
        const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<uint8_t*>(bytes.data()));
        // A broken file gives an empty Mat, and later calls do not try again.
        d->pixels = cv::imdecode(raw, cv::IMREAD_COLOR);
    });
    return d->pixels;
}

QImage CapturedImage::toImage() const {
    const cv::Mat px = pixels();
    if (px.empty())
        return {};
    QImage out;
    if (px.channels() == 1) {
        out = QImage(px.cols, px.rows, QImage::Format_Grayscale8);
        // Copied by row because QImage pads rows to four bytes: 101 grey pixels take 104.
        for (int y = 0; y < px.rows; ++y)
            std::memcpy(out.scanLine(y), px.ptr(y), static_cast<size_t>(px.cols));
    } else {
        out = QImage(px.cols, px.rows, QImage::Format_RGB32);
        // RGB32 lies in memory as B, G, R, filler on little-endian machines, which matches BGRA.
        // Size and type already fit, so OpenCV writes into the QImage's buffer instead of
        // allocating another.
        cv::Mat view(px.rows, px.cols, CV_8UC4, out.bits(), static_cast<size_t>(out.bytesPerLine()));
        if (px.channels() == 4)
            px.copyTo(view);
        else
            cv::cvtColor(px, view, cv::COLOR_BGR2BGRA);
    }
    // 300 dpi becomes 11811 dots per metre.
    if (d->dpiX > 0 && d->dpiY > 0) {
        out.setDotsPerMeterX(qRound(d->dpiX / 0.0254));
        out.setDotsPerMeterY(qRound(d->dpiY / 0.0254));
    }
    return out;
}

}  // namespace fs
