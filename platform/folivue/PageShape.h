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

// How wide a page's text looks at bands of columns (see TextWidth), in grey, the picture shrunk
// by greyScale.
TextWidth textWidthScale(const cv::Mat& grey, double greyScale, const BookModel& frame, const PageEdges& e);

// Measures every page's text widths (PageEdges::text) in a grey picture; a page seen too small
// for its letters' widths to be read is left unmeasured.
void measureTextWidths(const cv::Mat& grey, BookModel& model);

// The reference height of a page (what its apparent height is measured against): at the spine,
// or where the page lies lowest. h: apparentHeight(e).
double referenceHeight(const PageEdges& e, const std::vector<double>& h);

// The camera's focal length in pixels under which the text of the pages is as wide everywhere
// on the flat pages as it is in print: a page curved towards a near camera is foreshortened
// less where it slopes than the same outline seen from afar. prior where the text cannot tell
// (pages nearly flat, too little text, a best fit at the end of the plausible range).
double focalFromText(const BookModel& model, double prior);

// How far the text of the flat page comes out wider or narrower in one place than on the rest
// of it (log of the ratio, the worst firm band) when flattened with the focal length focal: a
// flattening that stretches part of the page (an edge followed wrongly) shows here.
double textWidthMisfit(const PageEdges& e, const std::vector<double>& h, double ref, double cx, double focal);

// How bowed the text lines of a flat page are: the mean distance of each line's ink from a
// straight line through it, over the lines, in parts of the page's height (0 without lines).
double lineBow(const cv::Mat& page);

// The camera's focal length in pixels for a model: the camera about 1.04 times the open book's
// flat width above it, which keeps the worst error over cameras from 0.6 to 1.8 times the
// smallest (the pages' outline alone cannot tell a deep bulge seen from high above from a
// shallow one seen from close by).
double focalPrior(const BookModel& model);

}  // namespace fs::folivue
