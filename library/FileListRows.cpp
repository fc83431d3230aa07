// What the page list does on its rows' messages: a row selected, checked, deleted, double
// clicked or right clicked, and the list scrolled.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "ui/DesktopOpen.h"
#include "ui/MessageBox.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

// Turns row events into changes of the current page, the checks, the preview and the book.
// Selecting and right clicking both set m_pCurItem and compare g_nLastShownItemId with the row's
// id, so a page already shown is not loaded into the preview again. Checking a row keeps the
// replace targets in step by id before the check-all button is set. Deleting asks first and leaves
// the removal itself to RemovePage.
void CDlg_FileList::OnSelectListItem(CPageItem* item) {
    if (!item)
        return;
    m_pCurItem = item;
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !main->m_bBrowseMode)
        return;
    if (g_nLastShownItemId != item->m_nID)
        ShowItemInPreview(item);
    g_nLastShownItemId = item->m_nID;
    ShowPageState(item);
}

void CDlg_FileList::OnListLButtonDown() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !main->m_bBrowseMode)
        return;
    // Each of the three views is asked about separately, and the edit buttons go only after the
    // last answer.
    for (int view : {kImgViewWhole, kImgViewLeft, kImgViewRight})
        main->m_dlgImgPreview.AskSaveView(view);
    main->ShowEditToolButtons(fs::SW_HIDE);
}

void CDlg_FileList::OnCheckListItem(CPageItem* item) {
    if (!item)
        return;
    item->m_bChecked = item->m_bChecked ? 0 : 1;
    m_lbFileList.update();
    if (!item->m_bChecked)
        DropReplaceTarget(item->m_nID);
    // The button changes only at the two ends: no row checked gives true, all rows checked gives
    // false. With 2 of 5 rows checked this method leaves it as it was.
    if (m_lbFileList.IsNoneChecked()) {
        SetCheckAllButtonState(true);
        return;
    }
    if (item->m_bChecked)
        CollectReplaceTarget();
    if (m_lbFileList.IsAllChecked())
        SetCheckAllButtonState(false);
}

void CDlg_FileList::CollectReplaceTarget() {
    // A callback that is not set counts as not collecting replace targets.
    if (!m_fnReplaceAddMode || !m_fnReplaceAddMode())
        return;
    m_pCurItem = GetCurItem();
    if (!m_pCurItem) {
        if (const CVorlenDlg* main = fs::mainWnd())
            TellInfo(main->m_config.m_texts.m_strMessageBox_NoImageSelected, nullptr);
        return;
    }
    // Targets are kept by id, each once, in the order they were collected.
    const int id = m_pCurItem->m_nID;
    if (std::find(m_arrReplaceIds.begin(), m_arrReplaceIds.end(), id) == m_arrReplaceIds.end())
        m_arrReplaceIds.push_back(id);
}

void CDlg_FileList::OnListItemDblClk() {
    const CPageItem* page = GetCurItem();
    if (!page)
        return;
    // A half that is not there is not asked for: the desktop would only say it is missing.
    const CVorlenDlg* main = fs::mainWnd();
    const QString title = main ? main->m_config.m_texts.m_strMessageBox_Tooltip : QString();
    const auto open = [&](const QString& path) {
        if (QFileInfo(path).isFile())
            fs::openForUser(path, title, this);
    };
    // The last argument picks the half: true for the left, false for the right.
    open(GetItemFilePath(page, false, true));
    if (page->m_bPaperType || page->m_nScanPaperType == PaperType_Single)
        open(GetItemFilePath(page, false, false));
}

void CDlg_FileList::OnListCurIndexChanged(int pos) {
    if (m_pBook)
        m_pBook->m_nCurIndex = pos;
}

void CDlg_FileList::OnDeleteListItem(CPageItem* item) {
    const CVorlenDlg* main = fs::mainWnd();
    if (!item || !main)
        return;
    const CLanguageTexts& t = main->m_config.m_texts;
    if (fs::askUser(t.m_strMessageBox_Warning,
                    t.m_strMessageBox_Remove_Tooltip + QStringLiteral("\\n") +
                        t.m_strMessageBox_CannotRestore,
                    true, 1, this) != fs::IDOK)
        return;
    RemovePage(item);
}

void CDlg_FileList::OnListRButtonDown(CPageItem* item) {
    // Reads as (a checked row or a row hit) ? 1 : 0, since || binds tighter than ?:. A null item
    // leaves the current page and the preview alone, but the menu is still built.
    m_bMenuAllEnabled = m_lbFileList.HasCheckedItem() || item ? 1 : 0;
    if (item) {
        m_pCurItem = item;
        if (g_nLastShownItemId != item->m_nID) {
            ShowItemInPreview(item);
            g_nLastShownItemId = item->m_nID;
        }
    }
    if (std::unique_ptr<QMenu> menu = BuildContextMenu(item))
        menu->exec(QCursor::pos());
}
