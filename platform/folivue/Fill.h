#pragma once
// Intelligent fill and punched-hole filling: areas of a page painted over from their
// surroundings.

#include <opencv2/core.hpp>

#include <vector>

namespace fs::folivue {

// Fills the rectangle (clipped to the image) from the page around it. False when nothing of
// the rectangle lies in the image or it covers the whole image.
bool fillRect(cv::Mat& img, const cv::Rect& rect);

// A punched hole found on a page: centre and radius in pixels.
struct Hole {
    cv::Point2f centre;
    float radius = 0;
};

// Round holes near the edges of a page (binder holes): small round spots that differ from the
// paper around them, within a band along each side of the image. radius 0 looks for every
// plausible size (0.4 % to 4 % of the shorter side); a radius given looks for holes of about
// that radius (0.6 to 1.5 times). Sorted by position, top to bottom then left to right.
std::vector<Hole> findHoles(const cv::Mat& img, int radius);

// Finds the holes and fills each from the paper around it; the number filled.
int fillHoles(cv::Mat& img, int radius);

}  // namespace fs::folivue
