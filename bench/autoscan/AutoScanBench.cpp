// Measures automatic page-turn capture as the auto-scan view runs it: the detection worker
// (capture/AutoPage.h) with its countdown and pause, fed frame by frame from rendered turning
// sequences on a clock that follows the sequence's time. Prints, in one run:
//  - for sequences where the book rests 1.0, 1.5 and 3.0 s after each action, of books with text
//    only and of illustrated books (figures, photographs, plates, dark pages): turns captured
//    once, missed, doubled, captures whose picture shows a hand or a lifted sheet, countdowns
//    cancelled because the picture moved, and the time from the turned page lying clear to the
//    start of the countdown and to the capture, against the countdown's length;
//  - ten simulated minutes of a resting book with flicker and noise: captures and countdowns;
//  - the CPU time the detection takes per 1080p preview frame, for the page-turn test and for the
//    test of a held capture (the countdown's), side by side.
//
// Usage: autoscan-bench [--quick] [--only turns|rest|speed] [--verbose] [--hand N] [--rest S]
//   --quick   three hands instead of all, two minutes of rest instead of ten
//   --hand    only the sequence of this hand; --rest only this rest (1, 1.5 or 3)
//   --verbose each capture with a hand or a lifted sheet in view on stderr

#include "bench/flat/TurnScore.h"
#include "capture/AutoPage.h"
#include "platform/folivue/Folivue.h"
#include "platform/scene/TurnSequences.h"

#include <QGuiApplication>
#include <opencv2/core/utility.hpp>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace fs;
using Duration = zq::Clock::Duration;

const QSize kSize(640, 480);
constexpr double kFps = 15;

// A clock that the feeder sets; it tells whether its sleeper waits for a later time.
class StepClock : public zq::Clock {
public:
    Duration now() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    void sleepUntil(Duration t) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_until = t;
        m_moved.wait(lock, [&] { return m_now >= t || m_woken; });
        m_woken = false;
        m_until = Duration(-1);
    }
    void wakeSleepers() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_moved.notify_all();
    }
    void set(Duration t) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = std::max(m_now, t);
        m_moved.notify_all();
    }
    bool sleeperWaits() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_until > m_now;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_moved;
    Duration m_now{0};
    Duration m_until{-1};
    bool m_woken = false;
};

struct Tally {
    fs::bench::SpreadScore spreads;
    int turns = 0, withHand = 0, captures = 0, countdowns = 0, cancelled = 0;
    long frames = 0;
    std::vector<double> toCountdown;  // s from the page lying clear to the countdown's start
    std::vector<double> toCapture;    // s from the page lying clear to the capture
};

Duration at(double seconds) { return Duration(static_cast<int64_t>(seconds * 1e6)); }

bool g_verbose = false;

void run(const scene::TurnSequence& seq, Tally& t, uint64_t noiseSeed = 7) {
    const auto clock = std::make_shared<StepClock>();
    std::mutex mutex;
    // Clock seconds: countdown starts, captures and the start of each capture's countdown.
    std::vector<double> countdowns, captures, countdownOf;
    camera::AutoPageWorker worker;
    camera::AutoPageWorker::Hooks hooks;
    hooks.status = [&](camera::AutoPageWorker::State s, int progress) {
        if (s == camera::AutoPageWorker::State::Scanning && progress == camera::AutoPageWorker::kProgressStep) {
            std::lock_guard<std::mutex> lock(mutex);
            countdowns.push_back(static_cast<double>(clock->now().count()) / 1e6);
        }
    };
    hooks.capture = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        captures.push_back(static_cast<double>(clock->now().count()) / 1e6);
        countdownOf.push_back(countdowns.empty() ? captures.back() : countdowns.back());
    };
    worker.SetHooks(hooks);
    worker.SetClock(clock);
    worker.Start();
    std::vector<scene::SceneTruth> truth;
    for (int f = 0; f < seq.frameCount(); ++f) {
        const double s = seq.seconds(f);
        const scene::Rendered r = seq.render(kSize, f, noiseSeed);
        truth.push_back(r.truth);
        clock->set(at(s));
        const long before = worker.FramesTested();
        worker.OfferFrame(r.image, 1000.0 * s);
        // Until the frame is tested or the worker waits for a later time.
        while (worker.FramesTested() == before && !clock->sleeperWaits())
            std::this_thread::yield();
    }
    worker.Abort();
    t.frames += seq.frameCount();
    t.captures += static_cast<int>(captures.size());
    t.countdowns += static_cast<int>(countdowns.size());
    t.cancelled += static_cast<int>(worker.CountdownsCancelled());

    std::map<int, int> captured;    // first page number of a spread -> captures
    std::map<int, double> clearAt;  // when the spread first lay clear
    const int firstPage = truth.front().pages[0].pageNumber;
    const auto clear = [](const scene::SceneTruth& tr) { return tr.hands.empty() && tr.turnAngleDeg == 0; };
    for (int f = 0; f < seq.frameCount(); ++f)
        if (clear(truth[static_cast<size_t>(f)]) && !clearAt.count(truth[static_cast<size_t>(f)].pages[0].pageNumber))
            clearAt[truth[static_cast<size_t>(f)].pages[0].pageNumber] = seq.seconds(f);
    // The picture taken is the next frame after the capture is asked for (the worker asks while
    // it tests a frame: the one after that).
    const auto frameAfter = [&](double s) {
        int f = 0;
        while (f + 1 < seq.frameCount() && seq.seconds(f) <= s)
            ++f;
        return f;
    };
    for (size_t i = 0; i < captures.size(); ++i) {
        const scene::SceneTruth& tr = truth[static_cast<size_t>(frameAfter(captures[i]))];
        const int page = tr.pages[0].pageNumber;
        if (!clear(tr)) {
            ++t.withHand;
            if (g_verbose) {
                const int f = frameAfter(captures[i]);
                const scene::SceneTruth& last = truth[static_cast<size_t>(std::max(0, f - 1))];
                std::fprintf(stderr, "capture at %.2f s (countdown from %.2f s) shows %s; the frame tested before it %s\n",
                             captures[i], countdownOf[i], tr.hands.empty() ? "a lifted sheet" : "a hand",
                             clear(last) ? "was clear" : "showed it too");
            }
        }
        if (++captured[page] == 1 && page != firstPage && clearAt.count(page)) {
            t.toCapture.push_back(captures[i] - clearAt[page]);
            t.toCountdown.push_back(countdownOf[i] - clearAt[page]);
        }
    }
    t.turns += seq.turns();
    fs::bench::scoreSpreads(captured, clearAt, firstPage, t.spreads);
}

std::string medianMax(std::vector<double> v) {
    if (v.empty())
        return "-";
    std::sort(v.begin(), v.end());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f / %.2f", v[v.size() / 2], v.back());
    return buf;
}


double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of the whole process (every thread OpenCV runs), ms.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return 1e3 * static_cast<double>(ts.tv_sec) + 1e-6 * static_cast<double>(ts.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool quick = false;
    std::string only;
    int onlyHand = -1;
    double onlyRest = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--verbose")
            g_verbose = true;
        else if (a == "--hand" && i + 1 < argc)
            onlyHand = std::atoi(argv[++i]);
        else if (a == "--rest" && i + 1 < argc)
            onlyRest = std::atof(argv[++i]);
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
    }
    const std::vector<scene::HandStyle> hands = scene::sampleHands();
    const int handCount = quick ? 3 : static_cast<int>(hands.size());
    const double countdown = camera::AutoPageWorker::kCountdownSteps * camera::AutoPageWorker::kStepMs / 1000.0;

    if (only.empty() || only == "turns") {
        std::printf("Automatic page-turn capture on rendered sequences (%dx%d, %.0f fps), %d hands, each sequence: turn,\n"
                    "pinch and turn, touch without turning, turn and rest on the page, pass over, turn held upright,\n"
                    "page falling back, slow lift and turn (started at another action for each hand); countdown %.3f s, pause after a capture %.1f s\n\n",
                    kSize.width(), kSize.height(), kFps, handCount, countdown,
                    camera::AutoPageWorker::kPauseMs / 1000.0);
        std::printf("| rest after each action | pages | turns | captured once | missed | doubles | captures with a hand or lifted sheet in view | countdowns cancelled | page clear to countdown start, median / max s | page clear to capture, median / max s |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        for (double rest : {1.0, 1.5, 3.0})
            for (bool illustrated : {false, true}) {
                if (onlyRest > 0 && std::abs(rest - onlyRest) > 1e-6)
                    continue;
                Tally t;
                for (int h = 0; h < handCount; ++h) {
                    if (onlyHand >= 0 && h != onlyHand)
                        continue;
                    scene::TurnSequenceSpec s = bench::variedSequence(h, hands[static_cast<size_t>(h)], kFps, illustrated);
                    s.restSeconds = rest;
                    if (g_verbose)
                        std::fprintf(stderr, "rest %.1f s, %s, hand %d:\n", rest, illustrated ? "illustrated" : "text", h);
                    run(scene::TurnSequence(s), t);
                }
                std::printf("| %.1f s | %s | %d | %d | %d | %d | %d | %d | %s | %s |\n", rest,
                            illustrated ? "illustrated" : "text only", t.turns, t.spreads.once, t.spreads.missed,
                            t.spreads.doubled, t.withHand, t.cancelled, medianMax(t.toCountdown).c_str(),
                            medianMax(t.toCapture).c_str());
                std::fflush(stdout);
            }
    }

    if (only.empty() || only == "rest") {
        const double minutes = quick ? 2 : 10;
        std::printf("\nA resting book for %.0f simulated minutes at %.0f fps (%dx%d) through the worker\n\n", minutes, kFps,
                    kSize.width(), kSize.height());
        std::printf("| disturbance | frames | captures (all false) | countdowns started |\n|---|---|---|---|\n");
        for (const fs::bench::RestingCase& c : fs::bench::restingCases()) {
            const scene::TurnSequenceSpec s = fs::bench::restingBook(c.d, minutes, kFps);
            Tally t;
            const scene::TurnSequence seq(s);
            run(seq, t, 3);
            std::printf("| %s | %ld | %d | %d |\n", c.name, t.frames, t.captures, t.countdowns);
            std::fflush(stdout);
        }
    }

    if (only.empty() || only == "speed") {
        // A pinch, a turn and a hand resting on the laid page at 1080p and 15 fps, tested frame
        // by frame at their own times as the worker does; then the same frames as a held
        // capture's countdown tests them.
        scene::TurnSequenceSpec s = bench::variedSequence(1, hands[1], 15);
        s.actions = {scene::TurnAction::PinchTurn, scene::TurnAction::RestOnPage};
        const scene::TurnSequence seq(s);
        std::vector<cv::Mat> frames;
        for (int f = 0; f < seq.frameCount(); ++f)
            frames.push_back(seq.render(QSize(1920, 1080), f, 5).image);
        std::printf("\nCPU time per 1920x1080 preview frame (all threads of the process): %zu frames of a pinch, a turn and a\n"
                    "hand resting on the laid page, 5 runs side by side; ms\n\n", frames.size());
        std::printf("| OpenCV threads | test | median | mean | 95th percentile | worst |\n|---|---|---|---|---|---|\n");
        const int all = cv::getNumberOfCPUs();
        for (int threads : {1, all}) {
            cv::setNumThreads(threads);
            std::vector<double> turnMs, holdMs;
            for (int r = 0; r < 5; ++r) {
                bool page = false;
                float dif = 0;
                for (size_t f = 0; f < frames.size(); ++f) {
                    const double t = 1000.0 * seq.seconds(static_cast<int>(f));
                    const double t0 = cpuMs();
                    Folivue_AutoPage(&frames[f], &page, &dif, f == 0 ? 1 : 0, t);
                    turnMs.push_back(cpuMs() - t0);
                }
                for (size_t f = 0; f < frames.size(); ++f) {
                    const double t = 1000.0 * (seq.duration() + seq.seconds(static_cast<int>(f)));
                    const double t0 = cpuMs();
                    Folivue_AutoPageHold(&frames[f], &dif, t);
                    holdMs.push_back(cpuMs() - t0);
                }
            }
            for (const auto& [name, ms] : {std::pair<const char*, std::vector<double>*>{"page-turn test", &turnMs},
                                           {"countdown's movement test", &holdMs}}) {
                std::vector<double> sorted = *ms;
                std::sort(sorted.begin(), sorted.end());
                double sum = 0;
                for (double v : sorted)
                    sum += v;
                std::printf("| %d | %s | %.2f | %.2f | %.2f | %.2f |\n", threads, name, median(sorted),
                            sum / static_cast<double>(sorted.size()), sorted[sorted.size() * 95 / 100], sorted.back());
            }
            std::fflush(stdout);
        }
        cv::setNumThreads(-1);
    }
    return 0;
}
