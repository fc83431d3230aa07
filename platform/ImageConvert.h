#pragma once
// QImage <-> cv::Mat for 8-bit grey, BGR and BGRA pictures, and grey or BGR of either Mat.
//
// The *View functions share pixels without copying; the Mat from matView is valid only while the
// QImage it came from lives and is not modified through another reference. imageFromMat shares
// the Mat's buffer safely: the QImage keeps a reference to it.

#include <QImage>
#include <opencv2/core.hpp>

namespace fs {

// A Mat over the image's pixels: Grayscale8 -> CV_8UC1, BGR888 -> CV_8UC3, RGB32/ARGB32 ->
// CV_8UC4 (BGRA byte order). Other formats give an empty Mat: use matFromImage.
cv::Mat matView(const QImage& img);

// A deep copy as CV_8UC1 (grey formats), CV_8UC3 (BGR, opaque colour) or CV_8UC4 (BGRA, with
// alpha). Indexed, 1-bit and RGB888 images are converted first.
cv::Mat matFromImage(const QImage& img);

// A QImage over the Mat's pixels (no copy; the QImage keeps the Mat's buffer alive):
// CV_8UC1 -> Grayscale8, CV_8UC3 -> BGR888, CV_8UC4 -> ARGB32. A Mat that is not continuous per
// row or of another type is converted (8-bit depth) first. Empty Mat -> null QImage.
QImage imageFromMat(const cv::Mat& mat);

// 8-bit grey of an 8-bit grey (shared, not copied), BGR or BGRA Mat; empty for other channel
// counts.
cv::Mat toGrey(const cv::Mat& src);

// 8-bit BGR of an 8-bit grey, BGR (shared, not copied) or BGRA Mat; false for an empty Mat or
// another depth or channel count.
bool toBgr(const cv::Mat& src, cv::Mat& bgr);

}  // namespace fs
