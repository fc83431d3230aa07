/*
 * Shows the library as a tree and carries out selecting, creating, renaming and deleting of its
 * nodes. The nodes belong to the model in CAppConfig and an item holds only a raw pointer to its
 * node, so a new item follows its node and a deleted one leaves the tree before it. A selection
 * change runs through OnTvnSelchanged to OnSelectNode, which fills or empties the page list, page
 * view and toolbars. Menu commands arrive in OnCommand, and an edited label returns through
 * LabelDelegate to OnTvnEndlabeledit. Selection signals are ignored until OnInitDialog has
 * finished.
 */
#include "library/Dlg_tree.h"

#include "app/Dlg_Option.h"
#include "app/Dlg_Waitting.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJobServices.h"
#include "app/WaittingMode.h"
#include "config/AppConfig.h"
#include "config/LibraryFs.h"
#include "config/NodeName.h"
#include "config/TimestampName.h"
#include "library/BookNames.h"
#include "platform/ShellOpen.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The item data role under which InsertNodeItem stores the node's address and NodeOf reads it
// back.
constexpr int kNodeRole = Qt::UserRole + 1;

// The page view lets go of every picture (a book's folder is about to move or go, or the book
// has none).
void emptyPageView() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !main->m_dlgImgPreview.IsCreated())
        return;
    main->m_dlgImgPreview.SetImage_Whole(QString());
    main->m_dlgImgPreview.SetImage_Left(QString());
    main->m_dlgImgPreview.SetImage_Right(QString());
}

}  // namespace

// Label editing: the typed text goes to the panel, never into the item by itself; the panel
// renames the folder and the node first and sets the item's text when that worked.
class CDlg_tree::LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(CDlg_tree* panel, QObject* parent) : QStyledItemDelegate(parent), m_panel(panel) {}

    // The model is left unwritten, so the old label stays when a rename is refused. The panel is
    // the context object of the queued call, so Qt drops the call if the panel is gone by then.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        const QString text = editor->property("text").toString();
        // Handled once the editor has closed: the handler may ask the user.
        QMetaObject::invokeMethod(
            m_panel, [panel = m_panel, text] { panel->OnTvnEndlabeledit(text, false); },
            Qt::QueuedConnection);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A light field on the dark rows shows at once that the label is being edited.
        if (editor)
            editor->setStyleSheet(QStringLiteral(
                "QLineEdit { background: white; color: black; border: 1px solid #2f7dc8;"
                " selection-background-color: #2f7dc8; selection-color: white; }"));
        return editor;
    }
    // Only the height is fixed; the width stays that of the text, which the column needs to size
    // itself to its contents.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(CDlg_tree::kItemHeight);
        return s;
    }

private:
    CDlg_tree* m_panel;
};

// Sets up the widget and its signals but no content; the items come with OnInitDialog, which
// Create calls.
CDlg_tree::CDlg_tree() : ChildPanel(IDD, QSize(270, 500), QColor(0x53, 0x53, 0x53)) {
    // The tree is a member and also a child widget. Members are destroyed before the base class
    // deletes children, so it leaves the parent's list in time and is not deleted twice.
    m_tree.setParent(this);
    m_tree.setObjectName(QStringLiteral("tree%1").arg(IDC_TREE));
    m_tree.setColumnCount(1);
    m_tree.setHeaderHidden(true);
    m_tree.setRootIsDecorated(true);
    m_tree.setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens the label editor; only OnRenameNode does, through editItem.
    m_tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree.setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree.setFrameShape(QFrame::NoFrame);
    m_tree.setUniformRowHeights(true);
    // The column grows with its longest visible label and is not stretched to the view, so long
    // names can be scrolled to instead of being cut off.
    m_tree.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree.header()->setStretchLastSection(false);
    m_pLabelDelegate = new LabelDelegate(this, &m_tree);
    m_tree.setItemDelegate(m_pLabelDelegate);
    setMouseTracking(true);

    QObject::connect(&m_tree, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnTvnSelchanged(); });
    QObject::connect(&m_tree, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& pos) { OnNMRClick(pos); });
}

CDlg_tree::~CDlg_tree() {
    // The nodes the items name may be gone already: no selection work while the items go.
    m_bInitDone = false;
    m_tree.blockSignals(true);
}

// A second call does nothing, so the tree is not filled twice.
void CDlg_tree::Create(QWidget* parent) {
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    OnInitDialog();
}

// Null while there is no main window, so callers have to test the result.
CAppConfig* CDlg_tree::Config() const {
    CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_config : nullptr;
}

QString CDlg_tree::RootDir() const {
    const CAppConfig* config = Config();
    return config ? config->GetOutputDir() : QString();
}

// m_fnNow, when set, replaces the clock, which makes the creation keys of new nodes predictable.
QDateTime CDlg_tree::Now() const { return m_fnNow ? m_fnNow() : QDateTime::currentDateTime(); }

bool CDlg_tree::OnInitDialog() {
    m_font = QFont(QStringLiteral("Tahoma"));
    m_font.setPointSize(11);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    m_tree.setFont(m_font);
    // Dark rows and white text; the selection stays visible when the tree loses the focus.
    QPalette pal = m_tree.palette();
    const QColor back(0x53, 0x53, 0x53);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, back);
        pal.setColor(g, QPalette::Window, back);
        pal.setColor(g, QPalette::Text, Qt::white);
        pal.setColor(g, QPalette::WindowText, Qt::white);
        pal.setColor(g, QPalette::Highlight, QColor(0x2f, 0x7d, 0xc8));
        pal.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    m_tree.setPalette(pal);
    // The classic tree look: dotted lines between the items and boxed plus and minus signs.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        // setStyle does not take ownership, so the style is made a child of the tree and is
        // deleted with it.
        style->setParent(&m_tree);
        m_tree.setStyle(style);
    }
    // Building may select an item, but the signal is ignored while m_bInitDone is false; the
    // direct OnSelectNode call then sets up the panels once.
    BuildTree();
    OnSelectNode();
    m_bInitDone = true;
    return true;
}

// ---- items ------------------------------------------------------------------------------------

CBookNode* CDlg_tree::NodeOf(const QTreeWidgetItem* item) {
    // The address is kept as an integer. A null item gives null, and so does an item without the
    // data, because the missing value reads as 0.
    return item ? reinterpret_cast<CBookNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

// Returns null for a null node, a page or a node without a type: pages are shown in the page list
// and not in the tree. The new item belongs to its parent item or to the tree.
QTreeWidgetItem* CDlg_tree::InsertNodeItem(CBookNode* node, QTreeWidgetItem* parentItem) {
    if (!node || node->m_nType == NodeType_None || node->m_nType == NodeType_Page)
        return nullptr;
    auto* item = new QTreeWidgetItem(QStringList{node->m_strName});
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    // The root's label stays as it is; categories and books are renamed by editing theirs.
    if (node->m_pParent)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (parentItem)
        parentItem->addChild(item);
    else
        m_tree.addTopLevelItem(item);
    return item;
}

// Adds to what the tree already holds, so ClearTree must come before a rebuild, or the root would
// appear twice. Without a root the tree is left alone.
void CDlg_tree::BuildTree() {
    const CAppConfig* config = Config();
    CBookNode* root = config ? config->GetRoot() : nullptr;
    if (!root)
        return;
    const QString lastSel = config->m_settings.m_strlastSelNode;
    QTreeWidgetItem* selected = nullptr;
    // A std::function lets the lambda call itself. A node is inserted before its children, since
    // they need its item as parent; a node without an item takes its whole branch out of the tree.
    std::function<void(CBookNode*, QTreeWidgetItem*)> insert = [&](CBookNode* node,
                                                                  QTreeWidgetItem* parent) {
        QTreeWidgetItem* item = InsertNodeItem(node, parent);
        if (!item)
            return;
        // The creation key identifies the last selected node, because books in different
        // categories may share a name. The first match wins.
        if (!selected && !lastSel.isEmpty() && node->m_strCreateTime == lastSel)
            selected = item;
        for (const auto& child : node->m_arrChildren)
            insert(child.get(), item);
    };
    insert(root, nullptr);
    if (selected) {
        // The parents are opened from the inside out; under a closed one the selected item could
        // not be seen.
        for (QTreeWidgetItem* p = selected->parent(); p; p = p->parent())
            p->setExpanded(true);
        SelectItem(selected);
    }
}

void CDlg_tree::ClearTree() { m_tree.clear(); }

QTreeWidgetItem* CDlg_tree::RootItem() const { return m_tree.topLevelItem(0); }

// Searches depth first and compares addresses, not names. The first call level is the top-level
// items, and a null or unknown node gives null.
QTreeWidgetItem* CDlg_tree::ItemOf(const CBookNode* node) const {
    if (!node)
        return nullptr;
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        if (NodeOf(item) == node)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem* found = find(item->child(i)))
                return found;
        return nullptr;
    };
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = find(m_tree.topLevelItem(i)))
            return found;
    return nullptr;
}

// When this changes the current item, the tree's signal runs OnTvnSelchanged, so callers get the
// panels set up without calling OnSelectNode themselves. A null item clears the current one.
void CDlg_tree::SelectItem(QTreeWidgetItem* item) {
    m_tree.setCurrentItem(item);
    if (item)
        m_tree.scrollToItem(item);
}

int CDlg_tree::GetItemCount() const {
    int count = 0;
    // The iterator takes only a non-const widget; the loop just counts, so the cast changes
    // nothing.
    for (QTreeWidgetItemIterator it(const_cast<CScrollBarTree*>(&m_tree)); *it; ++it)
        ++count;
    return count;
}

CBookNode* CDlg_tree::GetSelectedNode() const {
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    return selected.isEmpty() ? nullptr : NodeOf(selected.first());
}

QString CDlg_tree::GetSelectedItemText() const {
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

QString CDlg_tree::GetSelectedParentText() const {
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    if (selected.isEmpty() || !selected.first()->parent())
        return {};
    return selected.first()->parent()->text(0);
}

// The result ends with a slash, which the two methods below rely on when they append a folder
// name. With nothing selected, a root of "/lib" gives "/lib/"; an empty root gives an empty path.
QString CDlg_tree::GetSelectedNodePath() const {
    const QString root = RootDir();
    if (root.isEmpty())
        return {};
    const CBookNode* node = GetSelectedNode();
    if (!node)
        return root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return CBookTree::GetNodePath(node, root);
}

QString CDlg_tree::GetSourcePath() const {
    const QString folder = GetSelectedNodePath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Source/");
}

QString CDlg_tree::GetProcessedPath() const {
    const QString folder = GetSelectedNodePath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Processed/");
}

// Changes only the label of the root item; the name in the node, which paths are made from, is
// untouched.
void CDlg_tree::UpdateRootItemText() {
    QTreeWidgetItem* root = RootItem();
    const CAppConfig* config = Config();
    if (!root || !config)
        return;
    const QString text = config->m_texts.m_strMainDialog_RootName;
    root->setText(0, text.isEmpty() ? QStringLiteral("Books") : text);
}

// Tests the name as a child of the selected node, not as one of its siblings. Without a selection
// the answer is false.
bool CDlg_tree::IsChildNameUsed(const QString& name) const {
    const CBookNode* node = GetSelectedNode();
    return node && fs::CheckNodeName(name, node) == fs::NodeNameError::Duplicate;
}

// ---- selection --------------------------------------------------------------------------------

void CDlg_tree::OnTvnSelchanged() {
    // Signals sent while the tree is being filled or taken down stop here, when panels or nodes
    // may not be usable.
    if (!m_bInitDone)
        return;
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    // The root takes a shorter way than other nodes: the remembered selection, the page view and
    // the camera panels stay as they are.
    if (item && item == RootItem()) {
        ShowNoBookInPanels();
        if (CVorlenDlg* main = fs::mainWnd()) {
            main->ShowImageToolBar(fs::SW_HIDE);
            main->RepaintBackground(true);
        }
        return;
    }
    OnSelectNode();
}

// Brings the panels in line with the selected node. It is also called directly after a build or a
// rename, when the selection itself has not changed and no signal comes.
void CDlg_tree::OnSelectNode() {
    CVorlenDlg* main = fs::mainWnd();
    CBookNode* node = GetSelectedNode();
    if (!node) {
        ShowNoBookInPanels();
        if (main) {
            if (main->m_dlgFileList.IsCreated())
                main->m_dlgFileList.ShowLoadFilesButton(fs::SW_SHOW);
            main->ShowImageToolBar(fs::SW_HIDE);
            main->RepaintBackground(true);
            main->m_btnStartScan.show();
            main->m_stStartScan.show();
        }
        return;
    }
    // The key that BuildTree looks for the next time; it is noted even when there is no main
    // window to update.
    if (CAppConfig* config = Config())
        config->m_settings.m_strlastSelNode = node->m_strCreateTime;
    if (!main)
        return;
    CDlg_ImgPreview& view = main->m_dlgImgPreview;
    if (view.IsCreated()) {
        // Ends an edit begun on the former page before another page can take its place in the
        // view.
        view.ExitOperatorMode();
        view.HideAllToolbars();
        main->ShowEditToolButtons(fs::SW_HIDE);
    }
    const bool book = node->m_nType == NodeType_Book;
    const bool browse = main->m_bBrowseMode != 0;
    // The page view needs both a book and browse mode, while the camera panels depend on the mode
    // alone: a category in camera mode shows the camera, and in browse mode neither.
    if (view.IsCreated())
        view.ShowWindow(book && browse ? fs::SW_SHOW : fs::SW_HIDE);
    for (fs::ChildPanel* camera : std::initializer_list<fs::ChildPanel*>{
             &main->m_dlgCamera, &main->m_dlgCameraScale, &main->m_dlgCameraSetting})
        if (camera->IsCreated())
            camera->ShowWindow(browse ? fs::SW_HIDE : fs::SW_SHOW);
    if (!book) {
        main->RepaintBackground(true);
        main->ShowImageToolBar(fs::SW_HIDE);
        ShowNoBookInPanels();
        if (view.IsCreated())
            view.ShowCurveToolbar(false);
        return;
    }
    ShowBookInPanels(node);
}

// Takes the book away from the page list, so it is the common way out for the root, a category and
// an empty selection.
void CDlg_tree::ShowNoBookInPanels() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_FileList& list = main->m_dlgFileList;
    list.SetBookNode(nullptr);
    list.RedrawList();
    list.ShowCheckButtons(false);
    list.ShowListButtons(false);
    list.ShowImportExportButtons(fs::SW_HIDE);
}

// The order matters: the list gets the book first, pages without a source file are dropped next,
// and only then is a row selected.
void CDlg_tree::ShowBookInPanels(CBookNode* book) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !book)
        return;
    CDlg_FileList& list = main->m_dlgFileList;
    CDlg_ImgPreview& view = main->m_dlgImgPreview;
    list.SetBookNode(book);
    list.ShowListButtons(true);
    list.SetCheckAllButtonState(true);
    list.SetListScrollPos(book->m_nCurIndex);

    DropPagesWithoutSource(book);
    // The count is read after the dropping: five pages of which two were dropped select row 2, the
    // last one left. An empty list asks for row -1.
    list.SelectRow(list.GetItemCount() - 1);
    list.UpdateListButtons();
    list.UpdateImportExportButtons();
    list.RedrawList();

    const CPageItem* page = list.m_pCurItem;
    // A book without a page clears the pictures of the former book and offers the start of a scan
    // instead.
    if (!page) {
        emptyPageView();
        if (view.IsCreated())
            view.DrawSelFrame(false, false, false);
        main->ShowImageToolBar(fs::SW_HIDE);
        main->m_btnStartScan.show();
        main->m_stStartScan.show();
        main->RepaintBackground(true);
        return;
    }
    // The page list hands the last page to the page view (stored until its views exist).
    list.ShowItemInPreview(list.m_pCurItem);
    g_nLastShownItemId = page->m_nID;
    if (view.IsCreated())
        view.DrawSelFrame(false, true, false);
    // The colour and paper buttons follow the values stored with the shown page, not those of the
    // page before.
    main->SelectColorModeButton(page->m_nColorMode);
    main->UpdateAssistButton(page->m_nScanPaperType);
    main->ShowImageToolBar(fs::SW_SHOWNORMAL);
    main->RepaintBackground(false);
}

// Needs a main window, which the caller has checked, and the book already set in the page list,
// whose rows are walked here. Missing pages are gathered first and dropped only if the whole walk
// met no other error.
void CDlg_tree::DropPagesWithoutSource(CBookNode* book) {
    CVorlenDlg* main = fs::mainWnd();
    CDlg_FileList& list = main->m_dlgFileList;
    const QString folder = CBookTree::GetNodePath(book, RootDir());
    if (folder.isEmpty() || list.GetItemCount() == 0)
        return;
    // A page leaves the list and the book (never its files) only when its source file is known
    // to be absent: not there in a Source folder that is there and can be searched. A folder
    // that cannot be reached (no rights, a disk not mounted, a link to nowhere) leaves the book
    // as it is.
    const QString source = folder + QStringLiteral("Source");
    struct stat st {};
    // Holds 0 for a usable folder and an errno value otherwise; a plain file in its place counts
    // as ENOTDIR. stat follows links, so a link to nowhere fails here and the pages are kept.
    int unreachable = ::stat(QFile::encodeName(source).constData(), &st) != 0 ? errno
                      : S_ISDIR(st.st_mode)                                 ? 0
                                                                            : ENOTDIR;
    std::vector<const CPageItem*> missing;
    for (int i = 0; !unreachable && i < list.GetItemCount(); ++i) {
        const CPageItem* page = list.m_lbFileList.GetItem(i);
        // lstat looks at the entry itself, so a page whose source is a link with a missing target
        // still counts as present.
        if (::lstat(QFile::encodeName(list.GetItemFilePath(page, true, true)).constData(), &st) == 0)
            continue;
        // Only ENOENT shows that the file is absent. Another error, such as EACCES, ends the walk,
        // and the pages gathered so far are kept as well.
        if (errno != ENOENT) {
            unreachable = errno;
            break;
        }
        main->m_log.Log(QStringLiteral("(CDlg_tree::OnSelectNode) the page %1 of %2 leaves the book: "
                                       "its source file is missing")
                            .arg(page->m_strFileName, folder));
        missing.push_back(page);
    }
    if (unreachable) {
        const QString why = QString::fromLocal8Bit(std::strerror(unreachable));
        main->m_log.Log(QStringLiteral("(CDlg_tree::OnSelectNode) %1 cannot be read (%2): the book keeps "
                                       "its pages")
                            .arg(source, why));
        // Once a folder: the book is selected again and again while the disk stays away.
        if (!m_toldUnreachable.contains(source)) {
            // Noted before the message opens, so selecting the book again while it is on screen
            // does not bring up a second one.
            m_toldUnreachable.insert(source);
            const CAppConfig* config = Config();
            fs::askUser(config ? config->m_texts.m_strMessageBox_Warning : QString(),
                        QStringLiteral("The pictures of the book \"%1\" cannot be read: %2 cannot be "
                                       "reached (%3). The book keeps all its pages.")
                            .arg(book->m_strName, QDir::toNativeSeparators(source), why),
                        false, 1, this);
        }
        return;
    }
    // Dropped in one go after the walk; removing rows inside the loop would shift the index and
    // skip pages.
    list.DropItems(missing);
}

// ---- node commands ----------------------------------------------------------------------------

bool CDlg_tree::OnCommand(int id) {
    // The context menu's actions end here. False tells the caller that the id is not one of this
    // panel's commands.
    switch (id) {
    case ID_NEWCATEGORYANDBOOK: OnNewCategoryAndBook(); return true;
    case ID_NEWCHILDNODE: OnNewChildNode(); return true;
    case ID_RENAMENODE: OnRenameNode(); return true;
    case ID_DELETENODE: OnDeleteNode(); return true;
    case ID_OPENFOLDER: OnOpenFolder(); return true;
    case ID_IMPORTFOLDER: OnImportFolder(); return true;
    case ID_OPTION: fs::OpenOptionsDialog(); return true;
    default: return false;
    }
}

// May be called again: an existing root is returned, and its item is added only if the tree has
// none.
CBookNode* CDlg_tree::CreateRootNode() {
    CAppConfig* config = Config();
    if (!config)
        return nullptr;
    if (CBookNode* root = config->GetRoot()) {
        if (!ItemOf(root))
            InsertNodeItem(root, nullptr);
        return root;
    }
    const QString name =
        fs::NodeNameOrDefault(config->m_texts.m_strMainDialog_RootName, QStringLiteral("Books"));
    CBookNode* root = config->CreateNode(name, NodeType_Root, nullptr, fs::NodeCreateKey(Now()));
    if (root)
        InsertNodeItem(root, nullptr);
    return root;
}

// Makes both nodes or neither. It needs the root in the model and in the tree, and returns null
// otherwise.
CBookNode* CDlg_tree::CreateCategoryAndBook(const QString& category, const QString& book) {
    CAppConfig* config = Config();
    CBookNode* root = config ? config->GetRoot() : nullptr;
    QTreeWidgetItem* rootItem = ItemOf(root);
    if (!root || !rootItem)
        return nullptr;
    // The clock is read once for the pair, and the offset 1 sets the book's key apart from the
    // category's, as the key is what finds a node again.
    const QDateTime now = Now();
    CBookNode* cat = config->CreateNode(category, NodeType_Category, root, fs::NodeCreateKey(now));
    if (!cat)
        return nullptr;
    CBookNode* made = config->CreateNode(book, NodeType_Book, cat, fs::NodeCreateKey(now, 1));
    if (!made) {
        // Nothing stays of a half-made pair: the new category goes with its new folder.
        config->RemoveNodeAndFolder(cat, root);
        return nullptr;
    }
    // Items are made only when both nodes exist, so the way back above has no item to remove.
    QTreeWidgetItem* catItem = InsertNodeItem(cat, rootItem);
    QTreeWidgetItem* bookItem = InsertNodeItem(made, catItem);
    rootItem->setExpanded(true);
    catItem->setExpanded(true);
    // Selecting the new book also runs the selection handler, which shows it in the panels.
    SelectItem(bookItem);
    return made;
}

void CDlg_tree::OnNewCategoryAndBook() {
    CAppConfig* config = Config();
    if (!config || !config->GetRoot())
        return;
    const QString root = RootDir();
    const QString category = fs::DefaultCategoryName(config->m_texts, config->GetRoot(), root);
    // The category does not exist yet, so no parent node can be passed for the book's name.
    const QString book = fs::DefaultBookName(config->m_texts, nullptr, root);
    CreateCategoryAndBook(category, book);
}

// Works on the selected item and returns null if nothing is selected or the model refuses the
// node. The item is added after the node, so a refusal leaves the tree unchanged.
CBookNode* CDlg_tree::AddChildNode(const QString& name, bool select) {
    CAppConfig* config = Config();
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    if (!config || selected.isEmpty())
        return nullptr;
    QTreeWidgetItem* parentItem = selected.first();
    CBookNode* parent = NodeOf(parentItem);
    if (!parent)
        return nullptr;
    // The parent decides the type: below the root comes a category, below anything else a book.
    const int type = parent->m_nType == NodeType_Root ? NodeType_Category : NodeType_Book;
    CBookNode* node = config->CreateNode(name, type, parent, fs::NodeCreateKey(Now()));
    if (!node)
        return nullptr;
    QTreeWidgetItem* item = InsertNodeItem(node, parentItem);
    parentItem->setExpanded(true);
    if (select)
        SelectItem(item);
    return node;
}

// The node is made under a default name and selected, because OnRenameNode edits the selected
// item. Escape in the editor therefore leaves the node with its default name.
void CDlg_tree::OnNewChildNode() {
    const CAppConfig* config = Config();
    const CBookNode* selected = GetSelectedNode();
    if (!config || !selected)
        return;
    if (AddChildNode(fs::NewChildName(config->m_texts, selected, RootDir()), true))
        OnRenameNode();
}

// Only opens the editor; the rename itself happens later in OnTvnEndlabeledit. The root's item is
// not editable, so no editor opens for it.
void CDlg_tree::OnRenameNode() {
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    if (!selected.isEmpty())
        m_tree.editItem(selected.first(), 0);
}

void CDlg_tree::TellError(const QString& text) {
    const CAppConfig* config = Config();
    fs::askUser(config ? config->m_texts.m_strMessageBox_Error : QString(), text, false, 1, this);
}

// Renames in a fixed order: checks, folder, node, label. Each failure returns before the label is
// touched, so the tree keeps showing the name in the model. The root, an empty text and an
// unchanged name are ignored without a message.
void CDlg_tree::OnTvnEndlabeledit(const QString& text, bool cancelled) {
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    CAppConfig* config = Config();
    if (selected.isEmpty() || !config || cancelled || text.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    CBookNode* node = NodeOf(item);
    if (!node || !node->m_pParent || text == node->m_strName)
        return;
    const CLanguageTexts& t = config->m_texts;
    const fs::NodeNameError error = fs::CheckNodeName(text, node->m_pParent, node);
    if (error != fs::NodeNameError::None) {
        TellError(t.m_strMessageBox_FailToRename + QStringLiteral("\\n") +
                  fs::NodeNameErrorText(error));
        return;
    }
    const QString root = RootDir();
    // Ends with a slash, so the old and new names can be appended directly; both paths lie in the
    // same parent folder.
    const QString parentFolder = CBookTree::GetNodePath(node->m_pParent, root);
    const QString from = parentFolder + node->m_strName;
    const QString to = parentFolder + text;
    // The pictures are let go before their folder moves; after a successful rename OnSelectNode
    // loads them from the new path.
    emptyPageView();
    // A rename never lands on a folder that is there already (an empty one included).
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        // A link to nowhere ends up here too: exists() follows it and says no, while isSymLink()
        // sees the link itself.
        TellError(t.m_strMessageBox_FailToRename + QStringLiteral("\\n") +
                  fs::FolderRefusalText(fs::FolderResult::Exists, to));
        return;
    }
    if (root.isEmpty() || !fs::MoveDirectoryInside(root, from, to)) {
        TellError(t.m_strMessageBox_FailToRename);
        return;
    }
    if (!config->RenameNode(node, text)) {
        fs::MoveDirectoryInside(root, to, from);  // the model refused: the folder goes back
        TellError(t.m_strMessageBox_FailToRename);
        return;
    }
    // The label is taken from the node and not from the typed text, so it shows what the model
    // stored.
    item->setText(0, node->m_strName);
    // The selection is the same as before, so no signal comes and the panels have to be refreshed
    // by hand.
    OnSelectNode();
}

// Asks first, then lets the panels go of the node, takes the item out, removes node and folder and
// selects a remaining item. Moving the removal further up would leave the page list or the tree
// with a freed node.
void CDlg_tree::OnDeleteNode() {
    CAppConfig* config = Config();
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    if (!config || selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    CBookNode* node = NodeOf(item);
    QTreeWidgetItem* parentItem = item->parent();
    CBookNode* parent = NodeOf(parentItem);
    // The root is not deleted from here: its menu has no such command.
    if (!node || !parent)
        return;
    const CLanguageTexts& t = config->m_texts;
    const QString question = t.m_strMessageBox_RemoveAllImageUnderNode + item->text(0) +
                             QStringLiteral("\\n") + t.m_strMessageBox_Click_Tooltip +
                             QStringLiteral("\\n") + t.m_strMessageBox_CannotRestore;
    if (fs::askUser(t.m_strMessageBox_Warning, question, true, 1, this) == fs::IDCANCEL)
        return;
    emptyPageView();
    // The page list holds a pointer to the book, so it is emptied while the node still exists.
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgFileList.SetBookNode(nullptr);
    // The item leaves the tree before its node is freed: nothing reads a freed node.
    m_tree.blockSignals(true);
    // takeChild passes the ownership to the caller, hence the unique_ptr. It can also move the
    // current item, and with signals on the panels would be set up in the middle of the removal.
    std::unique_ptr<QTreeWidgetItem> gone(parentItem->takeChild(parentItem->indexOfChild(item)));
    m_tree.blockSignals(false);
    config->RemoveNodeAndFolder(node, parent);
    gone.reset();
    ReselectAfterRemoval(parentItem);
}

// takeChild may already have made a neighbour current; that one is kept, and the parent is used
// only if there is none. The handler is called by hand, because setCurrentItem sends nothing for
// an item that is already current.
void CDlg_tree::ReselectAfterRemoval(QTreeWidgetItem* parentItem) {
    QTreeWidgetItem* current = m_tree.currentItem();
    if (!current)
        current = parentItem;
    m_tree.blockSignals(true);
    m_tree.setCurrentItem(current);
    m_tree.blockSignals(false);
    OnTvnSelchanged();
}

// With nothing selected the path is that of the library folder, which is then opened.
void CDlg_tree::OnOpenFolder() {
    const QString folder = GetSelectedNodePath();
    if (!folder.isEmpty())
        fs::showFolderInFileManager(folder);
}

// Does nothing until the import service is set; the menu shows its entry disabled under the same
// condition.
void CDlg_tree::OnImportFolder() {
    if (!fs::WaitJobServices::instance().TreeImportFolder)
        return;
    CDlg_Waitting wait(fs::mainWnd());
    wait.SetWaittingMode(WMode_TreeImportFolder, 1, 1, 0, 0, 0);
    wait.m_nPageWorkers = 0;  // every core
    wait.DoModal();
}

// Takes only the message that cancels a folder import and passes the others to the base class.
qintptr CDlg_tree::OnMessage(const fs::Message& m) {
    if (m.msg == fs::WM_CancelImportFolder) {
        OnCancelImportFolder();
        return 0;
    }
    return ChildPanel::OnMessage(m);
}

// ---- context menu -----------------------------------------------------------------------------

std::vector<int> CDlg_tree::MenuCommands(const CBookNode* node) {
    if (!node)
        return {};
    if (node->m_nType == NodeType_Root)
        return {ID_NEWCATEGORYANDBOOK, ID_OPENFOLDER};
    // A 0 stands for a separator in BuildContextMenu, so it cannot serve as a command id.
    // Categories and books share this list.
    return {ID_NEWCHILDNODE, 0, ID_RENAMENODE, ID_DELETENODE, 0, ID_OPENFOLDER, 0, ID_IMPORTFOLDER};
}

// Returns null for a null node or without a config, and the caller then shows no menu.
std::unique_ptr<QMenu> CDlg_tree::BuildContextMenu(const CBookNode* node) {
    const CAppConfig* config = Config();
    const std::vector<int> commands = MenuCommands(node);
    if (commands.empty() || !config)
        return nullptr;
    const CLanguageTexts& t = config->m_texts;
    // The menu has a parent and an owning pointer; when the pointer deletes it, it removes itself
    // from the parent, so it is not deleted twice.
    auto menu = std::make_unique<QMenu>(this);
    QFont font = m_font;
    font.setPointSize(10);
    menu->setFont(font);
    menu->setStyleSheet(fs::menuStyle());
    for (int id : commands) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        QString text;
        switch (id) {
        case ID_NEWCATEGORYANDBOOK: text = t.m_strTreeMenu_CreateCategory; break;
        case ID_NEWCHILDNODE: text = t.m_strTreeMenu_CreateSubNode; break;
        case ID_RENAMENODE: text = t.m_strTreeMenu_Rename; break;
        case ID_DELETENODE: text = t.m_strTreeMenu_Remove; break;
        case ID_OPENFOLDER: text = t.m_strTreeMenu_OpenInIE; break;
        case ID_IMPORTFOLDER: text = t.m_strTreeMenu_OpenInDir; break;
        default: break;
        }
        QAction* action = menu->addAction(text.trimmed());
        action->setData(id);
        // Offered once the import is wired (the main window does it at start-up).
        if (id == ID_IMPORTFOLDER)
            action->setEnabled(static_cast<bool>(fs::WaitJobServices::instance().TreeImportFolder));
        // The id is captured by value, so each action passes its own command to OnCommand.
        QObject::connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

void CDlg_tree::OnNMRClick(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree.itemAt(pos);
    const CBookNode* node = NodeOf(item);
    if (!node)
        return;
    // The commands work on the selected node, not on the clicked one, so the clicked item has to
    // be selected before the menu opens.
    SelectItem(item);
    // The chosen command runs inside exec. After a delete the node and its item are gone, so
    // neither may be used below this point.
    if (std::unique_ptr<QMenu> menu = BuildContextMenu(node))
        menu->exec(m_tree.viewport()->mapToGlobal(pos));
}

// ---- layout and splitter ----------------------------------------------------------------------

void CDlg_tree::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    OnSize(e->size().width(), e->size().height());
}

void CDlg_tree::OnSize(int cx, int cy) {
    // The strip on the right stays uncovered, so this panel and not the tree gets the mouse there
    // and can be dragged. A panel narrower than the strip gives the tree width 0.
    m_tree.setGeometry(0, 0, std::max(0, cx - kSplitterWidth), cy);
    m_tree.show();
    CVorlenDlg* main = fs::mainWnd();
    // A resize can come before the panel has been created; the neighbouring panels are not laid
    // out then.
    if (!main || !IsCreated())
        return;
    if (main->m_bBrowseMode)
        main->LayoutFolivue();
    else
        main->LayoutCameraPanels();
    main->SetTreeSwitchSkin(cx >= 3);
    // Only a width above 200 is remembered: dragging from 250 down to 150 keeps 250 or the last
    // width above the limit.
    if (cx > 200)
        main->m_nTreeWidth = cx;
}

void CDlg_tree::mouseMoveEvent(QMouseEvent* e) {
    const int x = e->position().toPoint().x();
    // The last 10 pixels count as the border: in a width of 270 it begins at x = 260.
    if (x >= width() - 10) {
        setCursor(Qt::SizeHorCursor);
        m_nHitTest = kHitRightBorder;
    } else if (!g_bTreeSplitterDrag) {
        unsetCursor();
    }
    if (g_bTreeSplitterDrag) {
        // The pointer is converted to the parent's coordinates and the panel's left edge taken
        // off: 310 with the panel at 10 gives a width of 300. The resize then reaches OnSize,
        // which lays out the neighbours. Left of the panel the width stops at 0.
        const int right = mapToParent(e->position().toPoint()).x();
        fs::MoveWindow(*this, QRect(pos(), QSize(std::max(0, right - this->x()), height())));
    }
}

// A left press starts the drag and g_bTreeSplitterDrag keeps it going until the release; other
// buttons go to the base class.
void CDlg_tree::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        ChildPanel::mousePressEvent(e);
        return;
    }
    if (m_nHitTest == kHitRightBorder)
        setCursor(Qt::SizeHorCursor);
    g_bTreeSplitterDrag = 1;
    e->accept();
}

// Releasing any button ends the drag; the width was already applied by the moves.
void CDlg_tree::mouseReleaseEvent(QMouseEvent* e) {
    g_bTreeSplitterDrag = 0;
    e->accept();
}

void CDlg_tree::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape end a label edit in the editor; here they close nothing.
    if (fs::isDialogKey(e)) {
        e->accept();
        return;
    }
    ChildPanel::keyPressEvent(e);
}
