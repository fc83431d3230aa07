/*
 * Runs the OCR program over the processed page halves and puts its document at the chosen path.
 * ExportOcr fetches the window's values on the GUI thread, adds the book and calls RunOcrExport,
 * which does the rest on the job thread. That call checks the request, lists the images, asks
 * about an existing file, runs the program into a temporary folder and moves the finished
 * document. Each way out sets a status text and returns the matching JobOutcome.
 */
#include "output/OcrExportJob.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "platform/FileReplace.h"
#include "platform/OcrProtocol.h"
#include "platform/OnGui.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

namespace fs {

namespace {

// Limits on what an unexpectedly talkative program can put into the log: the number of ignored
// lines quoted, and the bytes taken from each.
constexpr int kMalformedLinesLogged = 20;
constexpr int kLoggedLineLength = 200;

QString& ocrProgramOverride() {
    static QString path;
    return path;
}

// Logging is optional: without services or a Log function the line is dropped, so callers need no
// check of their own.
void logLine(const CWaitJob& job, const QString& line) {
    if (job.m_pServices && job.m_pServices->Log)
        job.m_pServices->Log(line);
}

JobOutcome noPages(CWaitJob& job) {
    // The answer is ignored, since the outcome is Failed either way; without m_ask only the status
    // text tells the user.
    if (job.m_ask)
        job.m_ask(QString(), job.m_texts.m_strMessageBox_OCRExportError, false, 0);
    CWaitJob::SetStatusText(job.m_texts.m_strWaittingDlg_Fail);
    return JobOutcome::Failed;
}

// Nothing was written: the user is told why (what failed and its cause) in a message that stays.
JobOutcome failWith(CWaitJob& job, const QString& what, const QString& cause) {
    // Call this only while nothing has been put at the target, because the message says that
    // nothing was written.
    const CLanguageTexts& t = job.m_texts;
    logLine(job, QStringLiteral("OCR export failed: %1").arg(cause));
    if (job.m_ask)
        job.m_ask(t.m_strMessageBox_Error,
                  withLineBelow(withLineBelow(what, cause), t.m_strMessageBox_NothingWritten), false, 1);
    CWaitJob::SetStatusText(t.m_strWaittingDlg_Fail);
    return JobOutcome::Failed;
}

// What the program said last about why it stopped (its standard error), in the words it used
// for the target rather than for its working copy.
QString programReason(const ChildProcessResult& result, const QString& staged, const QString& target) {
    // Only the last line counts: "loading" followed by "OCRProcess: cannot write" and the staged
    // path becomes "cannot write" and the target path. Empty output gives an empty reason, which
    // the caller has to replace.
    const QList<QByteArray> lines = result.errorTail.trimmed().split('\n');
    QString reason = QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.back().trimmed());
    reason.remove(QRegularExpression(QStringLiteral("^OCRProcess: ")));
    reason.replace(staged, QDir::toNativeSeparators(target));
    return reason;
}

}  // namespace

// Takes effect for requests built afterwards; a request already made holds its own copy of the
// program path.
void setOcrProgram(const QString& path) { ocrProgramOverride() = path; }

QString GetFREngineDllPath() {
    if (!ocrProgramOverride().isEmpty())
        return ocrProgramOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/OCRProcess");
}

QString processedDirOf(const BookSnapshot& book) {
    if (book.strSourceDir.isEmpty())
        return {};
    // The two folders are siblings: /books/a/Source gives /books/a/Processed/. cdUp fails when the
    // parent folder does not exist, and the empty result then leads to an empty image list.
    QDir source(book.strSourceDir);
    if (!source.cdUp())
        return {};
    return source.filePath(QStringLiteral("Processed")) + QLatin1Char('/');
}

QString processedHalfPath(const QString& processedDir, const PageSnapshot& page, bool bLeft) {
    if (processedDir.isEmpty() || page.strName.isEmpty())
        return {};
    // Only the last dot starts the extension: name 0001 with file scan.v2.jpg gives 0001_left.jpg.
    // A file name without a dot gives a half without an extension.
    const int dot = page.strFileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? page.strFileName.mid(dot) : QString();
    return processedDir + page.strName + (bLeft ? QStringLiteral("_left") : QStringLiteral("_right")) +
           ext;
}

QStringList collectOcrImages(const BookSnapshot& book, bool bAllPages) {
    const QString dir = processedDirOf(book);
    QStringList out;
    for (const PageSnapshot& p : book.pages) {
        if (!bAllPages && !p.bChecked)
            continue;
        for (bool left : {true, false}) {
            const QString path = processedHalfPath(dir, p, left);
            // A page with one processed half adds one image and a page with none is passed over
            // silently, so the list can be shorter than the number of pages taking part.
            if (!path.isEmpty() && QFileInfo(path).isFile())
                out << path;
        }
    }
    return out;
}

QString ocrPercentText(int percent) {
    // The empty text tells the progress handler to leave the present status alone.
    if (percent <= 0)
        return {};
    if (percent == ocrproto::kSavingPercent)
        return QStringLiteral("文件保存中...");
    return QString::asprintf("%d%%", percent);
}

// The checks that need no program come first, and nothing is created on disk until the user has
// agreed to replace an existing file. From the staging folder on, each return also removes that
// folder. Keep this order when adding steps.
JobOutcome RunOcrExport(CWaitJob& job, const OcrExportRequest& r, ChildProcessResult* run) {
    const CLanguageTexts& texts = job.m_texts;
    // Only a document the user chose: never a folder that an empty or relative path would make
    // of the file system's root or the working folder.
    if (r.strOutputFile.isEmpty() || !QFileInfo(r.strOutputFile).isAbsolute()) {
        logLine(job, QStringLiteral("OCR: no document chosen in this run"));
        if (job.m_ask)
            job.m_ask(texts.m_strMessageBox_Tooltip, texts.m_strMessageBox_NoOCRDocument, false, 0);
        CWaitJob::SetStatusText(texts.m_strWaittingDlg_Fail);
        return JobOutcome::NotAvailable;
    }
    const bool anyChecked = std::any_of(r.book.pages.begin(), r.book.pages.end(),
                                        [](const PageSnapshot& p) { return p.bChecked; });
    // Having no checked page and having pages without processed files end in the same message;
    // this test spares the file lookups in the first case.
    if (!r.bAllPages && !anyChecked)
        return noPages(job);

    // The total reads 0 during the lookup and stays so when nothing is found. Afterwards it counts
    // images, not pages: three pages with both halves give 6.
    job.m_nTotalFiles.store(0);
    const QStringList images = collectOcrImages(r.book, r.bAllPages);
    if (images.isEmpty())
        return noPages(job);
    job.m_nTotalFiles.store(static_cast<int>(images.size()));

    const QFileInfo target(r.strOutputFile);
    const QString shownTarget = QDir::toNativeSeparators(target.absoluteFilePath());
    const QString cannotSave = withLineBelow(texts.m_strMessageBox_FailToSave, shownTarget);
    // A file of that name is replaced only when the user says so; a folder never is.
    const bool replace = target.exists() || target.isSymLink();
    // This also catches a symbolic link to a folder. No system call has failed here, so the error
    // code is supplied by hand to get the system's wording.
    if (target.isDir())
        return failWith(job, cannotSave, qt_error_string(EISDIR));
    // replace is true for a dangling symbolic link too, which exists() alone would report as
    // absent.
    if (replace) {
        // With nobody to ask, the answer is a cancel, so an existing file is not replaced without
        // consent.
        const int answer = job.m_ask ? job.m_ask(texts.m_strMessageBox_Warning,
                                                 texts.m_strMessageBox_ReplaceFile.arg(shownTarget), true, 1)
                                     : IDCANCEL;
        if (answer != IDOK) {
            logLine(job, QStringLiteral("OCR: %1 exists and is kept").arg(target.absoluteFilePath()));
            if (job.m_ask)
                job.m_ask(texts.m_strMessageBox_Tooltip, texts.m_strMessageBox_NothingWritten, false, 0);
            CWaitJob::SetStatusText(texts.m_strWaittingDlg_Cancel);
            return JobOutcome::Cancelled;
        }
    }

    // The program writes into a private folder inside the chosen one; the document is moved into
    // place only after the program ended successfully, so nothing partial is ever at the path.
    QDir().mkpath(target.absolutePath());
    // Being inside the target's folder keeps the final move within one file system. QTemporaryDir
    // fills in the XXXXXX and deletes the folder with its contents when this function returns.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.ocr-XXXXXX"));
    if (!staging.isValid())
        return failWith(job, cannotSave, staging.errorString());
    // The chosen file name is kept, so the program sees the same extension as the final document
    // has.
    const QString staged = staging.filePath(target.fileName());

    ocrproto::Request req;
    req.caption = r.strCaption;
    req.languages = r.strLanguages;
    req.outputFile = staged;
    req.folder = processedDirOf(r.book);
    // Names are sent relative to the folder: /books/a/Processed/0001_left.jpg becomes
    // 0001_left.jpg. Cutting by length works because collectOcrImages put the same processedDirOf
    // result in front of each path.
    for (const QString& image : images)
        req.files << image.mid(req.folder.size());
    // One such name stops the whole export before the program starts, rather than leaving a page
    // out of the document.
    if (std::any_of(req.files.begin(), req.files.end(),
                    [](const QString& f) { return f.contains(QLatin1Char(',')); })) {
        logLine(job, QStringLiteral("OCR: a page file name holds a comma and cannot be listed"));
        return failWith(job, texts.m_strMessageBox_OCRExportFailed,
                        QStringLiteral("a page file name holds a comma"));
    }
    const QStringList args = ocrproto::buildArguments(req);

    zqWriteInfo(ZQ_LOG_DEBUG, "(%s) OCR nImageCount:%d", "CDlg_Waitting::ExportOcr",
                static_cast<int>(images.size()));
    zqWriteInfo(ZQ_LOG_DEBUG, "(%s) strMainDlg_Name:%s", "CDlg_Waitting::ExportOcr",
                r.strCaption.toUtf8().constData());
    zqWriteInfo(ZQ_LOG_DEBUG, "(%s) OCR strParams:%s", "CDlg_Waitting::ExportOcr",
                args.join(QLatin1Char(' ')).toUtf8().constData());

    ChildProcessOptions options;
    options.program = r.strProgram;
    options.arguments = args;
    options.input = ocrproto::listInput(req);
    options.grace = r.grace;
    int malformed = 0;
    // The handler holds locals of this function by reference, so it must not be kept beyond the
    // run.
    const auto onLine = [&](const QByteArray& line) {
        if (const std::optional<int> pct = ocrproto::parseProgressLine(line)) {
            const QString text = ocrPercentText(*pct);
            // At 0 percent there is no text, so the former status stays visible and nothing is
            // logged.
            if (!text.isEmpty()) {
                // The log takes the number whatever the status shows.
                zqWriteInfo(ZQ_LOG_INFO, "(%s) OCR percent:%d%%", "CDlg_Waitting::ExportOcr", *pct);
                CWaitJob::SetStatusText(text);
            }
            return;
        }
        // Counting goes on past the limit so that the rest can be summed up after the run: 25 such
        // lines give 20 log entries and then "5 more".
        if (++malformed <= kMalformedLinesLogged)
            logLine(job, QStringLiteral("OCR: ignored output line: %1")
                             .arg(QString::fromUtf8(line.left(kLoggedLineLength))));
    };
    const ChildProcessResult result =
        runChildProcess(options, onLine, [&job] { return job.m_bCancel.load(); });
    // Copied before the outcome is judged, so the caller also gets a run that failed or was
    // stopped. Returns above this point leave *run untouched.
    if (run)
        *run = result;
    if (malformed > kMalformedLinesLogged)
        logLine(job, QStringLiteral("OCR: %1 more output lines ignored").arg(malformed - kMalformedLinesLogged));

    // The order of the tests matters: a program that never started has no exit state to look at,
    // and a stopped one may also count as not succeeded, so a cancel has to be recognised before a
    // failure.
    if (!result.started) {
        logLine(job, QStringLiteral("OCR: cannot start %1: %2").arg(r.strProgram, result.startError));
        return failWith(job, texts.m_strMessageBox_OCRExportFailed,
                        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(r.strProgram),
                                                     result.startError));
    }
    if (result.stopRequested) {
        logLine(job, QStringLiteral("OCR: stopped on request%1")
                         .arg(result.killed ? QStringLiteral(" (killed)") : QString()));
        CWaitJob::SetStatusText(texts.m_strWaittingDlg_Cancel);
        return JobOutcome::Cancelled;
    }
    if (!result.succeeded()) {
        // The exit code is used only when the program ended by itself; otherwise the signal
        // describes the end.
        const QString how = result.exited ? ocrproto::exitCodeText(result.exitCode)
                                          : QStringLiteral("signal %1").arg(result.signal);
        logLine(job, QStringLiteral("OCR: the program failed (%1): %2")
                         .arg(how, QString::fromLocal8Bit(result.errorTail.right(1024)).trimmed()));
        // A write failure's reason names the document itself: the path is not said twice, so
        // that the message keeps to the few lines of the box.
        const QString reason = programReason(result, staged, target.absoluteFilePath());
        // A program that left nothing on its standard error is described by its exit code or
        // signal instead.
        return failWith(job,
                        result.exited && result.exitCode == ocrproto::kExitWrite
                            ? texts.m_strMessageBox_FailToSave
                            : texts.m_strMessageBox_OCRExportFailed,
                        reason.isEmpty() ? how : reason);
    }
    // QFileInfo gives size 0 for a missing file, so this one test covers both a missing and an
    // empty document, despite the successful exit.
    if (QFileInfo(staged).size() <= 0) {
        logLine(job, QStringLiteral("OCR: the program ended without writing %1").arg(target.fileName()));
        return failWith(job, texts.m_strMessageBox_OCRExportFailed,
                        QStringLiteral("the OCR program wrote no document"));
    }
    // The document takes the place of a file only when the user said so; one that appeared
    // meanwhile is kept.
    errno = 0;
    // replace still holds the decision made before the run. If the path was free then, only
    // PlaceResult::Placed counts as success, and a file created there in the meantime leads to the
    // failure below.
    const bool placed = replace ? replaceWithFinished(staged, target.absoluteFilePath())
                                : placeAsNew(staged, target.absoluteFilePath()) == PlaceResult::Placed;
    if (!placed) {
        // Read at once, since the calls that follow may change errno. It was set to 0 before the
        // move so that an older error is not taken for the cause.
        const int why = errno;
        const QString refusal = lastWriteRefusal();
        logLine(job, QStringLiteral("OCR: cannot put the document at %1").arg(r.strOutputFile));
        // The recorded refusal takes precedence over the system error; with neither, the message
        // carries no cause.
        return failWith(job, cannotSave,
                        !refusal.isEmpty() ? refusal : why != 0 ? qt_error_string(why) : QString());
    }

    // Posted only once the document is at its final path, because the staged copy's folder is
    // about to disappear.
    job.PostResultFile(target.absoluteFilePath());
    CWaitJob::SetStatusText(texts.m_strWaittingDlg_Success);
    CWaitJob::SetStatusText(texts.m_strWaittingDlg_ExitEngine);
    return JobOutcome::Success;
}

std::optional<OcrExportRequest> ocrRequestFromMainWindow() {
    const CVorlenDlg* wnd = mainWnd();
    if (!wnd)
        return std::nullopt;
    // The book and bAllPages keep their defaults here and are filled in by ExportOcr; grace stays
    // at its default of three seconds.
    OcrExportRequest r;
    r.strCaption = wnd->m_config.m_texts.m_strMainDialog_Caption;
    r.strLanguages = wnd->m_config.m_settings.m_strExporOcrLanguage;
    r.strOutputFile = wnd->m_strOcrOutputFile;
    r.strProgram = GetFREngineDllPath();
    return r;
}

JobOutcome ExportOcr(CWaitJob& job, const BookSnapshot& book, bool bAllPages) {
    // The strings come back as copies, so the job thread does not touch the window's members while
    // the program runs.
    std::optional<OcrExportRequest> request = onGui([] { return ocrRequestFromMainWindow(); });
    if (!request) {
        CWaitJob::SetStatusText(job.m_texts.m_strWaittingDlg_Fail);
        return JobOutcome::Failed;
    }
    // The pages are the ones handed in by the job, not whatever the window shows by now.
    request->book = book;
    request->bAllPages = bAllPages;
    return RunOcrExport(job, *request);
}

}  // namespace fs
