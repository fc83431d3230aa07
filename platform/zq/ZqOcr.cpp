// The library's OCR module: one per process, recognising on its own thread.

#include "platform/zq/Ocr.h"
#include "platform/zq/Threads.h"
#include "platform/zq/zq.h"

#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Collects image paths, recognises them on a worker thread and keeps the pages for saving. The
// usual order is zqInitOcr, zqAddOcrImage, zqDiscernOcr, zqWaitOcrDiscern, zqSaveOcr and
// zqDeinitOcr. The calls share one OcrModule, whose outcome tells them whether a run is active and
// how the last one ended. Stopping is cooperative: a flag is raised and recognise polls it through
// a callback.
enum class Outcome { None, Running, Finished, Stopped, Failed };

// The mutex guards the plain fields, while stop is atomic so that the worker can poll it without
// locking. Where both mutexes are needed, starting is taken before mutex.
struct OcrModule {
    std::mutex mutex;
    std::condition_variable done;
    int users = 0;
    QStringList images;
    QString savePath;
    QString languages = QStringLiteral("eng");
    QString error;
    std::vector<fs::ocr::Page> pages;
    QString pdfWritten;  // the searchable PDF made during the last recognition
    Outcome outcome = Outcome::None;
    std::atomic<bool> stop{false};
    std::thread worker;
    // Held by a start from its first look at the state until its worker runs, and by a shutdown:
    // two starts never both take the old worker's place.
    std::mutex starting;

    ~OcrModule() { shutdown(); }

    void shutdown() {
        stop = true;
        std::thread t;
        {
            std::lock_guard<std::mutex> one(starting);
            std::lock_guard<std::mutex> lock(mutex);
            // The thread is moved out under the locks but ended after they are released, since a
            // running worker needs the mutex to store its result.
            t = std::move(worker);
        }
        fs::zq::endThread(t);  // a worker that ends the module from its callback cannot wait for itself
    }
};

OcrModule& ocr() {
    static OcrModule m;
    return m;
}

// Callers hold m.mutex. The text is passed as a %s argument, so a percent sign in a file name is
// not read as a format.
void setError(OcrModule& m, const QString& e) {
    m.error = e;
    if (!e.isEmpty())
        zqWriteInfo(ZQ_LOG_INFO, "(%s) %s", "zqOcr", e.toUtf8().constData());
}

}  // namespace

// Counts one user per successful call, to be matched by zqDeinitOcr. A failed call returns -1 and
// counts nothing.
int zqInitOcr() {
    OcrModule& m = ocr();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (fs::ocr::tessdataDir().isEmpty()) {
        setError(m, QStringLiteral("No Tesseract data installed"));
        return -1;
    }
    ++m.users;
    return 0;
}

int zqDeinitOcr() {
    OcrModule& m = ocr();
    bool last;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        // Stops at zero, so a surplus call does not go negative; it simply runs the clean-up
        // again.
        m.users = std::max(0, m.users - 1);
        last = m.users == 0;
    }
    if (last) {
        // Must run without m.mutex, which shutdown takes itself. Only after the worker is dealt
        // with are the results cleared; languages, save path and last error stay.
        m.shutdown();
        std::lock_guard<std::mutex> lock(m.mutex);
        m.images.clear();
        m.pages.clear();
        m.pdfWritten.clear();
        m.outcome = Outcome::None;
        m.stop = false;
    }
    return 0;
}

int zqGetOcrLanguagesCount() { return static_cast<int>(fs::ocr::installedLanguages().size()); }

int zqGetOcrLanguageName(int index, char* buffer, int size) {
    const QStringList langs = fs::ocr::installedLanguages();
    if (index < 0 || index >= langs.size() || !buffer || size <= 0)
        return 0;
    const QByteArray name = langs[index].toUtf8();
    // Leaves room for the terminating zero: "eng" in a buffer of 3 becomes "en" and the call
    // returns 2.
    const int n = std::min(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int zqReleaseOcrImages() {
    OcrModule& m = ocr();
    std::lock_guard<std::mutex> lock(m.mutex);
    // Refused during a run, whose results would otherwise arrive in a list just emptied.
    if (m.outcome == Outcome::Running)
        return -1;
    m.images.clear();
    m.pages.clear();
    m.pdfWritten.clear();
    return 0;
}

// Serves twice: a PDF path makes the next zqDiscernOcr write the document while recognising, and
// zqSaveOcr uses it when called with a null path.
int zqSetSaveOcrPath(const char* path) {
    OcrModule& m = ocr();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.savePath = QString::fromUtf8(path ? path : "");
    return 0;
}

int zqSetOcrLanguageName(const char* names) {
    OcrModule& m = ocr();
    QString tess, error;
    // Resolved before the lock is taken. On failure the languages set earlier stay in force.
    const bool ok = fs::ocr::resolveLanguages(QString::fromUtf8(names ? names : ""), &tess, &error);
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!ok) {
        setError(m, error);
        return -1;
    }
    m.languages = tess;
    m.error.clear();
    return 0;
}

int zqAddOcrImage(const char* path) {
    const QString p = QString::fromUtf8(path ? path : "");
    OcrModule& m = ocr();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (!QFileInfo(p).isFile()) {
        setError(m, QStringLiteral("No image file %1").arg(p));
        return -1;
    }
    // The list is not emptied by a run, so a later zqDiscernOcr recognises these files again until
    // zqReleaseOcrImages or the last zqDeinitOcr clears it.
    m.images << p;
    return 0;
}

int zqDiscernOcr(int pageSegMode, int, int, ZqOcrProgressCallback progress, void* user) {
    OcrModule& m = ocr();
    std::lock_guard<std::mutex> one(m.starting);
    std::thread previous;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.outcome == Outcome::Running)
            return -1;
        if (m.images.isEmpty()) {
            setError(m, QStringLiteral("No image to recognise"));
            return -1;
        }
        // A finished worker still has a thread object to end, and assigning over a joinable
        // std::thread would terminate the program.
        previous = std::move(m.worker);
    }
    fs::zq::endThread(previous);

    std::lock_guard<std::mutex> lock(m.mutex);
    m.pages.clear();
    m.pdfWritten.clear();
    m.error.clear();
    m.stop = false;
    m.outcome = Outcome::Running;
    fs::ocr::Options options;
    options.languages = m.languages;
    options.pageSegMode = pageSegMode;
    // The worker gets its own copies, so images added or settings changed during the run do not
    // affect it.
    const QStringList images = m.images;
    const QString pdf =
        fs::ocr::formatForPath(m.savePath) == fs::ocr::DocFormat::Pdf ? m.savePath : QString();
    // Assigned while m.mutex is held, so the new worker cannot publish a result before this is
    // complete.
    m.worker = std::thread([&m, images, options, pdf, progress, user] {
        std::vector<fs::ocr::Page> pages;
        bool cancelled = false;
        QString error;
        int last = -1;
        const bool ok = fs::ocr::recognise(
            images, options, &pages, pdf,
            [&](int pct) {
                // Drops repeated values and holds back 100, which is left to the final
                // ZQ_OCR_DONE: 10, 10, 50, 100 is reported as 10, 50 and then done.
                if (progress && pct != last && pct < 100)
                    progress(ZQ_OCR_PROGRESS, pct, user);
                last = pct;
            },
            [&m] { return m.stop.load(); }, &cancelled, &error);
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            m.pages = std::move(pages);
            if (!ok)
                setError(m, error);
            m.outcome = !ok ? Outcome::Failed : cancelled ? Outcome::Stopped : Outcome::Finished;
            if (ok && !pdf.isEmpty() && !cancelled)
                m.pdfWritten = pdf;
        }
        // Called without the mutex and after the outcome is set, so the callback can itself call
        // functions such as zqSaveOcr. Stopped and failed runs send no such message.
        if (ok && !cancelled && progress)
            progress(ZQ_OCR_DONE, 100, user);
        m.done.notify_all();
    });
    return 0;
}

// Returns 0 for a finished run, 1 for a stopped one and -1 for a failure or if no run was started.
int zqWaitOcrDiscern() {
    OcrModule& m = ocr();
    std::unique_lock<std::mutex> lock(m.mutex);
    m.done.wait(lock, [&m] { return m.outcome != Outcome::Running; });
    switch (m.outcome) {
    case Outcome::Finished: return 0;
    case Outcome::Stopped: return 1;
    default: return -1;
    }
}

int zqStopOcrDiscern() {
    // Only raises the flag and returns at once; zqWaitOcrDiscern tells when the run has really
    // ended. The next start clears it.
    ocr().stop = true;
    return 0;
}

int zqSaveOcr(const char* path, int) {
    OcrModule& m = ocr();
    std::unique_lock<std::mutex> lock(m.mutex);
    if (m.outcome == Outcome::Running) {
        setError(m, QStringLiteral("Recognition is still running"));
        return -1;
    }
    const QString target = path ? QString::fromUtf8(path) : m.savePath;
    const fs::ocr::DocFormat format = fs::ocr::formatForPath(target);
    if (target.isEmpty() || format == fs::ocr::DocFormat::Unknown) {
        setError(m, QStringLiteral("No or unknown OCR output file: %1").arg(target));
        return -1;
    }
    if (m.pages.empty()) {
        setError(m, QStringLiteral("Nothing was recognised"));
        return -1;
    }
    QString error;
    if (format == fs::ocr::DocFormat::Pdf) {
        // The last run already wrote this very file, so nothing is left to do as long as it still
        // exists.
        if (m.pdfWritten == target && QFileInfo::exists(target))
            return 0;
        // The PDF needs the recognition itself: read the pages again into the new target.
        QStringList images;
        // Taken from the recognised pages rather than m.images, so files added since the run stay
        // out.
        for (const fs::ocr::Page& p : m.pages)
            images << p.imagePath;
        fs::ocr::Options options;
        options.languages = m.languages;
        // Recognition can take long, so other calls are let in meanwhile; it works on local copies
        // only. The lock is taken back before setError.
        lock.unlock();
        bool cancelled = false;
        const bool ok = fs::ocr::recognise(images, options, nullptr, target, {}, {}, &cancelled,
                                           &error);
        lock.lock();
        if (!ok) {
            setError(m, error);
            return -1;
        }
        return 0;
    }
    // Other formats are written straight from the stored pages, without another recognition.
    if (!fs::ocr::writeDocument(m.pages, target, format, &error)) {
        setError(m, error);
        return -1;
    }
    return 0;
}

QString zqGetOcrError() {
    OcrModule& m = ocr();
    std::lock_guard<std::mutex> lock(m.mutex);
    // Returned as a copy made under the lock. The text stays until another error replaces it, or a
    // new run or a successful language change clears it.
    return m.error;
}
