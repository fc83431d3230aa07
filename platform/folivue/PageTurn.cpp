#include "platform/folivue/PageTurn.h"

#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace fs::folivue {

namespace {

constexpr int kSignatureWidth = 320;
constexpr int kDetailWidth = 480;
// A pixel changed when it left the range of its neighbourhood by this many grey levels.
constexpr int kPixelChange = 28;
// The same for the print, softened first so that a picture blurred by a shake still matches.
constexpr int kPrintChange = 20;
constexpr double kPrintBlur = 1.0;
// The paper and background as seen without the text (the brightest of each 5 x 5 pixels) changed
// when a channel left the range of its neighbourhood by this much.
constexpr int kEnvelopeChange = 30;
// Of the picture's brightest paper level: darker parts of the reference are not paper.
constexpr double kPaperShare = 0.6;
// The exposure is evened out in cells of a grid this many across, each within this factor of the
// whole picture's.
constexpr int kGainCells = 8;
constexpr double kCellGain = 1.12;
// A shake or nudge of the picture laid back before comparing, at most (signature pixels).
constexpr double kMaxShift = 8;

const cv::Mat& square(int size) {
    static const cv::Mat k3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    static const cv::Mat k5 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    static const cv::Mat k9 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9));
    return size <= 3 ? k3 : size <= 5 ? k5 : k9;
}

// Bin of log2(a / b) in 1/64 steps around 128: a table, as it runs on every frame.
const std::array<uchar, 256 * 256>& ratioBins() {
    static const std::array<uchar, 256 * 256> table = [] {
        std::array<uchar, 256 * 256> t{};
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                const double bin = 128 + 64 * std::log2((a + 0.5) / (b + 0.5));
                t[static_cast<size_t>(a * 256 + b)] = cv::saturate_cast<uchar>(std::lround(bin));
            }
        return t;
    }();
    return table;
}

// The median bin of log2(a / b) over a region's pixels (every step-th) where b is not too dark
// to tell; -1 with too few.
int medianBin(const cv::Mat& a, const cv::Mat& b, const cv::Rect& r, int step) {
    const auto& bins = ratioBins();
    std::array<int, 256> hist{};
    int samples = 0;
    for (int y = r.y; y < r.y + r.height; y += step) {
        const uchar* pa = a.ptr<uchar>(y);
        const uchar* pb = b.ptr<uchar>(y);
        for (int x = r.x; x < r.x + r.width; x += step)
            if (pb[x] >= 16) {
                ++hist[bins[static_cast<size_t>(pa[x] * 256 + pb[x])]];
                ++samples;
            }
    }
    if (samples < 16)
        return -1;
    int sum = 0, bin = 0;
    while (bin < 255 && (sum += hist[static_cast<size_t>(bin)]) < samples / 2)
        ++bin;
    return bin;
}

// The exposure of b as a sees it, pixel by pixel (one plane each): the median ratio of the
// pixels of each cell of a coarse grid, smoothed between cells. Lamp flicker rolling through the
// picture in bands and a slow change of the light even out; a hand, far darker or lighter than
// what it covers, does not, as no cell strays far from the whole picture's median.
cv::Mat gainField(const cv::Mat& a, const cv::Mat& b) {
    const auto gainOf = [](int bin) { return std::exp2((bin - 128) / 64.0); };
    const int overall = medianBin(a, b, cv::Rect(0, 0, a.cols, a.rows), 2);
    const double g = overall < 0 ? 1.0 : gainOf(overall);
    const int cols = std::min(kGainCells, a.cols);
    const int rows = std::clamp(cvRound(static_cast<double>(cols) * a.rows / a.cols), 1, a.rows);
    cv::Mat grid(rows, cols, CV_32F);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const int x0 = i * a.cols / cols, x1 = (i + 1) * a.cols / cols;
            const int y0 = j * a.rows / rows, y1 = (j + 1) * a.rows / rows;
            const int bin = medianBin(a, b, cv::Rect(x0, y0, x1 - x0, y1 - y0), 2);
            grid.at<float>(j, i) = static_cast<float>(bin < 0 ? g : std::clamp(gainOf(bin), g / kCellGain, g * kCellGain));
        }
    if (rows >= 3 && cols >= 3)
        cv::medianBlur(grid, grid, 3);
    cv::Mat field;
    cv::resize(grid, field, a.size(), 0, 0, cv::INTER_LINEAR);
    return field;
}

// Pixels of a outside the range of b's neighbourhood (window x window, b evened out to a's
// exposure) by more than margin, in any channel: what changed, forgiving a shake of up to half
// the window.
cv::Mat outsideRange(const cv::Mat& a, const cv::Mat& b, int window, int margin) {
    std::vector<cv::Mat> pa, pb;
    cv::split(a, pa);
    cv::split(b, pb);
    cv::Mat out(a.size(), CV_8U, cv::Scalar(0));
    for (size_t c = 0; c < pa.size(); ++c) {
        const cv::Mat field = gainField(pa[c], pb[c]);
        cv::Mat lo, hi, av;
        cv::erode(pb[c], lo, square(window));
        cv::dilate(pb[c], hi, square(window));
        lo.convertTo(lo, CV_32F);
        hi.convertTo(hi, CV_32F);
        pa[c].convertTo(av, CV_32F);
        lo = lo.mul(field) - margin;
        hi = hi.mul(field) + margin;
        out |= (av < lo) | (av > hi);
    }
    return out;
}

// Percentage of a's pixels that changed against b (see outsideRange).
float changedShare(const cv::Mat& a, const cv::Mat& b, int margin = kPixelChange) {
    const cv::Mat changed = outsideRange(a, b, 3, margin);
    return 100.f * static_cast<float>(cv::countNonZero(changed)) / static_cast<float>(a.total());
}

// How far b must move to lie over a (pixels), by phase correlation; none beyond a few pixels,
// where the two are not the same scene shaken.
cv::Point2d alignment(const cv::Mat& a, const cv::Mat& b, double maxShift) {
    cv::Mat fa, fb;
    a.convertTo(fa, CV_32F);
    b.convertTo(fb, CV_32F);
    const cv::Point2d s = cv::phaseCorrelate(fb, fa);
    return std::hypot(s.x, s.y) <= maxShift ? s : cv::Point2d();
}

cv::Mat shifted(const cv::Mat& m, cv::Point2d s) {
    if (m.empty() || (s.x == 0 && s.y == 0))
        return m;
    cv::Mat out;
    const cv::Matx23d t(1, 0, s.x, 0, 1, s.y);
    cv::warpAffine(m, out, cv::Mat(t), m.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

// The frame as 8-bit BGR, halved by averaging (which is cheap) while it is at least twice as
// wide as the detail; empty for frames of another depth or channel count.
cv::Mat halved(const cv::Mat& frame) {
    if (frame.empty() || frame.depth() != CV_8U)
        return {};
    const int ch = frame.channels();
    if (ch != 1 && ch != 3 && ch != 4)
        return {};
    cv::Mat m = frame;
    while (m.cols >= 2 * kDetailWidth) {
        cv::Mat half;
        cv::resize(m, half, cv::Size(m.cols / 2, std::max(1, m.rows / 2)), 0, 0, cv::INTER_AREA);
        m = half;
    }
    cv::Mat bgr;
    if (ch == 1)
        cv::cvtColor(m, bgr, cv::COLOR_GRAY2BGR);
    else if (ch == 4)
        cv::cvtColor(m, bgr, cv::COLOR_BGRA2BGR);
    else
        bgr = m;
    return bgr;
}

cv::Mat scaledTo(const cv::Mat& src, int width) {
    if (src.cols == width)
        return src;
    const double s = static_cast<double>(width) / src.cols;
    cv::Mat out;
    cv::resize(src, out, cv::Size(width, std::max(1, cvRound(src.rows * s))), 0, 0,
               s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// The signature of a halved frame (see halved).
Signature signatureOf(const cv::Mat& bgr, bool full) {
    if (bgr.empty())
        return {};
    Signature sig;
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    if (full) {
        // A copy at the signature's width: bgr may be the caller's frame, whose buffer the camera
        // fills again.
        sig.colour = bgr.cols == kSignatureWidth ? bgr.clone() : scaledTo(bgr, kSignatureWidth);
        // Into a matrix of its own: at the detail's width scaledTo gives grey itself.
        cv::GaussianBlur(scaledTo(grey, std::min(bgr.cols, kDetailWidth)), sig.detail, cv::Size(),
                         kPrintBlur);
    }
    cv::GaussianBlur(scaledTo(grey, kSignatureWidth), sig.grey, cv::Size(3, 3), 0);
    return sig;
}

bool sameSize(const Signature& a, const Signature& b) {
    return !a.empty() && !b.empty() && a.grey.size() == b.grey.size();
}

}  // namespace

Signature pageTurnSignature(const cv::Mat& frame, bool full) { return signatureOf(halved(frame), full); }

float changedPercent(const Signature& a, const Signature& b) {
    if (!sameSize(a, b))
        return 100.f;
    return changedShare(a.grey, b.grey);
}

PageTurnVerdict comparePageTurn(const Signature& still, const Signature& reference) {
    PageTurnVerdict v;
    if (!sameSize(still, reference) || still.colour.empty() || reference.colour.size() != still.colour.size()) {
        v.foreign = true;
        v.changed = 100.f;
        return v;
    }
    // Lay a shake of the whole picture back.
    const cv::Point2d shift = alignment(still.grey, reference.grey, kMaxShift);
    const cv::Mat refColour = shifted(reference.colour, shift);
    if (!still.detail.empty() && still.detail.size() == reference.detail.size()) {
        const double k = static_cast<double>(still.detail.cols) / still.grey.cols;
        v.changed = changedShare(still.detail, shifted(reference.detail, shift * k), kPrintChange);
    } else {
        v.changed = changedShare(still.grey, shifted(reference.grey, shift));
    }

    // Without the text: the brightest of each neighbourhood is the paper (or whatever covers it).
    cv::Mat envStill, envRef;
    cv::dilate(still.colour, envStill, square(5));
    cv::dilate(refColour, envRef, square(5));
    cv::Mat changed = outsideRange(envStill, envRef, 5, kEnvelopeChange);
    cv::morphologyEx(changed, changed, cv::MORPH_OPEN, square(3));  // edges moved by a shake

    // Where the reference shows no paper (table, cover, gutter), and a little into the paper.
    cv::Mat refGrey;
    cv::cvtColor(envRef, refGrey, cv::COLOR_BGR2GRAY);
    const double paper = percentile8(refGrey, 0.95);
    cv::Mat edge = refGrey < kPaperShare * paper;
    cv::dilate(edge, edge, square(9));

    // A change that reaches the edge of the pages or of the picture came from outside: a hand,
    // its arm or a lifted sheet. One inside the pages is new print.
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(changed, labels, stats, centroids, 8, CV_32S);
    const int minArea = std::max(20, static_cast<int>(still.grey.total() / 1000));
    std::vector<char> outside(static_cast<size_t>(n), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* l = labels.ptr<int>(y);
        const uchar* e = edge.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (l[x] > 0 && e[x])
                outside[static_cast<size_t>(l[x])] = 1;
    }
    for (int i = 1; i < n && !v.foreign; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < minArea)
            continue;
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const bool border = x == 0 || y == 0 || x + w == labels.cols || y + h == labels.rows;
        v.foreign = border || outside[static_cast<size_t>(i)];
    }
    return v;
}

void PageTurnDetector::restart(const Signature& sig, double timeMs) {
    m_reference = sig;
    m_before = {};
    m_anchor = sig;
    m_stillSince = timeMs;
    m_lastLook = timeMs;
    m_foreignSince = -1;
    m_moved = false;
}

PageTurnDetector::Result PageTurnDetector::test(const cv::Mat& frame, bool reset, double timeMs) {
    Result r;
    const cv::Mat half = halved(frame);
    if (reset || m_reference.empty()) {
        restart(signatureOf(half, true), timeMs);
        return r;
    }
    const Signature sig = signatureOf(half, false);
    if (sig.empty())
        return r;
    if (!sameSize(sig, m_reference)) {
        // The camera's size changed: start afresh from this picture.
        restart(signatureOf(half, true), timeMs);
        return r;
    }
    m_before = {};  // the capture reported last was taken
    if (moved(sig, timeMs, r))
        return r;
    if (timeMs - m_stillSince >= kStillMs) {
        // After a movement look at once, then again while something foreign lies there; at rest
        // now and then.
        const bool due = m_moved ? (m_foreignSince < 0 || timeMs - m_lastLook >= kRecheckMs)
                                 : timeMs - m_lastLook >= kRefreshMs;
        if (due) {
            m_lastLook = timeMs;
            const Signature still = signatureOf(half, true);
            const PageTurnVerdict v = comparePageTurn(still, m_reference);
            if (!v.foreign) {
                r.capture = m_moved && v.changed >= kChangedPercent;
                if (r.capture)
                    m_before = m_reference;
                m_reference = still;
                m_moved = false;
                m_foreignSince = -1;
            } else if (m_foreignSince < 0) {
                m_foreignSince = timeMs;
            } else if (timeMs - m_foreignSince >= kRebaseMs) {
                m_reference = still;
                m_moved = false;
                m_foreignSince = -1;
            }
        }
    }
    r.turning = m_moved;
    return r;
}

bool PageTurnDetector::moved(const Signature& sig, double timeMs, Result& r) {
    if (timeMs < m_stillSince)  // the clock went back: count the stillness from now
        m_stillSince = m_lastLook = timeMs;
    r.difference = changedPercent(sig, m_anchor);
    if (r.difference <= kMovingPercent)
        return false;
    m_anchor = sig;
    m_stillSince = timeMs;
    m_moved = true;
    m_foreignSince = -1;
    r.turning = true;
    return true;
}

PageTurnDetector::Result PageTurnDetector::hold(const cv::Mat& frame, double timeMs) {
    Result r;
    if (m_reference.empty())
        return r;
    const Signature sig = pageTurnSignature(frame);
    if (sig.empty())
        return r;
    if (!sameSize(sig, m_anchor)) {
        // The camera's size changed: nothing is taken; test starts afresh.
        r.turning = true;
        return r;
    }
    if (moved(sig, timeMs, r) && !m_before.empty()) {
        m_reference = m_before;
        m_before = {};
    }
    return r;
}

}  // namespace fs::folivue
