#pragma once
// Automatic page-turn capture: a worker thread hands the newest preview frame to the page-turn
// test (Folivue_AutoPage); when a turned page has come to rest it runs a countdown of three steps
// and asks for the capture, then pauses. Every frame of the countdown is tested for movement
// (Folivue_AutoPageHold), and at each step and on the frame that lets the capture go out the
// picture is looked at whole (Folivue_AutoPageClear): a hand coming in or the page moving cancels
// it, and the same turn counts again once the picture is at rest. The capture goes out only on
// such a frame. The pause watches too: a turn that comes to rest in
// it is counted down once the pause is over. Frames come from the camera's frame thread through
// one slot: a frame not yet tested is replaced by a newer one, so nothing queues up however slow
// the test is. The worker touches no window: it reports its state through a hook that posts, and
// asks for the capture through a hook that runs it on the GUI thread and returns.
//
// Stop lets a countdown that runs finish with its capture on the clock alone (the pause after it
// is cut short); Abort, at close, ends the thread at once without a capture. Both leave the
// page-turn test reset. The countdown and the pause are timed on the imaging library's clock.

#include "platform/zq/Clock.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fs::camera {

class AutoPageWorker {
public:
    enum class State { Ready, Scanning, Turning };

    // Countdown: progress 10, 20, 30, each shown for one step, then the capture and the pause.
    static constexpr int kCountdownSteps = 3;
    static constexpr int kStepMs = 666;
    static constexpr int kProgressStep = 10;
    static constexpr int kProgressMax = kCountdownSteps * kProgressStep;
    static constexpr int kPauseMs = 4000;

    struct Hooks {
        // Worker thread: the strip's state and the countdown's progress (0 to kProgressMax); only
        // changes are reported.
        std::function<void(State, int progress)> status;
        // Worker thread: takes the picture as the capture key does; returns when it has been
        // asked for.
        std::function<void()> capture;
    };

    AutoPageWorker() = default;
    ~AutoPageWorker();
    AutoPageWorker(const AutoPageWorker&) = delete;
    AutoPageWorker& operator=(const AutoPageWorker&) = delete;

    // GUI thread, while no thread runs.
    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The clock of the countdown and the pause; null: the imaging library's clock at Start.
    void SetClock(std::shared_ptr<fs::zq::Clock> clock) { m_fixedClock = std::move(clock); }

    // Frame thread: the newest frame, taken at timeMs on the imaging library's clock. Ignored
    // while the worker does not run.
    void OfferFrame(const cv::Mat& frame, double timeMs);

    // GUI thread. Starts the worker; its first test starts the page-turn test afresh. While one
    // runs nothing happens; one still finishing its countdown is waited for first.
    void Start();
    // GUI thread. The thread ends at its next look at the stop flag; when no countdown runs it is
    // joined here, otherwise when the countdown's capture has gone out (or at the next Start or
    // Abort).
    void Stop();
    // GUI thread. Ends and joins the thread at once, without a capture.
    void Abort();

    bool IsRunning() const { return m_bRunning; }
    bool InCountdown() const { return m_bCountdown; }
    // Countdowns cancelled because the picture moved, since construction.
    long CountdownsCancelled() const { return m_nCancelled; }
    // Frames tested since construction.
    long FramesTested() const { return m_nTested; }
    // Frames handed over since construction (whether tested or replaced by a newer one).
    long FramesOffered() const;

private:
    using Duration = fs::zq::Clock::Duration;

    void ThreadProc_AutoPage();
    // One test; 0 after a capture, 1 while a page is turned (or the countdown was cancelled), -1
    // otherwise.
    int AutoPage_ForThread(const cv::Mat& frame, double timeMs);
    // The countdown and the pause moved on to now; 0 when the capture went out, -1 otherwise.
    // looked: a frame of this moment was looked at (the capture waits for one).
    int Advance(Duration now, bool looked);
    void BeginCountdown(Duration now);
    // The countdown's step at now: 1 to kCountdownSteps, then the capture's.
    int CountdownStep(Duration now) const;
    // Something came in or moved: the countdown (or the wait for it) ends without a capture; 1.
    int Cancel();
    void Capture(bool pause);
    // After Stop: the countdown that runs goes on by the clock alone to its capture.
    void FinishCountdown();
    void Report(State state, int progress);
    void Join();
    void ResetTest();

    Hooks m_hooks;
    std::shared_ptr<fs::zq::Clock> m_fixedClock;
    std::shared_ptr<fs::zq::Clock> m_clock;  // the worker's, set before it starts

    // The newest frame and when it was taken, with a count that tells a new one from the last.
    mutable std::mutex m_csFrame;
    std::condition_variable m_cvFrame;
    cv::Mat m_pFrameImage;
    double m_fFrameTimeMs = 0;
    std::uint64_t m_nFrameSeq = 0;
    long m_nOffered = 0;

    std::thread m_thread;
    std::atomic<bool> m_bAccepting{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bCountdown{false};
    std::atomic<long> m_nTested{0};
    std::atomic<long> m_nCancelled{0};
    // Worker thread: when the countdown started, until when the pause after a capture lasts, and
    // whether a turn that came to rest in the pause waits for its end.
    Duration m_countdownStart{0};
    Duration m_pauseUntil{0};
    bool m_bHeld = false;
    // Worker thread: the countdown's step whose frame was last looked at whole (0: none yet).
    int m_nLookedStep = 0;
    // Worker thread: what was reported last (-1: nothing yet).
    int m_nLastState = -1;
    int m_nLastProgress = -1;
    // Worker thread: what the page-turn test found last, as logged (-1: nothing yet).
    int m_nLastOutcome = -1;
};

}  // namespace fs::camera
