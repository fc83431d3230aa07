// Measures page-turn detection on rendered turning sequences with known truth and prints tables:
//  - on sequences varied by seed (book, pictures, hand, pace, rests, actions, disturbances), text
//    only and illustrated, for the tuning seeds and the held-out seeds apart, at 15, 20 and 30
//    fps and at 30 fps looked at every 200 ms: turns captured exactly once, missed, doubled,
//    captures with a hand or a lifted sheet in view;
//  - for each frame rate (15, 20, 30 fps, and 30 fps looked at every 200 ms as the auto-scan
//    worker does): turns captured exactly once, missed, doubled, captures with a hand (or a
//    lifted sheet) in the picture, over sequences of every kind of action with hands of several
//    sizes and colours;
//  - the time from the turned page lying clear (hand out of the picture) to the capture;
//  - ten simulated minutes of a resting book with flicker, noise, shake and exposure drift;
//  - the time the detector takes per 1080p frame.
//
// Usage: turn-bench [--quick] [--out DIR] [--only seeded|turns|rest|speed] [--set tuning|held-out]
//                   [--seed N] [--pages text|illustrated] [--threads N] [--verbose]
//   --quick   fewer seeds and hands and a shorter rest
//   --out     writes a contact sheet of each sequence's frames there
//   --set     only one range of seeds (both by default)
//   --seed    only this seed
//   --pages   only books of this kind (text or illustrated)
//   --threads sequences rendered and scored side by side (3 by default)
//   --verbose each seeded sequence's misses, doubles and captures in view on stderr

#include "bench/flat/TurnScore.h"
#include "platform/folivue/PageTurn.h"
#include "platform/scene/TurnSequences.h"

#include <QDir>
#include <QGuiApplication>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace fs;
using scene::TurnAction;

const QSize kSize(640, 480);

struct Tally {
    fs::bench::SpreadScore spreads;
    int turns = 0, withHand = 0, falseAtStart = 0;
    std::vector<double> delays;  // seconds from the page lying clear to its capture
};

// A contact sheet of thumbnails, twelve a row.
void writeSheet(const std::vector<cv::Mat>& thumbs, const QString& path) {
    if (thumbs.empty() || path.isEmpty())
        return;
    const int cols = 12;
    const int rows = (static_cast<int>(thumbs.size()) + cols - 1) / cols;
    cv::Mat grid(rows * 120, cols * 160, CV_8UC3, cv::Scalar(0, 0, 0));
    for (size_t i = 0; i < thumbs.size(); ++i)
        thumbs[i].copyTo(grid(cv::Rect(static_cast<int>(i % cols) * 160, static_cast<int>(i / cols) * 120, 160, 120)));
    cv::imwrite(path.toStdString(), grid);
}

// Runs one sequence through a fresh detector, looking at a frame every `every` seconds (0: every
// frame), and scores each spread the book came to show.
void score(const scene::TurnSequence& seq, double every, Tally& t, const QString& sheet) {
    folivue::PageTurnDetector d;
    std::map<int, int> captures;  // first page number of a spread -> captures
    std::map<int, double> clearAt;  // when the spread lay clear for the first time
    int firstPage = -1;
    double nextLook = 0;
    std::vector<cv::Mat> thumbs;
    for (int f = 0; f < seq.frameCount(); ++f) {
        const double s = seq.seconds(f);
        if (every > 0 && s + 1e-9 < nextLook)
            continue;
        nextLook = s + every;
        const scene::Rendered r = seq.render(kSize, f, 7);
        const int page = r.truth.pages[0].pageNumber;
        if (firstPage < 0)
            firstPage = page;
        const bool clear = r.truth.hands.empty() && r.truth.turnAngleDeg == 0;
        if (clear && !clearAt.count(page))
            clearAt[page] = s;
        const auto res = d.test(r.image, f == 0, 1000.0 * s);
        if (!sheet.isEmpty() && f % 6 == 0) {
            cv::Mat small;
            cv::resize(r.image, small, cv::Size(160, 120), 0, 0, cv::INTER_AREA);
            if (res.capture)
                cv::rectangle(small, cv::Rect(0, 0, 160, 120), cv::Scalar(0, 0, 255), 4);
            thumbs.push_back(small);
        }
        if (!res.capture)
            continue;
        ++captures[page];
        if (!clear)
            ++t.withHand;
        if (page == firstPage)
            ++t.falseAtStart;
        else if (captures[page] == 1 && clearAt.count(page))
            t.delays.push_back(s - clearAt[page]);
    }
    t.turns += seq.turns();
    fs::bench::scoreSpreads(captures, clearAt, firstPage, t.spreads);
    writeSheet(thumbs, sheet);
}

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void add(Tally& into, const Tally& t) {
    into.spreads.once += t.spreads.once;
    into.spreads.missed += t.spreads.missed;
    into.spreads.doubled += t.spreads.doubled;
    into.turns += t.turns;
    into.withHand += t.withHand;
    into.falseAtStart += t.falseAtStart;
    into.delays.insert(into.delays.end(), t.delays.begin(), t.delays.end());
}

// The frame rates a seeded sequence is looked at, as steps through its frames at 60 fps.
struct SeededRate {
    const char* name;
    int step;
};
constexpr std::array<SeededRate, 4> kRates{{{"15 fps", 4}, {"20 fps", 3}, {"30 fps", 2}, {"30 fps, every 200 ms", 12}}};

// One seeded sequence rendered once at 60 fps; a detector for each rate takes the frames of its
// rate, and each spread the book came to show is scored.
std::array<Tally, kRates.size()> scoreSeeded(uint64_t seed, bool illustrated, bool verbose, const QString& sheet) {
    std::vector<cv::Mat> thumbs;
    const scene::TurnSequence seq(scene::seededTurnSequence(seed, illustrated, 60));
    std::array<folivue::PageTurnDetector, kRates.size()> detectors;
    std::array<std::map<int, int>, kRates.size()> captures;
    std::array<std::map<int, double>, kRates.size()> clearAt;
    std::array<Tally, kRates.size()> out;
    int firstPage = -1;
    for (int f = 0; f < seq.frameCount(); ++f) {
        if (f % 2 != 0 && f % 3 != 0)
            continue;
        const double s = seq.seconds(f);
        const scene::Rendered r = seq.render(kSize, f, 7);
        const int page = r.truth.pages[0].pageNumber;
        if (firstPage < 0)
            firstPage = page;
        const bool clear = r.truth.hands.empty() && r.truth.turnAngleDeg == 0;
        for (size_t i = 0; i < kRates.size(); ++i) {
            if (f % kRates[i].step != 0)
                continue;
            if (clear && !clearAt[i].count(page))
                clearAt[i][page] = s;
            const bool captured = detectors[i].test(r.image, f == 0, 1000.0 * s).capture;
            if (!sheet.isEmpty() && i == 2 && (f % 12 == 0 || captured)) {
                cv::Mat small;
                cv::resize(r.image, small, cv::Size(160, 120), 0, 0, cv::INTER_AREA);
                if (captured)
                    cv::rectangle(small, cv::Rect(0, 0, 160, 120), cv::Scalar(0, 0, 255), 4);
                thumbs.push_back(small);
            }
            if (!captured)
                continue;
            Tally& t = out[i];
            ++captures[i][page];
            if (!clear)
                ++t.withHand;
            if (page == firstPage)
                ++t.falseAtStart;
            else if (captures[i][page] == 1 && clearAt[i].count(page))
                t.delays.push_back(s - clearAt[i][page]);
            if (verbose && !clear)
                std::fprintf(stderr, "seed %llu %s, %s: captured at %.2f s with %s in view\n",
                             static_cast<unsigned long long>(seed), illustrated ? "illustrated" : "text", kRates[i].name,
                             s, r.truth.hands.empty() ? "a lifted sheet" : "a hand");
        }
    }
    writeSheet(thumbs, sheet);
    for (size_t i = 0; i < kRates.size(); ++i) {
        out[i].turns = seq.turns();
        fs::bench::scoreSpreads(captures[i], clearAt[i], firstPage, out[i].spreads);
        if (!verbose)
            continue;
        for (const auto& [page, when] : clearAt[i]) {
            const int n = captures[i].count(page) ? captures[i].at(page) : 0;
            if (page != firstPage && n != 1)
                std::fprintf(stderr, "seed %llu %s, %s: spread %d (clear at %.2f s) captured %d times\n",
                             static_cast<unsigned long long>(seed), illustrated ? "illustrated" : "text", kRates[i].name,
                             page, when, n);
        }
    }
    return out;
}

// The seeded table: a range of seeds, text only and illustrated, every rate.
void seededTable(const fs::bench::SeedRange& range, uint64_t count, int threads, bool verbose, const QString& out,
                 const QString& pages) {
    for (bool illustrated : {false, true}) {
        if (!pages.isEmpty() && pages != (illustrated ? "illustrated" : "text"))
            continue;
        std::array<Tally, kRates.size()> total;
        std::mutex lock;
        std::atomic<uint64_t> next{range.first};
        const uint64_t end = std::min(range.end, range.first + count);
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([&] {
                for (uint64_t seed; (seed = next++) < end;) {
                    const QString sheet = out.isEmpty() ? QString()
                                                        : QDir(out).filePath(QString("seed%1%2.png").arg(seed).arg(illustrated ? "i" : "t"));
                    const auto t = scoreSeeded(seed, illustrated, verbose, sheet);
                    std::lock_guard<std::mutex> g(lock);
                    for (size_t i = 0; i < kRates.size(); ++i)
                        add(total[i], t[i]);
                }
            });
        for (std::thread& w : workers)
            w.join();
        for (size_t i = 0; i < kRates.size(); ++i) {
            const Tally& t = total[i];
            const double maxDelay = t.delays.empty() ? -1 : *std::max_element(t.delays.begin(), t.delays.end());
            std::printf("| %s %llu-%llu | %s | %s | %d | %d | %d | %d | %d | %d | %.2f / %.2f |\n", range.name,
                        static_cast<unsigned long long>(range.first), static_cast<unsigned long long>(end - 1),
                        illustrated ? "illustrated" : "text only", kRates[i].name, t.turns, t.spreads.once,
                        t.spreads.missed, t.spreads.doubled, t.withHand, t.falseAtStart, median(t.delays), maxDelay);
        }
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool quick = false, verbose = false;
    QString out, only, set, pages;
    int threads = 3;
    uint64_t onlySeed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--set" && i + 1 < argc)
            set = argv[++i];
        else if (a == "--pages" && i + 1 < argc)
            pages = argv[++i];
        else if (a == "--seed" && i + 1 < argc)
            onlySeed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--threads" && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
    }
    if (!out.isEmpty())
        QDir().mkpath(out);
    const std::vector<scene::HandStyle> hands = scene::sampleHands();
    const int handCount = quick ? 3 : static_cast<int>(hands.size());

    if (only.isEmpty() || only == "seeded") {
        // Rendering runs on the bench's own threads.
        cv::setNumThreads(1);
        std::printf("Page-turn detection on sequences varied by seed (%dx%d): book, pages (text only or with figures,\n"
                    "photographs, plates and dark pages), hand, tremor, pace, rests, five or six actions of which three or\n"
                    "four turn a page, flicker, noise, shake, drift and exposure; tuned on the tuning seeds only\n\n",
                    kSize.width(), kSize.height());
        std::printf("| seeds | pages | frames looked at | turns | captured once | missed | doubles | captures with a hand or lifted sheet in view | false captures of the first spread | page clear to capture, median / max s |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        const uint64_t count = quick ? 8 : 1000;
        for (const fs::bench::SeedRange& range : {fs::bench::kTuningSeeds, fs::bench::kHeldOutSeeds})
            if (onlySeed > 0 && onlySeed >= range.first && onlySeed < range.end)
                seededTable({range.name, onlySeed, onlySeed + 1}, 1, 1, verbose, out, pages);
            else if (onlySeed == 0 && (set.isEmpty() || set == (range.first == fs::bench::kTuningSeeds.first ? "tuning" : "held-out")))
                seededTable(range, count, threads, verbose, out, pages);
        cv::setNumThreads(-1);
    }

    if (only.isEmpty() || only == "turns") {
        std::printf("Page-turn detection on rendered sequences (%dx%d), %d hands, each sequence: turn, pinch and turn,\n"
                    "touch without turning, turn and rest on the laid page, pass over, turn held upright, page falling\n"
                    "back, slow lift and turn (started at another action for each hand)\n\n",
                    kSize.width(), kSize.height(), handCount);
        std::printf("| frames looked at | turns | captured once | missed | doubles | captures with a hand or lifted sheet in view | false captures of the first spread | page clear to capture, median / max s |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
        struct Rate {
            double fps, every;
            const char* name;
        };
        for (const Rate& rate : {Rate{15, 0, "15 fps, every frame"}, Rate{20, 0, "20 fps, every frame"},
                                 Rate{30, 0, "30 fps, every frame"}, Rate{30, 0.2, "30 fps, every 200 ms"}}) {
            Tally t;
            for (int h = 0; h < handCount; ++h) {
                const scene::TurnSequence seq(fs::bench::variedSequence(h, hands[static_cast<size_t>(h)], rate.fps));
                const QString sheet = out.isEmpty() || rate.fps != 30 || rate.every > 0
                                          ? QString()
                                          : QDir(out).filePath(QString("hand%1.png").arg(h));
                score(seq, rate.every, t, sheet);
            }
            const double maxDelay = t.delays.empty() ? -1 : *std::max_element(t.delays.begin(), t.delays.end());
            std::printf("| %s | %d | %d | %d | %d | %d | %d | %.2f / %.2f |\n", rate.name, t.turns, t.spreads.once, t.spreads.missed,
                        t.spreads.doubled, t.withHand, t.falseAtStart, median(t.delays), maxDelay);
            std::fflush(stdout);
        }
    }

    if (only.isEmpty() || only == "rest") {
        const double minutes = quick ? 2 : 10;
        std::printf("\nA resting book for %.0f simulated minutes at 15 fps (%dx%d)\n\n", minutes, kSize.width(), kSize.height());
        std::printf("| disturbance | frames | false captures | frames reported as turning |\n|---|---|---|---|\n");
        for (const fs::bench::RestingCase& c : fs::bench::restingCases()) {
            const scene::TurnSequenceSpec s = fs::bench::restingBook(c.d, minutes, 15);
            const scene::TurnSequence seq(s);
            folivue::PageTurnDetector d;
            int captures = 0, turning = 0;
            for (int f = 0; f < seq.frameCount(); ++f) {
                const auto res = d.test(seq.render(kSize, f, 3).image, f == 0, 1000.0 * seq.seconds(f));
                captures += res.capture;
                turning += res.turning;
            }
            std::printf("| %s | %d | %d | %d |\n", c.name, seq.frameCount(), captures, turning);
            std::fflush(stdout);
        }
    }

    if (only.isEmpty() || only == "speed") {
        // A pinch, a turn and a hand resting on the laid page at 1080p and 15 fps, tested frame
        // by frame at their own times, so that the looks at the still picture come as in use.
        scene::TurnSequenceSpec s = fs::bench::variedSequence(1, hands[1], 15);
        s.actions = {TurnAction::PinchTurn, TurnAction::RestOnPage};
        const scene::TurnSequence seq(s);
        std::vector<cv::Mat> frames;
        for (int f = 0; f < seq.frameCount(); ++f)
            frames.push_back(seq.render(QSize(1920, 1080), f, 5).image);
        std::printf("\nTime per 1920x1080 preview frame: %zu frames of a pinch, a turn and a hand resting on the laid page,\n"
                    "each frame tested at its time, 3 runs; ms\n\n", frames.size());
        std::printf("| threads | median | mean | 95th percentile | worst |\n|---|---|---|---|---|\n");
        const int all = cv::getNumberOfCPUs();
        for (int threads : {1, all}) {
            cv::setNumThreads(threads);
            std::vector<double> ms;
            for (int run = 0; run < 3; ++run) {
                folivue::PageTurnDetector d;
                for (size_t f = 0; f < frames.size(); ++f) {
                    const auto t0 = std::chrono::steady_clock::now();
                    d.test(frames[f], f == 0, 1000.0 * seq.seconds(static_cast<int>(f)));
                    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                }
            }
            double sum = 0;
            for (double v : ms)
                sum += v;
            std::vector<double> sorted = ms;
            std::sort(sorted.begin(), sorted.end());
            std::printf("| %d | %.2f | %.2f | %.2f | %.2f |\n", threads, median(ms), sum / static_cast<double>(ms.size()),
                        sorted[sorted.size() * 95 / 100], sorted.back());
        }
        cv::setNumThreads(-1);
    }
    return 0;
}
