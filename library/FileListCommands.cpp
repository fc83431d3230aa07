// The page list's buttons and context menu: check all, delete checked, import, export, the
// list and thumbnail views, and the checks that commands on checked pages make first.

#include "app/Dlg_Waitting.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaittingMode.h"
#include "config/BookNode.h"
#include "config/SettingValues.h"
#include "app/WaitJobServices.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_LoadFilesSetting.h"
#include "output/Dlg_OCRExport.h"
#include "output/ExportServices.h"
#include "output/ExportTypes.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QMenu>

// True means only that the id belongs to this panel: a handler that gave up on its own checks
// still yields true, and false is kept for ids not listed here. The entries made by
// BuildContextMenu end up here too, so an id added to the menu needs a case here as well.
bool CDlg_FileList::OnCommand(int id) {
    switch (id) {
    case IDC_CHECKALL: OnBnClickedCheckAll(); return true;
    case IDC_DELETECHECKED: OnBnClickedDeleteChecked(); return true;
    case IDC_LOADFILES: OnBnClickedLoadFiles(); return true;
    case IDC_EXPORT: OnBnClickedExport(); return true;
    case IDC_EXPORTPART: OnBnClickedExportPart(); return true;
    case IDC_EXPORTALL: OnBnClickedExportAll(); return true;
    case IDC_LISTVIEW: OnBnClickedListView(); return true;
    case IDC_THUMBNAILVIEW: OnBnClickedThumbnailView(); return true;
    case IDC_ORDERADJUST: OnBnClickedOrderAdjust(); return true;
    case IDC_MOVETOP: OnBnClickedMoveTop(); return true;
    case IDC_MOVEUP: OnBnClickedMoveUp(); return true;
    case IDC_MOVEDOWN: OnBnClickedMoveDown(); return true;
    case IDC_MOVEBOTTOM: OnBnClickedMoveBottom(); return true;
    case ID_SHOWINEXPLORER: OnShowInExplorer(); return true;
    case ID_EXPORTIMAGE: OnMenuExportImage(); return true;
    case ID_IMPORTIMAGE: OnMenuImportImage(); return true;
    case ID_EXPORTOCR: OnMenuExportOcr(); return true;
    case ID_CHOOSEALL: OnMenuChooseAll(); return true;
    case ID_CHOOSENONE: OnMenuChooseNone(); return true;
    case ID_BARCODE: OnBarcodeRecognition(); return true;
    case ID_DELETELEFTHALF: OnDeleteLeftHalf(); return true;
    case ID_DELETERIGHTHALF: OnDeleteRightHalf(); return true;
    default: return false;
    }
}

// ---- checks -------------------------------------------------------------------------------

bool CDlg_FileList::ShowTooltipBox(const QString& strText) {
    TellInfo(strText, nullptr);
    // The constant false lets a check show its message and fail in one return statement.
    return false;
}

// True with at least one page checked; otherwise the user is told and the command must stop.
// Without a main window there are no texts to draw on, so the message is empty.
bool CDlg_FileList::CheckItemsForProcess() {
    if (m_lbFileList.HasCheckedItem())
        return true;
    const CVorlenDlg* main = fs::mainWnd();
    return ShowTooltipBox(main ? main->m_config.m_texts.m_strMessageBox_NoProcessImageSelected
                               : QString());
}

bool CDlg_FileList::CheckItemsForExport(const QString& strText) {
    if (m_lbFileList.HasCheckedItem())
        return true;
    const CVorlenDlg* main = fs::mainWnd();
    // A text given by the caller wins over the standard one. Past this test main is not null,
    // which the last line depends on.
    if (!strText.isEmpty() || !main)
        return ShowTooltipBox(strText);
    return ShowTooltipBox(main->m_config.m_texts.m_strMessageBox_NoExportImageSelected);
}

// ---- check all ----------------------------------------------------------------------------

void CDlg_FileList::SetCheckAllButtonState(bool bChooseAll) {
    if (bChooseAll)
        m_btnCheckAll.SetImages(fs::skinFile(u"CheckAll\\normal.png"),
                                fs::skinFile(u"CheckAll\\hover.png"),
                                fs::skinFile(u"CheckAll\\normal_sel.png"),
                                fs::skinFile(u"CheckAll\\disabled.png"));
    else
        m_btnCheckAll.SetImages(fs::skinFile(u"CheckAll\\normal_sel.png"),
                                fs::skinFile(u"CheckAll\\hover_sel.png"),
                                fs::skinFile(u"CheckAll\\normal.png"),
                                fs::skinFile(u"CheckAll\\disabled_sel.png"));
    // The flag holds what the next click will do, not how the rows are now: 1 means that it checks
    // every row, 0 that it unchecks them.
    m_bChooseAll = bChooseAll ? 1 : 0;
    m_btnCheckAll.update();
}

// Toggles between checking and unchecking all rows. With m_bChooseAll at 1, a click checks the
// rows, sets the flag to 0 and puts the "choose none" text on the button; the next click does the
// reverse.
void CDlg_FileList::OnBnClickedCheckAll() {
    CVorlenDlg* main = fs::mainWnd();
    // Read before SetCheckAllButtonState turns the flag over; read afterwards, it would give the
    // opposite action.
    const bool checkAll = m_bChooseAll != 0;
    SetCheckAllButtonState(!checkAll);
    m_lbFileList.CheckAll(checkAll);
    if (!checkAll)
        m_arrReplaceIds.clear();
    if (main)
        main->UpdateToolTip(&m_btnCheckAll, checkAll ? main->m_config.m_texts.m_strTooltip_ChooseNone
                                                     : main->m_config.m_texts.m_strTooltip_ChooseAll);
}

// The flag is forced first, so the toggle goes the wanted way whatever the button offered before.
// Afterwards the button offers unchecking, as after a click on it.
void CDlg_FileList::OnMenuChooseAll() {
    m_bChooseAll = 1;
    OnBnClickedCheckAll();
    m_bMenuAllEnabled = 1;
}

// Same as OnMenuChooseAll with the flag at 0: the toggle then unchecks the rows, empties
// m_arrReplaceIds and leaves the button offering to check all.
void CDlg_FileList::OnMenuChooseNone() {
    m_bChooseAll = 0;
    OnBnClickedCheckAll();
    m_bMenuAllEnabled = 0;
}

// ---- delete checked -----------------------------------------------------------------------

void CDlg_FileList::OnBnClickedDeleteChecked() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !CheckItemsForExport(QString()))
        return;
    const CBookNode* book = main->m_dlgTree.GetSelectedNode();
    // The node selected in the tree has to be the very book this list shows; with another node
    // selected nothing is deleted and no question is asked.
    if (!book || book->m_nType != NodeType_Book || book != m_pBook || GetItemCount() == 0)
        return;
    // The pages are gathered before any goes, so the row numbers of this loop do not shift under
    // it.
    std::vector<CPageItem*> checked;
    for (int i = 0; i < GetItemCount(); ++i)
        if (CPageItem* page = m_lbFileList.GetItem(i); page->m_bChecked)
            checked.push_back(page);
    if (checked.empty())
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    const QString question = t.m_strMessageBox_RemoveAll + QStringLiteral("\\n") +
                             t.m_strMessageBox_Click_Tooltip + QStringLiteral("\\n") +
                             t.m_strMessageBox_CannotRestore;
    if (fs::askUser(t.m_strMessageBox_Warning, question, true, 1) != fs::IDOK)
        return;
    // The preview lets go of its page before DeleteItems runs, since that page may be among those
    // deleted. Each way on from here has to fill the preview again if a page is left to show.
    ClearPreview();
    const std::vector<int> rows = DeleteItems(checked);
    if (rows.empty()) {
        // Nothing went: the page shown before is shown again.
        if (CPageItem* page = CurrentItem())
            ShowItemInPreview(page);
        return;
    }
    // The page before the last one deleted, as the rows are after the deletion.
    const int last = rows.back() - static_cast<int>(rows.size());
    // Deleting row 0 alone gives 0 - 1 = -1, which is raised to 0. The inner max keeps the upper
    // bound at 0 for an emptied list, because std::clamp is undefined when its upper bound is
    // below the lower one.
    m_pCurItem = m_lbFileList.SetCurSel(std::clamp(last, 0, std::max(0, GetItemCount() - 1)));
    // Null when SetCurSel found no row to select; the preview then stays cleared.
    if (m_pCurItem) {
        ShowItemInPreview(m_pCurItem);
        g_nLastShownItemId = m_pCurItem->m_nID;
        ShowPageState(m_pCurItem);
    }
    RefreshPanelButtons();
    UpdateMainToolButtons();
    if (main->m_dlgWaterMark.m_bOpen || main->m_dlgSaturationContrastSharpen.m_bOpen ||
        main->m_dlgFillHole.m_bOpen)
        for (QWidget* w : std::initializer_list<QWidget*>{&main->m_stCorrectMode,
                                                          &main->m_btnImageProcess,
                                                          &main->m_stImageProcess, &main->m_btnAssist})
            w->hide();
    if (GetItemCount() == 0)
        EmptyBookStep();
    main->m_dlgTree.UpdateSelectedItemText();
    m_lbFileList.UpdateScrollBar();
    m_lbFileList.update();
}

// ---- import and export --------------------------------------------------------------------

void CDlg_FileList::OnBnClickedLoadFiles() {
    CVorlenDlg* main = fs::mainWnd();
    // MenuEntries greys the import entry by the same test; the button has no such guard, so it is
    // made again here.
    if (!main || !fs::WaitJobServices::instance().ImportFilesJob)
        return;
    // The import itself is handed over as a callback, so it runs only if the dialog calls it. The
    // callback uses this panel and must not outlive it.
    CDlg_LoadFilesSetting dlg(nullptr, main->m_config, [this] { ImportFiles(); });
    dlg.DoModal();
}

void CDlg_FileList::ImportFiles() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    // Both ways out below put this mode back; a new early return has to do so too.
    const int viewMode = main->m_nViewMode;
    main->m_nViewMode = ViewMode_ImportFiles;
    CDlg_Waitting wait(main);
    wait.SetWaittingMode(WMode_ImportFiles, 1, 1, 0, 0, 0);
    wait.m_nPageWorkers = 0;  // every core
    wait.DoModal();
    // With result 2 the selection and the preview are left just as they were.
    if (wait.m_nResult == 2) {
        main->m_nViewMode = viewMode;
        return;
    }
    // With result -1 the selection stays where it is and its page is shown again; any other result
    // moves on to the last row.
    if (wait.m_nResult == -1) {
        if (CPageItem* page = m_lbFileList.GetFirstSelItem())
            ShowItemInPreview(page);
    } else if (GetItemCount() > 0) {
        if (main->m_bBrowseMode)
            main->SwitchToBrowseView();
        // The row exists, as this branch is entered only with at least one page. The scroll bar is
        // brought up to date before EnsureVisible, because the import may have lengthened the
        // list.
        m_pCurItem = m_lbFileList.SetCurSel(GetItemCount() - 1);
        m_lbFileList.UpdateScrollBar();
        m_lbFileList.EnsureVisible(m_pCurItem);
        if (m_pCurItem) {
            g_nLastShownItemId = m_pCurItem->m_nID;
            ShowItemInPreview(m_pCurItem);
        }
    }
    RefreshPanelButtons();
    main->m_nViewMode = viewMode;
}

void CDlg_FileList::OnBnClickedExport() {
    CVorlenDlg* main = fs::mainWnd();
    // Without a current page the command ends silently; the message about unchecked pages comes
    // only when there is one, as the tests run from left to right.
    if (!main || !CurrentItem() || !CheckItemsForExport(QString()))
        return;
    fs::ExportDialogHooks hooks;
    // This hook holds the panel's pointer, so it must not be called once the panel is gone.
    // StartExport captures nothing.
    hooks.EnableExportButtons = [this] { EnableExportButtons(); };
    hooks.StartExport = [] { fs::RunExportWaitJob(WMode_ExportSelected); };
    fs::OpenExportSettings(main->m_config, std::move(hooks));
}

void CDlg_FileList::OnMenuExportOcr() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !CurrentItem() || !CheckItemsForExport(QString()))
        return;
    // The type is stored and saved before the dialog opens, and nothing here puts the former one
    // back, so it remains chosen even if the dialog is left without exporting.
    main->m_config.m_settings.m_strExportSetting_ExportType = QString::asprintf("%d", ExportType_Ocr);
    main->m_config.m_settings.Save();
    CDlg_OCRExport dlg(fs::OcrExportContext::fromMainWindow());
    dlg.DoModal();
}

namespace {

// An export job with the page tool bar out of the way.
void runExportJob(int mode) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->ShowImageToolBar(fs::SW_HIDE);
    main->RepaintBackground(true);
    // The tool bar returns right after this call whatever came of the job, so the job has to be
    // over when the call returns.
    fs::RunExportWaitJob(mode);
    main->ShowImageToolBar(fs::SW_SHOWNORMAL);
    main->RepaintBackground(false);
}

}  // namespace

// Starts at once with the settings as they stand, where OnBnClickedExport opens the settings
// first; both run WMode_ExportSelected.
void CDlg_FileList::OnBnClickedExportPart() {
    if (CheckItemsForExport(QString()))
        runExportJob(WMode_ExportSelected);
}

// Needs no checked page, since the mode takes them all.
void CDlg_FileList::OnBnClickedExportAll() { runExportJob(WMode_ExportAll); }

// ---- list and thumbnail rows ----------------------------------------------------------------

void CDlg_FileList::OnBnClickedListView() {
    // The row height goes first, so that the scroll bar is worked out for the new rows. The button
    // looks change only when the view really does.
    m_lbFileList.SetItemHeight(kTextRowHeight);
    m_lbFileList.UpdateScrollBar();
    m_lbFileList.SetThumbnailMode(false);
    if (m_bThumbnailView) {
        m_bThumbnailView = 0;
        SetViewButtonLooks();
    }
}

// The mirror of OnBnClickedListView, with the same order of steps.
void CDlg_FileList::OnBnClickedThumbnailView() {
    m_lbFileList.SetItemHeight(kThumbnailRowHeight);
    m_lbFileList.UpdateScrollBar();
    m_lbFileList.SetThumbnailMode(true);
    if (!m_bThumbnailView) {
        m_bThumbnailView = 1;
        SetViewButtonLooks();
    }
}

// ---- the context menu ---------------------------------------------------------------------

std::vector<CDlg_FileList::MenuEntry> CDlg_FileList::MenuEntries(const CPageItem* item) const {
    // There is something to act on: a checked page or the page the menu was opened for. With
    // neither, both exports, "choose none" and the barcode entry are greyed.
    const bool full = m_lbFileList.HasCheckedItem() || item != nullptr;
    // A job is a function that may be unset; its entry is then shown greyed instead of being left
    // out.
    const fs::WaitJobServices& jobs = fs::WaitJobServices::instance();
    std::vector<MenuEntry> entries = {
        {ID_SHOWINEXPLORER, true},
        {ID_EXPORTIMAGE, full},
        {ID_IMPORTIMAGE, static_cast<bool>(jobs.ImportFilesJob)},
        {ID_EXPORTOCR, full},
        {ID_CHOOSEALL, true},
        {ID_CHOOSENONE, full},
        {ID_BARCODE, full && static_cast<bool>(jobs.ProcessBarcodeRecognition)},
    };
    // When only checks exist and no page was given, the first selected row decides about the
    // halves. For a page that is not PaperType_Double the two entries are missing altogether, not
    // greyed.
    const CPageItem* current = item ? item : m_lbFileList.GetFirstSelItem();
    if (full && current && current->m_nScanPaperType == PaperType_Double) {
        // An edit tool opened from the assist strip holds a view of the halves.
        const CVorlenDlg* main = fs::mainWnd();
        const bool toolActive = main && main->m_dlgImgPreview.m_dlgAssist.m_bToolActive;
        entries.push_back({ID_DELETELEFTHALF, !toolActive});
        entries.push_back({ID_DELETERIGHTHALF, !toolActive});
    }
    return entries;
}

std::unique_ptr<QMenu> CDlg_FileList::BuildContextMenu(const CPageItem* item) {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return nullptr;
    const CLanguageTexts& t = main->m_config.m_texts;
    // The caller owns the menu although the panel is its Qt parent; the caller must let it go
    // before the panel is destroyed, or it would be deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    menu->setFont(QFont(QStringLiteral("tahoma"), 9));
    // A style sheet's min-width leaves out the padding, so the 20 px on the left and 8 px on the
    // right are taken off: 28 in all, which makes the whole item kMenuItemWidth wide.
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: #535353; border: 1px solid #6a6a6a; padding: 0; }"
                       "QMenu::item { background: transparent; color: white; min-width: %1px;"
                       " height: %2px; padding: 0 8px 0 20px; }"
                       "QMenu::item:selected { background: rgb(200, 200, 200); color: white; }"
                       "QMenu::item:disabled { color: rgb(150, 150, 150); }"
                       "QMenu::item:disabled:selected { background: transparent; }")
            .arg(kMenuItemWidth - 28)
            .arg(kMenuItemHeight));
    for (const MenuEntry& e : MenuEntries(item)) {
        QString text;
        switch (e.id) {
        case ID_SHOWINEXPLORER: text = t.m_strTooltip_OpenLeftImgInIE; break;
        case ID_EXPORTIMAGE: text = t.m_strTreeMenu_ExportImage; break;
        case ID_IMPORTIMAGE: text = t.m_strTreeMenu_ImportImage; break;
        case ID_EXPORTOCR: text = t.m_strTreeMenu_ExportOcr; break;
        case ID_CHOOSEALL: text = t.m_strTooltip_ChooseAll; break;
        case ID_CHOOSENONE: text = t.m_strTooltip_ChooseNone; break;
        case ID_BARCODE: text = t.m_strMessageBox_BarcodeRecognition; break;
        case ID_DELETELEFTHALF: text = t.m_strTooltip_DelLeftImage; break;
        case ID_DELETERIGHTHALF: text = t.m_strTooltip_DelRightImage; break;
        default: break;
        }
        QAction* action = menu->addAction(text.trimmed());
        action->setData(e.id);
        action->setEnabled(e.enabled);
        // The id is copied because e ends with its turn of the loop, long before the entry is
        // clicked. With the panel as context object, Qt drops the connection when the panel is
        // destroyed.
        QObject::connect(action, &QAction::triggered, this, [this, id = e.id] { OnCommand(id); });
    }
    return menu;
}
