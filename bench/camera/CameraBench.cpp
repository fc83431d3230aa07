// The camera view on the simulated camera, in real time: frames shown against frames delivered
// at 1920 x 1080 in MJPEG and YUYV (30 and 60 frames a second), the GUI thread's time per frame,
// the latency from the library's call to the end of the paint, with and without the live deskew
// outline; the processor time of the whole program while the live view runs idle at 1080p30, in
// the camera views of a 1920 x 1080 and of an 1100 x 700 main window, against a plain decode of
// the same frame (and a decode with one scaling to the size shown) measured in the same run; and
// a still capture at 5900 x 4400 from the scan command to the post.

#include "capture/CaptureFlags.h"
#include "capture/Dlg_Camera.h"
#include "platform/Fonts.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Devices.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <time.h>

using namespace fs::zq;

namespace {

constexpr QSize kViewSize(1380, 790);  // the camera view of a 1920 x 1080 main window
constexpr QSize kSmallViewSize(560, 410);  // and of an 1100 x 700 one

class Receiver : public fs::MessageWindow<QObject> {
public:
    int posts = 0;

protected:
    qintptr OnMessage(const fs::Message&) override {
        ++posts;
        return 0;
    }
};

// Runs the GUI thread's event loop for a while.
void runEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Rig {
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<CDlg_Camera> view;
    Receiver receiver;
    int sim = 0;

    Rig(PixelFormat format, int fps, std::vector<FrameSize> stills, std::shared_ptr<const fs::scene::Scene> scene,
        QSize viewSize = kViewSize) {
        SimulatedCameras::unplugAll();
        SimCameraConfig c;
        c.pid = 0x0102;  // preview-frame model, preview index from the setting
        c.fps = fps;
        if (format == PixelFormat::MJPEG) {
            c.mjpegSizes = {{1920, 1080}};
            c.yuyvSizes = {};
        } else {
            c.mjpegSizes = {};
            c.yuyvSizes = {{1920, 1080}};
        }
        c.stillSizes = std::move(stills);
        c.scene = std::move(scene);
        sim = SimulatedCameras::plug(c);
        parent = std::make_unique<QWidget>();
        parent->resize(viewSize);
        view = std::make_unique<CDlg_Camera>();
        view->m_fnReceiverFor = [this](int) -> QObject* { return &receiver; };
        view->Create(parent.get());
        fs::MoveWindow(*view, QRect(QPoint(0, 0), viewSize));
        view->ShowWindow(fs::SW_SHOW);
        parent->show();
        QElapsedTimer t;
        t.start();
        while (view->Stats().shown < 10 && t.elapsed() < 60000)
            runEvents(50);
    }
    ~Rig() {
        view.reset();
        parent.reset();
        zqUninitDevs();
        SimulatedCameras::unplugAll();
    }
};

void previewBench(benchmark::State& state, PixelFormat format, int fps, int outline) {
    const auto scene = outline ? std::shared_ptr<const fs::scene::Scene>(fs::scene::makeGlass(fs::scene::defaultGlass(2, 2)))
                               : std::shared_ptr<const fs::scene::Scene>(fs::scene::makeSpread(fs::scene::defaultSpread(1)));
    Rig rig(format, fps, {{1920, 1080}}, scene);
    rig.view->SetLiveDeskew(outline);
    runEvents(1000);  // the camera encodes its frames once, first
    rig.view->ResetStats();
    const long deliveredBefore = SimulatedCameras::framesDelivered(rig.sim);
    for (auto _ : state)
        runEvents(5000);
    const CDlg_Camera::FrameStats s = rig.view->Stats();
    const double seconds = 5.0 * static_cast<double>(state.iterations());
    state.counters["camera_fps"] = static_cast<double>(SimulatedCameras::framesDelivered(rig.sim) - deliveredBefore) / seconds;
    state.counters["delivered_fps"] = static_cast<double>(s.delivered) / seconds;
    state.counters["shown_fps"] = static_cast<double>(s.shown) / seconds;
    state.counters["gui_ms_per_frame"] = s.shown ? s.guiMs / static_cast<double>(s.shown) : 0;
    state.counters["view_ms_per_frame"] = s.delivered ? s.frameMs / static_cast<double>(s.delivered) : 0;
    state.counters["latency_ms"] = s.shown ? s.latencyMs / static_cast<double>(s.shown) : 0;
    state.counters["latency_max_ms"] = s.maxLatencyMs;
    state.counters["outlines_per_s"] = static_cast<double>(s.outlines) / seconds;
}

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median processor time of f over n runs.
template <class F>
double medianMs(int n, F f) {
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const double t = threadCpuMs();
        f();
        ms.push_back(threadCpuMs() - t);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The whole program's processor time while the live view shows a still book at 1080p30 and
// nothing else happens, per frame and in percent of one core, measured in five one-second slices
// (median); the anchors decode the camera's own frame in the same run.
void idleBench(benchmark::State& state, QSize viewSize) {
    const auto scene = std::shared_ptr<const fs::scene::Scene>(fs::scene::makeSpread(fs::scene::defaultSpread(1)));
    Rig rig(PixelFormat::MJPEG, 30, {{1920, 1080}}, scene, viewSize);
    runEvents(1000);  // the camera encodes its frames once, first
    const cv::Mat picture = scene->render(QSize(1920, 1080), 0, 100).image;
    const std::vector<uint8_t> frame = encodeFrame(picture, PixelFormat::MJPEG);
    const cv::Rect shown(0, 0, rig.view->VideoShowRect().Width(), rig.view->VideoShowRect().Height());
    std::vector<double> perFrame, percent;
    double decodeMs = 0, decodeScaleMs = 0;
    CDlg_Camera::FrameStats s;
    for (auto _ : state) {
        rig.view->ResetStats();
        for (int slice = 0; slice < 5; ++slice) {
            const long delivered = SimulatedCameras::framesDelivered(rig.sim);
            const double cpu = processCpuMs();
            QElapsedTimer wall;
            wall.start();
            runEvents(1000);
            const double used = processCpuMs() - cpu;
            const long frames = SimulatedCameras::framesDelivered(rig.sim) - delivered;
            perFrame.push_back(frames ? used / static_cast<double>(frames) : 0);
            percent.push_back(100.0 * used / static_cast<double>(wall.elapsed()));
        }
        s = rig.view->Stats();
        cv::Mat decoded, scaled;
        decodeMs = medianMs(31, [&] { decodeFrame(frame.data(), frame.size(), PixelFormat::MJPEG, {1920, 1080}, &decoded); });
        decodeScaleMs = medianMs(31, [&] {
            decodeFrame(frame.data(), frame.size(), PixelFormat::MJPEG, {1920, 1080}, &decoded);
            cv::resize(decoded, scaled, shown.size(), 0, 0, cv::INTER_AREA);
        });
    }
    std::sort(perFrame.begin(), perFrame.end());
    std::sort(percent.begin(), percent.end());
    const double cpuPerFrame = perFrame[perFrame.size() / 2];
    state.counters["cpu_ms_per_frame"] = cpuPerFrame;
    state.counters["cpu_percent_of_core"] = percent[percent.size() / 2];
    state.counters["view_ms_per_frame"] = s.delivered ? s.frameMs / static_cast<double>(s.delivered) : 0;
    state.counters["gui_ms_per_frame"] = s.shown ? s.guiMs / static_cast<double>(s.shown) : 0;
    state.counters["reduced_share"] = s.delivered ? static_cast<double>(s.reduced) / static_cast<double>(s.delivered) : 0;
    state.counters["anchor_decode_ms"] = decodeMs;
    state.counters["anchor_decode_scale_ms"] = decodeScaleMs;
    state.counters["ratio_to_decode"] = decodeMs > 0 ? cpuPerFrame / decodeMs : 0;
    state.counters["ratio_to_decode_scale"] = decodeScaleMs > 0 ? cpuPerFrame / decodeScaleMs : 0;
}

void BM_IdleViewMjpeg1080At30Large(benchmark::State& s) { idleBench(s, kViewSize); }
void BM_IdleViewMjpeg1080At30Small(benchmark::State& s) { idleBench(s, kSmallViewSize); }

void BM_PreviewMjpeg1080At30(benchmark::State& s) { previewBench(s, PixelFormat::MJPEG, 30, 0); }
void BM_PreviewMjpeg1080At60(benchmark::State& s) { previewBench(s, PixelFormat::MJPEG, 60, 0); }
void BM_PreviewYuyv1080At30(benchmark::State& s) { previewBench(s, PixelFormat::YUYV, 30, 0); }
void BM_PreviewYuyv1080At60(benchmark::State& s) { previewBench(s, PixelFormat::YUYV, 60, 0); }
void BM_PreviewMjpeg1080At30Outline(benchmark::State& s) { previewBench(s, PixelFormat::MJPEG, 30, 2); }
void BM_PreviewMjpeg1080At60Outline(benchmark::State& s) { previewBench(s, PixelFormat::MJPEG, 60, 2); }

// From the scan command to the picture posted, 5900 x 4400: the camera's JPEG file as it came,
// turned by a quarter, and cut to a drawn frame.
void captureBench(benchmark::State& state, int rotate, bool cut) {
    Rig rig(PixelFormat::MJPEG, 30, {{5900, 4400}}, nullptr);
    rig.view->m_fnSleep = [](std::chrono::milliseconds) {};
    const auto take = [&] {
        const int before = rig.receiver.posts;
        if (cut) {
            rig.view->m_bShowSelFrame = true;
            rig.view->m_rcSelFrame[0] = 100;
            rig.view->m_rcSelFrame[1] = 100;
            rig.view->m_rcSelFrame[2] = 900;
            rig.view->m_rcSelFrame[3] = 600;
        }
        rig.view->m_nRotateAngle = rotate;
        m_bPhotographing = true;
        rig.view->TakePicture();
        while (rig.receiver.posts == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        rig.view->m_bCapturing = 0;
        rig.view->m_bSkipFrame = 0;
        m_bPhotographing = false;
    };
    take();  // the camera renders and encodes its still once
    for (auto _ : state)
        take();
}

void BM_CaptureToPost5900x4400Jpeg(benchmark::State& s) { captureBench(s, 0, false); }
void BM_CaptureToPost5900x4400Turned(benchmark::State& s) { captureBench(s, 90, false); }
void BM_CaptureToPost5900x4400Cut(benchmark::State& s) { captureBench(s, 0, true); }

}  // namespace

BENCHMARK(BM_IdleViewMjpeg1080At30Large)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleViewMjpeg1080At30Small)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewMjpeg1080At30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewMjpeg1080At60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewYuyv1080At30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewYuyv1080At60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewMjpeg1080At30Outline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewMjpeg1080At60Outline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureToPost5900x4400Jpeg)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureToPost5900x4400Turned)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureToPost5900x4400Cut)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fs::installFontFallbacks();
    setCameraMode(CameraMode::Simulated);
    setAutoPlugSimulated(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
