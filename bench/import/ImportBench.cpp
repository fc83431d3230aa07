// Times the import of a folder of camera JPEGs (5900 x 4400) into a book, each read, written as a
// page with its thumbnail and kept as its own processed page, on one worker and on one per core;
// and the flattening of checked spreads (5900 x 4400) on one worker and on one per core against
// one spread's time times their number. Prints pages per second and the scaling.
//
// Usage: import-bench [--files N] [--spreads N] [--dir DIR]   (default 40 files, 12 spreads, in a
// temporary folder)

#include "app/WaitJob.h"
#include "config/BookTree.h"
#include "imaging/Dlg_ImgPreview.h"
#include "imaging/FlatJob.h"
#include "imaging/PageTypes.h"
#include "library/FileImport.h"
#include "library/PageIngest.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/scene/SceneRenderer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A camera picture of a printed page: paper tone, lines of "text" and sensor noise.
cv::Mat cameraPicture(unsigned seed) {
    cv::Mat m(4400, 5900, CV_8UC3, cv::Scalar(215, 225, 232));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(1500, 5300);
    for (int y = 300; y < 4100; y += 70)
        cv::rectangle(m, cv::Rect(300, y, len(rng), 30), cv::Scalar(35, 35, 35), cv::FILLED);
    cv::Mat noise(m.size(), CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(5));
    m += noise;
    return m;
}

QString freshBook(const QString& root, const QString& name) {
    const QString dir = root + QLatin1Char('/') + name + QLatin1Char('/');
    QDir(dir).removeRecursively();
    for (const QString& sub : fs::bookFolders())
        QDir().mkpath(dir + sub);
    return dir;
}

// One import of every file into a new book; pages per second.
double importRun(const QStringList& files, const QString& root, int workers) {
    const QString book = freshBook(root, QStringLiteral("book%1").arg(workers));
    fs::ingest::CaptureParams params;  // kept as captured, colour, quality 95
    const QDateTime start = QDateTime::currentDateTime();
    fs::import::ImportSink sink;
    sink.write = [&](const fs::CapturedImage& picture, int index) {
        return fs::ingest::WritePages(picture, params, book, start.addMSecs(index));
    };
    int filed = 0;
    sink.file = [&](int, fs::ingest::IngestOutcome& o) {
        filed += static_cast<int>(o.pages.size());
        return true;
    };
    const auto t0 = Clock::now();
    const fs::import::ImportResult r = fs::import::ImportPictures(files, sink, [] { return false; }, workers);
    const double s = since(t0);
    if (r.nAdded != files.size() || filed != files.size())
        std::printf("  (import with %d workers added %d of %d)\n", workers, r.nAdded, static_cast<int>(files.size()));
    return r.nAdded / s;  // pages actually filed, not files offered
}

// The flattening of every page of a book of spreads through the page view, as the batch job
// does it; seconds.
double flatRun(CDlg_ImgPreview& view, const std::vector<fs::PageSnapshot>& pages, const QString& book, int workers) {
    fs::flat::FlatContext c;
    c.bValid = true;
    c.strSourceDir = book + QStringLiteral("Source/");
    c.strProcessedDir = book + QStringLiteral("Processed/");
    c.settings.m_strSaveLeftPage = QStringLiteral("1");
    c.settings.m_strSaveRightPage = QStringLiteral("1");
    c.settings.m_strImageXuLie = QStringLiteral("1");
    fs::CWaitJob job;
    const auto t0 = Clock::now();
    const fs::PageLoopResult r = job.RunCheckedPages(
        pages,
        [&](const fs::PageSnapshot& p) {
            const fs::flat::FlatNames n = fs::flat::flatNames(p.strSourcePath, c.strSourceDir, c.strProcessedDir);
            return view.FlatAuto(p.strSourcePath, n.left, n.right, 2, false, true, false, false, false, false, c) >= 0;
        },
        workers);
    const double s = since(t0);
    if (r.nFailed > 0)
        std::printf("  (%d of %d spreads failed)\n", r.nFailed, r.nChecked);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int files = 40;
    int spreads = 12;
    QString dirArg;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--files")
            files = std::max(1, std::atoi(argv[++i]));
        else if (a == "--spreads")
            spreads = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir")
            dirArg = QString::fromLocal8Bit(argv[++i]);
    }
    QTemporaryDir temp;
    const QString root = dirArg.isEmpty() ? temp.path() : dirArg;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    // The camera files: a few distinct pictures written under many names.
    const QString input = root + QStringLiteral("/camera");
    QDir().mkpath(input);
    QStringList paths;
    std::vector<std::vector<uint8_t>> encoded(4);
    for (std::size_t k = 0; k < encoded.size(); ++k)
        fs::folivue::encodeJpeg(cameraPicture(static_cast<unsigned>(k)), 300, 300, 92, encoded[k]);
    for (int i = 0; i < files; ++i) {
        const QString p = input + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        const auto& bytes = encoded[static_cast<std::size_t>(i) % encoded.size()];
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        paths << p;
    }
    std::printf("import of %d camera JPEGs (5900 x 4400), %d cores\n", files, cores);
    const double one = importRun(paths, root, 1);
    const double all = importRun(paths, root, cores);
    std::printf("  1 worker:   %.2f pages/s\n  %d workers: %.2f pages/s\n  scaling %.2fx of %d (%.0f %% of linear)\n",
                one, cores, all, all / one, cores, 100.0 * all / one / cores);

    // Spreads for flattening.
    const QString book = freshBook(root, QStringLiteral("spreads"));
    std::vector<fs::PageSnapshot> pages;
    for (int i = 0; i < spreads; ++i) {
        const auto rendered = fs::scene::makeSpread(fs::scene::defaultSpread(static_cast<uint64_t>(11 + i % 4)))
                                  ->render(QSize(5900, 4400), 0, 1);
        fs::PageSnapshot p;
        p.nID = i;
        p.bChecked = true;
        p.strFileName = QStringLiteral("s%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        p.strSourcePath = book + QStringLiteral("Source/") + p.strFileName;
        p.bPaperType = 1;
        p.nScanPaperType = PaperType_Double;
        fs::folivue::writeJpeg(p.strSourcePath, rendered.image, 300, 300, 92);
        pages.push_back(p);
    }
    CDlg_ImgPreview view;
    const double single = flatRun(view, {pages.front()}, book, 1);
    const double serial = flatRun(view, pages, book, 1);
    const double parallel = flatRun(view, pages, book, cores);
    std::printf("flattening of %d spreads (5900 x 4400)\n  one spread: %.2f s, x %d = %.1f s\n"
                "  1 worker:   %.1f s\n  %d workers: %.1f s (%.2fx faster than one spread's time x %d)\n",
                spreads, single, spreads, single * spreads, serial, cores, parallel, single * spreads / parallel,
                spreads);
    return 0;
}
