#pragma once
// Colour modes of a page: black and white, background removed, white paper with seal, and the
// saturation/contrast/sharpness adjustment. Plain functions on cv::Mat, safe on any thread.

#include <opencv2/core.hpp>

namespace fs::folivue {

// Black and white (8-bit, one channel, 0 or 255) of an 8-bit image with 1, 3 or 4 channels.
// The picture is first divided by the paper's own brightness, so shadows and uneven light turn
// white; a pixel is black when it is clearly darker than its neighbourhood of block x block
// pixels or dark in itself. Small marks stay black, bare paper stays white. block is made odd
// and at least 3. False for an empty or unsupported image.
bool blackWhite(const cv::Mat& src, cv::Mat& dst, int block);

// Background removed (8-bit BGR): the paper becomes white, ink and stamps keep their colour.
bool removeBackground(const cv::Mat& src, cv::Mat& dst);

// White paper with seal (8-bit BGR): red stamp ink keeps its colour, everything else becomes
// black on white.
bool whitePaperSeal(const cv::Mat& src, cv::Mat& dst);

// Saturation, contrast and sharpness in steps -3..+3 each, in place on an 8-bit image with 1, 3
// or 4 channels; (0, 0, 0) leaves the image untouched. scale is the size of the image relative
// to the picture it stands for (a preview at a quarter of the page's size passes 0.25), so that
// a preview sharpens and softens like the full page. Values outside -3..+3 are clamped.
bool adjustSaturationContrastSharpness(cv::Mat& img, int saturation, int contrast,
                                       int sharpness, double scale = 1.0);

}  // namespace fs::folivue
