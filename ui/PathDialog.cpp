/*
 * Asks for a folder and accepts the answer only if it is an existing directory given by an
 * absolute path. DoModal prepares the initial folder, lets the callback turn it into a start
 * folder, runs the installed or system chooser, then normalises and remembers the result. It runs
 * on the calling thread; chooseFolder is what moves the work to the GUI thread. One mutex guards
 * both the chooser and the prepared folder.
 */
#include "ui/PathDialog.h"

#include "platform/OnGui.h"
#include "ui/ChooserStart.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <mutex>

namespace fs {

namespace {

std::mutex& folderHookMutex() {
    static std::mutex m;
    return m;
}
FolderChooser& folderChooserRef() {
    static FolderChooser c;
    return c;
}
QString& preparedRef() {
    static QString s;
    return s;
}

QString systemChooser(const FolderRequest& r) {
    return QFileDialog::getExistingDirectory(r.owner, r.title, r.startFolder,
                                             QFileDialog::ShowDirsOnly);
}

}  // namespace

void setFolderChooser(FolderChooser chooser) {
    std::lock_guard lock(folderHookMutex());
    folderChooserRef() = std::move(chooser);
}

QString chooseFolder(const QString& title, QWidget* owner) {
    return onGui([&]() {
        // With no callback, DoModal opens at chooserStartFolder; the "*.*" is only stored as the
        // prepared folder.
        CPathDialog dlg(owner, nullptr, title, QStringLiteral("*.*"),
                        BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS);
        return dlg.DoModal() ? dlg.GetPathName() : QString();
    });
}

}  // namespace fs

CPathDialog::CPathDialog(QWidget* owner, BrowseCallback callback, const QString& title,
                         const QString& initialFolder, unsigned flags)
    : m_pOwner(owner),
      m_callback(std::move(callback)),
      m_nFlags(flags),
      m_strInitialFolder(initialFolder),
      m_strTitle(title) {}

CPathDialog::~CPathDialog() = default;

bool CPathDialog::PrepareInitialFolder() {
    std::lock_guard lock(fs::folderHookMutex());
    fs::preparedRef() = m_strInitialFolder.isEmpty() ? QStringLiteral("*.*") : m_strInitialFolder;
    return true;
}

QString CPathDialog::PreparedInitialFolder() {
    std::lock_guard lock(fs::folderHookMutex());
    return fs::preparedRef();
}

bool CPathDialog::DoModal() {
    // Cleared first, so GetPathName is empty after a cancel or a refused choice.
    m_strPath.clear();
    // Called without the lock, because it takes the non-recursive folderHookMutex itself.
    PrepareInitialFolder();
    fs::FolderRequest request;
    request.owner = m_pOwner;
    request.title = m_strTitle;
    if (m_callback)
        request.startFolder = m_callback(PreparedInitialFolder());
    if (request.startFolder.isEmpty())
        request.startFolder = fs::chooserStartFolder();
    fs::FolderChooser chooser;
    {
        std::lock_guard lock(fs::folderHookMutex());
        chooser = fs::folderChooserRef();
    }
    const QString chosen = chooser ? chooser(request) : fs::systemChooser(request);
    if (chosen.isEmpty())
        return false;
    // Only a folder of the file system counts; the root keeps its separator, others get none.
    const QFileInfo info(chosen);
    // Applies to installed choosers too; a relative or missing path ends like a cancel.
    if (!info.isAbsolute() || !info.isDir())
        return false;
    // For example, "/data/x/../" becomes "/data".
    m_strPath = QDir::cleanPath(info.absoluteFilePath());
    fs::rememberChosenFolder(m_strPath);
    return true;
}
