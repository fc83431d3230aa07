// Writing one captured page the way the library writes every page file: encoded to JPEG in a
// temporary file beside the target, flushed to disk, renamed over the target, the folder
// flushed. The same without the flushes shows what they cost. The picture is a 4208 x 3120
// double page (a 13-megapixel document camera), encoded at quality 90 once.

#include "platform/FileReplace.h"
#include "platform/scene/SceneRenderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace {

const std::vector<uchar>& capturedJpeg() {
    static const std::vector<uchar> bytes = [] {
        const auto scene = fs::scene::makeSpread(fs::scene::defaultSpread(7));
        const cv::Mat picture = scene->render(QSize(4208, 3120)).image;
        std::vector<uchar> out;
        cv::imencode(".jpg", picture, out, {cv::IMWRITE_JPEG_QUALITY, 90});
        return out;
    }();
    return bytes;
}

void writePages(benchmark::State& state, bool flush) {
    const std::vector<uchar>& jpeg = capturedJpeg();
    const QByteArray data(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
    QTemporaryDir dir(QStringLiteral("./files-bench-XXXXXX"));
    const fs::FileSync previous =
        flush ? fs::setFileSync({}) : fs::setFileSync([](int) { return true; });
    int n = 0;
    for (auto _ : state) {
        const QString target = dir.filePath(QStringLiteral("page%1.jpg").arg(n++ % 20));
        if (!fs::WriteFileAtomically(target, data))
            state.SkipWithError("the page could not be written");
    }
    fs::setFileSync(previous);
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["jpeg_MB"] = static_cast<double>(data.size()) / 1e6;
}

void BM_CapturedPage_Flushed(benchmark::State& state) { writePages(state, true); }
void BM_CapturedPage_NotFlushed(benchmark::State& state) { writePages(state, false); }

BENCHMARK(BM_CapturedPage_Flushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CapturedPage_NotFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The scene renderer draws its text with Qt's fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
