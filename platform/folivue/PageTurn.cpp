#include "platform/folivue/PageTurn.h"

#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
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
// The colour picture changed where a channel left the range of its neighbourhood by this much.
constexpr int kColourChange = 30;
// The exposure is evened out in cells of a grid this many across, each within this factor of the
// whole picture's.
constexpr int kGainCells = 8;
constexpr double kCellGain = 1.12;
// A shake or nudge of the picture laid back before comparing, at most (signature pixels).
constexpr double kMaxShift = 8;
// The table reaches from the picture's rim over steps of at most this many grey levels in each
// channel between neighbouring pixels.
constexpr int kTableStep = 10;
// A change lies on the table when this many of its pixels do (a hand or arm covers far more; a
// page's edge blurred against the table, a few).
constexpr int kOnTable = 8;
// The book's rim is light where it is at least this part of the paper's level, and covered where
// it got darker by this many grey levels.
constexpr double kRimPaper = 0.55;
constexpr int kRimCover = 50;
// Nothing as bright as this part of the paper is the table: a table as light as the paper leaves
// only the picture's edge to tell a hand by.
constexpr double kTablePaper = 0.8;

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

// The median bin of log2(a / b) over a region's pixels (every step-th, only where mask is set when
// there is one) where b is not too dark to tell; -1 with too few.
int medianBin(const cv::Mat& a, const cv::Mat& b, const cv::Rect& r, int step, const cv::Mat& mask = {}) {
    const auto& bins = ratioBins();
    std::array<int, 256> hist{};
    int samples = 0;
    for (int y = r.y; y < r.y + r.height; y += step) {
        const uchar* pa = a.ptr<uchar>(y);
        const uchar* pb = b.ptr<uchar>(y);
        const uchar* pm = mask.empty() ? nullptr : mask.ptr<uchar>(y);
        for (int x = r.x; x < r.x + r.width; x += step)
            if (pb[x] >= 16 && (!pm || pm[x])) {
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
// what it covers, does not, as no cell strays far from the whole picture's median. steady, when
// given, is where nothing but the light can have changed (the table): the whole picture's
// exposure is taken there, as pages turned from light to dark would pull the median along.
cv::Mat gainField(const cv::Mat& a, const cv::Mat& b, const cv::Mat& steady) {
    const auto gainOf = [](int bin) { return std::exp2((bin - 128) / 64.0); };
    const cv::Rect whole(0, 0, a.cols, a.rows);
    int overall = steady.empty() ? -1 : medianBin(a, b, whole, 2, steady);
    if (overall < 0)
        overall = medianBin(a, b, whole, 2);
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
// the window. steady: see gainField.
cv::Mat outsideRange(const cv::Mat& a, const cv::Mat& b, int window, int margin, const cv::Mat& steady = {}) {
    std::vector<cv::Mat> pa, pb;
    cv::split(a, pa);
    cv::split(b, pb);
    cv::Mat out(a.size(), CV_8U, cv::Scalar(0));
    for (size_t c = 0; c < pa.size(); ++c) {
        const cv::Mat field = gainField(pa[c], pb[c], steady);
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

// The table the book lies on, in a picture of the book at rest: what joins the picture's rim
// by small steps of colour (the light falls off slowly across a table) and is darker than the
// paper. The book's rim (the page block's light edges, the cover) parts it from the pages, so
// that their pictures, however dark and wherever they run, never join it.
cv::Mat tableAround(const cv::Mat& bgr) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    const int paper = percentile8(grey, 0.95);
    // Filled by the flood fill with 255; 1 where paper stops it.
    cv::Mat mask(bgr.rows + 2, bgr.cols + 2, CV_8U, cv::Scalar(0));
    cv::Mat inner = mask(cv::Rect(1, 1, bgr.cols, bgr.rows));
    inner.setTo(1, grey >= kTablePaper * paper);
    const cv::Scalar step = cv::Scalar::all(kTableStep);
    const int flags = 4 | cv::FLOODFILL_MASK_ONLY | (255 << 8);
    auto fillFrom = [&](int x, int y) {
        if (inner.at<uchar>(y, x) == 0)
            cv::floodFill(bgr, mask, cv::Point(x, y), cv::Scalar(), nullptr, step, step, flags);
    };
    for (int x = 0; x < bgr.cols; ++x) {
        fillFrom(x, 0);
        fillFrom(x, bgr.rows - 1);
    }
    for (int y = 0; y < bgr.rows; ++y) {
        fillFrom(0, y);
        fillFrom(bgr.cols - 1, y);
    }
    return inner == 255;
}

// Pixels of the book's light rim (the page block's edges where they meet the table) that
// something darker covers in still: darker than the rim by a margin even at the brightest of
// their neighbourhood, so that a shake or a page's dark edge beside them does not count.
int rimCovered(const cv::Mat& still, const cv::Mat& reference, const cv::Mat& table) {
    cv::Mat rim;
    cv::dilate(table, rim, square(3));
    rim &= ~table;
    rim &= reference >= kRimPaper * percentile8(reference, 0.95);
    cv::Mat brightest;
    cv::dilate(still, brightest, square(3));
    cv::Mat drop;
    cv::subtract(reference, brightest, drop, cv::noArray(), CV_16S);
    return cv::countNonZero(rim & (drop > kRimCover));
}

// The column halfway across the book: the middle of what is not table along the picture's middle
// rows (the picture's middle without a table).
int bookMiddle(const cv::Mat& table) {
    const cv::Mat rows = table.rowRange(table.rows / 3, std::max(table.rows / 3 + 1, 2 * table.rows / 3));
    cv::Mat book;
    cv::reduce(rows == 0, book, 0, cv::REDUCE_AVG, CV_32S);
    int first = -1, last = -1;
    for (int x = 0; x < book.cols; ++x)
        if (book.at<int>(0, x) > 127) {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? table.cols / 2 : (first + last + 1) / 2;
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
    // Lay a shake of the whole picture back. New pages can pull the correlation of the whole
    // picture aside: the shift is kept only when it lays the book's surroundings better.
    cv::Mat table = tableAround(reference.colour);
    cv::Point2d shift = alignment(still.grey, reference.grey, kMaxShift);
    if (shift != cv::Point2d()) {
        cv::Mat around;
        cv::dilate(table, around, square(9));
        const auto misfit = [&](cv::Point2d s) {
            cv::Mat d;
            cv::absdiff(still.grey, shifted(reference.grey, s), d);
            return cv::mean(d, around)[0];
        };
        if (misfit(shift) < misfit(cv::Point2d()))
            table = shifted(table, shift) > 127;
        else
            shift = cv::Point2d();
    }
    const cv::Mat refColour = shifted(reference.colour, shift);
    const cv::Mat refGrey = shifted(reference.grey, shift);
    // A turn gives both pages other print: what changed on the half of the book that changed
    // least counts, twice (a page lifted or a hand at one page's edge changes one half only).
    const int spine = bookMiddle(table);
    const bool detailed = !still.detail.empty() && still.detail.size() == reference.detail.size();
    const double k = detailed ? static_cast<double>(still.detail.cols) / still.grey.cols : 1.0;
    cv::Mat steady = table;
    if (detailed)
        cv::resize(table, steady, still.detail.size(), 0, 0, cv::INTER_NEAREST);
    const cv::Mat print = detailed ? outsideRange(still.detail, shifted(reference.detail, shift * k), 3, kPrintChange, steady)
                                   : outsideRange(still.grey, refGrey, 3, kPixelChange, steady);
    const int split = std::clamp(cvRound(spine * k), 1, print.cols - 1);
    const int left = cv::countNonZero(print.colRange(0, split)), right = cv::countNonZero(print.colRange(split, print.cols));
    v.changed = 200.f * static_cast<float>(std::min(left, right)) / static_cast<float>(print.total());

    // What changed, print and pictures included, to its very edge.
    cv::Mat changed = outsideRange(still.colour, refColour, 3, kColourChange, table);
    cv::morphologyEx(changed, changed, cv::MORPH_OPEN, square(3));  // edges moved by a shake

    // A hand or arm comes from outside the book and stays joined to where it came from: a change
    // that reaches the picture's edge or the table around the book is one. New pages change the
    // picture only inside the book's rim, whatever their print and pictures.
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(changed, labels, stats, centroids, 8, CV_32S);
    const int minArea = std::max(20, static_cast<int>(still.grey.total() / 1000));
    // Counted on the table away from its edge: where the table's colour runs a little way into
    // the book (a page's corner, a shadow) a new page's change touches it, a hand lies far over it.
    cv::Mat open;
    cv::erode(table, open, square(5));
    std::vector<int> onTable(static_cast<size_t>(n), 0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* l = labels.ptr<int>(y);
        const uchar* e = open.ptr<uchar>(y);
        for (int x = 0; x < labels.cols; ++x)
            if (l[x] > 0 && e[x])
                ++onTable[static_cast<size_t>(l[x])];
    }
    for (int i = 1; i < n && !v.foreign; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < minArea)
            continue;
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const bool border = x == 0 || y == 0 || x + w == labels.cols || y + h == labels.rows;
        v.foreign = border || onTable[static_cast<size_t>(i)] >= kOnTable;
    }
    // A hand or sleeve as dark as the table still shows where it lies over the page block's light
    // edges round the pages; the pages' own print and pictures end inside them.
    if (!v.foreign)
        v.foreign = rimCovered(still.grey, refGrey, table) >= kOnTable;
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
    if (moved(sig, timeMs, r))
        takeBack();
    return r;
}

bool PageTurnDetector::clear(const cv::Mat& frame, double timeMs) {
    if (m_reference.empty())
        return true;
    const Signature still = pageTurnSignature(frame, true);
    if (still.empty())
        return true;
    if (sameSize(still, m_anchor) && !comparePageTurn(still, m_reference).foreign)
        return true;
    // Counted as a movement: the turn is reported again once the picture is at rest and clear.
    m_anchor = still;
    m_stillSince = timeMs;
    m_moved = true;
    m_foreignSince = -1;
    takeBack();
    return false;
}

void PageTurnDetector::takeBack() {
    if (m_before.empty())
        return;
    m_reference = m_before;
    m_before = {};
}

}  // namespace fs::folivue
