#pragma once
// Opens a file with the program the desktop associates with it (in place of the shell's "open"
// verb). Never a command line: the path goes to QDesktopServices as a file URL. Tests replace the
// opener so that nothing is started.

#include <QString>

#include <functional>

namespace fs {

using FileOpener = std::function<bool(const QString& path)>;

// Opens path; returns false when nothing could open it.
bool openWithDesktop(const QString& path);

// Replaces the opener (an empty function restores the desktop's); returns the previous one.
FileOpener setFileOpener(FileOpener opener);

}  // namespace fs
