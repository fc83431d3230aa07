#pragma once
// CDlg_SetOutputDir: the library-folder wizard. It shows the library folder (the setting
// OutputDir), lets the user choose another one with the folder chooser and stores it on Confirm.
// A chosen folder that already holds a library made by an older version (a folder "Books") gets
// a new sub-folder named by the time. Nothing is created on disk here. The close button ends it
// with IDCANCEL and changes nothing.
//
// When the tree already holds a library and another folder is confirmed, a new, empty library
// begins there after the user agreed: the old catalogue is kept beside Config.xml and its
// folders stay as they are (CAppConfig::StartNewLibrary). A folder whose catalogue was kept
// aside that way can have its library opened again.

#include "library/WizardFrame.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class CDlg_SetOutputDir : public fs::WizardFrame {
    Q_OBJECT
public:
    static constexpr int IDD = 193;
    static constexpr int kBrowseId = 1002;
    static constexpr int kConfirmId = 1006;
    static constexpr int kFolderEditId = 1010;

    CDlg_SetOutputDir();

    int DoModal();
    // Frame, texts, the current library folder in the field.
    void OnInitDialog();
    void OnBnClickedBrowse();
    void OnBnClickedConfirm();
    // True when path (one trailing '/' allowed) names an existing folder.
    static bool IsDirectoryExist(const QString& path);

    QString m_strOutputDir;
    // A catalogue kept aside that Confirm opens again (the user chose its folder and agreed).
    QString m_strReopenFile;
    QLineEdit m_editFolder{this};
    QPushButton m_btnBrowse{this};
    QPushButton m_btnConfirm{this};
    // The local time a sub-folder for a folder with an older library is named by (tests set
    // their own).
    std::function<QDateTime()> m_fnNow;
};
