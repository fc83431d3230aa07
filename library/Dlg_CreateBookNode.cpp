/*
 * Runs the modal wizard that makes a category with a book in it, or only a book under the category
 * selected in the tree. DoModal lets OnInitDialog read the tree into m_state and fill the fields
 * to match; the Create button later acts on that stored state, not on a fresh look at the tree.
 * The dialog closes with IDOK only after the nodes were made, so a failed attempt leaves it open
 * with the typed names.
 */
#include "library/Dlg_CreateBookNode.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "library/BookNames.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QTreeWidgetItem>

namespace {

// Null while there is no main window; the callers then fall back to default texts and base names,
// or refuse to create.
CAppConfig* config() {
    CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_config : nullptr;
}

CDlg_tree* treePanel() {
    CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_dlgTree : nullptr;
}

}  // namespace

CDlg_CreateBookNode::CDlg_CreateBookNode() : WizardFrame(QSize(480, 300)) {
    m_picLogo.setGeometry(10, 7, 20, 20);
    m_stTitle.setGeometry(36, 0, width() / 2, 35);
    const int labelW = 130;
    // With a width of 480 the fields start at 22 + 130 + 8 = 160 and are 480 - 160 - 22 = 298
    // wide, which leaves the same margin of 22 on both sides.
    const int editX = 22 + labelW + 8;
    const int editW = width() - editX - 22;
    m_stCategory.setGeometry(22, 120, labelW, 30);
    m_editCategory.setGeometry(editX, 120, editW, 30);
    m_stBook.setGeometry(22, 162, labelW, 30);
    m_editBook.setGeometry(editX, 162, editW, 30);
    m_stNum.setGeometry(22, 204, labelW, 30);
    m_spinNum.setGeometry(editX, 204, 80, 30);
    m_spinNum.setRange(1, 100);
    m_spinNum.setValue(1);
    // The buttons stand above the background's bottom band (31 pixels).
    m_btnCreate.setGeometry(width() / 2 - 140, height() - 72, 120, 34);
    m_btnCancel.setGeometry(width() / 2 + 20, height() - 72, 120, 34);
    // In a Qt dialog Enter would press an auto-default button; with both flags off, Enter in a
    // name field creates nothing.
    for (QPushButton* b : {&m_btnCreate, &m_btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Mouse events on the labels go through to the frame beneath them.
    for (QWidget* w : std::initializer_list<QWidget*>{&m_stCategory, &m_stBook, &m_stNum})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_btnCreate, &QPushButton::clicked, this, [this] { OnBnClickedCreate(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

int CDlg_CreateBookNode::DoModal() {
    // Done at each start, so texts, state and proposed names follow the tree as it is now.
    OnInitDialog();
    return exec();
}

CDlg_CreateBookNode::TreeState CDlg_CreateBookNode::CurrentTreeState() {
    const CDlg_tree* tree = treePanel();
    if (!tree || tree->GetItemCount() <= 0)
        return TreeState::NoItem;
    const CBookNode* node = tree->GetSelectedNode();
    if (!node)
        return TreeState::NothingSelected;
    if (node->m_nType == NodeType_Category)
        return TreeState::CategorySelected;
    if (node->m_nType == NodeType_Root)
        return TreeState::RootSelected;
    // Any other node type, such as a book, counts as nothing selected, so the wizard then offers a
    // new category as well.
    return TreeState::NothingSelected;
}

void CDlg_CreateBookNode::OnInitDialog() {
    const CAppConfig* c = config();
    const CLanguageTexts texts = c ? c->m_texts : CLanguageTexts();
    m_state = CurrentTreeState();
    const CDlg_tree* tree = treePanel();
    const CBookNode* selected = tree ? tree->GetSelectedNode() : nullptr;
    switch (m_state) {
    case TreeState::NoItem: m_strTooltip = texts.m_strWizard_WizardTooltip_Welcome; break;
    case TreeState::NothingSelected: m_strTooltip = texts.m_strWizard_WizardTooltip_Default; break;
    case TreeState::RootSelected: m_strTooltip = texts.m_strWizard_WizardTooltip_Root; break;
    case TreeState::CategorySelected: m_strTooltip = texts.m_strWizard_WizardTooltip_Category; break;
    }
    const CVorlenDlg* main = fs::mainWnd();
    InitFrame(texts.m_strWizard_Caption, QStringLiteral("Create wizard"),
              main ? main->TranslateText(m_strTooltip) : m_strTooltip);
    m_picLogo.SetImage(fs::skinFile(u"logo.ico"));
    const auto label = [](FStatic& s, const QString& text, const char* fallback) {
        s.SetText(text.isEmpty() ? QString::fromLatin1(fallback) : text);
        s.SetTextAlign(fs::DT_LEFT);
        s.SetTextColor(0xFFFFFF);
        s.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    };
    label(m_stCategory, texts.m_strWizard_LabelCategoryName, "CategoryName");
    label(m_stBook, texts.m_strWizard_LabelBookName, "BookName");
    label(m_stNum, texts.m_strWizard_Num, "Num");
    ShareBackground({&m_picLogo, &m_stCategory, &m_stBook, &m_stNum});
    m_btnCreate.setText(texts.m_strWizard_ButtonCreate.isEmpty() ? QStringLiteral("Confirm")
                                                                 : texts.m_strWizard_ButtonCreate);
    m_btnCancel.setText(texts.m_strWizard_ButtonCancel.isEmpty() ? QStringLiteral("Cancel")
                                                                 : texts.m_strWizard_ButtonCancel);
    ShowNumberControls(false);

    // This state is set only when the tree and a selected node exist, so both pointers can be used
    // here without a test.
    if (m_state == TreeState::CategorySelected) {
        m_editCategory.setText(tree->GetSelectedItemText());
        // Locked because the book goes under the selected category, whatever this field says.
        m_editCategory.setEnabled(false);
        m_editBook.setText(GetDefaultBookName(selected));
    } else {
        m_editCategory.setText(GetDefaultCategoryName());
        // The book's category does not exist yet, so there are no siblings or folder to compare
        // with and null is passed.
        m_editBook.setText(GetDefaultBookName(nullptr));
    }
    m_btnCreate.setFocus();
}

void CDlg_CreateBookNode::ShowNumberControls(bool show) {
    m_stNum.setVisible(show);
    m_spinNum.setVisible(show);
}

QString CDlg_CreateBookNode::GetDefaultCategoryName() {
    const CAppConfig* c = config();
    if (!c)
        return fs::DefaultCategoryBase(CLanguageTexts());
    return fs::DefaultCategoryName(c->m_texts, c->GetRoot(), c->GetOutputDir());
}

QString CDlg_CreateBookNode::GetDefaultBookName(const CBookNode* node) {
    const CAppConfig* c = config();
    if (!c)
        return fs::DefaultBookBase(CLanguageTexts());
    return fs::DefaultBookName(c->m_texts, node, c->GetOutputDir());
}

bool CDlg_CreateBookNode::IsCategoryNameUsed(const QString& name) {
    const CAppConfig* c = config();
    if (!c)
        return false;
    // The comparison is exact, so names that differ only in case count as different.
    for (int i = 0; i < c->GetCategoryCount(); ++i)
        if (c->GetCategoryName(i) == name)
            return true;
    return false;
}

bool CDlg_CreateBookNode::CreateCategoryAndBook(bool newRoot) {
    CDlg_tree* tree = treePanel();
    CAppConfig* c = config();
    if (!tree || !c)
        return false;
    // Noted before CreateRootNode, since afterwards a root made here looks like one that was
    // there.
    const bool hadRoot = c->GetRoot() != nullptr;
    if (newRoot && !tree->CreateRootNode())
        return false;
    if (tree->CreateCategoryAndBook(m_editCategory.text(), m_editBook.text()))
        return true;
    // A root from before the call stays even when the pair could not be made.
    if (!hadRoot) {
        // The root made for this pair goes again: the wizard leaves the tree as it found it.
        tree->ClearTree();
        c->RemoveNode(c->GetRoot(), nullptr, c->GetOutputDir(), 0);
    }
    return false;
}

void CDlg_CreateBookNode::OnBnClickedCreate() {
    bool made = false;
    switch (m_state) {
    case TreeState::NoItem: made = CreateCategoryAndBook(true); break;
    case TreeState::NothingSelected:
    case TreeState::RootSelected: made = CreateCategoryAndBook(false); break;
    case TreeState::CategorySelected:
        made = treePanel() && treePanel()->AddChildNode(m_editBook.text(), true);
        break;
    }
    if (made)
        done(fs::IDOK);
}
