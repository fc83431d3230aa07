/*
 * Picks the folder a chooser opens in: the last choice, then what a callback names, then the home
 * folder. The remember functions fill a State shared behind a mutex, and chooserStartFolder reads
 * it. The first two candidates are tested again at each call, so a folder deleted since is passed
 * over.
 */
#include "ui/ChooserStart.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace fs {

namespace {

struct State {
    std::mutex mutex;
    QString last;
    std::function<QString()> home;
};

State& state() {
    static State s;
    return s;
}

// A relative path would be looked up from the working directory, so it counts as no folder.
bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo(path).isDir(); }

}  // namespace

QString chooserStartFolder() {
    QString last;
    std::function<QString()> home;
    {
        // Copied out so that home runs with the mutex free: the mutex is not recursive, and a
        // callback that came back into these functions would deadlock.
        std::lock_guard lock(state().mutex);
        last = state().last;
        home = state().home;
    }
    if (isFolder(last))
        return last;
    const QString library = home ? home() : QString();
    if (isFolder(library))
        return QDir::cleanPath(library);
    return QDir::homePath();
}

QString chooserStartPath(const QString& startPath) {
    if (startPath.isEmpty())
        return chooserStartFolder();
    if (QFileInfo(startPath).isAbsolute())
        return startPath;
    return chooserStartFolder() + QLatin1Char('/') + startPath;
}

void rememberChosenFolder(const QString& folder) {
    if (!isFolder(folder))
        return;
    std::lock_guard lock(state().mutex);
    state().last = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

void rememberChosenFile(const QString& file) {
    if (!file.isEmpty() && QFileInfo(file).isAbsolute())
        rememberChosenFolder(QFileInfo(file).absolutePath());
}

void setChooserHomeFolder(std::function<QString()> home) {
    std::lock_guard lock(state().mutex);
    state().home = std::move(home);
}

void forgetChosenFolder() {
    std::lock_guard lock(state().mutex);
    state().last.clear();
}

}  // namespace fs
