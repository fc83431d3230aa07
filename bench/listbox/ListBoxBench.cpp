// Painting the page list of a 5,000-page book: one full view of thumbnail rows with the
// thumbnail cache empty (every visible thumbnail decoded, as a list without a cache would do on
// every paint) and filled (the paint only checks the files' status), and scrolling through the
// book one row per paint. Thumbnails are 141 x 200 JPEG files of rendered pages, in the page
// cache of the system: "cold" is the list's cache, not the disk. The panel around the list:
// PageListBench.cpp.

#include "bench/listbox/SamplePages.h"
#include "platform/Paths.h"
#include "ui/FListBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPages = 5000;
constexpr int kDistinct = 24;  // different thumbnail pictures, copied over the book

struct Book {
    QTemporaryDir dir;
    CPtrArray_ex<CPageItem> pages;

    Book() {
        const QString thumbs = dir.path() + QStringLiteral("/Processed/KVThumbnail/");
        QDir().mkpath(thumbs);
        const QStringList sources = fs::bench::writeSamplePages(thumbs, kDistinct);
        for (int i = 0; i < kPages; ++i) {
            auto page = std::make_unique<CPageItem>();
            page->m_nID = i;
            page->m_strName = QStringLiteral("20240315_101500_%1").arg(i, 4, 10, QLatin1Char('0'));
            page->m_strFileName = page->m_strName + QStringLiteral(".jpg");
            QFile::copy(sources[(2 * i) % kDistinct], thumbs + page->m_strName + "_left.jpg");
            QFile::copy(sources[(2 * i + 1) % kDistinct], thumbs + page->m_strName + "_right.jpg");
            pages.push_back(std::move(page));
        }
    }
};

Book& book() {
    static Book b;
    return b;
}

// The page panel's list in the main window at 1280 x 800: 289 x 593.
std::unique_ptr<FListBox> makeList(bool thumbnails) {
    auto list = std::make_unique<FListBox>();
    fs::setPageListSkin(*list);
    list->SetItemHeight(thumbnails ? 170 : 50);
    list->SetThumbnailMode(thumbnails);
    list->resize(289, 593);
    list->CreateScrollBars();
    list->SetItemArray(&book().pages, book().dir.path());
    list->UpdateScrollBar();
    return list;
}

void paint(FListBox& list, QImage& target) {
    QPainter p(&target);
    list.PaintList(p);
}

// One view in the middle of the book, the selected row among them.
void BM_PaintView(benchmark::State& state, bool thumbnails, bool warm) {
    auto list = makeList(thumbnails);
    list->SetCurSel(2501);
    list->SetScrollPos(2500 * (thumbnails ? 170 : 50) + 40);
    QImage target(list->size(), QImage::Format_ARGB32_Premultiplied);
    paint(*list, target);
    const auto reads0 = list->Thumbnails().Reads();
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            list->Thumbnails().Clear();
            state.ResumeTiming();
        }
        paint(*list, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["reads/paint"] = benchmark::Counter(
        static_cast<double>(list->Thumbnails().Reads() - reads0), benchmark::Counter::kAvgIterations);
}

// Scrolling down one row per paint, as a held scroll arrow or a slow drag does.
void BM_ScrollThroughBook(benchmark::State& state) {
    auto list = makeList(true);
    QImage target(list->size(), QImage::Format_ARGB32_Premultiplied);
    int pos = 0;
    const int end = kPages * 170 - 600;
    const auto reads0 = list->Thumbnails().Reads();
    for (auto _ : state) {
        pos = pos + 170 > end ? 0 : pos + 170;
        list->SetScrollPos(pos);
        paint(*list, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["reads/paint"] = benchmark::Counter(
        static_cast<double>(list->Thumbnails().Reads() - reads0), benchmark::Counter::kAvgIterations);
    state.counters["cached MB"] = static_cast<double>(list->Thumbnails().Bytes()) / (1 << 20);
}

BENCHMARK_CAPTURE(BM_PaintView, thumbnails_cold, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintView, thumbnails_warm, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintView, text_rows, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollThroughBook)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static QTemporaryDir home;
    fs::CPaths::setInstance(fs::CPaths(home.path(), QStringLiteral(FS_BENCH_RESOURCE_DIR)));
    book();  // made before the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
