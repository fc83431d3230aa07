#pragma once
// CDlg_FileList: the page list of the current book, at the right of the browse view.
//
// The list box shows the pages of the book the tree binds (SetBookNode): thumbnail rows or text
// rows, check boxes, the current page highlighted; its scroll position is kept per book. Above
// it the list/thumbnail switch and the import and export buttons, below it check-all, delete
// checked and the order-adjust switch with its four move buttons. A click on a row arrives as
// the list box's messages (select, check, delete, double click, right click) and the arrow keys
// step through the book.
//
// The page files, the page view's hand-over, previous and next, the moves and the half
// deletions are in FileListPages.cpp; the buttons and the context menu in FileListCommands.cpp;
// the rows' messages in FileListRows.cpp.
//
// A page's files and its record leave together or not at all: a deletion that cannot remove
// a file, or whose save of Config.xml fails, puts everything back and says so. GUI thread.

#include "imaging/PreviewLayout.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"
#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FListBox.h"

#include <QFont>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

class CBookNode;
class CLanguageTexts;
class CPageItem;
class CVorlenDlg;
class QImage;
class QMenu;

// The id of the page the list last handed to the page view; -1 for none. A row click shows its
// page only when it is another one.
inline int g_nLastShownItemId = -1;

namespace fs {
class CWaitJob;
class CapturedImage;
class PageFileChange;
namespace ingest {
struct CaptureParams;
struct IngestOutcome;
struct NewPage;
}  // namespace ingest
}  // namespace fs

class CDlg_FileList : public fs::ChildPanel {
public:
    static constexpr int IDD = 132;
    // Controls.
    static constexpr int IDC_LIST = 1002;
    static constexpr int IDC_LOADFILES = 1005;
    static constexpr int IDC_DELETECHECKED = 1006;
    static constexpr int IDC_CHECKALL = 1007;
    static constexpr int IDC_EXPORT = 1009;
    static constexpr int IDC_EXPORTALL = 1010;
    static constexpr int IDC_EXPORTPART = 1011;
    static constexpr int IDC_LISTVIEW = 1014;
    static constexpr int IDC_THUMBNAILVIEW = 1015;
    static constexpr int IDC_MOVETOP = 1017;
    static constexpr int IDC_MOVEUP = 1018;
    static constexpr int IDC_MOVEDOWN = 1019;
    static constexpr int IDC_MOVEBOTTOM = 1020;
    static constexpr int IDC_ORDERADJUST = 1021;
    // Context menu.
    static constexpr int ID_SHOWINEXPLORER = 1087;
    static constexpr int ID_DELETELEFTHALF = 1090;
    static constexpr int ID_DELETERIGHTHALF = 1091;
    static constexpr int ID_EXPORTIMAGE = 2047;
    static constexpr int ID_CHOOSEALL = 2048;
    static constexpr int ID_CHOOSENONE = 2049;
    static constexpr int ID_BARCODE = 2050;
    static constexpr int ID_IMPORTIMAGE = 2051;
    static constexpr int ID_EXPORTOCR = 2052;

    static constexpr int kThumbnailRowHeight = 170;
    static constexpr int kTextRowHeight = 50;
    static constexpr int kMenuItemWidth = 210;
    static constexpr int kMenuItemHeight = 23;
    // The hidden Edit button's template height (18 dialog units): the bands above and below
    // the list are measured in it.
    static constexpr int kBandUnit = 29;

    CDlg_FileList();
    ~CDlg_FileList() override;

    // Creates the panel's window under parent (hidden) with its controls.
    void Create(QWidget* parent);
    bool OnInitDialog();
    // Tooltips and the order-adjust caption in the current language.
    void ApplyLanguage();

    // ---- the book and its pages ----
    // Binds the list to the book's pages and folder (under the library root); a null book binds
    // an empty list to the library root. The current page, the page last shown and the replace
    // targets are forgotten; the book left keeps the list's scroll position.
    void SetBookNode(CBookNode* book);
    CBookNode* GetBookNode() const { return m_pBook; }
    int GetItemCount() const { return m_lbFileList.GetCount(); }
    // The current page (the first selected one); null when there is none.
    CPageItem* GetCurItem() const { return m_lbFileList.GetFirstSelItem(); }
    // The list's scroll position in pixels (clamped by the list).
    void SetListScrollPos(int pixels) { m_lbFileList.SetScrollPos(pixels); }
    // Makes the page of the row the current page (none when the row does not exist).
    void SelectRow(int row) { m_pCurItem = m_lbFileList.SetCurSel(row); }
    void RedrawList() { m_lbFileList.update(); }
    // Takes these pages out of the list and the book; their files stay where they are.
    void DropItems(const std::vector<const CPageItem*>& items);
    // The next click on a row shows its page again.
    void ResetShownItem() { g_nLastShownItemId = -1; }
    // The main window's page tool bar follows whether the list has pages.
    void UpdateMainToolButtons();
    // Adds the picture as a new last page of `book`: a new time-stamp file in the book's Source
    // folder (JPEG at the quality setting, the picture's resolution kept), its thumbnail and its
    // record, then saves Config.xml; the page becomes current when the list shows that book. 0
    // when the page was added, -1 otherwise (the user is told why). Any thread: the book and the
    // list change on the GUI thread. bWait: on the GUI thread the files are written on a worker
    // while events go on being handled; otherwise on the caller's thread.
    int AppendFile(const QImage& image, CBookNode* book, const QString& strSourceDir,
                   const QString& strBookText, bool bWait);
    // The steps of AppendFile for imports of many pictures. PrepareAppend takes the book's
    // folder and the settings of new pages (null when `book` is no book of the library);
    // WritePages of the ingest then writes each picture's files on any thread; FileAppendedPages
    // files them as the last pages of the book (false, with their files removed, when the book
    // went meanwhile). Any thread; nothing is saved.
    struct IngestJob;
    std::unique_ptr<IngestJob> PrepareAppend(CBookNode* book, const QString& strBookText);
    bool FileAppendedPages(IngestJob& job, bool bTellFlatFailure);

    // ---- captures (FileListIngest.cpp) ----
    // The four capture messages: the picture becomes the page(s) before the current page, in
    // place of the current page (or of the pages collected for replacing), after it, or at the
    // end of the selected book. The files are written on a worker; the pages are filed when it
    // is done (OnIngestDone), and every way a capture ends clears the capture flags and enables
    // the scan button again. 0 when the capture is under way, -1 when it ended at once.
    qintptr Custom_ScanFront_ImgBack(const fs::CapturedImage& bitmap);
    qintptr Custom_ScanReplace_ImgBack(const fs::CapturedImage& bitmap);
    qintptr Custom_ScanAfter_ImgBack(const fs::CapturedImage& bitmap);
    qintptr Custom_ScanAppend_ImgBack(const fs::CapturedImage& bitmap);
    // The camera view lets go of its last captures.
    void ReleaseCaptureImage();
    // The flattening of a new page failed: says so; OK shows the hint picture.
    void ShowFlatFailedBox();
    // Whether a capture's files are being written.
    bool IsIngesting() const { return m_ingestThread.joinable(); }
    // A page's blank halves as the capture's test found them: a blank page goes, a blank half
    // of a spread goes and the other half becomes the page (under the left names). 0.
    int BlankPageCheck(CPageItem* item, const fs::ingest::NewPage& tested);
    // Capture message of the page list's own: the files of the capture under way are written.
    static constexpr unsigned kMsgIngestDone = 0x0400 + 2200;

    // ---- a page's files and the page view (FileListPages.cpp) ----
    // The source picture (bSource) or the processed left or right page; empty for null.
    QString GetItemFilePath(const CPageItem* item, bool bSource, bool bLeft) const;
    QString GetThumbPath(const CPageItem* item, bool bSource, bool bLeft) const;
    // Every file a page may have, the source picture first.
    std::vector<QString> ItemFiles(const CPageItem* item) const;
    fs::preview::PageImages PageImagesOf(const CPageItem* item) const;
    // Gives the page to the page view and reads its neighbours ahead; 0 for a null page.
    int ShowItemInPreview(CPageItem* item);
    // Deletes the page's files (but those another page of the book names) and takes it out of
    // the list and the book, then saves Config.xml. False, with everything as it was and the user
    // told, when a file could not be removed or the save failed.
    bool DeleteItemFiles(CPageItem* item);
    // The same for several pages of the bound book at once (one save); returns the rows (before
    // the deletion) of the pages that went. Pages whose files could not be removed stay.
    std::vector<int> DeleteItems(const std::vector<CPageItem*>& items);
    // Deletes the current page without asking.
    void DeleteCurItem();
    // Deletes a page without asking and makes the page in its place current.
    void RemovePage(CPageItem* item);
    // Writes an edited picture over the current page's source picture or processed half, with
    // its thumbnail; false, the user told, when it could not be written.
    bool SaveEditedSourceImage(const QImage& image);
    bool SaveEditedProcessedImage(const QImage& image, bool bLeft);
    // Selects and shows the previous or next page; at the first or last page says so.
    void SelectPrevItem();
    void SelectNextItem();
    void EnsureItemVisible(const CPageItem* item) { m_lbFileList.EnsureVisible(item); }
    // Order-adjust mode.
    void OnBnClickedOrderAdjust();
    void ShowMoveButtons(bool bShow);
    void OnBnClickedMoveTop();
    void OnBnClickedMoveUp();
    void OnBnClickedMoveDown();
    void OnBnClickedMoveBottom();
    void MoveCurItemToTop();
    void MoveCurItemUp();
    void MoveCurItemDown();
    void MoveCurItemToBottom();
    void MoveCurItemTo(int row);
    // Exchanges what two records hold; their check and selection marks stay with the rows.
    static void SwapItemData(CPageItem* a, CPageItem* b);
    // The current page's processed left page in the file manager.
    void OnShowInExplorer();
    void ShowFileInExplorer(const QString& strPath);
    // One half of a flattened spread goes; the other becomes the page (under the left names).
    // RemoveHalf does it to any page of the bound book: false, with everything as it was and
    // the user told, when a file could not be changed or Config.xml not saved.
    bool RemoveHalf(CPageItem* page, bool bLeft);
    void OnDeleteLeftHalf();
    void OnDeleteRightHalf();

    // ---- buttons, menu and checks (FileListCommands.cpp) ----
    bool OnCommand(int id);
    void OnBnClickedCheckAll();
    // true: the unchecked look (the button offers to check every page); false: the checked one.
    void SetCheckAllButtonState(bool bChooseAll);
    void OnBnClickedDeleteChecked();
    // The import settings dialog; its OK imports the files the user chooses (ImportFiles).
    void OnBnClickedLoadFiles();
    // Runs the import of chosen files into the selected book behind the wait dialog, then shows
    // the last page.
    void ImportFiles();
    // The barcode report of the checked pages (BarcodeReport.cpp): asks for the report file and
    // runs the job; the job's body returns 0 when the report was written, otherwise 9 the reader
    // failed to start, 1 no node selected, 2 not a book, 6 no pages, 7 no barcode found, 8 the
    // report could not be written, 10 cancelled.
    void OnBarcodeRecognition();
    int ProcessBarcodeRecognition(fs::CWaitJob& job);
    QString m_strBarcodeFile;
    void OnBnClickedExport();
    void OnBnClickedExportPart();
    void OnBnClickedExportAll();
    void OnBnClickedListView();
    void OnBnClickedThumbnailView();
    void OnBnClickedEdit() {}
    void OnMenuExportImage() { OnBnClickedExport(); }
    void OnMenuImportImage() { OnBnClickedLoadFiles(); }
    void OnMenuExportOcr();
    void OnMenuChooseAll();
    void OnMenuChooseNone();
    // The commands of the context menu for a right click on `item` (or on no page), in order;
    // with whether each is offered.
    struct MenuEntry {
        int id;
        bool enabled;
    };
    std::vector<MenuEntry> MenuEntries(const CPageItem* item) const;
    std::unique_ptr<QMenu> BuildContextMenu(const CPageItem* item);
    // True when a page is checked; otherwise the user is told (strText, or the language's
    // no-page-checked text) and false.
    bool CheckItemsForProcess();
    bool CheckItemsForExport(const QString& strText);
    bool ShowTooltipBox(const QString& strText);

    // ---- button visibility ----
    void ShowListButtons(bool bShow);
    void ShowCheckButtons(bool bShow);
    void UpdateListButtons();
    void RefreshPanelButtons();
    void ShowImportExportButtons(int nCmdShow);
    void ShowLoadFilesButton(int nCmdShow);
    void UpdateImportExportButtons();
    void ResetImportExportButtons(bool bIgnored = true);
    void EnableExportButtons();

    // ---- the rows' messages (FileListRows.cpp) ----
    void OnSelectListItem(CPageItem* item);
    void OnListLButtonDown();
    void OnCheckListItem(CPageItem* item);
    void CollectReplaceTarget();
    void OnListItemDblClk();
    void OnListCurIndexChanged(int pos);
    void OnDeleteListItem(CPageItem* item);
    void OnListRButtonDown(CPageItem* item);
    // The pages a capture in replace mode replaces, as rows now, in the order they were
    // checked; pages gone since are left out.
    std::vector<int> ReplaceTargetRows() const;

    // Whether the capture settings ask to replace pages (the check handler collects the checked
    // pages then); unset: never.
    std::function<bool()> m_fnReplaceAddMode;

    FMemDC m_memDC;
    QString m_strModuleDir;
    FListBox m_lbFileList{this};
    FButton m_btnListView{this};
    FButton m_btnThumbnailView{this};
    FButton m_btnLoadFiles{this};
    FButton m_btnExport{this};
    FButton m_btnExportPart{this};
    FButton m_btnExportAll{this};
    FButton m_btnCheckAll{this};
    FButton m_btnDeleteChecked{this};
    FButton m_btnMoveTop{this};
    FButton m_btnMoveUp{this};
    FButton m_btnMoveDown{this};
    FButton m_btnMoveBottom{this};
    FCheckBox m_chkOrderAdjust{this};
    CPageItem* m_pCurItem = nullptr;
    std::uint8_t m_bMenuAllEnabled = 0;
    std::uint8_t m_bChooseAll = 0;
    std::uint8_t m_bThumbnailView = 1;
    // The replace targets: page ids of the bound book, in the order they were collected.
    std::vector<int> m_arrReplaceIds;
    QFont m_font;

    // The page view's three views empty.
    void ClearPreview();

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Initialisation steps.
    void SetListBoxSkins();
    void InitMemDC();
    void SetButtonSkins();
    void AddToolTips();
    // The panel's buttons with their tool tips in the texts' language.
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts(const CLanguageTexts& t);
    void SetMoveButtonSkins();
    void SetViewButtonLooks();
    // Layout.
    void PlaceListBox();
    void LayoutButtons();
    // The arrow keys step through the book; true when the key was one of them.
    bool StepByKey(int key);

    // Whether the node is still part of the library (compared by address).
    static bool InLibrary(const CBookNode* root, const CBookNode* node);
    // Whether the record is one of the bound book's pages (compared by address, never read).
    bool HoldsItem(const CPageItem* item) const;
    // The current page as the handlers use it: m_pCurItem while it is in the list, else the
    // first selected page.
    CPageItem* CurrentItem();
    // What the main window shows for the page that became current.
    void ShowPageState(const CPageItem* item);
    // After pages were deleted: the buttons, the main window's tools and the empty-book step.
    void AfterDeletion();
    void EmptyBookStep();
    void HideSidePanelButtons();
    bool OrderAdjustOn() const;
    bool SaveConfig();
    QString LibraryRoot() const;
    // Every file the pages of the bound book other than `leaving` name.
    QSet<QString> FilesOfPagesStaying(const std::vector<CPageItem*>& leaving) const;
    // Sets a page's files aside (all or none) but those in `keep`; false, with the change undone,
    // when one refused.
    bool StageItemFiles(const CPageItem* item, fs::PageFileChange& change,
                        const QSet<QString>& keep) const;
    // Tells the user that a file could not be changed.
    void TellFileRefused(const QString& path) const;
    // A page record gave way to a new one (moves): replace targets follow it.
    void ItemReplaced(int oldId, int newId);
    void DropReplaceTarget(int id);
    void DeleteHalf(bool bLeft);
    void MoveCurItemToEnd(bool bTop);
    void StepItem(bool bNext);
    void TellInfo(const QString& text, QWidget* owner) const;
    int FindRow(const CPageItem* item) const;

    CBookNode* m_pBook = nullptr;  // the bound book; the tree unbinds it before it goes

    // Captures.
    qintptr BeginCapture(int addMode, const fs::CapturedImage& bitmap);
    void OnIngestDone();
    // What a new page is made with, from the settings and the capture panel; append: the
    // paper type and colour mode of the settings (imports and appended captures); capture: a
    // camera capture, which gets the stamp shown over the live view.
    fs::ingest::CaptureParams SnapshotParams(bool append, bool capture) const;
    // Files the written pages in the book where the add mode puts them; the pages filed.
    std::vector<CPageItem*> FileNewPages(IngestJob& job);
    void EndCaptureFlags();
    void TellFailedSave(const QString& path) const;
    std::unique_ptr<IngestJob> m_ingest;  // the capture under way; its worker owns it until done
    std::thread m_ingestThread;
};
