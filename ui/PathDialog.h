#pragma once
// CPathDialog: asks the user for a folder. The caller constructs it, runs DoModal and reads
// GetPathName when DoModal returned true. The chooser behind it is the system's folder dialog;
// tests and scripted runs put their own in its place (setFolderChooser).

#include <QString>

#include <functional>

class QWidget;

namespace fs {

// Flags the callers pass: only file-system folders.
constexpr unsigned BIF_RETURNONLYFSDIRS = 0x1;
constexpr unsigned BIF_RETURNFSANCESTORS = 0x8;

struct FolderRequest {
    QWidget* owner = nullptr;
    QString title;
    QString startFolder;  // where it opens (chooserStartFolder when the caller names none)
};
// Returns the chosen folder, or an empty string when the user cancelled.
using FolderChooser = std::function<QString(const FolderRequest&)>;
// Replaces the chooser (an empty function restores the system one).
void setFolderChooser(FolderChooser chooser);

// Asks for a folder on the GUI thread and waits; safe from any thread. Empty when cancelled.
QString chooseFolder(const QString& title, QWidget* owner = nullptr);

}  // namespace fs

class CPathDialog {
public:
    // Given the prepared initial folder, the callback names the folder the chooser opens at.
    using BrowseCallback = std::function<QString(const QString& initialFolder)>;

    CPathDialog(QWidget* owner, BrowseCallback callback, const QString& title,
                const QString& initialFolder, unsigned flags);
    virtual ~CPathDialog();

    // Puts the initial folder (or "*.*" when there is none) where a callback finds it.
    virtual bool PrepareInitialFolder();
    // True when a folder of the file system was chosen.
    bool DoModal();
    QString GetPathName() const { return m_strPath; }

    // The folder PrepareInitialFolder prepared last (process-wide).
    static QString PreparedInitialFolder();

    QWidget* m_pOwner = nullptr;
    BrowseCallback m_callback;
    unsigned m_nFlags = 0;
    QString m_strInitialFolder;
    QString m_strTitle;
    QString m_strPath;
};
