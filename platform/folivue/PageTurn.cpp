#include "platform/folivue/PageTurn.h"

#include "platform/folivue/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace fs::folivue {

namespace {

constexpr int kSignatureWidth = 320;
constexpr int kPixelChange = 28;  // grey levels

}  // namespace

cv::Mat pageTurnSignature(const cv::Mat& frame) {
    if (frame.empty() || frame.depth() != CV_8U)
        return {};
    const cv::Mat grey = toGrey(frame);
    if (grey.empty())
        return {};
    const double s = static_cast<double>(kSignatureWidth) / grey.cols;
    cv::Mat small;
    cv::resize(grey, small, cv::Size(kSignatureWidth, std::max(1, cvRound(grey.rows * s))), 0, 0,
               cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(3, 3), 0);
    return small;
}

float changedPercent(const cv::Mat& a, const cv::Mat& b) {
    if (a.empty() || b.empty() || a.size() != b.size())
        return 100.f;
    const double ma = cv::mean(a)[0], mb = cv::mean(b)[0];
    cv::Mat bb;
    b.convertTo(bb, CV_8U, mb > 1 ? ma / mb : 1.0);
    cv::Mat diff;
    cv::absdiff(a, bb, diff);
    const int changed = cv::countNonZero(diff > kPixelChange);
    return 100.f * static_cast<float>(changed) / static_cast<float>(a.total());
}

PageTurnDetector::Result PageTurnDetector::test(const cv::Mat& frame, bool reset) {
    Result r;
    const cv::Mat sig = pageTurnSignature(frame);
    if (reset) {
        m_base = sig;
        m_prev = sig;
        m_stable = 0;
        m_moved = false;
        return r;
    }
    if (sig.empty())
        return r;
    if (m_base.empty() || m_base.size() != sig.size()) {
        // First frame, or the camera's size changed: start afresh from this picture.
        m_base = sig;
        m_prev = sig;
        m_stable = 0;
        m_moved = false;
        return r;
    }
    r.difference = changedPercent(sig, m_prev);
    m_prev = sig;
    if (r.difference > kMovingPercent) {
        r.turning = true;
        m_stable = 0;
        m_moved = true;
        return r;
    }
    ++m_stable;
    if (m_moved && m_stable >= kStableFrames) {
        if (changedPercent(sig, m_base) > kChangedPercent) {
            r.capture = true;
            m_base = sig;
        }
        // Either a new page lies still (captured) or a hand came and went: wait for the next
        // movement either way.
        m_moved = false;
    }
    return r;
}

}  // namespace fs::folivue
