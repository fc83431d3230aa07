// The page list's pages and their files: paths, showing a page in the page view, deleting pages,
// writing edited pictures back, stepping through the book, moving pages in order-adjust mode,
// the file manager, and deleting one half of a flattened spread.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "library/PageFileChange.h"
#include "platform/ShellOpen.h"
#include "platform/folivue/Picture.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// ---- paths --------------------------------------------------------------------------------

QString CDlg_FileList::GetItemFilePath(const CPageItem* item, bool bSource, bool bLeft) const {
    // The source is one picture for the whole page, so bLeft has no effect when bSource is set. A
    // page that is not a spread has its processed picture under the left name.
    if (bSource)
        return m_lbFileList.GetSourcePath(item);
    return m_lbFileList.GetImagePath(item, false, bLeft, false);
}

QString CDlg_FileList::GetThumbPath(const CPageItem* item, bool bSource, bool bLeft) const {
    return m_lbFileList.GetThumbPath(item, bSource, bLeft);
}

// Lists the eight paths a page can own: the source, its two split halves, the two processed halves
// and three thumbnails. They are names only, and a given page need not have all the files. Both
// deleting and the test for shared files rely on this list, so a new kind of page file has to be
// added here or it would stay on disk after its page is gone.
std::vector<QString> CDlg_FileList::ItemFiles(const CPageItem* item) const {
    if (!item)
        return {};
    const FListBox& l = m_lbFileList;
    return {l.GetSourcePath(item),
            l.GetSourceSplitPath(item, true),
            l.GetSourceSplitPath(item, false),
            l.GetImagePath(item, false, true, false),
            l.GetImagePath(item, false, false, false),
            l.GetThumbPath(item, true, false),
            l.GetThumbPath(item, false, true),
            l.GetThumbPath(item, false, false)};
}

fs::preview::PageImages CDlg_FileList::PageImagesOf(const CPageItem* item) const {
    fs::preview::PageImages p;
    if (!item)
        return p;
    p.source = GetItemFilePath(item, true, true);
    p.left = GetItemFilePath(item, false, true);
    p.right = GetItemFilePath(item, false, false);
    p.spread = item->m_nScanPaperType == PaperType_Double;
    return p;
}

// ---- the page view --------------------------------------------------------------------------

int CDlg_FileList::ShowItemInPreview(CPageItem* item) {
    CVorlenDlg* main = fs::mainWnd();
    if (!item || !main)
        return 0;
    // The pages a step away are read ahead, the next two in reading order.
    const int row = m_lbFileList.GetItemIndex(item);
    std::vector<fs::preview::PageImages> neighbours;
    for (int r : {row + 1, row - 1, row + 2})
        if (const CPageItem* n = m_lbFileList.GetItem(r))
            neighbours.push_back(PageImagesOf(n));
    main->m_dlgImgPreview.ShowPage(PageImagesOf(item), neighbours);
    // An open side panel previews its edit on the page now shown.
    main->m_dlgSaturationContrastSharpen.OnImageChanged();
    main->m_dlgWaterMark.DrawWatermark();
    return 1;
}

// Empties the three pictures of the page view. DeleteItems and both ways of moving a page call it
// first, so that the view is not showing a page whose record or files are about to change.
void CDlg_FileList::ClearPreview() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->m_dlgImgPreview.SetImage_Whole(QString());
    main->m_dlgImgPreview.SetImage_Left(QString());
    main->m_dlgImgPreview.SetImage_Right(QString());
}

void CDlg_FileList::ShowPageState(const CPageItem* item) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !item)
        return;
    main->SelectColorModeButton(item->m_nColorMode);
    main->UpdateAssistButton(item->m_nScanPaperType);
}

void CDlg_FileList::TellInfo(const QString& text, QWidget* owner) const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    fs::askUser(main->m_config.m_texts.m_strMessageBox_Tooltip, text, false, 0, owner);
}

// ---- deleting pages ---------------------------------------------------------------------------

void CDlg_FileList::TellFileRefused(const QString& path) const {
    // This message still appears without a main window, with an empty title, because a refused
    // file means that the user's request was not carried out.
    const CVorlenDlg* main = fs::mainWnd();
    const QString title = main ? main->m_config.m_texts.m_strMessageBox_Warning : QString();
    fs::askUser(title,
                QStringLiteral("The page was left as it was: %1 could not be changed.")
                    .arg(QDir::toNativeSeparators(path)),
                false, 1);
}

QSet<QString> CDlg_FileList::FilesOfPagesStaying(const std::vector<CPageItem*>& leaving) const {
    // Collects the paths named by pages of the shown book that are not in leaving. If pages A and
    // B name the same file and only A leaves, the path is in the set and the file stays for B. If
    // both leave, no staying page names it and it may go.
    QSet<QString> files;
    const std::unordered_set<const CPageItem*> going(leaving.begin(), leaving.end());
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const CPageItem* page = m_lbFileList.GetItem(i);
        if (!going.count(page))
            for (const QString& path : ItemFiles(page))
                files.insert(path);
    }
    return files;
}

bool CDlg_FileList::StageItemFiles(const CPageItem* item, fs::PageFileChange& change,
                                   const QSet<QString>& keep) const {
    // Sets one page's files aside as a unit: the first refusal undoes those already moved, so a
    // page never loses part of its files. The caller reads FailedPath after this Undo in order to
    // name the file. Nothing is final until the caller commits.
    for (const QString& path : ItemFiles(item)) {
        if (keep.contains(path))
            continue;
        if (!change.Remove(path)) {
            change.Undo();
            return false;
        }
    }
    return true;
}

// Despite its name this removes the page's record as well as its files. After true the record has
// been freed, so the caller must not use item again; after false the page is still in the list.
bool CDlg_FileList::DeleteItemFiles(CPageItem* item) {
    return item && DeleteItems({item}).size() == 1;
}

// Deletes pages in three stages that can be turned back: files are set aside, records are taken
// out of the book, and the configuration is saved. Only a successful save makes the deletion
// final; a failed one restores both. Returned are the rows the deleted pages had before the call,
// in ascending order, and the list is empty if nothing was deleted.
std::vector<int> CDlg_FileList::DeleteItems(const std::vector<CPageItem*>& items) {
    FListBox::PageArray* array = m_lbFileList.m_pItems;
    if (!array || items.empty())
        return {};
    ClearPreview();
    // Pages are matched by address alone, so a pointer that is not in the list is skipped without
    // being read.
    std::unordered_map<const CPageItem*, int> rowOf;
    for (int i = 0; i < array->GetSize(); ++i)
        rowOf.emplace(array->GetAt(i), i);

    // Each page's files are set aside, or none of them; a file another page names stays (a
    // Config.xml may name one file twice).
    const QSet<QString> keep = FilesOfPagesStaying(items);
    const QString root = LibraryRoot();
    std::vector<fs::PageFileChange> changes;
    std::vector<char> going(static_cast<std::size_t>(array->GetSize()), 0);
    QString refused;
    for (const CPageItem* item : items) {
        const auto found = rowOf.find(item);
        // The flag also catches a page given twice: its files are already set aside, and a second
        // round would add another change for the same row.
        if (found == rowOf.end() || going[static_cast<std::size_t>(found->second)])
            continue;
        fs::PageFileChange change(root);
        if (!StageItemFiles(item, change, keep)) {
            // A refused page does not stop the others. Only the first path is remembered, so the
            // user gets one message however many pages were refused.
            if (refused.isEmpty())
                refused = change.FailedPath();
            continue;
        }
        changes.push_back(std::move(change));
        going[static_cast<std::size_t>(found->second)] = 1;
    }

    // The records leave the book but are kept until the save says the change stands.
    std::vector<std::pair<int, std::unique_ptr<CPageItem>>> taken;
    std::vector<std::unique_ptr<CPageItem>> kept;
    kept.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        if (going[i])
            taken.emplace_back(static_cast<int>(i), std::move((*array)[i]));
        else
            kept.push_back(std::move((*array)[i]));
    }
    // The assignment goes to the vector inside the array object, so the object stays at its
    // address and m_pItems and the book keep pointing at the right place.
    static_cast<std::vector<std::unique_ptr<CPageItem>>&>(*array) = std::move(kept);

    std::vector<int> rows;
    if (!taken.empty()) {
        if (!SaveConfig()) {
            // Config.xml still names these pages: they and their files come back.
            std::vector<std::unique_ptr<CPageItem>> merged;
            merged.reserve(array->size() + taken.size());
            std::size_t next = 0;
            // Each record returns to its old row, which works because taken is in ascending order.
            // With A, B, C, D and rows 1 and 3 taken, the array holds A and C: A is placed, then B
            // at row 1, then C, then D at row 3.
            for (auto& [row, record] : taken) {
                while (static_cast<int>(merged.size()) < row && next < array->size())
                    merged.push_back(std::move((*array)[next++]));
                merged.push_back(std::move(record));
            }
            while (next < array->size())
                merged.push_back(std::move((*array)[next++]));
            static_cast<std::vector<std::unique_ptr<CPageItem>>&>(*array) = std::move(merged);
            // Clearing this makes the call report no deleted rows and keeps the loop below from
            // reading the record pointers, which are null after the move.
            taken.clear();
            for (fs::PageFileChange& change : changes)
                change.Undo();
        } else {
            for (fs::PageFileChange& change : changes) {
                // The saved configuration no longer names these pages, so a file that cannot be
                // removed now is only logged and the deletion stands.
                if (!change.Commit())
                    if (CVorlenDlg* main = fs::mainWnd())
                        main->m_log.Log(QStringLiteral("(CDlg_FileList::DeleteItemFiles) %1 could "
                                                       "not be deleted")
                                            .arg(change.FailedPath()));
            }
        }
    }
    // The records are freed when the function returns, so whatever still refers to them is dropped
    // here: the current page, the id last shown and the place among the replace targets.
    for (const auto& [row, record] : taken) {
        rows.push_back(row);
        if (record.get() == m_pCurItem)
            m_pCurItem = nullptr;
        if (record->m_nID == g_nLastShownItemId)
            g_nLastShownItemId = -1;
        DropReplaceTarget(record->m_nID);
    }
    m_lbFileList.UpdateScrollBar();
    m_lbFileList.update();
    // The box comes last, when records, selection and list already agree, since windows can
    // repaint while it is open.
    if (!refused.isEmpty())
        TellFileRefused(refused);
    return rows;
}

// Unlike RemovePage, this selects no other page afterwards; the current page is left empty. In
// browse mode an emptied book brings back the start button and its label.
void CDlg_FileList::DeleteCurItem() {
    CPageItem* page = GetCurItem();
    if (!page || !DeleteItemFiles(page))
        return;
    RefreshPanelButtons();
    UpdateMainToolButtons();
    CVorlenDlg* main = fs::mainWnd();
    if (main && GetItemCount() == 0 && main->m_bBrowseMode) {
        main->RepaintBackground(true);
        main->m_btnStartScan.show();
        main->m_stStartScan.show();
    }
    if (main)
        main->m_dlgTree.UpdateSelectedItemText();
}

void CDlg_FileList::RemovePage(CPageItem* item) {
    if (!item)
        return;
    // The row has to be read before the deletion, because afterwards the record is gone.
    const int row = FindRow(item);
    if (!DeleteItemFiles(item))
        return;
    // The page that took its place, or the new last one.
    m_pCurItem = m_lbFileList.SetCurSel(std::min(row, GetItemCount() - 1));
    if (m_pCurItem) {
        ShowItemInPreview(m_pCurItem);
        g_nLastShownItemId = m_pCurItem->m_nID;
        ShowPageState(m_pCurItem);
    }
    AfterDeletion();
    if (CVorlenDlg* main = fs::mainWnd(); main && main->m_nViewMode == ViewMode_Camera)
        ShowImportExportButtons(fs::SW_HIDE);
    m_lbFileList.UpdateScrollBar();
}

// The order matters: the side panel's hiding comes after the general button updates, so that it
// has the last word on those buttons. EmptyBookStep follows it and, in browse mode, shows the
// start button again even if a side panel had just hidden it.
void CDlg_FileList::AfterDeletion() {
    RefreshPanelButtons();
    UpdateMainToolButtons();
    HideSidePanelButtons();
    if (GetItemCount() == 0)
        EmptyBookStep();
}

void CDlg_FileList::HideSidePanelButtons() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    const bool sidePanelOpen = main->m_dlgWaterMark.m_bOpen ||
                               main->m_dlgSaturationContrastSharpen.m_bOpen ||
                               main->m_dlgFillHole.m_bOpen;
    if (!sidePanelOpen)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{&main->m_btnImageProcess, &main->m_btnAssist,
                                                      &main->m_stCorrectMode, &main->m_stImageProcess,
                                                      &main->m_btnStartScan, &main->m_stStartScan}) {
        w->hide();
        w->update();
    }
}

void CDlg_FileList::EmptyBookStep() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    // Only browse mode offers the start button in place of the missing page.
    if (main->m_bBrowseMode) {
        main->RepaintBackground(true);
        main->m_btnStartScan.show();
        main->m_stStartScan.show();
    }
    if (m_pBook)
        m_pBook->m_nCurIndex = 0;
    m_lbFileList.SetScrollPos(0);
    g_nLastShownItemId = -1;
    main->m_dlgImgPreview.DrawSelFrame(false, false, false);
    // An open side panel has no page left to edit.
    if (main->m_dlgSaturationContrastSharpen.m_bOpen)
        main->m_dlgSaturationContrastSharpen.OnBnClickedCancel();
    if (main->m_dlgFillHole.m_bOpen)
        main->m_dlgFillHole.OnBnClickedCancel();
    if (main->m_dlgWaterMark.m_bOpen)
        main->m_dlgWaterMark.OnBnClickedCancel();
    for (QWidget* w : std::initializer_list<QWidget*>{&main->m_stCorrectMode, &main->m_btnImageProcess,
                                                      &main->m_stImageProcess, &main->m_btnAssist})
        w->hide();
}

// ---- edited pictures ----------------------------------------------------------------------

namespace {

bool writeEdited(CDlg_FileList& list, const QImage& image, const QString& path) {
    CVorlenDlg* main = fs::mainWnd();
    CPageItem* page = list.GetCurItem();
    if (!main || !page)
        return false;
    // The row is taken before the write so that the same page can be selected again once its
    // thumbnail has been renewed.
    const int row = list.m_lbFileList.GetItemIndex(page);
    // The file keeps its own format and the picture's resolution; an old file stays until the
    // new one is complete.
    if (!fs::folivue::writePicture(path, image)) {
        const CLanguageTexts& t = main->m_config.m_texts;
        fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_FailToSave, false, 0, main);
        return false;
    }
    // The thumbnail is made from the file on disk, so it has to follow the write; made earlier it
    // would show the picture before the edit.
    CBookTree::CreateThumbnail(path);
    list.m_pCurItem = list.m_lbFileList.SetCurSel(row);
    list.m_lbFileList.update();
    main->m_config.SaveAll();
    return true;
}

}  // namespace

// The view keeps showing the edited picture until the file is written; a failed write leaves
// the edits in it.
bool CDlg_FileList::SaveEditedSourceImage(const QImage& image) {
    // The current page is brought in line with the list's selection first, so the edit goes to the
    // page that is selected now. Without a book folder no path can be formed and nothing is
    // written.
    m_pCurItem = GetCurItem();
    if (!m_pCurItem || image.isNull() || m_lbFileList.m_strBookFolder.isEmpty())
        return false;
    return writeEdited(*this, image, GetItemFilePath(m_pCurItem, true, true));
}

bool CDlg_FileList::SaveEditedProcessedImage(const QImage& image, bool bLeft) {
    m_pCurItem = GetCurItem();
    if (!m_pCurItem || image.isNull() || m_lbFileList.m_strBookFolder.isEmpty())
        return false;
    return writeEdited(*this, image, GetItemFilePath(m_pCurItem, false, bLeft));
}

// ---- previous and next --------------------------------------------------------------------

void CDlg_FileList::SelectPrevItem() { StepItem(false); }

void CDlg_FileList::SelectNextItem() { StepItem(true); }

// Shared by both directions. If the list finds no page to step to, nothing changes and no message
// appears. The message about the first or last page comes after the page has been shown, so the
// user sees it behind the box.
void CDlg_FileList::StepItem(bool bNext) {
    CPageItem* page = bNext ? m_lbFileList.SelectNext() : m_lbFileList.SelectPrev();
    if (!page)
        return;
    m_pCurItem = page;
    ShowItemInPreview(page);
    EnsureItemVisible(page);
    g_nLastShownItemId = page->m_nID;
    ShowPageState(page);
    const bool end = bNext ? m_lbFileList.IsLastReached() : m_lbFileList.IsFirstReached();
    if (CVorlenDlg* main = fs::mainWnd(); end && main) {
        const CLanguageTexts& t = main->m_config.m_texts;
        TellInfo(bNext ? t.m_strMessageBox_LastImageYet : t.m_strMessageBox_FirstImageYet, nullptr);
    }
}

// ---- order-adjust mode --------------------------------------------------------------------

void CDlg_FileList::OnBnClickedOrderAdjust() {
    const bool on = m_chkOrderAdjust.GetCheck();
    ShowMoveButtons(on);
    // This is the general rule, and the view mode below may overrule it: automatic scanning hides
    // the buttons even when order-adjust is switched off, and browse mode sets them its own way.
    ShowImportExportButtons(on ? fs::SW_HIDE : fs::SW_SHOW);
    if (CVorlenDlg* main = fs::mainWnd()) {
        if (main->m_nViewMode == ViewMode_AutoScan)
            ShowImportExportButtons(fs::SW_HIDE);
        else if (main->m_nViewMode == ViewMode_Browse)
            ResetImportExportButtons();
        main->m_config.m_settings.m_strOrderAdjust = QString::asprintf("%d", on ? 1 : 0);
    }
    // Checking pages and moving them exclude each other, so the check boxes and the two buttons
    // that work on checked pages go while the move buttons are shown.
    m_btnCheckAll.setVisible(!on);
    m_btnDeleteChecked.setVisible(!on);
    m_lbFileList.ShowCheckBox(!on);
    m_lbFileList.update();
}

void CDlg_FileList::OnBnClickedMoveTop() { MoveCurItemToTop(); }

void CDlg_FileList::OnBnClickedMoveUp() { MoveCurItemUp(); }

void CDlg_FileList::OnBnClickedMoveDown() { MoveCurItemDown(); }

void CDlg_FileList::OnBnClickedMoveBottom() { MoveCurItemToBottom(); }

void CDlg_FileList::MoveCurItemUp() {
    CPageItem* page = CurrentItem();
    // With no current page FindRow gives a negative row, and the button does nothing.
    const int row = FindRow(page);
    if (row < 0)
        return;
    if (row == 0) {
        if (const CVorlenDlg* main = fs::mainWnd())
            TellInfo(main->m_config.m_texts.m_strMessageBox_FirstImageYet, nullptr);
        return;
    }
    MoveCurItemTo(row - 1);
}

void CDlg_FileList::MoveCurItemDown() {
    CPageItem* page = CurrentItem();
    const int row = FindRow(page);
    if (row < 0)
        return;
    // The comparison uses the row after this one: with five pages, row 4 gives 5 >= 5 and the user
    // is told that it is the last page.
    if (row + 1 >= GetItemCount()) {
        if (const CVorlenDlg* main = fs::mainWnd())
            TellInfo(main->m_config.m_texts.m_strMessageBox_LastImageYet, nullptr);
        return;
    }
    MoveCurItemTo(row + 1);
}

// Exchanges what two records say while the records stay in their rows, so no pointer into the book
// becomes invalid. The id travels with the page, so the replace targets still name the same page.
// A field not listed here stays with its row, so a new field that describes the page has to be
// added.
void CDlg_FileList::SwapItemData(CPageItem* a, CPageItem* b) {
    if (!a || !b || a == b)
        return;
    std::swap(a->m_strFileName, b->m_strFileName);
    std::swap(a->m_strBookName, b->m_strBookName);
    std::swap(a->m_bPaperType, b->m_bPaperType);
    std::swap(a->m_bSeal, b->m_bSeal);
    std::swap(a->m_bAuxFlag, b->m_bAuxFlag);
    std::swap(a->m_nScanPaperType, b->m_nScanPaperType);
    std::swap(a->m_nColorMode, b->m_nColorMode);
    std::swap(a->m_strName, b->m_strName);
    std::swap(a->m_nID, b->m_nID);
    std::swap(a->m_nItemType, b->m_nItemType);
    std::swap(a->m_nShenFenZhengType, b->m_nShenFenZhengType);
}

void CDlg_FileList::MoveCurItemTo(int row) {
    CPageItem* target = m_lbFileList.GetItem(row);
    CPageItem* page = CurrentItem();
    if (!target || !page)
        return;
    ClearPreview();
    // After the swap, target holds the page being moved and page holds its neighbour. With id 7 at
    // row 2 and id 5 at row 1, moving up leaves 7 at row 1 and 5 at row 2. That is why everything
    // below shows and selects target.
    SwapItemData(page, target);
    ShowItemInPreview(target);
    g_nLastShownItemId = target->m_nID;
    m_lbFileList.EnsureVisible(target);
    m_pCurItem = target;
    m_lbFileList.SetCurSel(row);
    m_lbFileList.update();
    // The new order is saved at once; a failed save has told the user, and the order in memory
    // is saved with the next save.
    SaveConfig();
}

void CDlg_FileList::MoveCurItemToTop() { MoveCurItemToEnd(true); }

void CDlg_FileList::MoveCurItemToBottom() { MoveCurItemToEnd(false); }

void CDlg_FileList::MoveCurItemToEnd(bool bTop) {
    CVorlenDlg* main = fs::mainWnd();
    CPageItem* page = CurrentItem();
    const int row = FindRow(page);
    if (!main || row < 0)
        return;
    // The check mark is saved here because InsertItem takes no such argument; it is put on the new
    // record further down.
    const std::uint8_t checked = page->m_bChecked;
    // A page already at the wanted end is left alone, which also spares it a new id.
    if (row == (bTop ? 0 : GetItemCount() - 1)) {
        const CLanguageTexts& t = main->m_config.m_texts;
        TellInfo(bTop ? t.m_strMessageBox_FirstImageYet : t.m_strMessageBox_LastImageYet, nullptr);
        return;
    }
    if (!m_pBook)
        return;
    ClearPreview();
    // A new record for the page at the end, the old one out: the page gets a new id.
    const int to = bTop ? 0 : GetItemCount();
    // The new record is inserted before the old one is removed, so a failed insertion leaves the
    // book as it was.
    CPageItem* moved = main->m_config.InsertItem(
        page->m_strFileName, m_pBook, to, page->m_strBookName, page->m_bPaperType, page->m_bSeal,
        page->m_bAuxFlag, page->m_nScanPaperType, page->m_nColorMode, page->m_nItemType,
        page->m_nShenFenZhengType);
    if (!moved)
        return;
    const int oldId = page->m_nID;
    m_pCurItem = moved;
    std::unique_ptr<CPageItem> old =
        CBookTree::RemoveItemAt(bTop ? row + 1 : row, m_pBook->m_arrItems);
    // The page may be waiting to be replaced by the next capture, and its target entry has to
    // follow it to the new id.
    ItemReplaced(oldId, moved->m_nID);
    old.reset();
    m_lbFileList.SetCurSel(bTop ? 0 : GetItemCount() - 1);
    moved->m_bChecked = checked;
    ShowItemInPreview(moved);
    g_nLastShownItemId = moved->m_nID;
    m_lbFileList.UpdateScrollBar();
    if (bTop)
        m_lbFileList.ScrollToTop();
    else
        m_lbFileList.ScrollToBottom();
    m_lbFileList.update();
    SaveConfig();
}

void CDlg_FileList::ItemReplaced(int oldId, int newId) {
    // The new id takes the old one's position: 4, 7, 9 becomes 4, 12, 9 when 7 turns into 12. The
    // position counts, because new pages are matched to targets by index.
    std::replace(m_arrReplaceIds.begin(), m_arrReplaceIds.end(), oldId, newId);
}

void CDlg_FileList::DropReplaceTarget(int id) {
    m_arrReplaceIds.erase(std::remove(m_arrReplaceIds.begin(), m_arrReplaceIds.end(), id),
                          m_arrReplaceIds.end());
}

// The rows come in the order of the targets, which need not be the order of the list. A target for
// which no row is found is left out, so the result can be shorter than m_arrReplaceIds.
std::vector<int> CDlg_FileList::ReplaceTargetRows() const {
    std::vector<int> rows;
    for (int id : m_arrReplaceIds) {
        const int row = m_lbFileList.GetItemIndex(m_lbFileList.GetItemByID(id));
        if (row >= 0)
            rows.push_back(row);
    }
    return rows;
}

// ---- the file manager -----------------------------------------------------------------------

void CDlg_FileList::OnShowInExplorer() {
    const CPageItem* page = CurrentItem();
    if (!page)
        return;
    // Only the folder of this path is used, so it does not matter whether the page has a processed
    // picture.
    ShowFileInExplorer(GetItemFilePath(page, false, true));
}

void CDlg_FileList::ShowFileInExplorer(const QString& strPath) {
    if (strPath.isEmpty())
        return;
    fs::showFolderInFileManager(QFileInfo(strPath).absolutePath());
}

// ---- one half of a spread -----------------------------------------------------------------

void CDlg_FileList::OnDeleteLeftHalf() { DeleteHalf(true); }

void CDlg_FileList::OnDeleteRightHalf() { DeleteHalf(false); }

void CDlg_FileList::DeleteHalf(bool bLeft) {
    CVorlenDlg* main = fs::mainWnd();
    CPageItem* page = CurrentItem();
    if (!main || !page)
        return;
    // The source picture stays on view, since only files of the halves are going to change. The
    // record survives RemoveHalf whether it succeeds or not, so the page is shown again below in
    // either case.
    main->m_dlgImgPreview.SetImage_Left(QString());
    main->m_dlgImgPreview.SetImage_Right(QString());
    RemoveHalf(page, bLeft);
    ShowItemInPreview(page);
    g_nLastShownItemId = page->m_nID;
    ShowPageState(page);
    m_lbFileList.update();
}

bool CDlg_FileList::RemoveHalf(CPageItem* page, bool bLeft) {
    // Turns a spread into a single page by removing the three files of one half. File changes and
    // the record stand or fall together: they are committed only after the configuration is saved
    // and undone otherwise. True means that the change is complete.
    if (!page)
        return false;
    const FListBox& l = m_lbFileList;
    // Here source is the half cut from the source picture; the whole source picture is not
    // touched.
    struct Half {
        QString source, processed, thumb;
    };
    const auto half = [&](bool left) {
        return Half{l.GetSourceSplitPath(page, left), l.GetImagePath(page, false, left, false),
                    l.GetThumbPath(page, false, left)};
    };
    const Half gone = half(bLeft);
    // A file another page names is not this half's to remove (the half that stays then cannot
    // take its name, and nothing changes).
    const QSet<QString> keep = FilesOfPagesStaying({page});
    const auto remove = [&](fs::PageFileChange& c, const QString& path) {
        // A file kept for another page counts as success without being staged, so the remaining
        // files of this half can still go.
        return keep.contains(path) || c.Remove(path);
    };
    fs::PageFileChange change(LibraryRoot());
    // The chain stops at the first refusal, so FailedPath names the file that caused it.
    bool ok = remove(change, gone.source) && remove(change, gone.processed) &&
              remove(change, gone.thumb);
    if (ok && bLeft) {
        // The half that stays always carries the left names.
        const Half right = half(false);
        // The left files were set aside just before, which frees their names for the right ones.
        // When the right half is deleted the left files already have the right names, and this
        // step is not needed.
        ok = change.Rename(right.source, gone.source) &&
             change.Rename(right.processed, gone.processed) &&
             change.Rename(right.thumb, gone.thumb);
    }
    // The type has to change before the save so that the saved record says single. The old value
    // is kept for the case that the save fails, when the restored files are those of a spread
    // again.
    const int oldType = page->m_nScanPaperType;
    if (ok) {
        page->m_nScanPaperType = PaperType_Single;
        ok = SaveConfig();
        if (!ok)
            page->m_nScanPaperType = oldType;
    } else {
        TellFileRefused(change.FailedPath());
    }
    if (ok)
        change.Commit();
    else
        change.Undo();
    m_lbFileList.update();
    return ok;
}
