#pragma once
// The two choice dialogs of the exports that are not started from the page list's settings:
// CDlg_ExportPart chooses the pages of the current book (they become its checked pages), and
// CDlg_ExportBooks chooses books of the library for the node export. Both show the choices as a
// list with check boxes in the program's skinned frame; Confirm applies the choice, Cancel and
// the close button leave everything as it was.

#include "output/ExportJob.h"
#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FStatic.h"
#include "ui/SkinnedDialog.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

class CBookNode;

class CDlg_ExportChoice : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    int DoModal();
    // The opening steps of DoModal without the modal loop.
    virtual void OnInitDialog();

    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    QTreeWidget m_tree{this};
    QPushButton m_btnConfirm{this};
    QPushButton m_btnCancel{this};

protected:
    CDlg_ExportChoice(QWidget* parent, const QString& title, const QString& confirm,
                      const QString& cancel);
    // Fills the tree; called by OnInitDialog.
    virtual void FillTree() = 0;
    // Confirm: applies the check boxes.
    virtual void OnConfirm() = 0;

private:
    QString m_strTitle;
};

// The pages of a book to export: Confirm makes the checked rows the book's checked pages.
class CDlg_ExportPart : public CDlg_ExportChoice {
    Q_OBJECT
public:
    CDlg_ExportPart(QWidget* parent, CBookNode* book, const CLanguageTexts& texts);

protected:
    void FillTree() override;
    void OnConfirm() override;

private:
    CBookNode* m_pBook;
};

// The books of the library to export: Confirm stores the check marks in the nodes
// (m_bExportChecked) and gives the checked books, in tree order, as Chosen().
class CDlg_ExportBooks : public CDlg_ExportChoice {
    Q_OBJECT
public:
    CDlg_ExportBooks(QWidget* parent, CBookNode* root, const QString& libraryDir,
                     const CLanguageTexts& texts);
    const std::vector<fs::ChosenBook>& Chosen() const { return m_chosen; }

protected:
    void FillTree() override;
    void OnConfirm() override;

private:
    CBookNode* m_pRoot;
    QString m_strLibraryDir;
    std::vector<fs::ChosenBook> m_chosen;
};
