// The page list panel in the main window (1920 x 1040) over a library whose selected book has
// 5,000 pages with their files: selecting the book through the tree until its first rows are
// painted (thumbnails not read before), scrolling the panel's list one row per paint, and
// deleting 1,000 checked pages (files set aside, records out, Config.xml saved once, files
// deleted). Every page has its picture, two flattened halves and three thumbnails, as hard links
// to a few rendered files. Selecting a book whose Config.xml names many pages whose pictures are
// gone (they leave the list) is timed against selecting the book of 5,000 pages, its anchor.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "bench/listbox/SamplePages.h"
#include "config/AppConfig.h"
#include "config/TimestampName.h"
#include "platform/Paths.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

constexpr int kPages = 5000;
constexpr int kDistinct = 24;
constexpr int kChecked = 1000;

QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
}

QString library() { return home().path() + QStringLiteral("/Library"); }

// The pictures every page's files are linked to.
struct Samples {
    QStringList files;
    Samples() {
        const QString dir = home().path() + QStringLiteral("/samples/");
        QDir().mkpath(dir);
        files = fs::bench::writeSamplePages(dir, kDistinct);
    }
};

const Samples& samples() {
    static Samples s;
    return s;
}

QString pageName(int i) {
    return QStringLiteral("20240315_1%1_%2").arg(i / 1000, 5, 10, QLatin1Char('0')).arg(i % 1000, 3, 10, QLatin1Char('0'));
}

// The files of page i in the book folder (hard links: cheap to make and to delete).
void linkPageFiles(const QString& bookDir, int i) {
    const QString n = pageName(i);
    const QStringList& s = samples().files;
    const QString a = s[(2 * i) % kDistinct];
    const QString b = s[(2 * i + 1) % kDistinct];
    const std::pair<QString, QString> files[] = {
        {a, QStringLiteral("Source/") + n + QStringLiteral(".jpg")},
        {a, QStringLiteral("Source/KVThumbnail/") + n + QStringLiteral(".jpg")},
        {a, QStringLiteral("Processed/") + n + QStringLiteral("_left.jpg")},
        {b, QStringLiteral("Processed/") + n + QStringLiteral("_right.jpg")},
        {a, QStringLiteral("Processed/KVThumbnail/") + n + QStringLiteral("_left.jpg")},
        {b, QStringLiteral("Processed/KVThumbnail/") + n + QStringLiteral("_right.jpg")},
    };
    for (const auto& [from, to] : files)
        ::link(QFile::encodeName(from).constData(), QFile::encodeName(bookDir + to).constData());
}

// Config.xml with the library: Books / Shelf / Big (5,000 pages) and Small (empty).
void writeLibrary() {
    CAppConfig config;
    config.SetDocumentsFolderSource([] { return home().path() + QStringLiteral("/Documents"); });
    config.Load(home().path() + QStringLiteral("/Config.xml"));
    config.m_settings.m_strOutputDir = library();
    QDir().mkpath(library());
    const QDateTime t(QDate(2024, 3, 15), QTime(10, 0));
    CBookNode* root = config.CreateNode(QStringLiteral("Books"), NodeType_Root, nullptr, fs::NodeCreateKey(t));
    CBookNode* shelf = config.CreateNode(QStringLiteral("Shelf"), NodeType_Category, root,
                                         fs::NodeCreateKey(t.addSecs(1)));
    CBookNode* big = config.CreateNode(QStringLiteral("Big"), NodeType_Book, shelf, fs::NodeCreateKey(t.addSecs(2)));
    config.CreateNode(QStringLiteral("Small"), NodeType_Book, shelf, fs::NodeCreateKey(t.addSecs(3)));
    // The 5,000 pages' files once more, for the book whose rows the benchmark sets.
    CBookNode* gaps = config.CreateNode(QStringLiteral("Gaps"), NodeType_Book, shelf, fs::NodeCreateKey(t.addSecs(4)));
    const QString bookDir = CBookTree::GetNodePath(big, library());
    const QString gapsDir = CBookTree::GetNodePath(gaps, library());
    for (int i = 0; i < kPages; ++i) {
        linkPageFiles(gapsDir, i);
        linkPageFiles(bookDir, i);
        config.AddImage(bookDir + QStringLiteral("Source/") + pageName(i) + QStringLiteral(".jpg"), big,
                        QStringLiteral("Big"), 1, 0, 0, 0, 0);
    }
    config.m_settings.m_strlastSelNode = fs::NodeCreateKey(t.addSecs(3));
    config.SaveAll();
}

// The main window over that library, in the browse view.
struct Window {
    CVorlenDlg dlg;
    Window() {
        dlg.m_fnWorkArea = [] { return QRect(0, 0, 1920, 1040); };
        dlg.m_config.SetDocumentsFolderSource([] { return home().path() + QStringLiteral("/Documents"); });
        fs::setMainWnd(&dlg);
        dlg.OnInitDialog();
        dlg.show();
        dlg.OnCommand(CVorlenDlg::IDC_MAINHOME);
        QCoreApplication::processEvents();
    }
    ~Window() { fs::setMainWnd(nullptr); }
    QTreeWidgetItem* item(const QString& name) {
        return dlg.m_dlgTree.m_tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    FListBox& list() { return dlg.m_dlgFileList.m_lbFileList; }
    void paint(QImage& target) {
        QPainter p(&target);
        list().PaintList(p);
    }
};

Window& window() {
    static Window w;
    return w;
}

// One selection of `book` through the tree, timed from the click until its first rows are
// painted; before it, untimed, the book is left for an empty one, `prepare` runs and the
// thumbnails read so far are forgotten.
void timeSelection(benchmark::State& state, Window& w, QTreeWidgetItem* book, QImage& target,
                   const std::function<void()>& prepare = {}) {
    state.PauseTiming();
    w.dlg.m_dlgTree.SelectItem(w.item(QStringLiteral("Small")));
    if (prepare)
        prepare();
    w.list().Thumbnails().Clear();
    state.ResumeTiming();
    w.dlg.m_dlgTree.SelectItem(book);
    w.paint(target);
    benchmark::DoNotOptimize(target.constBits());
}

// From the click in the tree to the first rows painted, their thumbnails read for the first
// time; the book was left at its first row.
void BM_SelectBook(benchmark::State& state) {
    Window& w = window();
    QTreeWidgetItem* big = w.item(QStringLiteral("Big"));
    QImage target(w.list().size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        timeSelection(state, w, big, target);
    state.counters["pages"] = w.list().GetCount();
    // The page view reads the shown page on its own threads: let them finish (untimed).
    QCoreApplication::processEvents();
}

// Scrolling the panel's list one row per paint, as a held scroll arrow does.
void BM_ScrollPanelList(benchmark::State& state) {
    Window& w = window();
    w.dlg.m_dlgTree.SelectItem(w.item(QStringLiteral("Big")));
    FListBox& list = w.list();
    QImage target(list.size(), QImage::Format_ARGB32_Premultiplied);
    int pos = 0;
    const int end = list.GetCount() * 170 - list.height();
    const auto reads0 = list.Thumbnails().Reads();
    for (auto _ : state) {
        pos = pos + 170 > end ? 0 : pos + 170;
        list.SetScrollPos(pos);
        w.paint(target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["reads/paint"] = benchmark::Counter(
        static_cast<double>(list.Thumbnails().Reads() - reads0), benchmark::Counter::kAvgIterations);
}

// Delete checked: 1,000 of the 5,000 pages, every fifth, with their files; the deleted pages
// and files are made again between the runs.
void BM_DeleteChecked(benchmark::State& state) {
    Window& w = window();
    CAppConfig& config = w.dlg.m_config;
    CBookNode* big = config.GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(0);
    const QString bookDir = CBookTree::GetNodePath(big, library());
    fs::setMessageBoxResponder([](const fs::MessageBoxRequest&) { return fs::IDOK; });
    for (auto _ : state) {
        state.PauseTiming();
        // Back to 5,000 pages, every fifth checked.
        for (int i = 0; i < kPages; i += 5) {
            if (big->m_arrItems.GetSize() >= kPages)
                break;
            linkPageFiles(bookDir, i);
            config.InsertItem(pageName(i) + QStringLiteral(".jpg"), big, i, QStringLiteral("Big"), 1,
                              0, 0, 0, 0, 0, 1);
        }
        w.dlg.m_dlgTree.SelectItem(w.item(QStringLiteral("Small")));
        w.dlg.m_dlgTree.SelectItem(w.item(QStringLiteral("Big")));
        for (int i = 0; i < w.list().GetCount(); ++i)
            w.list().GetItem(i)->m_bChecked = i % 5 == 0 ? 1 : 0;
        state.ResumeTiming();
        w.dlg.m_dlgFileList.OnBnClickedDeleteChecked();
        state.PauseTiming();
        if (w.list().GetCount() != kPages - kChecked)
            state.SkipWithError("not every checked page was deleted");
        state.ResumeTiming();
    }
    fs::setMessageBoxResponder({});
}

// Selecting a book of 5,000 pages with their files and range(0) rows between them whose files
// are gone: those rows leave the list (and the book) as it is shown. The rows are put back
// between the runs.
void BM_SelectBookWithMissingPages(benchmark::State& state) {
    Window& w = window();
    CAppConfig& config = w.dlg.m_config;
    CBookNode* gaps = config.GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(2);
    const int missing = static_cast<int>(state.range(0));
    const int step = missing / kPages + 1;  // rows per page with a file
    QTreeWidgetItem* item = w.item(QStringLiteral("Gaps"));
    QImage target(w.list().size(), QImage::Format_ARGB32_Premultiplied);
    const auto rows = [&] {
        gaps->m_arrItems.clear();
        for (int i = 0, gone = 0; i < kPages || gone < missing;) {
            const bool present = i < kPages && (gone >= missing || gaps->m_arrItems.GetSize() % step == 0);
            const QString name = present ? pageName(i++) : QStringLiteral("gone_%1").arg(gone++);
            config.AppendItem(name + QStringLiteral(".jpg"), gaps, QStringLiteral("Gaps"), 1, 0, 0, 0, 0, 0);
        }
    };
    for (auto _ : state) {
        timeSelection(state, w, item, target, rows);
        state.PauseTiming();
        if (w.list().GetCount() != kPages)
            state.SkipWithError("the rows without files are not all gone, or more went");
        state.ResumeTiming();
    }
    state.counters["rows dropped"] = missing;
    QCoreApplication::processEvents();
}

BENCHMARK(BM_SelectBook)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SelectBookWithMissingPages)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(5000)->Arg(20000)->Arg(40000);
BENCHMARK(BM_ScrollPanelList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteChecked)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fs::CPaths::setInstance(fs::CPaths(home().path(), QStringLiteral(FS_BENCH_RESOURCE_DIR)));
    writeLibrary();  // made before the timings
    window();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
