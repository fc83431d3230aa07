// Config.xml with a library of 10,000 pages in 200 books (10 categories of 20 books of 50
// pages): the start-up load into the model, SaveAll, and load and save together (the
// configuration object saves again when it is destroyed). Counters: the file's size, the heap
// the loaded object holds, and the process's peak resident size.

#include "config/AppConfig.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int kCategories = 10;
constexpr int kBooksPerCategory = 20;
constexpr int kPagesPerBook = 50;

struct Library {
    QTemporaryDir dir;
    QString file;

    Library() {
        file = dir.path() + QStringLiteral("/Config.xml");
        CAppConfig c;
        c.SetDocumentsFolderSource([this] { return dir.path() + QStringLiteral("/Documents"); });
        c.Load(file);
        c.SetNodesChangedHandler({});  // one save at the end, not one per node
        CBookNode* root = c.NewNode(QStringLiteral("我的书库"), NodeType_Root, nullptr,
                                    QStringLiteral("2024-03-07 21:05:07_042"));
        for (int ci = 0; ci < kCategories; ++ci) {
            CBookNode* cat = c.NewNode(QStringLiteral("Category %1").arg(ci), NodeType_Category,
                                       root, QStringLiteral("2024-03-07 21:%1:00_000").arg(ci));
            for (int bi = 0; bi < kBooksPerCategory; ++bi) {
                const QString name = QStringLiteral("Book %1").arg(bi);
                CBookNode* book = c.NewNode(name, NodeType_Book, cat,
                                            QStringLiteral("2024-03-07 22:%1:%2_000").arg(ci).arg(bi));
                for (int pi = 0; pi < kPagesPerBook; ++pi)
                    c.AppendItem(QStringLiteral("202403%1_2105%2_%3.jpg")
                                     .arg(ci + 10).arg(bi + 10).arg(pi, 3, 10, QLatin1Char('0')),
                                 book, name, 1, 0, 0, pi % 3, pi % 5, 0);
            }
        }
        c.SaveAll();
    }
};

Library& library() {
    static Library lib;
    return lib;
}

void setCounters(benchmark::State& state) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["pages"] = kCategories * kBooksPerCategory * kPagesPerBook;
    state.counters["file_KiB"] = static_cast<double>(QFileInfo(library().file).size()) / 1024.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}

std::unique_ptr<CAppConfig> loadLibrary() {
    auto c = std::make_unique<CAppConfig>();
    c->Load(library().file);
    return c;
}

// The start-up load: default-file check, settings, tree, language.
void BM_Load(benchmark::State& state) {
    library();
    double heap = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        auto c = loadLibrary();
        heap = static_cast<double>(mallinfo2().uordblks - before);
        state.PauseTiming();
        c->SetNodesChangedHandler({});
        c.reset();  // the destructor saves: not part of the load
        state.ResumeTiming();
    }
    setCounters(state);
    state.counters["model_heap_MiB"] = heap / (1024.0 * 1024.0);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// SaveAll: the tree anew, then the settings.
void BM_SaveAll(benchmark::State& state) {
    auto c = loadLibrary();
    for (auto _ : state)
        c->SaveAll();
    setCounters(state);
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond);

// The tree part of SaveAll alone.
void BM_SaveTree(benchmark::State& state) {
    auto c = loadLibrary();
    for (auto _ : state)
        c->SaveTree();
    setCounters(state);
}
BENCHMARK(BM_SaveTree)->Unit(benchmark::kMillisecond);

// Load into the model and save again (Load, SaveAll, and the destructor's save).
void BM_LoadAndSave(benchmark::State& state) {
    library();
    for (auto _ : state) {
        auto c = loadLibrary();
        c->SaveAll();
    }
    setCounters(state);
}
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fs::CPaths::setInstance(fs::CPaths(QCoreApplication::applicationDirPath(), FS_BENCH_RESOURCE_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
