/*
 * Turns pictures in memory and image files on disk. RotateImage does the geometry alone; the file
 * functions hand a small lambda to changeFile, which reads the file, applies the change and writes
 * the result back over the same path. No state is kept between calls, and a failed read stops
 * before anything is written.
 */
#include "imaging/PageFileRotation.h"

#include "imaging/PageImageFile.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <utility>

cv::Mat RotateImage(const cv::Mat& src, int degrees) {
    if (src.empty())
        return {};
    // Brings any angle, negative ones too, into 0 to 359: -90 gives 270 and 450 gives 90.
    const int d = ((degrees % 360) + 360) % 360;
    cv::Mat out;
    switch (d) {
    case 0: return src.clone();
    case 90: cv::rotate(src, out, cv::ROTATE_90_COUNTERCLOCKWISE); return out;
    case 180: cv::rotate(src, out, cv::ROTATE_180); return out;
    case 270: cv::rotate(src, out, cv::ROTATE_90_CLOCKWISE); return out;
    default: break;
    }
    const double a = degrees * CV_PI / 180.0;
    const int w = src.cols, h = src.rows;
    // The canvas is the box around the turned picture: 200 by 100 at 30 degrees gives 223 by 186,
    // fractions dropped.
    const int newW = static_cast<int>(h * std::abs(std::sin(a)) + w * std::abs(std::cos(a)));
    const int newH = static_cast<int>(w * std::abs(std::sin(a)) + h * std::abs(std::cos(a)));
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2), static_cast<float>(h / 2)),
                                        degrees, 1.0);
    // The matrix turns about the source's centre; this shift moves that centre to the middle of
    // the new canvas.
    m.at<double>(0, 2) += (newW - w) / 2;
    m.at<double>(1, 2) += (newH - h) / 2;
    cv::warpAffine(src, out, m, cv::Size(newW, newH), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    return out;
}

namespace {

bool changeFile(const QString& path, const std::function<cv::Mat(const cv::Mat&)>& change, bool swapsSides) {
    cv::Mat img;
    double dpiX = 96, dpiY = 96;
    if (!fs::pagefile::readImage(path, img, &dpiX, &dpiY))
        return false;
    const cv::Mat out = change(img);
    // After a quarter turn the old rows run as columns, so 300 by 600 dpi must become 600 by 300
    // to keep the printed proportions.
    if (swapsSides)
        std::swap(dpiX, dpiY);
    return fs::pagefile::writeImage(path, out, dpiX, dpiY);
}

cv::Mat flipped(const cv::Mat& img, int code) {
    cv::Mat out;
    cv::flip(img, out, code);
    return out;
}

}  // namespace

bool RotateImageFile90(const QString& path) {
    return changeFile(path, [](const cv::Mat& m) { return RotateImage(m, 90); }, true);
}

bool RotateImageFile270(const QString& path) {
    return changeFile(path, [](const cv::Mat& m) { return RotateImage(m, 270); }, true);
}

bool RotateImageFile180(const QString& path) {
    return changeFile(path, [](const cv::Mat& m) { return RotateImage(m, 180); }, false);
}

bool FlipImageFileVertical(const QString& path) {
    return changeFile(path, [](const cv::Mat& m) { return flipped(m, 0); }, false);
}

bool FlipImageFileHorizontal(const QString& path) {
    return changeFile(path, [](const cv::Mat& m) { return flipped(m, 1); }, false);
}
