// The OCR program on rendered A4 pages at 300 dpi (half English, half simplified Chinese) into a
// searchable PDF: wall time on one engine and on one per core against ocrmypdf on the same pages
// (as a PDF made by img2pdf, the same languages), character accuracy against the rendered text
// next to Tesseract's own command line on the same images, and where the PDF's text layer lies
// against the rendered lines (pdftotext -bbox).
//
// ocr_bench [--pages N] [--work DIR] [--threads N] [--no-yardsticks] [--layer-only]

#include "platform/OcrProtocol.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// One rendered page with what the later measurements compare against. inkBoxes runs parallel to
// flat.lines, with a null box for a line that has no ink, and is measured before the lighting
// changes flat.image. language is the Tesseract code, which also goes to the renderer and groups
// the pages in the accuracy run.
struct Page {
    QString path;
    QString language;
    fs::scene::FlatPage flat;
    std::vector<QRectF> inkBoxes;  // where each printed line's ink lies, in pixels
};

// The box of the ink of a line: the dark pixels within its layout box (a little wider).
QRectF inkBox(const cv::Mat& bgr, const QRectF& layout) {
    // The search widens sideways by 10 pixels but keeps to the layout box vertically, so that ink
    // of the lines above and below is not counted. The extra pixel at the bottom makes up for the
    // cast cutting off the fraction. Clamping to the image keeps the row access in range.
    const int x0 = std::max(0, static_cast<int>(layout.left()) - 10);
    const int x1 = std::min(bgr.cols, static_cast<int>(layout.right()) + 10);
    const int y0 = std::max(0, static_cast<int>(layout.top()));
    const int y1 = std::min(bgr.rows, static_cast<int>(layout.bottom()) + 1);
    // The extremes start inverted, so the first dark pixel sets each side; r still at -1 after the
    // scan means that no pixel was dark.
    int l = x1, r = -1, t = y1, b = -1;
    for (int y = y0; y < y1; ++y) {
        const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
        for (int x = x0; x < x1; ++x) {
            // The green channel alone stands for brightness, with dark meaning below 128.
            if (row[x][1] < 128) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    // The right and bottom edges lie one past the last dark pixel: a single dark pixel at (5, 7)
    // gives a box from (5, 7) to (6, 8), one pixel wide and high, instead of an empty one.
    return r < 0 ? QRectF() : QRectF(QPointF(l, t), QPointF(r + 1, b + 1));
}

constexpr double kDpi = 300;
// Pixels per millimetre, about 11.81, so the 210 mm width of an A4 page comes to about 2480
// pixels.
constexpr double kPxPerMm = kDpi / 25.4;
// The same pair of languages in two notations: this one for the OCR program's request, kTess for
// Tesseract and ocrmypdf. They must change together, or the runs no longer do comparable work.
const QString kLanguages = QStringLiteral("English,ChinesePRC");
const QString kTess = QStringLiteral("eng+chi_sim");

void say(const QString& s) {
    std::printf("%s\n", s.toUtf8().constData());
    // Flushed per line, so that progress shows at once during the long runs even when the output
    // goes to a pipe or a file.
    std::fflush(stdout);
}

// CPU seconds used by this program's ended children so far.
double childCpuSeconds() {
    rusage u{};
    // RUSAGE_CHILDREN counts a child once it has ended and been waited for, and the sum keeps
    // growing. A single run's share is therefore the difference of two readings with no other
    // child ending in between.
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The machine's load over the last minute: other work competing for the cores.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    // The first field of the line is the one-minute average: "0.52 0.58 0.59 1/467 999" gives
    // "0.52".
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 0) : QString();
}

// Runs a command to its end; its standard output, or a null array when it failed.
QByteArray runTool(const QString& program, const QStringList& args, double* seconds = nullptr,
                   const QStringList& env = {}, const QByteArray& input = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    // Started before the process, so the time includes the program's own start-up.
    t.start();
    p.start(program, args);
    // On this path *seconds keeps the caller's value, which is why callers start it at -1.
    if (!p.waitForStarted(-1)) {
        say(QStringLiteral("cannot start %1").arg(program));
        return {};
    }
    p.write(input);
    // Signals the end of input once the data is written; a program that reads its list from
    // standard input would otherwise go on waiting for more.
    p.closeWriteChannel();
    QByteArray out;
    // The 100 ms bounds one wait, not the precision of the timing, since the call returns as soon
    // as the process ends. Output is collected between waits, and once more below for what arrived
    // last.
    while (!p.waitForFinished(100))
        out += p.readAllStandardOutput();
    out += p.readAllStandardOutput();
    // Set before the exit code is looked at, so a run that started and then failed also reports
    // its time.
    if (seconds)
        *seconds = t.elapsed() / 1000.0;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        say(QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError().right(2000))));
        return {};
    }
    // A successful run without output must not look like a failure, so a null array becomes an
    // empty one that is not null. ocrRun depends on this difference.
    return out.isNull() ? QByteArray("") : out;
}

// Wall seconds of one run of the OCR program over the images, or -1 when it failed; cpu receives
// the CPU seconds of that run. The images must not be empty and must share one folder, since the
// folder is taken from the first and the others go in by file name. The thread count travels in
// the environment and the list input through standard input.
double ocrRun(const QString& program, const QStringList& images, const QString& out, int threads,
              double* cpu = nullptr) {
    fs::ocrproto::Request r;
    r.caption = QStringLiteral("bench");
    r.languages = kLanguages;
    r.outputFile = out;
    r.folder = QFileInfo(images.first()).absolutePath() + '/';
    for (const QString& i : images)
        r.files << QFileInfo(i).fileName();
    double s = -1;
    const double cpuBefore = childCpuSeconds();
    const QByteArray ran = runTool(program, fs::ocrproto::buildArguments(r), &s,
                {QStringLiteral("FOLIOSCRIBE_OCR_THREADS=%1").arg(threads)}, fs::ocrproto::listInput(r));
    if (cpu)
        *cpu = childCpuSeconds() - cpuBefore;
    return ran.isNull() ? -1 : s;
}

// Text without white space, for comparing characters.
std::vector<char32_t> chars(const QString& s) {
    std::vector<char32_t> out;
    // Compared as UTF-32, so a character outside the basic plane counts as one and not as two
    // surrogates. White space goes because line breaks and gaps between Chinese characters would
    // otherwise count as errors.
    for (char32_t c : s.toUcs4())
        if (!QChar::isSpace(c))
            out.push_back(c);
    return out;
}

// Levenshtein distance, with insertion, deletion and replacement at cost 1 each, in two rows
// instead of the full table. prev[j] is the distance between the first i - 1 characters of a and
// the first j of b. "cat" against "cut" gives 1.
int editDistance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    // Row zero: reaching j characters from an empty text takes j insertions. With a empty, this
    // row is also the result.
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    // The swap after each row leaves the last finished row in prev, not in cur.
    return prev[b.size()];
}

// Character accuracy of texts against their truths: 1 - edits / truth characters.
double accuracy(const QStringList& truths, const QStringList& texts) {
    // Edits and characters are pooled over the pages, so long pages weigh more: 40 edits in pages
    // of 1000 and 3000 characters give 0.99. The result turns negative when there are more edits
    // than truth characters.
    long edits = 0, total = 0;
    for (int i = 0; i < truths.size(); ++i) {
        const auto t = chars(truths[i]);
        // value(i) yields an empty text when there are fewer texts than truths, so each character
        // of such a page counts as an edit.
        edits += editDistance(t, chars(texts.value(i)));
        total += static_cast<long>(t.size());
    }
    return total ? 1.0 - static_cast<double>(edits) / static_cast<double>(total) : 0;
}

// A word's place alone; its text plays no part in the layer report.
struct BoxWord {
    QRectF box;  // points, from the top-left corner
};

// pdftotext -bbox: the words of each page.
std::vector<std::vector<BoxWord>> pdfWords(const QString& pdf, QSizeF* pageSize) {
    const QString html = QString::fromUtf8(runTool("pdftotext", {"-bbox", pdf, "-"}));
    std::vector<std::vector<BoxWord>> pages;
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"));
    for (const QString& chunk : html.split(QStringLiteral("</page>"))) {
        const auto pm = pageRe.match(chunk);
        // The piece after the last closing tag has no page header and is skipped.
        if (!pm.hasMatch())
            continue;
        *pageSize = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
        std::vector<BoxWord> words;
        auto it = wordRe.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            words.push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        // A page without words still adds an empty entry, which keeps the index equal to the page
        // number less one.
        pages.push_back(std::move(words));
    }
    return pages;
}

// Tesseract's command line on each image, several at a time; the texts in image order.
QStringList tesseractCli(const QStringList& images, int parallel) {
    QStringList texts(images.size());
    std::vector<std::unique_ptr<QProcess>> running(images.size());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Holds each process to one OpenMP thread, so that the processes running side by side do not
    // compete for the cores with threads of their own.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    int next = 0, done = 0;
    while (done < images.size()) {
        int active = 0;
        for (const auto& p : running)
            active += p && p->state() != QProcess::NotRunning ? 1 : 0;
        // Tops the running processes up to the limit, in image order. A process keeps the index of
        // its image, so texts come out in that order whichever ends first.
        while (active < parallel && next < images.size()) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->start(QStringLiteral("tesseract"), {images[next], "stdout", "-l", kTess});
            running[next++] = std::move(p);
            ++active;
        }
        for (int i = 0; i < next; ++i) {
            QProcess* p = running[i].get();
            if (!p)
                continue;
            // The short wait also paces the outer loop, which would otherwise spin while the
            // processes work.
            if (p->waitForFinished(50)) {
                texts[i] = QString::fromUtf8(p->readAllStandardOutput());
                running[i].reset();
                ++done;
            }
        }
    }
    return texts;
}

// Where a searchable PDF's words lie (pdftotext -bbox) against the ink of the rendered lines.
void layerReport(const QString& who, const QString& pdf, const std::vector<Page>& pages) {
    // Filled by pdfWords and used below to turn offsets in points into fractions of the page.
    QSizeF pt;
    const auto words = pdfWords(pdf, &pt);
    int lines = 0, onWords = 0, missed = 0;
    double worst = 0;
    std::vector<double> devs;
    std::vector<double> sides[4];  // left, right, top, bottom, signed, as fractions of the page
    int beyond[4] = {0, 0, 0, 0};  // lines whose side is more than 1 % off
    std::map<QString, int> topOffBy;  // by language
    for (size_t i = 0; i < pages.size() && i < words.size(); ++i) {
        // Pixels at 300 dpi to points: a factor of 0.24, so pixel 1000 lies at 240 points.
        const double s = 72.0 / kDpi;
        for (const QRectF& ink : pages[i].inkBoxes) {
            if (ink.isNull())
                continue;
            const QRectF box(ink.x() * s, ink.y() * s, ink.width() * s, ink.height() * s);
            QRectF found;
            for (const BoxWord& w : words[i]) {
                // A word belongs to a line when its centre lies in the line's ink, with 2 points
                // of play at the sides. Testing the centre and not the whole box lets a word box
                // that is taller than the ink still count, so its excess shows up as a deviation.
                const QPointF c = w.box.center();
                if (c.y() >= box.top() && c.y() <= box.bottom() && c.x() >= box.left() - 2 &&
                    c.x() <= box.right() + 2)
                    found = found.isNull() ? w.box : found.united(w.box);
            }
            ++lines;
            // A line without words counts among the lines but adds no deviation, so the medians
            // and percentiles describe the lines that were found.
            if (found.isNull()) {
                ++missed;
                continue;
            }
            // Positive means further right or further down than the ink. On a page of 595 x 842
            // points, 1 % is about 6 points across and 8.4 points down.
            sides[0].push_back((found.left() - box.left()) / pt.width());
            sides[1].push_back((found.right() - box.right()) / pt.width());
            sides[2].push_back((found.top() - box.top()) / pt.height());
            sides[3].push_back((found.bottom() - box.bottom()) / pt.height());
            for (int k = 0; k < 4; ++k)
                beyond[k] += std::abs(sides[k].back()) > 0.01 ? 1 : 0;
            if (std::abs(sides[2].back()) > 0.01)
                ++topOffBy[pages[i].language];
            // The worst of the sides decides for the line, so it passes the 1 % limit when each
            // side does.
            const double dev = std::max({std::abs(found.left() - box.left()) / pt.width(),
                                         std::abs(found.right() - box.right()) / pt.width(),
                                         std::abs(found.top() - box.top()) / pt.height(),
                                         std::abs(found.bottom() - box.bottom()) / pt.height()});
            devs.push_back(dev);
            worst = std::max(worst, dev);
            onWords += dev <= 0.01 ? 1 : 0;
        }
    }
    // Sorted for the median and percentile picks by index below: of 40 values, the median is index
    // 20 and the 95th percentile index 40 * 95 / 100 = 38.
    std::sort(devs.begin(), devs.end());
    QStringList sideText;
    const char* names[] = {"left", "right", "top", "bottom"};
    for (int k = 0; k < 4; ++k) {
        std::sort(sides[k].begin(), sides[k].end());
        if (!sides[k].empty())
            sideText << QStringLiteral("%1 %2 %").arg(names[k]).arg(sides[k][sides[k].size() / 2] * 100, 0, 'f', 2);
    }
    say(QStringLiteral("%1 text layer against the ink of the rendered lines, median signed offsets: %2; "
                       "lines more than 1 % off: left %3, right %4, top %5, bottom %6")
            .arg(who, sideText.join(", ")).arg(beyond[0]).arg(beyond[1]).arg(beyond[2]).arg(beyond[3]));
    for (const auto& [language, n] : topOffBy)
        say(QStringLiteral("  lines whose top is more than 1 % off in %1: %2").arg(language).arg(n));
    say(who + QStringLiteral(" text layer: %1 of %2 rendered lines within 1 % of the page on every side (%3 lines without words); "
                       "median deviation %4 %, 95th %5 %, worst %6 %")
            .arg(onWords).arg(lines).arg(missed)
            .arg(devs.empty() ? 0 : devs[devs.size() / 2] * 100, 0, 'f', 2)
            .arg(devs.empty() ? 0 : devs[devs.size() * 95 / 100] * 100, 0, 'f', 2)
            .arg(worst * 100, 0, 'f', 2));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument after the name, or the default when the name is absent or comes last.
    const auto option = [&](const QString& name, const QString& def) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
    };
    const int nPages = option("--pages", "20").toInt();
    const bool yardsticks = !args.contains("--no-yardsticks");
    const bool layerOnly = args.contains("--layer-only");
    const int cores = option("--threads", QString::number(std::thread::hardware_concurrency())).toInt();
    const QString program = QStringLiteral(FS_OCR_PROGRAM);
    // Removed with its contents when main returns; the PDFs, texts and pages outlast the run when
    // --work names another folder.
    QTemporaryDir tmp;
    const QString work = option("--work", tmp.path());
    QDir().mkpath(work + "/pages");

    // The pages, as the flattening writes them: JPEG at 300 dpi.
    std::vector<Page> pages;
    QStringList images;
    for (int i = 0; i < nPages; ++i) {
        Page p;
        // The first half is English; with an odd count the extra page is Chinese, so 5 pages make
        // 2 and 3.
        p.language = i < nPages / 2 ? QStringLiteral("eng") : QStringLiteral("chi_sim");
        fs::scene::PageSpec spec;
        spec.sizeMm = QSizeF(210, 297);
        spec.language = p.language;
        // Fixed seeds per page, so that repeated runs read the same pages.
        spec.seed = 100 + static_cast<uint64_t>(i);
        spec.fontPt = 11;
        spec.pageNumber = i + 1;
        p.flat = fs::scene::renderPage(spec, kPxPerMm);
        // Must come before applyLighting, which alters the image in place: shading and noise would
        // shift which pixels fall below the ink threshold.
        for (const fs::scene::TextLine& l : p.flat.lines)
            p.inkBoxes.push_back(inkBox(p.flat.image, l.box));
        fs::scene::Lighting light;
        light.falloff = 0.05;
        light.noiseSigma = 2.0;
        fs::scene::applyLighting(p.flat.image, light, spec.seed);
        // Padded to two digits, as page01.jpg, so that up to 99 pages sort by name in page order.
        p.path = QStringLiteral("%1/pages/page%2.jpg").arg(work).arg(i + 1, 2, 10, QLatin1Char('0'));
        const int h = fs::zq::addImage(p.flat.image, kDpi, kDpi);
        zqSaveImage(h, p.path.toUtf8().constData(), 0);
        // The handle is released per page, so the library does not hold on to each full-size
        // bitmap through the loop.
        zqReleaseImage(h);
        images << p.path;
        // Last in the loop, because p.path is still needed above and the move empties p.
        pages.push_back(std::move(p));
    }
    say(QStringLiteral("%1 A4 pages at 300 dpi in %2 (%3 x %4 pixels), languages %5, %6 cores")
            .arg(nPages).arg(work + "/pages").arg(pages[0].flat.image.cols).arg(pages[0].flat.image.rows)
            .arg(kTess).arg(cores));

    // Speed.
    const QString ours = work + "/ours.pdf";
    // Skips the timings and the accuracy: one run on the given number of engines to have a PDF to
    // measure.
    if (layerOnly) {
        ocrRun(program, images, work + "/ours.pdf", cores);
        layerReport(QStringLiteral("OCRProcess"), work + "/ours.pdf", pages);
        return 0;
    }
    double cpuOne = 0, cpuAll = 0;
    const QString loadBefore = loadAverage();
    const double one = ocrRun(program, images, work + "/ours-1.pdf", 1, &cpuOne);
    const QString loadMiddle = loadAverage();
    // Writes the PDF that the layer report at the end reads, so this run is needed for more than
    // its time.
    const double all = ocrRun(program, images, ours, cores, &cpuAll);
    // 80 s on one engine and 12.5 s on 8 give a speed-up of 6.40, which is 0.80 of linear. The
    // load readings from before, between and after the runs help to judge whether other work
    // disturbed them.
    say(QStringLiteral("OCRProcess, searchable PDF: 1 engine %1 s (CPU %2 s), %3 engines %4 s (CPU %5 s): "
                       "speed-up %6 = %7 of linear; machine load %8, %9, %10")
            .arg(one, 0, 'f', 1).arg(cpuOne, 0, 'f', 1).arg(cores).arg(all, 0, 'f', 1)
            .arg(cpuAll, 0, 'f', 1).arg(one / all, 0, 'f', 2).arg(one / all / cores, 0, 'f', 2)
            .arg(loadBefore, loadMiddle, loadAverage()));
    if (yardsticks) {
        // -1 stays in place for a tool that could not be started, and makes the ratios below
        // negative.
        double tImg = -1, tOcrmypdf = -1, tOcrmypdfPdfa = -1;
        QStringList img2pdfArgs = images;
        img2pdfArgs << "-o" << work + "/in.pdf";
        // Has to run first, since both ocrmypdf runs read the in.pdf it writes. Its time is
        // reported apart and is not part of theirs.
        runTool("img2pdf", img2pdfArgs, &tImg);
        // Plain PDF output leaves out the PDF/A conversion of the default run below; this is also
        // the file the layer report compares at the end.
        runTool("ocrmypdf", {"-l", kTess, "--jobs", QString::number(cores), "--output-type", "pdf",
                             work + "/in.pdf", work + "/ocrmypdf.pdf"}, &tOcrmypdf);
        runTool("ocrmypdf", {"-l", kTess, "--jobs", QString::number(cores), work + "/in.pdf",
                             work + "/ocrmypdf-pdfa.pdf"}, &tOcrmypdfPdfa);
        say(QStringLiteral("ocrmypdf --jobs %1: %2 s with --output-type pdf, %3 s by default (PDF/A); img2pdf %4 s; "
                           "machine load %5")
                .arg(cores).arg(tOcrmypdf, 0, 'f', 1).arg(tOcrmypdfPdfa, 0, 'f', 1).arg(tImg, 0, 'f', 1).arg(loadAverage()));
        // Below 1 means that the OCR program took less time than ocrmypdf.
        say(QStringLiteral("ours / ocrmypdf: %1 (output-type pdf), %2 (default)")
                .arg(all / tOcrmypdf, 0, 'f', 2).arg(all / tOcrmypdfPdfa, 0, 'f', 2));
    }

    // Accuracy, per language, against Tesseract's command line on the same images.
    for (const QString& lang : {QStringLiteral("eng"), QStringLiteral("chi_sim")}) {
        // Grouped by language for the score alone: both programs still run with both languages
        // enabled, as in the timed runs.
        QStringList group, truths;
        for (const Page& p : pages)
            if (p.language == lang) {
                group << p.path;
                truths << p.flat.text();
            }
        // The output name is what sets this request apart from the PDF runs.
        const QString txt = work + "/ours-" + lang + ".txt";
        ocrRun(program, group, txt, cores);
        QFile f(txt);
        f.open(QIODevice::ReadOnly);
        // Taken as one part per page, split at blank lines. A blank line within a page would shift
        // the later parts against their truths, so the report line below flags a count that
        // differs from the number of pages.
        const QStringList oursText = QString::fromUtf8(f.readAll()).split(QStringLiteral("\n\n"));
        const QStringList cli = tesseractCli(group, cores);
        say(QStringLiteral("accuracy %1 (%2 pages): OCRProcess %3, tesseract CLI %4%5")
                .arg(lang).arg(group.size()).arg(accuracy(truths, oursText), 0, 'f', 4)
                .arg(accuracy(truths, cli), 0, 'f', 4)
                .arg(oursText.size() == group.size() ? QString() : QStringLiteral(" (page split mismatch)")));
    }

    // The text layer against the rendered lines.
    layerReport(QStringLiteral("OCRProcess"), ours, pages);
    if (yardsticks)
        layerReport(QStringLiteral("ocrmypdf"), work + "/ocrmypdf.pdf", pages);
    return 0;
}
