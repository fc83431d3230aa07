/*
 * Stores and edits the dots that mark the top and bottom edge of one or two pages, and turns them
 * into drawable curves. The functions keep no state: they work on the CurveDots passed in and name
 * a dot by page, edge and index. addDot and moveDot insert through insertOrdered, which keeps an
 * edge sorted by x, and heightAt depends on that order. An insertion, move or removal shifts the
 * indices behind it, so a DotRef taken earlier may name another dot afterwards. dotsForPages and
 * edgeCurve sort copies and leave the stored dots alone.
 */
#include "platform/folivue/CurveDotEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace fs::folivue {

namespace {

bool byX(const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; }

// The edge's height at column x: straight between its dots, level beyond its ends.
double heightAt(const std::vector<cv::Point2f>& edge, double x) {
    // The edge must hold at least one dot, since front() is read even for a single one; addDot
    // checks this before calling.
    if (edge.size() == 1 || x <= edge.front().x)
        return edge.front().y;
    if (x >= edge.back().x)
        return edge.back().y;
    const auto after = std::upper_bound(edge.begin(), edge.end(), static_cast<float>(x),
                                        [](float v, const cv::Point2f& d) { return v < d.x; });
    const cv::Point2f& b = *after;
    const cv::Point2f& a = *(after - 1);
    const double t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0.0;
    // Between dots (100, 50) and (200, 70), x 150 gives t 0.5 and a height of 60.
    return a.y + t * (b.y - a.y);
}

// The smallest or largest x of a page's dots, if it has any.
std::optional<float> pageExtreme(const PageCurves& pc, bool largest) {
    std::optional<float> out;
    for (const auto* edge : {&pc.top, &pc.bottom})
        for (const cv::Point2f& d : *edge)
            if (!out || (largest ? d.x > *out : d.x < *out))
                out = d.x;
    return out;
}

int insertOrdered(std::vector<cv::Point2f>& edge, cv::Point2f d) {
    // upper_bound puts the dot behind those with the same x: adding x 20 to 10, 20, 20, 30 returns
    // index 3.
    const auto at = std::upper_bound(edge.begin(), edge.end(), d, byX) - edge.begin();
    edge.insert(edge.begin() + at, d);
    return static_cast<int>(at);
}

bool hasDots(const PageCurves& pc) { return !pc.top.empty() || !pc.bottom.empty(); }

}  // namespace

std::vector<cv::Point2f>& edgeDots(CurveDots& dots, const DotRef& ref) {
    // at() throws std::out_of_range for a page that does not exist, including a negative one,
    // which becomes a huge size_t. The index in ref is not looked at here.
    PageCurves& pc = dots.pages.at(static_cast<size_t>(ref.page));
    return ref.top ? pc.top : pc.bottom;
}

const std::vector<cv::Point2f>& edgeDots(const CurveDots& dots, const DotRef& ref) {
    const PageCurves& pc = dots.pages.at(static_cast<size_t>(ref.page));
    return ref.top ? pc.top : pc.bottom;
}

cv::Point2f dotAt(const CurveDots& dots, const DotRef& ref) {
    return edgeDots(dots, ref).at(static_cast<size_t>(ref.index));
}

int dotCount(const CurveDots& dots) {
    int n = 0;
    for (const PageCurves& pc : dots.pages)
        n += static_cast<int>(pc.top.size() + pc.bottom.size());
    return n;
}

// A picture wider than it is high is taken for a double page; a square one counts as a single
// page.
int defaultPageCount(QSize picture) { return picture.width() > picture.height() ? 2 : 1; }

DotRef addDot(CurveDots& dots, QPointF p, QSize picture) {
    if (dots.pages.empty())
        dots.pages.resize(static_cast<size_t>(defaultPageCount(picture)));
    DotRef ref;
    ref.page = 0;
    if (dots.pages.size() >= 2) {
        double spine = picture.width() / 2.0;
        const std::optional<float> leftEnd = pageExtreme(dots.pages[0], true);
        const std::optional<float> rightStart = pageExtreme(dots.pages[1], false);
        // Once both pages have dots, the border lies midway between them instead of at the
        // picture's middle. In a picture 2000 wide with the left page ending at 980 and the right
        // one starting at 1040 it is 1010, so a dot at 1005 joins the left page; before that it
        // would have joined the right.
        if (leftEnd && rightStart)
            spine = (*leftEnd + *rightStart) / 2.0;
        ref.page = p.x() < spine ? 0 : 1;
    }
    const PageCurves& pc = dots.pages[static_cast<size_t>(ref.page)];
    const double quarter = picture.height() / 4.0;
    // With both edges present the nearer one wins, and a tie goes to the top. With only one, a dot
    // within a quarter of the picture's height joins it and one farther off starts the other edge:
    // at height 1200 and a top edge at 200, a dot at y 450 joins the top and one at 600 starts the
    // bottom. With neither, the half of the picture decides.
    if (!pc.top.empty() && !pc.bottom.empty())
        ref.top = std::abs(p.y() - heightAt(pc.top, p.x())) <=
                  std::abs(p.y() - heightAt(pc.bottom, p.x()));
    else if (!pc.top.empty())
        ref.top = std::abs(p.y() - heightAt(pc.top, p.x())) <= quarter;
    else if (!pc.bottom.empty())
        ref.top = std::abs(p.y() - heightAt(pc.bottom, p.x())) > quarter;
    else
        ref.top = p.y() < picture.height() / 2.0;
    ref.index = insertOrdered(edgeDots(dots, ref),
                              cv::Point2f(static_cast<float>(p.x()), static_cast<float>(p.y())));
    return ref;
}

DotRef dotNear(const CurveDots& dots, QPointF p, double radius) {
    DotRef best;
    // Starting at the radius makes it the limit, and a dot exactly on it still counts. At equal
    // distances the later dot wins. If nothing is close enough, the default DotRef is returned.
    double bestDist = radius;
    for (size_t page = 0; page < dots.pages.size(); ++page) {
        for (bool top : {true, false}) {
            const PageCurves& pc = dots.pages[page];
            const std::vector<cv::Point2f>& edge = top ? pc.top : pc.bottom;
            for (size_t i = 0; i < edge.size(); ++i) {
                const double d = std::hypot(edge[i].x - p.x(), edge[i].y - p.y());
                if (d <= bestDist) {
                    bestDist = d;
                    best = {static_cast<int>(page), top, static_cast<int>(i)};
                }
            }
        }
    }
    return best;
}

DotRef moveDot(CurveDots& dots, const DotRef& ref, QPointF p) {
    std::vector<cv::Point2f>& edge = edgeDots(dots, ref);
    // Taking the dot out and inserting it again keeps the edge sorted when it passes a neighbour.
    // With dots at 10, 20, 30, moving the first to 25 returns index 1, and the caller has to go on
    // with that reference. The dot keeps its page and edge wherever it is moved.
    edge.erase(edge.begin() + ref.index);
    DotRef moved = ref;
    moved.index =
        insertOrdered(edge, cv::Point2f(static_cast<float>(p.x()), static_cast<float>(p.y())));
    return moved;
}

void removeDot(CurveDots& dots, const DotRef& ref) {
    std::vector<cv::Point2f>& edge = edgeDots(dots, ref);
    // ref must name an existing dot, as erase does not check the index. The dots behind it move
    // down by one.
    edge.erase(edge.begin() + ref.index);
}

void clearDots(CurveDots& dots) {
    // The pages themselves stay, so a later addDot keeps their number and does not choose it again
    // from the picture's shape.
    for (PageCurves& pc : dots.pages) {
        pc.top.clear();
        pc.bottom.clear();
    }
}

CurveDots dotsForPages(const CurveDots& dots, int pages) {
    CurveDots placed;
    // Pages without dots are dropped, so the result can have fewer pages than asked for: a single
    // marked page is returned as it is even when pages is 2.
    for (const PageCurves& pc : dots.pages)
        if (hasDots(pc))
            placed.pages.push_back(pc);
    const int have = static_cast<int>(placed.pages.size());
    if (have == 2 && pages == 1) {
        PageCurves one = placed.pages[0];
        const PageCurves& other = placed.pages[1];
        one.top.insert(one.top.end(), other.top.begin(), other.top.end());
        one.bottom.insert(one.bottom.end(), other.bottom.begin(), other.bottom.end());
        // The two pages' dots may overlap in x, so appending them does not ensure the order.
        std::sort(one.top.begin(), one.top.end(), byX);
        std::sort(one.bottom.begin(), one.bottom.end(), byX);
        placed.pages = {one};
    } else if (have == 2 && pages == 2) {
        // A dot at the spine ends one page's edge and starts the other's. Where only one page
        // has it, the other gets it too: on the top edge it is the lower of the two dots next
        // to the spine (the pages rise from the gutter), on the bottom edge the higher.
        for (bool top : {true, false}) {
            std::vector<cv::Point2f>& left = top ? placed.pages[0].top : placed.pages[0].bottom;
            std::vector<cv::Point2f>& right = top ? placed.pages[1].top : placed.pages[1].bottom;
            if (left.empty() || right.empty())
                continue;
            std::sort(left.begin(), left.end(), byX);
            std::sort(right.begin(), right.end(), byX);
            const cv::Point2f a = left.back(), b = right.front();
            // Two dots within half a pixel are the same spine dot, already present on both pages.
            if (std::hypot(a.x - b.x, a.y - b.y) <= 0.5f)
                continue;
            // y grows downwards. With a at (990, 120) and b at (1010, 100) on the top edge, the
            // right page gets a; with a at (990, 900) and b at (1010, 880) on the bottom edge, the
            // left page gets b.
            if ((a.y >= b.y) == top)
                right.insert(right.begin(), a);
            else
                left.push_back(b);
        }
    }
    return placed;
}

QPainterPath edgeCurve(std::vector<cv::Point2f> dots) {
    std::sort(dots.begin(), dots.end(), byX);
    // Dots in the same column make no curve: the first of them stands for the others.
    std::vector<cv::Point2f> p;
    // The gap of more than half a pixel also keeps the slope divisions below away from zero.
    for (const cv::Point2f& d : dots)
        if (p.empty() || d.x > p.back().x + 0.5f)
            p.push_back(d);
    QPainterPath path;
    if (p.empty())
        return path;
    path.moveTo(p[0].x, p[0].y);
    const size_t n = p.size();
    if (n == 1)
        return path;
    // Slopes between the dots, and at each dot the harmonic mean of its two neighbours'
    // slopes (zero at a peak or a valley), which keeps the curve from overshooting.
    std::vector<double> slope(n - 1), tangent(n);
    for (size_t i = 0; i + 1 < n; ++i)
        slope[i] = (p[i + 1].y - p[i].y) / (p[i + 1].x - p[i].x);
    // An end dot has one neighbour and takes that slope, so two dots alone give a straight line.
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    // Slopes 1 and 3 give 1.5, nearer to the flatter one. The test for a product of zero or less
    // also catches a level stretch, where the reciprocal would divide by zero.
    for (size_t i = 1; i + 1 < n; ++i)
        tangent[i] = slope[i - 1] * slope[i] <= 0 ? 0.0 : 2.0 / (1.0 / slope[i - 1] + 1.0 / slope[i]);
    for (size_t i = 0; i + 1 < n; ++i) {
        // Control points a third of the way in from each dot make x advance evenly along the
        // piece, and their heights follow the tangents, so neighbouring pieces meet with the same
        // slope.
        const double third = (p[i + 1].x - p[i].x) / 3.0;
        path.cubicTo(p[i].x + third, p[i].y + tangent[i] * third, p[i + 1].x - third,
                     p[i + 1].y - tangent[i + 1] * third, p[i + 1].x, p[i + 1].y);
    }
    return path;
}

}  // namespace fs::folivue
