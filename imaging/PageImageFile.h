#pragma once
// Page image files read into cv::Mat and written back in place: the one way the page operations
// (colour modes, rotation, resolution, thumbnails) touch a page's pixels on disk. Every file is
// written by its extension with its resolution into a temporary beside it and renamed over the
// old one, so a failed write leaves the old file as it was.

#include <QString>
#include <opencv2/core.hpp>

namespace fs::pagefile {

// The quality of JPEG pages the program writes.
constexpr int kJpegQuality = 95;

// Reads an image file with its resolution (96 dpi when it has none): JPEG files straight into
// BGR (grey stays one channel), other formats as the imaging library reads them (grey, BGR or
// BGRA). False when the file cannot be read.
bool readImage(const QString& path, cv::Mat& img, double* dpiX = nullptr, double* dpiY = nullptr);

// The same as 8-bit BGR whatever the file holds.
bool readBgr(const QString& path, cv::Mat& bgr, double* dpiX = nullptr, double* dpiY = nullptr);

// Writes img (8-bit grey, BGR or BGRA) over path, by path's extension, with the resolution.
// False, with the old file kept, when anything fails.
bool writeImage(const QString& path, const cv::Mat& img, double dpiX, double dpiY);

// Writes the resolution into the file: a JPEG file keeps its compressed picture as it is (only
// its header changes), other formats are written anew. False, with the file as it was, when it
// cannot be read or written.
bool setFileResolution(const QString& path, int dpiX, int dpiY);

// Copies a file byte for byte over target through a temporary beside it. False, with the old
// target kept, when the source cannot be read or the copy cannot be written.
bool copyFile(const QString& source, const QString& target);

}  // namespace fs::pagefile
