#include "platform/folivue/Flatten.h"

#include "platform/folivue/ImageOps.h"
#include "platform/folivue/PageShape.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>
#include <numbers>

namespace fs::folivue {

namespace {

// The longer side of the picture on which pages are found, first coarsely, then to a fraction of
// a pixel.
constexpr int kDetectSide = 1200;
constexpr int kFindSide = 2400;
// Parts of the picture smaller than this (of its area) are not pages.
constexpr double kMinPageArea = 0.04;
// Paper is at least this bright, and this much brighter than its surroundings (grey levels).
constexpr double kMinPaperLevel = 90;
constexpr double kMinPaperContrast = 45;

// The part of a page's width next to the spine where the edges bend most and the gutter's
// shadow disturbs them.
constexpr double kSpineZone = 0.1;
// The steepest an edge is followed into the gutter (rows per column).
constexpr double kMaxFollowSlope = 4.0;
// The steps over which the slope is taken.
constexpr size_t kSlopeSteps = 3;
// The least step of brightness taken for the paper's edge in the gutter's shadow.
constexpr float kGutterEdgeStep = 5.f;
// The part of the spine's zone next to the spine over which an edge lost there is carried on.
constexpr double kGutterExtrapolate = 0.25;
// A flat page whose text lines are bowed by more than this (of its height) has not been
// flattened.
constexpr double kMaxLineBow = 0.012;
// A flat page in doubt is kept when its text lines are straight (bowed by at most
// kStraightLines of its height) or at most kStraighter as bowed as in the unflattened page.
constexpr double kStraightLines = 0.004;
constexpr double kStraighter = 0.75;
// The most a page's outer part is lengthened by its slope (1 / cos 60 degrees), against its middle.
constexpr double kMaxOuterStretch = 2.0;
// The most the text of a flat page may be wider or narrower in one part than in the rest (log).
constexpr double kMaxTextMisfit = 0.08;
// A band along a page's edge at most this bright against the page's paper is the edges of the
// pages underneath, not the page.
constexpr double kStackBandLevel = 0.93;
// The band of the pages underneath is taken to run along an edge when at least this share of
// the edge's samples see it.
constexpr double kStackBandSeen = 0.2;
// The widest band of the pages underneath looked for, in parts of the page's height.
constexpr double kStackBandReach = 0.025;
// The part of a flat page's width next to the spine that the gutter's shadow may darken.
constexpr double kGutterShade = 0.12;


cv::Mat rotationAbout(cv::Point2f c, double angleDeg, cv::Point2f shift = {}) {
    cv::Mat m = cv::getRotationMatrix2D(c, angleDeg, 1.0);
    m.at<double>(0, 2) += shift.x;
    m.at<double>(1, 2) += shift.y;
    return m;
}

// Bright, colourless paper, with the text inside it closed over.
cv::Mat paperMask(const cv::Mat& smallBgr) {
    cv::Mat grey, hsv;
    cv::cvtColor(smallBgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(smallBgr, hsv, cv::COLOR_BGR2HSV);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    cv::Mat tmp;
    const double t = cv::threshold(grey, tmp, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat mask(grey.size(), CV_8UC1);
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* g = grey.ptr<uchar>(y);
        const cv::Vec3b* h = hsv.ptr<cv::Vec3b>(y);
        uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
            m[x] = (g[x] > t && h[x][1] < 75) ? 255 : 0;
    }
    const int side = std::max(grey.cols, grey.rows);
    const int k = std::max(3, side / 150) | 1;
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(k, k)));
    cv::morphologyEx(mask, mask, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    // Holes inside the paper (pictures, dark headings) are paper too.
    cv::Mat outside = mask.clone();
    cv::Mat padded;
    cv::copyMakeBorder(outside, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::floodFill(padded, cv::Point(0, 0), cv::Scalar(128));
    cv::Mat holes = padded(cv::Rect(1, 1, mask.cols, mask.rows)) == 0;
    mask |= holes;
    return mask;
}

// The large parts of the mask, other parts cleared.
cv::Mat largeParts(const cv::Mat& mask) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    const double minArea = kMinPageArea * static_cast<double>(mask.total());
    std::vector<uchar> keep(static_cast<size_t>(n), 0);
    for (int i = 1; i < n; ++i)
        keep[static_cast<size_t>(i)] = stats.at<int>(i, cv::CC_STAT_AREA) >= minArea ? 255 : 0;
    cv::Mat out(mask.size(), CV_8UC1);
    for (int y = 0; y < mask.rows; ++y) {
        const int* l = labels.ptr<int>(y);
        uchar* o = out.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x)
            o[x] = keep[static_cast<size_t>(l[x])];
    }
    return out;
}

// The turn (degrees, counter-clockwise) that sets the paper's outline upright.
double uprightAngle(const cv::Mat& mask) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Point> all;
    for (const auto& c : contours)
        all.insert(all.end(), c.begin(), c.end());
    if (all.size() < 3)
        return 0;
    const cv::RotatedRect rr = cv::minAreaRect(all);
    cv::Point2f pts[4];
    rr.points(pts);
    // The side closest to horizontal gives the tilt.
    double best = 0, bestAbs = 1e9;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = pts[(i + 1) % 4] - pts[i];
        double a = std::atan2(-d.y, d.x) * 180.0 / std::numbers::pi;  // counter-clockwise tilt
        while (a > 90) a -= 180;
        while (a <= -90) a += 180;
        if (std::abs(a) < bestAbs) {
            bestAbs = std::abs(a);
            best = a;
        }
    }
    return -best;
}

// First and last paper row of each column of an upright mask (-1 where there is none).
void columnExtent(const cv::Mat& mask, std::vector<int>& top, std::vector<int>& bottom) {
    top.assign(static_cast<size_t>(mask.cols), -1);
    bottom.assign(static_cast<size_t>(mask.cols), -1);
    for (int x = 0; x < mask.cols; ++x) {
        int run = 0;
        for (int y = 0; y < mask.rows; ++y) {
            run = mask.at<uchar>(y, x) ? run + 1 : 0;
            if (run == 3) {
                top[static_cast<size_t>(x)] = y - 2;
                break;
            }
        }
        run = 0;
        for (int y = mask.rows - 1; y >= 0; --y) {
            run = mask.at<uchar>(y, x) ? run + 1 : 0;
            if (run == 3) {
                bottom[static_cast<size_t>(x)] = y + 2;
                break;
            }
        }
    }
}

// Robust smoothing of an edge sampled at xs: a low polynomial finds notches (fingers,
// shadows) away from the spine; a local line through the samples left gives the curve at every
// whole x from x0 to x1.
std::vector<float> smoothEdge(const std::vector<double>& xs, const std::vector<double>& ys, int x0,
                              int x1, double spineX, bool hasSpine, double tolerance) {
    const size_t n = xs.size();
    std::vector<float> out(static_cast<size_t>(x1 - x0 + 1), 0.f);
    if (n < 8) {
        // Too little to bend: the mean (the caller fills what was not seen).
        double m = 0;
        for (double y : ys)
            m += y;
        std::fill(out.begin(), out.end(), n ? static_cast<float>(m / static_cast<double>(n)) : 0.f);
        return out;
    }
    const double width = std::max(1.0, static_cast<double>(x1 - x0));
    const double mid = (x0 + x1) / 2.0;
    auto nx = [&](double x) { return (x - mid) / (width / 2.0); };
    const double spineZone = kSpineZone * width;

    // Robust polynomial (degree 4), bisquare weights.
    const int deg = 4;
    std::vector<double> w(n, 1.0);
    cv::Mat coef;
    std::vector<double> resid(n, 0.0);
    double scale = tolerance;
    for (int it = 0; it < 6; ++it) {
        cv::Mat A(static_cast<int>(n), deg + 1, CV_64F), b(static_cast<int>(n), 1, CV_64F);
        for (size_t i = 0; i < n; ++i) {
            const double t = nx(xs[i]);
            const double sw = std::sqrt(w[i]);
            double p = 1;
            for (int d = 0; d <= deg; ++d) {
                A.at<double>(static_cast<int>(i), d) = p * sw;
                p *= t;
            }
            b.at<double>(static_cast<int>(i)) = ys[i] * sw;
        }
        if (!cv::solve(A, b, coef, cv::DECOMP_SVD))
            break;
        std::vector<double> absr;
        for (size_t i = 0; i < n; ++i) {
            const double t = nx(xs[i]);
            double p = 1, v = 0;
            for (int d = 0; d <= deg; ++d) {
                v += coef.at<double>(d) * p;
                p *= t;
            }
            resid[i] = ys[i] - v;
            absr.push_back(std::abs(resid[i]));
        }
        scale = std::max(tolerance, 1.4826 * median(absr));
        for (size_t i = 0; i < n; ++i) {
            const bool nearSpine = hasSpine && std::abs(xs[i] - spineX) < spineZone;
            const double u = resid[i] / (4.685 * scale);
            w[i] = nearSpine ? 1.0 : (std::abs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0);
        }
    }
    auto polyAt = [&](double x) {
        const double t = nx(x);
        double p = 1, v = 0;
        for (int d = 0; d <= deg; ++d) {
            v += coef.at<double>(d) * p;
            p *= t;
        }
        return v;
    };
    std::vector<char> inlier(n, 1);
    for (size_t i = 0; i < n; ++i) {
        const bool nearSpine = hasSpine && std::abs(xs[i] - spineX) < spineZone;
        if (!nearSpine && std::abs(resid[i]) > std::max(3.0 * scale, 2.0 * tolerance))
            inlier[i] = 0;
    }

    // Local weighted line through the inliers; narrower near the spine, where the edge bends.
    const double sigmaFar = std::max(6.0, 0.008 * width);
    size_t lo = 0;
    for (int x = x0; x <= x1; ++x) {
        const double sigma =
            hasSpine ? sigmaFar * (0.3 + 0.7 * std::min(1.0, std::abs(x - spineX) / (0.15 * width)))
                     : sigmaFar;
        const double reach = 3 * sigma;
        while (lo < n && xs[lo] < x - reach)
            ++lo;
        double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = lo; i < n && xs[i] <= x + reach; ++i) {
            if (!inlier[i])
                continue;
            const double d = xs[i] - x;
            const double wi = std::exp(-0.5 * d * d / (sigma * sigma));
            sw += wi;
            sx += wi * d;
            sy += wi * ys[i];
            sxx += wi * d * d;
            sxy += wi * d * ys[i];
        }
        double v;
        if (sw < 1.5) {
            v = polyAt(x);  // a gap (a finger): the polynomial bridges it
        } else {
            const double det = sw * sxx - sx * sx;
            v = std::abs(det) > 1e-9 ? (sxx * sy - sx * sxy) / det : sy / sw;
        }
        out[static_cast<size_t>(x - x0)] = static_cast<float>(v);
    }
    return out;
}

// The brightness across an edge along upright column x: at rows y0 + dir * k for every k of
// sm, the mean of the five columns about x, smoothed (1 2 1) along the profile. The turn to
// the picture is worked out once for the whole profile.
void edgeProfile(const cv::Mat& grey, const BookModel& frame, double x, double y0, double dir,
                 std::vector<float>& prof, std::vector<float>& sm) {
    const cv::Point2f o = frame.fromUpright(cv::Point2f(static_cast<float>(x), static_cast<float>(y0)));
    const cv::Point2f ex = frame.fromUpright(cv::Point2f(static_cast<float>(x + 1), static_cast<float>(y0))) - o;
    const cv::Point2f ey = (frame.fromUpright(cv::Point2f(static_cast<float>(x), static_cast<float>(y0 + 1))) - o) *
                           static_cast<float>(dir);
    for (size_t k = 0; k < prof.size(); ++k) {
        float s = 0;
        for (int dx = -2; dx <= 2; ++dx) {
            const cv::Point2f p = o + ex * static_cast<float>(dx) + ey * static_cast<float>(k);
            s += sampleGrey(grey, p.x, p.y);
        }
        prof[k] = s / 5.f;
    }
    for (size_t k = 0; k < prof.size(); ++k) {
        const size_t a = k > 0 ? k - 1 : k, b = k + 1 < prof.size() ? k + 1 : k;
        sm[k] = 0.25f * prof[a] + 0.5f * prof[k] + 0.25f * prof[b];
    }
}

// Edge samples at full resolution: along each upright column, the strongest step from dark
// to paper (top) or paper to dark (bottom) near the coarse edge, to a fraction of a pixel.
void refineEdge(const cv::Mat& grey, const BookModel& frame, const std::vector<double>& coarseXs,
                const std::vector<double>& coarseYs, bool topEdge, double window,
                std::vector<double>& xs, std::vector<double>& ys, float minStep = 12.f) {
    xs.clear();
    ys.clear();
    const int win = std::max(3, static_cast<int>(std::ceil(window)));
    std::vector<float> prof(static_cast<size_t>(2 * win + 1));
    std::vector<float> sm(prof.size());
    for (size_t i = 0; i < coarseXs.size(); ++i) {
        const double x = coarseXs[i], y0 = coarseYs[i];
        edgeProfile(grey, frame, x, y0 - win, 1.0, prof, sm);
        int best = -1;
        float bestG = 0;
        for (size_t k = 1; k + 1 < sm.size(); ++k) {
            float g = sm[k + 1] - sm[k - 1];
            if (!topEdge)
                g = -g;
            if (g > bestG) {
                bestG = g;
                best = static_cast<int>(k);
            }
        }
        if (best < 0 || bestG < minStep)
            continue;  // no clear edge here
        // Parabola through the gradient's peak.
        auto grad = [&](int k) {
            const float g = sm[static_cast<size_t>(k + 1)] - sm[static_cast<size_t>(k - 1)];
            return topEdge ? g : -g;
        };
        double off = 0;
        if (best > 1 && best + 2 < static_cast<int>(sm.size())) {
            const double gm = grad(best - 1), g0 = grad(best), gp = grad(best + 1);
            const double den = gm - 2 * g0 + gp;
            if (std::abs(den) > 1e-6)
                off = std::clamp(0.5 * (gm - gp) / den, -0.5, 0.5);
        }
        xs.push_back(x);
        ys.push_back(y0 + (best - win) + off);
    }
}

// Beyond a page's top and bottom edge the edges of the pages underneath often show: a narrow
// band of paper darker than the page (shaded, seen edge-on, striped), between the page and the
// cover or table. The strongest step is then the band's outer side. Each edge sample moves
// inwards to where the paper reaches the page's own brightness, when a band clearly darker than
// the page lies just inside the step; reach is the widest band looked for (pixels). The band
// runs along the edge with a width that changes slowly: a sample that sees one much wider or
// narrower than the rest stays where it is, and where few samples see one there is none (a
// shadow or a dark heading in a few places is no band). Where the strongest step already was
// the page's own edge, the paper just inside is the page's and the sample stays too.
void stepOverStackBand(const cv::Mat& grey, const BookModel& frame, const std::vector<double>& xs,
                       std::vector<double>& ys, bool topEdge, int reach) {
    if (reach < 6 || xs.empty())
        return;
    const double dir = topEdge ? 1.0 : -1.0;
    std::vector<float> prof(static_cast<size_t>(2 * reach + 1)), sm(prof.size());
    std::vector<double> inner, step(xs.size(), -1.0), found;
    for (size_t i = 0; i < xs.size(); ++i) {
        edgeProfile(grey, frame, xs[i], ys[i], dir, prof, sm);
        // The page's paper just inside, beyond the widest band (text may lie further in).
        inner.assign(sm.begin() + reach, sm.end());
        const double paper = percentile(inner, 0.7);
        // The band just inside the step.
        const double band = 0.5 * (sm[2] + sm[3]);
        if (paper <= 0 || band > kStackBandLevel * paper)
            continue;
        const double half = 0.5 * (band + paper);
        int k = 3;
        while (k < reach && sm[static_cast<size_t>(k)] < half)
            ++k;
        if (k >= reach)
            continue;  // no page beyond a band this narrow: not a band
        const double a = sm[static_cast<size_t>(k - 1)], b = sm[static_cast<size_t>(k)];
        const double t = b > a ? std::clamp((half - a) / (b - a), 0.0, 1.0) : 0.0;
        step[i] = k - 1 + t;
        found.push_back(step[i]);
    }
    if (found.size() < kStackBandSeen * static_cast<double>(xs.size()))
        return;
    const double usual = median(found);
    for (size_t i = 0; i < xs.size(); ++i)
        if (step[i] >= 0 && std::abs(step[i] - usual) <= std::max(2.0, 0.5 * usual))
            ys[i] += dir * step[i];
}

// Next to the spine the coarse edges cannot be trusted: the gutter's shadow darkens the paper
// and the edges of the pages underneath, so that the paper mask there holds the top page's own
// edge, or nothing. A page whose apparent height jumps there gets a steep slope and comes out
// too wide at the spine. The samples within zone of the spine are therefore replaced by
// following the edge from the samples outside it, each step searching where the edge's slope
// leads, with a lower bar for the step of brightness in the gutter's shadow.
// xs is in order of x; spineX is the spine's column.
void followEdgeToSpine(const cv::Mat& grey, const BookModel& frame, std::vector<double>& xs,
                       std::vector<double>& ys, double spineX, double zone, int step, bool topEdge,
                       double window) {
    if (xs.size() < 5)
        return;
    const bool spineRight = spineX >= xs.back();
    const double start = spineRight ? spineX - zone : spineX + zone;
    // The following starts at the last sample outside the zone...
    size_t i0 = 0;
    if (spineRight) {
        while (i0 + 1 < xs.size() && xs[i0 + 1] <= start)
            ++i0;
    } else {
        i0 = xs.size() - 1;
        while (i0 > 0 && xs[i0 - 1] >= start)
            --i0;
    }
    // ...at the height of its neighbours, so that one stray sample does not lead it astray.
    std::vector<double> near;
    for (size_t k = i0 >= 2 ? i0 - 2 : 0; k <= std::min(xs.size() - 1, i0 + 2); ++k)
        near.push_back(ys[k]);
    double y = median(near);
    const double dir = spineRight ? 1.0 : -1.0;
    std::vector<double> tx, ty, one(1), oneY(1), rx, ry;
    int misses = 0;
    // Each step looks where the edge's slope so far leads: a page curling down into the gutter
    // drops faster with every step, past a window kept at the last height.
    double slope = 0;
    for (double x = xs[i0] + dir * step; dir * (spineX - x) >= 0; x += dir * step) {
        y += slope * step;
        one[0] = x;
        oneY[0] = y;
        refineEdge(grey, frame, one, oneY, topEdge, window, rx, ry, kGutterEdgeStep);
        if (rx.empty()) {
            if (++misses > 3)
                break;  // the edge is lost
            continue;
        }
        misses = 0;
        y = ry[0];
        tx.push_back(x);
        ty.push_back(y);
        // Over a few steps, so that the edge's noise does not steer the search.
        if (tx.size() > kSlopeSteps) {
            const size_t b = tx.size() - 1 - kSlopeSteps;
            slope = std::clamp((y - ty[b]) / std::abs(x - tx[b]), -kMaxFollowSlope, kMaxFollowSlope);
        }
    }
    if (tx.empty())
        return;
    // Lost in the last bit of the gutter, where the shadow is deepest: the edge goes on as it
    // went rather than taking the coarse samples there (the cover's outline, or nothing).
    const double left = std::abs(spineX - tx.back());
    if (left > 0 && left <= kGutterExtrapolate * zone && tx.size() > kSlopeSteps) {
        // Up to the spine's own column, which the steps may have stopped short of.
        for (double x = tx.back(); dir * (spineX - x) > 0;) {
            const double next = dir > 0 ? std::min(x + step, spineX) : std::max(x - step, spineX);
            ty.push_back(ty.back() + slope * std::abs(next - x));
            tx.push_back(next);
            x = next;
        }
    }
    const double reached = tx.back();
    std::vector<double> nx, ny;
    for (size_t k = 0; k < xs.size(); ++k) {
        const bool outside = spineRight ? k <= i0 : k >= i0;
        const bool beyond = spineRight ? xs[k] > reached : xs[k] < reached;
        if (outside || beyond) {
            nx.push_back(xs[k]);
            ny.push_back(ys[k]);
        }
    }
    nx.insert(nx.end(), tx.begin(), tx.end());
    ny.insert(ny.end(), ty.begin(), ty.end());
    std::vector<size_t> order(nx.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nx[a] < nx[b]; });
    xs.clear();
    ys.clear();
    for (size_t k : order) {
        xs.push_back(nx[k]);
        ys.push_back(ny[k]);
    }
}

// The spine to a fraction of a pixel, in the upright frame of the full picture: in bands of
// rows, the paper's brightness (so that letters do not count) in the columns within reach of
// the coarse spine x, and the axis about which that valley of shadow is most nearly mirrored;
// the median over the bands. A mirror axis rather than the darkest column, because the bottom
// of the valley can be flat, or split by a bright thread where the pages meet.
double refineSpine(const cv::Mat& grey, const BookModel& frame, double x, double yTop, double yBot,
                   int reach) {
    constexpr int kBands = 16;
    const double ya = yTop + 0.1 * (yBot - yTop), yb = yBot - 0.1 * (yBot - yTop);
    const double rowStep = std::max(1.0, (yb - ya) / kBands / 40);
    const int n = 2 * reach + 1;
    const int half = reach / 2;  // how far the axis may move, and how far the mirror reaches
    std::vector<double> found, level(static_cast<size_t>(n)), v;
    for (int band = 0; band < kBands; ++band) {
        const double y0 = ya + (yb - ya) * band / kBands, y1 = ya + (yb - ya) * (band + 1) / kBands;
        for (int k = 0; k < n; ++k) {
            v.clear();
            for (double y = y0; y < y1; y += rowStep) {
                const cv::Point2f p = frame.fromUpright(
                    cv::Point2f(static_cast<float>(x - reach + k), static_cast<float>(y)));
                v.push_back(sampleGrey(grey, p.x, p.y));
            }
            level[static_cast<size_t>(k)] = percentile(v, 0.8);
        }
        // The axis at m / 2 columns of level mirrors column a onto m - a.
        const int m0 = 2 * (reach - half), m1 = 2 * (reach + half);
        std::vector<double> cost;
        for (int m = m0; m <= m1; ++m) {
            double c = 0;
            int pairs = 0;
            for (int a = (m - 1) / 2; a >= 0 && m - a < n && m - 2 * a <= 2 * half + 1; --a) {
                const double d = level[static_cast<size_t>(a)] - level[static_cast<size_t>(m - a)];
                c += d * d;
                ++pairs;
            }
            cost.push_back(pairs ? c / pairs : 1e18);
        }
        const size_t best = static_cast<size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        if (best == 0 || best + 1 == cost.size())
            continue;  // at the end of the search: no axis in this band
        double off = 0;
        const double c0 = cost[best - 1], c1 = cost[best], c2 = cost[best + 1];
        const double den = c0 - 2 * c1 + c2;
        if (den > 1e-9)
            off = std::clamp(0.5 * (c0 - c2) / den, -0.5, 0.5);
        found.push_back(x - reach + (m0 + static_cast<double>(best) + off) / 2.0);
    }
    if (found.size() < kBands / 2)
        return x;
    return median(found);
}

// The pages found on an upright small mask; edges in upright picture pixels of the full image.
struct CoarsePages {
    std::vector<int> x0, x1;    // per page, small-picture columns
    double spineX = -1;         // small-picture column of the spine
    double spineSlope = 0;      // dx/dy of the gutter
};

bool findPagesUpright(const cv::Mat& mask, const cv::Mat& grey, bool doublePage,
                      std::vector<int>& top, std::vector<int>& bottom, CoarsePages& pages) {
    columnExtent(mask, top, bottom);
    std::vector<double> heights;
    for (int x = 0; x < mask.cols; ++x)
        if (top[static_cast<size_t>(x)] >= 0)
            heights.push_back(bottom[static_cast<size_t>(x)] - top[static_cast<size_t>(x)]);
    if (heights.empty())
        return false;
    const double tallH = percentile(heights, 0.9);
    auto tall = [&](int x) {
        const int t = top[static_cast<size_t>(x)];
        return t >= 0 && bottom[static_cast<size_t>(x)] - t > 0.5 * tallH;
    };
    // Outer edges: the first and last runs of tall columns.
    int xl = -1, xr = -1;
    for (int x = 0, run = 0; x < mask.cols; ++x) {
        run = tall(x) ? run + 1 : 0;
        if (run == 5) {
            xl = x - 4;
            break;
        }
    }
    for (int x = mask.cols - 1, run = 0; x >= 0; --x) {
        run = tall(x) ? run + 1 : 0;
        if (run == 5) {
            xr = x + 4;
            break;
        }
    }
    if (xl < 0 || xr <= xl + 10)
        return false;
    pages.x0.clear();
    pages.x1.clear();
    if (!doublePage) {
        pages.x0.push_back(xl);
        pages.x1.push_back(xr);
        return true;
    }

    // Spine: where the spread is lowest and darkest, in its middle part.
    const int w = xr - xl;
    const int a = xl + static_cast<int>(0.3 * w), b = xl + static_cast<int>(0.7 * w);
    std::vector<double> colH(static_cast<size_t>(mask.cols), 0), colDark(static_cast<size_t>(mask.cols), 1);
    const int yTop = static_cast<int>(percentile([&] {
        std::vector<double> v;
        for (int x = a; x <= b; ++x)
            if (top[static_cast<size_t>(x)] >= 0) v.push_back(top[static_cast<size_t>(x)]);
        return v;
    }(), 0.5));
    const int yBot = static_cast<int>(percentile([&] {
        std::vector<double> v;
        for (int x = a; x <= b; ++x)
            if (bottom[static_cast<size_t>(x)] >= 0) v.push_back(bottom[static_cast<size_t>(x)]);
        return v;
    }(), 0.5));
    if (yBot <= yTop + 10)
        return false;
    double paper = 0;
    {
        std::vector<double> v;
        for (int x = a; x <= b; x += 2)
            for (int y = yTop; y < yBot; y += 2)
                v.push_back(grey.at<uchar>(y, x));
        paper = std::max(1.0, percentile(v, 0.9));
    }
    for (int x = a; x <= b; ++x) {
        const size_t i = static_cast<size_t>(x);
        colH[i] = top[i] >= 0 ? (bottom[i] - top[i]) / tallH : 0;
        // The paper's brightness in the column (text between its lines does not count).
        std::vector<double> v;
        for (int y = yTop + (yBot - yTop) / 10; y < yBot - (yBot - yTop) / 10; ++y)
            v.push_back(grey.at<uchar>(y, x));
        colDark[i] = v.empty() ? 1 : percentile(v, 0.8) / paper;
    }
    double bestScore = 1e9;
    int spine = -1;
    for (int x = a + 1; x < b; ++x) {
        const size_t i = static_cast<size_t>(x);
        const double h = (colH[i - 1] + colH[i] + colH[i + 1]) / 3;
        const double d = (colDark[i - 1] + colDark[i] + colDark[i + 1]) / 3;
        const double score = h + 0.7 * d;
        if (score < bestScore) {
            bestScore = score;
            spine = x;
        }
    }
    if (spine < 0)
        return false;

    // The gutter's line: in bands of rows, the column near the spine where the paper is
    // darkest (the paper's brightness, so that letters do not count).
    std::vector<cv::Point2f> pts;
    const int reach = std::max(3, w / 30);
    const int y0 = yTop + (yBot - yTop) / 10, y1 = yBot - (yBot - yTop) / 10;
    constexpr int kBands = 12;
    for (int band = 0; band < kBands; ++band) {
        const int ya = y0 + (y1 - y0) * band / kBands, yb = y0 + (y1 - y0) * (band + 1) / kBands;
        if (yb - ya < 3)
            continue;
        std::vector<double> level;
        const int xa = std::max(1, spine - reach), xb = std::min(grey.cols - 2, spine + reach);
        for (int x = xa; x <= xb; ++x) {
            std::vector<double> v;
            for (int y = ya; y < yb; ++y)
                v.push_back(grey.at<uchar>(y, x));
            level.push_back(percentile(v, 0.8));
        }
        int bx = -1;
        double bv = 1e9;
        for (size_t i = 1; i + 1 < level.size(); ++i) {
            const double v = level[i - 1] + level[i] + level[i + 1];
            if (v < bv) {
                bv = v;
                bx = xa + static_cast<int>(i);
            }
        }
        if (bx >= 0)
            pts.emplace_back(static_cast<float>(bx), static_cast<float>((ya + yb) / 2));
    }
    pages.spineX = spine;
    pages.spineSlope = 0;
    if (pts.size() >= 6) {
        cv::Vec4f line;
        cv::fitLine(pts, line, cv::DIST_HUBER, 0, 0.01, 0.01);
        if (std::abs(line[1]) > 1e-3) {
            pages.spineSlope = line[0] / line[1];
            const double ymid = (yTop + yBot) / 2.0;
            pages.spineX = line[2] + (ymid - line[3]) * pages.spineSlope;
        }
    }
    const int sx = static_cast<int>(std::lround(pages.spineX));
    if (sx - xl < 0.2 * w || xr - sx < 0.2 * w)
        return false;
    pages.x0 = {xl, sx};
    pages.x1 = {sx, xr};
    return true;
}

// Drops the samples whose point lies outside the picture (or on its border).
template <typename Inside>
void keepInside(std::vector<double>& xs, std::vector<double>& ys, const Inside& inside) {
    size_t k = 0;
    for (size_t i = 0; i < xs.size(); ++i)
        if (inside(xs[i], ys[i])) {
            xs[k] = xs[i];
            ys[k] = ys[i];
            ++k;
        }
    xs.resize(k);
    ys.resize(k);
}

// Which columns x0..x1 have a sample within reach.
std::vector<char> coveredColumns(const std::vector<double>& xs, int x0, int x1, int reach) {
    std::vector<char> out(static_cast<size_t>(x1 - x0 + 1), 0);
    for (double x : xs) {
        const int a = std::max(x0, static_cast<int>(std::floor(x)) - reach);
        const int b = std::min(x1, static_cast<int>(std::ceil(x)) + reach);
        for (int i = a; i <= b; ++i)
            out[static_cast<size_t>(i - x0)] = 1;
    }
    return out;
}

// Fills the parts of a page's edges that lie outside the picture. Every text line and both
// edges are y = cy + c * g(x) for one g (the page's nearness at column x), so an unseen stretch
// of an edge follows from the text lines' scale g (NaN where unknown) or, where the page shows no
// text, from the other edge. Each fill is bent to meet the seen edge at both ends of its gap.
// False when part of an edge has nothing to follow (it is then left as the smooth bridge
// between its seen parts).
bool completeEdges(PageEdges& e, const std::vector<char>& seenT, const std::vector<char>& seenB,
                   const std::vector<double>& g, double cy) {
    const size_t n = e.top.size();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // c of each edge against g, and the ratio of the two edges' c where both are seen.
    auto coefficient = [&](const std::vector<float>& edge, const std::vector<char>& seen) {
        std::vector<double> r;
        for (size_t i = 0; i < n; ++i)
            if (seen[i] && !std::isnan(g[i]) && g[i] > 0)
                r.push_back((edge[i] - cy) / g[i]);
        return r.size() >= 4 ? median(r) : kNaN;
    };
    double ct = coefficient(e.top, seenT), cb = coefficient(e.bottom, seenB);
    std::vector<double> ratio;
    for (size_t i = 0; i < n; ++i)
        if (seenT[i] && seenB[i] && std::abs(e.bottom[i] - cy) > 1)
            ratio.push_back((e.top[i] - cy) / (e.bottom[i] - cy));
    const double topOverBottom = ratio.size() >= 4 ? median(ratio) : !std::isnan(ct) && !std::isnan(cb) ? ct / cb : kNaN;
    // An edge seen only where the page has no text takes its c from the other edge's.
    if (std::isnan(cb) && !std::isnan(ct) && !std::isnan(topOverBottom) && std::abs(topOverBottom) > 1e-6)
        cb = ct / topOverBottom;
    if (std::isnan(ct) && !std::isnan(cb) && !std::isnan(topOverBottom))
        ct = cb * topOverBottom;
    // Where an edge is not seen: from the text, else from the other edge.
    std::vector<double> mt(n, kNaN), mb(n, kNaN);
    for (size_t i = 0; i < n; ++i) {
        const bool text = !std::isnan(g[i]);
        if (!seenT[i]) {
            if (text && !std::isnan(ct))
                mt[i] = cy + ct * g[i];
            else if (seenB[i] && !std::isnan(topOverBottom))
                mt[i] = cy + topOverBottom * (e.bottom[i] - cy);
        }
        if (!seenB[i]) {
            if (text && !std::isnan(cb))
                mb[i] = cy + cb * g[i];
            else if (seenT[i] && !std::isnan(topOverBottom) && std::abs(topOverBottom) > 1e-6)
                mb[i] = cy + (e.top[i] - cy) / topOverBottom;
        }
    }
    // Where neither is seen and there is no text: one filled edge can still give the other.
    for (size_t i = 0; i < n; ++i) {
        if (!seenT[i] && std::isnan(mt[i]) && !std::isnan(mb[i]) && !std::isnan(topOverBottom))
            mt[i] = cy + topOverBottom * (mb[i] - cy);
        if (!seenB[i] && std::isnan(mb[i]) && !std::isnan(mt[i]) && !std::isnan(topOverBottom) &&
            std::abs(topOverBottom) > 1e-6)
            mb[i] = cy + (mt[i] - cy) / topOverBottom;
    }
    // The page's height where both edges are seen: a fill must stay near it.
    std::vector<double> h;
    for (size_t i = 0; i < n; ++i)
        if (seenT[i] && seenB[i])
            h.push_back(e.bottom[i] - e.top[i]);
    const double hs = h.empty() ? 0 : median(h);
    bool complete = true;
    auto fill = [&](std::vector<float>& edge, const std::vector<char>& seen, const std::vector<double>& model) {
        size_t i = 0;
        while (i < n) {
            if (seen[i]) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < n && !seen[j])
                ++j;
            bool ok = true;
            for (size_t k = i; k < j; ++k)
                ok = ok && !std::isnan(model[k]);
            if (!ok) {
                complete = false;
                i = j;
                continue;
            }
            // The seen edge against the model next to the gap.
            auto offsetAt = [&](size_t k) {
                if (!std::isnan(g[k]) && seen[k]) {
                    const double c = &edge == &e.top ? ct : cb;
                    if (!std::isnan(c))
                        return edge[k] - (cy + c * g[k]);
                }
                return edge[k] - model[k == i - 1 ? i : j - 1];
            };
            // An end whose seen edge is far off the model (a corner, the cover) is not met.
            double d0 = i > 0 ? offsetAt(i - 1) : kNaN;
            double d1 = j < n ? offsetAt(j) : kNaN;
            if (std::abs(d0) > 0.03 * hs)
                d0 = kNaN;
            if (std::abs(d1) > 0.03 * hs)
                d1 = kNaN;
            for (size_t k = i; k < j; ++k) {
                const double t = (static_cast<double>(k) - i + 1) / (static_cast<double>(j) - i + 1);
                double d = 0;
                if (!std::isnan(d0) && !std::isnan(d1))
                    d = d0 + (d1 - d0) * t;
                else if (!std::isnan(d0))
                    d = d0;
                else if (!std::isnan(d1))
                    d = d1;
                edge[k] = static_cast<float>(model[k] + d);
            }
            i = j;
        }
    };
    fill(e.top, seenT, mt);
    fill(e.bottom, seenB, mb);
    // A fill that makes the page much taller or lower than where it was seen followed nothing real.
    for (size_t i = 0; i < n && complete; ++i)
        if (!seenT[i] || !seenB[i]) {
            const double hi = e.bottom[i] - e.top[i];
            complete = hs > 0 && hi > 0.6 * hs && hi < 1.7 * hs;
        }
    return complete;
}

}  // namespace

float PageEdges::topAt(double x) const {
    if (top.empty())
        return 0;
    const double f = std::clamp(x - x0, 0.0, static_cast<double>(top.size() - 1));
    const size_t i = std::min(static_cast<size_t>(f), top.size() - 1);
    const size_t j = std::min(i + 1, top.size() - 1);
    return static_cast<float>(top[i] + (top[j] - top[i]) * (f - static_cast<double>(i)));
}

float PageEdges::bottomAt(double x) const {
    if (bottom.empty())
        return 0;
    const double f = std::clamp(x - x0, 0.0, static_cast<double>(bottom.size() - 1));
    const size_t i = std::min(static_cast<size_t>(f), bottom.size() - 1);
    const size_t j = std::min(i + 1, bottom.size() - 1);
    return static_cast<float>(bottom[i] + (bottom[j] - bottom[i]) * (f - static_cast<double>(i)));
}

cv::Point2f BookModel::toUpright(cv::Point2f p) const {
    const double a = angleDeg * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = imageSize.width / 2.0, cy = imageSize.height / 2.0;
    const double dx = p.x - cx, dy = p.y - cy;
    return {static_cast<float>(cx + c * dx + s * dy), static_cast<float>(cy - s * dx + c * dy)};
}

cv::Point2f BookModel::fromUpright(cv::Point2f p) const {
    const double a = angleDeg * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = imageSize.width / 2.0, cy = imageSize.height / 2.0;
    const double dx = p.x - cx, dy = p.y - cy;
    return {static_cast<float>(cx + c * dx - s * dy), static_cast<float>(cy + s * dx + c * dy)};
}

namespace {

// detectBook on a picture of at most kFindSide pixels; spine receives the spine's upright x.
bool findBook(const cv::Mat& bgr, bool doublePage, BookModel& model, double& spine) {
    const double scale = std::min(1.0, static_cast<double>(kDetectSide) / std::max(bgr.cols, bgr.rows));
    cv::Mat small;
    shrinkArea(bgr, small, scale);
    const cv::Mat mask0 = largeParts(paperMask(small));
    if (cv::countNonZero(mask0) == 0)
        return false;
    cv::Mat smallGrey;
    cv::cvtColor(small, smallGrey, cv::COLOR_BGR2GRAY);
    // Paper stands out clearly from what lies around it; noise on a bare table does not.
    const double paperMean = cv::mean(smallGrey, mask0)[0];
    const double restMean = cv::countNonZero(mask0) < static_cast<int>(mask0.total())
                                ? cv::mean(smallGrey, mask0 == 0)[0]
                                : 0.0;
    if (paperMean < kMinPaperLevel || paperMean - restMean < kMinPaperContrast)
        return false;

    // Upright the small picture on an enlarged canvas so that no corner is cut.
    const cv::Point2f smallCentre(small.cols / 2.f, small.rows / 2.f);
    const int pad = static_cast<int>(0.2 * std::max(small.cols, small.rows));
    const cv::Size canvas(small.cols + 2 * pad, small.rows + 2 * pad);
    const cv::Point2f shift(static_cast<float>(pad), static_cast<float>(pad));
    double angle = uprightAngle(mask0);

    std::vector<int> top, bottom;
    CoarsePages pages;
    cv::Mat mask, grey;
    for (int round = 0; round < 3; ++round) {
        const cv::Mat m = rotationAbout(smallCentre, angle, shift);
        cv::warpAffine(mask0, mask, m, canvas, cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        cv::warpAffine(smallGrey, grey, m, canvas, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        if (!findPagesUpright(mask, grey, doublePage, top, bottom, pages))
            return false;
        if (!doublePage || std::abs(pages.spineSlope) < std::tan(0.15 * std::numbers::pi / 180.0))
            break;
        angle -= std::atan(pages.spineSlope) * 180.0 / std::numbers::pi;
    }

    // Full-resolution edges in the upright frame of the full picture.
    model = BookModel{};
    model.imageSize = bgr.size();
    model.angleDeg = angle;
    cv::Mat fullGrey;
    cv::cvtColor(bgr, fullGrey, cv::COLOR_BGR2GRAY);
    const double inv = 1.0 / scale;
    // Small-canvas column -> full upright x: the canvas is centred on the small picture.
    auto toFull = [&](double cx, double cy) {
        return cv::Point2d((cx - pad - smallCentre.x) * inv + bgr.cols / 2.0,
                           (cy - pad - smallCentre.y) * inv + bgr.rows / 2.0);
    };
    double spineFull = pages.spineX >= 0 ? toFull(pages.spineX, 0).x : 0;
    if (doublePage) {
        std::vector<double> tv, bv;
        for (size_t i = 0; i < top.size(); ++i)
            if (top[i] >= 0 && bottom[i] >= 0) {
                tv.push_back(top[i]);
                bv.push_back(bottom[i]);
            }
        spineFull = refineSpine(fullGrey, model, spineFull, toFull(0, median(tv)).y,
                                toFull(0, median(bv)).y, static_cast<int>(std::ceil(8 * inv)));
    }
    const int step = std::max(2, static_cast<int>(std::lround(inv)));
    // An edge is seen where it lies inside the picture, off its border; where the page runs
    // past the border the paper mask ends at the border, which is no edge of the page.
    const double border = 2.5 * inv + 2;
    auto inside = [&](double x, double y) {
        const cv::Point2f q = model.fromUpright(cv::Point2f(static_cast<float>(x), static_cast<float>(y)));
        return q.x >= border && q.y >= border && q.x <= bgr.cols - 1 - border && q.y <= bgr.rows - 1 - border;
    };
    const double cy = bgr.rows / 2.0;
    for (size_t p = 0; p < pages.x0.size(); ++p) {
        PageEdges e;
        e.x0 = static_cast<int>(std::floor(toFull(pages.x0[p], 0).x));
        e.x1 = static_cast<int>(std::ceil(toFull(pages.x1[p], 0).x));
        if (doublePage) {
            e.spineRight = p == 0;
            e.spineLeft = p == 1;
            // Neither page takes a column of the other.
            if (p == 0) e.x1 = static_cast<int>(std::floor(spineFull));
            else e.x0 = static_cast<int>(std::floor(spineFull)) + 1;
        }
        if (e.x1 - e.x0 < 16)
            return false;
        // Coarse edges of the columns of this page, in full upright pixels, where they are seen.
        std::vector<double> txs, tys, bxs, bys, outT, outB;
        int columns = 0;
        for (int x = e.x0; x <= e.x1; x += step) {
            const double sxSmall = (x - bgr.cols / 2.0) * scale + smallCentre.x + pad;
            const int sx = std::clamp(static_cast<int>(std::lround(sxSmall)), 0, mask.cols - 1);
            const int t = top[static_cast<size_t>(sx)], b = bottom[static_cast<size_t>(sx)];
            if (t < 0 || b < 0)
                continue;
            ++columns;
            const double yt = toFull(0, t).y, yb = toFull(0, b).y;
            if (inside(x, yt - 3 * inv)) {
                txs.push_back(x);
                tys.push_back(yt);
            } else {
                outT.push_back(x);
            }
            if (inside(x, yb + 3 * inv)) {
                bxs.push_back(x);
                bys.push_back(yb);
            } else {
                outB.push_back(x);
            }
        }
        if (columns < 8 || txs.size() + bxs.size() < 8)
            return false;
        std::vector<double> xt, yt, xb, yb;
        refineEdge(fullGrey, model, txs, tys, true, 3.0 * inv, xt, yt);
        refineEdge(fullGrey, model, bxs, bys, false, 3.0 * inv, xb, yb);
        // Where the full-resolution step is missing the coarse edge stands in.
        if (xt.size() < txs.size() / 3) { xt = txs; yt = tys; }
        if (xb.size() < bxs.size() / 3) { xb = bxs; yb = bys; }
        const bool hasSpine = doublePage;
        const double sxFull = p == 0 ? e.x1 : e.x0;
        if (hasSpine) {
            const double zone = kSpineZone * (e.x1 - e.x0);
            followEdgeToSpine(fullGrey, model, xt, yt, sxFull, zone, step, true, 3.0 * inv);
            followEdgeToSpine(fullGrey, model, xb, yb, sxFull, zone, step, false, 3.0 * inv);
        }
        keepInside(xt, yt, inside);
        keepInside(xb, yb, inside);
        // Along an edge seen whole: where part of it runs past the picture's border the band
        // cannot be told from the page cut off by the border.
        if (!yt.empty() && !yb.empty()) {
            const int reach = static_cast<int>(std::lround(kStackBandReach * (median(yb) - median(yt))));
            if (outT.empty())
                stepOverStackBand(fullGrey, model, xt, yt, true, reach);
            if (outB.empty())
                stepOverStackBand(fullGrey, model, xb, yb, false, reach);
        }
        // Gaps where the edge is inside the picture but faint are bridged by the smoothing;
        // what lies outside is filled below.
        e.seen = static_cast<float>(std::min(1.0, static_cast<double>(txs.size() + bxs.size()) / (2.0 * columns)));
        std::vector<char> seenT = coveredColumns(outT, e.x0, e.x1, step);
        std::vector<char> seenB = coveredColumns(outB, e.x0, e.x1, step);
        for (char& c : seenT) c = !c;
        for (char& c : seenB) c = !c;
        e.top = smoothEdge(xt, yt, e.x0, e.x1, sxFull, hasSpine, std::max(1.0, inv));
        e.bottom = smoothEdge(xb, yb, e.x0, e.x1, sxFull, hasSpine, std::max(1.0, inv));
        if (std::find(seenT.begin(), seenT.end(), 0) != seenT.end() ||
            std::find(seenB.begin(), seenB.end(), 0) != seenB.end()) {
            // Part of an edge lies outside the picture: its shape follows from the other edge
            // and from the text lines.
            const std::vector<double> g = textLineScale(fullGrey, model, e, cy);
            e.shapeKnown = completeEdges(e, seenT, seenB, g, cy);
        }
        model.pages.push_back(std::move(e));
    }
    for (const PageEdges& e : model.pages) {
        for (size_t i = 0; i < e.top.size(); ++i)
            if (e.bottom[i] - e.top[i] < 8)
                return false;
    }
    measureTextWidths(fullGrey, model);
    model.focal = focalFromText(model, focalPrior(model));
    spine = spineFull;
    return !model.pages.empty();
}

// The model found on a picture shrunk by 1 / k (about its centre) for the full picture of size
// full: the same upright turn, every length k times as long, the edges at every whole column.
BookModel scaledUp(const BookModel& s, cv::Size full, double k, double spine) {
    BookModel m;
    m.imageSize = full;
    m.angleDeg = s.angleDeg;
    m.focal = s.focal * k;
    // A small pixel's centre lies (k - 1) / 2 full pixels in from where the turn about the
    // picture's centre puts it, along both axes of the picture.
    const double a = s.angleDeg * std::numbers::pi / 180.0, d = (k - 1) / 2;
    const cv::Point2d rd(std::cos(a) * d + std::sin(a) * d, -std::sin(a) * d + std::cos(a) * d);
    const cv::Point2d cs(s.imageSize.width / 2.0, s.imageSize.height / 2.0), cf(full.width / 2.0, full.height / 2.0);
    auto upX = [&](double x) { return cf.x + k * (x - cs.x) + rd.x; };
    auto upY = [&](double y) { return cf.y + k * (y - cs.y) + rd.y; };
    auto downX = [&](double x) { return cs.x + (x - cf.x - rd.x) / k; };
    const double spineF = upX(spine);
    for (const PageEdges& e : s.pages) {
        PageEdges f = e;
        f.x0 = e.spineLeft ? static_cast<int>(std::floor(spineF)) + 1 : static_cast<int>(std::floor(upX(e.x0)));
        f.x1 = e.spineRight ? static_cast<int>(std::floor(spineF)) : static_cast<int>(std::ceil(upX(e.x1)));
        f.top.resize(static_cast<size_t>(f.x1 - f.x0 + 1));
        f.bottom.resize(f.top.size());
        for (int x = f.x0; x <= f.x1; ++x) {
            const double xs = downX(x);
            f.top[static_cast<size_t>(x - f.x0)] = static_cast<float>(upY(e.topAt(xs)));
            f.bottom[static_cast<size_t>(x - f.x0)] = static_cast<float>(upY(e.bottomAt(xs)));
        }
        for (double& x : f.text.x)
            x = upX(x);
        f.text.halfWidth *= k;
        m.pages.push_back(std::move(f));
    }
    return m;
}

}  // namespace

bool detectBook(const cv::Mat& bgr, bool doublePage, BookModel& model) {
    if (bgr.empty() || bgr.type() != CV_8UC3 || bgr.cols < 32 || bgr.rows < 32)
        return false;
    double spine = 0;
    const int side = std::max(bgr.cols, bgr.rows);
    if (side <= kFindSide)
        return findBook(bgr, doublePage, model, spine);
    // The pages are found on a smaller picture: what it shows of their edges and text is as
    // good at any camera's size, and costs the same.
    cv::Mat small;
    shrinkArea(bgr, small, static_cast<double>(kFindSide) / side);
    BookModel found;
    if (!findBook(small, doublePage, found, spine))
        return false;
    const double k = 0.5 * (static_cast<double>(bgr.cols) / small.cols + static_cast<double>(bgr.rows) / small.rows);
    model = scaledUp(found, bgr.size(), k, spine);
    return true;
}

namespace {

// Monotone cubic through the dots (x increasing), sampled at every whole x from x0 to x1.
std::vector<float> interpolateDots(std::vector<cv::Point2f> pts, int x0, int x1) {
    std::sort(pts.begin(), pts.end(), [](auto a, auto b) { return a.x < b.x; });
    std::vector<cv::Point2f> p;
    for (const cv::Point2f& q : pts)
        if (p.empty() || q.x > p.back().x + 0.5f)
            p.push_back(q);
    std::vector<float> out(static_cast<size_t>(x1 - x0 + 1));
    if (p.size() == 1) {
        std::fill(out.begin(), out.end(), p[0].y);
        return out;
    }
    const size_t n = p.size();
    std::vector<double> d(n - 1), m(n);
    for (size_t i = 0; i + 1 < n; ++i)
        d[i] = (p[i + 1].y - p[i].y) / (p[i + 1].x - p[i].x);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t i = 1; i + 1 < n; ++i)
        m[i] = (d[i - 1] * d[i] <= 0) ? 0 : 2.0 / (1.0 / d[i - 1] + 1.0 / d[i]);
    size_t k = 0;
    for (int x = x0; x <= x1; ++x) {
        double v;
        if (x <= p.front().x) {
            v = p.front().y + m[0] * (x - p.front().x);
        } else if (x >= p.back().x) {
            v = p.back().y + m[n - 1] * (x - p.back().x);
        } else {
            while (k + 2 < n && x > p[k + 1].x)
                ++k;
            const double h = p[k + 1].x - p[k].x;
            const double t = (x - p[k].x) / h;
            const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
            const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
            v = h00 * p[k].y + h10 * h * m[k] + h01 * p[k + 1].y + h11 * h * m[k + 1];
        }
        out[static_cast<size_t>(x - x0)] = static_cast<float>(v);
    }
    return out;
}

}  // namespace

bool modelFromDots(const CurveDots& dots, cv::Size imageSize, BookModel& model) {
    if (dots.pages.empty() || dots.pages.size() > 2 || imageSize.width <= 0 || imageSize.height <= 0)
        return false;
    for (const PageCurves& pc : dots.pages)
        if (pc.top.size() < 2 || pc.bottom.size() < 2)
            return false;
    // The tilt: the chords from the first page's left end to the last page's right end.
    auto byX = [](std::vector<cv::Point2f> v) {
        std::sort(v.begin(), v.end(), [](auto a, auto b) { return a.x < b.x; });
        return v;
    };
    const auto t0 = byX(dots.pages.front().top), t1 = byX(dots.pages.back().top);
    const auto b0 = byX(dots.pages.front().bottom), b1 = byX(dots.pages.back().bottom);
    const cv::Point2f dt = t1.back() - t0.front(), db = b1.back() - b0.front();
    const double at = std::atan2(-dt.y, dt.x), ab = std::atan2(-db.y, db.x);
    model = BookModel{};
    model.imageSize = imageSize;
    model.angleDeg = -(at + ab) / 2.0 * 180.0 / std::numbers::pi;

    for (size_t p = 0; p < dots.pages.size(); ++p) {
        std::vector<cv::Point2f> top, bottom;
        for (const cv::Point2f& q : dots.pages[p].top)
            top.push_back(model.toUpright(q));
        for (const cv::Point2f& q : dots.pages[p].bottom)
            bottom.push_back(model.toUpright(q));
        auto minX = [](const std::vector<cv::Point2f>& v) {
            return std::min_element(v.begin(), v.end(), [](auto a, auto b) { return a.x < b.x; })->x;
        };
        auto maxX = [](const std::vector<cv::Point2f>& v) {
            return std::max_element(v.begin(), v.end(), [](auto a, auto b) { return a.x < b.x; })->x;
        };
        PageEdges e;
        e.x0 = static_cast<int>(std::lround((minX(top) + minX(bottom)) / 2.f));
        e.x1 = static_cast<int>(std::lround((maxX(top) + maxX(bottom)) / 2.f));
        if (e.x1 - e.x0 < 8)
            return false;
        e.top = interpolateDots(top, e.x0, e.x1);
        e.bottom = interpolateDots(bottom, e.x0, e.x1);
        for (size_t i = 0; i < e.top.size(); ++i)
            if (e.bottom[i] - e.top[i] < 4)
                return false;
        if (dots.pages.size() == 2) {
            e.spineRight = p == 0;
            e.spineLeft = p == 1;
        }
        model.pages.push_back(std::move(e));
    }
    if (model.pages.size() == 2) {
        // Both pages meet at the spine.
        const int spine = (model.pages[0].x1 + model.pages[1].x0) / 2;
        for (int p = 0; p < 2; ++p) {
            PageEdges& e = model.pages[static_cast<size_t>(p)];
            const int nx0 = p == 0 ? e.x0 : spine, nx1 = p == 0 ? spine : e.x1;
            if (nx1 - nx0 < 8)
                return false;
            std::vector<float> t(static_cast<size_t>(nx1 - nx0 + 1)), b(t.size());
            for (int x = nx0; x <= nx1; ++x) {
                t[static_cast<size_t>(x - nx0)] = e.topAt(x);
                b[static_cast<size_t>(x - nx0)] = e.bottomAt(x);
            }
            e.x0 = nx0;
            e.x1 = nx1;
            e.top = std::move(t);
            e.bottom = std::move(b);
        }
    }
    return true;
}

CurveDots dotsFromModel(const BookModel& model, int dotsPerEdge) {
    CurveDots dots;
    dotsPerEdge = std::max(2, dotsPerEdge);
    for (const PageEdges& e : model.pages) {
        PageCurves pc;
        for (int i = 0; i < dotsPerEdge; ++i) {
            double t = static_cast<double>(i) / (dotsPerEdge - 1);
            // Closer together towards the spine: t^2 from the spine side.
            if (e.spineRight)
                t = 1.0 - (1.0 - t) * (1.0 - t);
            else if (e.spineLeft)
                t = t * t;
            const double x = e.x0 + t * (e.x1 - e.x0);
            pc.top.push_back(model.fromUpright(cv::Point2f(static_cast<float>(x), e.topAt(x))));
            pc.bottom.push_back(model.fromUpright(cv::Point2f(static_cast<float>(x), e.bottomAt(x))));
        }
        dots.pages.push_back(std::move(pc));
    }
    return dots;
}

namespace {

// Output column -> upright x, and the size of the flat page.
struct ColumnMap {
    std::vector<float> x;  // per output column
    int width = 0, height = 0;
    double lowest = 1, highest = 1;  // the page's least and greatest apparent height over its reference
    double textMisfit = 0;           // textWidthMisfit of the flat page
};

ColumnMap columnMap(const PageEdges& e, const BookModel& model) {
    ColumnMap cm;
    const std::vector<double> hs = apparentHeight(e);
    const double ref = referenceHeight(e, hs);
    cm.lowest = *std::min_element(hs.begin(), hs.end()) / ref;
    cm.highest = *std::max_element(hs.begin(), hs.end()) / ref;
    const double f = model.focal > 0 ? model.focal : focalPrior(model);
    const std::vector<double> arc = arcLength(e, hs, ref, model.imageSize.width / 2.0, f);
    cm.textMisfit = textWidthMisfit(e, hs, ref, model.imageSize.width / 2.0, f);
    // A page lying open on a table does not stand up steeply at its outer side: what does there
    // (the edges of the pages underneath falling to the table) is cut off where it begins.
    const int n = static_cast<int>(arc.size());
    int first = 0, last = n - 1;
    if (n > 64) {
        constexpr int kReach = 4;
        auto stretch = [&](int i) {
            const int a = std::max(0, i - kReach), b = std::min(n - 1, i + kReach);
            return (arc[static_cast<size_t>(b)] - arc[static_cast<size_t>(a)]) / (b - a);
        };
        std::vector<double> mid;
        for (int i = n / 4; i < 3 * n / 4; ++i)
            mid.push_back(stretch(i));
        const double most = kMaxOuterStretch * median(mid);
        const int zone = static_cast<int>(kSpineZone * n);
        if (!e.spineLeft)
            for (int i = zone; i >= 0; --i)
                if (stretch(i) > most) {
                    first = i;
                    break;
                }
        if (!e.spineRight)
            for (int i = n - 1 - zone; i < n; ++i)
                if (stretch(i) > most) {
                    last = i;
                    break;
                }
    }
    const double start = arc[static_cast<size_t>(first)];
    const double acc = arc[static_cast<size_t>(last)] - start;
    // The flat page keeps the best resolution the picture offers.
    const double outH = percentile(hs, 0.95);
    const double q = outH / ref;
    cm.height = std::max(1, static_cast<int>(std::lround(outH)));
    cm.width = std::max(1, static_cast<int>(std::lround(acc * q)));
    cm.x.resize(static_cast<size_t>(cm.width));
    size_t j = static_cast<size_t>(first);
    for (int u = 0; u < cm.width; ++u) {
        const double a = start + (u + 0.5) / q;
        while (j + 2 < arc.size() && arc[j + 1] < a)
            ++j;
        const double a0 = arc[j], a1 = arc[std::min(j + 1, arc.size() - 1)];
        const double t = a1 > a0 ? std::clamp((a - a0) / (a1 - a0), 0.0, 1.0) : 0.0;
        cm.x[static_cast<size_t>(u)] = static_cast<float>(e.x0 + static_cast<double>(j) + t);
    }
    return cm;
}

// The page's rows between its edges at the columns of a column map.
void edgesAtColumns(const PageEdges& e, const ColumnMap& cm, std::vector<float>& top, std::vector<float>& bot) {
    top.resize(static_cast<size_t>(cm.width));
    bot.resize(top.size());
    for (int u = 0; u < cm.width; ++u) {
        top[static_cast<size_t>(u)] = e.topAt(cm.x[static_cast<size_t>(u)]);
        bot[static_cast<size_t>(u)] = e.bottomAt(cm.x[static_cast<size_t>(u)]);
    }
}

// Output column u, row v takes the upright point (cm.x[u], top[u] + (bot[u] - top[u]) * v / height).
cv::Mat remapPage(const cv::Mat& bgr, const BookModel& model, const ColumnMap& cm, const std::vector<float>& top,
                  const std::vector<float>& bot, const cv::Scalar& paper) {
    cv::Mat out(cm.height, cm.width, bgr.type());
    const double a = model.angleDeg * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float icx = model.imageSize.width / 2.f, icy = model.imageSize.height / 2.f;
    constexpr int kStrip = 128;
    const int strips = (cm.height + kStrip - 1) / kStrip;
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& r) {
        for (int k = r.start; k < r.end; ++k) {
            const int v0 = k * kStrip, v1 = std::min(cm.height, v0 + kStrip);
            // Kept per thread: fresh maps for every strip would cost a page fault per 4 KB.
            thread_local cv::Mat mapX, mapY;
            mapX.create(kStrip, cm.width, CV_32F);
            mapY.create(kStrip, cm.width, CV_32F);
            cv::Mat mx = mapX.rowRange(0, v1 - v0), my = mapY.rowRange(0, v1 - v0);
            for (int v = v0; v < v1; ++v) {
                const float t = (static_cast<float>(v) + 0.5f) / static_cast<float>(cm.height);
                float* px = mx.ptr<float>(v - v0);
                float* py = my.ptr<float>(v - v0);
                for (int u = 0; u < cm.width; ++u) {
                    const float xu = cm.x[static_cast<size_t>(u)] - icx;
                    const float yu = top[static_cast<size_t>(u)] +
                                     (bot[static_cast<size_t>(u)] - top[static_cast<size_t>(u)]) * t - icy;
                    px[u] = icx + c * xu - s * yu;
                    py[u] = icy + s * xu + c * yu;
                }
            }
            cv::Mat dst = out.rowRange(v0, v1);
            // What lies beyond the picture is paper, not the picture's last row drawn out.
            cv::remap(bgr, dst, mx, my, cv::INTER_LINEAR, cv::BORDER_CONSTANT, paper);
        }
    });
    return out;
}

// The paper's colour of a page: the median of its brighter pixels.
cv::Scalar paperOf(const cv::Mat& bgr, const BookModel& model, const PageEdges& e) {
    std::vector<double> g, c[3];
    for (int gu = 0; gu < 24; ++gu) {
        const double x = e.x0 + (gu + 0.5) * (e.x1 - e.x0) / 24;
        for (int gv = 0; gv < 24; ++gv) {
            const double y = e.topAt(x) + (gv + 0.5) / 24 * (e.bottomAt(x) - e.topAt(x));
            const cv::Point2f q = model.fromUpright(cv::Point2f(static_cast<float>(x), static_cast<float>(y)));
            if (q.x < 0 || q.y < 0 || q.x >= bgr.cols || q.y >= bgr.rows)
                continue;
            const cv::Vec3b v = bgr.at<cv::Vec3b>(static_cast<int>(q.y), static_cast<int>(q.x));
            g.push_back(v[0] + v[1] + v[2]);
            for (int k = 0; k < 3; ++k)
                c[k].push_back(v[k]);
        }
    }
    if (g.empty())
        return cv::Scalar::all(255);
    const double cut = percentile(g, 0.5);
    std::vector<double> keep[3];
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i] >= cut)
            for (int k = 0; k < 3; ++k)
                keep[k].push_back(c[k][i]);
    return cv::Scalar(median(keep[0]), median(keep[1]), median(keep[2]));
}

// The deskewed page without flattening: the upright box from the page's first to its last
// column and from its highest to its lowest edge, kept inside the picture.
cv::Mat uprightHalf(const cv::Mat& bgr, const BookModel& model, const PageEdges& e, const cv::Scalar& paper) {
    double y0 = *std::min_element(e.top.begin(), e.top.end());
    double y1 = *std::max_element(e.bottom.begin(), e.bottom.end());
    // The picture's upright extent along the middle column.
    const double xm = (e.x0 + e.x1) / 2.0;
    auto inside = [&](double y) {
        const cv::Point2f q = model.fromUpright(cv::Point2f(static_cast<float>(xm), static_cast<float>(y)));
        return q.y >= 0 && q.y <= model.imageSize.height - 1 && q.x >= 0 && q.x <= model.imageSize.width - 1;
    };
    while (y0 < y1 && !inside(y0))
        y0 += 1;
    while (y1 > y0 && !inside(y1))
        y1 -= 1;
    ColumnMap cm;
    cm.width = e.x1 - e.x0 + 1;
    cm.height = std::max(1, static_cast<int>(std::lround(y1 - y0)));
    cm.x.resize(static_cast<size_t>(cm.width));
    for (int u = 0; u < cm.width; ++u)
        cm.x[static_cast<size_t>(u)] = static_cast<float>(e.x0 + u);
    const std::vector<float> top(static_cast<size_t>(cm.width), static_cast<float>(y0));
    const std::vector<float> bot(static_cast<size_t>(cm.width), static_cast<float>(y0 + cm.height));
    return remapPage(bgr, model, cm, top, bot, paper);
}

// Why a flat page may be wrong although it can be made: heights no page lying open shows, text
// wider in one part than in the rest. Such a page is made and kept only when its text lines come
// out straight, or clearly straighter than in the unflattened page. Empty when nothing is in doubt.
std::string doubtful(const ColumnMap& cm) {
    // A page comes no nearer the camera than a camera close over a deep bulge would see.
    if (cm.highest > 1.6 || cm.lowest < 0.6)
        return "apparent height from " + std::to_string(cm.lowest) + " to " + std::to_string(cm.highest) +
               " times the reference";
    // Print is equally wide all over a page: text squeezed or stretched in one part of the
    // flat page means its shape was followed wrongly there.
    if (cm.textMisfit > kMaxTextMisfit)
        return "text " + std::to_string(static_cast<int>(std::lround(100 * (std::exp(cm.textMisfit) - 1)))) +
               " % wider or narrower in one part of the page than in the rest";
    return {};
}

// Why a flat page cannot be made, or empty when it can: part of its shape outside the picture,
// its size against the part of the picture it came from, how much of it lies outside the picture.
std::string implausible(const PageEdges& e, const ColumnMap& cm, const std::vector<float>& top,
                        const std::vector<float>& bot, const BookModel& model, bool doublePage) {
    if (!e.shapeKnown)
        return "part of an edge lies outside the picture and the text does not show its shape";
    const double aspect = static_cast<double>(cm.width) / cm.height;
    if (doublePage ? (aspect < 0.25 || aspect > 1.6) : (aspect < 0.15 || aspect > 6.5))
        return "width to height " + std::to_string(aspect);
    // Flattening lengthens a page by its bends: not to twice what the picture shows, nor shortens it much.
    std::vector<double> h;
    for (size_t i = 0; i < e.top.size(); ++i)
        h.push_back(e.bottom[i] - e.top[i]);
    const double seenWidth = (e.x1 - e.x0 + 1) * cm.height / std::max(1.0, median(h));
    const double stretch = cm.width / std::max(1.0, seenWidth);
    if (stretch > 2.0 || stretch < 0.5)
        return "flat width " + std::to_string(stretch) + " times the width seen";
    // Most of the page must come from inside the picture.
    int outside = 0, total = 0;
    for (int gu = 0; gu < 32; ++gu) {
        const size_t u = static_cast<size_t>((gu + 0.5) * cm.width / 32);
        for (int gv = 0; gv < 32; ++gv) {
            const double t = (gv + 0.5) / 32;
            const cv::Point2f q = model.fromUpright(cv::Point2f(cm.x[u], top[u] + (bot[u] - top[u]) * static_cast<float>(t)));
            ++total;
            outside += q.x < 0 || q.y < 0 || q.x > model.imageSize.width - 1 || q.y > model.imageSize.height - 1;
        }
    }
    if (outside > total * 0.12)
        return std::to_string(100 * outside / total) + " % of the page lies outside the picture";
    return {};
}

std::string perMille(double v) {
    return std::to_string(static_cast<int>(std::lround(v * 1000))) + "." +
           std::to_string(static_cast<int>(std::lround(v * 10000)) % 10) + " per mille";
}

}  // namespace

namespace {

// Runs step(i) for i from 0 to count side by side: for steps that are mostly one thread's work.
template <typename Step>
void sideBySide(size_t count, const Step& step) {
    cv::parallel_for_(cv::Range(0, static_cast<int>(count)), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i)
            step(static_cast<size_t>(i));
    });
}

// The paper's level along the sides of a page (grey), against which trimStackEdges finds the
// stack's edges.
SmallLevel stackLevel(const cv::Mat& page) {
    return smallPaperLevel(page, 24, true);
}

void trimStackEdges(cv::Mat& page, bool spineLeft, bool spineRight, const SmallLevel& paper);

// The paper's colour all over a page, and the colour that evenLight brings it to.
struct LightLevel {
    SmallLevel level;
    double ref[3] = {};
};

LightLevel lightLevel(const cv::Mat& page);
void evenLight(cv::Mat& page, const LightLevel& light);

}  // namespace

std::vector<FlatResult> flattenPages(const cv::Mat& bgr, const BookModel& model,
                                     const FlattenOptions& options) {
    if (bgr.empty() || bgr.type() != CV_8UC3)
        return {};
    for (const PageEdges& e : model.pages)
        if (e.x1 <= e.x0 || e.top.size() != static_cast<size_t>(e.x1 - e.x0 + 1) ||
            e.bottom.size() != e.top.size())
            return {};
    // Passes that spread over all threads (the remap, the light) go one page after the other:
    // OpenCV runs a parallel loop inside another one on a single thread. What is mostly one
    // thread's work (the checks and levels on small copies) runs for the pages side by side.
    const size_t n = model.pages.size();
    std::vector<FlatResult> pages(n);
    std::vector<cv::Scalar> paper(n);
    std::vector<std::string> doubt(n);
    for (size_t i = 0; i < n; ++i) {
        const PageEdges& e = model.pages[i];
        FlatResult& res = pages[i];
        paper[i] = paperOf(bgr, model, e);
        const ColumnMap cm = columnMap(e, model);
        std::vector<float> top, bot;
        edgesAtColumns(e, cm, top, bot);
        res.why = implausible(e, cm, top, bot, model, options.doublePage);
        if (res.why.empty()) {
            doubt[i] = doubtful(cm);
            res.page = remapPage(bgr, model, cm, top, bot, paper[i]);
        }
    }
    // The straightness of the lines, and the paper's level for the stack's edges.
    std::vector<double> bow(n, 0);
    std::vector<SmallLevel> stack(n);
    sideBySide(2 * n, [&](size_t k) {
        const size_t i = k / 2;
        if (!pages[i].why.empty())
            return;
        if (k % 2 == 0)
            bow[i] = lineBow(pages[i].page);
        else
            stack[i] = stackLevel(pages[i].page);
    });
    // A page in doubt, or whose lines came out bowed, is set against the unflattened page: it is
    // kept unflattened only when the flattening did not straighten its lines.
    std::vector<cv::Mat> raw(n);
    std::vector<double> rawBow(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (pages[i].why.empty() && (!doubt[i].empty() || bow[i] > kMaxLineBow))
            raw[i] = uprightHalf(bgr, model, model.pages[i], paper[i]);
    sideBySide(n, [&](size_t i) {
        if (!raw[i].empty())
            rawBow[i] = lineBow(raw[i]);
    });
    for (size_t i = 0; i < n; ++i) {
        const PageEdges& e = model.pages[i];
        FlatResult& res = pages[i];
        if (!raw[i].empty()) {
            const std::string lines = "text lines bowed by " + perMille(bow[i]) + ", unflattened by " + perMille(rawBow[i]);
            // Without lines to compare (pictures, too little text) the doubt decides.
            const bool compared = rawBow[i] > 0 && bow[i] > 0;
            // In doubt, lines that come out straight keep the page flat; lines still bowed must
            // be clearly straighter than they were.
            const bool worse = compared ? (doubt[i].empty() ? bow[i] > rawBow[i]
                                                            : bow[i] > kMaxLineBow ||
                                                                  (bow[i] > kStraightLines && bow[i] > kStraighter * rawBow[i]))
                                        : !doubt[i].empty() || bow[i] > kMaxLineBow;
            if (worse)
                res.why = doubt[i].empty() ? lines : doubt[i] + "; " + lines;
        }
        if (!res.why.empty()) {
            res.flattened = false;
            res.page = raw[i].empty() ? uprightHalf(bgr, model, e, paper[i]) : raw[i];
        } else {
            // Along a flat page's sides lie the stack's edges and the gutter's shadow.
            trimStackEdges(res.page, e.spineLeft, e.spineRight, stack[i]);
            if (options.evenLight)
                evenGutter(res.page, e.spineLeft, e.spineRight);
        }
        // The outer side of a page is away from its spine.
        if (options.removeFinger)
            removeFingers(res.page, !e.spineLeft, !e.spineRight);
        if (options.removeEdge)
            removeDarkEdges(res.page);
    }
    if (options.evenLight) {
        std::vector<LightLevel> light(n);
        sideBySide(n, [&](size_t i) { light[i] = lightLevel(pages[i].page); });
        for (size_t i = 0; i < n; ++i)
            evenLight(pages[i].page, light[i]);
    }
    return pages;
}

int removeFingers(cv::Mat& page, bool outerLeft, bool outerRight) {
    if (page.empty() || page.type() != CV_8UC3)
        return 0;
    // Find skin on a small copy; fill at full size.
    const double scale = std::min(1.0, 800.0 / std::max(page.cols, page.rows));
    cv::Mat small;
    shrinkArea(page, small, scale);
    cv::Mat hsv;
    cv::cvtColor(small, hsv, cv::COLOR_BGR2HSV);
    cv::Mat skin(small.size(), CV_8UC1);
    for (int y = 0; y < hsv.rows; ++y) {
        const cv::Vec3b* h = hsv.ptr<cv::Vec3b>(y);
        uchar* m = skin.ptr<uchar>(y);
        for (int x = 0; x < hsv.cols; ++x) {
            const int hue = h[x][0], sat = h[x][1], val = h[x][2];
            m[x] = ((hue <= 25 || hue >= 170) && sat >= 45 && sat <= 200 && val >= 60) ? 255 : 0;
        }
    }
    cv::morphologyEx(skin, skin, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    cv::morphologyEx(skin, skin, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(skin, labels, stats, centroids, 8, CV_32S);
    const double minArea = 0.002 * static_cast<double>(small.total());
    const int sideBand = std::max(2, small.cols / 40);
    int filled = 0;
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        if (stats.at<int>(i, cv::CC_STAT_AREA) < minArea)
            continue;
        const bool fromLeft = outerLeft && x <= sideBand;
        const bool fromRight = outerRight && x + w >= small.cols - sideBand;
        if (!fromLeft && !fromRight)
            continue;
        cv::Mat part = labels == i;
        // A finger's shadow and blurred rim go with it.
        const int grow = std::max(3, small.cols / 100) | 1;
        cv::dilate(part, part, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(grow, grow)));
        cv::Mat full;
        cv::resize(part, full, page.size(), 0, 0, cv::INTER_NEAREST);
        const cv::Rect box = cv::boundingRect(full);
        const int margin = std::max(8, std::max(box.width, box.height) / 2);
        const cv::Rect area = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin,
                                       box.height + 2 * margin) &
                              cv::Rect(0, 0, page.cols, page.rows);
        cv::Mat sub = page(area);
        if (fillFromSurroundings(sub, full(area)))
            ++filled;
    }
    return filled;
}

void trimStackEdges(cv::Mat& page, bool spineLeft, bool spineRight) {
    if (page.empty() || page.type() != CV_8UC3 || page.cols < 32 || page.rows < 32)
        return;
    trimStackEdges(page, spineLeft, spineRight, stackLevel(page));
}

namespace {

void trimStackEdges(cv::Mat& page, bool spineLeft, bool spineRight, const SmallLevel& paper) {
    if (page.empty() || page.type() != CV_8UC3 || page.cols < 32 || page.rows < 32 || paper.full != page.size())
        return;
    // The paper's level on a small copy; darkness tested at full size only in the bands along
    // the sides where the stack shows.
    const int bandX = std::max(3, page.cols / 25), bandY = std::max(3, page.rows / 25);
    // Dark pixels per column of the two side bands (over the middle of the rows) and per row of
    // the top and bottom bands (over the middle of the columns).
    std::vector<int> colDark(static_cast<size_t>(2 * bandX), 0), rowDark(static_cast<size_t>(2 * bandY), 0);
    std::mutex sums;
    cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& r) {
        std::vector<int> cols(colDark.size(), 0), rows(rowDark.size(), 0);
        std::vector<float> level(static_cast<size_t>(page.cols));
        const int ya = page.rows / 10, yb = page.rows - page.rows / 10;
        const int xa = page.cols / 10, xb = page.cols - page.cols / 10;
        for (int y = r.start; y < r.end; ++y) {
            const bool midRow = y >= ya && y < yb;
            const int rowBand = y < bandY ? y : y >= page.rows - bandY ? bandY + (page.rows - 1 - y) : -1;
            if (!midRow && rowBand < 0)
                continue;
            if (rowBand >= 0) {
                paper.row(y, level.data());
            } else {
                paper.row(y, level.data(), 0, bandX);
                paper.row(y, level.data(), page.cols - bandX, page.cols);
            }
            const cv::Vec3b* px = page.ptr<cv::Vec3b>(y);
            auto dark = [&](int x) {
                const int g = (px[x][0] * 29 + px[x][1] * 150 + px[x][2] * 77) >> 8;
                return g * 100 < level[static_cast<size_t>(x)] * 88;
            };
            if (midRow)
                for (int k = 0; k < bandX; ++k) {
                    cols[static_cast<size_t>(k)] += dark(k);
                    cols[static_cast<size_t>(bandX + k)] += dark(page.cols - 1 - k);
                }
            if (rowBand >= 0) {
                int n = 0;
                for (int x = xa; x < xb; ++x)
                    n += dark(x);
                rows[static_cast<size_t>(rowBand)] += n;
            }
        }
        std::lock_guard g(sums);
        for (size_t i = 0; i < cols.size(); ++i)
            colDark[i] += cols[i];
        for (size_t i = 0; i < rows.size(); ++i)
            rowDark[i] += rows[i];
    });
    // An edge of the stack is dark along most of the page; text and shadows are not. The
    // innermost such line within the band along one side; -1 when there is none.
    const double colLen = page.rows - 2 * (page.rows / 10), rowLen = page.cols - 2 * (page.cols / 10);
    auto innermost = [&](const std::vector<int>& counts, int band, bool far, double len) {
        int found = -1;
        for (int k = 0; k < band; ++k)
            if (counts[static_cast<size_t>(far ? band + k : k)] > 0.45 * len)
                found = k;
        return found;
    };
    int left = 0, right = 0, top = 0, bottom = 0;
    const int gap = 2;
    if (!spineLeft) { const int k = innermost(colDark, bandX, false, colLen); left = k < 0 ? 0 : k + gap; }
    if (!spineRight) { const int k = innermost(colDark, bandX, true, colLen); right = k < 0 ? 0 : k + gap; }
    { const int k = innermost(rowDark, bandY, false, rowLen); top = k < 0 ? 0 : k + gap; }
    { const int k = innermost(rowDark, bandY, true, rowLen); bottom = k < 0 ? 0 : k + gap; }
    if (left + right + top + bottom == 0)
        return;
    const cv::Rect keep(left, top, page.cols - left - right, page.rows - top - bottom);
    if (keep.width < page.cols / 2 || keep.height < page.rows / 2)
        return;
    page = page(keep);
}

}  // namespace

void evenGutter(cv::Mat& page, bool spineLeft, bool spineRight) {
    if (page.empty() || page.type() != CV_8UC3 || page.cols < 32 || page.rows < 32 ||
        spineLeft == spineRight)
        return;
    const int band = std::max(4, static_cast<int>(kGutterShade * page.cols));
    const cv::Mat grey = toGrey(page(spineLeft ? cv::Rect(0, 0, band, page.rows)
                                               : cv::Rect(page.cols - band, 0, band, page.rows)));
    const int rowBands = std::clamp(page.rows / 200, 1, 8);
    const int rowStep = std::max(1, page.rows / (rowBands * 300));
    // Per band of rows, the paper's brightness in each column from the spine outwards (a high
    // percentile: text covers less of a column than that). Not smoothed across columns: the
    // shadow is steepest at the spine.
    std::vector<std::vector<double>> shade(static_cast<size_t>(rowBands));
    std::vector<double> centre(static_cast<size_t>(rowBands));
    std::vector<double> v;
    for (int r = 0; r < rowBands; ++r) {
        const int y0 = page.rows * r / rowBands, y1 = page.rows * (r + 1) / rowBands;
        centre[static_cast<size_t>(r)] = (y0 + y1 - 1) / 2.0;
        // The shadow only lifts away from the spine: its level is the running maximum, so that
        // a picture or a dark heading further out is not taken for shadow and brightened.
        std::vector<double>& s = shade[static_cast<size_t>(r)];
        s.resize(static_cast<size_t>(band));
        double run = 1;
        for (int k = 0; k < band; ++k) {
            const int x = spineLeft ? k : band - 1 - k;
            v.clear();
            for (int y = y0; y < y1; y += rowStep)
                v.push_back(grey.at<uchar>(y, x));
            run = std::max(run, percentile(v, 0.9));
            s[static_cast<size_t>(k)] = run;
        }
        // The gain that lifts each column to the paper beyond the shadow.
        const double ref = s.back();
        for (double& g : s)
            g = ref / g;
    }
    cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rr) {
        for (int y = rr.start; y < rr.end; ++y) {
            // Between the centres of the two nearest bands of rows.
            size_t a = 0;
            while (a + 1 < centre.size() && centre[a + 1] <= y)
                ++a;
            const size_t b = std::min(a + 1, centre.size() - 1);
            const double t = b > a ? std::clamp((y - centre[a]) / (centre[b] - centre[a]), 0.0, 1.0) : 0.0;
            cv::Vec3b* row = page.ptr<cv::Vec3b>(y);
            for (int k = 0; k < band; ++k) {
                const double g = shade[a][static_cast<size_t>(k)] * (1 - t) + shade[b][static_cast<size_t>(k)] * t;
                if (g <= 1.0)
                    continue;
                cv::Vec3b& px = row[spineLeft ? k : page.cols - 1 - k];
                for (int c = 0; c < 3; ++c)
                    px[c] = cv::saturate_cast<uchar>(px[c] * g);
            }
        }
    });
}

void removeDarkEdges(cv::Mat& page) {
    if (page.empty() || page.type() != CV_8UC3)
        return;
    // Full-size masks in buffers kept per thread: fresh ones would cost a page fault per 4 KB
    // on every page.
    thread_local cv::Mat grey, padded, edge;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat paper = paperLevel(grey);
    std::vector<double> levels;
    for (int y = 0; y < paper.rows; y += 8)
        for (int x = 0; x < paper.cols; x += 8)
            levels.push_back(paper.at<uchar>(y, x));
    const double level = percentile(levels, 0.75);
    // Dark pixels connected to the border within a band along it (in a frame of dark).
    padded.create(page.rows + 2, page.cols + 2, CV_8UC1);
    padded.row(0).setTo(255);
    padded.row(padded.rows - 1).setTo(255);
    padded.col(0).setTo(255);
    padded.col(padded.cols - 1).setTo(255);
    cv::Mat dark = padded(cv::Rect(1, 1, page.cols, page.rows));
    cv::compare(grey, 0.6 * level, dark, cv::CMP_LT);
    const int bandX = std::max(2, page.cols / 25), bandY = std::max(2, page.rows / 25);
    dark(cv::Rect(bandX, bandY, std::max(0, page.cols - 2 * bandX), std::max(0, page.rows - 2 * bandY))).setTo(0);
    cv::floodFill(padded, cv::Point(0, 0), cv::Scalar(128));
    cv::compare(padded(cv::Rect(1, 1, page.cols, page.rows)), 128, edge, cv::CMP_EQ);
    if (cv::countNonZero(edge) == 0)
        return;
    cv::dilate(edge, edge, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    // Paint in the colour of the paper next to it.
    std::vector<double> b, g, r;
    for (int y = bandY; y < page.rows - bandY; y += 8)
        for (int x = bandX; x < page.cols - bandX; x += 8) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            if (grey.at<uchar>(y, x) >= 0.9 * level) {
                b.push_back(p[0]);
                g.push_back(p[1]);
                r.push_back(p[2]);
            }
        }
    const cv::Scalar colour = b.empty() ? cv::Scalar::all(255)
                                        : cv::Scalar(median(b), median(g), median(r));
    page.setTo(colour, edge);
}

void evenLight(cv::Mat& page) {
    if (page.empty() || page.type() != CV_8UC3)
        return;
    evenLight(page, lightLevel(page));
}

namespace {

LightLevel lightLevel(const cv::Mat& page) {
    LightLevel out;
    if (page.empty() || page.type() != CV_8UC3)
        return out;
    // The paper's colour on a small copy, brought to full size row by row as each is divided.
    out.level = smallPaperLevel(page, 64, false);
    std::vector<double> v[3];
    for (int y = 0; y < out.level.level.rows; ++y)
        for (int x = 0; x < out.level.level.cols; ++x)
            for (int c = 0; c < 3; ++c)
                v[c].push_back(out.level.level.at<cv::Vec3b>(y, x)[c]);
    for (int c = 0; c < 3; ++c)
        out.ref[c] = percentile(v[c], 0.9);
    return out;
}

void evenLight(cv::Mat& page, const LightLevel& light) {
    if (page.empty() || page.type() != CV_8UC3 || light.level.full != page.size())
        return;
    const SmallLevel& bg = light.level;
    const int n = page.cols * 3;
    cv::Mat refRow(1, n, CV_32F);
    for (int i = 0; i < n; ++i)
        refRow.at<float>(i) = static_cast<float>(light.ref[i % 3]);
    cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& r) {
        // Whole rows at a time through OpenCV's vector arithmetic, in buffers kept per thread.
        thread_local cv::Mat level, gain, value;
        level.create(1, n, CV_32F);
        for (int y = r.start; y < r.end; ++y) {
            bg.row(y, level.ptr<float>());
            cv::max(level, 1.f, level);
            cv::divide(refRow, level, gain);
            const cv::Mat px(1, n, CV_8U, page.ptr<uchar>(y));
            px.convertTo(value, CV_32F);
            cv::multiply(value, gain, value);
            value.convertTo(px, CV_8U);
        }
    });
}

}  // namespace

}  // namespace fs::folivue
