// Measures automatic page-turn capture as the auto-scan view runs it: the detection worker
// (capture/AutoPage.h) with its countdown and pause, fed frame by frame from rendered turning
// sequences on a clock that follows the sequence's time. Prints, for sequences where the book
// rests 1.5 s and 3 s after each action: turns captured once, missed, doubled, captures whose
// picture shows a hand or a lifted sheet, and the time from the turned page lying clear to the
// start of the countdown and to the capture, against the countdown's length.
//
// Usage: autoscan-bench [--quick]
//   --quick   three hands instead of all

#include "bench/flat/TurnScore.h"
#include "capture/AutoPage.h"
#include "platform/scene/TurnSequences.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    int turns = 0, withHand = 0;
    std::vector<double> toCountdown;  // s from the page lying clear to the countdown's start
    std::vector<double> toCapture;    // s from the page lying clear to the capture
};

Duration at(double seconds) { return Duration(static_cast<int64_t>(seconds * 1e6)); }

void run(const scene::TurnSequence& seq, Tally& t) {
    const auto clock = std::make_shared<StepClock>();
    std::mutex mutex;
    std::vector<double> countdowns, captures;  // clock seconds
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
    };
    worker.SetHooks(hooks);
    worker.SetClock(clock);
    worker.Start();
    std::vector<scene::SceneTruth> truth;
    for (int f = 0; f < seq.frameCount(); ++f) {
        const double s = seq.seconds(f);
        const scene::Rendered r = seq.render(kSize, f, 7);
        truth.push_back(r.truth);
        clock->set(at(s));
        const long before = worker.FramesTested();
        worker.OfferFrame(r.image, 1000.0 * s);
        // Until the frame is tested or the worker waits for a later time.
        while (worker.FramesTested() == before && !clock->sleeperWaits())
            std::this_thread::yield();
    }
    worker.Abort();

    std::map<int, int> captured;    // first page number of a spread -> captures
    std::map<int, double> clearAt;  // when the spread first lay clear
    const int firstPage = truth.front().pages[0].pageNumber;
    const auto clear = [](const scene::SceneTruth& tr) { return tr.hands.empty() && tr.turnAngleDeg == 0; };
    for (int f = 0; f < seq.frameCount(); ++f)
        if (clear(truth[static_cast<size_t>(f)]) && !clearAt.count(truth[static_cast<size_t>(f)].pages[0].pageNumber))
            clearAt[truth[static_cast<size_t>(f)].pages[0].pageNumber] = seq.seconds(f);
    // The picture taken is the next frame after the capture is asked for.
    const auto frameAfter = [&](double s) {
        int f = 0;
        while (f + 1 < seq.frameCount() && seq.seconds(f) < s)
            ++f;
        return f;
    };
    for (size_t i = 0; i < captures.size(); ++i) {
        const scene::SceneTruth& tr = truth[static_cast<size_t>(frameAfter(captures[i]))];
        const int page = tr.pages[0].pageNumber;
        if (!clear(tr))
            ++t.withHand;
        if (++captured[page] == 1 && page != firstPage && clearAt.count(page)) {
            t.toCapture.push_back(captures[i] - clearAt[page]);
            if (i < countdowns.size())
                t.toCountdown.push_back(countdowns[i] - clearAt[page]);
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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick = quick || std::string(argv[i]) == "--quick";
    const std::vector<scene::HandStyle> hands = scene::sampleHands();
    const int handCount = quick ? 3 : static_cast<int>(hands.size());
    const double countdown = camera::AutoPageWorker::kCountdownSteps * camera::AutoPageWorker::kStepMs / 1000.0;
    std::printf("Automatic page-turn capture on rendered sequences (%dx%d, %.0f fps), %d hands, each sequence: turn,\n"
                "pinch and turn, touch without turning, turn and rest on the page, pass over, turn held upright,\n"
                "page falling back, slow lift and turn (started at another action for each hand); countdown %.3f s, pause after a capture %.1f s\n\n",
                kSize.width(), kSize.height(), kFps, handCount, countdown,
                camera::AutoPageWorker::kPauseMs / 1000.0);
    std::printf("| rest after each action | turns | captured once | missed | doubles | captures with a hand or lifted sheet in view | page clear to countdown start, median / max s | page clear to capture, median / max s |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (double rest : {1.5, 3.0}) {
        Tally t;
        for (int h = 0; h < handCount; ++h) {
            scene::TurnSequenceSpec s = bench::variedSequence(h, hands[static_cast<size_t>(h)], kFps);
            s.restSeconds = rest;
            run(scene::TurnSequence(s), t);
        }
        std::printf("| %.1f s | %d | %d | %d | %d | %d | %s | %s |\n", rest, t.turns, t.spreads.once, t.spreads.missed, t.spreads.doubled,
                    t.withHand, medianMax(t.toCountdown).c_str(), medianMax(t.toCapture).c_str());
        std::fflush(stdout);
    }
    return 0;
}
