#include "platform/OnGui.h"

#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <future>

namespace fs {

bool isGuiThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

QObject* detail::guiContext() { return QCoreApplication::instance(); }

void joinPumping(std::thread& t) {
    if (!t.joinable())
        return;
    if (!isGuiThread() || !QCoreApplication::instance()) {
        t.join();
        return;
    }
    // The worker cannot tell us it has ended without a handle of its own, so poll briefly while
    // handling events; native_handle tests would be platform-specific.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread watcher([&t, done]() {
        t.join();
        done->store(true);
    });
    while (!done->load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watcher.join();
}

}  // namespace fs
