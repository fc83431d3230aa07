#pragma once
// Files and folders opened for the user with the desktop's programs. When the desktop has
// nothing that opens them, the user is told where they are: a click never ends without a word.

#include <QString>

class QWidget;

namespace fs {

// The message telling that `path` could not be opened and where it is.
QString cannotOpenText(const QString& path);

// Opens the file or folder with the desktop; when nothing opened it, shows cannotOpenText under
// `title` and returns false. GUI thread.
bool openForUser(const QString& path, const QString& title, QWidget* owner = nullptr);

// Shows the folder in the file manager (or the desktop's program for folders); when nothing
// showed it, the same message. GUI thread; the message may come after the call has returned.
void showFolderForUser(const QString& folder, const QString& title, QWidget* owner = nullptr);

// Shows the file selected in its folder; the same message when nothing showed its folder.
void showFileForUser(const QString& file, const QString& title, QWidget* owner = nullptr);

}  // namespace fs
