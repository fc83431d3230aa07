#pragma once
// CDlg_FileList: the page list of the current book, at the right of the main window.
//
// The panel's buttons are not built yet and its list box is not laid out or shown: the panel
// shows its background. What it has is the binding to a book: the tree panel binds the book it
// selects (SetBookNode), restores the list's scroll position and walks the pages through the
// list (SelectRow, GetItemFilePath, DropItem). A page's files, showing it in the page view,
// stepping to the previous or next page and saving edited pictures work on the book the list box
// holds; the calls the main window makes on the buttons change nothing until they exist.

#include "imaging/PreviewLayout.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"
#include "ui/FListBox.h"

class CBookNode;
class CPageItem;
class QImage;

class CDlg_FileList : public fs::ChildPanel {
public:
    static constexpr int IDD = 132;
    // 164 x 270 dialog units.
    CDlg_FileList() : ChildPanel(IDD, QSize(246, 438), QColor(0x53, 0x53, 0x53)) {
        m_lbFileList.hide();
    }

    int GetItemCount() const { return m_lbFileList.GetCount(); }
    // The current page (the first selected one); null when there is none.
    CPageItem* GetCurItem() const { return m_lbFileList.GetFirstSelItem(); }

    // A page's files and the page view (FileListPages.cpp).
    fs::preview::PageImages PageImagesOf(const CPageItem* item) const;
    // Gives the page to the page view and reads its neighbours ahead; 0 for a null page.
    int ShowItemInPreview(CPageItem* item);
    // Writes an edited picture over the current page's source picture or processed half, with
    // its thumbnail; false, the user told, when it could not be written.
    bool SaveEditedSourceImage(const QImage& image);
    bool SaveEditedProcessedImage(const QImage& image, bool bLeft);
    // Selects and shows the previous or next page; at the first or last page says so.
    void SelectPrevItem();
    void SelectNextItem();
    // The load-files button (a show command); the four import and export buttons.
    void ShowLoadFilesButton(int nCmdShow) { Q_UNUSED(nCmdShow); }
    void ShowImportExportButtons(int nCmdShow) { Q_UNUSED(nCmdShow); }
    void ResetImportExportButtons(bool bShow) { Q_UNUSED(bShow); }
    void UpdateImportExportButtons() {}
    // Measures two of the list's buttons; no visible effect.
    void OnBnClickedEdit() {}

    // Binds the list to the book's pages and folder (under the library root); a null book binds
    // an empty list to the library root. The current page is forgotten.
    void SetBookNode(CBookNode* book);
    // The list's scroll position in pixels (clamped by the list).
    void SetListScrollPos(int pixels) { m_lbFileList.SetScrollPos(pixels); }
    // Makes the page of the row the current page (none when the row does not exist).
    void SelectRow(int row) { m_pCurItem = m_lbFileList.SetCurSel(row); }
    void RedrawList() { m_lbFileList.update(); }
    // The page's source image (bSource) or its processed left or right half; empty for a null
    // page or an unbound list.
    QString GetItemFilePath(const CPageItem* item, bool bSource, bool bLeft) const;
    // Takes the page out of the list and the book; its files stay where they are.
    void DropItem(const CPageItem* item);

    FListBox m_lbFileList{this};
    CPageItem* m_pCurItem = nullptr;

private:
    bool WriteEditedImage(const QImage& image, const QString& path);
    void StepItem(bool bNext);
};
