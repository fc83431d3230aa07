// Imaging library: the preview path (decode and callback) at 1920 x 1080 in MJPEG and YUYV from
// the simulated camera, and a still from the camera to a JPEG file at 5900 x 4400.

#include "platform/zq/Camera.h"
#include "platform/zq/Clock.h"
#include "platform/zq/Devices.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace fs::zq;

namespace {

// Counted in the preview callback while the benchmark thread sleeps and polls, hence atomic.
std::atomic<long> g_frames{0};

void onFrame(int, int image, int, void*) {
    // What a viewer does with each frame: a picture to paint.
    benchmark::DoNotOptimize(zqCreateDIB(image));
    // Counted after the picture is made, so a counted frame includes that cost.
    ++g_frames;
}

// Leaves exactly one simulated camera plugged in. The library is shut down and started again after
// the plugging, so that its device list is built with this camera in place.
int openCamera(PixelFormat format) {
    SimulatedCameras::unplugAll();
    SimCameraConfig c;
    c.fps = 1000;  // with the skipping clock the camera never waits: the consumer sets the pace
    c.mjpegSizes = {{1920, 1080}};
    c.yuyvSizes = {{1920, 1080}};
    c.stillSizes = {{5900, 4400}};
    SimulatedCameras::plug(c);
    zqUninitDevs();
    zqInitDevs(nullptr, nullptr);
    (void)format;
    return zqCreateDevice(1, 0);
}

void previewPath(benchmark::State& state, PixelFormat format) {
    const int dev = openCamera(format);
    // Reset before the preview starts, because callbacks may count from then on.
    g_frames = 0;
    zqStartPreview(dev, &onFrame, nullptr, 0, 0, 0, format == PixelFormat::MJPEG ? ZQ_CODEC_MJPG : ZQ_CODEC_YUY2,
                   nullptr, nullptr, 0, 0);
    while (g_frames < 10)  // the camera encodes its frames once, first
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    long start = g_frames;
    for (auto _ : state) {
        // One iteration is at least 30 more frames, so the time per iteration covers about 30
        // frames and not one. From a count of 10 the target is 40; if polling notices it at 42,
        // the next target is 72.
        const long target = g_frames + 30;
        while (g_frames < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Taken as a difference and before the preview stops: frames beyond a target count, those that
    // arrive during the shutdown do not.
    const long frames = g_frames - start;
    zqStopPreview(dev);
    zqReleaseDevice(dev);
    state.SetItemsProcessed(frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_PreviewMjpeg1080(benchmark::State& state) { previewPath(state, PixelFormat::MJPEG); }
void BM_PreviewYuyv1080(benchmark::State& state) { previewPath(state, PixelFormat::YUYV); }

void decodeOnly(benchmark::State& state, PixelFormat format) {
    const auto scene = fs::scene::makeSpread(fs::scene::defaultSpread(1));
    const cv::Mat img = scene->render(QSize(1920, 1080)).image;
    // Rendering and encoding happen once, outside the timed loop, so only decoding is measured.
    const std::vector<uint8_t> raw = encodeFrame(img, format);
    cv::Mat out;
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeFrame(raw.data(), raw.size(), format, {1920, 1080}, &out));
    // Each iteration decodes one frame, so the iterations are the frames. Without UseRealTime the
    // rate is per second of CPU time.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeMjpeg1080(benchmark::State& state) { decodeOnly(state, PixelFormat::MJPEG); }
void BM_DecodeYuyv1080(benchmark::State& state) { decodeOnly(state, PixelFormat::YUYV); }

void BM_StillToFile5900x4400(benchmark::State& state) {
    const int dev = openCamera(PixelFormat::MJPEG);
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("still.jpg").toUtf8();
    // The first still renders the scene at full size; later ones are the camera's own copy.
    QElapsedTimer first;
    first.start();
    // Taken before the timed loop and reported as its own counter, so the slower first still does
    // not distort the average.
    const int warm = zqGetImageFromDev(dev);
    zqSaveImage(warm, path.constData(), 0);
    zqReleaseImage(warm);
    const double firstMs = static_cast<double>(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        const int still = zqGetImageFromDev(dev);
        zqSaveImage(still, path.constData(), 0);
        // Released in each round, so full-size images do not pile up in memory.
        zqReleaseImage(still);
    }
    state.counters["first_still_ms"] = firstMs;
    // Read while the temporary directory still exists; it holds the last still, since each save
    // uses the same path.
    state.counters["file_MB"] = static_cast<double>(QFileInfo(dir.filePath("still.jpg")).size()) / 1e6;
    zqReleaseDevice(dev);
}

}  // namespace

// Wall time is needed here: the measuring thread mostly sleeps, so its CPU time would say little
// about the frames delivered.
BENCHMARK(BM_PreviewMjpeg1080)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PreviewYuyv1080)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DecodeMjpeg1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeYuyv1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillToFile5900x4400)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // Set before the application object is built, because Qt picks its platform plugin there; with
    // this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setCameraMode(CameraMode::Simulated);
    setAutoPlugSimulated(false);
    // Mode and clock are set before any benchmark runs, since openCamera starts the library under
    // them.
    setClock(std::make_shared<SkipClock>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zqUninitDevs();
    SimulatedCameras::unplugAll();
    return 0;
}
