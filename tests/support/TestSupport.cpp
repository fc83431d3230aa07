#include "tests/support/TestSupport.h"

#include "platform/WinCompat.h"
#include "platform/zq/Camera.h"
#include "platform/zq/Devices.h"
#include "platform/zq/HidPanel.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QThread>

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs::test {

QString resourceDir() { return qEnvironmentVariable("FOLIOSCRIBE_RESOURCE_DIR"); }

QString sourceDir() { return qEnvironmentVariable("FOLIOSCRIBE_SOURCE_DIR"); }

QString fixture(const QString& relative) {
    return QDir(sourceDir()).filePath(QStringLiteral("tests/") + relative);
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

WhenModal::WhenModal(std::function<bool(QWidget*)> act)
    : m_act(std::move(act)), m_timer(std::make_unique<QTimer>()) {
    m_timer->setInterval(1);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !m_act(modal))
            return;
        m_acted = true;
        m_timer->stop();
    });
    m_timer->start();
}

WhenModal::~WhenModal() = default;

QString modalOpenedBy(const std::function<void()>& action) {
    QString opened;
    WhenModal probe([&opened](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog)
            return false;
        opened = QString::fromLatin1(w->metaObject()->className());
        // Skinned dialogs ignore reject: the result ends the modal loop.
        dialog->done(fs::IDCANCEL);
        return true;
    });
    action();
    return opened;
}

namespace {

std::map<std::string, ChildMain>& children() {
    static std::map<std::string, ChildMain> m;
    return m;
}

}  // namespace

ChildRegistrar::ChildRegistrar(const char* name, ChildMain main) { children()[name] = main; }

QString childProgram() { return QCoreApplication::applicationFilePath(); }

QStringList childArguments(const QString& name, const QStringList& args) {
    return QStringList{QStringLiteral("--fs-child"), name} + args;
}

int runChildIfAsked(const QStringList& arguments) {
    if (arguments.size() < 3 || arguments[1] != QLatin1String("--fs-child"))
        return -1;
    const auto it = children().find(arguments[2].toStdString());
    if (it == children().end())
        return 127;
    return it->second(arguments.mid(3));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lower = m_old;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {

// The capability sets of the calling thread (capget and capset act on one thread).
bool threadCaps(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// True when a new file can be made in the folder (the probe is removed again).
bool canCreateIn(const QString& folder) {
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.fs-write-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

constexpr unsigned kOverrideRights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                     (1u << CAP_FOWNER);

}  // namespace

FolderRightsTaken::FolderRightsTaken(const QString& folder, unsigned removed,
                                     const std::function<bool(const QString&)>& refused)
    : m_folder(folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return;
    m_oldMode = static_cast<int>(st.st_mode & 07777);
    ::chmod(path.constData(), static_cast<mode_t>(m_oldMode) & ~removed);
    if (!refused(folder)) {
        __user_cap_data_struct caps[2] = {};
        if (threadCaps(caps, false)) {
            m_oldEffective[0] = caps[0].effective;
            m_oldEffective[1] = caps[1].effective;
            caps[0].effective &= ~kOverrideRights;
            m_rightsLaidDown = threadCaps(caps, true);
        }
    }
    m_ok = refused(folder);
}

FolderRightsTaken::~FolderRightsTaken() {
    if (m_rightsLaidDown) {
        __user_cap_data_struct caps[2] = {};
        if (threadCaps(caps, false)) {
            caps[0].effective = m_oldEffective[0];
            caps[1].effective = m_oldEffective[1];
            threadCaps(caps, true);
        }
    }
    if (m_oldMode >= 0)
        ::chmod(QFile::encodeName(m_folder).constData(), static_cast<mode_t>(m_oldMode));
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder)
    : FolderRightsTaken(folder, 0222, [](const QString& f) { return !canCreateIn(f); }) {}

ClosedFolder::ClosedFolder(const QString& folder)
    : FolderRightsTaken(folder, 0777, [](const QString& f) {
          struct stat st {};
          const QByteArray probe = QFile::encodeName(f + QStringLiteral("/.fs-missing-probe"));
          return ::lstat(probe.constData(), &st) != 0 && errno == EACCES;
      }) {}

SimulatedDevicesOnly::SimulatedDevicesOnly() {
    fs::zq::setCameraMode(fs::zq::CameraMode::Simulated);
    fs::zq::setAutoPlugSimulated(false);
    fs::zq::SimulatedCameras::unplugAll();
    fs::hid::unplugAllSimulatedPanels();
}

SimulatedDevicesOnly::~SimulatedDevicesOnly() {
    zqUninitDevs();
    fs::zq::SimulatedCameras::unplugAll();
    fs::hid::unplugAllSimulatedPanels();
    fs::zq::setAutoPlugSimulated(true);
    fs::zq::setCameraMode(fs::zq::CameraMode::Auto);
}

}  // namespace fs::test
