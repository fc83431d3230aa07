/*
 * Keeps the library tree in memory and its folders in step with it. The root owns everything below
 * it through unique pointers, so removing a node destroys its whole branch and leaves raw pointers
 * into it dangling. Node changes go through a check, then the folder on disk, then the model, and
 * last the change handler, which therefore sees the finished tree. Page changes touch only the
 * book's page array: they move no files and do not run the handler.
 */
#include "config/BookTree.h"

#include "config/LibraryFs.h"
#include "config/NodeName.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

CBookTree::CBookTree() = default;
CBookTree::~CBookTree() = default;

void CBookTree::nodesChanged() const {
    if (m_fnNodesChanged)
        m_fnNodesChanged();
}

void CBookTree::tell(const QString& message) const {
    if (m_fnNotify)
        m_fnNotify(message);
    else
        std::fprintf(stderr, "folioscribe: %s\n", message.toLocal8Bit().constData());
}

// Counts the steps up to the root: a book in a category under the root gives 2. The root and a
// null node both give 0.
int CBookTree::NodeDepth(const CBookNode* node) {
    int depth = 0;
    for (const CBookNode* n = node ? node->m_pParent : nullptr; n; n = n->m_pParent)
        ++depth;
    return depth;
}

// The new node would lie one level below its parent, so a parent at depth 63 still accepts it and
// one at 64 does not. Without a parent only the name is checked.
bool CBookTree::nameAccepted(const QString& name, const CBookNode* parent) const {
    if (parent && NodeDepth(parent) + 1 > kMaxNodeDepth) {
        tell(QStringLiteral("\"%1\" cannot be made here: items can lie at most %2 levels deep.")
                 .arg(name)
                 .arg(kMaxNodeDepth));
        return false;
    }
    const fs::NodeNameError e = fs::CheckNodeName(name, parent);
    if (e == fs::NodeNameError::None)
        return true;
    tell(QStringLiteral("\"%1\" cannot be used as a name. %2").arg(name, fs::NodeNameErrorText(e)));
    return false;
}

// Checks neither name nor depth and runs no handler, so callers do that themselves. When a root
// already exists, the new node is destroyed on return and the tree stays as it was.
CBookNode* CBookTree::NewNode(const QString& name, int type, CBookNode* parent,
                              const QString& createTime) {
    auto node = std::make_unique<CBookNode>(name, type, parent, createTime);
    // Taken before the move, which leaves node empty; the heap object itself stays where it is.
    CBookNode* raw = node.get();
    if (!parent) {
        if (m_pRoot)
            return nullptr;  // one root only; the old tree is never dropped silently
        m_pRoot = std::move(node);
    } else {
        parent->m_arrChildren.push_back(std::move(node));
    }
    return raw;
}

CBookNode* CBookTree::AddNode(const QString& name, int type, CBookNode* parent,
                              const QString& createTime) {
    if (!nameAccepted(name, parent))
        return nullptr;
    CBookNode* node = NewNode(name, type, parent, createTime);
    if (node)
        nodesChanged();
    return node;
}

CBookNode* CBookTree::CreateNode(const QString& name, int type, CBookNode* parent,
                                 const QString& createTime) {
    if (!nameAccepted(name, parent))
        return nullptr;
    if (!parent && m_pRoot)
        return nullptr;
    if (parent) {
        // The folder comes before the node, so a refused folder leaves the tree unchanged and the
        // handler does not run. A root node gets no folder here.
        const fs::FolderResult made = CreateNodeDir(name, parent, type);
        if (made != fs::FolderResult::Done) {
            tell(fs::FolderRefusalText(made, GetNodePath(parent, GetRootDir()) + name));
            return nullptr;
        }
    }
    CBookNode* node = NewNode(name, type, parent, createTime);
    if (node)
        nodesChanged();
    return node;
}

// A refused name is not reported to the user, unlike in AddNode and CreateNode; the caller sees
// only false, which also stands for an empty or unchanged name. The depth needs no check because
// the node stays where it is.
bool CBookTree::RenameNode(CBookNode* node, const QString& newName) {
    if (!node || newName.isEmpty() || newName == node->m_strName)
        return false;
    if (fs::CheckNodeName(newName, node->m_pParent, node) != fs::NodeNameError::None)
        return false;
    node->m_strName = newName;
    nodesChanged();
    return true;
}

bool CBookTree::RemoveNode(CBookNode* node, CBookNode* parent, const QString& rootDir,
                           std::uint8_t deleteFolder) {
    if (!node)
        return true;
    // Built while the node is still linked, since the path comes from the names of its ancestors;
    // the messages below use it too.
    const QString folder = GetNodePath(node, rootDir);
    // A folder that is not there (any more) is no failure.
    const auto deleted = [&](bool removeFolder) {
        if (fs::DeleteDirectoryInside(rootDir, folder, removeFolder))
            return true;
        // The trailing slash goes because with it a link would be followed instead of being looked
        // at itself.
        const QFileInfo left(folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder);
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to
        // notice a link that is still there.
        if (!left.exists() && !left.isSymLink())
            return true;
        tell(QStringLiteral("The folder %1 could not be deleted completely. What is left of it "
                            "stays on disk.")
                 .arg(QDir::toNativeSeparators(folder)));
        return false;
    };
    if (node == m_pRoot.get()) {
        // With false the files go but the folders stay. The tree is dropped whatever the outcome.
        const bool gone = !deleteFolder || folder.isEmpty() || deleted(false);
        m_pRoot.reset();
        nodesChanged();
        return gone;
    }
    // Twins of one name (left by older files) share one folder: it stays for the other one.
    const bool folderShared =
        parent && std::any_of(parent->m_arrChildren.begin(), parent->m_arrChildren.end(),
                              [node](const auto& c) {
                                  return c.get() != node && c->m_strName == node->m_strName;
                              });
    if (!parent)
        return true;
    auto& children = parent->m_arrChildren;
    const auto it = std::find_if(children.begin(), children.end(),
                                 [node](const auto& c) { return c.get() == node; });
    // The node must be found under this parent before anything is deleted, so a mismatched pair
    // costs no folder.
    if (it == children.end())
        return true;
    // The deletion stands last in the chain: it runs only when it was asked for, the path is not
    // empty and no twin uses the folder. Skipping it counts as success.
    const bool gone = !deleteFolder || folder.isEmpty() || folderShared || deleted(true);
    // Destroys the node with its sub-nodes and pages; the caller's pointer is invalid from here
    // on.
    children.erase(it);
    nodesChanged();
    return gone;
}

// The handler does not run, so dropping the tree from memory does not trigger a save of an empty
// one.
void CBookTree::DeleteRoot() { m_pRoot.reset(); }

// The root gives 0 even when it has categories, and books inside a book are not counted, only its
// pages.
int CBookTree::GetChildCount(const CBookNode* node) const {
    if (!node)
        return 0;
    if (node->m_nType == NodeType_Book)
        return node->m_arrItems.GetSize();
    if (node->m_nType == NodeType_Category)
        return node->m_arrChildren.GetSize();
    return 0;
}

int CBookTree::GetCategoryCount() const {
    if (!m_pRoot)
        return 0;
    return static_cast<int>(std::count_if(
        m_pRoot->m_arrChildren.begin(), m_pRoot->m_arrChildren.end(),
        [](const auto& c) { return c->m_nType == NodeType_Category; }));
}

QString CBookTree::GetCategoryName(int index) const {
    if (!m_pRoot || index < 0)
        return {};
    // The index counts categories only: a book directly under the root is no category.
    for (const auto& c : m_pRoot->m_arrChildren)
        if (c->m_nType == NodeType_Category && index-- == 0)
            return c->m_strName;
    return {};
}

CPageItem* CBookTree::AddImage(const QString& imagePath, CBookNode* book,
                               const QString& bookName, std::uint8_t paperType,
                               std::uint8_t seal, std::uint8_t auxFlag, int scanPaperType,
                               int colorMode) {
    if (!book)
        return nullptr;
    return InsertImage(imagePath, book, book->m_arrItems.GetSize(), bookName, paperType, seal,
                       auxFlag, scanPaperType, colorMode);
}

CPageItem* CBookTree::InsertImage(const QString& imagePath, CBookNode* book, int index,
                                  const QString& bookName, std::uint8_t paperType,
                                  std::uint8_t seal, std::uint8_t auxFlag, int scanPaperType,
                                  int colorMode) {
    return InsertItem(fs::fileNameOfAnyPath(imagePath), book, index, bookName, paperType, seal,
                      auxFlag, scanPaperType, colorMode, 0, 1);
}

CPageItem* CBookTree::InsertItem(const QString& filePath, CBookNode* book, int index,
                                 const QString& bookName, std::uint8_t paperType,
                                 std::uint8_t seal, std::uint8_t auxFlag, int scanPaperType,
                                 int colorMode, int itemType, int shenFenZhengType) {
    if (!book)
        return nullptr;
    // The record is made before the array is touched, so a refused file name leaves the book
    // unchanged.
    auto page = fs::newPageRecord(filePath);
    if (!page)
        return nullptr;
    page->m_strBookName = bookName;
    page->m_bPaperType = paperType;
    page->m_bSeal = seal;
    page->m_bAuxFlag = auxFlag;
    page->m_nScanPaperType = scanPaperType;
    page->m_nColorMode = colorMode;
    page->m_nItemType = itemType;
    page->m_nShenFenZhengType = shenFenZhengType;
    // Numbered before the insertion, so the new page's default id does not take part in the
    // maximum.
    page->m_nID = GetNextItemNo(book->m_arrItems);
    auto& items = book->m_arrItems;
    // With three pages, index 9 appends at 3 and index -1 inserts at 0.
    const int at = std::clamp(index, 0, items.GetSize());
    CPageItem* raw = page.get();
    items.insert(items.begin() + at, std::move(page));
    return raw;
}

CPageItem* CBookTree::AppendItem(const QString& filePath, CBookNode* book,
                                 const QString& bookName, std::uint8_t paperType,
                                 std::uint8_t seal, std::uint8_t auxFlag, int scanPaperType,
                                 int colorMode, int itemType) {
    if (!book)
        return nullptr;
    return InsertItem(filePath, book, book->m_arrItems.GetSize(), bookName, paperType, seal,
                      auxFlag, scanPaperType, colorMode, itemType, 1);
}

std::unique_ptr<CPageItem> fs::newPageRecord(const QString& path) {
    const QString fileName = fileNameOfAnyPath(path);
    // "." and ".." would make the page's files the book's folders, and so would a page named
    // like one of them (KVThumbnail is its picture's thumbnail folder).
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return nullptr;
    // The whole file name is compared, extension included: "SOURCE" is refused, "Source.jpg" is
    // accepted.
    for (const char* folder : {"Source", "Processed", "KVThumbnail"})
        if (fileName.compare(QLatin1String(folder), Qt::CaseInsensitive) == 0)
            return nullptr;
    auto page = std::make_unique<CPageItem>();
    page->m_strFileName = fileName;
    page->m_strName = splitPageFileName(fileName).name;
    return page;
}

fs::PageFileName fs::splitPageFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0): ".jpg" stays a name without extension.
    if (dot <= 0)
        return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot)};
}

std::unique_ptr<CPageItem> CBookTree::RemoveItemAt(int index, CPtrArray_ex<CPageItem>& items) {
    if (index < 0 || index >= items.GetSize())
        return nullptr;
    auto it = items.begin() + index;
    // Moved out first, so that erase destroys only an empty pointer. The other pages keep their
    // ids.
    std::unique_ptr<CPageItem> page = std::move(*it);
    items.erase(it);
    return page;
}

// Ids need not follow page order or be free of gaps: 0, 2, 1 gives 3. Once the page with the
// largest id is removed, that id can be given out again.
int CBookTree::GetNextItemNo(const CPtrArray_ex<CPageItem>& items) {
    if (items.empty())
        return 0;
    int top = items.front()->m_nID;
    for (const auto& p : items)
        top = std::max(top, p->m_nID);
    return top + 1;
}
