#pragma once
// The shape of a curved page beyond its two edges: how its text lines scale across it (where an
// edge leaves the picture), its arc length, and how straight its text lines come out.
//
// In the upright frame every text line of a page, and its top and bottom edge, is the curve
// y = cy + c * g(x): the same function g (the page's nearness to the camera at column x) scaled
// about the camera's axis cy. The camera's distance is what turns g into the page's depth.

#include "platform/folivue/Flatten.h"

#include <opencv2/core.hpp>

#include <vector>

namespace fs::folivue {

// The apparent height of a page (bottom - top) at each of its columns, smoothed; next to the
// spine it only rises away from the spine (a dip there is the gutter disturbing an edge).
std::vector<double> apparentHeight(const PageEdges& e);

// Arc length along the page from its first column to each column, in pixels at the scale of
// the reference height ref, for a camera of focal length focal (pixels) over the upright
// picture's centre column cx. h: apparentHeight(e).
std::vector<double> arcLength(const PageEdges& e, const std::vector<double>& h, double ref, double cx,
                              double focal);

// The page's scale g at each column from its text lines, relative to one column (NaN where the
// page shows no text lines): the vertical ink profiles of bands of columns, compared in the log
// of the distance from cy, where a change of scale is a shift.
std::vector<double> textLineScale(const cv::Mat& grey, const BookModel& frame, const PageEdges& e, double cy);

// How bowed the text lines of a flat page are: the mean distance of each line's ink from a
// straight line through it, over the lines, in parts of the page's height (0 without lines).
double lineBow(const cv::Mat& page);

// The camera's focal length in pixels for a model: the camera about 1.36 times the open book's
// flat width above it, which keeps the worst error over cameras from 1.1 to 1.8 times the
// smallest (the pages' outline alone cannot tell a deep bulge seen from high above from a
// shallow one seen from close by).
double focalPrior(const BookModel& model);

}  // namespace fs::folivue
