/*
 * Connects the page file work to the book model, the settings and the windows. Batch jobs call the
 * functions stored in WaitJobServices, which work out a page's files from its snapshot; the
 * colour-mode entry also reaches the settings and the model through hooks run by onGui. RotatePage
 * is the direct route for a single page item and updates the model, list, preview and message
 * itself.
 */
#include "imaging/PageOperations.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJobServices.h"
#include "config/BookNode.h"
#include "imaging/PageFileOps.h"
#include "platform/FileReplace.h"
#include "imaging/PageTypes.h"
#include "platform/OnGui.h"
#include "ui/MessageBox.h"

namespace fs {

namespace {

// The page of the selected book with this id; null when it is gone. GUI thread.
CPageItem* selectedBookPage(CVorlenDlg& main, int id) {
    CBookNode* book = main.m_dlgTree.GetSelectedNode();
    if (!book || book->m_nType != NodeType_Book)
        return nullptr;
    for (const auto& item : book->m_arrItems)
        if (item->m_nID == id)
            return item.get();
    return nullptr;
}

PageFiles filesOfItem(const CVorlenDlg& main, const CPageItem* item) {
    return pageFilesOf(main.m_dlgFileList.m_lbFileList.m_strBookFolder, item->m_strName,
                       item->m_strFileName);
}

}  // namespace

void WirePageFileOperations(WaitJobServices& s, PageModelHooks hooks) {
    s.RotatePage = [](const PageSnapshot& p, int op) { return RotatePageFiles(pageFilesOf(p), op); };
    s.CropPageMargins = [](const PageSnapshot& p, int op, int l, int r, int t, int b) {
        return CropPageMarginFiles(pageFilesOf(p), op, l, r, t, b);
    };
    s.SaturationContrastSharpenPage = [](const PageSnapshot& p, int sa, int co, int sh) {
        return AdjustPageFiles(pageFilesOf(p), sa, co, sh);
    };
    // The refresh only names the page's files; nothing is written.
    s.TouchPageFiles = [](const PageSnapshot& p) { return !pageFilesOf(p).left.isEmpty(); };
    // The model is told of the new mode only after the files were changed, so a failure leaves the
    // page's recorded mode as it was. A page already in the mode counts as done without its files
    // being touched.
    s.ChangePageColorMode = [hooks = std::move(hooks)](const PageSnapshot& p, int mode) {
        if (p.nColorMode == mode)
            return true;
        const PageOpSettings settings = hooks.Settings ? onGui(hooks.Settings) : PageOpSettings{};
        if (!ChangeColorModeFiles(pageFilesOf(p), mode, settings))
            return false;
        if (hooks.SetPageColorMode)
            onGui([&] { hooks.SetPageColorMode(p.nID, mode); });
        return true;
    };
}

// The installed entries hold main by reference, so it must stay alive for as long as they can be
// called.
void WirePageOperations(WaitJobServices& s, CVorlenDlg& main) {
    PageModelHooks hooks;
    hooks.Settings = [&main] { return pageOpSettingsFrom(main.m_config.m_settings); };
    hooks.SetPageColorMode = [&main](int id, int mode) {
        // The page is looked up by id when the hook runs, since the selection may have moved on
        // during the job; a page no longer found is skipped.
        if (CPageItem* item = selectedBookPage(main, id)) {
            item->m_nColorMode = mode;
            item->m_bEdited = 0;
        }
    };
    WirePageFileOperations(s, std::move(hooks));
    // Unlike the colour-mode entry this one does not go through onGui, so its caller must already
    // be on the GUI thread.
    s.SetPagesEdited = [&main](const std::vector<int>& ids) {
        for (int id : ids)
            if (CPageItem* item = selectedBookPage(main, id))
                item->m_bEdited = 1;
    };
}

int PagesLosingEdits(const CVorlenDlg& main, const std::vector<const CPageItem*>& pages, int nColorMode) {
    const CPageItem* current = main.m_dlgFileList.GetCurItem();
    const auto& modified = main.m_dlgImgPreview.m_bModified;
    // These flags belong to the page in the view, so they count only for the current item.
    const bool viewEdits = modified[kImgViewLeft] || modified[kImgViewRight];
    int count = 0;
    // With mode 2 asked for, an edited page in mode 1 counts, while an edited page already in mode
    // 2 does not, as its files stay untouched.
    for (const CPageItem* page : pages)
        if (page && page->m_nColorMode != nColorMode && (page->m_bEdited || (page == current && viewEdits)))
            ++count;
    return count;
}

bool AskToDropEdits(CVorlenDlg& main, int nPages) {
    if (nPages <= 0)
        return true;
    const CLanguageTexts& t = main.m_config.m_texts;
    const QString text = t.m_strMessageBox_ColorModeDropsEdits.arg(nPages) + QStringLiteral("\\n") +
                         t.m_strMessageBox_Click_Tooltip;
    return askUser(t.m_strMessageBox_Warning, text, true, 1, &main) == IDOK;
}

void UnwirePageOperations(WaitJobServices& s) {
    s.RotatePage = {};
    s.CropPageMargins = {};
    s.SaturationContrastSharpenPage = {};
    s.TouchPageFiles = {};
    s.ChangePageColorMode = {};
    s.SetPagesEdited = {};
}

}  // namespace fs

bool CDlg_ImgPreview::RotatePage(CPageItem* item, int op) {
    CVorlenDlg* main = fs::mainWnd();
    if (!item || !main)
        return false;
    const bool ok = fs::RotatePageFiles(fs::filesOfItem(*main, item), op);
    // Fetched straight after the file work, before SaveAll below does writing of its own.
    const QString refusal = fs::lastWriteRefusal();
    // A page already marked as edited needs no second save of the configuration.
    if (ok && !item->m_bEdited) {
        item->m_bEdited = 1;
        main->m_config.SaveAll();
    }
    if (main->m_dlgFileList.GetCurItem() == item)
        main->m_dlgFileList.ShowItemInPreview(item);
    main->m_dlgFileList.RedrawList();
    if (!ok) {
        const CLanguageTexts& t = main->m_config.m_texts;
        fs::askUser(t.m_strMessageBox_Tooltip, fs::withLineBelow(t.m_strMessageBox_FailToSave, refusal), false,
                    0, main);
    }
    return ok;
}
