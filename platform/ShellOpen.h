#pragma once
// Opens a file with the program the desktop associates with it (in place of the shell's "open"
// verb), and shows a folder in the desktop's file manager. Never a command line: paths travel as
// file URLs, to QDesktopServices or over D-Bus. Tests replace the opener so that nothing is
// started.

#include <QString>

#include <functional>

class QDBusConnection;

namespace fs {

using FileOpener = std::function<bool(const QString& path)>;

// Opens path; returns false when nothing could open it.
bool openWithDesktop(const QString& path);

// Replaces the opener (an empty function restores the desktop's); returns the previous one.
FileOpener setFileOpener(FileOpener opener);

// What runs when a folder could not be shown at all.
using FolderNotShown = std::function<void(const QString& folder)>;

// Shows the folder in the desktop's file manager through the standard D-Bus interface
// (org.freedesktop.FileManager1 ShowFolders) on the session bus; where no file manager answers
// there, the folder is opened through the desktop (openWithDesktop), and when that fails too,
// notShown runs. The call does not wait for the file manager: the fallback, when needed, runs
// later on this thread's event loop. GUI thread.
void showFolderInFileManager(const QString& folder, FolderNotShown notShown = {});
// The same on a given connection (tests use a private one).
void showFolderInFileManager(const QString& folder, const QDBusConnection& bus, FolderNotShown notShown = {});

// Shows the file's folder in the file manager with the file selected (ShowItems of the same
// interface); where no file manager answers, the folder is opened through the desktop. GUI
// thread; notShown as above.
void showFileInFileManager(const QString& file, FolderNotShown notShown = {});
void showFileInFileManager(const QString& file, const QDBusConnection& bus, FolderNotShown notShown = {});

}  // namespace fs
