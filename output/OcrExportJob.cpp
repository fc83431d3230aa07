#include "output/OcrExportJob.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "platform/FileReplace.h"
#include "platform/OcrProtocol.h"
#include "platform/OnGui.h"
#include "platform/zq/zq.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace fs {

namespace {

constexpr int kMalformedLinesLogged = 20;
constexpr int kLoggedLineLength = 200;

void logLine(const CWaitJob& job, const QString& line) {
    if (job.m_pServices && job.m_pServices->Log)
        job.m_pServices->Log(line);
}

JobOutcome finishWith(CWaitJob& job, JobOutcome o) {
    const CLanguageTexts& t = job.m_texts;
    CWaitJob::SetStatusText(o == JobOutcome::Cancelled ? t.m_strWaittingDlg_Cancel
                                                       : t.m_strWaittingDlg_Fail);
    return o;
}

JobOutcome noPages(CWaitJob& job) {
    if (job.m_ask)
        job.m_ask(QString(), job.m_texts.m_strMessageBox_OCRExportError, false, 0);
    return finishWith(job, JobOutcome::Failed);
}

}  // namespace

QString GetFREngineDllPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/OCRProcess");
}

QString processedDirOf(const BookSnapshot& book) {
    if (book.strSourceDir.isEmpty())
        return {};
    QDir source(book.strSourceDir);
    if (!source.cdUp())
        return {};
    return source.filePath(QStringLiteral("Processed")) + QLatin1Char('/');
}

QString processedHalfPath(const QString& processedDir, const PageSnapshot& page, bool bLeft) {
    if (processedDir.isEmpty() || page.strName.isEmpty())
        return {};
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
            if (!path.isEmpty() && QFileInfo(path).isFile())
                out << path;
        }
    }
    return out;
}

QString ocrPercentText(int percent) {
    if (percent <= 0)
        return {};
    if (percent == ocrproto::kSavingPercent)
        return QStringLiteral("文件保存中...");
    return QString::asprintf("%d%%", percent);
}

JobOutcome RunOcrExport(CWaitJob& job, const OcrExportRequest& r, ChildProcessResult* run) {
    const CLanguageTexts& texts = job.m_texts;
    const bool anyChecked = std::any_of(r.book.pages.begin(), r.book.pages.end(),
                                        [](const PageSnapshot& p) { return p.bChecked; });
    if (!r.bAllPages && !anyChecked)
        return noPages(job);

    job.m_nTotalFiles.store(0);
    const QStringList images = collectOcrImages(r.book, r.bAllPages);
    if (images.isEmpty())
        return noPages(job);
    job.m_nTotalFiles.store(static_cast<int>(images.size()));

    // The program writes into a private folder beside the target; the document is moved into
    // place only after the program ended successfully, so nothing partial is ever at the path.
    const QFileInfo target(r.strOutputFile);
    QDir().mkpath(target.absolutePath());
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.ocr-XXXXXX"));
    if (!staging.isValid()) {
        logLine(job, QStringLiteral("OCR: cannot create a working folder in %1").arg(target.absolutePath()));
        return finishWith(job, JobOutcome::Failed);
    }
    const QString staged = staging.filePath(target.fileName());

    ocrproto::Request req;
    req.caption = r.strCaption;
    req.languages = r.strLanguages;
    req.outputFile = staged;
    req.folder = processedDirOf(r.book);
    for (const QString& image : images)
        req.files << image.mid(req.folder.size());
    if (std::any_of(req.files.begin(), req.files.end(),
                    [](const QString& f) { return f.contains(QLatin1Char(',')); })) {
        logLine(job, QStringLiteral("OCR: a page file name holds a comma and cannot be listed"));
        return finishWith(job, JobOutcome::Failed);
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
    const auto onLine = [&](const QByteArray& line) {
        if (const std::optional<int> pct = ocrproto::parseProgressLine(line)) {
            const QString text = ocrPercentText(*pct);
            if (!text.isEmpty()) {
                // The log takes the number whatever the status shows.
                zqWriteInfo(ZQ_LOG_INFO, "(%s) OCR percent:%d%%", "CDlg_Waitting::ExportOcr", *pct);
                CWaitJob::SetStatusText(text);
            }
            return;
        }
        if (++malformed <= kMalformedLinesLogged)
            logLine(job, QStringLiteral("OCR: ignored output line: %1")
                             .arg(QString::fromUtf8(line.left(kLoggedLineLength))));
    };
    const ChildProcessResult result =
        runChildProcess(options, onLine, [&job] { return job.m_bCancel.load(); });
    if (run)
        *run = result;
    if (malformed > kMalformedLinesLogged)
        logLine(job, QStringLiteral("OCR: %1 more output lines ignored").arg(malformed - kMalformedLinesLogged));

    if (!result.started) {
        logLine(job, QStringLiteral("OCR: cannot start %1: %2").arg(r.strProgram, result.startError));
        return finishWith(job, JobOutcome::Failed);
    }
    if (result.stopRequested) {
        logLine(job, QStringLiteral("OCR: stopped on request%1")
                         .arg(result.killed ? QStringLiteral(" (killed)") : QString()));
        return finishWith(job, JobOutcome::Cancelled);
    }
    if (!result.succeeded()) {
        const QString how = result.exited ? ocrproto::exitCodeText(result.exitCode)
                                          : QStringLiteral("signal %1").arg(result.signal);
        logLine(job, QStringLiteral("OCR: the program failed (%1): %2")
                         .arg(how, QString::fromLocal8Bit(result.errorTail.right(1024)).trimmed()));
        return finishWith(job, JobOutcome::Failed);
    }
    if (QFileInfo(staged).size() <= 0) {
        logLine(job, QStringLiteral("OCR: the program ended without writing %1").arg(target.fileName()));
        return finishWith(job, JobOutcome::Failed);
    }
    if (!replaceWithFinished(staged, target.absoluteFilePath())) {
        logLine(job, QStringLiteral("OCR: cannot put the document at %1").arg(r.strOutputFile));
        return finishWith(job, JobOutcome::Failed);
    }

    job.PostResultFile(target.absoluteFilePath());
    CWaitJob::SetStatusText(texts.m_strWaittingDlg_Success);
    CWaitJob::SetStatusText(texts.m_strWaittingDlg_ExitEngine);
    return JobOutcome::Success;
}

std::optional<OcrExportRequest> ocrRequestFromMainWindow() {
    const CVorlenDlg* wnd = mainWnd();
    if (!wnd)
        return std::nullopt;
    OcrExportRequest r;
    r.strCaption = wnd->m_config.m_texts.m_strMainDialog_Caption;
    r.strLanguages = wnd->m_config.m_settings.m_strExporOcrLanguage;
    r.strOutputFile = wnd->m_strOcrOutputFile;
    r.strProgram = GetFREngineDllPath();
    return r;
}

JobOutcome ExportOcr(CWaitJob& job, const BookSnapshot& book, bool bAllPages) {
    std::optional<OcrExportRequest> request = onGui([] { return ocrRequestFromMainWindow(); });
    if (!request)
        return finishWith(job, JobOutcome::Failed);
    request->book = book;
    request->bAllPages = bAllPages;
    return RunOcrExport(job, *request);
}

}  // namespace fs
