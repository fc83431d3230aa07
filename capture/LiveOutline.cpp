/*
 * Searches camera frames for document outlines on a thread of its own. Offer() copies a frame in,
 * sets m_busy and wakes Run(), which searches it and publishes the result for Latest(). m_mutex
 * guards the shared state, while m_busy reserves m_input for the search, so the slow part runs
 * unlocked.
 */
#include "capture/LiveOutline.h"

#include <array>

namespace fs::camera {

bool LiveOutline::Offer(const cv::Mat& frame, int mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (mode == 0) {
        m_result.documents.clear();
        return false;
    }
    if (m_busy || frame.empty())
        return false;
    if (!m_thread.joinable()) {
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
    }
    frame.copyTo(m_input);  // the search thread does not hold it now
    m_mode = mode;
    m_busy = true;
    m_wake.notify_all();
    return true;
}

Outline LiveOutline::Latest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_result;
}

void LiveOutline::Stop() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        // The thread is moved out and joined after the lock is released, because Run() needs the
        // lock to finish; joining under it would deadlock.
        t = std::move(m_thread);
    }
    if (t.joinable())
        t.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A frame taken but not searched is dropped here. Were m_busy left set, Offer() would refuse
    // every later frame.
    m_busy = false;
}

void LiveOutline::Run() {
    const DeskewEngine engine;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_busy; });
        if (m_stop)
            return;
        const int mode = m_mode;
        // The input is ours until m_busy is cleared: search it without the lock.
        lock.unlock();
        std::vector<DeskewCorners> found;
        if (mode == 2) {
            constexpr int n = DeskewEngine::kMaxDocuments;
            std::array<int, n> flags{};
            std::array<float, n> angles{};
            std::array<DeskewCorners, n> corners{};
            std::array<WinRect, n> boxes{};
            int count = 0;
            if (engine.multiAutoRotate(m_input, count, flags, angles, corners, boxes, 2) == DeskewEngine::kFound)
                found.assign(corners.begin(), corners.begin() + count);
        } else {
            float angle = 0;
            DeskewCorners corners{};
            WinRect box;
            if (engine.auto_rotate(m_input, angle, corners, box, 0) == DeskewEngine::kFound)
                found.push_back(corners);
        }
        lock.lock();
        // Size and corners change under one lock, so Latest() does not pair corners with another
        // frame's size.
        m_result.frameSize = QSize(m_input.cols, m_input.rows);
        m_result.documents = std::move(found);
        ++m_result.searches;
        m_busy = false;
    }
}

}  // namespace fs::camera
