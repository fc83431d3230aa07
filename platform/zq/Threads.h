#pragma once
// Ending a thread that keeps its own share of what it works on.

#include <thread>

namespace fs::zq {

// Joined from another thread; left to end by itself when it is ended from inside (from a callback
// it runs), where waiting for it would wait for ourselves.
inline void endThread(std::thread& t) {
    if (!t.joinable())
        return;
    if (t.get_id() == std::this_thread::get_id())
        t.detach();
    else
        t.join();
}

}  // namespace fs::zq
