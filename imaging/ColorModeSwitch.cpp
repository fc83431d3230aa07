/*
 * Converts page images between colour modes and judges whether a page is blank, with OpenCV for
 * grey and resizing and Folivue for the other conversions. SwitchMode reads a file, shrinks a
 * large picture, runs ConvertImage, then restores the size or lowers the resolution, and writes to
 * the same path. The functions in fs turn stored settings into a mode and a ready converter.
 */
#include "imaging/ColorModeSwitch.h"

#include "config/SettingValues.h"
#include "imaging/PageImageFile.h"
#include "platform/folivue/Folivue.h"

#include <opencv2/imgproc.hpp>

namespace {

constexpr long long kShrinkToHalf = 20'000'000;
constexpr long long kShrinkToThreeQuarters = 15'000'000;
// The black and white the blank-page test looks at, and the part of ink that is still blank.
constexpr int kBlankBlock = 35;
constexpr double kBlankInk = 0.001;

}  // namespace

// Leaves m_nBlock odd and at least 3, so that a block has a centre pixel: 2 becomes 3 and 100
// becomes 101.
CColorModeSwitch::CColorModeSwitch(int nBlock) {
    if (nBlock == 1)
        nBlock = 3;
    else if (nBlock <= 0 || nBlock > 100)
        nBlock = 21;
    else if (nBlock % 2 == 0)
        nBlock += 1;
    m_nBlock = nBlock;
}

cv::Size CColorModeSwitch::WorkingSize(cv::Size size) {
    const long long pixels = static_cast<long long>(size.width) * size.height;
    // Strictly above the limit. Dividing by 4 first makes each side even: 5001 by 4001 becomes
    // 2500 by 2000.
    if (pixels > kShrinkToHalf)
        return {size.width / 4 * 2, size.height / 4 * 2};
    if (pixels > kShrinkToThreeQuarters)
        return {size.width / 4 * 3, size.height / 4 * 3};
    return size;
}

int CColorModeSwitch::ConvertImage(const cv::Mat& src, cv::Mat& dst, int mode) const {
    if (src.empty() || mode < kColorModeGray || mode > kColorModeWhitePaperSeal)
        return -1;
    switch (mode) {
    case kColorModeGray:
        cv::cvtColor(src, dst, cv::COLOR_BGR2GRAY);
        return 0;
    case kColorModeRemoveBG:
        return Folivue_DelBackground(src, dst) == 0 ? 0 : -1;
    case kColorModeBW:
        return Folivue_bw(src, dst, m_nBlock) == 0 ? 0 : -1;
    default:
        return Folivue_bzyz(src, dst) == 0 ? 0 : -1;
    }
}

int CColorModeSwitch::SwitchMode(const QString& path, int mode, int nRestore) const {
    if (path.isEmpty())
        return -2;
    cv::Mat bgr;
    double dpiX = 96, dpiY = 96;
    // The mode is tested first, so a wrong one never reads the file.
    if (mode < kColorModeGray || mode > kColorModeWhitePaperSeal ||
        !fs::pagefile::readBgr(path, bgr, &dpiX, &dpiY))
        return -1;
    const cv::Size original = bgr.size();
    const cv::Size working = WorkingSize(original);
    if (working != original) {
        cv::Mat small;
        cv::resize(bgr, small, working, 0, 0, cv::INTER_AREA);
        bgr = small;
    }
    cv::Mat out;
    if (ConvertImage(bgr, out, mode) != 0)
        return -1;
    if (out.size() != original) {
        if (nRestore == 2) {
            cv::Mat full;
            cv::resize(out, full, original, 0, 0, cv::INTER_LINEAR);
            // Black and white stays black and white at any size.
            if (mode == kColorModeBW)
                cv::threshold(full, full, 127, 255, cv::THRESH_BINARY);
            out = full;
        } else {
            // Fewer pixels on the same paper: 5001 columns at 300 dpi shrunk to 2500 leave about
            // 150 dpi.
            dpiX *= static_cast<double>(out.cols) / original.width;
            dpiY *= static_cast<double>(out.rows) / original.height;
        }
    }
    return fs::pagefile::writeImage(path, out, dpiX, dpiY) ? 0 : -1;
}

bool IsBlankImage(const cv::Mat& image) {
    if (image.empty())
        return false;
    cv::Mat bw;
    if (Folivue_bw(image, bw, kBlankBlock) != 0 || bw.empty())
        return false;
    const double pixels = static_cast<double>(bw.total());
    // countNonZero counts the paper, so ink is what remains. Of 1,000,000 pixels, 999 of ink still
    // make a blank page and 1000 do not.
    const double ink = pixels - cv::countNonZero(bw >= 128);
    return static_cast<float>(ink / pixels) < static_cast<float>(kBlankInk);
}

bool IsBlankPage(const QString& path) {
    cv::Mat bgr;
    return fs::pagefile::readBgr(path, bgr) && IsBlankImage(bgr);
}

namespace fs {

int ColorModeFromRadio(int radio) {
    switch (radio) {
    case 0: return kColorModeColor;
    case 1: return kColorModeGray;
    case 2: return kColorModeBW;
    case 3: return kColorModeRemoveBG;
    case 4: return kColorModeWhitePaperSeal;
    default: return -1;
    }
}

int BlockFromThresholdSetting(const QString& threshold) {
    const int value = decimalValue(threshold);
    // Stays within 1 to 100, so the fallback to 21 in the constructor is not reached from here;
    // even values still gain 1 there.
    return value < 1 || value > 100 ? 51 : value;
}

CColorModeSwitch SwitchForMode(int mode, const QString& thresholdSetting) {
    if (mode == kColorModeBW)
        return CColorModeSwitch(BlockFromThresholdSetting(thresholdSetting));
    return CColorModeSwitch();
}

}  // namespace fs
