#include "platform/OnGui.h"

#include "platform/Messages.h"

#include <QEvent>
#include <QEventLoop>

#include <atomic>
#include <chrono>

namespace fs {

namespace {

// Carries one GuiCall to the GUI thread.
class GuiCallEvent : public QEvent {
public:
    explicit GuiCallEvent(detail::GuiCall* call) : QEvent(type()), m_call(call) {}
    static QEvent::Type type() {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    detail::GuiCall* call() const { return m_call; }

private:
    detail::GuiCall* m_call;
};

// Lives on the GUI thread and runs the calls posted to it.
class GuiRunner : public QObject {
public:
    bool event(QEvent* e) override {
        detail::acceptEvent();
        if (e->type() != GuiCallEvent::type())
            return QObject::event(e);
        detail::GuiCall* call = static_cast<GuiCallEvent*>(e)->call();
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        // Notify under the lock: once the worker sees done it destroys the call.
        std::lock_guard<std::mutex> lock(call->mutex);
        call->done = true;
        call->cv.notify_one();
        return true;
    }
};

QObject* guiRunner() {
    static std::mutex mutex;
    static GuiRunner* runner = nullptr;  // kept for the life of the process
    std::lock_guard<std::mutex> lock(mutex);
    if (!runner) {
        runner = new GuiRunner;
        runner->moveToThread(QCoreApplication::instance()->thread());
    }
    return runner;
}

}  // namespace

bool isGuiThread() {
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

QObject* detail::guiContext() { return QCoreApplication::instance(); }

void detail::runOnGuiAndWait(GuiCall& call) {
    auto* e = new GuiCallEvent(&call);
    detail::publishEvent();
    QCoreApplication::postEvent(guiRunner(), e);
    std::unique_lock<std::mutex> lock(call.mutex);
    call.cv.wait(lock, [&call] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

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
