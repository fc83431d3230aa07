// One step of the image merge dialog's gap slider on two captures of 2592 x 1944: the preview
// joined at the size shown from the pictures reduced once (what a step costs now), against the
// full picture joined and scaled to that size (what each step cost before, and what a save still
// does once), in the same run.

#include "imaging/ImageMerge.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr QSize kPicture(2592, 1944);
constexpr QSize kPreviewBox(900, 507);  // the dialog's band between title and controls

QImage picture(int seed) {
    QImage img(kPicture, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(200 - seed * 40, 190, 170));
    for (int y = 0; y < kPicture.height(); y += 37)
        p.fillRect(QRect(100, y, kPicture.width() - 200, 12), QColor(30 + seed * 20, 30, 40));
    return img;
}

QSize fitted(QSize size) { return size.scaled(kPreviewBox, Qt::KeepAspectRatio); }

// The full join, scaled into the preview: the anchor.
void BM_FullJoinScaledPerStep(benchmark::State& state) {
    const QImage a = picture(0), b = picture(1);
    int gap = 0;
    for (auto _ : state) {
        const QImage joined = fs::merge::MergePictures(a, b, true, gap);
        benchmark::DoNotOptimize(joined.scaled(fitted(joined.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        gap = (gap + 1) % 151;
    }
}

// The preview at the size shown, from copies reduced once to the preview's scale without a gap.
void BM_PreviewPerStep(benchmark::State& state) {
    const QImage a = picture(0), b = picture(1);
    const fs::merge::MergeLayout widest = fs::merge::LayoutFor(a.size(), b.size(), true, 0);
    const double scale = static_cast<double>(fitted(widest.size).width()) / widest.size.width();
    const QSize reduced(static_cast<int>(kPicture.width() * scale) + 1, static_cast<int>(kPicture.height() * scale) + 1);
    const QImage ra = a.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage rb = b.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int gap = 0;
    for (auto _ : state) {
        const fs::merge::MergeLayout l = fs::merge::LayoutFor(a.size(), b.size(), true, gap);
        benchmark::DoNotOptimize(fs::merge::MergePreview(ra, a.size(), rb, b.size(), true, gap, fitted(l.size)));
        gap = (gap + 1) % 151;
    }
}

}  // namespace

BENCHMARK(BM_FullJoinScaledPerStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewPerStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
