#include "platform/folivue/PageShape.h"

#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace fs::folivue {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The camera's height over the book as a multiple of the open book's width: a page flattened for
// it comes out as far too wide from a camera at 0.6 as too narrow from one at 1.8.
constexpr double kCameraOverWidth = 1.04;
// The range the text may choose from, in the same measure.
constexpr double kCameraOverWidthMin = 0.45, kCameraOverWidthMax = 3.2;

// The text's width read from its spectrum narrows less where the page slopes than the page does
// (a band holds letters of several slopes): the focal length that fits it comes out this much
// too short on rendered books of every kind.
constexpr double kTextFocalBias = 1.12;

// The least fall of the text width's misfit over the range of cameras (log scale, squared) for
// the text to choose the focal length.
constexpr double kMinFocalContrast = 4e-4;
// The least height of a page in the picture (pixels) for its text's width to be read.
constexpr double kMinTextRows = 640;
// A band with at least this share of the most text a band holds is firm enough to judge a
// flat page's width by.
constexpr double kFirmBand = 0.6;
// A band whose text the flattening widens by more than this (log) against the page's least
// foreshortened band slopes too steeply to judge by.
constexpr double kSteepBand = 0.2;

// A band whose text width is further off the flat page's than this (log) is not print to fit
// the camera by, and than kNotPrint not print at all.
constexpr double kTextOutlier = 0.06;
constexpr double kNotPrint = 0.35;

// A band's vertical ink profile must hold this much of the strongest band's structure to count.
constexpr double kMinProfileEnergy = 0.12;
// Least correlation of two bands' line patterns for a scale to be read from them.
constexpr double kMinCorrelation = 0.35;

// Grey at an upright point of the picture, or -1 outside it.
float uprightGrey(const cv::Mat& grey, const BookModel& frame, double x, double y) {
    const cv::Point2f p = frame.fromUpright(cv::Point2f(static_cast<float>(x), static_cast<float>(y)));
    if (p.x < 0 || p.y < 0 || p.x > grey.cols - 1 || p.y > grey.rows - 1)
        return -1.f;
    return sampleGrey(grey, p.x, p.y);
}

// A profile resampled in the log of the distance from cy, on one side of it.
struct LogProfile {
    std::vector<float> v;  // high-passed ink; 0 where unknown
    std::vector<uchar> ok;
};

// Normalised correlation of a and b shifted by d samples (b[k + d] against a[k]), summed over
// the profiles of both sides; numerator and the two energies.
void correlate(const LogProfile* a, const LogProfile* b, int sides, int d, double& num, double& ea, double& eb) {
    num = ea = eb = 0;
    for (int s = 0; s < sides; ++s) {
        const auto& av = a[s].v;
        const auto& bv = b[s].v;
        const int n = static_cast<int>(av.size());
        const int k0 = std::max(0, -d), k1 = std::min(n, n - d);
        for (int k = k0; k < k1; ++k) {
            if (!a[s].ok[static_cast<size_t>(k)] || !b[s].ok[static_cast<size_t>(k + d)])
                continue;
            const double x = av[static_cast<size_t>(k)], y = bv[static_cast<size_t>(k + d)];
            num += x * y;
            ea += x * x;
            eb += y * y;
        }
    }
}

double ncc(const LogProfile* a, const LogProfile* b, int sides, int d) {
    double num, ea, eb;
    correlate(a, b, sides, d, num, ea, eb);
    return ea > 0 && eb > 0 ? num / std::sqrt(ea * eb) : -1;
}

// The profiles averaged over groups of k samples (a sample is known when all of its group is).
std::array<LogProfile, 2> decimated(const std::array<LogProfile, 2>& p, int k) {
    std::array<LogProfile, 2> out;
    for (size_t s = 0; s < 2; ++s) {
        const size_t n = p[s].v.size() / static_cast<size_t>(k);
        out[s].v.assign(n, 0.f);
        out[s].ok.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            float sum = 0;
            bool ok = true;
            for (int j = 0; j < k; ++j) {
                const size_t q = i * static_cast<size_t>(k) + static_cast<size_t>(j);
                ok = ok && p[s].ok[q];
                sum += p[s].v[q];
            }
            out[s].v[i] = ok ? sum / static_cast<float>(k) : 0.f;
            out[s].ok[i] = ok;
        }
    }
    return out;
}

// Shift (in samples, with a fraction) of b against a with the best correlation within
// [centre - reach, centre + reach], and that correlation.
double bestShift(const LogProfile* a, const LogProfile* b, int sides, int centre, int reach, double* corr) {
    double best = -2;
    int bestD = centre;
    for (int d = centre - reach; d <= centre + reach; ++d) {
        const double c = ncc(a, b, sides, d);
        if (c > best) {
            best = c;
            bestD = d;
        }
    }
    const double cm = ncc(a, b, sides, bestD - 1), cp = ncc(a, b, sides, bestD + 1);
    const double den = cm - 2 * best + cp;
    const double off = den < -1e-12 ? std::clamp(0.5 * (cm - cp) / den, -0.5, 0.5) : 0.0;
    *corr = best;
    return bestD + off;
}

}  // namespace

std::vector<double> apparentHeight(const PageEdges& e) {
    const int n = e.x1 - e.x0 + 1;
    std::vector<double> h(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        h[static_cast<size_t>(i)] = std::max(1.0, static_cast<double>(e.bottom[static_cast<size_t>(i)] - e.top[static_cast<size_t>(i)]));
    // Smooth the apparent height: its slope becomes the page's slope.
    cv::Mat hm(1, n, CV_64F, h.data());
    cv::Mat hs;
    const double sigma = std::max(2.0, 0.004 * n);
    cv::GaussianBlur(hm, hs, cv::Size(0, 0), sigma, 0, cv::BORDER_REPLICATE);
    std::vector<double> out(hs.begin<double>(), hs.end<double>());

    // The page rises from the gutter: near the spine its apparent height only grows. A dip
    // there (the cover or a shadow in the gutter disturbing an edge) would read as a steep
    // slope and stretch the page, so the heights are pooled until they rise (pool adjacent
    // violators) over the part of the page next to the spine.
    if (e.spineRight || e.spineLeft) {
        const int zone = std::max(2, n / 8);
        std::vector<double> val, wt;
        std::vector<int> len;
        for (int k = 0; k < zone; ++k) {
            const int i = e.spineRight ? n - 1 - k : k;
            val.push_back(out[static_cast<size_t>(i)]);
            wt.push_back(1.0);
            len.push_back(1);
            while (val.size() > 1 && val[val.size() - 2] > val.back()) {
                const size_t b = val.size() - 1;
                val[b - 1] = (val[b - 1] * wt[b - 1] + val[b] * wt[b]) / (wt[b - 1] + wt[b]);
                wt[b - 1] += wt[b];
                len[b - 1] += len[b];
                val.pop_back();
                wt.pop_back();
                len.pop_back();
            }
        }
        int k = 0;
        for (size_t b = 0; b < val.size(); ++b)
            for (int j = 0; j < len[b]; ++j, ++k)
                out[static_cast<size_t>(e.spineRight ? n - 1 - k : k)] = val[b];
    }
    return out;
}

std::vector<double> arcLength(const PageEdges& e, const std::vector<double>& h, double ref, double cx,
                              double focal) {
    const int n = static_cast<int>(h.size());
    std::vector<double> arc(static_cast<size_t>(n), 0.0);
    if (n == 0)
        return arc;
    // Over knots a few pixels apart (the slope of a noisy height would add width).
    const int knot = std::max(1, std::min(8, n / 64));
    auto point = [&](int i, double& X, double& Z) {
        const double s = h[static_cast<size_t>(i)] / ref;
        X = cx + (e.x0 + i - cx) / s;
        Z = focal * (1.0 - 1.0 / s);
    };
    double acc = 0, px = 0, pz = 0;
    point(0, px, pz);
    int prev = 0;
    for (int i = knot; ; i += knot) {
        if (i > n - 1)
            i = n - 1;
        double X, Z;
        point(i, X, Z);
        const double d = std::hypot(X - px, Z - pz);
        for (int j = prev + 1; j <= i; ++j)
            arc[static_cast<size_t>(j)] = acc + d * (j - prev) / (i - prev);
        acc += d;
        px = X;
        pz = Z;
        prev = i;
        if (i == n - 1)
            break;
    }
    return arc;
}

std::vector<double> textLineScale(const cv::Mat& grey, const BookModel& frame, const PageEdges& e, double cy) {
    const int n = e.x1 - e.x0 + 1;
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)), kNaN);
    if (n < 64 || grey.empty())
        return out;
    double hMin = 1e18, yTop = 1e18, yBot = -1e18;
    for (size_t i = 0; i < e.top.size(); ++i) {
        hMin = std::min<double>(hMin, e.bottom[i] - e.top[i]);
        yTop = std::min<double>(yTop, e.top[i]);
        yBot = std::max<double>(yBot, e.bottom[i]);
    }
    if (hMin < 32)
        return out;
    const int bands = std::clamp(n / 40, 12, 64);
    const double margin = 0.02 * n;
    const double bandW = (n - 2 * margin) / bands;
    const int y0 = static_cast<int>(std::floor(yTop - 0.05 * hMin)), y1 = static_cast<int>(std::ceil(yBot + 0.05 * hMin));
    const int rows = y1 - y0 + 1;
    // Line pitch is a few percent of the page's height: the high-pass keeps the lines, not the light.
    const int hp = std::max(5, static_cast<int>(0.03 * hMin)) | 1;
    // Distances from cy that the comparison uses, on each side.
    const double rMin = std::max(8.0, 0.04 * hMin);
    const double rMax = std::max(std::abs(y0 - cy), std::abs(y1 - cy));
    if (rMax < 1.5 * rMin)
        return out;
    const double du = 1.0 / rMax;
    const int nu = static_cast<int>(std::log(rMax / rMin) / du) + 1;

    std::vector<std::array<LogProfile, 2>> prof(static_cast<size_t>(bands));
    std::vector<double> energy(static_cast<size_t>(bands), 0.0), centre(static_cast<size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        std::vector<float> p(static_cast<size_t>(rows)), lo(static_cast<size_t>(rows));
        std::vector<uchar> valid(static_cast<size_t>(rows));
        for (int b = r.start; b < r.end; ++b) {
            const double xc = e.x0 + margin + (b + 0.5) * bandW;
            centre[static_cast<size_t>(b)] = xc;
            for (int k = 0; k < rows; ++k) {
                float s = 0;
                bool ok = true;
                for (double dx : {-0.25, 0.0, 0.25}) {
                    const float g = uprightGrey(grey, frame, xc + dx * bandW, y0 + k);
                    ok = ok && g >= 0;
                    s += g;
                }
                valid[static_cast<size_t>(k)] = ok;
                p[static_cast<size_t>(k)] = ok ? 255.f - s / 3.f : 0.f;
            }
            // High-pass: the profile less its running mean (over valid rows).
            double acc = 0;
            int cnt = 0;
            const int half = hp / 2;
            for (int k = 0; k < std::min(rows, half); ++k)
                if (valid[static_cast<size_t>(k)]) { acc += p[static_cast<size_t>(k)]; ++cnt; }
            for (int k = 0; k < rows; ++k) {
                const int add = k + half, drop = k - half - 1;
                if (add < rows && valid[static_cast<size_t>(add)]) { acc += p[static_cast<size_t>(add)]; ++cnt; }
                if (drop >= 0 && valid[static_cast<size_t>(drop)]) { acc -= p[static_cast<size_t>(drop)]; --cnt; }
                lo[static_cast<size_t>(k)] = cnt > 0 ? static_cast<float>(acc / cnt) : 0.f;
            }
            double en = 0;
            for (int side = 0; side < 2; ++side) {
                LogProfile& lp = prof[static_cast<size_t>(b)][static_cast<size_t>(side)];
                lp.v.assign(static_cast<size_t>(nu), 0.f);
                lp.ok.assign(static_cast<size_t>(nu), 0);
                for (int k = 0; k < nu; ++k) {
                    const double rr = rMin * std::exp(k * du);
                    const double y = side == 0 ? cy - rr : cy + rr;
                    const double f = y - y0;
                    const int i = static_cast<int>(std::floor(f));
                    if (i < 0 || i + 1 >= rows || !valid[static_cast<size_t>(i)] || !valid[static_cast<size_t>(i + 1)])
                        continue;
                    const double t = f - i;
                    const double v = (p[static_cast<size_t>(i)] - lo[static_cast<size_t>(i)]) * (1 - t) +
                                     (p[static_cast<size_t>(i + 1)] - lo[static_cast<size_t>(i + 1)]) * t;
                    lp.v[static_cast<size_t>(k)] = static_cast<float>(v);
                    lp.ok[static_cast<size_t>(k)] = 1;
                    en += v * v;
                }
            }
            energy[static_cast<size_t>(b)] = en;
        }
    });
    // Only the rows inside the page between its edges at that band carry its lines; the rest
    // (cover, table, the edges' own steps) would tie the bands to the page's outline instead.
    for (int b = 0; b < bands; ++b) {
        const double xc = centre[static_cast<size_t>(b)];
        const double t = e.topAt(xc), bo = e.bottomAt(xc);
        const double pad = 0.03 * (bo - t);
        double en = 0;
        for (int side = 0; side < 2; ++side) {
            LogProfile& lp = prof[static_cast<size_t>(b)][static_cast<size_t>(side)];
            for (int k = 0; k < nu; ++k) {
                const double y = side == 0 ? cy - rMin * std::exp(k * du) : cy + rMin * std::exp(k * du);
                if (y < t + pad || y > bo - pad) {
                    lp.v[static_cast<size_t>(k)] = 0.f;
                    lp.ok[static_cast<size_t>(k)] = 0;
                }
                en += static_cast<double>(lp.v[static_cast<size_t>(k)]) * lp.v[static_cast<size_t>(k)];
            }
        }
        energy[static_cast<size_t>(b)] = en;
    }
    const size_t ref = static_cast<size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
    if (energy[ref] <= 0)
        return out;
    // Each band against the strongest one: over a wide reach on coarse profiles, then to a
    // fraction of a sample near the coarse best.
    const int coarse = std::max(1, static_cast<int>(0.004 / du));
    const int reach = static_cast<int>(0.4 / du) / coarse;
    std::vector<std::array<LogProfile, 2>> small(static_cast<size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        for (int b = r.start; b < r.end; ++b)
            small[static_cast<size_t>(b)] = decimated(prof[static_cast<size_t>(b)], coarse);
    });
    std::vector<double> shift(static_cast<size_t>(bands), kNaN);
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        for (int b = r.start; b < r.end; ++b) {
            if (energy[static_cast<size_t>(b)] < kMinProfileEnergy * energy[ref])
                continue;
            double corr = 0;
            double d = 0;
            if (static_cast<size_t>(b) != ref) {
                const double dc = bestShift(small[ref].data(), small[static_cast<size_t>(b)].data(), 2, 0, reach, &corr);
                d = bestShift(prof[ref].data(), prof[static_cast<size_t>(b)].data(), 2,
                              static_cast<int>(std::lround(dc * coarse)), coarse, &corr);
            }
            if (static_cast<size_t>(b) == ref || corr >= kMinCorrelation)
                shift[static_cast<size_t>(b)] = d * du;
        }
    });
    // A band that disagrees with its neighbours (a picture, a lone heading) is dropped.
    std::vector<double> xs, gs;
    for (int b = 0; b < bands; ++b) {
        const double s = shift[static_cast<size_t>(b)];
        if (std::isnan(s))
            continue;
        std::vector<double> nb;
        for (int k = std::max(0, b - 3); k <= std::min(bands - 1, b + 3); ++k)
            if (k != b && !std::isnan(shift[static_cast<size_t>(k)]))
                nb.push_back(shift[static_cast<size_t>(k)]);
        if (nb.size() >= 2 && std::abs(s - median(nb)) > 0.01 * (1 + std::abs(b - bands / 2) / 8.0))
            continue;
        xs.push_back(centre[static_cast<size_t>(b)]);
        gs.push_back(std::exp(s));
    }
    if (xs.size() < 3)
        return out;
    size_t j = 0;
    for (int i = 0; i < n; ++i) {
        const double x = e.x0 + i;
        if (x < xs.front() || x > xs.back())
            continue;
        while (j + 2 < xs.size() && xs[j + 1] < x)
            ++j;
        const double t = (x - xs[j]) / std::max(1e-9, xs[j + 1] - xs[j]);
        out[static_cast<size_t>(i)] = gs[j] + (gs[j + 1] - gs[j]) * std::clamp(t, 0.0, 1.0);
    }
    return out;
}

TextWidth textWidthScale(const cv::Mat& grey, double greyScale, const BookModel& frame, const PageEdges& e) {
    TextWidth out;
    const int n = e.x1 - e.x0 + 1;
    if (n < 64 || grey.empty())
        return out;
    std::vector<double> h;
    for (size_t i = 0; i < e.top.size(); ++i)
        h.push_back(e.bottom[i] - e.top[i]);
    const double hMed = median(h);
    // Sampled so that the page is about kRows rows tall: letters some ten samples apart.
    constexpr double kRows = 1600;
    constexpr int kBand = 96;
    const double step = hMed / kRows;
    const double bandW = kBand * step;
    const double usable = n - 0.04 * n;
    if (usable < 3 * bandW)
        return out;
    // Bands overlapping by half, across the page away from its ends.
    const int bands = static_cast<int>((usable - bandW) / (bandW / 2)) + 1;
    const double first = e.x0 + (n - ((bands - 1) * bandW / 2 + bandW)) / 2 + bandW / 2;
    // The log frequency axis: wavelengths from a third of the band down to kMinWave samples.
    constexpr double kMinWave = 5;
    const double kLo = 3.0, kHi = kBand / kMinWave;
    constexpr int kSamples = 160;
    const double dl = std::log(kHi / kLo) / (kSamples - 1);
    std::vector<std::vector<double>> spec(static_cast<size_t>(bands));
    std::vector<double> energy(static_cast<size_t>(bands), 0.0), centre(static_cast<size_t>(bands));
    cv::Mat window(1, kBand, CV_32F);
    for (int j = 0; j < kBand; ++j)
        window.at<float>(j) = static_cast<float>(0.5 - 0.5 * std::cos(2 * CV_PI * (j + 0.5) / kBand));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        for (int b = r.start; b < r.end; ++b) {
            const double xc = first + b * bandW / 2;
            centre[static_cast<size_t>(b)] = xc;
            const double t = e.topAt(xc), bo = e.bottomAt(xc);
            const double y0 = t + 0.06 * (bo - t), y1 = bo - 0.06 * (bo - t);
            const int rows = static_cast<int>((y1 - y0) / step);
            if (rows < 16)
                continue;
            // The band's samples are an affine image of the picture (the upright frame is a turn).
            auto at = [&](double j, double k) {
                const cv::Point2f q = frame.fromUpright(cv::Point2f(static_cast<float>(xc + (j - kBand / 2 + 0.5) * step),
                                                                    static_cast<float>(y0 + k * step)));
                return cv::Point2d(q.x * greyScale, q.y * greyScale);
            };
            const cv::Point2d o = at(0, 0), dj = at(1, 0) - o, dk = at(0, 1) - o;
            const cv::Matx23d m(dj.x, dk.x, o.x, dj.y, dk.y, o.y);
            cv::Mat patch;
            cv::warpAffine(grey, patch, m, cv::Size(kBand, rows), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_REPLICATE);
            patch.convertTo(patch, CV_32F, -1.0, 255.0);
            for (int k = 0; k < rows; ++k) {
                cv::Mat row = patch.row(k);
                row -= cv::mean(row)[0];
                cv::multiply(row, window, row);
            }
            cv::Mat f;
            cv::dft(patch, f, cv::DFT_ROWS | cv::DFT_COMPLEX_OUTPUT);
            std::vector<double> p(kBand / 2 + 1, 0.0);
            for (int k = 0; k < rows; ++k) {
                const cv::Vec2f* fr = f.ptr<cv::Vec2f>(k);
                for (int j = 0; j <= kBand / 2; ++j)
                    p[static_cast<size_t>(j)] += fr[j][0] * fr[j][0] + fr[j][1] * fr[j][1];
            }
            double en = 0;
            for (int j = 1; j <= kBand / 2; ++j)
                en += p[static_cast<size_t>(j)];
            energy[static_cast<size_t>(b)] = en / rows;
            std::vector<double>& s = spec[static_cast<size_t>(b)];
            s.resize(kSamples);
            for (int m = 0; m < kSamples; ++m) {
                const double k = kLo * std::exp(m * dl);
                const int i = static_cast<int>(k);
                const double a = k - i;
                s[static_cast<size_t>(m)] = std::log(1e-9 + p[static_cast<size_t>(i)] * (1 - a) + p[static_cast<size_t>(std::min(i + 1, kBand / 2))] * a);
            }
            const double mean = std::accumulate(s.begin(), s.end(), 0.0) / kSamples;
            for (double& v : s)
                v -= mean;
        }
    });
    const size_t ref = static_cast<size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
    if (energy[ref] <= 0)
        return out;
    out.halfWidth = bandW / 2;
    // The shift of b's spectrum against ref's: b's text kScale times as wide moves its spectrum
    // down by log kScale.
    auto diff = [&](size_t b, double d) {
        double sum = 0, sum2 = 0;
        int cnt = 0;
        const auto& a = spec[ref];
        const auto& c = spec[b];
        for (int m = 0; m < kSamples; ++m) {
            const double pos = m - d / dl;
            const int i = static_cast<int>(std::floor(pos));
            if (i < 0 || i + 1 >= kSamples)
                continue;
            const double t = pos - i;
            const double v = c[static_cast<size_t>(i)] * (1 - t) + c[static_cast<size_t>(i + 1)] * t;
            const double dv = v - a[static_cast<size_t>(m)];
            sum += dv;
            sum2 += dv * dv;
            ++cnt;
        }
        return cnt > kSamples / 2 ? sum2 / cnt - (sum / cnt) * (sum / cnt) : 1e18;
    };
    for (int b = 0; b < bands; ++b) {
        const size_t bi = static_cast<size_t>(b);
        if (energy[bi] < 0.15 * energy[ref] || spec[bi].empty())
            continue;
        // d: log of b's scale over ref's; the spectrum of b at log frequency l is ref's at l + d.
        double best = 1e18, bestD = 0;
        for (double d = -1.2; d <= 0.6; d += 0.01) {
            const double c = diff(bi, d);
            if (c < best) {
                best = c;
                bestD = d;
            }
        }
        // To a fraction of the step: a parabola through the best and its neighbours.
        const double cm = diff(bi, bestD - 0.01), cp = diff(bi, bestD + 0.01);
        const double den = cm - 2 * best + cp;
        if (den > 1e-12 && cm < 1e17 && cp < 1e17)
            bestD += 0.01 * std::clamp(0.5 * (cm - cp) / den, -0.5, 0.5);
        out.x.push_back(centre[bi]);
        out.logScale.push_back(bestD);
        out.weight.push_back(energy[bi] / energy[ref]);
    }
    return out;
}

double referenceHeight(const PageEdges& e, const std::vector<double>& h) {
    const int n = static_cast<int>(h.size());
    if (n == 0)
        return 1;
    if (!e.spineRight && !e.spineLeft)
        return *std::min_element(h.begin(), h.end());
    const int band = std::max(1, n / 200);
    double s = 0;
    for (int i = 0; i < band; ++i)
        s += h[static_cast<size_t>(e.spineRight ? n - 1 - i : i)];
    return s / band;
}

void measureTextWidths(const cv::Mat& grey, BookModel& model) {
    if (grey.empty() || model.pages.empty())
        return;
    // The text is read at about 1600 rows to the page; on a page seen much smaller than that
    // its letters are too blurred to tell their width.
    double hMax = 0;
    std::vector<double> heights;
    for (const PageEdges& e : model.pages) {
        std::vector<double> h;
        for (size_t i = 0; i < e.top.size(); ++i)
            h.push_back(e.bottom[i] - e.top[i]);
        heights.push_back(median(h));
        hMax = std::max(hMax, heights.back());
    }
    if (hMax < kMinTextRows)
        return;
    double sc = std::min(1.0, 1600.0 / std::max(1.0, hMax));
    cv::Mat small;
    if (sc < 0.75) {
        shrinkArea(grey, small, sc);
        sc = static_cast<double>(small.cols) / grey.cols;
    } else {
        small = grey;
        sc = 1;
    }
    for (size_t i = 0; i < model.pages.size(); ++i)
        if (heights[i] >= kMinTextRows)
            model.pages[i].text = textWidthScale(small, sc, model, model.pages[i]);
}

namespace {

// The measured text widths of a page less those a flattening with focal length f makes of
// them, each band's with its weight; both up to a common factor (the print's own width), which
// the weighted mean removes.
void textWidthResiduals(const PageEdges& e, const std::vector<double>& h, double ref, double cx, double f,
                        std::vector<double>& r, std::vector<double>& w, std::vector<double>* predicted = nullptr) {
    r.clear();
    w.clear();
    if (predicted)
        predicted->clear();
    const std::vector<double> arc = arcLength(e, h, ref, cx, f);
    const int n = static_cast<int>(arc.size());
    if (n < 2)
        return;
    auto at = [&](double x) {
        const double i = std::clamp(x - e.x0, 0.0, n - 1.0);
        const int k = std::min(static_cast<int>(i), n - 2);
        return arc[static_cast<size_t>(k)] + (arc[static_cast<size_t>(k + 1)] - arc[static_cast<size_t>(k)]) * (i - k);
    };
    double ws = 0;
    for (size_t i = 0; i < e.text.x.size(); ++i) {
        const double a = e.text.x[i] - e.text.halfWidth, b = e.text.x[i] + e.text.halfWidth;
        const double pred = std::log((b - a) / std::max(1e-6, at(b) - at(a)));
        r.push_back(e.text.logScale[i] - pred);
        if (predicted)
            predicted->push_back(pred);
        // Weak bands (little text, the gutter's deep fold) count much less.
        w.push_back(e.text.weight[i] * e.text.weight[i]);
        ws += w.back();
    }
    if (ws <= 0)
        return;
    // The print's own width: the weighted median, so that a band of something else (a picture,
    // the gap between two columns) does not move it.
    std::vector<size_t> order(r.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return r[a] < r[b]; });
    double acc = 0, o = r[order.back()];
    for (size_t k : order) {
        acc += w[k];
        if (acc >= ws / 2) {
            o = r[k];
            break;
        }
    }
    for (double& v : r)
        v -= o;
}

}  // namespace

double focalFromText(const BookModel& model, double prior) {
    if (model.pages.empty() || prior <= 0)
        return prior;
    struct Page {
        const PageEdges* e;
        std::vector<double> h;
        double ref;
    };
    std::vector<Page> pages;
    for (const PageEdges& e : model.pages) {
        if (e.text.x.size() < 4)
            continue;
        Page p{&e, apparentHeight(e), 0};
        p.ref = referenceHeight(e, p.h);
        pages.push_back(std::move(p));
    }
    if (pages.empty())
        return prior;
    const double cx = model.imageSize.width / 2.0;
    // The weighted spread of the measured widths about those the focal length f predicts.
    auto cost = [&](double f) {
        double total = 0, wsum = 0;
        std::vector<double> r, w;
        for (const Page& p : pages) {
            textWidthResiduals(*p.e, p.h, p.ref, cx, f, r, w);
            // A band far off every camera's prediction is something other than print.
            for (size_t i = 0; i < r.size(); ++i) {
                total += w[i] * std::min(r[i] * r[i], kTextOutlier * kTextOutlier);
                wsum += w[i];
            }
        }
        return total / std::max(1e-12, wsum);
    };
    const double lo = std::log(kCameraOverWidthMin / kCameraOverWidth), hi = std::log(kCameraOverWidthMax / kCameraOverWidth);
    constexpr int kSteps = 48;
    std::vector<double> c(kSteps + 1);
    for (int k = 0; k <= kSteps; ++k)
        c[static_cast<size_t>(k)] = cost(prior * std::exp(lo + (hi - lo) * k / kSteps));
    const int best = static_cast<int>(std::min_element(c.begin(), c.end()) - c.begin());
    const double worst = *std::max_element(c.begin(), c.end());
    // A best fit at the end of the range, or costs that hardly change: the text cannot tell.
    if (best == 0 || best == kSteps || worst - c[static_cast<size_t>(best)] < kMinFocalContrast)
        return prior;
    const double cm = c[static_cast<size_t>(best - 1)], c0 = c[static_cast<size_t>(best)], cp = c[static_cast<size_t>(best + 1)];
    const double den = cm - 2 * c0 + cp;
    const double off = den > 1e-15 ? std::clamp(0.5 * (cm - cp) / den, -0.5, 0.5) : 0.0;
    return kTextFocalBias * prior * std::exp(lo + (hi - lo) * (best + off) / kSteps);
}

double textWidthMisfit(const PageEdges& e, const std::vector<double>& h, double ref, double cx, double focal) {
    std::vector<double> r, w, pred;
    textWidthResiduals(e, h, ref, cx, focal, r, w, &pred);
    if (pred.empty())
        return 0;
    // Where the page slopes steeply (deep in the gutter) a band holds text of many widths and
    // reads as less squeezed than it is: only bands of moderate slope judge the flat page.
    const double widest = *std::max_element(pred.begin(), pred.end());
    // A band off by more than any wrongly followed edge makes is no print (a picture, the gap
    // between two columns, letters the spectrum cannot read).
    double worst = 0;
    for (size_t i = 0; i < r.size(); ++i)
        if (w[i] >= kFirmBand * kFirmBand && pred[i] > widest - kSteepBand && std::abs(r[i]) < kNotPrint)
            worst = std::max(worst, std::abs(r[i]));
    return worst;
}

double lineBow(const cv::Mat& page) {
    if (page.empty() || page.rows < 64)
        return 0;
    const double sc = std::min(1.0, 900.0 / page.rows);
    cv::Mat grey, bw;
    if (sc < 1.0)
        shrinkArea(toGrey(page), grey, sc);
    else
        grey = toGrey(page);
    cv::adaptiveThreshold(grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          (std::max(bw.cols, grey.rows) / 40) | 1, 20);
    const int xa = bw.cols / 10, xb = bw.cols * 9 / 10;
    if (xb - xa < 40)
        return 0;
    std::vector<std::pair<int, int>> lines;
    int start = -1;
    for (int y = 0; y < bw.rows; ++y) {
        const bool ink = cv::countNonZero(bw.row(y).colRange(xa, xb)) > 0.004 * (xb - xa);
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            if (y - start >= 3)
                lines.emplace_back(start, y);
            start = -1;
        }
    }
    constexpr int kStrips = 8;
    std::vector<double> devs;
    for (const auto& [ya, yb] : lines) {
        if (yb - ya > bw.rows / 12)
            continue;  // a picture or lines run together: no line to judge
        std::vector<cv::Point2d> c;
        for (int k = 0; k < kStrips; ++k) {
            const int x0 = xa + (xb - xa) * k / kStrips, x1 = xa + (xb - xa) * (k + 1) / kStrips;
            const cv::Moments m = cv::moments(bw(cv::Range(ya, yb), cv::Range(x0, x1)), true);
            if (m.m00 >= 0.15 * (x1 - x0))
                c.emplace_back((x0 + x1) / 2.0, ya + m.m01 / m.m00);
        }
        if (c.size() < 5)
            continue;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& q : c) {
            sx += q.x; sy += q.y; sxx += q.x * q.x; sxy += q.x * q.y;
        }
        const double nn = static_cast<double>(c.size());
        const double b = (nn * sxy - sx * sy) / (nn * sxx - sx * sx);
        const double a = (sy - b * sx) / nn;
        double d = 0;
        for (const auto& q : c)
            d += std::abs(q.y - (a + b * q.x));
        devs.push_back(d / nn);
    }
    if (devs.size() < 5)
        return 0;
    return median(devs) / bw.rows;
}

double focalPrior(const BookModel& model) {
    if (model.pages.empty())
        return kCameraOverWidth * std::max(model.imageSize.width, model.imageSize.height);
    // The camera's height is taken as a multiple of the book's flat width, which itself depends
    // a little on it: a few rounds settle both. The narrower page stands for both (a book's
    // pages are equally wide; one page badly seen must not move the other), one page alone for
    // a book of two.
    std::vector<std::vector<double>> h;
    std::vector<double> ref;
    double seen = 1e18;
    for (const PageEdges& e : model.pages) {
        h.push_back(apparentHeight(e));
        ref.push_back(e.spineRight ? h.back().back() : e.spineLeft ? h.back().front()
                                                              : *std::min_element(h.back().begin(), h.back().end()));
        seen = std::min<double>(seen, e.x1 - e.x0);
    }
    // A book is not flattened to more than twice the width it shows.
    const double most = 4 * kCameraOverWidth * seen;
    double f = 2 * kCameraOverWidth * seen;
    for (int round = 0; round < 3; ++round) {
        double width = 1e18;
        for (size_t i = 0; i < model.pages.size(); ++i)
            width = std::min(width, arcLength(model.pages[i], h[i], ref[i], model.imageSize.width / 2.0, f).back());
        f = std::min(most, 2 * kCameraOverWidth * width);
    }
    return f;
}

}  // namespace fs::folivue
