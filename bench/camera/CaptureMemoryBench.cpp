// The program's resident memory over a session of captures: the main window on the simulated
// camera (stills of 2592 x 1944, so that 200 captures take minutes, not hours), double pages
// flattened into two pages, the scan button pressed again and again, each capture filed before
// the next. Reported after 10, 50
// and 200 captures (FOLIOSCRIBE_BENCH_CAPTURES sets the last), beside the memory before the first
// capture (the anchor) and the bound of the page view's picture cache, which fills first; with
// glibc's heap figures: bytes in use, free bytes held in the arenas, bytes in mapped blocks.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"
#include "platform/Fonts.h"
#include "platform/HeapPolicy.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/folivue/PictureLoader.h"
#include "platform/zq/Devices.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr double kMb = 1024.0 * 1024.0;

double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMb : 0;
}

void waitFor(const std::function<bool()>& done, int limitMs = 600000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Session {
    QTemporaryDir home;
    std::unique_ptr<CVorlenDlg> dlg;

    Session() {
        // The skins and language files of the build (FOLIOSCRIBE_RESOURCE_DIR, as the tests).
        const QString resources = qEnvironmentVariableIsSet("FOLIOSCRIBE_RESOURCE_DIR")
                                      ? qEnvironmentVariable("FOLIOSCRIBE_RESOURCE_DIR")
                                      : fs::CPaths::instance().resourceDir();
        fs::CPaths::setInstance(fs::CPaths(home.path(), resources));
        fs::setMessageBoxResponder([](const fs::MessageBoxRequest&) { return fs::IDOK; });
        fs::setFileOpener([](const QString&) { return true; });
        const QString lib = home.filePath(QStringLiteral("Lib"));
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            QDir().mkpath(lib + QStringLiteral("/Books/Letters/1921/") + QLatin1String(f));
        QFile config(home.filePath(QStringLiteral("Config.xml")));
        config.open(QIODevice::WriteOnly);
        config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n"
                     "<LanguageMode>English</LanguageMode>\r\n<OutputDir>" + lib.toUtf8() +
                     "</OutputDir>\r\n<lastSelNode>b</lastSelNode>\r\n"
                     "<CameraSetting ClrMode=\"0\" ScanType=\"0\" ImageProcessType=\"0\" DeskewCrop=\"0\" "
                     "MultiDeskewCrop=\"0\"/>\r\n"
                     "<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                     "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                     "<Node name=\"1921\" type=\"2\" createTime=\"b\">\r\n</Node>\r\n</Node>\r\n</Node>\r\n"
                     "</Setting>\r\n");
        config.close();
        fs::zq::SimCameraConfig camera;
        camera.stillSizes = {{2592, 1944}};
        fs::zq::SimulatedCameras::plug(camera);
        dlg = std::make_unique<CVorlenDlg>();
        dlg->m_fnWorkArea = [] { return QRect(0, 0, 1920, 1040); };
        fs::setMainWnd(dlg.get());
        dlg->OnInitDialog();
        dlg->show();
        const auto found = dlg->m_dlgTree.m_tree.findItems(QStringLiteral("1921"), Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            dlg->m_dlgTree.SelectItem(found.first());
        waitFor([&] { return dlg->m_dlgCamera.IsDevOpened(); });
        dlg->OnCommand(CVorlenDlg::IDC_STARTSCAN);
        dlg->m_dlgCamera.m_fnSleep = [](std::chrono::milliseconds) {};
    }
    ~Session() {
        dlg.reset();
        fs::setMainWnd(nullptr);
        zqUninitDevs();
        fs::zq::SimulatedCameras::unplugAll();
    }

    bool idle() const {
        return !m_bPhotographing && !dlg->m_dlgCamera.m_bCapturing && !dlg->m_dlgFileList.IsIngesting();
    }
    // The scan button pressed, the capture filed and shown.
    bool capture() {
        const int pages = dlg->m_dlgFileList.GetItemCount();
        dlg->m_dlgScanOperator.m_btnScan.click();
        waitFor([&] { return idle() && dlg->m_dlgFileList.GetItemCount() > pages; });
        QCoreApplication::processEvents();
        return dlg->m_dlgFileList.GetItemCount() > pages;
    }
};

void BM_ResidentMemoryOverCaptures(benchmark::State& state) {
    const int last = qEnvironmentVariableIsSet("FOLIOSCRIBE_BENCH_CAPTURES")
                         ? qEnvironmentVariableIntValue("FOLIOSCRIBE_BENCH_CAPTURES")
                         : 200;
    for (auto _ : state) {
        Session s;
        // The live view settles and the first frames are shown before the anchor is read.
        waitFor([] { return false; }, 2000);
        state.counters["rss_mb_before"] = residentMb();
        std::fprintf(stderr, "before: %.0f MB resident\n", residentMb());
        int taken = 0;
        for (const int mark : {10, 50, last}) {
            while (taken < mark) {
                if (!s.capture()) {
                    state.SkipWithError("a capture was not filed");
                    return;
                }
                ++taken;
            }
            const struct mallinfo2 m = mallinfo2();
            const std::string at = std::to_string(mark);
            state.counters["rss_mb_after_" + at] = residentMb();
            state.counters["heap_in_use_mb_" + at] = static_cast<double>(m.uordblks) / kMb;
            state.counters["heap_free_held_mb_" + at] = static_cast<double>(m.fordblks) / kMb;
            state.counters["mapped_mb_" + at] = static_cast<double>(m.hblkhd) / kMb;
            std::fprintf(stderr, "%d captures: %.0f MB resident, heap %.0f MB in use, %.0f MB free held, %.0f MB mapped\n",
                         mark, residentMb(), static_cast<double>(m.uordblks) / kMb,
                         static_cast<double>(m.fordblks) / kMb, static_cast<double>(m.hblkhd) / kMb);
        }
    }
    state.counters["picture_cache_limit_mb"] = static_cast<double>(fs::folivue::PictureLoader::kCacheBytes) / kMb;
}

}  // namespace

BENCHMARK(BM_ResidentMemoryOverCaptures)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    fs::KeepLargeBlocksMapped();  // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fs::installFontFallbacks();
    fs::zq::setCameraMode(fs::zq::CameraMode::Simulated);
    fs::zq::setAutoPlugSimulated(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
