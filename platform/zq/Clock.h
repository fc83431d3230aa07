#pragma once
// Time for the imaging library: cameras pace their frames and recorders time their video with
// it. Tests install a clock whose sleeps return at once and only move its time forward.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace fs::zq {

class Clock {
public:
    using Duration = std::chrono::microseconds;
    virtual ~Clock() = default;
    // Time since an arbitrary start.
    virtual Duration now() = 0;
    // Waits until now() >= t (or returns at once when it already is).
    virtual void sleepUntil(Duration t) = 0;
    void sleepFor(Duration d) { sleepUntil(now() + d); }
    // Ends the sleeps in progress early, where the clock can (a camera that stops streaming
    // calls it; sleepers look again at why they sleep).
    virtual void wakeSleepers() {}
};

// The steady system clock.
class SystemClock : public Clock {
public:
    Duration now() override;
    void sleepUntil(Duration t) override;
};

// A clock whose sleeps jump its time forward without waiting. Time never runs backwards; with
// several sleepers every one of them wakes at once and sees at least its own wake-up time.
class SkipClock : public Clock {
public:
    Duration now() override;
    void sleepUntil(Duration t) override;
    void advance(Duration d);

private:
    std::atomic<int64_t> m_now{0};
};

// A clock that moves only when a test moves it: a sleeper waits until the clock reaches its
// wake-up time or wakeSleepers is called.
class ManualClock : public Clock {
public:
    Duration now() override;
    void sleepUntil(Duration t) override;
    void wakeSleepers() override;
    void advance(Duration d);

private:
    std::mutex m_mutex;
    std::condition_variable m_moved;
    Duration m_now{0};
    uint64_t m_wakes = 0;
};

// The clock the library uses; the system clock unless set. Set it before starting devices.
std::shared_ptr<Clock> clock();
void setClock(std::shared_ptr<Clock> c);

}  // namespace fs::zq
