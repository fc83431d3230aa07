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
//    spread;
//  - varied spreads (scene::variedSpread: books, cameras and curl as a book scanner meets them),
//    on a tuning set of seeds and on a held-out set never tuned on: how many are flattened,
//    refused or kept unflattened and why; the aspect error of every page; OCR of the pages the
//    user gets against the flat print and the unflattened half, summed over all characters;
//    line straightness; against the goals (every spread flattened, aspect error under 1.5 %,
//    OCR within 2 points of the print and never below the unflattened half, lines under 1 per
//    mille);
//  - time per spread at 8, 12, 20 and 26 megapixels beside a decode of the spread and encodes
//    of its two halves in the same run (the anchor), goal at most twice the anchor.
// Page-turn detection has its own bench, turn-bench.
//
// Usage: flat-bench [--quick] [--size WxH] [--out DIR] [--only quality|kinds|speed|varied|sizes]
//   --quick   fewer cases and a smaller picture (a few minutes instead of many)
//   --size    the size of the pictures of the quality cases (5900x4400)
//   --out     keeps the pictures and flat pages there
//   --only    runs one of the three parts
//   --no-ocr  leaves out the OCR columns (quicker)
//   --kind N  runs only the N-th hard kind (from 0)
//   --spreads N  varied spreads per set (18 tuning, 36 held-out); --varied-size WxH their
//                pictures (3000x2200)
//   --set tuning|held-out  runs one set of varied spreads

#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/SpreadKinds.h"
#include "platform/zq/Ocr.h"

#include <QDir>
#include <QFile>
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
#include <map>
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

// The machine's load before a timed run: on a shared machine the figures depend on it.
void printLoad() {
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("Load average of the machine before the run: %.1f %.1f %.1f on %d processors\n\n", load[0], load[1],
                    load[2], startCpuCount());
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

// ---- varied spreads on a tuning and a held-out set of seeds ---------------------------------

// Seeds of the two sets: the tuning set is what the flattening may be tuned on; the held-out set
// is never looked at while tuning, so that its figures are what an unseen book gets.
constexpr uint64_t kTuningSeed0 = 1, kHeldOutSeed0 = 5001;

// Every sixth spread is a Chinese book.
const char* variedLanguage(uint64_t seed) {
    return seed % 6 == 5 ? "chi_sim" : "eng";
}

// Whether both pages lie wholly inside the picture, a pixel in from its border.
bool pagesInside(const scene::Rendered& r) {
    for (const scene::PageTruth& p : r.truth.pages)
        for (const QPointF& q : p.outline)
            if (q.x() < 1 || q.y() < 1 || q.x() > r.image.cols - 1 || q.y() > r.image.rows - 1)
                return false;
    return true;
}

// The spread of a seed, its book made smaller in the picture until both pages are wholly in it.
scene::Rendered renderWhole(scene::SpreadSpec spec, QSize size, uint64_t noise) {
    scene::Rendered r = scene::makeSpread(spec)->render(size, 0, noise);
    for (int k = 0; k < 6 && !pagesInside(r); ++k) {
        spec.coverage *= 0.93;
        spec.offset *= 0.8;
        r = scene::makeSpread(spec)->render(size, 0, noise);
    }
    return r;
}

// Characters read right out of the truth's (the truth's length less the edit distance).
double charsRight(const QString& read, const QString& truth) {
    const std::u32string got = normalised(read), want = normalised(truth);
    return std::max(0.0, static_cast<double>(want.size()) - static_cast<double>(editDistance(got, want)));
}

struct VariedPage {
    QString name;          // spread and side
    QString lang;
    QString truthText;
    QString flatPath, printPath, rawPath;
    bool flattened = false;
    double aspectPct = 0, perMille = -1, printPerMille = -1;
    int lines = 0;
    double okFlat = -1, okPrint = -1, okRaw = -1;  // characters read right
};

struct VariedSet {
    int spreads = 0, flattened = 0, refused = 0, kept = 0;
    std::map<std::string, int> why;
    std::vector<VariedPage> pages;
    std::vector<std::string> rows;
};

// What the flattening's own model says of a spread: why a page was kept unflattened, the
// camera's focal length found against the renderer's, and each page's aspect error had the
// flattening known the camera (what is left when the camera's height is right).
struct ModelLook {
    std::vector<std::string> why{"", ""};
    double focalRatio = 0;
    double aspectTrueCamera[2] = {0, 0};
};

ModelLook lookAtModel(const scene::Rendered& r, const QString& src, bool fingers, bool kept) {
    ModelLook out;
    // The picture as the flattening read it.
    const cv::Mat image = cv::imread(src.toStdString(), cv::IMREAD_COLOR);
    folivue::BookModel model;
    if (image.empty() || !folivue::detectBook(image, true, model) || model.pages.size() != 2) {
        out.why = {"no page found", "no page found"};
        return out;
    }
    out.focalRatio = model.focal / r.truth.focalPx;
    folivue::FlattenOptions options;
    options.removeFinger = fingers;
    options.removeEdge = true;
    if (kept) {
        const auto pages = folivue::flattenPages(image, model, options);
        for (size_t p = 0; p < pages.size() && p < 2; ++p)
            out.why[p] = pages[p].flattened ? std::string() : pages[p].why;
    }
    model.focal = r.truth.focalPx;
    options.evenLight = false;
    const auto pages = folivue::flattenPages(image, model, options);
    for (size_t p = 0; p < pages.size() && p < 2; ++p) {
        const cv::Mat& flat = r.truth.pages[p].flat.image;
        out.aspectTrueCamera[p] = 100.0 * ((static_cast<double>(pages[p].page.cols) / pages[p].page.rows) /
                                               (static_cast<double>(flat.cols) / flat.rows) -
                                           1.0);
    }
    return out;
}

// The reason without its figures, to count alike reasons together.
std::string reasonKind(const std::string& why) {
    std::string out;
    for (char c : why) {
        if ((c >= '0' && c <= '9') || c == '.')
            continue;
        if (c == ';')
            break;
        out.push_back(c);
    }
    return out;
}

void runVariedSet(const char* title, uint64_t seed0, int count, QSize size, const QString& dir, bool ocrOn) {
    VariedSet set;
    std::printf("### %s: seeds %llu to %llu, pictures %dx%d\n\n", title, static_cast<unsigned long long>(seed0),
                static_cast<unsigned long long>(seed0 + count - 1), size.width(), size.height());
    std::printf("| seed | book | result | page | aspect error %% | lines, per mille (the print's) | OCR pages %% | OCR print %% | OCR unflattened %% | why kept | camera found / true | aspect error with the true camera %% |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int i = 0; i < count; ++i) {
        const uint64_t seed = seed0 + static_cast<uint64_t>(i);
        const char* lang = variedLanguage(seed);
        const scene::SpreadSpec spec = scene::variedSpread(seed, lang);
        const scene::Rendered r = renderWhole(spec, size, seed);
        const QString base = QDir(dir).filePath(QString("v%1").arg(seed));
        const QString src = base + ".jpg", left = base + "_left.jpg", right = base + "_right.jpg";
        QFile::remove(left);
        QFile::remove(right);
        folivue::writeJpeg(src, r.image, 300, 300, 95);
        const int res = Folivue_AutoFlat(0, src, left, right, spec.fingers, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0);
        ++set.spreads;
        const ModelLook look = lookAtModel(r, src, spec.fingers, res == kFolivueFlatUnflattened);
        std::vector<std::string> why(2);
        if (res >= 0) {
            ++set.flattened;
        } else if (res == kFolivueFlatUnflattened) {
            ++set.kept;
            why = look.why;
        } else {
            ++set.refused;
            why = {"refused: no page found", "refused: no page found"};
        }
        const QString book = QString("%1x%2 mm, curl %3%4, camera %5x page height, pitch %6, tilt %7%8%9%10")
                                 .arg(spec.left.sizeMm.width())
                                 .arg(spec.left.sizeMm.height())
                                 .arg(spec.curl, 0, 'f', 2)
                                 .arg(spec.rightCurl >= 0 ? QString("/%1").arg(spec.rightCurl, 0, 'f', 2) : QString())
                                 .arg(spec.cameraHeightMm / spec.left.sizeMm.height(), 0, 'f', 2)
                                 .arg(spec.pitchDeg, 0, 'f', 1)
                                 .arg(spec.tiltDeg, 0, 'f', 1)
                                 .arg(spec.fingers ? ", fingers" : "")
                                 .arg(spec.lighting.gloss > 0 ? ", gloss" : "")
                                 .arg(QString(lang) == "eng" ? "" : ", chi_sim");
        for (int p = 0; p < 2; ++p) {
            VariedPage page;
            page.name = QString("%1 %2").arg(seed).arg(p ? "right" : "left");
            page.lang = lang;
            const scene::PageTruth& truth = r.truth.pages[static_cast<size_t>(p)];
            page.truthText = truth.flat.text();
            page.flatPath = p ? right : left;
            page.printPath = base + (p ? "_print_right.png" : "_print_left.png");
            page.rawPath = base + (p ? "_raw_right.png" : "_raw_left.png");
            cv::imwrite(page.printPath.toStdString(), truth.flat.image);
            cv::imwrite(page.rawPath.toStdString(), unflattenedHalf(r.image, truth));
            page.flattened = res >= 0 || (res == kFolivueFlatUnflattened && why[static_cast<size_t>(p)].empty());
            if (!why[static_cast<size_t>(p)].empty())
                ++set.why[reasonKind(why[static_cast<size_t>(p)])];
            const cv::Mat out = cv::imread(page.flatPath.toStdString(), cv::IMREAD_COLOR);
            // Two columns: the lines of each column apart (their rows do not line up).
            auto perMille = [&](const cv::Mat& m, int* lines) {
                double dev = -1;
                if (spec.left.columns == 2) {
                    int a = 0, b = 0;
                    const double da = lineDeviation(m.colRange(0, m.cols / 2), &a);
                    const double db = lineDeviation(m.colRange(m.cols / 2, m.cols), &b);
                    *lines = a + b;
                    dev = std::max(da, db);
                } else {
                    dev = lineDeviation(m, lines);
                }
                return dev < 0 ? -1 : 1000.0 * dev / m.rows;
            };
            int printLines = 0;
            page.printPerMille = perMille(truth.flat.image, &printLines);
            if (!out.empty()) {
                page.perMille = perMille(out, &page.lines);
                page.aspectPct = 100.0 * ((static_cast<double>(out.cols) / out.rows) /
                                              (static_cast<double>(truth.flat.image.cols) / truth.flat.image.rows) -
                                          1.0);
            } else {
                // Nothing written: the user gets the unflattened half.
                page.flatPath = page.rawPath;
                const cv::Mat raw = unflattenedHalf(r.image, truth);
                page.aspectPct = 100.0 * ((static_cast<double>(raw.cols) / raw.rows) /
                                              (static_cast<double>(truth.flat.image.cols) / truth.flat.image.rows) -
                                          1.0);
            }
            set.rows.push_back(QString("| %1 | %2 | %3 | %4 | %5 | %6 | ").arg(seed).arg(p ? QString() : book)
                                   .arg(res >= 0 ? "flattened" : res == kFolivueFlatUnflattened ? (page.flattened ? "flattened (other page kept)" : "kept unflattened") : "refused")
                                   .arg(p ? "right" : "left")
                                   .arg(page.aspectPct, 0, 'f', 2)
                                   .arg(QString("%1 (print %2)").arg(page.perMille, 0, 'f', 2).arg(page.printPerMille, 0, 'f', 2))
                                   .toStdString() +
                               "%OCR% | " + why[static_cast<size_t>(p)] + " | " +
                               QString("%1 | %2 |").arg(look.focalRatio, 0, 'f', 3).arg(look.aspectTrueCamera[p], 0, 'f', 2).toStdString());
            set.pages.push_back(page);
        }
    }
    // OCR of every page, its print and its unflattened half, a language at a time, all engines.
    if (ocrOn) {
        for (const char* lang : {"eng", "chi_sim"}) {
            QStringList images;
            std::vector<std::pair<size_t, int>> which;
            for (size_t k = 0; k < set.pages.size(); ++k) {
                if (set.pages[k].lang != lang)
                    continue;
                images << set.pages[k].flatPath << set.pages[k].printPath << set.pages[k].rawPath;
                which.emplace_back(k, 0);
                which.emplace_back(k, 1);
                which.emplace_back(k, 2);
            }
            if (images.isEmpty())
                continue;
            fs::ocr::Options options;
            options.languages = lang;
            options.threads = 0;
            std::vector<fs::ocr::Page> read;
            bool cancelled = false;
            QString error;
            if (!fs::ocr::recognise(images, options, &read, {}, {}, {}, &cancelled, &error) || read.size() != which.size()) {
                std::printf("OCR %s failed: %s\n", lang, qPrintable(error));
                continue;
            }
            for (size_t j = 0; j < read.size(); ++j) {
                VariedPage& pg = set.pages[which[j].first];
                const double ok = charsRight(read[j].text(), pg.truthText);
                (which[j].second == 0 ? pg.okFlat : which[j].second == 1 ? pg.okPrint : pg.okRaw) = ok;
            }
        }
    }
    double sumAbs = 0, worstAspect = 0, worstLines = 0, worstPrintLines = 0, chars = 0, okFlat = 0, okPrint = 0, okRaw = 0;
    int belowRaw = 0, aspectMet = 0, linesMet = 0, worstGapPage = 0;
    double worstGap = -100;
    for (size_t k = 0; k < set.pages.size(); ++k) {
        const VariedPage& pg = set.pages[k];
        std::string row = set.rows[k];
        const size_t at = row.find("%OCR%");
        const double len = static_cast<double>(normalised(pg.truthText).size());
        QString ocr = " | | ";
        if (pg.okFlat >= 0 && len > 0) {
            ocr = QString("%1 | %2 | %3").arg(100 * pg.okFlat / len, 0, 'f', 1).arg(100 * pg.okPrint / len, 0, 'f', 1)
                      .arg(100 * pg.okRaw / len, 0, 'f', 1);
            chars += len;
            okFlat += pg.okFlat;
            okPrint += pg.okPrint;
            okRaw += pg.okRaw;
            belowRaw += pg.okFlat < pg.okRaw;
            const double gap = 100 * (pg.okPrint - pg.okFlat) / len;
            if (gap > worstGap) {
                worstGap = gap;
                worstGapPage = static_cast<int>(k);
            }
        }
        row.replace(at, 5, ocr.toStdString());
        std::printf("%s\n", row.c_str());
        sumAbs += std::abs(pg.aspectPct);
        worstAspect = std::max(worstAspect, std::abs(pg.aspectPct));
        aspectMet += std::abs(pg.aspectPct) < 1.5;
        worstLines = std::max(worstLines, pg.perMille);
        worstPrintLines = std::max(worstPrintLines, pg.printPerMille);
        linesMet += pg.perMille >= 0 && pg.perMille < 1.0;
    }
    const int n = static_cast<int>(set.pages.size());
    std::printf("\n%s: %d spreads: %d flattened, %d refused, %d with a page kept unflattened (goal: all flattened)\n", title,
                set.spreads, set.flattened, set.refused, set.kept);
    for (const auto& [reason, times] : set.why)
        std::printf("  kept or refused %d times: %s\n", times, reason.c_str());
    std::printf("aspect error over %d pages: mean %.2f %%, worst %.2f %%, under 1.5 %%: %d pages (goal: every page)\n", n,
                n ? sumAbs / n : 0.0, worstAspect, aspectMet);
    std::printf("lines: worst %.2f per mille (the flat print's worst %.2f), under 1 per mille: %d pages (goal: every page)\n",
                worstLines, worstPrintLines, linesMet);
    if (chars > 0)
        std::printf("OCR summed over all pages: the pages the user gets %.1f %%, the flat print %.1f %%, the unflattened "
                    "halves %.1f %%; gap to the print %.1f points (goal <= 2), worst page %.1f points (%s); pages below "
                    "their unflattened half: %d (goal 0)\n",
                    100 * okFlat / chars, 100 * okPrint / chars, 100 * okRaw / chars, 100 * (okPrint - okFlat) / chars,
                    worstGap, qPrintable(set.pages[static_cast<size_t>(worstGapPage)].name), belowRaw);
    std::printf("\n");
    std::fflush(stdout);
}

// Time per spread at camera sizes from 8 to 26 megapixels, beside the anchor measured in the
// same run: a decode of the spread and encodes of its two halves.
void runSizes(const QString& dir) {
    std::printf("Time per spread by camera size (all cores; median of 3 runs after one more), beside the anchor: "
                "decoding the spread and encoding its two halves (OpenCV JPEG, quality 95) in the same run. "
                "Goal: at most 2x the anchor.\n\n");
    printLoad();
    std::printf("| picture | megapixels | anchor ms | flattening ms | x anchor |\n|---|---|---|---|---|\n");
    const QSize sizes[] = {{3264, 2448}, {4000, 3000}, {5164, 3873}, {5900, 4400}};
    scene::SpreadSpec spec = scene::defaultSpread(3);
    spec.curl = 0.18;
    for (const QSize size : sizes) {
        const scene::Rendered r = scene::makeSpread(spec)->render(size, 0, 1);
        const QString src = QDir(dir).filePath("size.jpg");
        folivue::writeJpeg(src, r.image, 300, 300, 95);
        const QString left = QDir(dir).filePath("size_left.jpg"), right = QDir(dir).filePath("size_right.jpg");
        std::vector<double> ref, flat;
        // Anchor and flattening in turns, so that the machine's load falls on both alike.
        for (int k = 0; k < 4; ++k) {
            double t0 = nowMs();
            const cv::Mat img = cv::imread(src.toStdString(), cv::IMREAD_COLOR);
            const int half = img.cols / 2;
            cv::imwrite(left.toStdString(), img.colRange(0, half), {cv::IMWRITE_JPEG_QUALITY, 95});
            cv::imwrite(right.toStdString(), img.colRange(half, img.cols), {cv::IMWRITE_JPEG_QUALITY, 95});
            const double a = nowMs() - t0;
            t0 = nowMs();
            const int res = Folivue_AutoFlat(0, src, left, right, 0, 2, 0, 1, 0, 0, 51, 1, 1, 0, 0, 0);
            const double f = res == -1 ? -1 : nowMs() - t0;
            if (k > 0) {
                ref.push_back(a);
                flat.push_back(f);
            }
        }
        const double a = median3(ref), f = median3(flat);
        std::printf("| %dx%d | %.1f | %.0f | %.0f | %.2f |\n", size.width(), size.height(),
                    size.width() * static_cast<double>(size.height()) / 1e6, a, f, f / a);
        std::fflush(stdout);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    startCpus();
    bool quick = false, noOcr = false;
    int onlyKind = -1, spreads = 0;
    QSize variedSize(3000, 2200);
    QString onlySet;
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
        } else if (a == "--spreads" && i + 1 < argc) {
            spreads = QString::fromLocal8Bit(argv[++i]).toInt();
        } else if (a == "--set" && i + 1 < argc) {
            onlySet = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--varied-size" && i + 1 < argc) {
            const QStringList wh = QString::fromLocal8Bit(argv[++i]).split('x');
            if (wh.size() == 2)
                variedSize = QSize(wh[0].toInt(), wh[1].toInt());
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
        printLoad();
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

    if (only.isEmpty() || only == "varied") {
        std::printf("Varied spreads: books, cameras and curl drawn for each seed; the tuning set was tuned on, the "
                    "held-out set never\n\n");
        if (onlySet.isEmpty() || onlySet == "tuning")
            runVariedSet("Tuning set", kTuningSeed0, spreads > 0 ? spreads : 18, variedSize, dir, !noOcr);
        if (onlySet.isEmpty() || onlySet == "held-out")
            runVariedSet("Held-out set", kHeldOutSeed0, spreads > 0 ? spreads : 36, variedSize, dir, !noOcr);
    }
    if (only.isEmpty() || only == "sizes")
        runSizes(dir);

    return 0;
}
