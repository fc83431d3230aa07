#pragma once
// CDlg_FileList: the page list of the current book, at the right of the main window.
//
// The panel's buttons are not built yet and its list box is not laid out or shown: the panel
// shows its background. The list box holds no book until the tree panel gives it one, so the
// list has no page; the calls the main window makes on the buttons change nothing until they
// exist.

#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"
#include "ui/FListBox.h"

class CPageItem;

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
    // Shows the page in the page view.
    void ShowItemInPreview(CPageItem* item) { Q_UNUSED(item); }
    // The load-files button (a show command); the four import and export buttons.
    void ShowLoadFilesButton(int nCmdShow) { Q_UNUSED(nCmdShow); }
    void ShowImportExportButtons(int nCmdShow) { Q_UNUSED(nCmdShow); }
    void ResetImportExportButtons(bool bShow) { Q_UNUSED(bShow); }
    void UpdateImportExportButtons() {}
    // Measures two of the list's buttons; no visible effect.
    void OnBnClickedEdit() {}

    FListBox m_lbFileList{this};
};
