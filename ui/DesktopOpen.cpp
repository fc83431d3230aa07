/*
 * Passes files and folders to the desktop and puts up a message when that fails. openForUser
 * learns the result at once and returns it, whereas the two show functions hand over a callback
 * that reports the failure. Both ways take their text from cannotOpenText.
 */
#include "ui/DesktopOpen.h"

#include "platform/ShellOpen.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace fs {

QString cannotOpenText(const QString& path) {
    const QFileInfo info(path);
    const QString where = QDir::toNativeSeparators(path);
    // Tested first, because isDir is also false for a missing path, which would then be reported
    // as a file.
    if (!info.exists())
        return QStringLiteral("%1 could not be opened: it does not exist.").arg(where);
    if (info.isDir())
        return QStringLiteral("No program on this desktop could show the folder. It is:\\n%1").arg(where);
    return QStringLiteral("No program on this desktop could open the file. It is:\\n%1\\nOpen it from there "
                          "with a program of your choice.")
        .arg(where);
}

bool openForUser(const QString& path, const QString& title, QWidget* owner) {
    if (openWithDesktop(path))
        return true;
    askUser(title, cannotOpenText(path), false, 1, owner);
    return false;
}

namespace {

FolderNotShown tellUser(const QString& title, QWidget* owner) {
    // The callback may run after the owner is destroyed; QPointer then yields null instead of a
    // dangling pointer.
    return [title, owner = QPointer<QWidget>(owner)](const QString& f) {
        askUser(title, cannotOpenText(f), false, 1, owner.data());
    };
}

}  // namespace

void showFolderForUser(const QString& folder, const QString& title, QWidget* owner) {
    showFolderInFileManager(folder, tellUser(title, owner));
}

void showFileForUser(const QString& file, const QString& title, QWidget* owner) {
    showFileInFileManager(file, tellUser(title, owner));
}

}  // namespace fs
