/*
 * Paints grey sheets of paper on a flat background and works out, from the same PaperDoc, the
 * corners and skew that a deskew result can be compared with. Painting and truth both take their
 * corners from cv::RotatedRect and round them alike, so the expected corners are the painted ones.
 */
#include "tests/imaging/DeskewPictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fs::test {

cv::Mat glassPicture(cv::Size size, int background, const std::vector<PaperDoc>& docs) {
    cv::Mat picture(size, CV_8UC3, cv::Scalar::all(background));
    // Painted in list order: where documents overlap, the later one covers the earlier.
    for (const PaperDoc& d : docs)
        drawDoc(picture, d);
    return picture;
}

void drawDoc(cv::Mat& picture, const PaperDoc& doc) {
    const cv::RotatedRect r(doc.centre, doc.size, doc.degrees);
    cv::Point2f p[4];
    r.points(p);
    std::vector<cv::Point> poly;
    for (const cv::Point2f& q : p)
        poly.emplace_back(cvRound(q.x), cvRound(q.y));
    cv::fillConvexPoly(picture, poly, cv::Scalar::all(doc.level));
    if (!doc.lines)
        return;
    // Lines of "text" along the width, kept clear of the paper's edges.
    const double a = doc.degrees * std::numbers::pi / 180.0;
    const cv::Point2d along(std::cos(a), std::sin(a));
    const cv::Point2d across(-std::sin(a), std::cos(a));
    const double half = doc.size.width * 0.38;
    // At least 1 pixel, so small papers still get lines; a height of 600 gives 5.
    const int thickness = std::max(1, cvRound(doc.size.height / 120.0));
    // Eight lines, from -0.35 to 0.35 of the height; the bound of 0.351 keeps the last one despite
    // rounding in the repeated 0.1 steps.
    for (double off = -0.35; off <= 0.351; off += 0.1) {
        const cv::Point2d c = cv::Point2d(doc.centre) + across * (off * doc.size.height);
        const cv::Point2d a0 = c - along * half;
        const cv::Point2d a1 = c + along * half;
        cv::line(picture, cv::Point(cvRound(a0.x), cvRound(a0.y)),
                 cv::Point(cvRound(a1.x), cvRound(a1.y)), cv::Scalar::all(60), thickness);
    }
}

DeskewCorners trueCorners(const PaperDoc& doc) {
    cv::Point2f p[4];
    cv::RotatedRect(doc.centre, doc.size, doc.degrees).points(p);
    std::vector<cv::Point2f> pts(p, p + 4);
    auto polar = [&](const cv::Point2f& q) {
        // atan2 gives -pi to pi; negative angles get a full turn added, so corners below the
        // centre sort after those above it.
        double t = std::atan2(doc.centre.y - q.y, q.x - doc.centre.x);  // y up
        return t < 0 ? t + 2 * std::numbers::pi : t;
    };
    std::sort(pts.begin(), pts.end(),
              [&](const cv::Point2f& a, const cv::Point2f& b) { return polar(a) < polar(b); });
    DeskewCorners out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = cv::Point(cvRound(pts[i].x), cvRound(pts[i].y));
    return out;
}

float foldedSkew(const PaperDoc& doc) {
    double deg = doc.degrees;
    if (doc.size.height > doc.size.width)
        deg += 90;  // the engine measures the longer side
    // Exactly 45 or -45 stays as it is. A 100 x 200 paper at 30 degrees becomes 120 and folds back
    // to 30.
    while (deg > 45)
        deg -= 90;
    while (deg < -45)
        deg += 90;
    return static_cast<float>(deg * std::numbers::pi / 180.0);
}

std::string describe(const DeskewCorners& c) {
    std::string s;
    for (const cv::Point& p : c)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
    return s;
}

}  // namespace fs::test
