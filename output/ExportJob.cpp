// The export job's dispatcher: what is exported, where to, and how the run ends.

#include "output/ExportJob.h"
#include "output/OcrExportJob.h"

#include "output/ExportNaming.h"
#include "platform/OnGui.h"
#include "platform/ShellOpen.h"
#include "ui/DesktopOpen.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fs {

ExportHooks ExportHooks::defaults() {
    // StoreExportDirectory and ChooseBooks stay empty here. Without the first, the folder is kept
    // in the job's settings only; without the second, ExportNodes ends as NotAvailable.
    ExportHooks h;
    h.ChooseFolder = [](const QString& title) { return chooseFolder(title); };
    h.ChooseSaveFile = [](const SaveFileRequest& r) { return chooseSaveFile(r); };
    h.Open = [](const QString& path) { return openWithDesktop(path); };
    h.Now = [] { return QDateTime::currentDateTime(); };
    h.Progress = [](int index, int total) {
        CWaitJob::SetStatusText(QString::asprintf("%d/%d", index, total));
    };
    return h;
}

// The job is held by reference and must outlive this object.
CExportJob::CExportJob(CWaitJob& job, ExportHooks hooks) : m_job(job), m_hooks(std::move(hooks)) {}

// Each name becomes exactly one folder level, so a separator inside a name cannot add another:
// {"A/B", ".."} gives "A_B/_". Different names can end up equal, as "A/B" and "A_B" do.
QString bookRelativePath(const QStringList& names) {
    QStringList parts;
    for (QString name : names) {
        for (QChar& c : name)
            if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
                c = QLatin1Char('_');
        // "." and ".." would point at the same or the parent folder instead of naming a new one.
        // Trimming serves the test only; outer spaces of other names are kept.
        if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            name = QStringLiteral("_");
        parts << name;
    }
    return parts.join(QLatin1Char('/'));
}

void CExportJob::Progress(int index, int total) const {
    if (m_hooks.Progress)
        m_hooks.Progress(index, total);
}

// The job's own copy changes first, so later reads in this run see the new value even without a
// hook.
void CExportJob::StoreExportDirectory(const QString& value) {
    m_job.m_settings.m_strExportSetting_ExportDirectory = value;
    if (m_hooks.StoreExportDirectory)
        onGui([&] { m_hooks.StoreExportDirectory(value); });
}

QDateTime CExportJob::Now() const {
    return m_hooks.Now ? m_hooks.Now() : QDateTime::currentDateTime();
}

// Both axes come from the file or both from the setting, never one from each.
void CExportJob::ResolutionOf(const ImageFileInfo& info, double* dpiX, double* dpiY) const {
    if (info.hasResolution()) {
        *dpiX = info.dpiX;
        *dpiY = info.dpiY;
        return;
    }
    ExportResolution(dpiX, dpiY);
}

void CExportJob::ExportResolution(double* dpiX, double* dpiY) const {
    const CSettingValues defaults;
    // WritePdf divides by these values, so zero or less must not get through. Each axis falls back
    // by itself: 300 and 0 give 300 and the default for Y.
    const auto dpi = [](const QString& setting, const QString& fallback) {
        const int n = settingNumber(setting);
        return n > 0 ? n : settingNumber(fallback);
    };
    *dpiX = dpi(Settings().m_strDPIX, defaults.m_strDPIX);
    *dpiY = dpi(Settings().m_strDPIY, defaults.m_strDPIY);
}

// A missing hook and an answer of blanks both come back empty, which the callers take as a cancel.
QString CExportJob::AskFolder() {
    return m_hooks.ChooseFolder
               ? m_hooks.ChooseFolder(Text(&CLanguageTexts::m_strTooltip_ChooseDstDir)).trimmed()
               : QString();
}

// Ends the run without Finish, so the user sees the status text but no message box. The OCR case
// comes from ExportNodes, since Export hands that type to ExportOcr before it gets here.
JobOutcome CExportJob::NoWriter(int type) {
    const WaitJobServices& s = *m_job.m_pServices;
    CWaitJob::SetStatusText(Text(&CLanguageTexts::m_strWaittingDlg_Fail));
    if (type == ExportType_Ocr) {
        // The OCR export works on the checked pages of the selected book only.
        if (s.Log)
            s.Log(QStringLiteral("OCR export of several books is not available"));
        return JobOutcome::NotAvailable;
    }
    if (s.Log)
        s.Log(QStringLiteral("export type %1 is unknown: nothing exported").arg(type));
    return JobOutcome::Failed;
}

JobOutcome CExportJob::Export(bool bAll) {
    const WaitJobServices& s = *m_job.m_pServices;
    if (!s.SelectedBookPages) {
        CWaitJob::SetStatusText(Text(&CLanguageTexts::m_strWaittingDlg_Fail));
        return JobOutcome::NotAvailable;
    }
    // The snapshot is fetched on the GUI thread; from here on the job reads only this copy.
    const std::optional<BookSnapshot> book = onGui([&s] { return s.SelectedBookPages(); });
    if (!book || book->pages.empty())
        return JobOutcome::None;
    // Counted before any question, so that the user is not asked for a target when no page takes
    // part.
    int count = 0;
    for (const PageSnapshot& p : book->pages)
        count += TakesPart(p, bAll) ? 1 : 0;
    if (count == 0) {
        CWaitJob::SetStatusText(Text(&CLanguageTexts::m_strWaittingDlg_Success));
        return JobOutcome::Success;
    }

    const int type = settingNumber(Settings().m_strExportSetting_ExportType);
    // The OCR export gets the job itself and its outcome is returned as it is, without passing
    // through Finish.
    if (type == ExportType_Ocr)
        return ExportOcr(m_job, *book, bAll);
    if (type == ExportType_Pdf) {
        // The offered name lies in the folder of the last export.
        QString folder = Settings().m_strExportSetting_ExportDirectory.trimmed();
        // The setting may hold the PDF path stored by an earlier run, since this branch stores the
        // whole file path. "D:/out/a.pdf" then gives "D:/out", while an existing folder is used
        // unchanged.
        if (!folder.isEmpty() && !QFileInfo(folder).isDir())
            folder = QFileInfo(folder).absolutePath();
        SaveFileRequest request;
        // Pictures only: the OCR export is the one that writes searchable PDF.
        request.filter = QStringLiteral("Pdf File (*.pdf)");
        request.defaultSuffix = QStringLiteral("pdf");
        // Without a stored folder the bare name is offered, such as "2024-03-07-210507.pdf".
        request.startPath = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) +
                            defaultPdfName(Now()) + QStringLiteral(".pdf");
        const QString path = m_hooks.ChooseSaveFile ? m_hooks.ChooseSaveFile(request) : QString();
        if (path.isEmpty())
            return Finish({JobOutcome::Cancelled, {}, {}, {}, 0}, false);
        if (QFileInfo::exists(path)) {
            // A file another program holds (or that is read-only) would only fail at the end.
            QFile f(path);
            // ReadWrite does not truncate, so the old document survives this test. The handle
            // closes at the end of the block, before the writer has to replace the file.
            if (!f.open(QIODevice::ReadWrite)) {
                m_job.m_ask(Text(&CLanguageTexts::m_strMessageBox_Warning),
                            Text(&CLanguageTexts::m_strMessageBox_FileHasOpenYet), false, 1);
                CWaitJob::SetStatusText(Text(&CLanguageTexts::m_strWaittingDlg_Fail));
                return JobOutcome::Failed;
            }
        }
        // Stored only after the test above, so a file that cannot be opened leaves the setting as
        // it was.
        StoreExportDirectory(path);
        return Finish(ExportPdf(*book, count, bAll, path, true), false);
    }
    if (type != ExportType_Image)
        return NoWriter(type);
    const QString folder = AskFolder();
    if (folder.isEmpty())
        return Finish({JobOutcome::Cancelled, {}, {}, {}, 0}, true);
    StoreExportDirectory(folder);
    return Finish(ExportImages(*book, count, bAll, folder), true);
}

// Runs the chosen books one after another below one folder and stops at the first that does not
// succeed. Books finished before that are not removed here, and Finish is called once for the
// whole run.
JobOutcome CExportJob::ExportNodes() {
    if (!m_hooks.ChooseBooks) {
        CWaitJob::SetStatusText(Text(&CLanguageTexts::m_strWaittingDlg_Fail));
        return JobOutcome::NotAvailable;
    }
    const std::optional<std::vector<ChosenBook>> books = onGui([this] { return m_hooks.ChooseBooks(); });
    if (!books)
        return Finish({JobOutcome::Cancelled, {}, {}, {}, 0}, true);
    // Books without pages are skipped later, so a choice made up only of those ends here as a
    // success with nothing asked.
    int withPages = 0;
    for (const ChosenBook& b : *books)
        withPages += b.book.pages.empty() ? 0 : 1;
    if (withPages == 0) {
        CWaitJob::SetStatusText(Text(&CLanguageTexts::m_strWaittingDlg_Success));
        return JobOutcome::Success;
    }

    const int type = settingNumber(Settings().m_strExportSetting_ExportType);
    if (type != ExportType_Image && type != ExportType_Pdf)
        return NoWriter(type);
    const QString folder = AskFolder();
    if (folder.isEmpty())
        return Finish({JobOutcome::Cancelled, {}, {}, {}, 0}, true);
    StoreExportDirectory(folder);

    // Used for the file name only; ExportPdf reads the same setting itself to pick the pages'
    // files.
    const bool source = settingNumber(Settings().m_strExportSetting_ImageType_SourceCheck) != 0;
    ExportResult last{JobOutcome::Success, folder, {}, {}, 0};
    for (const ChosenBook& chosen : *books) {
        if (chosen.book.pages.empty())
            continue;
        // Catches a cancel between two books, before a folder is made for the next one.
        if (Cancelled()) {
            last = {JobOutcome::Cancelled, {}, {}, {}, 0};
            break;
        }
        const QString bookFolder = folder + QLatin1Char('/') + chosen.strRelPath;
        const int n = static_cast<int>(chosen.book.pages.size());
        ExportResult r;
        if (type == ExportType_Image) {
            // A chosen book goes out whole, whatever pages are checked, hence true and the full
            // page count.
            r = ExportImages(chosen.book, n, true, bookFolder);
        } else if (!QDir().mkpath(bookFolder)) {
            r = {JobOutcome::Failed, {}, bookFolder, QStringLiteral("cannot create the folder"), 0};
        } else {
            // One document per book, named as a document without a chosen file is.
            QDateTime t = Now();
            QString path;
            // Steps on by a second until the name is free: with 21-05-07 taken, the document gets
            // 21-05-08. Passing false for overwrite below also protects a file that appears after
            // this check.
            do {
                path = bookFolder + QLatin1Char('/') +
                       (source ? QStringLiteral("Source_") : QStringLiteral("Processed_")) +
                       exportTimeStamp(t) + QStringLiteral(".pdf");
                t = t.addSecs(1);
            } while (QFileInfo::exists(path));
            r = ExportPdf(chosen.book, n, true, path, false);
        }
        if (r.outcome != JobOutcome::Success) {
            last = r;
            break;
        }
    }
    if (last.outcome == JobOutcome::Success)
        last.strPath = folder;
    return Finish(last, true);
}

// Turns a result into what the user sees and returns its outcome unchanged. folderResult only
// picks the wording of the success question.
JobOutcome CExportJob::Finish(const ExportResult& r, bool folderResult) {
    const CLanguageTexts& t = m_job.m_texts;
    switch (r.outcome) {
    case JobOutcome::Success:
        CWaitJob::SetStatusText(t.m_strWaittingDlg_Success);
        // The path is opened on the GUI thread, and only after OK. If opening fails, a notice
        // follows, but the export still counts as a success.
        if (m_job.m_ask(t.m_strMessageBox_Tooltip,
                        folderResult ? t.m_strMessageBox_OKOpenDirElseCancel
                                     : t.m_strMessageBox_OKOpenFileElseCancel,
                        true, 0) == IDOK &&
            m_hooks.Open && !r.strPath.isEmpty() && !onGui([&] { return m_hooks.Open(r.strPath); }))
            m_job.m_ask(t.m_strMessageBox_Tooltip, cannotOpenText(r.strPath), false, 1);
        break;
    case JobOutcome::Cancelled:
        CWaitJob::SetStatusText(t.m_strWaittingDlg_Cancel);
        break;
    case JobOutcome::Failed:
        // The reason goes to the log only; the message box names just the path.
        if (m_job.m_pServices->Log)
            m_job.m_pServices->Log(QStringLiteral("export failed at %1: %2").arg(r.strFailedPath, r.strError));
        m_job.m_ask(t.m_strMessageBox_Error,
                    t.m_strMessageBox_FailToSave + QStringLiteral("\\n") +
                        QDir::toNativeSeparators(r.strFailedPath),
                    false, 1);
        CWaitJob::SetStatusText(t.m_strWaittingDlg_Fail);
        break;
    case JobOutcome::None:
    case JobOutcome::NotAvailable:
        break;
    }
    return r.outcome;
}

}  // namespace fs
