/*
 * Two check box dialogs on one frame: the base class builds the window and runs the steps, and the
 * derived classes fill the tree and read it back. DoModal calls OnInitDialog, which empties the
 * tree and calls FillTree; Confirm calls OnConfirm and then ends the dialog. Each row carries the
 * identity of its page or node as item data, by which OnConfirm finds the object again. The model
 * changes only in OnConfirm, so the book or the library nodes have to stay alive while the dialog
 * is open.
 */
#include "output/Dlg_ExportChoice.h"

#include "config/BookNode.h"
#include "config/BookTree.h"
#include "platform/WinCompat.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QHeaderView>

namespace {

// Covers a language file without the text, so that a title or a button is not left blank.
QString orDefault(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The tree on the dark frame, its check boxes drawn with the program's check box pictures.
QString treeStyle() {
    // The quotes let the picture's path contain spaces or brackets. The three paths go into one
    // arg() call, which fills all places at once, so a percent sign in one path is not taken for
    // the next place.
    const auto url = [](const QString& file) { return QStringLiteral("url(\"%1\")").arg(file); };
    return QStringLiteral(
               "QTreeWidget { color: #ffffff; background-color: #3c3c3c; border: 1px solid #707070;"
               " selection-background-color: #2a8f4c; outline: none; }"
               "QTreeWidget::item { padding: 3px 2px; }"
               "QTreeWidget::indicator { width: 16px; height: 16px; }"
               "QTreeWidget::indicator:unchecked { image: %1; }"
               "QTreeWidget::indicator:unchecked:hover { image: %2; }"
               "QTreeWidget::indicator:checked { image: %3; }")
        .arg(url(fs::skinFile(u"CheckBox\\normal.png")), url(fs::skinFile(u"CheckBox\\hover.png")),
             url(fs::skinFile(u"CheckBox\\Normal_Selected.png")));
}

}  // namespace

// The tree is not filled here, because FillTree is virtual and the derived part does not exist yet
// while the base is constructed.
CDlg_ExportChoice::CDlg_ExportChoice(QWidget* parent, const QString& title, const QString& confirm,
                                     const QString& cancel)
    : CSkinnedDialog(parent, true), m_strTitle(title) {
    setFixedSize(fs::dluX(262), fs::dluY(262));
    setStyleSheet(fs::plainButtonStyle() + treeStyle());
    m_stTitle.setGeometry(fs::dluRect(9, 0, 180, 17));
    m_stTitle.setAttribute(Qt::WA_TransparentForMouseEvents);
    // Relies on the fixed size set above, as width() is read here.
    m_btnClose.setGeometry(width() - 40, 0, 40, 25);
    m_tree.setGeometry(fs::dluRect(10, 26, 242, 180));
    m_tree.setHeaderHidden(true);
    m_tree.header()->setStretchLastSection(true);
    m_btnConfirm.setGeometry(fs::dluRect(50, 213, 70, 20));
    m_btnCancel.setGeometry(fs::dluRect(142, 213, 70, 20));
    m_btnConfirm.setText(confirm);
    m_btnCancel.setText(cancel);
    // Keeps Enter from pressing one of the buttons by itself, which QDialog does with auto-default
    // ones.
    for (QPushButton* b : {&m_btnConfirm, &m_btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The check boxes are applied before done(), so the choice is complete when DoModal returns
    // IDOK.
    connect(&m_btnConfirm, &QPushButton::clicked, this, [this] {
        OnConfirm();
        done(fs::IDOK);
    });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { done(fs::IDCANCEL); });
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
}

int CDlg_ExportChoice::DoModal() {
    OnInitDialog();
    return exec();
}

// The background comes first, since the close button and the title are then given its address.
void CDlg_ExportChoice::OnInitDialog() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, 33, 1, 31);
    fs::setCloseSkin(m_btnClose);
    m_stTitle.SetText(m_strTitle);
    m_stTitle.SetTextAlign(fs::DT_LEFT);
    m_stTitle.SetTextColor(0xFFFFFF);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{&m_btnClose, &m_stTitle})
        c->SetParentBkDC(&m_memDC);
    // Without this, opening the same dialog a second time would list every row twice.
    m_tree.clear();
    FillTree();
    m_tree.expandAll();
}

// ---- pages ---------------------------------------------------------------------------------

CDlg_ExportPart::CDlg_ExportPart(QWidget* parent, CBookNode* book, const CLanguageTexts& texts)
    : CDlg_ExportChoice(parent, orDefault(texts.m_strExportSetting_Export, "Export"),
                        orDefault(texts.m_strSetting_ButtonConfirm, "Confirm"),
                        orDefault(texts.m_strWizard_ButtonCancel, "Cancel")),
      m_pBook(book) {}

// Lists the pages in book order with a number counted from 1 that is for display only; the page's
// m_nID is what OnConfirm goes by. A missing book leaves the list empty.
void CDlg_ExportPart::FillTree() {
    if (!m_pBook)
        return;
    int row = 1;
    for (const auto& page : m_pBook->m_arrItems) {
        auto* item = new QTreeWidgetItem(&m_tree);
        item->setText(0, QStringLiteral("%1   %2").arg(row++).arg(page->m_strFileName));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box starts from the page's present mark, so confirming without a click changes
        // nothing.
        item->setCheckState(0, page->m_bChecked ? Qt::Checked : Qt::Unchecked);
        item->setData(0, Qt::UserRole, page->m_nID);
    }
}

// Pages are matched by m_nID and not by position, so a page removed or moved while the dialog was
// open cannot pass its mark to another. A page that has no row keeps its mark.
void CDlg_ExportPart::OnConfirm() {
    if (!m_pBook)
        return;
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_tree.topLevelItem(i);
        const int id = item->data(0, Qt::UserRole).toInt();
        for (const auto& page : m_pBook->m_arrItems)
            if (page->m_nID == id)
                page->m_bChecked = item->checkState(0) == Qt::Checked ? 1 : 0;
    }
}

// ---- books ---------------------------------------------------------------------------------

namespace {

// A role of its own, apart from Qt::UserRole, which holds the page number in the other dialog.
constexpr int kNodeRole = Qt::UserRole + 1;

// Adds the children of a node and then, by recursion, theirs, so the node passed first has no row
// itself. A null parent means the top level of the tree.
void addNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const CBookNode* node) {
    for (const auto& child : node->m_arrChildren) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, child->m_strName);
        // The row keeps the node's address as a number and does not own the node; OnConfirm turns
        // it back into a pointer.
        item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
        if (child->m_nType == NodeType_Book) {
            // A box is drawn only for an item that has a check state, so books get both the flag
            // and a state.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, child->m_bExportChecked ? Qt::Checked : Qt::Unchecked);
        } else {
            // Items are user-checkable by default, so the flag is taken away from everything that
            // is not a book.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        addNodes(item, tree, child.get());
    }
}

}  // namespace

CDlg_ExportBooks::CDlg_ExportBooks(QWidget* parent, CBookNode* root, const QString& libraryDir,
                                   const CLanguageTexts& texts)
    : CDlg_ExportChoice(parent, orDefault(texts.m_strTooltip_ExportPart, "Export"),
                        orDefault(texts.m_strSetting_ButtonConfirm, "Confirm"),
                        orDefault(texts.m_strWizard_ButtonCancel, "Cancel")),
      m_pRoot(root),
      m_strLibraryDir(libraryDir) {}

void CDlg_ExportBooks::FillTree() {
    if (m_pRoot)
        addNodes(nullptr, &m_tree, m_pRoot);
}

// Walks the rows with a stack of its own, each entry carrying the names of the nodes above it. The
// marks of all books are stored, cleared ones too, while only checked books are added to m_chosen.
void CDlg_ExportBooks::OnConfirm() {
    // A second Confirm would otherwise add to the books of the first.
    m_chosen.clear();
    // Depth first, in tree order: the order of the books in the library.
    std::vector<std::pair<QTreeWidgetItem*, QStringList>> stack;
    // Pushed last to first, because the stack gives back the newest entry first. With A (children
    // A1 and A2) and B, the order of visits is A, A1, A2, B.
    for (int i = m_tree.topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back({m_tree.topLevelItem(i), {}});
    while (!stack.empty()) {
        // The entry is copied before pop_back() destroys it.
        auto [item, names] = stack.back();
        stack.pop_back();
        auto* node = reinterpret_cast<CBookNode*>(item->data(0, kNodeRole).value<quintptr>());
        // The path grows by this node's own name, and every child gets its own copy, so a book in
        // one branch does not see names from another.
        names << node->m_strName;
        if (node->m_nType == NodeType_Book) {
            node->m_bExportChecked = item->checkState(0) == Qt::Checked ? 1 : 0;
            if (node->m_bExportChecked) {
                // A book without a snapshot is left out of the result, though its mark has been
                // stored.
                if (auto book = fs::SnapshotBook(node, m_strLibraryDir))
                    m_chosen.push_back({fs::bookRelativePath(names), std::move(*book)});
            }
        }
        // Children are visited under books as well as under folders.
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back({item->child(i), names});
    }
}
