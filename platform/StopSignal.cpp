/*
 * Request sets a flag under the lock and then notifies, while sleepers test the flag under the
 * same lock, so a request cannot slip in between a sleeper's test and its wait.
 */
#include "platform/StopSignal.h"

namespace fs {

void StopSignal::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = false;
}

void StopSignal::Request() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
}

bool StopSignal::Requested() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStop;
}

bool StopSignal::Sleep(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate absorbs spurious wake-ups and ends the wait at once when the stop was
    // requested earlier.
    m_cv.wait_for(lock, d, [this] { return m_bStop; });
    return m_bStop;
}

bool StopSignal::SleepUntil(const std::function<bool()>& ready) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return m_bStop || ready(); });
    return m_bStop;
}

void StopSignal::Wake() {
    {
        // Taken so that a sleeper between its test and its wait cannot miss the change.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_cv.notify_all();
}

}  // namespace fs
