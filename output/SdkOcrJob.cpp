/*
 * Runs one recognition from a page image to a saved document and reports how it ended as a
 * JobOutcome. The overload taking only a job gathers the inputs on the GUI thread and supplies the
 * save dialog and the clock; the other does the work. The library calls share global state and
 * keep their order: init, release images, save path, languages, image, recognise, wait, save,
 * deinit. Once init succeeds, no return comes before the deinit.
 */
#include "output/SdkOcrJob.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "output/Dlg_OCRExport.h"
#include "platform/OnGui.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/zq.h"
#include "ui/ChooserStart.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>

namespace fs {

namespace {

constexpr const char* kWho = "CDlg_Waitting::Proc_WMode_Ocr";

// Sets the status text and passes the outcome through, so an early exit is a single return.
JobOutcome ended(JobOutcome o, const QString& text) {
    CWaitJob::SetStatusText(text);
    return o;
}

}  // namespace

QString selectedViewImage(int selView, const QString& left, const QString& right,
                          const QString& whole) {
    switch (selView) {
    case 0: return whole;
    case 1: return left;
    case 2: return right;
    default: return {};
    }
}

QString sdkOcrLanguages(const QString& setting) {
    QStringList known;
    for (const QString& name : setting.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!ocr::tessLanguage(name).isEmpty())
            known << name.trimmed();
    // An empty setting still yields ChinesePRC, so the list is never empty. Names keep the
    // setting's order, and duplicates stay.
    if (!known.contains(QStringLiteral("ChinesePRC")))
        known << QStringLiteral("ChinesePRC");
    return known.join(QLatin1Char(','));
}

JobOutcome Proc_WMode_Ocr(CWaitJob& job, const SdkOcrInputs& in, const SaveDocumentChooser& choose,
                          const std::function<QDateTime()>& now) {
    const CLanguageTexts& t = job.m_texts;
    zqWriteInfo(ZQ_LOG_INFO, "(%s) %s", kWho, "start");
    zqWriteInfo(ZQ_LOG_DEBUG, "Proc_WMode_Ocr");
    if (!in.bHasCurrentPage || in.strImagePath.isEmpty())
        return JobOutcome::None;
    // Checked before the dialog, so the user is not asked to name a document for a page whose file
    // is gone.
    if (!QFileInfo(in.strImagePath).isFile())
        return ended(JobOutcome::Failed, t.m_strWaittingDlg_Fail);

    const QString defaultName =
        in.strPageName + (now ? now() : QDateTime::currentDateTime()).toString(QStringLiteral("-yyyyMMddHHmmss"));
    // This runs on the job thread, so the dialog goes through onGui, and the job waits for its
    // answer. Without a chooser the job counts as cancelled.
    const QString path = choose ? onGui([&] { return choose(defaultName); }) : QString();
    if (path.isEmpty())
        return ended(JobOutcome::Cancelled, t.m_strWaittingDlg_Cancel);
    // Tested before the engine starts, so a document held open elsewhere does not cost a whole
    // recognition first.
    if (fileIsHeldOpen(path)) {
        if (job.m_ask)
            job.m_ask(t.m_strMessageBox_Warning, t.m_strMessageBox_FileHasOpenYet, false, 1);
        return ended(JobOutcome::Failed, t.m_strWaittingDlg_Fail);
    }

    job.m_nTotalFiles.store(0);
    if (zqInitOcr() != 0)
        return ended(JobOutcome::Failed, t.m_strWaittingDlg_Fail);
    CWaitJob::SetStatusText(t.m_strWaittingDlg_InitEngine);
    // Done before the new image is added, so the run holds this page alone.
    zqReleaseOcrImages();
    zqSetSaveOcrPath(path.toUtf8().constData());
    zqWriteInfo(ZQ_LOG_INFO, "(%s) OcrLanguagesCount:%d", kWho, zqGetOcrLanguagesCount());

    JobOutcome o = JobOutcome::Failed;
    QString text = t.m_strWaittingDlg_Fail;
    // The chain stops at the first nonzero result, which leaves the outcome at Failed.
    if (zqSetOcrLanguageName(sdkOcrLanguages(in.strOcrLanguage).toUtf8().constData()) == 0 &&
        zqAddOcrImage(in.strImagePath.toUtf8().constData()) == 0 &&
        zqDiscernOcr(3, 0, 1, &SdkOcrProgressCallback, job.CallbackUser()) == 0) {
        CWaitJob::SetStatusText(t.m_strWaittingDlg_Ocr);
        const int waited = zqWaitOcrDiscern();
        // The wait gives 1 for a cancelled run and 0 for a finished one; saving is tried only
        // after 0, and other values count as failure.
        if (waited == 1) {
            o = JobOutcome::Cancelled;
            text = t.m_strWaittingDlg_Cancel;
        } else if (waited == 0 && zqSaveOcr(nullptr, 0) == 0) {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) Save success", kWho);
            job.PostResultFile(path);
            CWaitJob::SetStatusText(t.m_strWaittingDlg_Success);
            o = JobOutcome::Success;
            // The success text is already set, so this one accompanies the engine's shutdown
            // below.
            text = t.m_strWaittingDlg_ExitEngine;
        } else {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) Save failed", kWho);
        }
    }
    CWaitJob::SetStatusText(text);
    zqDeinitOcr();
    return o;
}

JobOutcome Proc_WMode_Ocr(CWaitJob& job) {
    // The values are copied out in one visit to the GUI thread. Without a window the defaults go
    // back, and the job ends with None.
    const SdkOcrInputs in = onGui([] {
        SdkOcrInputs i;
        CVorlenDlg* wnd = mainWnd();
        if (!wnd)
            return i;
        const CPageItem* cur = wnd->m_dlgFileList.GetCurItem();
        i.bHasCurrentPage = cur != nullptr;
        if (cur)
            i.strPageName = cur->m_strName;
        const auto& views = wnd->m_dlgImgPreview.m_strImagePath;
        // The array holds left, right, whole, so view 0 takes views[2].
        i.strImagePath = selectedViewImage(wnd->m_dlgImgPreview.GetSelView(), views[0], views[1], views[2]);
        i.strOcrLanguage = wnd->m_config.m_settings.m_strOcrLanguage;
        return i;
    });
    const SaveDocumentChooser choose = [](const QString& defaultName) {
        QString selected;
        return QFileDialog::getSaveFileName(
            nullptr, QString(), chooserStartPath(defaultName + QStringLiteral(".docx")),
            QStringLiteral("Doc File(*.docx);;Xls File(*.xlsx);;Searchable Pdf File(*.pdf);;Txt File(*.txt)"),
            &selected);
    };
    return Proc_WMode_Ocr(job, in, choose, [] { return QDateTime::currentDateTime(); });
}

}  // namespace fs
