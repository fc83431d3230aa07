#include "capture/AutoPage.h"

#include "capture/CaptureFlags.h"
#include "platform/OnGui.h"
#include "platform/folivue/Folivue.h"
#include "platform/zq/zq.h"

#include <algorithm>
#include <chrono>

namespace fs::camera {

namespace {

constexpr const char* kForThread = "CDlg_Camera::AutoPage_ForThread";
// A wait on the system clock looks at the stop flags this often.
constexpr fs::zq::Clock::Duration kWaitSlice = std::chrono::milliseconds(50);
// The worker looks at the stop flag this often while no frame comes.
constexpr auto kFramePoll = std::chrono::milliseconds(100);

}  // namespace

AutoPageWorker::~AutoPageWorker() { Abort(); }

void AutoPageWorker::OfferFrame(const cv::Mat& frame, double timeMs) {
    if (!m_bAccepting || frame.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_csFrame);
        // The buffer the worker gave back is filled again: no allocation once sizes settle.
        frame.copyTo(m_pFrameImage);
        m_fFrameTimeMs = timeMs;
        ++m_nFrameSeq;
        ++m_nOffered;
    }
    m_cvFrame.notify_one();
}

long AutoPageWorker::FramesOffered() const {
    std::lock_guard<std::mutex> lock(m_csFrame);
    return m_nOffered;
}

void AutoPageWorker::Start() {
    if (m_thread.joinable() && !m_bStop)
        return;  // running: one worker at a time
    Join();
    m_bStop = false;
    m_bAbort = false;
    m_bCountdown = false;
    m_nLastState = -1;
    m_nLastProgress = -1;
    m_nLastOutcome = -1;
    m_clock = m_fixedClock ? m_fixedClock : fs::zq::clock();
    {
        std::lock_guard<std::mutex> lock(m_csFrame);
        m_pFrameImage.release();
    }
    g_bResetAutoPage = 1;
    g_bAutoPageOn = 1;
    m_bAccepting = true;
    m_bRunning = true;
    m_thread = std::thread([this] { ThreadProc_AutoPage(); });
}

void AutoPageWorker::Stop() {
    m_bAccepting = false;
    m_bStop = true;
    g_bAutoPageOn = 0;
    g_bResetAutoPage = 0;
    m_cvFrame.notify_all();
    {
        std::lock_guard<std::mutex> lock(m_csFrame);
        m_pFrameImage.release();
    }
    ResetTest();
    if (!m_bCountdown)
        Join();
}

void AutoPageWorker::Abort() {
    m_bAccepting = false;
    m_bAbort = true;
    m_bStop = true;
    m_cvFrame.notify_all();
    if (m_thread.joinable()) {
        g_bAutoPageOn = 0;
        g_bResetAutoPage = 0;
        if (m_clock)
            m_clock->wakeSleepers();
        Join();
        ResetTest();
    }
}

void AutoPageWorker::Join() {
    // The worker may be waiting for the GUI thread inside its capture hook.
    fs::joinPumping(m_thread);
}

void AutoPageWorker::ResetTest() {
    bool turning = false;
    float dif = 0.f;
    Folivue_AutoPage(nullptr, &turning, &dif, 1);
}

void AutoPageWorker::ThreadProc_AutoPage() {
    std::uint64_t seen = 0;
    {
        std::lock_guard<std::mutex> lock(m_csFrame);
        seen = m_nFrameSeq;
    }
    m_bHeld = false;
    m_pauseUntil = m_clock->now();
    cv::Mat frame;
    while (!m_bStop) {
        double timeMs = 0;
        bool fresh = false;
        {
            std::unique_lock<std::mutex> lock(m_csFrame);
            m_cvFrame.wait_for(lock, kFramePoll, [&] { return m_bStop || m_nFrameSeq != seen; });
            if (m_bStop)
                break;
            if (m_nFrameSeq != seen && !m_pFrameImage.empty()) {
                seen = m_nFrameSeq;
                // The frame thread fills the buffer tested last time with the next frame.
                cv::swap(m_pFrameImage, frame);
                timeMs = m_fFrameTimeMs;
                fresh = true;
            }
        }
        // No test while a capture runs.
        if (m_bPhotographing)
            continue;
        if (fresh) {
            AutoPage_ForThread(frame, timeMs);
            ++m_nTested;
        } else {
            Advance(m_clock->now(), false);  // no frame came: the countdown still goes on by the clock
        }
    }
    FinishCountdown();
    m_bRunning = false;
}

int AutoPageWorker::AutoPage_ForThread(const cv::Mat& frame, double timeMs) {
    const int photographing = m_bPhotographing ? 1 : 0;
    if (m_bCountdown || m_bHeld) {
        // A turned page waits for its capture: only whether the picture still holds still and
        // nothing came in.
        float dif = 0.f;
        const Duration now = m_clock->now();
        if (!Folivue_AutoPageHold(&frame, &dif, timeMs)) {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) the picture moved: no capture now (fDif:%f)", kForThread,
                        static_cast<double>(dif));
            return Cancel();
        }
        // A hand can come in too slowly or show too little of itself to count as movement (a
        // dark glove over a dark table at a page's edge): at each step of the countdown, and on
        // the frame that lets the capture go out, the picture is looked at whole.
        const int step = m_bCountdown ? CountdownStep(now) : 0;
        if (step != m_nLookedStep) {
            m_nLookedStep = step;
            if (!Folivue_AutoPageClear(&frame, timeMs)) {
                zqWriteInfo(ZQ_LOG_INFO, "(%s) something came into the picture: no capture now", kForThread);
                return Cancel();
            }
        }
        return Advance(now, true);
    }
    bool page = false;
    float dif = 0.f;
    const int reset = g_bResetAutoPage.exchange(0);
    const int r = Folivue_AutoPage(&frame, &page, &dif, reset, timeMs);
    // The log tells what the test found when it changes, not every frame.
    const int outcome = (r ? 2 : 0) | (page ? 1 : 0);
    if (outcome != m_nLastOutcome) {
        m_nLastOutcome = outcome;
        if (r)
            zqWriteInfo(ZQ_LOG_INFO,
                        "(%s) =========Folivue_AutoPage  m_bPhotographing:%d bPage:%d fDif:%f==========",
                        kForThread, photographing, page ? 1 : 0, static_cast<double>(dif));
        zqWriteInfo(ZQ_LOG_DEBUG, "(%s) Folivue_AutoPage  m_bPhotographing:%d bPage:%d fDif:%f", kForThread,
                    photographing, page ? 1 : 0, static_cast<double>(dif));
    }
    if (r && !m_bPhotographing && !page) {
        zqWriteInfo(ZQ_LOG_DEBUG, "Auto Page: we can scan image now\n");
        const Duration now = m_clock->now();
        if (now < m_pauseUntil) {
            // Counted down once the pause after the last capture is over.
            m_bHeld = true;
            Report(State::Scanning, 0);
            return -1;
        }
        BeginCountdown(now);
        // The picture was just judged clear at rest: the first step needs no second look.
        m_nLookedStep = CountdownStep(now);
        return Advance(now, true);
    }
    if (page) {
        Report(State::Turning, 0);
        return 1;
    }
    Report(State::Ready, 0);
    return -1;
}

void AutoPageWorker::BeginCountdown(Duration now) {
    m_bHeld = false;
    m_countdownStart = now;
    m_nLookedStep = 0;
    m_bCountdown = true;
}

int AutoPageWorker::CountdownStep(Duration now) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_countdownStart).count();
    return 1 + static_cast<int>(std::max<long long>(0, elapsed) / kStepMs);
}

int AutoPageWorker::Cancel() {
    m_bCountdown = false;
    m_bHeld = false;
    ++m_nCancelled;
    Report(State::Turning, 0);
    return 1;
}

int AutoPageWorker::Advance(Duration now, bool looked) {
    if (m_bHeld && now >= m_pauseUntil)
        BeginCountdown(now);
    if (!m_bCountdown)
        return -1;
    const int step = CountdownStep(now);
    if (step <= kCountdownSteps || !looked || m_nLookedStep != step) {
        // The capture goes out only on a frame looked at at its time: without one it waits.
        Report(State::Scanning, kProgressStep * std::min(step, kCountdownSteps));
        return -1;
    }
    Capture(true);
    return 0;
}

void AutoPageWorker::Capture(bool pause) {
    zqWriteInfo(ZQ_LOG_DEBUG, "---------------AutoPage_ForThread WM_TakePictureFromDevice-----------");
    if (m_hooks.capture)
        m_hooks.capture();
    m_bCountdown = false;
    Report(State::Ready, 0);
    if (pause)
        m_pauseUntil = m_clock->now() + std::chrono::milliseconds(kPauseMs);
}

void AutoPageWorker::FinishCountdown() {
    if (!m_bCountdown)
        return;
    const Duration end = m_countdownStart + std::chrono::milliseconds(kCountdownSteps * kStepMs);
    for (;;) {
        if (m_bAbort) {
            m_bCountdown = false;
            return;
        }
        const Duration now = m_clock->now();
        if (now >= end)
            break;
        Report(State::Scanning, kProgressStep * std::min(CountdownStep(now), kCountdownSteps));
        m_clock->sleepUntil(std::min(end, now + kWaitSlice));
    }
    Capture(false);
}

void AutoPageWorker::Report(State state, int progress) {
    progress = std::clamp(progress, 0, kProgressMax);
    if (static_cast<int>(state) == m_nLastState && progress == m_nLastProgress)
        return;
    m_nLastState = static_cast<int>(state);
    m_nLastProgress = progress;
    if (m_hooks.status)
        m_hooks.status(state, progress);
}

}  // namespace fs::camera
