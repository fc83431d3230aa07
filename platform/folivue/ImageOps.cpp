/*
 * Estimates how bright bare paper would be at each point of a page, and fills masked areas from
 * what surrounds them, beside small statistics and sampling helpers. The paper level is worked out
 * on a copy at most 480 pixels long, then either enlarged whole by paperLevel or kept small by
 * smallPaperLevel, whose column tables SmallLevel::row needs to read it back. Filling starts in
 * fillFromSurroundings, which cuts out the hole with a margin, passes through the checks of
 * membraneFill to the recursive fillLevel, and returns to add grain. Calls share nothing but a row
 * buffer per thread.
 */
#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fs::folivue {

namespace {

// The longer side at which the paper level is estimated: coarse enough to be quick on a
// 26-megapixel picture, fine enough to follow a gutter shadow.
constexpr int kPaperScaleSide = 480;

// Setting the lowest bit turns 20 into 21 and leaves 21 alone. An odd window has a centre pixel,
// so the dilation spreads equally to all sides.
int oddAtLeast(int v, int lo) {
    v = std::max(v, lo);
    return v | 1;
}

}  // namespace

// Walks the histogram up to the first value whose running count reaches the target: with 200
// pixels and 0.9, the value at which 180 are counted. A fraction of 0, or an empty image, gives 0.
int percentile8(const cv::Mat& m, double fraction) {
    int hist[256] = {};
    for (int y = 0; y < m.rows; ++y) {
        const uchar* p = m.ptr<uchar>(y);
        for (int x = 0; x < m.cols; ++x)
            ++hist[p[x]];
    }
    const double target = fraction * static_cast<double>(m.total());
    double acc = 0;
    for (int v = 0; v < 256; ++v) {
        acc += hist[v];
        if (acc >= target)
            return v;
    }
    return 255;
}

namespace {

// Each call solves a half-size copy first, so values cross a wide hole in few steps. A level with
// nothing known has nothing to spread, and one fully known needs no work; both end the recursion,
// as does a size of 2 by 2 or less.
void fillLevel(cv::Mat& img, const cv::Mat& known) {
    const int total = img.rows * img.cols;
    const int knownCount = cv::countNonZero(known);
    if (knownCount == total || knownCount == 0)
        return;
    const int cn = img.channels();

    if (img.rows > 2 || img.cols > 2) {
        // Pull: a coarse pixel is the mean of the known fine pixels under it.
        const cv::Size cs((img.cols + 1) / 2, (img.rows + 1) / 2);
        // The halved size rounds up, so an odd last column keeps a place: 5 columns give 3, and
        // column 4 goes to 2.
        cv::Mat coarse(cs, img.type(), cv::Scalar::all(0));
        cv::Mat count(cs, CV_32F, cv::Scalar(0));
        for (int y = 0; y < img.rows; ++y) {
            const float* src = img.ptr<float>(y);
            const uchar* k = known.ptr<uchar>(y);
            float* dst = coarse.ptr<float>(y / 2);
            float* cnt = count.ptr<float>(y / 2);
            for (int x = 0; x < img.cols; ++x) {
                if (!k[x])
                    continue;
                for (int c = 0; c < cn; ++c)
                    dst[(x / 2) * cn + c] += src[x * cn + c];
                cnt[x / 2] += 1.f;
            }
        }
        cv::Mat coarseKnown(cs, CV_8U, cv::Scalar(0));
        for (int y = 0; y < cs.height; ++y) {
            float* dst = coarse.ptr<float>(y);
            const float* cnt = count.ptr<float>(y);
            uchar* ck = coarseKnown.ptr<uchar>(y);
            for (int x = 0; x < cs.width; ++x) {
                // A coarse pixel with no known pixel under it stays unknown, for the next level
                // down to fill.
                if (cnt[x] > 0) {
                    for (int c = 0; c < cn; ++c)
                        dst[x * cn + c] /= cnt[x];
                    ck[x] = 255;
                }
            }
        }
        fillLevel(coarse, coarseKnown);
        // Push: the coarse solution is the first guess for the unknown fine pixels.
        cv::Mat up;
        cv::resize(coarse, up, img.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat unknown = known == 0;
        // Only unknown pixels take the guess; known ones keep their exact values at every level.
        up.copyTo(img, unknown);
    }

    // Relax: a few Gauss-Seidel sweeps of the membrane equation over the unknown pixels.
    std::vector<cv::Point> todo;
    todo.reserve(static_cast<size_t>(total - knownCount));
    for (int y = 0; y < img.rows; ++y) {
        const uchar* k = known.ptr<uchar>(y);
        for (int x = 0; x < img.cols; ++x)
            if (!k[x])
                todo.emplace_back(x, y);
    }
    // Few sweeps are enough because the coarse guess already has the broad shape; they only smooth
    // out what the enlargement left.
    constexpr int kSweeps = 8;
    // Room for four channels, the limit membraneFill asserts.
    float sum[4];
    for (int it = 0; it < kSweeps; ++it) {
        for (const cv::Point& p : todo) {
            int n = 0;
            std::fill(sum, sum + cn, 0.f);
            auto add = [&](int x, int y) {
                const float* v = img.ptr<float>(y) + x * cn;
                for (int c = 0; c < cn; ++c)
                    sum[c] += v[c];
                ++n;
            };
            // Neighbours outside the image are left out of the mean, so a corner averages two and
            // an edge three. n cannot be 0: a single-pixel image is wholly known or wholly unknown
            // and has returned above.
            if (p.x > 0) add(p.x - 1, p.y);
            if (p.x + 1 < img.cols) add(p.x + 1, p.y);
            if (p.y > 0) add(p.x, p.y - 1);
            if (p.y + 1 < img.rows) add(p.x, p.y + 1);
            float* dst = img.ptr<float>(p.y) + p.x * cn;
            for (int c = 0; c < cn; ++c)
                dst[c] = sum[c] / static_cast<float>(n);
        }
    }
}

}  // namespace

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    const size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(m), v.end());
    return v[m];
}

double percentile(std::vector<double> v, double f) {
    if (v.empty())
        return 0;
    // The cap keeps f = 1 inside the vector: of 10 values it picks index 9, not 10. f must not be
    // negative.
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(f * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

void shrinkArea(const cv::Mat& src, cv::Mat& dst, double s) {
    const cv::Size target(std::max(1, static_cast<int>(std::lround(src.cols * s))),
                          std::max(1, static_cast<int>(std::lround(src.rows * s))));
    const int k = static_cast<int>(std::floor(1.0 / s));
    // For 4000 by 3000 at 0.12, k is 8: blocks give 500 by 375, then 480 by 360. The size test
    // keeps the second step from enlarging: 5 columns at 0.5 round to 3, but blocks of 2 give only
    // 2, so the direct path is taken.
    if (k >= 2 && src.cols / k >= target.width && src.rows / k >= target.height) {
        // Whole blocks of k by k pixels take OpenCV's quick path; the less than k rows and
        // columns left over at the far sides move the copy by less than one of its pixels.
        cv::Mat part;
        const cv::Size blocks(src.cols / k, src.rows / k);
        cv::resize(src(cv::Rect(0, 0, blocks.width * k, blocks.height * k)), part, blocks, 0, 0, cv::INTER_AREA);
        cv::resize(part, dst, target, 0, 0, cv::INTER_AREA);
    } else {
        cv::resize(src, dst, target, 0, 0, cv::INTER_AREA);
    }
}

float sampleGrey(const cv::Mat& g, float x, float y) {
    // Stopping just short of the last column leaves a right-hand neighbour to read: with 100
    // columns x ends at 98.999, so x0 is 98 and x0 + 1 is 99. The image needs at least two columns
    // and two rows.
    x = std::clamp(x, 0.f, static_cast<float>(g.cols) - 1.001f);
    y = std::clamp(y, 0.f, static_cast<float>(g.rows) - 1.001f);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const uchar* r0 = g.ptr<uchar>(y0);
    const uchar* r1 = g.ptr<uchar>(y0 + 1);
    const float a = r0[x0] + (r0[x0 + 1] - r0[x0]) * fx;
    const float b = r1[x0] + (r1[x0 + 1] - r1[x0]) * fx;
    return a + (b - a) * fy;
}

cv::Mat paperLevel(const cv::Mat& grey, int fineness) {
    CV_Assert(grey.type() == CV_8UC1 && !grey.empty());
    const int longSide = std::max(grey.cols, grey.rows);
    const double s = std::min(1.0, static_cast<double>(kPaperScaleSide) / longSide);
    cv::Mat small;
    if (s < 1.0)
        shrinkArea(grey, small, s);
    else
        small = grey;
    const int smallLong = std::max(small.cols, small.rows);
    // At 480 pixels, fineness 24 gives 20, made 21; fineness 64 gives 8, made 9. Values below 4
    // count as 4.
    const int k = oddAtLeast(static_cast<int>(std::lround(smallLong / static_cast<double>(std::max(4, fineness)))), 3);
    cv::Mat env;
    // Each pixel takes the brightest value in its window, so dark strokes narrower than the window
    // vanish. The blur then softens the square steps this leaves.
    cv::dilate(small, env, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k)));
    cv::GaussianBlur(env, env, cv::Size(0, 0), k / 2.0);
    // A dark desk around the page is not paper: keep it dark rather than stretch its noise.
    const int floorLevel = static_cast<int>(0.35 * percentile8(env, 0.9));
    // The floor is 35% of the bright paper level, so 210 gives 73. The minimum of 1 keeps the
    // level usable as a divisor.
    cv::max(env, cv::Scalar(std::max(floorLevel, 1)), env);
    cv::Mat out;
    if (s < 1.0)
        cv::resize(env, out, grey.size(), 0, 0, cv::INTER_LINEAR);
    else
        out = env;
    return out;
}

cv::Mat paperColour(const cv::Mat& bgr, int fineness) {
    CV_Assert(bgr.type() == CV_8UC3 && !bgr.empty());
    std::vector<cv::Mat> ch;
    cv::split(bgr, ch);
    // Each channel gets its own envelope and its own floor, so a colour cast of the paper survives
    // in the result.
    for (cv::Mat& c : ch)
        c = paperLevel(c, fineness);
    cv::Mat out;
    cv::merge(ch, out);
    return out;
}

SmallLevel smallPaperLevel(const cv::Mat& img, int fineness, bool grey) {
    CV_Assert((img.type() == CV_8UC1 || img.type() == CV_8UC3) && !img.empty());
    SmallLevel out;
    out.full = img.size();
    const double s = std::min(1.0, static_cast<double>(kPaperScaleSide) / std::max(img.cols, img.rows));
    cv::Mat small;
    if (s < 1.0)
        shrinkArea(img, small, s);
    else
        small = img;
    // The copy is already within the 480-pixel limit, so paperLevel neither shrinks nor enlarges
    // it and the level stays small.
    if (grey || small.channels() == 1) {
        out.level = paperLevel(toGrey(small), fineness);
    } else {
        std::vector<cv::Mat> ch;
        cv::split(small, ch);
        for (cv::Mat& c : ch)
            c = paperLevel(c, fineness);
        cv::merge(ch, out.level);
    }
    const double sx = static_cast<double>(out.level.cols) / out.full.width;
    out.x0.resize(static_cast<size_t>(out.full.width));
    out.tx.resize(out.x0.size());
    for (int x = 0; x < out.full.width; ++x) {
        // Maps pixel centres, not corners: from 4800 columns to 480, column 100 falls at 9.55,
        // hence x0 = 9 and weight 0.55. The clamp holds the outer columns at the first and last
        // sample.
        const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, out.level.cols - 1.0);
        out.x0[static_cast<size_t>(x)] = static_cast<int>(fx);
        out.tx[static_cast<size_t>(x)] = static_cast<float>(fx - static_cast<int>(fx));
    }
    return out;
}

namespace {

// Between the samples of a small row (channels interleaved) at full-size columns xa..xb; CN the
// channels when known in advance (0: cn).
template <int CN>
void alongRow(const float* m, const int* x0, const float* tx, int xa, int xb, float* out, int cn = CN) {
    const int n = CN ? CN : cn;
    for (int x = xa; x < xb; ++x) {
        const float t = tx[x];
        // Reads the sample after x0[x] even when the weight is 0, so m must hold one more sample
        // than the small row has.
        const float* a = m + x0[x] * n;
        for (int c = 0; c < n; ++c)
            out[x * n + c] = a[c] + (a[c + n] - a[c]) * t;
    }
}

}  // namespace

void SmallLevel::row(int y, float* out, int xa, int xb) const {
    const int cn = level.channels();
    const double sy = static_cast<double>(level.rows) / full.height;
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, level.rows - 1.0);
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, level.rows - 1);
    const float ty = static_cast<float>(fy - y0);
    // Between the two small rows first, then along the row.
    const int w = level.cols * cn;
    // One buffer per thread lets several threads read rows of the same level at once without an
    // allocation for each row.
    thread_local std::vector<float> mid;
    mid.resize(static_cast<size_t>(w) + static_cast<size_t>(cn));
    const uchar* r0 = level.ptr<uchar>(y0);
    const uchar* r1 = level.ptr<uchar>(y1);
    for (int i = 0; i < w; ++i)
        mid[static_cast<size_t>(i)] = r0[i] + (r1[i] - r0[i]) * ty;
    // Repeats the last sample, because x0 can be the last small column and alongRow still reads
    // the one after it.
    for (int c = 0; c < cn; ++c)
        mid[static_cast<size_t>(w + c)] = mid[static_cast<size_t>(w - cn + c)];
    if (xb <= 0)
        xb = full.width;
    if (cn == 3)
        alongRow<3>(mid.data(), x0.data(), tx.data(), xa, xb, out);
    else if (cn == 1)
        alongRow<1>(mid.data(), x0.data(), tx.data(), xa, xb, out);
    else
        alongRow<0>(mid.data(), x0.data(), tx.data(), xa, xb, out, cn);
}

// Checks once what the recursion relies on at every level.
void membraneFill(cv::Mat& img, const cv::Mat& known) {
    CV_Assert(img.depth() == CV_32F && img.channels() <= 4 && known.type() == CV_8UC1 &&
              known.size() == img.size());
    fillLevel(img, known);
}

bool fillFromSurroundings(cv::Mat& img, const cv::Mat& mask) {
    CV_Assert(img.depth() == CV_8U && img.channels() <= 4 && mask.type() == CV_8UC1 &&
              mask.size() == img.size());
    const int n = cv::countNonZero(mask);
    if (n == 0 || n == static_cast<int>(img.total()))
        return false;
    const cv::Rect box = cv::boundingRect(mask);
    // Half the hole's longer side, at least 8: a hole of 100 by 40 gets 50 on each side. As the
    // mask does not cover the whole image, the window holds at least one known pixel.
    const int margin = std::max(8, std::max(box.width, box.height) / 2);
    const cv::Rect roi = (box + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin)) &
                         cv::Rect(0, 0, img.cols, img.rows);

    // Shares its pixels with img, so the final copy into it changes the caller's image.
    cv::Mat sub = img(roi);
    cv::Mat hole = mask(roi);
    cv::Mat known = hole == 0;
    cv::Mat f;
    sub.convertTo(f, CV_32F);
    membraneFill(f, known);

    // Grain: the surroundings' fine texture, measured away from the hole's rim.
    cv::Mat smooth;
    cv::blur(sub, smooth, cv::Size(3, 3));
    cv::Mat resid;
    cv::absdiff(sub, smooth, resid);
    cv::Mat ring;
    // Drops known pixels within two of the hole. The 3 by 3 blur reaches one pixel, so the old
    // content of the hole cannot count as grain.
    cv::erode(known, ring, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    double grain = 0;
    // With too few pixels to measure, grain stays 0 and the fill stays smooth.
    if (cv::countNonZero(ring) > 16) {
        const cv::Scalar m = cv::mean(resid, ring);
        for (int c = 0; c < img.channels(); ++c)
            grain += m[c];
        grain /= img.channels();
        grain *= 1.25;  // mean absolute deviation of a normal distribution to its sigma
    }
    if (grain > 0.5) {
        cv::RNG rng(0x5eedf111u);
        // One noise plane serves all channels, so the grain varies in brightness and adds no
        // coloured specks.
        cv::Mat noise(f.size(), CV_32F);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, grain);
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        for (cv::Mat& c : ch)
            cv::add(c, noise, c, hole);
        cv::merge(ch, f);
    }
    cv::Mat back;
    // Rounds and clamps to 0..255, which noise can overstep near black or white.
    f.convertTo(back, img.type());
    // Copies under the mask only, so pixels outside the hole keep their original bytes.
    back.copyTo(sub, hole);
    return true;
}

}  // namespace fs::folivue
