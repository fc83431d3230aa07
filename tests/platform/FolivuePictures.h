#pragma once
// Small test pictures for the image-view processing tests: paper with text, uneven light and
// noise, and a curved book spread of known geometry.

#include <opencv2/core.hpp>

#include <vector>

namespace fs::test {

// Paper of the given colour with lines of dark text (Hershey glyphs), left to right, top to
// bottom, between margins. textMask (optional) receives the ink pixels.
cv::Mat textPage(cv::Size size, int lines, cv::Scalar paper = {232, 238, 242},
                 cv::Scalar ink = {30, 30, 30}, cv::Mat* textMask = nullptr);

// Brightness falling off from the top-left corner to factor `low` at the far corner, then
// Gaussian noise of sigma from a fixed seed.
void unevenLight(cv::Mat& img, double low, double sigma, unsigned seed = 7);

// A curved open book photographed from above: two pages (left, right) bulging up from the
// gutter, on a dark table, optionally turned and held by fingers at both outer edges.
struct SpreadPicture {
    cv::Mat image;
    std::vector<cv::Mat> flat;  // the two flat pages as printed
    double pageAspect = 0;      // width / height of a page
};
SpreadPicture curvedSpread(cv::Size size, double curl, double tiltDeg, bool fingers,
                           int textLines = 18);

// The same geometry with a single flat page (no curl, one page) centred on the table.
SpreadPicture flatPage(cv::Size size, double tiltDeg);

// How far the text lines of a page are from straight: for each line (a band of inked rows
// across the page), the spread of its ink's centre height between five strips of the page; the
// worst line, in parts of the page's height.
double lineBend(const cv::Mat& page);

}  // namespace fs::test
