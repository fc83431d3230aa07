#pragma once
// The live deskew outline: the documents found on the camera's picture, searched on a thread of
// its own from the newest frame it can take, so that the preview never waits for the search.
// While a search runs, frames offered are passed over; the last outline found stays until the
// next search ends.

#include "imaging/DeskewEngine.h"

#include <QSize>

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace fs::camera {

struct Outline {
    QSize frameSize;                        // the picture the corners are in
    std::vector<DeskewCorners> documents;   // corners in that picture's pixels
    long searches = 0;                      // searches finished so far
};

class LiveOutline {
public:
    LiveOutline() = default;
    ~LiveOutline() { Stop(); }
    LiveOutline(const LiveOutline&) = delete;
    LiveOutline& operator=(const LiveOutline&) = delete;

    // Frame thread. mode 1 searches one document, 2 several; 0 forgets the outline. The frame
    // is copied (into a buffer used again) only when no search is running. Returns whether it
    // was taken.
    bool Offer(const cv::Mat& frame, int mode);
    Outline Latest() const;
    // Ends the thread (waiting for a search in progress); Offer starts it again.
    void Stop();

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    bool m_busy = false;     // a frame waits or is being searched
    int m_mode = 0;
    cv::Mat m_input;
    Outline m_result;
};

}  // namespace fs::camera
