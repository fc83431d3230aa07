#pragma once
// CDlg_CreateBookNode: the create-book wizard. By what the tree panel holds it creates the root
// node, a category and a book in it, or a book in the selected category, and leaves the new book
// selected (IDOK). Cancel, the close button and a close request create nothing (IDCANCEL). Names
// the node check refuses, or whose folders are there already, keep the wizard open: the user is
// told why and can change them.

#include "library/WizardFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class CBookNode;

class CDlg_CreateBookNode : public fs::WizardFrame {
    Q_OBJECT
public:
    static constexpr int IDD = 146;
    static constexpr int kCreateId = 1006;
    static constexpr int kCancelId = 1007;

    // What the tree panel holds when the wizard opens.
    enum class TreeState { NoItem, NothingSelected, RootSelected, CategorySelected };

    CDlg_CreateBookNode();

    int DoModal();
    void OnInitDialog();
    void OnBnClickedCreate();
    void OnBnClickedCancel() { done(fs::IDCANCEL); }
    void ShowNumberControls(bool show);

    // The wizard's default names (also used without showing it).
    static QString GetDefaultCategoryName();
    static QString GetDefaultBookName(const CBookNode* node);
    // True when one of the root's categories has exactly this name.
    static bool IsCategoryNameUsed(const QString& name);

    static TreeState CurrentTreeState();

    TreeState m_state = TreeState::NoItem;
    QString m_strTooltip;
    FPictureCtrl m_picLogo{this};
    FStatic m_stCategory{this};
    FStatic m_stBook{this};
    QLineEdit m_editCategory{this};
    QLineEdit m_editBook{this};
    QPushButton m_btnCreate{this};
    QPushButton m_btnCancel{this};
    FStatic m_stNum{this};
    QSpinBox m_spinNum{this};  // the number edit with its spin buttons

private:
    // CreateCategoryAndBook under a root that exists, or a new one; false when nothing was made.
    bool CreateCategoryAndBook(bool newRoot);
};
