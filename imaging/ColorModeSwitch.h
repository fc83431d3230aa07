#pragma once
// CColorModeSwitch: converts a page image file in place into a colour mode (grey, background
// removed, black and white, white paper with seal); and the blank-page test. Plain code on
// files and cv::Mat, safe on any thread.

#include "imaging/PageTypes.h"

#include <QString>
#include <opencv2/core.hpp>

class CColorModeSwitch {
public:
    // The black-and-white block of 51 pixels.
    CColorModeSwitch() = default;
    // A block made usable: 1 becomes 3, 0 or less and above 100 become 21, even values get 1
    // added.
    explicit CColorModeSwitch(int nBlock);

    // Converts the file at path into mode (kColorModeGray .. kColorModeWhitePaperSeal): 0 done,
    // -1 the file could not be read, the mode is none of those or the result could not be
    // written (the file is then as it was), -2 an empty path. Pictures above 15,000,000 pixels
    // are converted at three quarters of each side, above 20,000,000 at half; nRestore 2 brings
    // the result back to the file's own size, any other value leaves it smaller (its resolution
    // then drops with it, so the page keeps its printed size).
    int SwitchMode(const QString& path, int mode, int nRestore) const;

    // dst becomes src (8-bit BGR) in mode: one channel for grey and black and white, three
    // otherwise. 0, or -1 for a mode outside 1 to 4, an empty source or a failed conversion.
    int ConvertImage(const cv::Mat& src, cv::Mat& dst, int mode) const;

    int GetBlock() const { return m_nBlock; }

    // The size a picture is converted at (the whole size up to 15,000,000 pixels).
    static cv::Size WorkingSize(cv::Size size);

private:
    int m_nBlock = 51;
};

// A page is blank when less than 0.1 % of it is ink in its black and white (block 35). An empty
// image is not blank.
bool IsBlankImage(const cv::Mat& image);
// The same of an image file; a file that cannot be read is not blank.
bool IsBlankPage(const QString& path);

namespace fs {

// The capture settings' colour radio (0 colour, 1 grey, 2 black and white, 3 background removed,
// 4 seal) as an ImgColorMode; -1 for any other value.
int ColorModeFromRadio(int radio);

// The black-and-white block a threshold setting asks for: its decimal value, 51 when that lies
// outside 1 to 100.
int BlockFromThresholdSetting(const QString& threshold);

// The switch a page's conversion into mode uses: for black and white the threshold setting's
// block, the default otherwise.
CColorModeSwitch SwitchForMode(int mode, const QString& thresholdSetting);

}  // namespace fs
