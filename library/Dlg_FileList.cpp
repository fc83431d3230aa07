#include "library/Dlg_FileList.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookTree.h"

void CDlg_FileList::SetBookNode(CBookNode* book) {
    const CVorlenDlg* main = fs::mainWnd();
    const QString root = main ? main->m_config.GetOutputDir() : QString();
    m_pCurItem = nullptr;
    if (!book) {
        m_lbFileList.SetItemArray(nullptr, root);
        return;
    }
    m_lbFileList.SetItemArray(&book->m_arrItems, CBookTree::GetNodePath(book, root));
}

QString CDlg_FileList::GetItemFilePath(const CPageItem* item, bool bSource, bool bLeft) const {
    if (bSource)
        return m_lbFileList.GetSourcePath(item);
    return m_lbFileList.GetImagePath(item, false, bLeft, false);
}

void CDlg_FileList::DropItem(const CPageItem* item) {
    if (!item)
        return;
    if (m_pCurItem == item)
        m_pCurItem = nullptr;
    m_lbFileList.DeleteItem(item->m_nID);
}
