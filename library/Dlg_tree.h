#pragma once
// CDlg_tree: the category and book tree panel at the left of the browse view.
//
// One item per node of the library tree (a root item, categories and books below it), each
// carrying its node. The selected item is the program's current book: selecting one binds the
// page list and the page view to it (ShowBookInPanels, the one place where the tree reaches
// them) and remembers it in the setting lastSelNode. The context menus create categories and
// books, child nodes, rename (by editing the label), delete and show a node's folder in the
// file manager. Model, folders and items change together: a command that is refused changes
// none of them, and the user is told why. The strip at the panel's right edge is the splitter
// that sets the tree column's width.

#include "ui/ChildPanel.h"
#include "ui/ScrollBarTree.h"

#include <QDateTime>
#include <QFont>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAppConfig;
class CBookNode;

namespace fs {
class CWaitJob;
enum class JobOutcome;
}  // namespace fs
class QMenu;
class QTreeWidgetItem;

// The splitter at the panel's right edge is being dragged.
inline std::uint8_t g_bTreeSplitterDrag = 0;
// The folder import is to stop: set by WM_CancelImportFolder, read by the import before each file.
inline std::atomic<std::uint8_t> g_bCancelImportFolder{0};

class CDlg_tree : public fs::ChildPanel {
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_TREE = 1025;
    // Commands of the context menus.
    static constexpr int ID_OPTION = 1040;
    static constexpr int ID_NEWCATEGORYANDBOOK = 1041;
    static constexpr int ID_RENAMENODE = 1043;
    static constexpr int ID_DELETENODE = 1044;
    static constexpr int ID_OPENFOLDER = 1045;
    static constexpr int ID_NEWCHILDNODE = 1058;
    static constexpr int ID_IMPORTFOLDER = 1109;
    static constexpr int kItemHeight = 28;
    static constexpr int kHitRightBorder = 11;
    static constexpr int kSplitterWidth = 3;  // the strip right of the tree control

    CDlg_tree();
    ~CDlg_tree() override;

    // Creates the panel's window under parent (hidden) and builds the tree from the model.
    void Create(QWidget* parent);
    bool OnInitDialog();

    // ---- what other panels and jobs ask ----
    int GetItemCount() const;
    // The node of the selected item; null when nothing is selected.
    CBookNode* GetSelectedNode() const;
    QString GetSelectedItemText() const;
    QString GetSelectedParentText() const;
    // The selected node's folder followed by "Source/" or "Processed/"; empty without a library
    // folder.
    QString GetSourcePath() const;
    QString GetProcessedPath() const;
    // The selected node's folder; the library folder followed by '/' when nothing is selected.
    QString GetSelectedNodePath() const;
    // Callers tell the tree after page changes; the items show node names only, so nothing
    // changes.
    void UpdateSelectedItemText() {}
    // The root item shows the language's name for it ("Books" when there is none); the root
    // node keeps its name.
    void UpdateRootItemText();
    // The selection work for the selected item (also after a rename and at start-up).
    void OnSelectNode();
    // A node named `name` under the selected node (a category under the root, a book under
    // anything else) with its folder, and its item; selected when `select` is set. Null, with
    // the user told why, when the name or the folder is refused.
    CBookNode* AddChildNode(const QString& name, bool select);
    // Whether a child of the selected node has the name (compared as the name check does).
    bool IsChildNameUsed(const QString& name) const;

    // ---- items ----
    void BuildTree();
    // Drops every item, and with them the selection (the page list is unbound).
    void ClearTree();
    QTreeWidgetItem* InsertNodeItem(CBookNode* node, QTreeWidgetItem* parentItem);
    QTreeWidgetItem* ItemOf(const CBookNode* node) const;
    QTreeWidgetItem* RootItem() const;
    static CBookNode* NodeOf(const QTreeWidgetItem* item);
    void SelectItem(QTreeWidgetItem* item);
    // The root node, named by the language (the top item); null when it is refused.
    CBookNode* CreateRootNode();
    // A category under the root node and a book in it, with their folders and items; the book
    // is selected and the items expanded. The book's key carries the category's milliseconds
    // plus one. Null, with nothing made, when either is refused.
    CBookNode* CreateCategoryAndBook(const QString& category, const QString& book);

    // ---- commands and notifications ----
    bool OnCommand(int id);
    void OnNewCategoryAndBook();
    void OnNewChildNode();
    void OnRenameNode();
    void OnDeleteNode();
    void OnOpenFolder();
    void OnImportFolder();
    // The folder import (the wait dialog's job): a folder chosen by the user becomes a new book
    // under the selected node, named after the folder, its files the book's pages in name order.
    // Only a flat folder outside the library is taken. Files that are no readable picture are left
    // out and counted; a cancel keeps the pages filed so far. Config.xml is saved at the end.
    fs::JobOutcome ImportFolder(fs::CWaitJob& job);
    void OnCancelImportFolder() { g_bCancelImportFolder = 1; }
    void OnTvnSelchanged();
    // The end of a label edit on the selected item: the typed text, or cancelled.
    void OnTvnEndlabeledit(const QString& text, bool cancelled);
    // A right click at pos (tree coordinates): the item there is selected and its menu opens.
    void OnNMRClick(const QPoint& pos);
    // The commands of a node's context menu, 0 for a separator; none for no node.
    static std::vector<int> MenuCommands(const CBookNode* node);
    std::unique_ptr<QMenu> BuildContextMenu(const CBookNode* node);

    void OnSize(int cx, int cy);

    CScrollBarTree m_tree;
    QFont m_font;
    int m_nHitTest = 0;
    bool m_bInitDone = false;
    // The local time the creation keys are made of (tests set their own).
    std::function<QDateTime()> m_fnNow;

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CAppConfig* Config() const;
    QString RootDir() const;
    QDateTime Now() const;
    // The page list and the page view follow the selected book, or show no book: the only
    // place where the tree reaches them.
    void ShowBookInPanels(CBookNode* book);
    void ShowNoBookInPanels();
    // Takes the pages whose source file is known to be absent out of the bound book (their
    // files stay); a Source folder that cannot be reached leaves every page, and the user is
    // told once which folder it is.
    void DropPagesWithoutSource(CBookNode* book);
    // The selection moved off the current item for a reason the tree did not cause.
    void ReselectAfterRemoval(QTreeWidgetItem* parentItem);
    // A message box from the panel: the error title, the text, OK alone.
    void TellError(const QString& text);

    class LabelDelegate;
    LabelDelegate* m_pLabelDelegate = nullptr;  // owned by m_tree
    QSet<QString> m_toldUnreachable;  // Source folders the user was told could not be read
};
