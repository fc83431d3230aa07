#pragma once
// CDlg_FileList: the page list of the current book, at the right of the main window.
//
// The panel's buttons are not built yet and its list box is not laid out or shown: the panel
// shows its background. The list box holds no book until the tree panel gives it one; the calls
// the main window makes on the buttons change nothing until they exist. A page's files, showing
// it in the page view, stepping to the previous or next page and saving edited pictures work
// on the book the list box holds.

#include "imaging/PreviewLayout.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"
#include "ui/FListBox.h"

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
    // The source picture (bSource) or the processed left or right page; empty for null.
    QString GetItemFilePath(const CPageItem* item, bool bSource, bool bLeft) const;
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

    FListBox m_lbFileList{this};

private:
    bool WriteEditedImage(const QImage& image, const QString& path);
    void StepItem(bool bNext);
};
