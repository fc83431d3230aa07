/*
 * Finds bright documents on a darker ground, measures their skew and cuts them out upright. Both
 * detectors reduce the picture, brighten it locally, find the dark margins and an Otsu threshold,
 * and then grow regions in a label picture that findRegionCorners turns into four corners and an
 * angle. auto_rotate grows one region from the bright centroid; multiAutoRotate scans for several
 * and drops nested ones. Corners are scaled back by the reduction factor before the crop box is
 * computed. image_rotate_crop takes an angle and a box in the rotated canvas, whose size it
 * computes as rotatedBox does.
 */
#include "imaging/DeskewEngine.h"

#include "imaging/DeskewInternals.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace fs::deskew {

namespace {

// One entry of a flood fill's work list: a pixel of the region whose neighbours are still to be
// visited. The pool holds one node per pixel, so a fill never allocates while it runs, and after
// the fill it lists the region's pixels. The row is kept to spare a division per pixel.
struct RegionNode {
    int index;
    int y;
};

// Left uninitialised: a fill writes every node before it reads it.
using NodePool = std::unique_ptr<RegionNode[]>;

NodePool makePool(int w, int h) {
    return std::make_unique_for_overwrite<RegionNode[]>(static_cast<size_t>(w) *
                                                        static_cast<size_t>(h));
}

long long squaredDistance(cv::Point a, cv::Point b) {
    const long long dx = a.x - b.x;
    const long long dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The darkest band of the first `quarter` entries of sums, counted from the front or the back.
int darkestBand(const std::vector<long long>& sums, int quarter, bool fromBack) {
    // Slides a window over the sums and keeps the start of the lowest mean. Means above
    // kMarginStart are ignored, and without a hit the result is 0. With a band of 3, a quarter of
    // 6 and a high enough kMarginStart, the sums 9 5 5 5 5 8 give the means 6 5 5 6 6 8, so the
    // start is 2.
    const int n = static_cast<int>(sums.size());
    long long best = kMarginStart;
    int bestI = 0;
    for (int i = 0; i < quarter; ++i) {
        const int end = std::min(i + kMarginBand, quarter);
        long long sum = 0;
        for (int j = i; j < end; ++j)
            sum += sums[fromBack ? n - 1 - j : j];
        const long long value = sum / (end - i);
        if (value <= best) {  // a later band wins ties
            best = value;
            bestI = i;
        }
    }
    return bestI;
}

// Indices, ascending, of the corners of the convex hull of points sorted by x, then y (Andrew's
// monotone chain with exact integer turns; points on a hull side between two corners are left
// out, none of them can be the farthest from another point).
std::vector<size_t> hullCorners(const std::vector<cv::Point>& points) {
    const size_t n = points.size();
    if (n < 3) {
        std::vector<size_t> all(n);
        for (size_t i = 0; i < n; ++i)
            all[i] = i;
        return all;
    }
    // Cross product of the directions from o to a and from o to b. Popping at 0 or below removes
    // the middle of three points in line as well as wrong turns.
    auto turn = [&](size_t o, size_t a, size_t b) {
        const cv::Point &po = points[o], &pa = points[a], &pb = points[b];
        return static_cast<long long>(pa.x - po.x) * (pb.y - po.y) -
               static_cast<long long>(pa.y - po.y) * (pb.x - po.x);
    };
    std::vector<size_t> chain;
    chain.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {  // lower chain
        while (chain.size() >= 2 && turn(chain[chain.size() - 2], chain.back(), i) <= 0)
            chain.pop_back();
        chain.push_back(i);
    }
    // The upper chain starts from the last point of the lower one and may not pop it or anything
    // before it, hence the larger minimum size.
    const size_t lower = chain.size() + 1;
    for (size_t i = n - 1; i-- > 0;) {  // upper chain
        while (chain.size() >= lower && turn(chain[chain.size() - 2], chain.back(), i) <= 0)
            chain.pop_back();
        chain.push_back(i);
    }
    chain.pop_back();  // the first point again
    // Back to ascending indices, because the caller's pair search lets the first pair win ties and
    // so depends on the order.
    std::sort(chain.begin(), chain.end());
    chain.erase(std::unique(chain.begin(), chain.end()), chain.end());
    return chain;
}

// The polar angle of p around c, counter-clockwise with y pointing up, in [0, 2 pi').
float polarAngle(cv::Point p, int cx, int cy) {
    if (p.x == cx)
        return p.y > cy ? 3 * kPi / 2 : kPi / 2;
    // Each quadrant takes the arctangent of a ratio that is not negative and combines it with its
    // offset. Around (1, 3) the point (3, 1) gives pi/4 and (3, 5) gives 7 pi/4. A point level
    // with the centre on its right gets 2 pi and so sorts last.
    if (p.x > cx) {
        if (p.y < cy)
            return std::atan(static_cast<float>(cy - p.y) / static_cast<float>(p.x - cx));
        return 2 * kPi - std::atan(static_cast<float>(p.y - cy) / static_cast<float>(p.x - cx));
    }
    if (p.y < cy)
        return kPi - std::atan(static_cast<float>(cy - p.y) / static_cast<float>(cx - p.x));
    return kPi + std::atan(static_cast<float>(p.y - cy) / static_cast<float>(cx - p.x));
}

// The bounding box of a growing region.
struct Bounds {
    // Starts inside out, so that the first point sets all four sides and an unused box gives an
    // empty rectangle. The sides are inclusive: x from 2 to 5 is a width of 4.
    int x0 = INT_MAX;
    int y0 = INT_MAX;
    int x1 = INT_MIN;
    int y1 = INT_MIN;

    void add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    cv::Rect rect() const {
        return x1 < x0 ? cv::Rect() : cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
};

}  // namespace

WorkingSize workingSize(int w, int h) {
    if (w > kQuarterSizeLimit || h > kQuarterSizeLimit)
        return {4, cv::Size(w >> 2, h >> 2)};
    if (w > kHalfSizeLimit || h > kHalfSizeLimit)
        return {2, cv::Size(w >> 1, h >> 1)};
    return {1, cv::Size(w, h)};
}

Margins findDarkMargins(const cv::Mat& grey) {
    const int W = grey.cols;
    const int H = grey.rows;
    // Band sums are sums of whole columns (rows): add each up once.
    std::vector<long long> colSums(static_cast<size_t>(W), 0);
    std::vector<long long> rowSums(static_cast<size_t>(H), 0);
    for (int y = 0; y < H; ++y) {
        const uchar* p = grey.ptr<uchar>(y);
        long long row = 0;
        for (int x = 0; x < W; ++x) {
            colSums[static_cast<size_t>(x)] += p[x];
            row += p[x];
        }
        rowSums[static_cast<size_t>(y)] = row;
    }
    Margins m;
    // Searching only a quarter from each side keeps opposite margins from crossing. The right and
    // bottom offsets count from the last column or row: with 100 columns, an offset of 3 gives 96.
    // Below four columns the quarter is 0 and the margins stay at the edges.
    m.left = darkestBand(colSums, W / 4, false);
    m.right = W - 1 - darkestBand(colSums, W / 4, true);
    m.top = darkestBand(rowSums, H / 4, false);
    m.bottom = H - 1 - darkestBand(rowSums, H / 4, true);
    return m;
}

int otsuThreshold(const cv::Mat& grey) {
    // Four partial histograms keep runs of equal pixels from waiting on each other.
    std::array<std::array<int, 256>, 4> part{};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* p = grey.ptr<uchar>(y);
        int x = 0;
        for (; x + 4 <= grey.cols; x += 4) {
            ++part[0][p[x]];
            ++part[1][p[x + 1]];
            ++part[2][p[x + 2]];
            ++part[3][p[x + 3]];
        }
        for (; x < grey.cols; ++x)
            ++part[0][p[x]];
    }
    std::array<long long, 256> hist{};
    for (const auto& h : part)
        for (size_t k = 0; k < 256; ++k)
            hist[k] += h[k];
    const long long total = static_cast<long long>(grey.rows) * grey.cols;
    long long totalSum = 0;
    for (int k = 0; k < 256; ++k)
        totalSum += k * hist[static_cast<size_t>(k)];
    // Between-class variance from whole counts: (S n0 - N s0)^2 / (N^2 n0 (N - n0)) equals the
    // normalised form, and levels that tie mathematically tie here exactly.
    double best = 0;
    int level = 0;
    long long n0 = 0;
    long long s0 = 0;
    // Level k belongs to the dark class, with n0 its pixels and s0 their sum of grey. Two pixels
    // at 10 and two at 200 score 144400 from k = 10 to 199; the strict comparison keeps the
    // lowest, 10, and callers treat values above the result as bright.
    for (int k = 0; k < 256; ++k) {
        n0 += hist[static_cast<size_t>(k)];
        s0 += k * hist[static_cast<size_t>(k)];
        // An empty class would divide by zero. A picture of one level skips every k and returns 0.
        if (n0 == 0 || n0 == total)
            continue;
        // Both products are bounded by 255 times the square of the pixel count, which fits long
        // long up to about 190 million pixels.
        const double diff = static_cast<double>(totalSum * n0 - total * s0);
        const double variance =
            diff * diff / (static_cast<double>(n0) * static_cast<double>(total - n0));
        if (variance > best) {
            best = variance;
            level = k;
        }
    }
    return level;
}

int findBrightCentroid(const cv::Mat& grey, int t, const Margins& m, cv::Point& seed) {
    seed = cv::Point(kCentroidNone, kCentroidNone);
    const int x0 = std::max(m.left, 0);
    const int x1 = std::min(m.right, grey.cols);
    const int y0 = std::max(m.top, 0);
    const int y1 = std::min(m.bottom, grey.rows);
    // Every bright pixel weighs 255; the weights cancel in the quotients.
    long long count = 0;
    long long sumX = 0;
    long long sumY = 0;
    for (int y = y0; y < y1; ++y) {
        const uchar* p = grey.ptr<uchar>(y);
        for (int x = x0; x < x1; ++x) {
            if (p[x] > t) {
                ++count;
                sumX += x;
                sumY += y;
            }
        }
    }
    if (count == 0)
        return DeskewEngine::kNotFound;
    // Whole-number means: bright columns 10, 11 and 13 give 34 / 3 = 11. The point may itself be
    // dark, which growSeedRegion copes with by searching its row and column between the margins.
    seed = cv::Point(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
    return 0;
}

int growSeedRegion(const cv::Mat& grey, int t, const Margins& m, cv::Point seed, cv::Mat& labels,
                   cv::Rect& area) {
    const int W = grey.cols;
    const int H = grey.rows;
    area = cv::Rect();
    Bounds bounds;
    NodePool pool;
    try {
        pool = makePool(W, H);
    } catch (const std::bad_alloc&) {
        return DeskewEngine::kOutOfMemory;
    }
    labels.create(H, W, CV_8UC1);
    // 1 means outside; region pixels are set to 0, the value auto_rotate passes on to
    // findRegionCorners.
    labels.setTo(1);
    // One index covers the whole picture, so both pictures must lie in memory without gaps between
    // rows. The grey copy from brightenedWorkingGrey and freshly created labels do.
    const uchar* g = grey.ptr<uchar>(0);
    uchar* lab = labels.ptr<uchar>(0);
    size_t count = 0;

    // A seed is a bright pixel whose four neighbours are bright too.
    auto trySeed = [&](int x, int y) {
        if (x < 1 || y < 1 || x > W - 2 || y > H - 2)
            return;
        const int i = y * W + x;
        // The label test also stops the crossing of row and column from being queued twice, so a
        // pool of one node per pixel is enough.
        if (lab[i] == 0 || g[i] <= t || g[i - 1] <= t || g[i + 1] <= t || g[i - W] <= t ||
            g[i + W] <= t)
            return;
        lab[i] = 0;
        pool[count++] = {i, y};
        bounds.add(x, y);
    };
    for (int x = m.left + 1; x <= m.right - 2; ++x)
        trySeed(x, seed.y);
    for (int y = m.top + 1; y <= m.bottom - 2; ++y)
        trySeed(seed.x, y);
    if (count == 0)
        return DeskewEngine::kNoSeed;

    // First index of the top margin's row. Pixels of that row right of column 0 have larger
    // indices and may join upward; those one row higher have smaller ones and may not.
    const int topIndex = m.top * W;
    auto join = [&](int j, int x, int y) {
        if (lab[j] == 1 && g[j] > t) {
            lab[j] = 0;
            pool[count++] = {j, y};
            bounds.add(x, y);
        }
    };
    // The pool is a queue: join appends at count while head reads on, and the loop ends when head
    // catches up. join labels a pixel before queuing it, so each enters once.
    for (size_t head = 0; head < count; ++head) {
        const int i = pool[head].index;
        const int y = pool[head].y;
        const int x = i - y * W;
        if (x > m.left)
            join(i - 1, x - 1, y);
        if (x + 1 < m.right)
            join(i + 1, x + 1, y);
        // The region may reach one row above the top margin, never above the picture.
        if (i > topIndex && y > 0)
            join(i - W, x, y - 1);
        if (y + 1 < m.bottom)
            join(i + W, x, y + 1);
    }
    area = bounds.rect();
    return 0;
}

int fitLargestContourRect(const cv::Mat& mask, cv::Point offset, cv::Size imageSize,
                          DeskewCorners& corners) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, offset);
    int best = -1;
    long long bestArea = -1;
    for (size_t i = 0; i < contours.size(); ++i) {
        const cv::Rect r = cv::boundingRect(contours[i]);
        if (r.x == 0 || r.y == imageSize.height - 1 || r.x + r.width >= imageSize.width ||
            r.y + r.height >= imageSize.height)
            continue;
        const long long area = static_cast<long long>(r.width) * r.height;
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    // corners is left untouched here, so the caller keeps the corners it passed in.
    if (best < 0)
        return -1;
    // The rectangle's points run round it, so p0/p2 and p1/p3 are opposite whatever corner the
    // library starts from.
    cv::Point2f p[4];
    cv::minAreaRect(contours[static_cast<size_t>(best)]).points(p);
    auto truncated = [](cv::Point2f q) {
        return cv::Point(static_cast<int>(q.x), static_cast<int>(q.y));
    };
    corners = {truncated(p[0]), truncated(p[2]), truncated(p[1]), truncated(p[3])};
    // The rectangle runs through pixel centres: move the far sides out to cover whole pixels.
    for (int pair = 0; pair < 4; pair += 2) {
        // In each direction the larger coordinate of an opposite pair moves: (50, 20) and (10, 60)
        // become (51, 20) and (10, 61).
        cv::Point& a = corners[static_cast<size_t>(pair)];
        cv::Point& b = corners[static_cast<size_t>(pair + 1)];
        (a.x >= b.x ? a.x : b.x) += 1;
        (a.y >= b.y ? a.y : b.y) += 1;
    }
    return 0;
}

int findRegionCorners(const cv::Mat& labels, int value, const cv::Rect& area,
                      DeskewCorners& corners, float& angle) {
    const cv::Rect scan = area & cv::Rect(0, 0, labels.cols, labels.rows);
    const auto v = static_cast<uchar>(value);
    std::vector<cv::Point> points;
    std::vector<int> run;
    std::vector<int> first;
    std::vector<int> last;
    try {
        run.assign(static_cast<size_t>(scan.width), 0);
        first.assign(static_cast<size_t>(scan.width), -1);
        last.assign(static_cast<size_t>(scan.width), -1);
        points.reserve(2 * static_cast<size_t>(scan.width));
    } catch (const std::bad_alloc&) {
        return DeskewEngine::kOutOfMemory;
    }
    // Per column: the top row of the first vertical run of three pixels of the value, and the
    // bottom row of the last such run (one pass over the rows instead of one per column).
    for (int y = scan.y; y < scan.y + scan.height; ++y) {
        const uchar* p = labels.ptr<uchar>(y) + scan.x;
        for (int i = 0; i < scan.width; ++i) {
            if (p[i] != v) {
                run[static_cast<size_t>(i)] = 0;
                continue;
            }
            // A run on rows 5 to 7 reaches three at y = 7 and sets first to 5 and last to 7; row 8
            // then moves last to 8. Shorter runs leave no mark, and a column without a longer one
            // gives no point.
            if (++run[static_cast<size_t>(i)] >= 3) {
                if (first[static_cast<size_t>(i)] < 0)
                    first[static_cast<size_t>(i)] = y - 2;
                last[static_cast<size_t>(i)] = y;
            }
        }
    }
    // Two points per column, top before bottom and columns ascending, give the order by x, then y,
    // that hullCorners requires.
    for (int i = 0; i < scan.width; ++i) {
        if (first[static_cast<size_t>(i)] < 0)
            continue;
        points.emplace_back(scan.x + i, first[static_cast<size_t>(i)]);
        points.emplace_back(scan.x + i, last[static_cast<size_t>(i)]);
    }

    const size_t n = points.size();
    auto at = [&](size_t i) { return n ? points[i] : cv::Point(); };
    // P0, P1: the two points farthest apart (the first pair found wins ties). Only corners of the
    // points' convex hull can be farthest apart, so only they are paired, in the same order.
    const std::vector<size_t> hull = hullCorners(points);
    size_t i0 = 0;
    size_t i1 = 0;
    long long far = -1;
    for (size_t h = 0; h < hull.size(); ++h) {
        for (size_t k = h + 1; k < hull.size(); ++k) {
            const long long dd = squaredDistance(points[hull[h]], points[hull[k]]);
            if (dd > far) {
                far = dd;
                i0 = hull[h];
                i1 = hull[k];
            }
        }
    }
    // P2: the point farthest from the line P0 P1 (Heron's area over the base).
    size_t i2 = 0;
    const double d = far > 0 ? std::sqrt(static_cast<double>(far)) : 0.0;
    if (d > 0) {
        double bestHeight = 0;
        for (size_t i = 0; i < n; ++i) {
            const double pa =
                std::sqrt(static_cast<double>(squaredDistance(points[i], points[i0])));
            const double pb =
                std::sqrt(static_cast<double>(squaredDistance(points[i], points[i1])));
            // The product is 16 times the squared area, so the root is four times the area. For
            // sides 5, 3 and 4 it is 576, the root 24, the area 6 and the value 6 / 5 = 1.2. That
            // is half the true height, which does not change the ranking. Rounding can push the
            // product of a flat triangle below 0, hence the max.
            const double product = (d + pa + pb) * (d + pa - pb) * (d - pa + pb) * (pa + pb - d);
            const int area4 = static_cast<int>(std::sqrt(std::max(product, 0.0)));
            const double height = (area4 >> 2) / d;
            if (height > bestHeight) {
                bestHeight = height;
                i2 = i;
            }
        }
    }
    // P3: the point farthest from P2.
    size_t i3 = 0;
    long long far3 = 0;
    for (size_t i = 0; i < n; ++i) {
        const long long dd = squaredDistance(points[i], at(i2));
        if (dd > far3) {
            far3 = dd;
            i3 = i;
        }
    }
    DeskewCorners c = {at(i0), at(i1), at(i2), at(i3)};

    if (!scan.empty()) {
        cv::Mat mask;
        cv::compare(labels(scan), cv::Scalar(v), mask, cv::CMP_EQ);
        // Replaces the estimate with the fitted rectangle. The result needs no check, because on
        // failure c keeps the four points found above.
        fitLargestContourRect(mask, scan.tl(), labels.size(), c);
    }

    // The skew: the slope of the longer edge at P2 and of the longer edge at P0.
    float sum = 0;
    int slopes = 0;
    // An upright edge has no finite slope and is left out of the mean, which then rests on the
    // other edge, or is 0 without one.
    auto addSlope = [&](cv::Point p, cv::Point q) {
        if (p.x != q.x) {
            sum += std::atan(static_cast<float>(q.y - p.y) / static_cast<float>(q.x - p.x));
            ++slopes;
        }
    };
    // In the fitted rectangle c[0] and c[1] lie opposite each other, so both are neighbours of
    // c[2], and comparing the two distances finds the longer edge.
    if (squaredDistance(c[2], c[1]) < squaredDistance(c[2], c[0]))
        addSlope(c[2], c[0]);
    else
        addSlope(c[1], c[2]);
    if (squaredDistance(c[0], c[3]) < squaredDistance(c[0], c[2]))
        addSlope(c[0], c[2]);
    else
        addSlope(c[0], c[3]);
    float skew = slopes ? sum / static_cast<float>(slopes) : 0.0f;
    // An edge near upright counts as the other side of the page: a slope of 80 degrees becomes
    // -10, so the turn stays within 45 degrees.
    if (skew > kQuarterPi)
        skew -= kHalfPi;
    else if (skew < -kQuarterPi)
        skew += kHalfPi;
    corners = c;
    angle = skew;
    return 0;
}

int findDocumentRegions(const cv::Mat& grey, int t, const Margins& m, cv::Mat& labels, int maxDocs,
                        int& count, std::span<DeskewCorners> corners, std::span<float> angles) {
    const int W = grey.cols;
    const int H = grey.rows;
    count = 0;
    NodePool pool;
    try {
        pool = makePool(W, H);
    } catch (const std::bad_alloc&) {
        return DeskewEngine::kOutOfMemory;
    }
    labels.create(H, W, CV_8UC1);
    // 0 is unvisited, 1 visited or a speck, and documents count from 2, so one picture serves both
    // as visited mark and as region map.
    labels.setTo(0);
    const uchar* g = grey.ptr<uchar>(0);
    uchar* lab = labels.ptr<uchar>(0);
    // Upward joins need an index beyond this, so from row m.top + 1 the region still reaches row
    // m.top but goes no higher.
    const int topIndex = (m.top + 1) * W;
    const int x0 = std::max(m.left, 0);
    const int x1 = std::min(m.right, W);
    const int y0 = std::max(m.top, 0);
    const int y1 = std::min(m.bottom, H);

    // Scanned row by row from the top, so documents are numbered by their first bright pixel.
    // Reaching maxDocs ends both loops; corners and angles must hold that many entries.
    for (int sy = y0; sy < y1 && count < maxDocs; ++sy) {
        for (int sx = x0; sx < x1 && count < maxDocs; ++sx) {
            const int start = sy * W + sx;
            if (g[start] <= t || lab[start] != 0)
                continue;
            size_t n = 0;
            Bounds bounds;
            auto join = [&](int j, int x, int y) {
                lab[j] = 1;
                pool[n++] = {j, y};
                bounds.add(x, y);
            };
            join(start, sx, sy);
            for (size_t head = 0; head < n; ++head) {
                const int i = pool[head].index;
                const int y = pool[head].y;
                const int x = i - y * W;
                if (x > m.left + 1 && lab[i - 1] == 0 && g[i - 1] > t)
                    join(i - 1, x - 1, y);
                if (x + 1 < m.right && lab[i + 1] == 0 && g[i + 1] > t)
                    join(i + 1, x + 1, y);
                if (i > topIndex && lab[i - W] == 0 && g[i - W] > t)
                    join(i - W, x, y - 1);
                if (y + 1 < m.bottom && lab[i + W] == 0 && g[i + W] > t)
                    join(i + W, x, y + 1);
            }
            if (n <= static_cast<size_t>(kMinRegionPixels))
                continue;  // specks keep label 1
            const int value = count + 2;
            // The pool lists exactly this region's pixels. They need their own label before
            // findRegionCorners runs, because it selects by value in a box that other regions may
            // overlap.
            for (size_t k = 0; k < n; ++k)
                lab[pool[k].index] = static_cast<uchar>(value);
            const auto c = static_cast<size_t>(count);
            if (findRegionCorners(labels, value, bounds.rect(), corners[c], angles[c]) != 0)
                return DeskewEngine::kOutOfMemory;
            ++count;
        }
    }
    return 0;
}

void removeNestedDocuments(std::span<DeskewCorners> corners, std::span<float> angles, int& count) {
    std::vector<cv::Rect> bounds;
    for (int i = 0; i < count; ++i) {
        const DeskewCorners& c = corners[static_cast<size_t>(i)];
        int x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
        for (const cv::Point& p : c) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        bounds.emplace_back(x0, y0, x1 - x0, y1 - y0);
    }
    auto strictlyInside = [](const cv::Rect& in, const cv::Rect& out) {
        // Strict on all four sides: a shared edge does not count as inside, so two equal boxes
        // both stay.
        return in.x > out.x && in.y > out.y && in.x + in.width < out.x + out.width &&
               in.y + in.height < out.y + out.height;
    };
    std::vector<bool> removed(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            if (j != i && !removed[static_cast<size_t>(j)] &&
                strictlyInside(bounds[static_cast<size_t>(i)], bounds[static_cast<size_t>(j)])) {
                removed[static_cast<size_t>(i)] = true;
                break;
            }
        }
    }
    // Survivors move forward in their old order. kept never passes i, so no entry is overwritten
    // before it is read; entries behind the new count are stale.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (removed[static_cast<size_t>(i)])
            continue;
        corners[static_cast<size_t>(kept)] = corners[static_cast<size_t>(i)];
        angles[static_cast<size_t>(kept)] = angles[static_cast<size_t>(i)];
        ++kept;
    }
    count = kept;
}

cv::Size rotatedCanvasSize(int w, int h, float angle) {
    // The upright box around the turned picture, cut to whole pixels: 200 by 100 turned a quarter
    // gives 100 by 200.
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return cv::Size(static_cast<int>(std::fabs(h * s) + std::fabs(w * c)),
                    static_cast<int>(std::fabs(h * c) + std::fabs(w * s)));
}

WinRect rotatedBox(const DeskewCorners& corners, int w, int h, float angle, int mode) {
    const cv::Size canvas = rotatedCanvasSize(w, h, angle);
    const float v = 2 * kPi - angle;
    const float c = std::cos(v);
    const float s = std::sin(v);
    // The shifts put the picture's centre on the canvas's centre, as image_rotate_crop does apart
    // from rounding and its half-pixel offset.
    const float tx = -0.5f * w * c + 0.5f * h * s + 0.5f * canvas.width;
    const float ty = -0.5f * w * s - 0.5f * h * c + 0.5f * canvas.height;
    std::array<int, 4> xs{};
    std::array<int, 4> ys{};
    for (size_t i = 0; i < 4; ++i) {
        const auto x = static_cast<float>(corners[i].x);
        const auto y = static_cast<float>(corners[i].y);
        xs[i] = static_cast<int>(x * c - y * s + tx);
        ys[i] = static_cast<int>(x * s + y * c + ty);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    // The inner box uses the second and third of the sorted values, the outer one the first and
    // last: 10 14 90 95 gives 14 to 90 or 10 to 95.
    const size_t lo = mode == DeskewEngine::kInnerBox ? 1 : 0;
    const size_t hi = 3 - lo;
    // kBoxMinStart only caps left and top, which can be negative for a corner off the canvas.
    // image_rotate_crop refuses a negative left or top, so such a box has to be clamped before it
    // is passed there.
    return WinRect{std::min(kBoxMinStart, xs[lo]), std::min(kBoxMinStart, ys[lo]),
                   std::max(0, xs[hi]), std::max(0, ys[hi])};
}

void sortCorners(DeskewCorners& corners) {
    int sx = 0;
    int sy = 0;
    for (const cv::Point& p : corners) {
        sx += p.x;
        sy += p.y;
    }
    // The corners (0, 0), (100, 0), (100, 50), (0, 50) have the centre (50, 25), and the order
    // becomes (100, 0), (0, 0), (0, 50), (100, 50), counter-clockwise on the screen.
    const int cx = sx / 4;
    const int cy = sy / 4;
    std::array<float, 4> angles{};
    for (size_t i = 0; i < 4; ++i)
        angles[i] = polarAngle(corners[i], cx, cy);
    // Selection sort: a later corner moves forward only when its angle is strictly smaller.
    for (size_t i = 0; i < 3; ++i) {
        size_t min = i;
        for (size_t j = i + 1; j < 4; ++j)
            if (angles[j] < angles[min])
                min = j;
        std::swap(angles[i], angles[min]);
        std::swap(corners[i], corners[min]);
    }
}

namespace {

bool detectableSource(const cv::Mat& src) {
    return !src.empty() && src.dims == 2 && src.depth() == CV_8U &&
           (src.channels() == 1 || src.channels() == 3);
}

// The reduced grey copy the detectors work on, its locally bright pixels set to white. Empty when
// the reduction leaves no pixel.
cv::Mat brightenedWorkingGrey(const cv::Mat& src, const WorkingSize& ws) {
    if (ws.size.width < 1 || ws.size.height < 1)
        return {};
    cv::Mat reduced;
    // At factor 1 this shares the caller's pixels, so a grey source has to be cloned below;
    // otherwise setTo would whiten the caller's picture.
    if (ws.factor == 1)
        reduced = src;
    else
        cv::resize(src, reduced, ws.size, 0, 0, cv::INTER_LINEAR);
    cv::Mat grey;
    if (reduced.channels() == 3)
        cv::cvtColor(reduced, grey, cv::COLOR_BGR2GRAY);
    else
        grey = reduced.clone();
    cv::Mat bright;
    // Marks pixels brighter than their neighbourhood's mean less kBrightenConstant, so evenly
    // toned paper turns white even where the light falls off slowly.
    cv::adaptiveThreshold(grey, bright, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                          kBrightenBlock, kBrightenConstant);
    grey.setTo(255, bright);
    return grey;
}

bool singleLevel(const cv::Mat& grey) {
    double lo = 0;
    double hi = 0;
    cv::minMaxLoc(grey, &lo, &hi);
    return lo == hi;
}

}  // namespace

}  // namespace fs::deskew

namespace fs {

using namespace deskew;

int DeskewEngine::auto_rotate(const cv::Mat& src, float& angle, DeskewCorners& corners,
                              WinRect& box, int mode) const {
    if (!detectableSource(src))
        return kBadArgument;
    try {
        const WorkingSize ws = workingSize(src.cols, src.rows);
        cv::Mat grey = brightenedWorkingGrey(src, ws);
        if (grey.empty())
            return kNotFound;
        const Margins m = findDarkMargins(grey);
        const int t = otsuThreshold(grey);
        // 0 is let through because a picture of pure black and white also gets it: the best split
        // lies at level 0. The one-level case, which gives 0 too, is sorted out next.
        if (t != 0 && t < kMinSingleThreshold)
            return kNotFound;
        // A picture of one grey level shows no edge to find (without this a white or grey frame
        // gave the middle of the picture as a document).
        if (singleLevel(grey))
            return kNotFound;
        cv::Point seed;
        if (findBrightCentroid(grey, t, m, seed) != 0)
            return kNotFound;
        if (seed.x < m.left || seed.x > m.right)
            seed.x = (m.left + m.right) / 2;
        cv::Mat labels;
        cv::Rect area;
        if (const int r = growSeedRegion(grey, t, m, seed, labels, area); r != 0)
            return r;
        DeskewCorners found{};
        float a = 0;
        if (findRegionCorners(labels, 0, area, found, a) != 0)
            return kOutOfMemory;
        // Back to the size of src, which rotatedBox is given. The angle is kept, because both axes
        // were reduced by the same factor.
        for (cv::Point& p : found)
            p *= ws.factor;
        const WinRect b = rotatedBox(found, src.cols, src.rows, a, mode);
        sortCorners(found);
        // Compared as squares to spare the root. All six pairs must keep the distance, so corners
        // that fall together on a thin or tiny region give kNotFound.
        constexpr long long minD2 = static_cast<long long>(kMinCornerDistance) * kMinCornerDistance;
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = i + 1; j < 4; ++j)
                if (squaredDistance(found[i], found[j]) < minD2)
                    return kNotFound;
        // The outputs are written only here, so a failed call leaves the caller's values alone.
        angle = a;
        corners = found;
        box = b;
        return kFound;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const cv::Exception&) {
        return kOutOfMemory;
    }
}

int DeskewEngine::multiAutoRotate(const cv::Mat& src, int& count, std::span<int> flags,
                                  std::span<float> angles, std::span<DeskewCorners> corners,
                                  std::span<WinRect> boxes, int mode) const {
    // Set first and raised only at the end, so any failure reports no documents, even if some
    // entries of the spans were already written.
    count = 0;
    const auto need = static_cast<size_t>(kMaxDocuments);
    if (!detectableSource(src) || flags.size() < need || angles.size() < need ||
        corners.size() < need || boxes.size() < need)
        return kBadArgument;
    try {
        const WorkingSize ws = workingSize(src.cols, src.rows);
        cv::Mat grey = brightenedWorkingGrey(src, ws);
        if (grey.empty())
            return kNotFound;
        const Margins m = findDarkMargins(grey);
        const int t = otsuThreshold(grey);
        if (t < kMinMultiThreshold)
            return kNotFound;
        cv::Mat labels;
        std::array<DeskewCorners, kMaxDocuments> found{};
        std::array<float, kMaxDocuments> foundAngles{};
        int n = 0;
        if (findDocumentRegions(grey, t, m, labels, kMaxDocuments, n, found, foundAngles) != 0)
            return kOutOfMemory;
        if (n == 0)
            return kNotFound;
        removeNestedDocuments(found, foundAngles, n);
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            for (cv::Point& p : found[i])
                p *= ws.factor;
            flags[i] = 0;
            angles[i] = foundAngles[i];
            boxes[i] = rotatedBox(found[i], src.cols, src.rows, foundAngles[i], mode);
            sortCorners(found[i]);
            corners[i] = found[i];
        }
        count = n;
        return kFound;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const cv::Exception&) {
        return kOutOfMemory;
    }
}

int DeskewEngine::image_rotate_crop(const cv::Mat& src, cv::Mat& dst, float angle, int left,
                                    int top, int right, int bottom) const {
    // left, top, right and bottom are positions in the rotated canvas, not in src; right and
    // bottom are exclusive.
    if (src.empty() || src.dims != 2 || src.channels() > 4 || left < 0 || top < 0 || right < left ||
        bottom < top)
        return kCropBadArgument;
    try {
        const cv::Mat source = src;  // keeps the pixels alive should dst be src
        const int w = source.cols;
        const int h = source.rows;
        const cv::Size canvas = rotatedCanvasSize(w, h, angle);
        // OpenCV wants degrees and turns counter-clockwise for positive values, which levels an
        // edge that falls to the right, the case of a positive skew.
        cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f(w / 2.0f + 0.5f, h / 2.0f + 0.5f),
                                              angle * 180.0 / kPiDegrees, 1.0);
        // Moves the picture's centre to the canvas's: 200 columns on a canvas of 221 shift by 10.
        rot.at<double>(0, 2) += (canvas.width - w) / 2;
        rot.at<double>(1, 2) += (canvas.height - h) / 2;

        // Only the box is warped; what of it lies past the canvas stays black like the canvas's
        // uncovered corners.
        const cv::Rect box(left, top, right - left, bottom - top);
        const cv::Rect inside = box & cv::Rect(cv::Point(0, 0), canvas);
        // Releasing dst only drops its own hold; source still refers to the pixels, and create
        // then allocates new ones instead of overwriting the input.
        if (!dst.empty() && dst.datastart == source.datastart)
            dst.release();
        dst.create(box.size(), source.type());
        // The warp writes every pixel of the part inside the canvas: only the rest is blacked.
        if (inside.empty()) {
            dst.setTo(cv::Scalar::all(0));
        } else {
            // left and top are not negative, so the inside part starts at the box's own corner and
            // only strips below and to the right stay uncovered. A box from 80 to 130 on a canvas
            // 100 wide has 20 columns inside and 30 to black.
            const cv::Rect in = inside - box.tl();
            dst.rowRange(in.y + in.height, dst.rows).setTo(cv::Scalar::all(0));
            dst(cv::Rect(in.x + in.width, 0, dst.cols - in.x - in.width, in.y + in.height)).setTo(cv::Scalar::all(0));
        }
        if (!inside.empty()) {
            rot.at<double>(0, 2) -= inside.x;
            rot.at<double>(1, 2) -= inside.y;
            // A view into dst with the size and type the warp asks for, so OpenCV writes straight
            // into dst instead of allocating. The matrix was shifted above so that the inside
            // part's corner lands on the view's first pixel.
            cv::Mat part = dst(inside - box.tl());
            cv::warpAffine(source, part, rot, inside.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                           cv::Scalar::all(0));
        }
        return kCropDone;
    } catch (const std::bad_alloc&) {
        return kCropOutOfMemory;
    } catch (const cv::Exception&) {
        return kCropOutOfMemory;
    }
}

}  // namespace fs
