#pragma once
// The library tree: one root node, categories and books below it, the pages of each book; its
// folders on disk and its Node elements in Config.xml.
//
// Folders: the folder of a node is the library root, then the names of the nodes from the root
// node down to the node, each followed by '/'. A book folder holds Source and Processed, each
// with a KVThumbnail folder. A page's file lies in its book's Source folder under the page's bare
// file name. Folders are made and deleted by one rule: strictly inside the library root, never
// through a symbolic link. A node whose name or folder is refused is not made, and the user is
// told why through the notifier.

#include "config/BookNode.h"
#include "config/LibraryFs.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CXmlDoc;

// The page elements of each node as written by the last save, reused while the node's pages are
// unchanged: a save then builds the text of what changed, not of the whole library.
class CTreeTextCache {
public:
    // What a page element says.
    struct PageKey {
        QString fileName;
        int seal = 0, paperType = 0, scanPaperType = 0, colorMode = 0, itemType = 0, shenFenZhengType = 0;
        bool operator==(const PageKey&) const = default;
    };
    struct Pages {
        std::vector<PageKey> keys;
        QString text;
        unsigned pass = 0;
    };
    std::unordered_map<const CBookNode*, Pages> m_nodes;
    QString m_strLineBreak;
    qsizetype m_nLastSize = 0;
    unsigned m_nPass = 0;
};

class CBookTree {
public:
    CBookTree();
    ~CBookTree();
    CBookTree(const CBookTree&) = delete;
    CBookTree& operator=(const CBookTree&) = delete;

    // Where the library root comes from (the configuration object passes its OutputDir).
    void SetRootDirSource(std::function<QString()> source) { m_fnRootDir = std::move(source); }
    // Runs after a node was created, renamed or removed through this class (the configuration
    // object saves Config.xml there). Not run while a tree is loaded.
    void SetNodesChangedHandler(std::function<void()> handler) {
        m_fnNodesChanged = std::move(handler);
    }
    // Tells the user why a node was refused or which folder was left behind (the message box
    // lives elsewhere; without a notifier the message goes to stderr).
    void SetNotifier(std::function<void(const QString& message)> notifier) {
        m_fnNotify = std::move(notifier);
    }

    CBookNode* GetRoot() const { return m_pRoot.get(); }

    // How deep nodes may lie below the root node (the root is at 0, its categories at 1). A
    // library is category, book and a few books inside books: Config.xml nested deeper is no
    // library of ours and is refused whole, and no node is made deeper.
    static constexpr int kMaxNodeDepth = 64;
    // The depth of a node: the number of its ancestors.
    static int NodeDepth(const CBookNode* node);

    // Creates a node; without parent it becomes the root (refused while a root exists),
    // otherwise it is appended to the parent's children. No name check, no folder.
    CBookNode* NewNode(const QString& name, int type, CBookNode* parent,
                       const QString& createTime);
    // NewNode after the name check; no folder is made. Null when the name is refused (the user
    // is told why).
    CBookNode* AddNode(const QString& name, int type, CBookNode* parent,
                       const QString& createTime);
    // The node's folder (a book's with its four folders), then NewNode. The folder must not
    // exist yet; its parents are made as needed. Null, with the user told why, when the name or
    // the folder is refused; nothing is left on disk then.
    CBookNode* CreateNode(const QString& name, int type, CBookNode* parent,
                          const QString& createTime);
    // The node's name becomes newName when it passes the name check; the folder keeps its name
    // (the caller moves it first). False when nothing changed.
    bool RenameNode(CBookNode* node, const QString& newName);
    // Removes exactly `node` (by identity) with everything below it from `parent`; with
    // deleteFolder its folder goes too (for the root node only the files below its folder),
    // unless a sibling of the same name shares it. Folder deletion acts strictly inside rootDir
    // and never follows a symbolic link. The node leaves the model even when its folder could
    // not be deleted; the user is then told which folder is left, and the result is false.
    bool RemoveNode(CBookNode* node, CBookNode* parent, const QString& rootDir,
                    std::uint8_t deleteFolder);
    // Destroys the whole tree in memory; file and folders are untouched.
    void DeleteRoot();

    // Pages of a book, sub-nodes of a category, 0 otherwise.
    int GetChildCount(const CBookNode* node) const;
    int GetCategoryCount() const;
    // The name of the index-th category under the root; empty when there is none.
    QString GetCategoryName(int index) const;

    // Pages. A page keeps the bare file name of imagePath; the index is clamped to 0..count.
    // Each returns the new page, or null when nothing was added (no book, no file name).
    CPageItem* AddImage(const QString& imagePath, CBookNode* book, const QString& bookName,
                        std::uint8_t paperType, std::uint8_t seal, std::uint8_t auxFlag,
                        int scanPaperType, int colorMode);
    CPageItem* InsertImage(const QString& imagePath, CBookNode* book, int index,
                           const QString& bookName, std::uint8_t paperType, std::uint8_t seal,
                           std::uint8_t auxFlag, int scanPaperType, int colorMode);
    CPageItem* InsertItem(const QString& filePath, CBookNode* book, int index,
                          const QString& bookName, std::uint8_t paperType, std::uint8_t seal,
                          std::uint8_t auxFlag, int scanPaperType, int colorMode, int itemType,
                          int shenFenZhengType);
    CPageItem* AppendItem(const QString& filePath, CBookNode* book, const QString& bookName,
                          std::uint8_t paperType, std::uint8_t seal, std::uint8_t auxFlag,
                          int scanPaperType, int colorMode, int itemType);
    // Takes the entry out of the array without destroying it: the caller owns it.
    static std::unique_ptr<CPageItem> RemoveItemAt(int index, CPtrArray_ex<CPageItem>& items);
    // 0 for an empty array, else 1 + the largest id in it.
    static int GetNextItemNo(const CPtrArray_ex<CPageItem>& items);

    // Config.xml. LoadTree reads the first top-level Node of type 0 of the file's root element;
    // it returns whether the file could be read, false also for nodes nested deeper than
    // kMaxNodeDepth (the tree then stays empty). SaveTree replaces the root element's Node
    // children with the tree (atomically); ClearTreeInFile removes them. Both return whether
    // the file was written.
    bool LoadTree(const QString& path);
    bool SaveTree();
    bool ClearTreeInFile();
    QString GetTreeFile() const { return m_strTreeFile; }

    // Folders and thumbnails.
    // The node's folder under rootDir, ending with '/'; a null node gives rootDir unchanged; an
    // empty rootDir gives an empty path (never one from the file-system root).
    static QString GetNodePath(const CBookNode* node, const QString& rootDir);
    QString GetRootDir() const;
    // Creates the folder of a node about to be added under parent (nothing without parent),
    // which must not exist yet; for a book also its four folders.
    fs::FolderResult CreateNodeDir(const QString& name, const CBookNode* parent, int type) const;
    static void CreateBookDirs(const QString& bookDir);
    // The book's Source folder and the file name of imagePath; empty when the book has no folder.
    QString GetSourceFilePath(const QString& imagePath, const CBookNode* book) const;
    static bool CreateThumbnail(const QString& imagePath);
    // Writes the image's thumbnail (200 pixels on the longer side) into KVThumbnail beside it,
    // in the format its extension names. False when nothing was written.
    static bool SaveThumbnail(const QString& imagePath);
    // The image writer format for a file extension (bmp, jpg, jpeg, tif, tiff, png; any case,
    // blanks around it ignored). False when there is none; `format` is then untouched.
    static bool GetEncoderClsid(const QString& extension, QByteArray* format);
    // Deletes every file below folder and, with removeFolder, the folders too; strictly inside
    // the library root, never through a symbolic link (a link is removed, its target stays).
    bool DeleteDirectory(const QString& folder, bool removeFolder) const;

protected:
    // LoadTree and SaveTree on a document the caller loaded and entered at its root element (the
    // configuration object reads and writes Config.xml once for the tree and the settings).
    // Reading takes the tree of the file at `path`; false, with no tree taken and the file not
    // remembered, when its nodes are nested too deep. Writing needs a root and leaves the saving.
    bool readTreeFrom(CXmlDoc& doc, const QString& path);
    void writeTreeTo(CXmlDoc& doc) const;
    // Appends the Node elements writeTreeTo adds, as text with this line break after each
    // element; the pages of nodes unchanged since the cache's last use are taken from it.
    void appendTreeText(QString& out, QStringView lineBreak, CTreeTextCache& cache) const;
    static void removeTreeFrom(CXmlDoc& doc);

    std::unique_ptr<CBookNode> m_pRoot;
    QString m_strTreeFile;

    void tell(const QString& message) const;

private:
    void nodesChanged() const;
    // The name and depth checks of a new node, with the user told why it was refused.
    bool nameAccepted(const QString& name, const CBookNode* parent) const;

    std::function<QString()> m_fnRootDir;
    std::function<void()> m_fnNodesChanged;
    std::function<void(const QString&)> m_fnNotify;
};

namespace fs {

// The folders of a book, parents first.
inline const QStringList& bookFolders() {
    static const QStringList folders = {QStringLiteral("Source"), QStringLiteral("Source/KVThumbnail"),
                                        QStringLiteral("Processed"),
                                        QStringLiteral("Processed/KVThumbnail")};
    return folders;
}

// The size of a page's thumbnail: 200 pixels on the longer side, the other side in
// proportion (cut to whole pixels, at least one). Empty for an empty image.
QSize thumbnailSize(QSize image);

// What the user is told when a node's folder could not be made.
QString FolderRefusalText(FolderResult result, const QString& folder);

// A page's bare file name split into the name all its files share and the extension: "a.b.jpg"
// gives "a.b" and ".jpg"; a file name without a dot (or with its only dot in front) is all name
// and no extension, so that no page file is ever named by an empty name.
struct PageFileName {
    QString name;
    QString extension;  // with its dot, or empty
};
PageFileName splitPageFileName(const QString& fileName);

// A page record for the file at path: its bare file name (after the last '/' or '\') and its
// name (splitPageFileName). Null when path ends in no name, in "." or "..", or in the name of
// one of a book's folders (Source, Processed, KVThumbnail; any case).
std::unique_ptr<CPageItem> newPageRecord(const QString& path);

}  // namespace fs
