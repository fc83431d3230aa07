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
    cv::Mat frame;
    while (!m_bStop) {
        double timeMs = 0;
        {
            std::unique_lock<std::mutex> lock(m_csFrame);
            m_cvFrame.wait_for(lock, kFramePoll, [&] { return m_bStop || m_nFrameSeq != seen; });
            if (m_bStop)
                break;
            if (m_nFrameSeq == seen || m_pFrameImage.empty())
                continue;
            seen = m_nFrameSeq;
            // The frame thread fills the buffer tested last time with the next frame.
            cv::swap(m_pFrameImage, frame);
            timeMs = m_fFrameTimeMs;
        }
        // No test while a capture runs.
        if (m_bPhotographing)
            continue;
        AutoPage_ForThread(frame, timeMs);
    }
    m_bRunning = false;
}

int AutoPageWorker::AutoPage_ForThread(const cv::Mat& frame, double timeMs) {
    bool page = false;
    float dif = 0.f;
    const int reset = g_bResetAutoPage.exchange(0);
    const int r = Folivue_AutoPage(&frame, &page, &dif, reset, timeMs);
    ++m_nTested;
    const int photographing = m_bPhotographing ? 1 : 0;
    if (r)
        zqWriteInfo(ZQ_LOG_INFO, "(%s) =========Folivue_AutoPage  m_bPhotographing:%d bPage:%d fDif:%f==========",
                    kForThread, photographing, page ? 1 : 0, static_cast<double>(dif));
    zqWriteInfo(ZQ_LOG_DEBUG, "(%s) Folivue_AutoPage  m_bPhotographing:%d bPage:%d fDif:%f", kForThread,
                photographing, page ? 1 : 0, static_cast<double>(dif));
    if (r && !m_bPhotographing && !page) {
        zqWriteInfo(ZQ_LOG_DEBUG, "Auto Page: we can scan image now\n");
        m_bCountdown = true;
        bool go = true;
        for (int i = 1; i <= kCountdownSteps && go; ++i) {
            Report(State::Scanning, kProgressStep * i);
            go = Wait(kStepMs, false);
        }
        if (go) {
            zqWriteInfo(ZQ_LOG_DEBUG, "---------------AutoPage_ForThread WM_TakePictureFromDevice-----------");
            if (m_hooks.capture)
                m_hooks.capture();
        }
        m_bCountdown = false;
        Report(State::Ready, 0);
        if (go)
            Wait(kPauseMs, true);
        return 0;
    }
    if (page) {
        Report(State::Turning, 0);
        return 1;
    }
    return -1;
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

bool AutoPageWorker::Wait(int ms, bool stopEnds) {
    const fs::zq::Clock::Duration until = m_clock->now() + std::chrono::milliseconds(ms);
    m_bWaiting = true;
    bool waited = false;
    for (;;) {
        if (m_bAbort || (stopEnds && m_bStop))
            break;
        const fs::zq::Clock::Duration now = m_clock->now();
        if (now >= until) {
            waited = true;
            break;
        }
        m_clock->sleepUntil(std::min(until, now + kWaitSlice));
    }
    m_bWaiting = false;
    return waited;
}

}  // namespace fs::camera
