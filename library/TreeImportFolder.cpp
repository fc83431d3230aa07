// The tree panel's folder import: a flat folder of pictures becomes a new book under the selected
// node. Runs on the wait dialog's job thread; the tree, the model and the settings change on the
// GUI thread.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "config/BookNode.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"
#include "library/FileImport.h"
#include "library/ImportJobs.h"
#include "platform/OnGui.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QFileInfo>

// Works through a series of refusals first, each ending the job before anything is changed, and
// only then adds the book and hands the listed files to ImportIntoBook. What belongs to the GUI
// goes through fs::onGui, so values such as the root folder and the new node come back as results
// of those calls.
fs::JobOutcome CDlg_tree::ImportFolder(fs::CWaitJob& job) {
    using fs::JobOutcome;
    const CLanguageTexts& t = job.m_texts;
    // Stays silent when the job has no m_ask, so a refusal then shows only in the returned
    // outcome.
    const auto tell = [&job](const QString& title, const QString& text) {
        if (job.m_ask)
            job.m_ask(title, text, false, 2);
    };
    // Looks the main window up when the call runs on the GUI thread and does nothing when there is
    // none.
    const auto importButtonsBack = [this] {
        fs::onGui([] {
            if (CVorlenDlg* main = fs::mainWnd())
                main->m_dlgFileList.ShowImportExportButtons(fs::SW_SHOW);
        });
    };

    const QString folder = fs::chooseFolder(QStringLiteral("请选择路径: "), this);
    if (folder.isEmpty())
        return JobOutcome::Cancelled;
    // A cancel left over from an earlier import would stop this one at its first check, so the
    // flag is cleared before the work begins.
    g_bCancelImportFolder = 0;
    if (!QFileInfo(folder).isDir()) {
        tell(QString(), QStringLiteral("文件打开失败，请确认文件路径是否正确"));
        importButtonsBack();
        return JobOutcome::Failed;
    }
    const QString root = fs::onGui([this] { return RootDir(); });
    if (fs::import::IsInsideLibrary(folder, root)) {
        tell(t.m_strMessageBox_Warning, QStringLiteral("A folder inside the library cannot be imported:\n%1")
                                            .arg(QDir::toNativeSeparators(folder)));
        importButtonsBack();
        return JobOutcome::Failed;
    }
    const fs::import::FolderListing listing = fs::import::ListFolder(folder, false);
    // A folder whose files all landed in the unnamed list still passes, while three pictures
    // beside one subfolder are refused, since the import is flat.
    if (!listing.listed || (listing.files.isEmpty() && listing.unnamed.isEmpty()) || listing.nSubFolders > 0) {
        tell(QString(), QStringLiteral("文件夹为空或存在子文件夹"));
        return JobOutcome::Failed;
    }
    // cleanPath drops a trailing slash, without which fileName() would be empty: "D:/scans/" gives
    // "scans".
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (name == QLatin1String("Processed")) {
        if (job.m_pServices && job.m_pServices->Log)
            job.m_pServices->Log(QStringLiteral("ImportFolder: a folder named Processed is not imported"));
        return JobOutcome::Failed;
    }
    // Both conditions are tested in one GUI call, so the selection cannot change between them. The
    // node is added in a later call, which can therefore still refuse.
    if (fs::onGui([&] { return !GetSelectedNode() || IsChildNameUsed(name); })) {
        tell(t.m_strMessageBox_Warning, t.m_strMessageBox_FailToImportDir);
        importButtonsBack();
        return JobOutcome::Failed;
    }

    // The new book, selected, and the state the ingest is to file imported pictures in.
    int viewMode = ViewMode_Browse;
    // The old view mode is read before it is overwritten, because both ways out below put it back.
    // The import mode is set before AddChildNode, so whatever that call runs already sees it. A
    // null result stands for a missing main window as well as for a refused node.
    CBookNode* book = fs::onGui([&]() -> CBookNode* {
        CVorlenDlg* main = fs::mainWnd();
        if (!main)
            return nullptr;
        viewMode = main->m_nViewMode;
        CAppConfig& config = main->m_config;
        main->m_dlgCameraSetting.m_nClrMode = kColorModeColor;
        main->m_dlgCameraSetting.m_chkMultiDeskew.SetCheck(false);
        main->m_bImageMergeFlag = 0;
        config.m_settings.m_strAutoFlat = QStringLiteral("0");
        config.m_settings.m_strCameraSetting_ClrMode = QStringLiteral("0");
        config.m_settings.m_strCameraSetting_ImageProcessType = QString::number(PaperType_KeepSrc);
        main->m_nViewMode = ViewMode_ImportFiles;
        return AddChildNode(name, true);
    });
    if (!book) {
        // The name or the folder was refused; the user has been told why.
        fs::onGui([&] {
            if (CVorlenDlg* main = fs::mainWnd())
                main->m_nViewMode = viewMode;
        });
        importButtonsBack();
        return JobOutcome::Failed;
    }
    CVorlenDlg* main = fs::mainWnd();
    // The cancel test joins two flags, the job's own and the import's, and either one stops the
    // import. The unnamed files go along so that the result can account for them.
    const fs::import::ImportResult r =
        fs::ImportIntoBook(job, main->m_dlgFileList, book, name, listing.files,
                           [&job] { return job.m_bCancel.load() || g_bCancelImportFolder.load() != 0; },
                           listing.unnamed);
    // The main window is looked up again, since it may have gone while the files were imported.
    fs::onGui([&] {
        if (CVorlenDlg* m = fs::mainWnd()) {
            m->m_nViewMode = viewMode;
            m->m_dlgFileList.RedrawList();
            // The page view shows the current page as the list shows it.
            if (CPageItem* current = m->m_dlgFileList.GetCurItem())
                m->m_dlgFileList.ShowItemInPreview(current);
            m->m_dlgFileList.UpdateMainToolButtons();
        }
    });
    importButtonsBack();
    // Failure outranks cancelling: a run that was cancelled after skipping one file reports
    // Failed, not Cancelled.
    if (r.failed || !r.skipped.empty())
        return JobOutcome::Failed;
    return r.cancelled ? JobOutcome::Cancelled : JobOutcome::Success;
}
