/*
 * Gives the imaging library its time source: a steady system clock, one whose sleeps jump time
 * forward, and one moved by hand. Callers fetch the shared instance through clock(), which falls
 * back to the system clock. Each class keeps its own time, guarded by an atomic or a mutex.
 */
#include "platform/zq/Clock.h"

#include <mutex>
#include <thread>

namespace fs::zq {

Clock::Duration SystemClock::now() {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::sleepUntil(Duration t) {
    const Duration d = t - now();
    if (d.count() > 0)
        std::this_thread::sleep_for(d);
}

Clock::Duration SkipClock::now() { return Duration(m_now.load()); }

void SkipClock::sleepUntil(Duration t) {
    // A failed exchange reloads cur, so the loop ends once another thread has moved time to t or
    // beyond.
    int64_t cur = m_now.load();
    while (cur < t.count() && !m_now.compare_exchange_weak(cur, t.count())) {
    }
    std::this_thread::yield();
}

void SkipClock::advance(Duration d) { m_now.fetch_add(d.count()); }

Clock::Duration ManualClock::now() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void ManualClock::sleepUntil(Duration t) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counting wakes lets a sleeper react only to calls made after its sleep began.
    const uint64_t wakes = m_wakes;
    m_moved.wait(lock, [&] { return m_now >= t || m_wakes != wakes; });
}

void ManualClock::wakeSleepers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_wakes;
    m_moved.notify_all();
}

void ManualClock::advance(Duration d) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_now += d;
    m_moved.notify_all();
}

namespace {
std::mutex g_clockMutex;
std::shared_ptr<Clock> g_clock;
}  // namespace

std::shared_ptr<Clock> clock() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (!g_clock)
        g_clock = std::make_shared<SystemClock>();
    return g_clock;
}

void setClock(std::shared_ptr<Clock> c) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(c);
}

}  // namespace fs::zq
