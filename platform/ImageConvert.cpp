/*
 * Converts pictures between QImage and cv::Mat and brings a Mat to grey or BGR. matView wraps the
 * image's pixels, and matFromImage builds on it by converting where needed and then cloning, so
 * that its result owns its data. In the other direction imageFromMat shares the buffer by means of
 * a Mat header that lives as long as the QImage.
 */
#include "platform/ImageConvert.h"

#include <opencv2/imgproc.hpp>

namespace fs {

cv::Mat matView(const QImage& img) {
    if (img.isNull())
        return {};
    // constBits() avoids a detach; the Mat must not be written while the image is shared.
    auto* data = const_cast<uchar*>(img.constBits());
    const size_t step = static_cast<size_t>(img.bytesPerLine());
    switch (img.format()) {
    case QImage::Format_Grayscale8:
        return cv::Mat(img.height(), img.width(), CV_8UC1, data, step);
    case QImage::Format_BGR888:
        return cv::Mat(img.height(), img.width(), CV_8UC3, data, step);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return cv::Mat(img.height(), img.width(), CV_8UC4, data, step);
    default:
        return {};
    }
}

cv::Mat matFromImage(const QImage& img) {
    if (img.isNull())
        return {};
    switch (img.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_BGR888:
    case QImage::Format_ARGB32:
        return matView(img).clone();
    case QImage::Format_RGB32: {
        cv::Mat bgr;
        // The fourth byte of an RGB32 pixel is padding, not alpha, so it is dropped instead of
        // being passed on as a BGRA channel.
        cv::cvtColor(matView(img), bgr, cv::COLOR_BGRA2BGR);
        return bgr;
    }
    case QImage::Format_Grayscale16:
        return matView(img.convertToFormat(QImage::Format_Grayscale8)).clone();
    default:
        break;
    }
    bool grey = img.isGrayscale();
    if (img.colorCount() > 0) {  // indexed and 1-bit pictures: grey when the palette is
        grey = true;
        // Black and white entries pass; one red or translucent entry makes the picture count as
        // colour.
        for (QRgb c : img.colorTable())
            grey = grey && qIsGray(c) && qAlpha(c) == 255;
    }
    if (grey && !img.hasAlphaChannel())
        return matView(img.convertToFormat(QImage::Format_Grayscale8)).clone();
    if (img.hasAlphaChannel())
        return matView(img.convertToFormat(QImage::Format_ARGB32)).clone();
    // The converted image is a temporary that lives until the end of this statement, so clone()
    // must copy the pixels here.
    return matView(img.convertToFormat(QImage::Format_BGR888)).clone();
}

namespace {
void releaseMat(void* p) { delete static_cast<cv::Mat*>(p); }
}  // namespace

QImage imageFromMat(const cv::Mat& mat) {
    if (mat.empty())
        return {};
    cv::Mat m = mat;
    if (m.depth() != CV_8U) {
        cv::Mat tmp;
        double scale = 1.0;
        // Brings the full range to 0..255: 65535 / 257 = 255 for 16-bit data, and 1.0 * 255 = 255
        // for floating point, which is expected in 0..1.
        if (m.depth() == CV_16U)
            scale = 1.0 / 257.0;
        else if (m.depth() == CV_32F || m.depth() == CV_64F)
            scale = 255.0;
        m.convertTo(tmp, CV_8U, scale);
        m = tmp;
    }
    QImage::Format fmt;
    switch (m.channels()) {
    case 1: fmt = QImage::Format_Grayscale8; break;
    case 3: fmt = QImage::Format_BGR888; break;
    case 4: fmt = QImage::Format_ARGB32; break;
    default: return {};
    }
    // The heap header holds a reference to the buffer until releaseMat runs with the last QImage
    // copy. A Mat over foreign memory, such as one from matView, has no count to hold, so those
    // pixels must outlive the QImage.
    auto* keep = new cv::Mat(m);
    return QImage(keep->data, keep->cols, keep->rows, static_cast<qsizetype>(keep->step[0]), fmt,
                  releaseMat, keep);
}

cv::Mat toGrey(const cv::Mat& src) {
    cv::Mat grey;
    switch (src.channels()) {
    case 1: grey = src; break;
    case 3: cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY); break;
    case 4: cv::cvtColor(src, grey, cv::COLOR_BGRA2GRAY); break;
    default: break;
    }
    return grey;
}

bool toBgr(const cv::Mat& src, cv::Mat& bgr) {
    if (src.empty() || src.depth() != CV_8U)
        return false;
    switch (src.channels()) {
    case 1: cv::cvtColor(src, bgr, cv::COLOR_GRAY2BGR); return true;
    // Shares the buffer, so writing to bgr later also changes src.
    case 3: bgr = src; return true;
    case 4: cv::cvtColor(src, bgr, cv::COLOR_BGRA2BGR); return true;
    default: return false;
    }
}

}  // namespace fs
