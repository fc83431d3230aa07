/*
 * Carries a Message inside a custom Qt event, either queued by PostMessage or delivered directly
 * by SendMessage. Receivers unpack it with messageOf or in MessageWindow::customEvent, and both
 * accept before they read the event.
 */
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace fs {

namespace {
std::atomic<unsigned long> g_handedOver{0};
}  // namespace

void detail::publishEvent() { g_handedOver.fetch_add(1, std::memory_order_release); }

void detail::acceptEvent() { g_handedOver.load(std::memory_order_acquire); }

MessageEvent::MessageEvent(Message m) : QEvent(eventType()), m_msg(std::move(m)) {}

QEvent::Type MessageEvent::eventType() {
    // Registered on first use; the static keeps one number for the whole run.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam, QVariant payload) {
    if (!target)
        return false;
    auto* e = new MessageEvent(Message{msg, wParam, lParam, std::move(payload)});
    // Must precede postEvent: from then on the queue owns e and may already have delivered and
    // deleted it.
    detail::publishEvent();
    QCoreApplication::postEvent(target, e);
    return true;
}

qintptr SendMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam,
                    QVariant payload) {
    if (!target)
        return 0;
    // The 0 returned here does not show that the message is still waiting.
    if (QThread::currentThread() != target->thread()) {
        PostMessage(target, msg, wParam, lParam, std::move(payload));
        return 0;
    }
    MessageEvent e(Message{msg, wParam, lParam, std::move(payload)});
    QCoreApplication::sendEvent(target, &e);
    return e.result();
}

const Message* messageOf(QEvent* e) {
    detail::acceptEvent();
    if (!e || e->type() != MessageEvent::eventType())
        return nullptr;
    return &static_cast<MessageEvent*>(e)->message();
}

}  // namespace fs
