#include "platform/folivue/ColorModes.h"

#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fs::folivue {

namespace {

// How much darker than its neighbourhood a pixel must be to count as ink, after the paper has
// been brought to 255; bare paper's grain stays well inside it.
constexpr int kLocalContrast = 12;
// Above this (paper at 255) a pixel is never ink: faint show-through and grain.
constexpr int kInkCeiling = 225;
// Below this a pixel is ink whatever its neighbourhood: solid strokes wider than the block.
constexpr int kSolidInk = 100;

// The block the white-paper-with-seal mode uses for its black and white.
constexpr int kSealModeBlock = 51;

// Each pixel divided by the paper's own brightness there (paper -> 255).
cv::Mat normalisedGrey(const cv::Mat& grey) {
    cv::Mat norm;
    cv::divide(grey, paperLevel(grey), norm, 255.0);
    return norm;
}

cv::Mat normalisedColour(const cv::Mat& bgr) {
    cv::Mat norm;
    cv::divide(bgr, paperColour(bgr), norm, 255.0);
    return norm;
}

}  // namespace

bool blackWhite(const cv::Mat& src, cv::Mat& dst, int block) {
    if (src.empty() || src.depth() != CV_8U)
        return false;
    const cv::Mat grey = toGrey(src);
    if (grey.empty())
        return false;
    block = std::max(block, 3) | 1;
    const cv::Mat norm = normalisedGrey(grey);
    cv::Mat mean;
    cv::blur(norm, mean, cv::Size(block, block), cv::Point(-1, -1), cv::BORDER_REPLICATE);

    cv::Mat out(grey.size(), CV_8UC1);
    for (int y = 0; y < norm.rows; ++y) {
        const uchar* n = norm.ptr<uchar>(y);
        const uchar* m = mean.ptr<uchar>(y);
        uchar* o = out.ptr<uchar>(y);
        for (int x = 0; x < norm.cols; ++x) {
            const bool ink = (n[x] + kLocalContrast < m[x] && n[x] < kInkCeiling) || n[x] < kSolidInk;
            o[x] = ink ? 0 : 255;
        }
    }
    dst = out;
    return true;
}

bool removeBackground(const cv::Mat& src, cv::Mat& dst) {
    cv::Mat bgr;
    if (!toBgr(src, bgr))
        return false;
    const cv::Mat norm = normalisedColour(bgr);
    // Near-white, colourless pixels are paper: ramp them to pure white.
    constexpr float kLo = 200.f, kHi = 238.f;
    cv::Mat out(norm.size(), CV_8UC3);
    for (int y = 0; y < norm.rows; ++y) {
        const cv::Vec3b* n = norm.ptr<cv::Vec3b>(y);
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < norm.cols; ++x) {
            const cv::Vec3b p = n[x];
            const int hi = std::max({p[0], p[1], p[2]});
            const int lo = std::min({p[0], p[1], p[2]});
            const float lum = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
            float t = std::clamp((lum - kLo) / (kHi - kLo), 0.f, 1.f);
            t *= std::clamp(1.f - (static_cast<float>(hi - lo) - 24.f) / 32.f, 0.f, 1.f);
            for (int c = 0; c < 3; ++c)
                o[x][c] = cv::saturate_cast<uchar>(p[c] + (255.f - p[c]) * t);
        }
    }
    dst = out;
    return true;
}

bool whitePaperSeal(const cv::Mat& src, cv::Mat& dst) {
    cv::Mat bgr;
    if (!toBgr(src, bgr))
        return false;
    cv::Mat bw;
    if (!blackWhite(bgr, bw, kSealModeBlock))
        return false;
    cv::Mat clean;
    removeBackground(bgr, clean);
    cv::Mat hsv;
    cv::cvtColor(clean, hsv, cv::COLOR_BGR2HSV);  // hue 0..180

    // Stamp ink: red hue, clearly coloured. The core is strict; its rim may be paler.
    cv::Mat core(hsv.size(), CV_8UC1), loose(hsv.size(), CV_8UC1);
    for (int y = 0; y < hsv.rows; ++y) {
        const cv::Vec3b* h = hsv.ptr<cv::Vec3b>(y);
        uchar* c = core.ptr<uchar>(y);
        uchar* l = loose.ptr<uchar>(y);
        for (int x = 0; x < hsv.cols; ++x) {
            const int hue = h[x][0], sat = h[x][1], val = h[x][2];
            const bool red = hue <= 12 || hue >= 160;
            c[x] = (red && sat >= 80 && val >= 70) ? 255 : 0;
            l[x] = (red && sat >= 36 && val >= 60) ? 255 : 0;
        }
    }
    cv::Mat seal;
    cv::dilate(core, seal, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    seal &= loose;

    cv::Mat out(bgr.size(), CV_8UC3, cv::Scalar::all(255));
    out.setTo(cv::Scalar::all(0), bw == 0);
    clean.copyTo(out, seal);
    dst = out;
    return true;
}

bool adjustSaturationContrastSharpness(cv::Mat& img, int saturation, int contrast,
                                       int sharpness, double scale) {
    if (img.empty() || img.depth() != CV_8U || img.channels() == 2 || img.channels() > 4)
        return false;
    saturation = std::clamp(saturation, -3, 3);
    contrast = std::clamp(contrast, -3, 3);
    sharpness = std::clamp(sharpness, -3, 3);
    if (saturation == 0 && contrast == 0 && sharpness == 0)
        return true;
    if (!(scale > 0))
        scale = 1.0;

    // Work on the colour channels; an alpha channel is kept as it is.
    cv::Mat colour, alpha;
    if (img.channels() == 4) {
        std::vector<cv::Mat> ch;
        cv::split(img, ch);
        alpha = ch[3];
        ch.pop_back();
        cv::merge(ch, colour);
    } else {
        colour = img.clone();
    }

    if (saturation != 0 && colour.channels() == 3) {
        const float f = 1.f + 0.3f * static_cast<float>(saturation);
        for (int y = 0; y < colour.rows; ++y) {
            cv::Vec3b* p = colour.ptr<cv::Vec3b>(y);
            for (int x = 0; x < colour.cols; ++x) {
                const float l = 0.114f * p[x][0] + 0.587f * p[x][1] + 0.299f * p[x][2];
                for (int c = 0; c < 3; ++c)
                    p[x][c] = cv::saturate_cast<uchar>(l + f * (p[x][c] - l));
            }
        }
    }
    if (contrast != 0) {
        const double f = std::pow(1.25, contrast);
        cv::Mat lut(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            lut.at<uchar>(v) = cv::saturate_cast<uchar>((v - 128.0) * f + 128.0);
        cv::LUT(colour, lut, colour);
    }
    if (sharpness > 0) {
        const double sigma = std::max(0.5, 1.5 * scale);
        cv::Mat blurred;
        cv::GaussianBlur(colour, blurred, cv::Size(0, 0), sigma);
        const double amount = 0.4 * sharpness;
        cv::addWeighted(colour, 1.0 + amount, blurred, -amount, 0.0, colour);
    } else if (sharpness < 0) {
        const double sigma = std::max(0.3, 0.7 * -sharpness * scale);
        cv::GaussianBlur(colour, colour, cv::Size(0, 0), sigma);
    }

    if (!alpha.empty()) {
        std::vector<cv::Mat> ch;
        cv::split(colour, ch);
        ch.push_back(alpha);
        cv::merge(ch, img);
    } else {
        colour.copyTo(img);
    }
    return true;
}

}  // namespace fs::folivue
