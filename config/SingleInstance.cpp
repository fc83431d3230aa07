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
#include <unistd.h>

namespace {

constexpr char kRaise[] = "raise\n";

}  // namespace

CSingleInstance::CSingleInstance() = default;

CSingleInstance::~CSingleInstance() {
    if (m_server)
        m_server->close();  // removes the socket file
    if (m_lockFd >= 0)
        ::close(m_lockFd);  // releases the lock; the file stays for the next copy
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
    m_lockFd = ::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0) {
        int rc;
        while ((rc = ::flock(m_lockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(m_lockFd);
            m_lockFd = -1;
            // Another copy runs: ask it to come forward. If it does not listen yet (it is
            // still starting), nothing comes forward and this copy ends all the same.
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(2000)) {
                socket.write(kRaise);
                socket.waitForBytesWritten(2000);
                socket.disconnectFromServer();
                if (socket.state() != QLocalSocket::UnconnectedState)
                    socket.waitForDisconnected(1000);
            }
            return false;
        }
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
