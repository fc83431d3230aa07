#include "platform/folivue/Fill.h"

#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace fs::folivue {

namespace {

// The band along each side of the page where binder holes are looked for, as a part of the
// image's width (left and right) or height (top and bottom).
constexpr double kHoleBand = 0.1;
// How far a hole's colour lies from the paper's, in grey levels, to be seen at all.
constexpr int kHoleContrast = 40;

// The part of the image that a fill of r needs: r with a margin of half its size around it.
cv::Rect aroundRect(const cv::Rect& r, cv::Size size) {
    const int margin = std::max(8, std::max(r.width, r.height) / 2);
    return cv::Rect(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin) &
           cv::Rect(0, 0, size.width, size.height);
}

}  // namespace

bool fillRect(cv::Mat& img, const cv::Rect& rect) {
    if (img.empty())
        return false;
    const cv::Rect r = rect & cv::Rect(0, 0, img.cols, img.rows);
    if (r.empty())
        return false;
    const cv::Rect area = aroundRect(r, img.size());
    cv::Mat mask(area.size(), CV_8UC1, cv::Scalar(0));
    mask(r - area.tl()).setTo(255);
    cv::Mat sub = img(area);
    return fillFromSurroundings(sub, mask);
}

std::vector<Hole> findHoles(const cv::Mat& img, int radius) {
    std::vector<Hole> holes;
    if (img.empty() || img.depth() != CV_8U)
        return holes;
    const cv::Mat grey = toGrey(img);
    if (grey.empty())
        return holes;
    const int shortSide = std::min(grey.cols, grey.rows);
    double rMin, rMax;
    if (radius > 0) {
        rMin = 0.6 * radius;
        rMax = 1.5 * radius;
    } else {
        rMin = std::max(3.0, 0.008 * shortSide);
        rMax = 0.04 * shortSide;
    }

    // Anything clearly off the paper's brightness, darker or lighter (a hole shows the desk).
    cv::Mat paper = paperLevel(grey);
    cv::Mat diff;
    cv::absdiff(grey, paper, diff);
    cv::Mat off = diff > kHoleContrast;
    cv::morphologyEx(off, off, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));

    const int bandX = static_cast<int>(kHoleBand * grey.cols);
    const int bandY = static_cast<int>(kHoleBand * grey.rows);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(off, labels, stats, centroids, 8, CV_32S);
    for (int i = 1; i < n; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        const double r = (w + h) / 4.0;
        if (r < rMin || r > rMax)
            continue;
        if (std::abs(w - h) > std::max(2.0, 0.2 * std::max(w, h)))
            continue;  // not round
        const double fillRatio = area / (M_PI * r * r);
        if (fillRatio < 0.75 || fillRatio > 1.2)
            continue;  // a ring (a letter o) or a square
        const cv::Point2f c(static_cast<float>(centroids.at<double>(i, 0)),
                            static_cast<float>(centroids.at<double>(i, 1)));
        const bool inBand = c.x < bandX || c.x > grey.cols - bandX || c.y < bandY ||
                            c.y > grey.rows - bandY;
        if (!inBand)
            continue;
        // A hole stands alone in the margin; a letter has neighbours.
        cv::Mat ring(off.size(), CV_8UC1, cv::Scalar(0));
        cv::circle(ring, c, static_cast<int>(2.2 * r), cv::Scalar(255), cv::FILLED);
        cv::circle(ring, c, static_cast<int>(1.3 * r) + 1, cv::Scalar(0), cv::FILLED);
        const int ringArea = cv::countNonZero(ring);
        if (ringArea == 0 || cv::countNonZero(off & ring) > 0.12 * ringArea)
            continue;
        holes.push_back({c, static_cast<float>(r)});
    }
    std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
        if (std::abs(a.centre.y - b.centre.y) > 0.5f)
            return a.centre.y < b.centre.y;
        return a.centre.x < b.centre.x;
    });
    return holes;
}

int fillHoles(cv::Mat& img, int radius) {
    const std::vector<Hole> holes = findHoles(img, radius);
    if (holes.empty())
        return 0;
    for (const Hole& h : holes) {
        // The rim of a hole casts a soft shadow: take a little more than the hole itself.
        const int r = static_cast<int>(std::ceil(h.radius * 1.25f + 2.f));
        const cv::Point c(cvRound(h.centre.x), cvRound(h.centre.y));
        const cv::Rect area = aroundRect(cv::Rect(c.x - r, c.y - r, 2 * r + 1, 2 * r + 1), img.size());
        cv::Mat mask(area.size(), CV_8UC1, cv::Scalar(0));
        cv::circle(mask, c - area.tl(), r, cv::Scalar(255), cv::FILLED);
        cv::Mat sub = img(area);
        fillFromSurroundings(sub, mask);
    }
    return static_cast<int>(holes.size());
}

}  // namespace fs::folivue
