// Times the batch colour-mode change and the batch quarter turn over a book of checked pages
// whose whole picture is 5900 x 4400 (two JPEG halves of 2950 x 4400 with thumbnails and the
// source side's copies), with one page worker and with one per CPU this process may use (run it
// under taskset to choose them). The jobs run as the wait dialog runs them: on a job thread,
// with this (GUI) thread answering the pages' calls to it. The runs of one and of all workers
// take turns; the medians, their ratio, the peak resident memory of each run and the time a
// cancel takes to stop are printed.
//
// Usage: batch-bench [--pages N] [--runs R] [--workers W] [--ops grey,bw,right,left] [--dir DIR]
//        (default 100 pages, 3 runs, W = the CPUs allowed, all four operations, a temporary folder)

#include "app/WaitJob.h"
#include "config/BookTree.h"
#include "imaging/PageFileOps.h"
#include "imaging/PageOperations.h"
#include "platform/zq/Images.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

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
    double cpuSeconds = 0;  // user and system time of the whole process
    double runnable = 0;    // threads running or waiting for a CPU, on average
    double peakMb = 0;
    bool ok = false;
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// Puts every thread of the process (the image library's own pool too) and the threads they
// start on these CPUs.
void pinProcess(const cpu_set_t& cpus) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(t.toInt(), sizeof(cpus), &cpus);
}

// The process's threads that are running or ready to run and wait for a CPU, counted from
// /proc every 50 ms while a job runs (this thread, which only waits, is not among them).
class RunnableSampler {
public:
    RunnableSampler()
        : m_thread([this] {
              while (!m_stop.load()) {
                  int runnable = 0;
                  const QDir tasks(QStringLiteral("/proc/self/task"));
                  for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                      std::ifstream f(("/proc/self/task/" + t + "/stat").toStdString());
                      std::string line;
                      std::getline(f, line);
                      const auto close = line.rfind(')');
                      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R')
                          ++runnable;
                  }
                  m_sum += runnable;
                  ++m_samples;
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~RunnableSampler() { stop(); }
    double stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_samples ? static_cast<double>(m_sum) / m_samples : 0;
    }

private:
    std::atomic<bool> m_stop{false};
    long m_sum = 0;
    long m_samples = 0;
    std::thread m_thread;
};

// Runs the job on its own thread, as the wait dialog does, until it has returned.
void runJob(fs::CWaitJob& job) {
    job.StartJobThread();
    job.JoinJobThread();
}

Run runBatch(fs::WaitJobServices& services, int mode, int param, int workers) {
    fs::CWaitJob job;
    job.m_pServices = &services;
    job.m_nWaittingMode = mode;
    job.m_nJobParam = param;
    job.m_nRotateOp = param;
    job.m_nPageWorkers = workers;
    resetPeak();
    const double before = residentMb().first;
    const double cpu0 = cpuSeconds();
    const auto t0 = Clock::now();
    RunnableSampler sampler;
    runJob(job);
    Run r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.runnable = sampler.stop();
    r.cpuSeconds = cpuSeconds() - cpu0;
    r.peakMb = residentMb().second - before;
    r.ok = job.m_outcome == fs::JobOutcome::Success;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Starts a batch half turn, cancels it once some pages are done and returns the seconds from the
// cancel to the job's end.
double cancelDelay(fs::WaitJobServices& services, int workers, int pages) {
    fs::CWaitJob job;
    job.m_pServices = &services;
    job.m_nWaittingMode = WMode_BatchRotate;
    job.m_nRotateOp = kRotate180;
    job.m_nPageWorkers = workers;
    fs::CWaitJob::SetStatusText(QString());
    job.StartJobThread();
    while (fs::CWaitJob::GetStatusText().section(QLatin1Char('/'), 0, 0).toInt() < std::min(pages / 3, 8) &&
           !job.IsJobReturned()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto cancelledAt = Clock::now();
    job.m_bCancel = true;
    job.JoinJobThread();
    return std::chrono::duration<double>(Clock::now() - cancelledAt).count();
}

// The CPUs this process may run on, and the first of them alone.
cpu_set_t allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        for (unsigned c = 0; c < std::max(1u, std::thread::hardware_concurrency()); ++c)
            CPU_SET(c, &set);
    return set;
}
cpu_set_t firstCpu(const cpu_set_t& all) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    return one;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int pages = 100;
    int runs = 3;
    const cpu_set_t all = allowedCpus();
    const cpu_set_t one = firstCpu(all);
    int workers = CPU_COUNT(&all);
    QStringList only;
    QString dirArg;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pages")
            pages = std::max(1, std::atoi(argv[++i]));
        else if (a == "--runs")
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--workers")
            workers = std::max(1, std::atoi(argv[++i]));
        else if (a == "--ops")
            only = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == "--dir")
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

    std::printf("%d pages, %d runs each: 1 worker pinned to 1 CPU, %d workers on the %d allowed CPUs; medians\n",
                pages, runs, workers, CPU_COUNT(&all));
    std::printf("%-22s %8s %10s %10s %10s %10s %14s\n", "batch", "workers", "seconds", "pages/s", "CPUs busy",
                "runnable", "peak MB (max)");
    struct Op {
        const char* key;
        const char* name;
        int mode;
        int param;
    };
    // The colour modes are made from the source side's copies; right and back left.
    const Op ops[] = {{"grey", "colour mode (grey)", WMode_BatchColorMode, kColorModeGray},
                      {"bw", "colour mode (b/w)", WMode_BatchColorMode, kColorModeBW},
                      {"right", "quarter turn (right)", WMode_BatchRotate, kRotateRight90},
                      {"left", "quarter turn (left)", WMode_BatchRotate, kRotateLeft90}};
    double pageSeconds = 0;  // one page's quarter turn with one worker
    for (const Op& op : ops) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(op.key)))
            continue;
        // One and all workers take turns, so that the load of the machine hits both alike.
        std::vector<double> seconds[2], busy[2], runnable[2];
        double peak[2] = {0, 0};
        bool ok = true;
        for (int run = 0; run < runs; ++run)
            for (int k = 0; k < 2; ++k) {
                pinProcess(k == 0 ? one : all);
                const Run r = runBatch(services, op.mode, op.param, k == 0 ? 1 : workers);
                seconds[k].push_back(r.seconds);
                busy[k].push_back(r.cpuSeconds / r.seconds);
                runnable[k].push_back(r.runnable);
                peak[k] = std::max(peak[k], r.peakMb);
                ok = ok && r.ok;
            }
        pinProcess(all);
        const double t1 = median(seconds[0]), tn = median(seconds[1]);
        if (op.mode == WMode_BatchRotate)
            pageSeconds = std::max(pageSeconds, t1 / pages);
        std::printf("%-22s %8d %10.2f %10.2f %10.2f %10.2f %14.0f%s\n", op.name, 1, t1, pages / t1,
                    median(busy[0]), median(runnable[0]), peak[0], ok ? "" : "  FAILED");
        std::printf("%-22s %8d %10.2f %10.2f %10.2f %10.2f %14.0f   speed-up %.2f, %.2f of linear\n", op.name,
                    workers, tn, pages / tn, median(busy[1]), median(runnable[1]), peak[1], t1 / tn, t1 / tn / workers);
        std::fflush(stdout);
    }
    std::printf("cancel stops after %.2f s with %d workers (a quarter turn of one page alone: %.2f s)\n",
                cancelDelay(services, workers, pages), workers, pageSeconds);
    return 0;
}
