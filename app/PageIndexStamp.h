#pragma once
// The page number written into the pages the flattening produces: the number is the count of
// thumbnails in the book's processed thumbnail folder (plus one for a page still to come), drawn
// in red near the bottom edge of the picture. Plain functions of the file system and the imaging
// library: safe on any thread.

#include <QString>

#include <opencv2/core.hpp>

namespace fs::stamp {

// The stamp's font face, pixel height and weight, and its offsets from the picture's middle and
// bottom edge.
inline constexpr int kFontHeight = 80;
inline constexpr int kFontWeight = 600;
inline constexpr int kLeftOfMiddle = 50;
inline constexpr int kAboveBottom = 80;
// Pictures of this size or smaller in either direction get no number.
inline constexpr int kMinSide = 100;
QString fontFace();

// The files in folder (sub-folders and hidden files, such as a thumbnail still being written, not
// counted); exact false adds 1. A folder that does not exist holds 0 files.
int countFiles(const QString& folder, bool exact);

// Writes number into the imaging library's image (a handle), or, with image 0, into the picture
// in file. With a file name the stamped picture replaces the file in one step and the image is
// released (also one the caller handed in); with an empty name the caller's image keeps the stamp
// and stays the caller's. False, the file as it was, when there is no picture, it is 100 pixels
// or less in either direction, or the stamped picture could not be written.
bool drawIndex(int image, const QString& file, int number);

// The same drawn into a picture in memory (8-bit grey or BGR); false, the picture as it was,
// when it is 100 pixels or less in either direction.
bool drawIndex(cv::Mat& picture, int number);

}  // namespace fs::stamp
