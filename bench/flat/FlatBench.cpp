// Measures flattening against the truth of rendered book spreads and prints tables:
//  - how straight the text lines of the flat pages are (mean deviation of each line's ink
//    centre from a straight line through it, per mille of the page height);
//  - OCR character accuracy (Tesseract) of the flat pages, of the same text rendered flat and
//    of the unflattened halves of the picture, with the mean over the pages of each language
//    (Tesseract's reading of one Chinese page moves by several points when the same picture is
//    shifted by a fraction of a pixel; the bench shows by how much);
//  - the same for the hard kinds of spreads (camera heights, strong curl, edges past the
//    picture's border, books off the middle), each against the goals: OCR within 2 points of the
//    flat rendering and not below the unflattened half, aspect error under 1 %, line deviation
//    under 3 per mille; pages written unflattened (the flattening judged its result
//    implausible) are marked; beside them the camera's focal length the flattening found over
//    the renderer's;
//  - time per spread at 5900 x 4400 on one core and on all cores, beside the time of decoding
//    the spread and encoding its two halves in the same run, and the minor page faults per
//    spread.
// Page-turn detection has its own bench, turn-bench.
//
// Usage: flat-bench [--quick] [--size WxH] [--out DIR] [--only quality|kinds|speed]
//   --quick   fewer cases and a smaller picture (a few minutes instead of many)
//   --size    the size of the pictures of the quality cases (5900x4400)
//   --out     keeps the pictures and flat pages there
//   --only    runs one of the three parts
//   --no-ocr  leaves out the OCR columns (quicker)
//   --kind N  runs only the N-th hard kind (from 0)

#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/SpreadKinds.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fs;

// ---- text-line straightness ---------------------------------------------------------------

// Mean over the text lines of the mean distance (pixels) of the line's ink centre, taken in
// ten strips across the page, from the straight line fitted through those centres.
double lineDeviation(const cv::Mat& page, int* lineCount) {
    cv::Mat grey, bw;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::adaptiveThreshold(grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          (std::max(page.cols, page.rows) / 40) | 1, 20);
    const int xa = page.cols / 12, xb = page.cols * 11 / 12;
    // Lines: bands of rows with ink, split where a row is nearly empty.
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = 0; y < bw.rows; ++y) {
        const bool ink = cv::countNonZero(bw.row(y).colRange(xa, xb)) > 0.004 * (xb - xa);
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            if (y - start >= 4)
                bands.emplace_back(start, y);
            start = -1;
        }
    }
    double total = 0;
    int lines = 0;
    constexpr int kStrips = 10;
    for (const auto& [ya, yb] : bands) {
        std::vector<cv::Point2d> c;
        for (int k = 0; k < kStrips; ++k) {
            const int x0 = xa + (xb - xa) * k / kStrips, x1 = xa + (xb - xa) * (k + 1) / kStrips;
            const cv::Moments m = cv::moments(bw(cv::Range(ya, yb), cv::Range(x0, x1)), true);
            if (m.m00 < 0.15 * (x1 - x0))
                continue;
            c.emplace_back((x0 + x1) / 2.0, ya + m.m01 / m.m00);
        }
        if (c.size() < 5)
            continue;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& p : c) {
            sx += p.x; sy += p.y; sxx += p.x * p.x; sxy += p.x * p.y;
        }
        const double n = static_cast<double>(c.size());
        const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double a = (sy - b * sx) / n;
        double dev = 0;
        for (const auto& p : c)
            dev += std::abs(p.y - (a + b * p.x));
        total += dev / n;
        ++lines;
    }
    if (lineCount)
        *lineCount = lines;
    return lines ? total / lines : -1;
}

// ---- OCR accuracy -------------------------------------------------------------------------

std::u32string normalised(const QString& s) {
    std::u32string out;
    bool space = true;
    for (const uint c : s.toUcs4()) {
        const bool ws = QChar::isSpace(c);
        if (ws) {
            if (!space)
                out.push_back(U' ');
            space = true;
        } else {
            out.push_back(c);
            space = false;
        }
    }
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return out;
}

size_t editDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

class Ocr {
public:
    explicit Ocr(const char* lang) {
        m_ok = *lang && m_api.Init(nullptr, lang) == 0;
        m_api.SetPageSegMode(tesseract::PSM_AUTO);
    }
    ~Ocr() { m_api.End(); }
    bool ok() const { return m_ok; }
    // Character accuracy in percent against the truth.
    double accuracy(const cv::Mat& bgr, const QString& truth) {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        m_api.SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step[0]));
        m_api.SetSourceResolution(300);
        std::unique_ptr<char[]> text(m_api.GetUTF8Text());
        const std::u32string got = normalised(QString::fromUtf8(text ? text.get() : ""));
        const std::u32string want = normalised(truth);
        if (want.empty())
            return 100;
        const double d = static_cast<double>(editDistance(got, want));
        return std::max(0.0, 100.0 * (1.0 - d / static_cast<double>(want.size())));
    }

private:
    tesseract::TessBaseAPI m_api;
    bool m_ok = false;
};

// The picture's part inside a page's outline, straightened only by its bounding box (what a
// reader gets without flattening).
cv::Mat unflattenedHalf(const cv::Mat& img, const scene::PageTruth& page) {
    std::vector<cv::Point> pts;
    for (const QPointF& p : page.outline)
        pts.emplace_back(cvRound(p.x()), cvRound(p.y()));
    const cv::Rect box = cv::boundingRect(pts) & cv::Rect(0, 0, img.cols, img.rows);
    return img(box).clone();
}

// Whether some of a page's top or bottom edge lies outside the picture.
bool edgeLeavesPicture(const scene::PageTruth& page, cv::Size size) {
    for (const auto* edge : {&page.topEdge, &page.bottomEdge})
        for (const QPointF& p : *edge)
            if (p.y() < 0.5 || p.y() > size.height - 0.5)
                return true;
    return false;
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The most memory the process has held resident, megabytes.
double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Processor time of the whole process (all threads), milliseconds.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// The CPUs the process was started on (taskset): "all cores" means these, "one core" the first
// of them, so that the bench stays off CPUs kept free for other work.
const cpu_set_t& startCpus() {
    static const cpu_set_t set = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        if (sched_getaffinity(0, sizeof(s), &s) != 0 || CPU_COUNT(&s) == 0)
            for (int i = 0; i < static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))); ++i)
                CPU_SET(i, &s);
        return s;
    }();
    return set;
}

int startCpuCount() {
    return CPU_COUNT(&startCpus());
}

// Runs the process (all its threads) on the first of its CPUs only, or on all of them again.
void useOneCpu(bool one) {
    cpu_set_t set = startCpus();
    if (one) {
        CPU_ZERO(&set);
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &startCpus())) {
                CPU_SET(i, &set);
                break;
            }
    }
    sched_setaffinity(0, sizeof(set), &set);
    cv::setNumThreads(one ? 1 : startCpuCount());
}

double median3(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One page's figures and whether they meet the goals.
struct PageScore {
    double perMille = -1, accFlat = -1, accRef = -1, accRaw = -1, aspectPct = 0;
    int lines = 0;
    bool meets() const {
        const bool ocr = accFlat < 0 || (accRef - accFlat <= 2.0 && accFlat >= accRaw - 0.05);
        return ocr && std::abs(aspectPct) < 1.0 && perMille >= 0 && perMille < 3.0;
    }
};

PageScore scorePage(const cv::Mat& page, const cv::Mat& picture, const scene::PageTruth& truth, Ocr& ocr) {
    PageScore s;
    const double dev = lineDeviation(page, &s.lines);
    s.perMille = dev < 0 ? -1 : 1000.0 * dev / page.rows;
    const double aspect = static_cast<double>(page.cols) / page.rows;
    const double truthAspect = static_cast<double>(truth.flat.image.cols) / truth.flat.image.rows;
    s.aspectPct = 100.0 * (aspect / truthAspect - 1.0);
    if (ocr.ok()) {
        const QString text = truth.flat.text();
        s.accFlat = ocr.accuracy(page, text);
        s.accRef = ocr.accuracy(truth.flat.image, text);
        s.accRaw = ocr.accuracy(unflattenedHalf(picture, truth), text);
    }
    return s;
}

// ---- the cases ----------------------------------------------------------------------------

struct Case {
    const char* name;
    double curl, tilt;
    bool fingers;
    double falloff, brightness;
    const char* lang;
};

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    startCpus();
    bool quick = false, noOcr = false;
    int onlyKind = -1;
    QSize size(5900, 4400);
    QString outDir, only;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--quick") {
            quick = true;
            size = QSize(2950, 2200);
        } else if (a == "--size" && i + 1 < argc) {
            const QStringList wh = QString::fromLocal8Bit(argv[++i]).split('x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (a == "--kind" && i + 1 < argc) {
            onlyKind = QString::fromLocal8Bit(argv[++i]).toInt();
        } else if (a == "--no-ocr") {
            noOcr = true;
        } else if (a == "--only" && i + 1 < argc) {
            only = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--out" && i + 1 < argc) {
            outDir = QString::fromLocal8Bit(argv[++i]);
            QDir().mkpath(outDir);
        }
    }
    QTemporaryDir tmp;
    const QString dir = outDir.isEmpty() ? tmp.path() : outDir;

    std::vector<Case> cases = {
        {"curl 0.05", 0.05, 0, false, 0.18, 1.0, "eng"},
        {"curl 0.10", 0.10, 0, false, 0.18, 1.0, "eng"},
        {"curl 0.15", 0.15, 0, false, 0.18, 1.0, "eng"},
        {"curl 0.10 tilt 3", 0.10, 3, false, 0.18, 1.0, "eng"},
        {"curl 0.10 tilt -5", 0.10, -5, false, 0.18, 1.0, "eng"},
        {"curl 0.10 dim, uneven", 0.10, 0, false, 0.40, 0.8, "eng"},
        {"curl 0.10 fingers", 0.10, 0, true, 0.18, 1.0, "eng"},
        {"curl 0.12 tilt 2 fingers", 0.12, 2, true, 0.25, 0.9, "eng"},
        {"curl 0.10 chi_sim", 0.10, 0, false, 0.18, 1.0, "chi_sim"},
        {"curl 0.08 chi_sim", 0.08, 0, false, 0.18, 1.0, "chi_sim"},
        {"curl 0.12 tilt 2 chi_sim", 0.12, 2, false, 0.25, 0.9, "chi_sim"},
        {"curl 0.15 tilt -3 chi_sim", 0.15, -3, false, 0.18, 1.0, "chi_sim"},
    };
    if (quick)
        cases.resize(4);

    if (!only.isEmpty() && only != "quality")
        cases.clear();
    else
        std::printf("Flattening quality, pictures %dx%d\n\n", size.width(), size.height());
    if (!cases.empty())
        std::printf("| case | page | line deviation (per mille) | OCR flat pages %% | OCR flat rendering %% | OCR unflattened %% | aspect error %% |\n");
    if (!cases.empty())
        std::printf("|---|---|---|---|---|---|---|\n");
    double worstDev = 0;
    // Per language: the sums of the accuracies of the flat pages and of the flat rendering, the
    // number of pages and the worst page's gap.
    struct LangOcr {
        std::string lang;
        double flat = 0, ref = 0, worstGap = -100;
        int pages = 0;
    };
    std::vector<LangOcr> byLang;
    QString jitterLine;
    int failed = 0;
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        const Case& c = cases[ci];
        scene::SpreadSpec spec = scene::defaultSpread(11 + ci, c.lang);
        spec.curl = c.curl;
        spec.tiltDeg = c.tilt;
        spec.fingers = c.fingers;
        spec.lighting.falloff = c.falloff;
        spec.lighting.brightness = c.brightness;
        const auto sc = scene::makeSpread(spec);
        const scene::Rendered r = sc->render(size, 0, 5 + ci);
        const QString src = QDir(dir).filePath(QString("case%1.jpg").arg(ci));
        const QString left = QDir(dir).filePath(QString("case%1_left.jpg").arg(ci));
        const QString right = QDir(dir).filePath(QString("case%1_right.jpg").arg(ci));
        cv::imwrite(src.toStdString(), r.image, {cv::IMWRITE_JPEG_QUALITY, 95});
        const int ms = Folivue_AutoFlat(0, src, left, right, c.fingers, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0);
        if (ms < 0) {
            std::printf("| %s | both | flattening failed | | | | |\n", c.name);
            ++failed;
            continue;
        }
        Ocr ocr(c.lang);
        for (int p = 0; p < 2; ++p) {
            const cv::Mat page = cv::imread((p ? right : left).toStdString(), cv::IMREAD_COLOR);
            const scene::PageTruth& truth = r.truth.pages[static_cast<size_t>(p)];
            int lines = 0;
            const double dev = lineDeviation(page, &lines);
            const double perMille = dev < 0 ? -1 : 1000.0 * dev / page.rows;
            const double aspect = static_cast<double>(page.cols) / page.rows;
            const double truthAspect = static_cast<double>(truth.flat.image.cols) / truth.flat.image.rows;
            const QString text = truth.flat.text();
            const double accFlat = ocr.ok() ? ocr.accuracy(page, text) : -1;
            const double accRef = ocr.ok() ? ocr.accuracy(truth.flat.image, text) : -1;
            const double accRaw = ocr.ok() ? ocr.accuracy(unflattenedHalf(r.image, truth), text) : -1;
            std::printf("| %s | %s | %.2f (%d lines) | %.1f | %.1f | %.1f | %+.1f |\n", c.name, p ? "right" : "left",
                        perMille, lines, accFlat, accRef, accRaw, 100.0 * (aspect / truthAspect - 1.0));
            std::fflush(stdout);
            worstDev = std::max(worstDev, perMille);
            if (ocr.ok()) {
                auto it = std::find_if(byLang.begin(), byLang.end(), [&](const LangOcr& l) { return l.lang == c.lang; });
                if (it == byLang.end())
                    it = byLang.insert(byLang.end(), LangOcr{c.lang});
                it->flat += accFlat;
                it->ref += accRef;
                it->worstGap = std::max(it->worstGap, accRef - accFlat);
                ++it->pages;
                // How far Tesseract's reading of the very same page moves: the flat rendering
                // shifted by a third and two thirds of a pixel (on the first page whose flat
                // rendering reads below 99 %).
                if (jitterLine.isEmpty() && accRef < 99) {
                    QStringList v{QString::number(accRef, 'f', 1)};
                    for (double d : {1.0 / 3, 2.0 / 3}) {
                        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, d, 0, 1, d);
                        cv::Mat moved;
                        cv::warpAffine(truth.flat.image, moved, shift, truth.flat.image.size(), cv::INTER_LINEAR,
                                       cv::BORDER_REPLICATE);
                        v << QString::number(ocr.accuracy(moved, text), 'f', 1);
                    }
                    jitterLine = QString("OCR of the flat rendering of %1, %2 page, shifted by 0, 1/3 and 2/3 pixel: %3 %")
                                     .arg(c.name, p ? "right" : "left", v.join(", "));
                }
            }
        }
    }
    if (!cases.empty()) {
        std::printf("\nworst line deviation %.2f per mille (goal < 3)%s\n", worstDev, failed ? "; some spreads failed" : "");
        for (const LangOcr& l : byLang)
            std::printf("OCR %s, mean over %d pages: flat pages %.1f %%, flat rendering %.1f %%, gap %.1f points (goal <= 2); worst page's gap %.1f points\n",
                        l.lang.c_str(), l.pages, l.flat / l.pages, l.ref / l.pages, (l.ref - l.flat) / l.pages, l.worstGap);
        if (!jitterLine.isEmpty())
            std::printf("%s\n", qPrintable(jitterLine));
        std::printf("\n");
    }

    // ---- the hard kinds ------------------------------------------------------------------
    if (only.isEmpty() || only == "kinds") {
        std::printf("Hard kinds of spreads, pictures %dx%d; goals: OCR within 2 points of the flat rendering and not below\n"
                    "the unflattened half, aspect error under 1 %%, line deviation under 3 per mille\n\n",
                    size.width(), size.height());
        std::printf("| kind | page | result | line deviation (per mille) | OCR flat pages %% | OCR flat rendering %% | OCR unflattened %% | aspect error %% | camera found / true | goals |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        std::vector<std::pair<scene::SpreadKind, const char*>> kinds;
        for (const scene::SpreadKind& k : scene::spreadKinds("eng"))
            kinds.emplace_back(k, "eng");
        const auto chinese = scene::spreadKinds("chi_sim");
        for (size_t i : {2u, 6u, 9u})
            kinds.emplace_back(chinese[i], "chi_sim");
        if (quick)
            kinds.resize(6);
        int pagesMet = 0, pagesAll = 0, unflattened = 0;
        double worstAspect = 0, worstDev = 0, worstGap = -100, worstVsRaw = -100;
        for (size_t ki = 0; ki < kinds.size(); ++ki) {
            if (onlyKind >= 0 && static_cast<size_t>(onlyKind) != ki)
                continue;
            const auto& [kind, lang] = kinds[ki];
            const scene::Rendered r = scene::makeSpread(kind.spec)->render(size, 0, 31 + ki);
            const QString name = QString("%1%2").arg(kind.name, QString(lang) == "eng" ? "" : ", chi_sim");
            const QString src = QDir(dir).filePath(QString("kind%1.jpg").arg(ki));
            const QString left = QDir(dir).filePath(QString("kind%1_left.jpg").arg(ki));
            const QString right = QDir(dir).filePath(QString("kind%1_right.jpg").arg(ki));
            cv::imwrite(src.toStdString(), r.image, {cv::IMWRITE_JPEG_QUALITY, 95});
            const int res = Folivue_AutoFlat(0, src, left, right, 0, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0);
            const bool cut = edgeLeavesPicture(r.truth.pages[0], r.image.size()) ||
                             edgeLeavesPicture(r.truth.pages[1], r.image.size());
            const char* result = res >= 0 ? "flattened" : res == -2 ? "kept unflattened" : "failed";
            // The camera's focal length the flattening found against the renderer's.
            folivue::BookModel model;
            const double focalRatio = folivue::detectBook(r.image, true, model) ? model.focal / r.truth.focalPx : 0;
            if (res == -2)
                ++unflattened;
            Ocr ocr(noOcr ? "" : lang);
            for (int p = 0; p < 2; ++p) {
                ++pagesAll;
                const cv::Mat page = cv::imread((p ? right : left).toStdString(), cv::IMREAD_COLOR);
                if (page.empty()) {
                    std::printf("| %s%s | %s | %s | | | | | | %.3f | no |\n", qPrintable(name), cut ? " (cut)" : "", p ? "right" : "left", result, focalRatio);
                    continue;
                }
                const PageScore sc = scorePage(page, r.image, r.truth.pages[static_cast<size_t>(p)], ocr);
                const bool met = sc.meets();
                pagesMet += met;
                worstAspect = std::max(worstAspect, std::abs(sc.aspectPct));
                worstDev = std::max(worstDev, sc.perMille);
                if (sc.accFlat >= 0) {
                    worstGap = std::max(worstGap, sc.accRef - sc.accFlat);
                    worstVsRaw = std::max(worstVsRaw, sc.accRaw - sc.accFlat);
                }
                std::printf("| %s%s | %s | %s | %.2f (%d lines) | %.1f | %.1f | %.1f | %+.2f | %.3f | %s |\n", qPrintable(name),
                            cut ? " (cut)" : "", p ? "right" : "left", result, sc.perMille, sc.lines, sc.accFlat, sc.accRef,
                            sc.accRaw, sc.aspectPct, focalRatio, met ? "yes" : "no");
                std::fflush(stdout);
            }
        }
        std::printf("\npages meeting every goal: %d of %d; kept unflattened: %d spreads; worst aspect error %.2f %%, worst line "
                    "deviation %.2f per mille, worst OCR gap to the flat rendering %.1f points, worst OCR below the unflattened "
                    "half %.1f points\n\n",
                    pagesMet, pagesAll, unflattened, worstAspect, worstDev, worstGap, worstVsRaw);
    }

    // ---- speed at full size ---------------------------------------------------------------
    if (only.isEmpty() || only == "speed") {
        std::printf("Time per spread at 5900x4400 (JPEG in, written as the ingest writes a capture; two JPEG pages out) as\n"
                    "the program runs (the same process "
                    "flattening spread after spread), median of 3 runs after one more; one core: the process bound to one\n"
                    "CPU. Beside it decoding the spread and encoding its two halves (OpenCV) in the same run, and the minor\n"
                    "page faults per spread.\n\n");
        double load[3] = {};
        if (getloadavg(load, 3) > 0)
            std::printf("Load average of the machine before the run: %.1f %.1f %.1f on %d processors\n\n", load[0], load[1],
                        load[2], startCpuCount());
        std::printf("| spread | cores | decode + 2 encodes ms | flattening ms | x decode+encodes | processor ms | page faults | with finger and edge removal ms | page faults |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
        struct SpeedCase {
            QString name;
            scene::SpreadSpec spec;
        };
        std::vector<SpeedCase> speedCases;
        {
            scene::SpreadSpec spec = scene::defaultSpread(3);
            spec.curl = 0.10;
            speedCases.push_back({"curl 0.10", spec});
            const auto kinds = scene::spreadKinds("eng");
            speedCases.push_back({kinds[7].name, kinds[7].spec});
        }
        const int all = startCpuCount();
        for (size_t si = 0; si < speedCases.size(); ++si) {
            const scene::Rendered r = scene::makeSpread(speedCases[si].spec)->render(QSize(5900, 4400), 0, 1);
            const QString src = QDir(dir).filePath(QString("speed%1.jpg").arg(si));
            // Written as the ingest writes a capture.
            folivue::writeJpeg(src, r.image, 300, 300, 95);
            const QString left = QDir(dir).filePath("speed_left.jpg"), right = QDir(dir).filePath("speed_right.jpg");
            double flat[2][2] = {};
            // All cores first: threads started while the process is bound to one CPU stay bound.
            for (int one = 0; one <= 1; ++one) {
                useOneCpu(one != 0);
                // Decoding the spread and encoding its halves, as a yardstick.
                std::vector<double> ref;
                for (int k = 0; k < 4; ++k) {
                    const double t0 = nowMs();
                    const cv::Mat img = cv::imread(src.toStdString(), cv::IMREAD_COLOR);
                    const int half = img.cols / 2;
                    cv::imwrite(left.toStdString(), img.colRange(0, half), {cv::IMWRITE_JPEG_QUALITY, 95});
                    cv::imwrite(right.toStdString(), img.colRange(half, img.cols), {cv::IMWRITE_JPEG_QUALITY, 95});
                    if (k > 0)
                        ref.push_back(nowMs() - t0);
                }
                const double refMs = median3(ref);
                double ms[2], faults[2], cpu = 0;
                for (int mode = 0; mode < 2; ++mode) {
                    std::vector<double> runs, f, c;
                    for (int k = 0; k < 4; ++k) {
                        const long f0 = minorFaults();
                        const double c0 = cpuMs();
                        const double t0 = nowMs();
                        const int res = Folivue_AutoFlat(0, src, left, right, mode, 2, 0, 1, 0, 0, 51, 1, mode, 0, 0, 0);
                        const double t = res == -1 ? -1 : nowMs() - t0;
                        if (k > 0) {
                            runs.push_back(t);
                            f.push_back(static_cast<double>(minorFaults() - f0));
                            c.push_back(cpuMs() - c0);
                        }
                    }
                    if (mode == 0)
                        cpu = median3(c);
                    ms[mode] = median3(runs);
                    faults[mode] = median3(f);
                    flat[one][mode] = ms[mode];
                }
                std::printf("| %s | %d | %.0f | %.0f | %.2f | %.0f | %.0f | %.0f | %.0f |\n", qPrintable(speedCases[si].name),
                            one ? 1 : all, refMs, ms[0], ms[0] / refMs, cpu, faults[0], ms[1], faults[1]);
                std::fflush(stdout);
            }
            std::printf("| %s | speed-up %d cores over 1 | | %.2fx | | | | %.2fx | |\n", qPrintable(speedCases[si].name), all,
                        flat[1][0] / flat[0][0], flat[1][1] / flat[0][1]);
            std::printf("| %s | peak resident memory of the process so far | | %.0f MB | | | | | |\n",
                        qPrintable(speedCases[si].name), peakMb());
            useOneCpu(false);
        }
        useOneCpu(false);
        std::printf("\n");
    }

    return 0;
}
