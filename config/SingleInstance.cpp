#include "config/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kRaise[] = "raise\n";

}  // namespace

CSingleInstance::CSingleInstance() = default;

namespace {

// Takes the lock on the file at path without waiting. Returns the open descriptor when this
// process now holds the lock on the file that has that name (a file removed and made anew
// meanwhile is tried again), -1 when another process holds it or the file cannot be opened.
// Sets held when the failure was a lock held elsewhere.
int lockFile(const QByteArray& path, bool create, bool* held) {
    *held = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd < 0)
            return -1;
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            *held = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        struct stat byFd {}, byName {};
        if (::fstat(fd, &byFd) == 0 && ::stat(path.constData(), &byName) == 0 &&
            byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino)
            return fd;
        ::close(fd);  // the file was removed by its last holder: take the one now there
        if (!create)
            return -1;
    }
    return -1;
}

// Files of copies that have ended without removing them (killed, or a crash): a lock nobody
// holds and a socket nobody listens on. Removed while their lock is held, so a copy that starts
// meanwhile makes its own.
void removeStaleFiles(const QString& runtimeDir) {
    QDir dir(runtimeDir);
    QStringList bases;
    for (const QString& name :
         dir.entryList({QStringLiteral("folioscribe-*.lock"), QStringLiteral("folioscribe-*.sock")},
                       QDir::Files | QDir::System | QDir::Hidden)) {
        const QString base = name.left(name.size() - 5);
        if (!bases.contains(base))
            bases.append(base);
    }
    for (const QString& base : bases) {
        const QString lockPath = dir.filePath(base + QStringLiteral(".lock"));
        const QString socketPath = dir.filePath(base + QStringLiteral(".sock"));
        bool held = false;
        const int fd = lockFile(QFile::encodeName(lockPath), false, &held);
        if (fd >= 0) {
            QFile::remove(socketPath);
            QFile::remove(lockPath);
            ::close(fd);
        } else if (!held && !QFileInfo::exists(lockPath)) {
            QFile::remove(socketPath);
        }
    }
}

}  // namespace

CSingleInstance::~CSingleInstance() {
    if (m_server)
        m_server->close();  // removes the socket file
    if (m_lockFd >= 0) {
        // Removed while still held, so the next copy makes a new one and takes it.
        QFile::remove(m_strLockPath);
        ::close(m_lockFd);
    }
}

QString CSingleInstance::RuntimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath() + QStringLiteral("/folioscribe-runtime-") +
              QString::number(::getuid());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return dir;
}

QString CSingleInstance::InstanceName(const QString& programDir) {
    QFileInfo fi(programDir);
    QString canonical = fi.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(fi.absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("folioscribe-") + QString::fromLatin1(hash.left(16));
}

bool CSingleInstance::Acquire(const QString& programDir) {
    const QString base = RuntimeDir() + QLatin1Char('/') + InstanceName(programDir);
    const QString socketPath = base + QStringLiteral(".sock");
    removeStaleFiles(RuntimeDir());
    m_strLockPath = base + QStringLiteral(".lock");
    bool held = false;
    m_lockFd = lockFile(QFile::encodeName(m_strLockPath), true, &held);
    if (held) {
        // Another copy runs: ask it to come forward. If it does not listen yet (it is still
        // starting), nothing comes forward and this copy ends all the same.
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(2000)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return false;
        }
        // Nobody listens: the holder may have been a start removing stale files, which lets
        // go at once. A copy that is still starting holds its lock all the while.
        m_lockFd = lockFile(QFile::encodeName(m_strLockPath), true, &held);
        if (held)
            return false;
    }
    // First copy. A socket left by a copy that died is stale: this copy holds the lock now.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::onNewConnection);
    m_server->listen(socketPath);
    return true;
}

void CSingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            while (socket->canReadLine()) {
                if (socket->readLine() == kRaise) {
                    bringForward();
                    emit activationRequested();
                }
            }
        });
    }
}

void CSingleInstance::Check(QWidget* mainWnd) { m_hWnd = mainWnd; }

void CSingleInstance::Remove() { m_hWnd = nullptr; }

void CSingleInstance::bringForward() {
    QWidget* w = m_hWnd.data();
    if (!w)
        return;
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w) {
        modal->raise();
        modal->activateWindow();
    }
}
