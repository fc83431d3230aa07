#pragma once
// The newest frame, handed from the camera's thread to the GUI thread through one slot. A frame
// that comes while the previous one still waits takes its place (the GUI shows the newest; the
// one replaced is counted as dropped), and the GUI needs waking only for a frame that found the
// slot empty: nothing queues up however slow the GUI is.

#include <mutex>
#include <optional>
#include <utility>

namespace fs::camera {

template <class Frame>
class FrameSlot {
public:
    // Any thread. True when the slot was empty: the caller wakes the GUI once.
    bool Put(Frame f) {
        std::optional<Frame> replaced;  // let go of outside the lock
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool wasEmpty = !m_frame.has_value();
        if (!wasEmpty) {
            replaced = std::move(m_frame);
            ++m_dropped;
        }
        m_frame = std::move(f);
        ++m_put;
        return wasEmpty;
    }
    // The waiting frame, if any; the slot is empty afterwards.
    std::optional<Frame> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::optional<Frame> f = std::move(m_frame);
        m_frame.reset();
        return f;
    }
    void Clear() { Take(); }
    long PutCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_put;
    }
    long Dropped() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dropped;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Frame> m_frame;
    long m_put = 0;
    long m_dropped = 0;
};

}  // namespace fs::camera
