/*
 * Works out the canvas and the mapping for a picture turned by an angle, and fills the turned
 * pixels through OpenCV. Size and mapping take their sine and cosine from one helper, so they
 * agree. rotateImage moves pixels for quarter turns and goes through resampleInto for other
 * angles. The cv::Mat objects wrap QImage memory without owning it, so the images must be 32-bit
 * and outlive them.
 */
#include "platform/folivue/Rotation.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>

namespace fs::folivue {

namespace {

// The angle in (-180, 180].
double normalised(double degrees) {
    // fmod keeps the sign, leaving d strictly between -360 and 360, so one correction is enough:
    // 270 becomes -90, -190 becomes 170, -180 becomes 180.
    double d = std::fmod(degrees, 360.0);
    if (d <= -180.0)
        d += 360.0;
    else if (d > 180.0)
        d -= 360.0;
    return d;
}

bool isQuarterTurn(double d) { return std::fmod(std::abs(d), 90.0) == 0.0; }

// Exact for quarter turns, so that their sizes and maps carry no rounding.
void cosSin(double d, double& c, double& s) {
    if (isQuarterTurn(d)) {
        // The mask brings negative turns into the tables: -90 gives -1, which becomes index 3, so
        // cosine 0 and sine -1.
        const int q = static_cast<int>(std::lround(d / 90.0)) & 3;
        static constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
        c = kCos[q];
        s = kSin[q];
        return;
    }
    const double r = d * std::numbers::pi / 180.0;
    c = std::cos(r);
    s = std::sin(r);
}

// The cast is only there because cv::Mat takes a non-const pointer; the pixels may be shared with
// other QImages, so this matrix must only be read.
cv::Mat wrap(const QImage& img) {
    return cv::Mat(img.height(), img.width(), CV_8UC4, const_cast<uchar*>(img.constBits()),
                   static_cast<size_t>(img.bytesPerLine()));
}

cv::Mat wrap(QImage& img) {
    return cv::Mat(img.height(), img.width(), CV_8UC4, img.bits(),
                   static_cast<size_t>(img.bytesPerLine()));
}

QImage fourBytes(const QImage& img) {
    const QImage::Format f = img.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
        f == QImage::Format_ARGB32_Premultiplied)
        return img;
    return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QSize rotatedSize(QSize size, double degrees) {
    double c = 0, s = 0;
    cosSin(normalised(degrees), c, s);
    c = std::abs(c);
    s = std::abs(s);
    // A hair below a whole pixel is that pixel, not one more.
    const auto side = [](double v) { return static_cast<int>(std::ceil(v - 1e-6)); };
    // The bounding box of the turned rectangle: 100 x 50 at 30 degrees needs 111.6 x 93.3, so 112
    // x 94.
    return {side(size.width() * c + size.height() * s), side(size.width() * s + size.height() * c)};
}

QTransform rotationOnCanvas(QSize size, double degrees) {
    const double d = normalised(degrees);
    double c = 0, s = 0;
    cosSin(d, c, s);
    const QSize canvas = rotatedSize(size, d);
    // Turned about the picture's centre, which becomes the canvas' centre.
    const QTransform toCentre = QTransform::fromTranslate(-size.width() / 2.0, -size.height() / 2.0);
    const QTransform turn(c, s, -s, c, 0, 0);
    const QTransform toCanvas = QTransform::fromTranslate(canvas.width() / 2.0, canvas.height() / 2.0);
    // Qt applies the left factor of a product first.
    return toCentre * turn * toCanvas;
}

void resampleInto(const QImage& src, QImage& dst, const QTransform& dstToSrc, bool cubic) {
    if (src.isNull() || dst.isNull())
        return;
    // From pixel indices of dst to pixel indices of src (the pixels' centres).
    const QTransform m = QTransform::fromTranslate(0.5, 0.5) * dstToSrc *
                         QTransform::fromTranslate(-0.5, -0.5);
    // OpenCV wants the x row, then the y row; Qt stores the transpose, hence m21 in second place.
    const cv::Matx23d map(m.m11(), m.m21(), m.m31(), m.m12(), m.m22(), m.m32());
    cv::Mat out = wrap(dst);
    // out already has the size and type of the result, so warpAffine writes into dst's own pixels
    // instead of allocating.
    cv::warpAffine(wrap(src), out, cv::Mat(map), out.size(),
                   (cubic ? cv::INTER_CUBIC : cv::INTER_LINEAR) | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255, 255));
}

QImage rotateImage(const QImage& image, double degrees) {
    const double d = normalised(degrees);
    if (image.isNull() || d == 0.0)
        return image;
    const QImage src = fourBytes(image);
    QImage out;
    if (isQuarterTurn(d)) {
        const QSize size = rotatedSize(src.size(), d);
        out = QImage(size, src.format());
        cv::Mat dst = wrap(out);
        // Zero has returned above, so only 90, -90 and 180 can arrive here.
        cv::rotate(wrap(src), dst,
                   d == 90.0 ? cv::ROTATE_90_CLOCKWISE
                             : (d == -90.0 ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_180));
    } else {
        out = QImage(rotatedSize(src.size(), d), src.format());
        resampleInto(src, out, rotationOnCanvas(src.size(), d).inverted(), true);
    }
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

}  // namespace fs::folivue
