// Speed of the deskew engine on a full-size capture (5900 x 4400) and on a preview frame
// (1280 x 720), one document and several documents on the glass.
//
// The live outline runs auto_rotate or multiAutoRotate on every preview frame, so the preview
// figures must stay well inside one frame time (33 ms at 30 frames per second).

#include "imaging/DeskewEngine.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Centre and size are in pixels. The width side runs along the lines of text, and positive degrees
// turn the sheet clockwise on screen, since y grows downwards.
struct Sheet {
    cv::Point2f centre;
    cv::Size2f size;
    float degrees;
};

// Dark glass with a little sensor noise, paper with lines of text.
cv::Mat scene(cv::Size size, const std::vector<Sheet>& sheets) {
    cv::Mat picture(size, CV_8UC3, cv::Scalar::all(35));
    cv::Mat noise(size, CV_8UC3);
    // The fixed seed gives the same noise in every run, so timings of two builds compare on
    // identical pixels.
    cv::RNG rng(20240601);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2);
    // The noise picture is unsigned, so negative draws are stored as 0 and the noise can only
    // brighten the glass, never darken it.
    picture += noise;
    // Scales the stroke of the text with the picture: 1 pixel at a height of 720, and 4400 / 720 =
    // 6.1, so 6 pixels, on a capture.
    const double unit = size.height / 720.0;
    for (const Sheet& s : sheets) {
        cv::Point2f p[4];
        cv::RotatedRect(s.centre, s.size, s.degrees).points(p);
        std::vector<cv::Point> poly;
        for (const cv::Point2f& q : p)
            poly.emplace_back(cvRound(q.x), cvRound(q.y));
        cv::fillConvexPoly(picture, poly, cv::Scalar(225, 228, 232));
        const double a = s.degrees * CV_PI / 180.0;
        // Unit vectors of the sheet's own width and height, turned the same way as the RotatedRect
        // above, so the text stays parallel to the paper's edges.
        const cv::Point2d along(std::cos(a), std::sin(a));
        const cv::Point2d across(-std::sin(a), std::cos(a));
        // Offsets are fractions of the sheet's height: a sheet 560 high gets a line every 16.8
        // pixels. The lines reach 0.4 of the width to either side, which leaves a tenth of the
        // width blank at each edge.
        for (double off = -0.42; off <= 0.42; off += 0.03) {
            const cv::Point2d c = cv::Point2d(s.centre) + across * (off * s.size.height);
            const cv::Point2d a0 = c - along * (s.size.width * 0.4);
            const cv::Point2d a1 = c + along * (s.size.width * 0.4);
            cv::line(picture, cv::Point(cvRound(a0.x), cvRound(a0.y)),
                     cv::Point(cvRound(a1.x), cvRound(a1.y)), cv::Scalar::all(50),
                     std::max(1, cvRound(unit)));
        }
    }
    return picture;
}

const cv::Mat& capturePage() {
    // Drawn on the first call and kept, so repeated runs of a benchmark share one picture and the
    // returned reference stays valid.
    static const cv::Mat m = scene({5900, 4400}, {{{2950, 2200}, {4000, 2900}, 6}});
    return m;
}
const cv::Mat& previewPage() {
    static const cv::Mat m = scene({1280, 720}, {{{640, 360}, {780, 560}, 6}});
    return m;
}
const cv::Mat& captureSeveral() {
    // Four sheets that don't touch; multiAutoRotate checks for exactly this number, so change both
    // together.
    static const cv::Mat m = scene({5900, 4400}, {{{1500, 1200}, {1800, 1200}, 8},
                                                  {{4300, 1100}, {1600, 1100}, -12},
                                                  {{1600, 3200}, {2000, 1300}, 4},
                                                  {{4400, 3250}, {1500, 1000}, 20}});
    return m;
}
const cv::Mat& previewSeveral() {
    static const cv::Mat m = scene({1280, 720}, {{{330, 200}, {380, 220}, 8},
                                                 {{940, 190}, {340, 200}, -12},
                                                 {{350, 530}, {420, 230}, 4},
                                                 {{960, 530}, {320, 190}, 20}});
    return m;
}

void autoRotate(benchmark::State& state, const cv::Mat& picture) {
    const fs::DeskewEngine engine;
    for (auto _ : state) {
        float angle = 0;
        fs::DeskewCorners corners{};
        fs::WinRect box{};
        const int r = engine.auto_rotate(picture, angle, corners, box, 0);
        // A search that gives up early would report a flattering time, so a miss ends the run as
        // an error. SkipWithError doesn't leave the loop by itself, hence the break.
        if (r != fs::DeskewEngine::kFound) {
            state.SkipWithError("no document found");
            break;
        }
        benchmark::DoNotOptimize(corners);
    }
}

void multiAutoRotate(benchmark::State& state, const cv::Mat& picture) {
    const fs::DeskewEngine engine;
    for (auto _ : state) {
        int count = 0;
        std::array<int, 40> flags{};
        std::array<float, 40> angles{};
        std::array<fs::DeskewCorners, 40> corners{};
        std::array<fs::WinRect, 40> boxes{};
        const int r = engine.multiAutoRotate(picture, count, flags, angles, corners, boxes, 2);
        // Three or five finds count as failure too, as the time would then belong to a different
        // result.
        if (r != fs::DeskewEngine::kFound || count != 4) {
            state.SkipWithError("not the four documents");
            break;
        }
        benchmark::DoNotOptimize(corners);
    }
}

// The ingest's cut of the found page out of a capture.
void rotateCrop(benchmark::State& state, const cv::Mat& picture) {
    const fs::DeskewEngine engine;
    float angle = 0;
    fs::DeskewCorners corners{};
    fs::WinRect box{};
    // The search runs once, ahead of the timed loop, so the figure covers the cut alone.
    if (engine.auto_rotate(picture, angle, corners, box, 0) != fs::DeskewEngine::kFound) {
        state.SkipWithError("no document found");
        return;
    }
    for (auto _ : state) {
        // A fresh, empty Mat on each pass keeps the engine from reusing the previous pass's
        // buffer.
        cv::Mat page;
        engine.image_rotate_crop(picture, page, angle, box);
        benchmark::DoNotOptimize(page.data);
    }
}

// The picture argument is evaluated before autoRotate is entered, so drawing it is not timed.
// Wall-clock time also covers work the engine may hand to other threads.
BENCHMARK_CAPTURE(autoRotate, capture_5900x4400, capturePage())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(autoRotate, preview_1280x720, previewPage())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(multiAutoRotate, capture_5900x4400, captureSeveral())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(multiAutoRotate, preview_1280x720, previewSeveral())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(rotateCrop, capture_5900x4400, capturePage())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
