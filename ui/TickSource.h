#pragma once
// A periodic tick for the controls' animations, replaceable so that tests step an animation
// without waiting. The control sets the handler once and starts and stops the tick.

#include <QTimer>

#include <functional>

namespace fs {

class TickSource {
public:
    TickSource() = default;
    virtual ~TickSource() = default;
    TickSource(const TickSource&) = delete;
    TickSource& operator=(const TickSource&) = delete;

    void SetHandler(std::function<void()> handler) { m_fnTick = std::move(handler); }
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;

protected:
    void Fire() {
        if (m_fnTick)
            m_fnTick();
    }

private:
    std::function<void()> m_fnTick;
};

// The real clock: a QTimer of the GUI thread.
class QtTickSource : public TickSource {
public:
    QtTickSource() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Fire(); });
    }
    void Start(int periodMs) override { m_timer.start(periodMs); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Ticks only when told to.
class ManualTickSource : public TickSource {
public:
    void Start(int periodMs) override {
        m_bActive = true;
        m_nPeriodMs = periodMs;
    }
    void Stop() override { m_bActive = false; }
    bool IsActive() const override { return m_bActive; }
    int PeriodMs() const { return m_nPeriodMs; }
    // One tick while started; false when stopped.
    bool Tick() {
        if (!m_bActive)
            return false;
        Fire();
        return true;
    }

private:
    bool m_bActive = false;
    int m_nPeriodMs = 0;
};

}  // namespace fs
