#pragma once
// Building blocks shared by the page-processing functions: the paper's brightness under uneven
// light, and filling a masked area smoothly from its surroundings.

#include "platform/ImageConvert.h"

#include <opencv2/core.hpp>

#include <vector>

namespace fs::folivue {

// The value below which the given fraction of an 8-bit one-channel image's pixels lie.
int percentile8(const cv::Mat& m, double fraction);

// The median, and the value below which the fraction f of the values lie (0 for none).
double median(std::vector<double> v);
double percentile(std::vector<double> v, double f);

// Shrinks by averaging (cv::INTER_AREA) to scale s (< 1) of the size: first by the whole factor
// that fits, which is quick, then the rest.
void shrinkArea(const cv::Mat& src, cv::Mat& dst, double s);

// Bilinear sample of an 8-bit grey image, clamped at the borders.
float sampleGrey(const cv::Mat& g, float x, float y);

// The brightness of bare paper at every pixel of an 8-bit grey image (8-bit, same size): the
// upper envelope of the picture at a scale coarser than text, smoothed. Ink, shadows of small
// marks and text lines do not lower it; a gutter shadow or uneven light does. Never below a
// floor that keeps a dark desk dark. fineness sets the scale: the neighbourhood is the longer
// side divided by it (24 bridges bold headings; 64 follows a narrow gutter shadow).
cv::Mat paperLevel(const cv::Mat& grey, int fineness = 24);

// The same per channel, for an 8-bit BGR image (the paper's colour at every pixel).
cv::Mat paperColour(const cv::Mat& bgr, int fineness = 24);

// The paper's level (grey for one channel, colour for three) of a large image kept small, and
// read back at full size a row at a time (bilinear, as cv::resize would enlarge it).
struct SmallLevel {
    cv::Mat level;          // 8-bit, one or three channels, at most 480 pixels on its longer side
    cv::Size full;          // the image's own size
    std::vector<int> x0;    // per full column: the small columns either side and the weight
    std::vector<float> tx;
    // The level along row y of the full image from column xa to xb (all when xb is 0),
    // channels interleaved, into out[xa * channels] onwards.
    void row(int y, float* out, int xa = 0, int xb = 0) const;
};
// Of 8-bit grey or BGR; the grey level (grey) or the colour; fineness as for paperLevel.
SmallLevel smallPaperLevel(const cv::Mat& img, int fineness, bool grey);

// Fills the pixels where known == 0 with the smoothest surface that meets the known pixels
// around them (a membrane, solved coarse to fine). img is CV_32F with 1 to 4 channels; known is
// CV_8U of the same size. With no known pixel at all the image is left as it is.
void membraneFill(cv::Mat& img, const cv::Mat& known);

// Fills the pixels of an 8-bit image (1, 3 or 4 channels) where mask != 0 from their
// surroundings: a membrane through the surrounding colours plus a grain as strong as the
// surroundings' own, from a fixed seed so that the result is the same on every run.
// Returns false when the mask is empty or covers the whole image.
bool fillFromSurroundings(cv::Mat& img, const cv::Mat& mask);

}  // namespace fs::folivue
