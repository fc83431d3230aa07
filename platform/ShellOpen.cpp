#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

namespace fs {

namespace {

std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}

FileOpener& currentOpener() {
    static FileOpener opener;
    return opener;
}

}  // namespace

bool openWithDesktop(const QString& path) {
    FileOpener opener;
    {
        std::lock_guard<std::mutex> lock(openerMutex());
        opener = currentOpener();
    }
    if (opener)
        return opener(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

FileOpener setFileOpener(FileOpener opener) {
    std::lock_guard<std::mutex> lock(openerMutex());
    FileOpener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

}  // namespace fs
