#include "platform/ShellOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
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

void showFolderInFileManager(const QString& folder, FolderNotShown notShown) {
    showFolderInFileManager(folder, QDBusConnection::sessionBus(), std::move(notShown));
}

void showFolderInFileManager(const QString& folder, const QDBusConnection& bus, FolderNotShown notShown) {
    const auto byDesktop = [folder, notShown = std::move(notShown)] {
        if (!openWithDesktop(folder) && notShown)
            notShown(folder);
    };
    if (!bus.isConnected()) {
        byDesktop();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [byDesktop](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             byDesktop();
                         w->deleteLater();
                     });
}

}  // namespace fs
