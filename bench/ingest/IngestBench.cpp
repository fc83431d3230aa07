// The road of one capture, at the camera's largest still (5900 x 4400), measured in one run
// beside a plain JPEG encode of the same picture at the same quality:
//  - the page's files written (its source, the copies and thumbnails of a kept source, the
//    documents cut from the glass), then the page filed in a library and Config.xml saved,
//    with an empty library and with one of 10,000 pages;
//  - a kept source without deskew (the picture as pixels, and the camera's JPEG file written as
//    it came), with deskew of one document, with several documents;
//  - the minor page faults per capture beside each time;
//  - the longest time the GUI thread could not handle events during a capture (the files are
//    written on a worker, the pages filed and Config.xml saved on the GUI thread, as the page
//    list does).
// Each case runs as the program runs: no memory is kept warm for it between captures.
//
// Usage: ingest-bench [--rounds N] [--size WxH] [--quality Q] [--no-sync]

#include "config/AppConfig.h"
#include "config/BookTree.h"
#include "library/PageIngest.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/scene/SceneRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sample {
    double ms = 0;
    long faults = 0;
    double stallMs = 0;     // the longest GUI-thread stall of the round
    double firstMs = 0;     // the first round: nothing of the run before it is reused
    long firstFaults = 0;
    double worstStallMs = 0;  // of all rounds
};

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The median time and faults of `rounds` runs of f; `prepare` runs before each, untimed. f returns
// the longest GUI-thread stall it saw (0 when it runs on the GUI thread alone).
Sample measure(int rounds, const std::function<double()>& f, const std::function<void()>& prepare = {}) {
    std::vector<Sample> s;
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        const long f0 = minorFaults();
        const auto t0 = std::chrono::steady_clock::now();
        const double stall = f();
        const auto t1 = std::chrono::steady_clock::now();
        s.push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(), minorFaults() - f0, stall});
    }
    const Sample first = s.front();
    double worst = 0;
    for (const Sample& x : s)
        worst = std::max(worst, x.stallMs);
    std::sort(s.begin(), s.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    Sample m = s[s.size() / 2];
    m.firstMs = first.ms;
    m.firstFaults = first.faults;
    m.worstStallMs = worst;
    return m;
}

// Runs `work` on a worker and then `file` on the GUI thread (posted, as the worker's message),
// while the GUI thread handles events; returns the longest gap between two turns of its event
// loop (a timer of 1 ms), from the start to the end of `file`.
double onWorkerThenGui(const std::function<void()>& work, const std::function<void()>& file) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    const auto turn = [&] {
        const qint64 t = clock.nsecsElapsed();
        longest = std::max(longest, t - last);
        last = t;
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, turn);
    tick.start();
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                turn();
                file();
                turn();
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return static_cast<double>(longest) / 1e6;
}

// A library in `home` with `pages` pages in books of 50, and one more book, empty, for the
// captures.
struct Library {
    QString config;
    QString bookDir;
    std::unique_ptr<CAppConfig> cfg;
    CBookNode* book = nullptr;

    Library(const QString& home, int pages) {
        config = home + "/Config.xml";
        cfg = std::make_unique<CAppConfig>();
        cfg->SetNotifier([](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
        cfg->SetDocumentsFolderSource([home] { return home; });
        cfg->Load(config);
        cfg->m_settings.m_strOutputDir = home + "/Lib";
        CBookNode* root = cfg->NewNode("Books", NodeType_Root, nullptr, "0");
        CBookNode* cat = cfg->NewNode("Shelf", NodeType_Category, root, "1");
        for (int b = 0; b * 50 < pages; ++b) {
            CBookNode* full = cfg->NewNode(QString("Book%1").arg(b), NodeType_Book, cat, "2");
            for (int p = 0; p < 50 && b * 50 + p < pages; ++p)
                cfg->AddImage(QString("20240101_000000_%1.jpg").arg(b * 50 + p), full, "b", 1, 0, 0, 0, 0);
        }
        book = cfg->NewNode("Capture", NodeType_Book, cat, "3");
        bookDir = CBookTree::GetNodePath(book, cfg->GetOutputDir());
        CBookTree::CreateBookDirs(bookDir);
        cfg->SaveAll();
    }
    // What the page list does with a written page: its record, then Config.xml.
    void file(const fs::ingest::IngestOutcome& o) {
        for (const auto& p : o.pages)
            cfg->AddImage(p.source, book, "b", 0, 0, 0, PaperType_KeepSrc, 0);
        cfg->SaveAll();
    }
    void clearBook() {
        book->m_arrItems.clear();
        QDir(bookDir).removeRecursively();
        CBookTree::CreateBookDirs(bookDir);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rounds = 5;
    int width = 5900, height = 4400;
    int quality = 95;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--size"))
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--quality"))
            quality = std::atoi(argv[++i]);
    }
    // --no-sync: files are not flushed to the disk, to show what the flushes cost.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--no-sync"))
            fs::setFileSync([](int) { return true; });
    QTemporaryDir tmp;
    fs::CPaths::setInstance(fs::CPaths(tmp.path(), tmp.path()));
    const QSize size(width, height);
    std::printf("Rendering the scenes at %dx%d...\n", width, height);
    const cv::Mat one = fs::scene::makeGlass(fs::scene::defaultGlass(11, 1))->render(size).image;
    const cv::Mat three = fs::scene::makeGlass(fs::scene::defaultGlass(11, 3))->render(size).image;
    std::vector<uint8_t> cameraJpeg;
    fs::folivue::encodeJpeg(one, 300, 300, 92, cameraJpeg);
    const auto cameraBytes = std::make_shared<const std::vector<uint8_t>>(cameraJpeg);

    std::printf("%-40s %8s %7s %8s %8s | %8s %7s %8s\n", "", "median", "x JPEG", "faults", "GUI max", "first",
                "x JPEG", "faults");
    // Each case's median per library size, for the comparison at the end.
    std::vector<std::pair<std::string, std::vector<double>>> byLibrary;
    const auto row = [&byLibrary](const char* name, const Sample& s, const Sample& jpeg) {
        std::printf("%-40s %8.1f %7.2f %8ld %8.1f | %8.1f %7.2f %8ld\n", name, s.ms, s.ms / jpeg.ms, s.faults,
                    s.worstStallMs, s.firstMs, s.firstMs / jpeg.firstMs, s.firstFaults);
        auto it = std::find_if(byLibrary.begin(), byLibrary.end(), [&](const auto& e) { return e.first == name; });
        if (it == byLibrary.end())
            it = byLibrary.insert(byLibrary.end(), {name, {}});
        it->second.push_back(s.ms);
    };
    for (int pages : {0, 10000}) {
        QTemporaryDir home;
        Library lib(home.path(), pages);
        std::printf("-- library of %d pages\n", pages);
        std::vector<uint8_t> encoded;
        const Sample jpeg = measure(rounds, [&] {
            fs::folivue::encodeJpeg(one, 300, 300, quality, encoded);
            return 0.0;
        });
        row("plain JPEG encode (libjpeg-turbo)", jpeg, jpeg);
        // One capture as the page list runs it: the files on a worker, the filing on the GUI thread.
        const auto capture = [&](const fs::CapturedImage& picture, const fs::ingest::CaptureParams& p) {
            fs::ingest::IngestOutcome o;
            return onWorkerThenGui(
                [&] { o = fs::ingest::WritePages(picture, p, lib.bookDir, QDateTime::currentDateTime()); },
                [&] {
                    if (o.failed)
                        std::fprintf(stderr, "failed: %s\n", qPrintable(o.failedPath));
                    lib.file(o);
                });
        };
        const auto run = [&](const char* name, const fs::CapturedImage& picture, const fs::ingest::CaptureParams& p) {
            row(name, measure(rounds, [&] { return capture(picture, p); }, [&] { lib.clearBook(); }), jpeg);
        };
        fs::ingest::CaptureParams keep;
        keep.quality = quality;
        run("kept source (pixels)", fs::CapturedImage::fromPixels(one, 300, 300), keep);
        // The camera's file at 92 with the quality setting at 90: written as it came.
        fs::ingest::CaptureParams asItCame = keep;
        asItCame.quality = 90;
        run("kept source (camera JPEG as it came)", fs::CapturedImage::fromJpeg(cameraBytes, size, 300, 300),
            asItCame);
        fs::ingest::CaptureParams deskew = keep;
        deskew.deskew = true;
        run("deskew of one document", fs::CapturedImage::fromPixels(one, 300, 300), deskew);
        fs::ingest::CaptureParams multi = keep;
        multi.multi = multi.multiDeskew = true;
        run("multi deskew (three documents)", fs::CapturedImage::fromPixels(three, 300, 300), multi);
        const Sample save = measure(rounds, [&] {
            lib.cfg->SaveAll();
            return 0.0;
        });
        row("SaveAll alone", save, jpeg);
    }
    std::printf("-- 10,000 pages against an empty library (median times)\n");
    for (const auto& [name, ms] : byLibrary)
        if (ms.size() == 2)
            std::printf("%-40s %8.1f %8.1f %7.2fx\n", name.c_str(), ms[0], ms[1], ms[1] / ms[0]);
    return 0;
}
