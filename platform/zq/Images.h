#pragma once
// Image handles of the imaging library and the image files behind them.

#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

#include <memory>
#include <mutex>

namespace fs::zq {

// One image: 8-bit grey, BGR or BGRA pixels and the resolution in dots per inch. Lock mutex
// while reading or changing it.
struct ImageData {
    std::mutex mutex;
    cv::Mat mat;
    double dpiX = 96;
    double dpiY = 96;
    // Keeps a buffer that mat's pixels lie in from being filled again (a camera's still buffer).
    std::shared_ptr<const void> owner;
};

// Registers an image and returns its handle (0 for an empty Mat). owner, when given, is kept
// until the image is released.
int addImage(cv::Mat mat, double dpiX = 96, double dpiY = 96, std::shared_ptr<const void> owner = {});
// The image of a handle, or null.
std::shared_ptr<ImageData> findImage(int handle);
bool releaseImage(int handle);
// Number of live image handles (leak checks in tests).
int imageCount();

// Reads an image file with its resolution (96 dpi when it has none). Grey stays one channel,
// colour becomes BGR, transparency BGRA.
bool readImageFile(const QString& path, cv::Mat* mat, double* dpiX, double* dpiY);
// Writes by the file's extension with the resolution; replaces the file only when complete.
bool writeImageFile(const QString& path, const cv::Mat& mat, double dpiX, double dpiY,
                    int jpegQuality = 92);
// A deep copy as Grayscale8, RGB32 or ARGB32 with the resolution set.
QImage toQImage(const cv::Mat& mat, double dpiX, double dpiY);

}  // namespace fs::zq
