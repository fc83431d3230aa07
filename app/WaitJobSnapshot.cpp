// The copies the jobs work on: a book's pages, the texts and the settings.

#include "app/WaitJobServices.h"
#include "config/AppConfig.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "platform/Paths.h"

namespace fs {

// Builds what jobs work on instead of the live objects. The three lambdas hold the configuration
// by reference and read it at each call, so a job gets the settings as they are then, and config
// must outlive every use of s. SnapshotBook copies a book node's fields page by page, and keeps
// the node's address only as a number.
void WireConfigServices(WaitJobServices& s, CAppConfig& config) {
    s.Texts = [&config] { return config.m_texts; };
    s.Settings = [&config] { return config.m_settings; };
    s.SaveAll = [&config] { return config.SaveAll(); };
}

std::optional<BookSnapshot> SnapshotBook(const CBookNode* node, const QString& rootDir) {
    if (!node || node->m_nType != NodeType_Book)
        return std::nullopt;
    BookSnapshot b;
    b.book = reinterpret_cast<quintptr>(node);
    b.strName = node->m_strName;
    const QString folder = CBookTree::GetNodePath(node, rootDir);
    // The folder must already end in a slash. An empty one leaves both paths empty, since
    // "Source/" alone would be a relative path.
    b.strSourceDir = folder.isEmpty() ? QString() : folder + QStringLiteral("Source/");
    b.strProcessedDir = folder.isEmpty() ? QString() : folder + QStringLiteral("Processed/");
    b.pages.reserve(node->m_arrItems.size());
    for (const auto& item : node->m_arrItems) {
        PageSnapshot p;
        p.nID = item->m_nID;
        p.bChecked = item->m_bChecked != 0;
        p.strName = item->m_strName;
        p.strFileName = fileNameOfAnyPath(item->m_strFileName);
        p.strBookDir = folder;
        // Stays empty unless both parts are known: "/Lib/Book/Source/" and "p1.jpg" give
        // "/Lib/Book/Source/p1.jpg".
        if (!b.strSourceDir.isEmpty() && !p.strFileName.isEmpty())
            p.strSourcePath = b.strSourceDir + p.strFileName;
        p.bPaperType = item->m_bPaperType;
        p.bSeal = item->m_bSeal;
        p.bAuxFlag = item->m_bAuxFlag;
        p.nScanPaperType = item->m_nScanPaperType;
        p.nColorMode = item->m_nColorMode;
        p.nItemType = item->m_nItemType;
        b.pages.push_back(std::move(p));
    }
    return b;
}

}  // namespace fs
