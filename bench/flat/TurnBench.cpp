// Measures page-turn detection on rendered turning sequences with known truth and prints tables:
//  - for each frame rate (15, 20, 30 fps, and 30 fps looked at every 200 ms as the auto-scan
//    worker does): turns captured exactly once, missed, doubled, captures with a hand (or a
//    lifted sheet) in the picture, over sequences of every kind of action with hands of several
//    sizes and colours;
//  - the time from the turned page lying clear (hand out of the picture) to the capture;
//  - ten simulated minutes of a resting book with flicker, noise, shake and exposure drift;
//  - the time the detector takes per 1080p frame.
//
// Usage: turn-bench [--quick] [--out DIR] [--only turns|rest|speed]
//   --quick   fewer hands and a shorter rest
//   --out     writes a contact sheet of each sequence's frames there

#include "bench/flat/TurnScore.h"
#include "platform/folivue/PageTurn.h"
#include "platform/scene/TurnSequences.h"

#include <QDir>
#include <QGuiApplication>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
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
    if (!thumbs.empty()) {
        const int cols = 12;
        const int rows = (static_cast<int>(thumbs.size()) + cols - 1) / cols;
        cv::Mat grid(rows * 120, cols * 160, CV_8UC3, cv::Scalar(0, 0, 0));
        for (size_t i = 0; i < thumbs.size(); ++i)
            thumbs[i].copyTo(grid(cv::Rect(static_cast<int>(i % cols) * 160, static_cast<int>(i / cols) * 120, 160, 120)));
        cv::imwrite(sheet.toStdString(), grid);
    }
}

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    bool quick = false;
    QString out, only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
    }
    if (!out.isEmpty())
        QDir().mkpath(out);
    const std::vector<scene::HandStyle> hands = scene::sampleHands();
    const int handCount = quick ? 3 : static_cast<int>(hands.size());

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
