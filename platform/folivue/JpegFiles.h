#pragma once
// JPEG files read straight into BGR and written straight from it (libjpeg-turbo), with their
// resolution: the flattening's own path for the camera's pictures and its pages, without the
// detour through a QImage and its 32-bit pixels.

#include <QString>
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace fs::folivue {

// Whether a path names a JPEG file by its extension.
bool isJpegPath(const QString& path);

// Reads a JPEG file into 8-bit BGR (grey files into one channel), reusing img's buffer when it
// fits, with the resolution of its JFIF header (96 dpi when it has none). False when the file
// cannot be read or is no baseline or progressive JPEG of one or three channels. complete, when
// given, is false for a file that ends before its picture does (the missing rows come out grey).
bool readJpeg(const QString& path, cv::Mat& img, double* dpiX, double* dpiY, bool* complete = nullptr);

// Writes 8-bit BGR or grey as a JPEG file with the resolution in its JFIF header. False when
// the file cannot be written (a partly written file is removed).
bool writeJpeg(const QString& path, const cv::Mat& img, double dpiX, double dpiY, int quality);

// The same JPEG file into memory (out is emptied first). False for an unsupported image.
bool encodeJpeg(const cv::Mat& img, double dpiX, double dpiY, int quality, std::vector<uint8_t>& out);

// Decodes JPEG bytes at 1/denominator of their size (1, 2, 4 or 8; libjpeg scales while it
// decodes, so an eighth costs a fraction of a whole decode) into 8-bit BGR or grey.
bool decodeJpegScaled(const uint8_t* data, size_t size, int denominator, cv::Mat& img);

}  // namespace fs::folivue
