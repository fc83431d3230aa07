#pragma once
// Page-turn detection on live frames: a page that has come to rest after a turn is reported
// once; nothing is reported while something moves.

#include <opencv2/core.hpp>

namespace fs::folivue {

class PageTurnDetector {
public:
    struct Result {
        bool capture = false;   // a turned page has come to rest: take a picture now
        bool turning = false;   // something moves in the picture
        float difference = 0;   // changed part of the picture since the last frame, percent
    };

    // One test on the next frame (8-bit, 1, 3 or 4 channels). reset re-bases: the frame (or the
    // next one, when frame is empty) becomes the page already captured. An empty frame without
    // reset changes nothing.
    Result test(const cv::Mat& frame, bool reset);

    // Frames in a row without movement before a changed page counts as at rest.
    static constexpr int kStableFrames = 4;
    // A frame moves when this percentage of it changed since the previous frame.
    static constexpr float kMovingPercent = 0.8f;
    // A page counts as another page when this percentage differs from the base.
    static constexpr float kChangedPercent = 2.5f;

private:
    cv::Mat m_base;      // the page last captured (or the one at the reset)
    cv::Mat m_prev;      // the previous frame
    int m_stable = 0;    // frames in a row without movement
    bool m_moved = false;  // something moved since the base was taken
};

// Small grey copy of a frame, as the detector compares them.
cv::Mat pageTurnSignature(const cv::Mat& frame);

// Percentage of the pixels that differ clearly between two signatures, after evening out a
// change of overall brightness (the camera's exposure follows a hand).
float changedPercent(const cv::Mat& a, const cv::Mat& b);

}  // namespace fs::folivue
