#pragma once
// Turning a picture by a free angle: the canvas grows so that no corner is cut, the corners it
// adds are white, and every pixel is resampled once, bicubically, from the picture given.
// Positive angles turn clockwise as the picture is seen. Plain functions; any thread.

#include <QImage>
#include <QSize>
#include <QTransform>

namespace fs::folivue {

// The canvas that holds a picture of this size turned by degrees.
QSize rotatedSize(QSize size, double degrees);

// Where a point of the picture (continuous pixel coordinates) lies on the turned canvas.
QTransform rotationOnCanvas(QSize size, double degrees);

// The picture turned by degrees on its grown canvas, with the picture's resolution. Quarter
// turns move pixels without resampling; 0 gives the picture itself.
QImage rotateImage(const QImage& image, double degrees);

// Fills dst (32-bit pixels) from src (32-bit pixels): the pixel of dst around the continuous
// point q takes src around dstToSrc.map(q) (continuous coordinates: a pixel's centre lies at
// +0.5), bicubic or bilinear; white where src has no pixels.
void resampleInto(const QImage& src, QImage& dst, const QTransform& dstToSrc, bool cubic);

}  // namespace fs::folivue
