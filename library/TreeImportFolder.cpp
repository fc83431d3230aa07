// The tree panel's folder import: a flat folder of pictures becomes a new book under the selected
// node. Runs on the wait dialog's job thread; the tree, the model and the settings change on the
// GUI thread.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "config/BookNode.h"
#include "config/SettingValues.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"
#include "library/FileImport.h"
#include "library/ImportJobs.h"
#include "platform/OnGui.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// The capture settings a folder import changes to file its pictures as they are; the user's own
// come back when the import ends, so that later captures are processed as the panel shows.
struct UserCaptureState {
    QString autoFlat, clrMode, processType;
    int panelClrMode = kColorModeColor;
    bool multiDeskew = false;
    std::uint8_t mergeFlag = 0;

    explicit UserCaptureState(const CVorlenDlg& main)
        : autoFlat(main.m_config.m_settings.m_strAutoFlat),
          clrMode(main.m_config.m_settings.m_strCameraSetting_ClrMode),
          processType(main.m_config.m_settings.m_strCameraSetting_ImageProcessType),
          panelClrMode(main.m_dlgCameraSetting.m_nClrMode),
          multiDeskew(main.m_dlgCameraSetting.IsMultiDeskewChecked()),
          mergeFlag(main.m_bImageMergeFlag.load()) {}

    void restore(CVorlenDlg& main) const {
        CSettingValues& s = main.m_config.m_settings;
        s.m_strAutoFlat = autoFlat;
        s.m_strCameraSetting_ClrMode = clrMode;
        s.m_strCameraSetting_ImageProcessType = processType;
        main.m_dlgCameraSetting.m_nClrMode = panelClrMode;
        main.m_dlgCameraSetting.m_chkMultiDeskew.SetCheck(multiDeskew);
        main.m_bImageMergeFlag = mergeFlag;
    }
};

}  // namespace

fs::JobOutcome CDlg_tree::ImportFolder(fs::CWaitJob& job) {
    using fs::JobOutcome;
    const CLanguageTexts& t = job.m_texts;
    const auto tell = [&job](const QString& title, const QString& text) {
        if (job.m_ask)
            job.m_ask(title, text, false, 2);
    };
    const auto importButtonsBack = [this] {
        fs::onGui([] {
            if (CVorlenDlg* main = fs::mainWnd())
                main->m_dlgFileList.ShowImportExportButtons(fs::SW_SHOW);
        });
    };

    const QString folder = fs::chooseFolder(QStringLiteral("请选择路径: "), this);
    if (folder.isEmpty())
        return JobOutcome::Cancelled;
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
    if (!listing.listed || (listing.files.isEmpty() && listing.unnamed.isEmpty()) || listing.nSubFolders > 0) {
        tell(QString(), QStringLiteral("文件夹为空或存在子文件夹"));
        return JobOutcome::Failed;
    }
    const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (name == QLatin1String("Processed")) {
        if (job.m_pServices && job.m_pServices->Log)
            job.m_pServices->Log(QStringLiteral("ImportFolder: a folder named Processed is not imported"));
        return JobOutcome::Failed;
    }
    if (fs::onGui([&] { return !GetSelectedNode() || IsChildNameUsed(name); })) {
        tell(t.m_strMessageBox_Warning, t.m_strMessageBox_FailToImportDir);
        importButtonsBack();
        return JobOutcome::Failed;
    }

    // The new book, selected, and the state the ingest is to file imported pictures in.
    int viewMode = ViewMode_Browse;
    std::optional<UserCaptureState> user;
    const auto userStateBack = [&user](CVorlenDlg& main) {
        if (!user)
            return;
        user->restore(main);
        main.m_config.SaveAll();
    };
    CBookNode* book = fs::onGui([&]() -> CBookNode* {
        CVorlenDlg* main = fs::mainWnd();
        if (!main)
            return nullptr;
        viewMode = main->m_nViewMode;
        user.emplace(*main);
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
            if (CVorlenDlg* main = fs::mainWnd()) {
                main->m_nViewMode = viewMode;
                userStateBack(*main);
            }
        });
        importButtonsBack();
        return JobOutcome::Failed;
    }
    CVorlenDlg* main = fs::mainWnd();
    const fs::import::ImportResult r =
        fs::ImportIntoBook(job, main->m_dlgFileList, book, name, listing.files,
                           [&job] { return job.m_bCancel.load() || g_bCancelImportFolder.load() != 0; },
                           listing.unnamed);
    fs::onGui([&] {
        if (CVorlenDlg* m = fs::mainWnd()) {
            m->m_nViewMode = viewMode;
            userStateBack(*m);
            m->m_dlgFileList.RedrawList();
            // The page view shows the current page as the list shows it.
            if (CPageItem* current = m->m_dlgFileList.GetCurItem())
                m->m_dlgFileList.ShowItemInPreview(current);
            m->m_dlgFileList.UpdateMainToolButtons();
        }
    });
    importButtonsBack();
    if (r.failed || !r.skipped.empty())
        return JobOutcome::Failed;
    return r.cancelled ? JobOutcome::Cancelled : JobOutcome::Success;
}
