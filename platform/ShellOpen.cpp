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
// `fallback` is opened through the desktop.
void askFileManager(const QDBusConnection& bus, const QString& method, const QString& path,
                    const QString& fallback) {
    if (!bus.isConnected()) {
        openWithDesktop(fallback);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             openWithDesktop(fallback);
                         w->deleteLater();
                     });
}

}  // namespace

void showFolderInFileManager(const QString& folder) {
    showFolderInFileManager(folder, QDBusConnection::sessionBus());
}

void showFolderInFileManager(const QString& folder, const QDBusConnection& bus) {
    askFileManager(bus, QStringLiteral("ShowFolders"), folder, folder);
}

void showFileInFileManager(const QString& file) { showFileInFileManager(file, QDBusConnection::sessionBus()); }

void showFileInFileManager(const QString& file, const QDBusConnection& bus) {
    askFileManager(bus, QStringLiteral("ShowItems"), file, QFileInfo(file).absolutePath());
}

}  // namespace fs
