#pragma once
// onGui(f): runs f on the GUI thread and returns its result.
//
// On the GUI thread f runs at once. From a worker, f is queued to the GUI thread and the worker
// waits; the GUI thread runs it from whatever event loop it is in, a modal dialog's included.
// What f throws is thrown again in the worker. The GUI thread must therefore never block on a
// worker that may be inside onGui; use joinPumping to wait for such a worker.
//
// The hand-over and the wait use the standard library's locks, so that the thread sanitizer sees
// the order between the worker's and the GUI thread's accesses (Qt's own locks are invisible to
// it in an uninstrumented Qt).

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace fs {

bool isGuiThread();

namespace detail {

QObject* guiContext();

// A call waiting for the GUI thread; it lives on the worker's stack until it has run.
struct GuiCall {
    std::function<void()> fn;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
};

// Queues call for the GUI thread and waits until it has run there; rethrows what it threw.
void runOnGuiAndWait(GuiCall& call);

}  // namespace detail

template <class F>
auto onGui(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (!detail::guiContext() || isGuiThread()) {
        return std::forward<F>(f)();
    }
    detail::GuiCall call;
    if constexpr (std::is_void_v<R>) {
        call.fn = [&f]() { f(); };
        detail::runOnGuiAndWait(call);
    } else {
        std::optional<R> result;
        call.fn = [&f, &result]() { result.emplace(f()); };
        detail::runOnGuiAndWait(call);
        return std::move(*result);
    }
}

// Joins t while the GUI thread keeps handling events, so that t may still use onGui.
void joinPumping(std::thread& t);

}  // namespace fs
