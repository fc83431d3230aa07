// Raw camera frames (MJPEG, YUYV) to pixels and back; names and units shared by the backends.

#include "platform/zq/Camera.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace fs::zq {

QString displayNameFor(uint16_t vid, uint16_t pid, int interfaceNumber, const QString& instance) {
    return QStringLiteral("\\\\?\\usb#vid_%1&pid_%2&mi_%3#%4#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global")
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'))
        .arg(std::max(0, interfaceNumber), 2, 10, QLatin1Char('0'))
        .arg(instance);
}

bool decodeFrame(const uint8_t* data, size_t size, PixelFormat format, FrameSize frameSize,
                 cv::Mat* out) {
    if (!data || size == 0 || !out)
        return false;
    if (format == PixelFormat::MJPEG) {
        const cv::Mat raw(1, static_cast<int>(size), CV_8UC1, const_cast<uint8_t*>(data));
        cv::Mat img = cv::imdecode(raw, cv::IMREAD_COLOR);
        if (img.empty())
            return false;
        *out = img;
        return true;
    }
    const size_t need = static_cast<size_t>(frameSize.width) * frameSize.height * 2;
    if (frameSize.width <= 0 || frameSize.height <= 0 || size < need)
        return false;
    const cv::Mat yuyv(frameSize.height, frameSize.width, CV_8UC2, const_cast<uint8_t*>(data));
    cv::cvtColor(yuyv, *out, cv::COLOR_YUV2BGR_YUYV);
    return true;
}

std::vector<uint8_t> encodeFrame(const cv::Mat& bgr, PixelFormat format, int jpegQuality) {
    std::vector<uint8_t> out;
    if (bgr.empty())
        return out;
    if (format == PixelFormat::MJPEG) {
        cv::imencode(".jpg", bgr, out, {cv::IMWRITE_JPEG_QUALITY, jpegQuality});
        return out;
    }
    // BT.601 limited range, as cameras send it and as the decoder expects it.
    const int w = bgr.cols & ~1;
    out.assign(static_cast<size_t>(bgr.cols) * bgr.rows * 2, 0);
    auto clamp8 = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* s = bgr.ptr<cv::Vec3b>(y);
        uint8_t* d = out.data() + static_cast<size_t>(y) * bgr.cols * 2;
        for (int x = 0; x < w; x += 2) {
            double u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const double B = s[x + k][0], G = s[x + k][1], R = s[x + k][2];
                d[2 * (x + k)] = clamp8(16 + 0.257 * R + 0.504 * G + 0.098 * B);
                u += 128 - 0.148 * R - 0.291 * G + 0.439 * B;
                v += 128 + 0.439 * R - 0.368 * G - 0.071 * B;
            }
            d[2 * x + 1] = clamp8(u / 2);
            d[2 * x + 3] = clamp8(v / 2);
        }
    }
    return out;
}

int exposureToLog2(int hundredMicroseconds) {
    if (hundredMicroseconds <= 0)
        return -14;  // shorter than the shortest the unit can say
    return static_cast<int>(std::lround(std::log2(hundredMicroseconds * 1e-4)));
}

int exposureFromLog2(int log2Seconds) {
    return std::max(1, static_cast<int>(std::lround(std::exp2(log2Seconds) * 1e4)));
}

}  // namespace fs::zq
