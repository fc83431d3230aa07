// Times the batch colour-mode change and the batch quarter turn over a book of checked pages
// whose whole picture is 5900 x 4400 (two JPEG halves of 2950 x 4400 with thumbnails and the
// source side's copies), with one page worker and with one per core. Prints pages per second,
// the scaling, the peak resident memory of each run and the time a cancel takes to stop.
//
// Usage: batch-bench [--pages N] [--dir DIR]   (default 100 pages in a temporary folder)

#include "app/WaitJob.h"
#include "config/BookTree.h"
#include "imaging/PageFileOps.h"
#include "imaging/PageOperations.h"
#include "platform/zq/Images.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Resident memory now and at its peak, in MB (from /proc).
std::pair<double, double> residentMb() {
    std::ifstream f("/proc/self/status");
    std::string key;
    double rss = 0, hwm = 0;
    while (f >> key) {
        double kb = 0;
        if (key == "VmRSS:" && f >> kb)
            rss = kb / 1024;
        else if (key == "VmHWM:" && f >> kb)
            hwm = kb / 1024;
    }
    return {rss, hwm};
}

// Resets the peak to the present (Linux: writing 5 to clear_refs).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A printed page: paper tone, lines of dark "text" and some noise.
cv::Mat pageImage(int w, int h, unsigned seed) {
    cv::Mat m(h, w, CV_8UC3, cv::Scalar(225, 232, 238));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(w / 4, w - 200);
    for (int y = 200; y < h - 200; y += 60)
        cv::rectangle(m, cv::Rect(150, y, len(rng), 28), cv::Scalar(40, 40, 40), cv::FILLED);
    cv::Mat noise(h, w, CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
    m += noise;
    return m;
}

std::vector<fs::PageSnapshot> makeBook(const QString& dir, int pages) {
    for (const QString& sub : fs::bookFolders())
        QDir().mkpath(dir + sub);
    const cv::Mat half = pageImage(2950, 4400, 1);
    cv::Mat whole;
    cv::hconcat(half, half, whole);
    std::vector<fs::PageSnapshot> book;
    for (int i = 0; i < pages; ++i) {
        fs::PageSnapshot p;
        p.nID = 100 + i;
        p.bChecked = true;
        p.strName = QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
        p.strFileName = p.strName + QStringLiteral(".jpg");
        p.strBookDir = dir;
        p.strSourcePath = dir + QStringLiteral("Source/") + p.strFileName;
        const fs::PageFiles f = fs::pageFilesOf(p);
        for (const QString& file : {f.left, f.right, f.sourceLeft, f.sourceRight})
            fs::zq::writeImageFile(file, half, 300, 300, 90);
        fs::zq::writeImageFile(f.source, whole, 300, 300, 90);
        CBookTree::SaveThumbnail(f.left);
        CBookTree::SaveThumbnail(f.right);
        book.push_back(p);
    }
    return book;
}

struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

Run runBatch(fs::WaitJobServices& services, int mode, int param, int workers) {
    fs::CWaitJob job;
    job.m_pServices = &services;
    job.m_nWaittingMode = mode;
    job.m_nJobParam = param;
    job.m_nRotateOp = param;
    job.m_nPageWorkers = workers;
    resetPeak();
    const double before = residentMb().first;
    const auto t0 = Clock::now();
    job.ProcessWaittingModeJob();
    Run r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peakMb = residentMb().second - before;
    r.ok = job.m_outcome == fs::JobOutcome::Success;
    return r;
}

// Starts a batch turn, cancels it once some pages are done and returns the seconds from the
// cancel to the job's end.
double cancelDelay(fs::WaitJobServices& services, int workers, int pages) {
    fs::CWaitJob job;
    job.m_pServices = &services;
    job.m_nWaittingMode = WMode_BatchRotate;
    job.m_nRotateOp = kRotate180;
    job.m_nPageWorkers = workers;
    Clock::time_point cancelledAt;
    std::thread canceller([&] {
        while (fs::CWaitJob::GetStatusText().section(QLatin1Char('/'), 0, 0).toInt() < std::min(pages / 3, 8) &&
               !job.m_bFinished)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancelledAt = Clock::now();
        job.m_bCancel = true;
    });
    job.ProcessWaittingModeJob();
    const auto end = Clock::now();
    canceller.join();
    return std::chrono::duration<double>(end - cancelledAt).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int pages = 100;
    QString dirArg;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--pages")
            pages = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--dir")
            dirArg = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir tmp(dirArg.isEmpty() ? QDir::tempPath() + QStringLiteral("/batch-bench-XXXXXX")
                                       : dirArg + QStringLiteral("/batch-bench-XXXXXX"));
    const QString dir = tmp.path() + QStringLiteral("/Lib/Book/");
    std::printf("making %d pages of 5900 x 4400 ...\n", pages);
    std::fflush(stdout);
    const std::vector<fs::PageSnapshot> book = makeBook(dir, pages);

    fs::WaitJobServices services;
    fs::PageModelHooks hooks;
    hooks.Settings = [] { return fs::PageOpSettings{}; };
    hooks.SetPageColorMode = [](int, int) {};
    fs::WirePageFileOperations(services, hooks);
    services.SelectedBookPages = [&book] {
        fs::BookSnapshot b;
        b.book = 1;
        b.pages = book;
        return std::optional<fs::BookSnapshot>(b);
    };

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("%-28s %8s %10s %10s %12s\n", "batch", "workers", "seconds", "pages/s", "peak MB");
    struct Op {
        const char* name;
        int mode;
        int param;
    };
    // The colour modes are made from the source side's copies; right and back left.
    const Op ops[] = {{"colour mode (grey)", WMode_BatchColorMode, kColorModeGray},
                      {"colour mode (b/w)", WMode_BatchColorMode, kColorModeBW},
                      {"quarter turn (right)", WMode_BatchRotate, kRotateRight90},
                      {"quarter turn (left)", WMode_BatchRotate, kRotateLeft90}};
    for (const Op& op : ops) {
        double one = 0;
        for (const int workers : {1, cores}) {
            const Run r = runBatch(services, op.mode, op.param, workers);
            if (workers == 1)
                one = r.seconds;
            std::printf("%-28s %8d %10.2f %10.2f %12.0f%s", op.name, workers, r.seconds, pages / r.seconds,
                        r.peakMb, r.ok ? "" : "  FAILED");
            if (workers != 1)
                std::printf("   scaling %.2f of linear", one / r.seconds / workers);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("cancel stops after %.2f s (all cores)\n", cancelDelay(services, cores, pages));
    return 0;
}
