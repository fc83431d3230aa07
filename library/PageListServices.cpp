#include "library/PageListServices.h"

#include "app/WaitJobServices.h"
#include "config/AppConfig.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"

namespace fs {

void WirePageListServices(WaitJobServices& s, CDlg_FileList& list, CDlg_tree& tree,
                          CAppConfig& config) {
    s.SelectedBookPages = [&tree, &config] {
        return SnapshotBook(tree.GetSelectedNode(), config.GetOutputDir());
    };
    s.SetPagePaperType = [&tree](quintptr book, int nID, bool bPaperType, int nScanPaperType) {
        // Only the book the job was given, and only while it is still the selected one: a
        // book is never reached through an identity that may be gone.
        CBookNode* node = tree.GetSelectedNode();
        if (!node || reinterpret_cast<quintptr>(node) != book)
            return false;
        for (const auto& page : node->m_arrItems) {
            if (page->m_nID == nID) {
                page->m_bPaperType = bPaperType ? 1 : 0;
                page->m_nScanPaperType = nScanPaperType;
                return true;
            }
        }
        return false;
    };
    s.RepaintPageList = [&list] { list.RedrawList(); };
}

void UnwirePageListServices(WaitJobServices& s) {
    s.SelectedBookPages = {};
    s.SetPagePaperType = {};
    s.RepaintPageList = {};
}

}  // namespace fs
