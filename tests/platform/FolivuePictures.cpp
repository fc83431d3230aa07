/*
 * Draws synthetic page pictures and measures how straight the text lines of a page are. The two
 * page builders first draw upright pages with textPage, keep them in the result's flat list, map
 * them onto a dark table and finish with unevenLight, so the printed truth stays free of shade and
 * noise. The curved spread is built backwards: each output pixel is traced through the Book
 * geometry to a point on a flat page. lineBend takes a page picture alone and needs none of the
 * geometry. No state is kept between calls, and the noise comes from a seed, so equal arguments
 * give equal pictures.
 */
#include "tests/platform/FolivuePictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace fs::test {

namespace {

const char* const kWords[] = {"the", "pages", "of", "a", "book", "lie", "flat", "when",
                              "scanned", "with", "care", "and", "light", "falls", "evenly",
                              "across", "every", "line", "printed", "here"};

// Bilinear sample. The clamp stops short of the last column and row so that x0 + 1 and y0 + 1 stay
// inside: with 100 columns x ends at 98.999, which reads columns 98 and 99. The image must be at
// least 2 by 2.
cv::Vec3b sampleBgr(const cv::Mat& img, double x, double y) {
    x = std::clamp(x, 0.0, img.cols - 1.001);
    y = std::clamp(y, 0.0, img.rows - 1.001);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const double fx = x - x0, fy = y - y0;
    cv::Vec3b out;
    for (int c = 0; c < 3; ++c) {
        const double a = img.at<cv::Vec3b>(y0, x0)[c] * (1 - fx) + img.at<cv::Vec3b>(y0, x0 + 1)[c] * fx;
        const double b = img.at<cv::Vec3b>(y0 + 1, x0)[c] * (1 - fx) + img.at<cv::Vec3b>(y0 + 1, x0 + 1)[c] * fx;
        out[c] = cv::saturate_cast<uchar>(a * (1 - fy) + b * fy);
    }
    return out;
}

}  // namespace

cv::Mat textPage(cv::Size size, int lines, cv::Scalar paper, cv::Scalar ink, cv::Mat* textMask) {
    cv::Mat page(size, CV_8UC3, paper);
    cv::Mat mask(size, CV_8UC1, cv::Scalar(0));
    const int margin = size.width / 10;
    const int top = size.height / 10;
    // With a height of 1600 and 12 lines the step is 1280 / 12 = 106.7, and the first baseline
    // lies at 160 + 80 = 240. Glyph size and stroke width scale with it.
    const double lineStep = (size.height - 2.0 * top) / std::max(1, lines);
    const double fontScale = lineStep / 40.0;
    const int thick = std::max(1, static_cast<int>(lineStep / 14));
    unsigned w = 3;
    for (int l = 0; l < lines; ++l) {
        const int y = static_cast<int>(top + (l + 0.75) * lineStep);
        int x = margin;
        while (true) {
            // The counter moves on even for a word that then does not fit, so that word is skipped
            // and the next line starts with the one after it.
            const std::string word = kWords[w++ % 20];
            int base = 0;
            const cv::Size ts = cv::getTextSize(word, cv::FONT_HERSHEY_SIMPLEX, fontScale, thick, &base);
            if (x + ts.width > size.width - margin)
                break;
            cv::putText(mask, word, cv::Point(x, y), cv::FONT_HERSHEY_SIMPLEX, fontScale, cv::Scalar(255), thick,
                        cv::LINE_AA);
            x += ts.width + ts.height;
        }
    }
    cv::Mat inkLayer(size, CV_8UC3, ink);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // The mask's antialiased edge values serve as ink coverage, so glyph borders blend
            // into the paper.
            const double a = mask.at<uchar>(y, x) / 255.0;
            if (a > 0) {
                cv::Vec3b& p = page.at<cv::Vec3b>(y, x);
                for (int c = 0; c < 3; ++c)
                    p[c] = cv::saturate_cast<uchar>(p[c] * (1 - a) + ink[c] * a);
            }
        }
    if (textMask)
        *textMask = mask > 128;
    return page;
}

void unevenLight(cv::Mat& img, double low, double sigma, unsigned seed) {
    const double diag = std::hypot(img.cols, img.rows);
    cv::Mat noise(img.size(), CV_32FC(img.channels()));
    cv::RNG rng(seed);
    // Each channel of each pixel gets its own noise value.
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat f;
    img.convertTo(f, CV_32F);
    for (int y = 0; y < img.rows; ++y) {
        float* p = f.ptr<float>(y);
        const float* n = noise.ptr<float>(y);
        for (int x = 0; x < img.cols; ++x) {
            // The gain is 1 at the top-left pixel and nearly low at the opposite corner. Noise is
            // added after the gain, so dark areas are as noisy as bright ones.
            const double g = 1.0 - (1.0 - low) * std::hypot(x, y) / diag;
            for (int c = 0; c < img.channels(); ++c)
                p[x * img.channels() + c] = static_cast<float>(p[x * img.channels() + c] * g + n[x * img.channels() + c]);
        }
    }
    // Values stay in float until here; the conversion rounds and saturates once.
    f.convertTo(img, img.type());
}

namespace {

// Cross-section of the open book, the same on both sides of the spine, seen by a camera at height
// D above the table. X is the horizontal distance from the spine; s0 is the pixels per unit at
// height zero. Z must stay below D.
struct Book {
    double W = 148, H = 210, D = 450, h = 0, zBase = 10;
    double s0 = 1;
    std::vector<double> arc;  // arc length at X = i * step
    double step = 0.05;
    // The page climbs steeply from the gutter, reaching 63 % of the rise at X = 0.08 W, then sinks
    // towards the outer edge, where 55 % of h is left.
    double Z(double X) const {
        const double t = std::max(0.0, X) / W;
        return zBase + h * (1.0 - std::exp(-t / 0.08)) * (1.0 - 0.45 * t * t);
    }
    // Perspective: higher paper is nearer the camera and looks larger. q gives the picture
    // distance from the spine, k the pixels per unit at that X.
    double q(double X) const { return s0 * D * X / (D - Z(X)); }
    double k(double X) const { return s0 * D / (D - Z(X)); }
};

}  // namespace

SpreadPicture curvedSpread(cv::Size size, double curl, double tiltDeg, bool fingers, int textLines) {
    Book b;
    b.h = curl * b.W;
    // Fits both pages plus a border into 90 % of the picture; the 1.06 leaves room for the
    // magnification of raised paper.
    b.s0 = 0.9 * std::min(size.width / (2 * (b.W + 10) * 1.06), size.height / ((b.H + 16) * 1.06));
    // Flat pages are drawn at the scale seen at the gutter: a 1200 by 900 picture gives about 3.3
    // pixels per unit and pages of 488 by 692.
    const double ppm = b.s0 * b.D / (b.D - b.zBase);
    SpreadPicture out;
    out.pageAspect = b.W / b.H;
    const cv::Size pageSize(static_cast<int>(b.W * ppm), static_cast<int>(b.H * ppm));
    out.flat.push_back(textPage(pageSize, textLines));
    out.flat.push_back(textPage(pageSize, textLines, {225, 235, 240}));

    // X of a distance from the spine in the picture, by table; arc length by table.
    const int n = static_cast<int>((b.W + 12) / b.step) + 2;
    // Arc length is never shorter than X, so the page and its cover border end before the tables
    // do. The search below needs qs ascending, which holds while the curl is small against D.
    std::vector<double> qs(static_cast<size_t>(n)), arc(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double X = i * b.step;
        qs[static_cast<size_t>(i)] = b.q(X);
        if (i > 0) {
            const double dz = b.Z(X) - b.Z(X - b.step);
            arc[static_cast<size_t>(i)] = arc[static_cast<size_t>(i - 1)] + std::hypot(b.step, dz);
        }
    }
    const double a = tiltDeg * CV_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = size.width / 2.0, cy = size.height / 2.0;
    cv::Mat img(size, CV_8UC3, cv::Scalar(40, 38, 36));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Undo the book's turn (counter-clockwise on screen by tiltDeg).
            const double dx = x - cx, dy = y - cy;
            const double xr = c * dx - s * dy, yr = s * dx + c * dy;
            const double qa = std::abs(xr);
            const auto it = std::lower_bound(qs.begin(), qs.end(), qa);
            if (it == qs.end())
                continue;
            // At the spine the search returns entry 0, so the index is raised to 1 to keep i - 1
            // valid. A distance halfway between entries 3 and 4 gives i = 4, t = 0.5 and X = 3.5 *
            // 0.05 = 0.175.
            const size_t i = static_cast<size_t>(std::max<long>(1, it - qs.begin()));
            const double t = (qa - qs[i - 1]) / std::max(1e-9, qs[i] - qs[i - 1]);
            const double X = (static_cast<double>(i) - 1 + t) * b.step;
            // Dividing by the local scale is what bends the text lines: raised paper spreads
            // further from the middle row.
            const double Y = yr / b.k(X) + b.H / 2;
            const double u = arc[i - 1] + (arc[i] - arc[i - 1]) * t;  // the page ends at u = W
            if (u > b.W + 5 || Y < -5 || Y > b.H + 5)
                continue;
            if (u > b.W || Y < 0 || Y > b.H) {
                img.at<cv::Vec3b>(y, x) = cv::Vec3b(30, 35, 75);  // the cover
                continue;
            }
            const bool right = xr >= 0;
            // Arc length runs outwards from the spine, which is the right page's left edge but the
            // left page's right edge, hence the mirrored W - u.
            const double fx = (right ? u : b.W - u) * ppm, fy = Y * ppm;
            cv::Vec3b p = sampleBgr(out.flat[right ? 1 : 0], fx, fy);
            // Gutter shadow: 0.7 at the spine, 0.89 at X = 6, almost 1 by X = 30.
            const double shade = 0.7 + 0.3 * (1.0 - std::exp(-X / 6.0));
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = cv::saturate_cast<uchar>(p[ch] * shade);
            img.at<cv::Vec3b>(y, x) = p;
        }
    if (fingers) {
        for (int side = -1; side <= 1; side += 2) {
            const double X = b.W - 6;
            for (int f = 0; f < 3; ++f) {
                const double Y = b.H * (0.62 + 0.05 * f);
                const double xr = side * b.q(X), yr = (Y - b.H / 2) * b.k(X);
                // The inverse of the turn undone above, so the fingers follow the book. The
                // ellipse angle is negated because OpenCV turns it clockwise on screen.
                const cv::Point2d centre(cx + c * xr + s * yr, cy - s * xr + c * yr);
                cv::ellipse(img, centre, cv::Size2d(12 * b.s0, 3.2 * b.s0), -tiltDeg, 0, 360,
                            cv::Scalar(120, 150, 205), cv::FILLED, cv::LINE_AA);
            }
        }
    }
    unevenLight(img, 0.85, 2.0);
    out.image = img;
    return out;
}

SpreadPicture flatPage(cv::Size size, double tiltDeg) {
    SpreadPicture out;
    const double W = 148, H = 210;
    const double ppm = 0.8 * std::min(size.width / W, size.height / H);
    out.pageAspect = W / H;
    out.flat.push_back(textPage(cv::Size(static_cast<int>(W * ppm), static_cast<int>(H * ppm)), 16));
    cv::Mat img(size, CV_8UC3, cv::Scalar(40, 38, 36));
    const cv::Mat& page = out.flat[0];
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(page.cols / 2.f, page.rows / 2.f), tiltDeg, 1.0);
    // The rotation is about the page's own centre; these shifts then move that centre to the
    // picture's.
    m.at<double>(0, 2) += (size.width - page.cols) / 2.0;
    m.at<double>(1, 2) += (size.height - page.rows) / 2.0;
    // The transparent border leaves the table colour wherever no page pixel lands, so img must
    // already be filled at its final size.
    cv::warpAffine(page, img, m, size, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    unevenLight(img, 0.85, 2.0);
    out.image = img;
    return out;
}

double lineBend(const cv::Mat& page) {
    cv::Mat grey, bw;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, bw, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const int xa = page.cols / 10, xb = page.cols * 9 / 10;
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = 0; y < bw.rows; ++y) {
        // Only the middle 80 % of the width counts. On a page 1000 wide a row needs more than 8
        // inked pixels of 800.
        const bool ink = cv::countNonZero(bw.row(y).colRange(xa, xb)) > 0.01 * (xb - xa);
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            if (y - start >= 3)
                bands.emplace_back(start, y);
            start = -1;
        }
    }
    // Lines bent so far that their rows overlap merge into one band and lower this count. A miss
    // fails the calling test but the measurement goes on.
    EXPECT_GE(bands.size(), 8u);
    double worst = 0;
    for (const auto& [ya, yb] : bands) {
        double lo = 1e9, hi = -1e9;
        for (int k = 0; k < 5; ++k) {
            const int x0 = xa + (xb - xa) * k / 5, x1 = xa + (xb - xa) * (k + 1) / 5;
            const cv::Mat part = bw(cv::Range(ya, yb), cv::Range(x0, x1));
            const cv::Moments m = cv::moments(part, true);
            // A strip with too little ink has no reliable centre. If all five are skipped, hi
            // stays below lo and the band is ignored.
            if (m.m00 < 0.1 * (x1 - x0))
                continue;
            const double cy = ya + m.m01 / m.m00;
            lo = std::min(lo, cy);
            hi = std::max(hi, cy);
        }
        if (hi >= lo)
            worst = std::max(worst, hi - lo);
    }
    // Centres from 200 to 203 on a page 1000 high give 0.003. Straight text rarely scores exactly
    // 0, since the strips hold different letters.
    return worst / page.rows;
}

}  // namespace fs::test
