/*
 * Hands paths to the desktop, either to open a file or to show it in the file manager. The show
 * functions all end in askFileManager, which sends a D-Bus call and leaves a watcher to handle the
 * reply; a failure leads back to openWithDesktop and last to the caller's callback. A replaced
 * opener therefore also catches the fallback, though not the D-Bus call itself.
 */
#include "platform/ShellOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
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
    // Copied out so that the opener runs without the lock: one that calls setFileOpener would
    // otherwise deadlock.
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

namespace {

// Asks the file manager to show `path` by `method` (ShowFolders, ShowItems); without one,
// `fallback` is opened through the desktop, and when that fails too, notShown runs.
void askFileManager(const QDBusConnection& bus, const QString& method, const QString& path,
                    const QString& fallback, FolderNotShown notShown) {
    // Holds copies, since it may run after the caller's arguments are gone.
    const auto byDesktop = [fallback, notShown = std::move(notShown)] {
        if (!openWithDesktop(fallback) && notShown)
            notShown(fallback);
    };
    // Here the fallback runs before the function returns, notShown included.
    if (!bus.isConnected()) {
        byDesktop();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [byDesktop](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             byDesktop();
                         // The watcher has no parent and is still emitting this signal, so it is
                         // deleted later, from the event loop.
                         w->deleteLater();
                     });
}

}  // namespace

void showFolderInFileManager(const QString& folder, FolderNotShown notShown) {
    showFolderInFileManager(folder, QDBusConnection::sessionBus(), std::move(notShown));
}

void showFolderInFileManager(const QString& folder, const QDBusConnection& bus, FolderNotShown notShown) {
    askFileManager(bus, QStringLiteral("ShowFolders"), folder, folder, std::move(notShown));
}

void showFileInFileManager(const QString& file, FolderNotShown notShown) {
    showFileInFileManager(file, QDBusConnection::sessionBus(), std::move(notShown));
}

void showFileInFileManager(const QString& file, const QDBusConnection& bus, FolderNotShown notShown) {
    askFileManager(bus, QStringLiteral("ShowItems"), file, QFileInfo(file).absolutePath(), std::move(notShown));
}

}  // namespace fs
