#pragma once
// onGui(f): runs f on the GUI thread and returns its result.
//
// On the GUI thread f runs at once. From a worker, f is queued to the GUI thread and the worker
// waits; the GUI thread runs it from whatever event loop it is in, a modal dialog's included.
// The GUI thread must therefore never block on a worker that may be inside onGui; use
// joinPumping to wait for such a worker.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace fs {

bool isGuiThread();

namespace detail {
QObject* guiContext();
}

template <class F>
auto onGui(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    QObject* ctx = detail::guiContext();
    if (!ctx || isGuiThread()) {
        return std::forward<F>(f)();
    }
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(ctx, [&f]() { f(); }, Qt::BlockingQueuedConnection);
    } else {
        std::optional<R> result;
        QMetaObject::invokeMethod(ctx, [&f, &result]() { result.emplace(f()); },
                                  Qt::BlockingQueuedConnection);
        return std::move(*result);
    }
}

// Joins t while the GUI thread keeps handling events, so that t may still use onGui.
void joinPumping(std::thread& t);

}  // namespace fs
