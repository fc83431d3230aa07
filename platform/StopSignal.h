#pragma once
// A stop request for worker threads that sleep between their steps: a request wakes every
// sleeper at once, so that stopping never waits for a sleep to run out.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace fs {

class StopSignal {
public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Before the workers start (again).
    void Reset();
    void Request();
    bool Requested() const;

    // Sleeps for d; true when the stop was requested (at once or during the sleep).
    bool Sleep(std::chrono::milliseconds d);
    // Sleeps until ready() holds or the stop is requested; true when stopping. ready() is tested
    // under the signal's lock: whoever makes it true calls Wake() afterwards.
    bool SleepUntil(const std::function<bool()>& ready);
    void Wake();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false;
};

}  // namespace fs
