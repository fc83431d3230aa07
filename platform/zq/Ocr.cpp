// Recognition with Tesseract: one engine per worker thread, pages read in parallel and handed to
// the searchable PDF in page order; progress and cancel through each engine's monitor.

#include "platform/FileReplace.h"
#include "platform/ImageConvert.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/Images.h"
#include "platform/zq/OcrPdfText.h"
#include "platform/pdf/PdfLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace fs::ocr {

// Turns image files into pages of lines and words with Tesseract and, on request, into one PDF.
// recognise sets up a Run, lets readPages work on several threads and joins them before it looks
// at their results. Each worker draws page numbers from an atomic counter and stores a page in the
// slot of that number, while Run's mutex guards the progress, the stop flags and the PDF turn, so
// that a failure or cancel in one worker ends the others. The language functions belong before a
// run: resolveLanguages yields the form that Options.languages expects.
QString Page::text() const {
    QStringList parts;
    for (const Line& l : lines)
        parts << l.text;
    return parts.join(QLatin1Char('\n'));
}

// Candidates are tried in order and the first folder holding at least one .traineddata file wins,
// so an existing but empty folder does not hide a later one. An empty result means that no data
// was found.
QString tessdataDir() {
    const QString env = qEnvironmentVariable("TESSDATA_PREFIX");
    QStringList candidates;
    // The variable may name the data folder itself or its parent, so both are tried, ahead of the
    // system folders.
    if (!env.isEmpty())
        candidates << env << env + QStringLiteral("/tessdata");
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
               << QStringLiteral("/usr/share/tessdata");
    for (const QString& c : candidates)
        if (QDir(c).exists() && !QDir(c).entryList({QStringLiteral("*.traineddata")}).isEmpty())
            return QDir(c).absolutePath();
    return {};
}

QStringList installedLanguages() {
    const QString dir = tessdataDir();
    if (dir.isEmpty())
        return {};
    QStringList out;
    for (const QString& f : QDir(dir).entryList({QStringLiteral("*.traineddata")}, QDir::Files,
                                               QDir::Name)) {
        // ".traineddata" has 12 characters: "chi_sim.traineddata" becomes "chi_sim".
        const QString name = f.chopped(12);
        // These two data files serve layout and equation detection and cannot be chosen as a text
        // language.
        if (name != QLatin1String("osd") && name != QLatin1String("equ"))
            out << name;
    }
    return out;
}

QString tessLanguage(const QString& name) {
    // Engine language names (lower case, as in the OCR dialog's lists) and their tessdata names.
    // Names without recognition data for Tesseract are missing and come back empty.
    static const QHash<QString, QString> names{
        {"english", "eng"}, {"chineseprc", "chi_sim"}, {"chinesesimplified", "chi_sim"},
        {"chinesetaiwan", "chi_tra"}, {"chinesetraditional", "chi_tra"},
        {"chinesehongkong", "chi_tra"}, {"thai", "tha"}, {"german", "deu"},
        {"germannewspelling", "deu"}, {"germanluxembourg", "deu"}, {"russian", "rus"},
        {"greek", "ell"}, {"korean", "kor"}, {"spanish", "spa"}, {"portuguese", "por"},
        {"portuguesestandard", "por"}, {"portuguesebrazilian", "por"}, {"italian", "ita"},
        {"swedish", "swe"}, {"french", "fra"}, {"indonesian", "ind"}, {"polish", "pol"},
        {"hungarian", "hun"}, {"croatian", "hrv"}, {"romanian", "ron"},
        {"romanianmoldavia", "ron"}, {"japanese", "jpn"}, {"dutch", "nld"},
        {"dutchbelgian", "nld"}, {"danish", "dan"}, {"finnish", "fin"}, {"norwegian", "nor"},
        {"czech", "ces"}, {"turkish", "tur"}, {"arabic", "ara"}, {"hebrew", "heb"},
        {"vietnamese", "vie"}, {"ukrainian", "ukr"}, {"afrikaans", "afr"}, {"albanian", "sqi"},
        {"azericyrillic", "aze_cyrl"}, {"bangla", "ben"}, {"basque", "eus"}, {"breton", "bre"},
        {"burmese", "mya"}, {"belarusian", "bel"}, {"corsican", "cos"}, {"faeroese", "fao"},
        {"frisian", "fry"}, {"gaelicscottish", "gla"}, {"galician", "glg"}, {"georgian", "kat"},
        {"icelandic", "isl"}, {"irish", "gle"}, {"kazakh", "kaz"}, {"kirgiz", "kir"},
        {"kurdish", "kmr"}, {"latviangothic", "lav"}, {"macedonian", "mkd"}, {"malay", "msa"},
        {"maltese", "mlt"}, {"maori", "mri"}, {"mongol", "mon"}, {"provencal", "oci"},
        {"quechua", "que"}, {"serbiancyrillic", "srp"}, {"serbianlatin", "srp_latn"},
        {"sunda", "sun"}, {"swahili", "swa"}, {"tagalog", "tgl"}, {"tajik", "tgk"},
        {"tongan", "ton"}, {"uzbekcyrillic", "uzb_cyrl"}, {"uzbeklatin", "uzb"},
        {"visayan", "ceb"}, {"welsh", "cym"}, {"yiddish", "yid"}, {"bulgarian", "bul"},
        {"slovak", "slk"}, {"slovenian", "slv"}, {"lithuanian", "lit"}, {"latvian", "lav"},
        {"estonian", "est"}, {"catalan", "cat"},
    };
    // The table keys have neither spaces nor capitals, so "Chinese PRC" is looked up as
    // "chineseprc".
    const QString key = name.trimmed().toLower().remove(QLatin1Char(' '));
    if (key.isEmpty())
        return {};
    if (names.contains(key))
        return names.value(key);
    // A name outside the table passes if it has the shape of a tessdata name, such as "chi_sim" or
    // "aze_cyrl". The test sees the name before lower-casing, so "ENG" comes back empty. A match
    // says nothing about installed data; resolveLanguages checks that.
    static const QRegularExpression tessName(QStringLiteral("^[a-z]{3}(_[a-z]+)*$"));
    return tessName.match(name.trimmed()).hasMatch() ? name.trimmed() : QString();
}

// Stops at the first name that cannot be used and writes *tess only on success. error may be null,
// tess may not. "English, eng;German" gives "eng+deu".
bool resolveLanguages(const QString& list, QString* tess, QString* error) {
    const QStringList installed = installedLanguages();
    QStringList out;
    // Empty parts are skipped, but a part of blanks only is not: it maps to no language and fails
    // the whole list.
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[,+;]")),
                                          Qt::SkipEmptyParts)) {
        const QString t = tessLanguage(part);
        if (t.isEmpty()) {
            if (error)
                *error = QStringLiteral("Unknown OCR language \"%1\"").arg(part.trimmed());
            return false;
        }
        if (!installed.contains(t)) {
            if (error)
                *error = QStringLiteral("No recognition data for \"%1\" (%2.traineddata) in %3")
                             .arg(part.trimmed(), t, tessdataDir());
            return false;
        }
        // Two names can map to one language, as "german" and "germanluxembourg" do; each is loaded
        // once, at the place of its first mention.
        if (!out.contains(t))
            out << t;
    }
    if (out.isEmpty()) {
        if (error)
            *error = QStringLiteral("No OCR language given");
        return false;
    }
    *tess = out.join(QLatin1Char('+'));
    return true;
}

// Only the last suffix counts, in any case: "scan.v2.PDF" is Pdf. The result names what gets
// written rather than what the suffix promises, so .xls receives xlsx content and .doc receives
// RTF.
DocFormat formatForPath(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == "txt")
        return DocFormat::Text;
    if (s == "pdf")
        return DocFormat::Pdf;
    if (s == "xlsx" || s == "xls")
        return DocFormat::Xlsx;
    if (s == "doc" || s == "rtf")
        return DocFormat::Rtf;
    if (s == "docx")
        return DocFormat::Docx;
    return DocFormat::Unknown;
}

namespace {

bool isCjk(QChar c) {
    // Covers CJK punctuation, kana and ideographs, the compatibility ideographs and the full-width
    // forms. Hangul syllables start at 0xAC00, outside these ranges, so Korean keeps its word
    // spaces.
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Tesseract puts spaces between Chinese characters; they are not part of the text.
QString tidy(QString s) {
    s = s.trimmed();
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        // A space goes only when both neighbours in the input are CJK: "中 文 a" becomes "中文 a",
        // with the space before the Latin letter kept.
        if (s[i] == QLatin1Char(' ') && i > 0 && i + 1 < s.size() && isCjk(s[i - 1]) &&
            isCjk(s[i + 1]))
            continue;
        out += s[i];
    }
    return out;
}

// Takes ownership of a string that Tesseract allocated with new[]: the text is copied first, then
// freed. Null, which Tesseract returns for no result, gives an empty string.
QString fromTess(char* text) {
    const QString s = QString::fromUtf8(text ? text : "");
    delete[] text;
    return s;
}

// What the workers of one run share: the overall progress, the cancel test and the order in
// which pages go into the searchable PDF.
struct Run {
    // Both point at the caller's functions, which outlive the workers because recognise joins them
    // before it returns. Either function may be empty, hence the double tests before each call.
    const Progress* progress = nullptr;
    const Cancelled* cancel = nullptr;
    // Guards the fields below while workers run. It is not recursive: stopping, setPercent, fail
    // and cancelNow take it themselves and must not be called with it held.
    std::mutex mutex;
    std::condition_variable turn;
    std::vector<int> percent;  // per page
    int lastReported = -1;
    // Advances only after a page was added successfully, so it also counts the pages in the PDF.
    int nextToWrite = 0;       // the next page the PDF takes
    bool failed = false;
    bool cancelled = false;
    QString error;
    Failure failure = Failure::None;
    int pdfWriteError = 0;     // errno of the PDF's first failed write

    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex);
        return failed || cancelled;
    }
    // Runs the caller's function without the mutex, so several workers may be inside it at the
    // same moment.
    bool cancelRequested() const { return cancel && *cancel && (*cancel)(); }
    void setPercent(int page, int pct) {
        std::lock_guard<std::mutex> lock(mutex);
        int& p = percent[static_cast<size_t>(page)];
        // A page's value never falls, even if the engine reports a lower one later, which keeps
        // the total from falling too.
        p = std::max(p, std::clamp(pct, 0, 100));
        long sum = 0;
        for (int v : percent)
            sum += v;
        // The plain average over all pages: four pages at 100, 50, 0 and 0 give 150 / 4 = 37.
        const int total = static_cast<int>(sum / static_cast<long>(percent.size()));
        // The callback runs under the mutex, which keeps its calls apart and in rising order; a
        // slow callback therefore holds up the other workers. The value passed on stops at 99, as
        // recognise reports 100 once the PDF is in place.
        if (total > lastReported && progress && *progress) {
            lastReported = total;
            (*progress)(std::min(total, 99));
        }
    }
    void fail(Failure kind, const QString& e) {
        std::lock_guard<std::mutex> lock(mutex);
        // The first failure keeps its message and kind; later ones are often just its
        // consequences.
        if (!failed) {
            error = e;
            failure = kind;
        }
        failed = true;
        // Workers waiting for their PDF turn must wake here, since the page they wait for may now
        // never be added.
        turn.notify_all();
    }
    void cancelNow() {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        turn.notify_all();
    }
};

// Tesseract's monitor for the page an engine is reading.
struct Monitor {
    tesseract::ETEXT_DESC desc;
    // Must be set before Recognize, as both callbacks go through it.
    Run* run = nullptr;
    int page = 0;
};

// Tesseract polls this while it reads. A failure or cancel elsewhere in the run interrupts this
// page as well, instead of letting it finish for nothing.
bool cancelFunc(void* self, int) {
    auto* m = static_cast<Monitor*>(self);
    return m->run->cancelRequested() || m->run->stopping();
}

bool progressFunc(tesseract::ETEXT_DESC* desc, int, int, int, int) {
    // The progress callback receives only the descriptor, so the Monitor is found through
    // cancel_this, which readPages points at it.
    auto* m = static_cast<Monitor*>(desc->cancel_this);
    m->run->setPercent(m->page, desc->progress);
    return true;
}

// The caller owns the returned Pix and frees it with pixDestroy. Null means that neither Leptonica
// nor the fallback reader could read the file, and *dpi is then left alone.
Pix* loadPix(const QString& path, int* dpi) {
    Pix* pix = pixRead(QFile::encodeName(path).constData());
    if (!pix) {
        // Formats Leptonica does not read: through our own reader.
        cv::Mat mat;
        double dx = 0, dy = 0;
        if (!fs::zq::readImageFile(path, &mat, &dx, &dy))
            return nullptr;
        const cv::Mat grey = fs::toGrey(mat);
        pix = pixCreate(grey.cols, grey.rows, 8);
        for (int y = 0; y < grey.rows; ++y) {
            // Leptonica rows are counted in 32-bit words, so the row start is y times the words
            // per line. SET_DATA_BYTE puts each pixel at the right byte within its word on either
            // byte order.
            l_uint32* line = pixGetData(pix) + y * pixGetWpl(pix);
            const uchar* src = grey.ptr<uchar>(y);
            for (int x = 0; x < grey.cols; ++x)
                SET_DATA_BYTE(line, x, src[x]);
        }
        pixSetResolution(pix, static_cast<l_int32>(dx), static_cast<l_int32>(dy));
    }
    l_int32 xres = 0, yres = 0;
    pixGetResolution(pix, &xres, &yres);
    // A missing resolution reads as 0 and becomes 300 here, while 72 or 600 stays. The horizontal
    // value decides, and both axes are replaced together.
    if (xres < 50 || xres > 2400) {
        xres = 300;  // Tesseract's size heuristics and the PDF page size need a plausible value
        pixSetResolution(pix, xres, xres);
    }
    *dpi = xres;
    return pix;
}

// The lines and words of the page the engine has just read.
void collectLines(tesseract::TessBaseAPI& api, Page* page) {
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return;
    do {
        // continue in this do loop jumps to its condition, so an empty line still moves the
        // iterator on.
        if (it->Empty(tesseract::RIL_TEXTLINE))
            continue;
        Line line;
        line.text = tidy(fromTess(it->GetUTF8Text(tesseract::RIL_TEXTLINE)));
        int l, t, r, b;
        // Tesseract's right and bottom edges lie one past the box, while QRect's corner points are
        // inside it: l = 10 and r = 30 give corners 10 and 29, a width of 20.
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
            line.box = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        do {
            Word w;
            w.text = fromTess(it->GetUTF8Text(tesseract::RIL_WORD)).trimmed();
            w.confidence = it->Confidence(tesseract::RIL_WORD);
            if (it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b))
                w.box = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
            // Blank words are left out, so the words list can be shorter than the number of steps
            // the iterator takes.
            if (!w.text.isEmpty())
                line.words.push_back(w);
        } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                 it->Next(tesseract::RIL_WORD));
        if (!line.text.isEmpty())
            page->lines.push_back(std::move(line));
    } while (it->Next(tesseract::RIL_TEXTLINE));
}

// One worker: its own engine, pages taken in order from a shared counter. A page read goes into
// the PDF when every page before it is there, so the document keeps the page order.
void readPages(const QString& dataDir, const QStringList& images, const Options& options,
               std::atomic<int>& next, Run& run, tesseract::TessPDFRenderer* pdf,
               std::vector<std::optional<Page>>& results) {
    tesseract::TessBaseAPI api;
    // Each thread loads its own engine, because a TessBaseAPI holds the state of the page it is
    // reading. A failed load stops the whole run.
    if (api.Init(QFile::encodeName(dataDir).constData(), options.languages.toUtf8().constData(),
                 tesseract::OEM_LSTM_ONLY) != 0) {
        run.fail(Failure::Recognition, QStringLiteral("Tesseract could not load \"%1\"").arg(options.languages));
        return;
    }
    // Clamped to the engine's modes before the cast: -1 becomes 0, and a number too large becomes
    // the last mode.
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(
        std::clamp(options.pageSegMode, 0, static_cast<int>(tesseract::PSM_COUNT) - 1)));
    Monitor mon;
    mon.desc.cancel = &cancelFunc;
    mon.desc.cancel_this = &mon;
    mon.desc.progress_callback2 = &progressFunc;
    mon.run = &run;

    for (;;) {
        if (run.stopping())
            break;
        // Each number goes to exactly one worker, in rising order. When page i waits for its PDF
        // turn, all earlier pages are thus already taken by workers that will either add them or
        // stop the run, so the wait ends.
        const int i = next.fetch_add(1);
        if (i >= images.size())
            break;
        if (run.cancelRequested()) {
            run.cancelNow();
            break;
        }
        mon.page = i;
        int dpi = 0;
        Pix* pix = loadPix(images[i], &dpi);
        if (!pix) {
            run.fail(Failure::Image, QStringLiteral("Cannot read %1").arg(images[i]));
            break;
        }
        api.SetImage(pix);
        // Has to follow SetImage, since the resolution belongs to the image that is set.
        api.SetSourceResolution(dpi);
        api.SetInputName(QFile::encodeName(images[i]).constData());
        const int rc = api.Recognize(&mon.desc);
        // Tested before rc, because a cancelled Recognize may also return an error and must not be
        // reported as a failed recognition.
        if (run.cancelRequested()) {
            pixDestroy(&pix);
            run.cancelNow();
            break;
        }
        if (rc != 0) {
            pixDestroy(&pix);
            // If another worker stopped the run, the error code only reflects that interruption.
            // Recording it after a cancel would turn the cancelled run into a failed one.
            if (!run.stopping())
                run.fail(Failure::Recognition, QStringLiteral("Recognition failed on %1").arg(images[i]));
            break;
        }
        Page page;
        page.imagePath = images[i];
        page.size = QSize(pixGetWidth(pix), pixGetHeight(pix));
        page.dpi = dpi;
        collectLines(api, &page);
        bool added = true;
        int writeError = 0;
        if (pdf) {
            std::unique_lock<std::mutex> lock(run.mutex);
            // The mutex is released while waiting and held again through AddImage, so the shared
            // renderer serves one thread at a time. Other workers' progress and stop checks wait
            // during that call.
            run.turn.wait(lock, [&] { return run.nextToWrite == i || run.failed || run.cancelled; });
            if (run.nextToWrite == i) {
                // The renderer notices a failed write of its file only at its next call: the
                // reason is taken when it turns unhappy.
                const bool wasHappy = pdf->happy();
                errno = 0;
                added = pdf->AddImage(&api);
                writeError = errno;
                // Only the change from happy to unhappy is recorded, so the reason for the first
                // failed write survives for recognise to report.
                if (wasHappy && !pdf->happy())
                    run.pdfWriteError = writeError;
                if (added) {
                    ++run.nextToWrite;
                    run.turn.notify_all();
                }
            } else {
                added = false;  // the run stopped before this page's turn
                pixDestroy(&pix);
                break;
            }
        }
        pixDestroy(&pix);
        // The lock has gone out of scope by now, which fail needs, as it takes the same mutex.
        if (!added) {
            run.fail(Failure::Write, withSystemReason(QStringLiteral("Cannot add %1 to the PDF").arg(images[i]), writeError));
            break;
        }
        // No lock is needed: each worker writes only the slots of its own pages, and the vector
        // keeps its size during the run.
        results[static_cast<size_t>(i)] = std::move(page);
        run.setPercent(i, 100);
    }
    api.End();
}

}  // namespace

int workerCount(const Options& options, int pages) {
    // Zero or less means one engine per core, and at least one if the system cannot tell. There
    // are never more engines than pages: 8 threads for 3 pages give 3, and no pages still give 1.
    int n = options.threads;
    if (n <= 0)
        n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(n, 1, std::max(1, pages));
}

namespace {

// Tesseract writes "<base>.pdf": a private temporary beside the target whose name ends so.
QString pdfTemporaryBeside(const QString& pdfPath) {
    const QString suffix = QStringLiteral(".pdf");
    // The full ".pdf" ending matters because recognise cuts four characters off the name to get
    // the renderer's base. The test respects case, so "A.PDF" leads to a temporary based on
    // "A.PDF.pdf".
    return createTempBeside(pdfPath.endsWith(suffix) ? pdfPath : pdfPath + suffix);
}

}  // namespace

// Later failures do not simply return: once workers have run, the PDF still has to be closed and
// its temporary removed. Pages are appended to *pages, which is not cleared first.
bool recognise(const QStringList& images, const Options& options, std::vector<Page>* pages,
               const QString& pdfPath, const Progress& progress, const Cancelled& cancel,
               bool* cancelled, QString* error, Failure* failure) {
    if (cancelled)
        *cancelled = false;
    const auto fail = [&](Failure kind, const QString& why) {
        if (error)
            *error = why;
        if (failure)
            *failure = kind;
        return false;
    };
    if (failure)
        *failure = Failure::None;
    const QString dataDir = tessdataDir();
    if (dataDir.isEmpty())
        return fail(Failure::Recognition, QStringLiteral("No Tesseract data installed"));

    // The searchable PDF is written beside the target and moved into place when complete.
    std::unique_ptr<tesseract::TessPDFRenderer> pdf;
    QString written;
    // errno as the call that failed left it.
    const auto cannotWrite = [&pdfPath](int why) { return cannotWriteText(pdfPath, why); };
    if (!pdfPath.isEmpty()) {
        errno = 0;
        written = pdfTemporaryBeside(pdfPath);
        if (written.isEmpty())
            return fail(Failure::Write, cannotWrite(errno));
        // The renderer adds ".pdf" itself, so it gets the name without it and opens exactly the
        // temporary made above. The final false keeps the page images in the PDF along with the
        // text.
        pdf = std::make_unique<tesseract::TessPDFRenderer>(
            QFile::encodeName(written.chopped(4)).constData(), QFile::encodeName(dataDir).constData(), false);
        errno = 0;
        if (!pdf->BeginDocument("OCR")) {
            // Saved first, because closing and removing the file can change errno.
            const int why = errno;
            pdf.reset();
            QFile::remove(written);
            return fail(Failure::Write, cannotWrite(why));
        }
    }

    Run run;
    run.progress = &progress;
    run.cancel = &cancel;
    // At least one entry, so the average in setPercent never divides by zero.
    run.percent.assign(static_cast<size_t>(std::max<qsizetype>(1, images.size())), 0);
    if (progress) {
        progress(0);
        // setPercent reports only values above this one, so 0 is not sent twice.
        run.lastReported = 0;
    }

    std::vector<std::optional<Page>> results(static_cast<size_t>(images.size()));
    std::atomic<int> next{0};
    const int workers = workerCount(options, static_cast<int>(images.size()));
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is a worker too: with one worker no thread is created
    // at all.
    for (int w = 1; w < workers; ++w)
        threads.emplace_back([&] { readPages(dataDir, images, options, next, run, pdf.get(), results); });
    readPages(dataDir, images, options, next, run, pdf.get(), results);
    // After the joins nothing else touches run or results, so the code below reads them without
    // the mutex.
    for (std::thread& t : threads)
        t.join();

    const bool ok = !run.failed;
    if (!ok)
        fail(run.failure, run.error);
    if (cancelled)
        *cancelled = run.cancelled;
    // The pages read, in order, up to the first one that was not.
    int read = 0;
    // Parallel workers can leave gaps when a run stops: with pages 0, 1 and 3 read, only 0 and 1
    // are handed out.
    for (std::optional<Page>& p : results) {
        if (!p)
            break;
        ++read;
        if (pages)
            pages->push_back(std::move(*p));
    }

    if (pdf) {
        const bool wasHappy = pdf->happy();
        // Cleared so that a value seen after closing comes from ending this document. If the
        // renderer had already turned unhappy, or errno stays 0, the error recorded by the worker
        // is used instead.
        errno = 0;
        const bool ended = pdf->EndDocument();
        pdf.reset();  // closes the file, unchecked: the document's end is looked for below
        // Of the last writes and the close, else of the write that failed before.
        const int endError = !wasHappy || errno == 0 ? run.pdfWriteError : errno;
        // A stopped run leaves nothing at the path: its PDF would miss pages.
        if (!ok || !ended || read == 0 || run.cancelled) {
            QFile::remove(written);
            // A run that failed earlier has set its error already. A cancelled run, or one without
            // images, drops the PDF and still returns true.
            if (ok && !ended)
                return fail(Failure::Write, cannotWrite(endError));
        } else {
            // Still a valid document when its text is not laid out to be narrowed, only less
            // exact; a file without its end, or that cannot be rewritten, is not.
            errno = 0;
            const bool whole = pdf::isCompletePdf(written);
            // Text is fitted only in a complete file, and only a failed write counts against the
            // result; other outcomes keep the PDF as it is.
            const bool fitted = whole && ocr::fitTextToWords(written) != FitResult::WriteFailed;
            if (!fitted) {
                const int why = whole ? errno : endError;
                QFile::remove(written);
                return fail(Failure::Write, cannotWrite(why));
            }
            errno = 0;
            if (!fs::replaceWithFinished(written, pdfPath))
                return fail(Failure::Write, cannotWrite(errno));
        }
    }
    // The only place that reports 100, after the PDF, if any, has taken its final name.
    if (ok && progress && !run.cancelled)
        progress(100);
    return ok;
}

}  // namespace fs::ocr
