#pragma once
// Turning and flipping page pictures and page files in place.

#include <QString>
#include <opencv2/core.hpp>

// The picture turned by degrees, positive counter-clockwise, on a canvas that holds all of it.
// Quarter turns are exact: every pixel moves, none is resampled, no border is added. Other
// angles are resampled bilinearly with black where the picture does not reach.
cv::Mat RotateImage(const cv::Mat& src, int degrees);

// The file at path turned or flipped and written over itself in its own format (a quarter turn
// swaps its horizontal and vertical resolution). False, with the file as it was, when it cannot
// be read or written.
bool RotateImageFile90(const QString& path);   // a quarter turn counter-clockwise
bool RotateImageFile270(const QString& path);  // a quarter turn clockwise
bool RotateImageFile180(const QString& path);
bool FlipImageFileVertical(const QString& path);    // upside down
bool FlipImageFileHorizontal(const QString& path);  // mirrored left to right
