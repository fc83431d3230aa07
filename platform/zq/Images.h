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
    // A preview frame decoded at a reduced size: its size at full resolution (empty when mat is
    // the full frame).
    cv::Size fullSize;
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

// Rotates by degrees, positive turning counter-clockwise on screen. Multiples of 90 are exact and
// swap width and height (*quarters gets the quarter turns, 0 to 3, or -1 for another angle). Other
// angles: with expand the canvas grows to hold the whole picture, uncovered corners get the
// colour fill (0x00BBGGRR). out must not share src's pixels. False for an angle that is not a
// number.
bool rotatePicture(const cv::Mat& src, double degrees, bool expand, int fill, cv::Mat& out,
                   int* quarters = nullptr);

// Pages of large cameras exceed Qt's default decoding limit: raised once for every reader.
void raiseReaderLimit();

// Reads an image file with its resolution (96 dpi when it has none). Grey stays one channel,
// colour becomes BGR, transparency BGRA.
bool readImageFile(const QString& path, cv::Mat* mat, double* dpiX, double* dpiY);
// Writes by the file's extension with the resolution; replaces the file only when complete.
bool writeImageFile(const QString& path, const cv::Mat& mat, double dpiX, double dpiY,
                    int jpegQuality = 92);
// A deep copy as Grayscale8, RGB32 or ARGB32 with the resolution set.
QImage toQImage(const cv::Mat& mat, double dpiX, double dpiY);

}  // namespace fs::zq
