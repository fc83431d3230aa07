/*
 * Lets a test drive the GUI from within, run its own executable as a child process, and make disk
 * writes fail in chosen ways. The GUI helpers act from timers or event handling on the test's
 * thread, because a modal dialog or menu keeps the caller inside a nested event loop. The failure
 * helpers are scope objects: the constructor changes a limit, a hook or a permission and keeps
 * what the destructor needs to undo it, so nested ones must end in reverse order.
 * faultsWhenTheLastBufferFails builds on one of them to compare a folder before and after failed
 * writes.
 */
#include "tests/support/TestSupport.h"

#include "platform/FileReplace.h"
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
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs::test {

QString resourceDir() { return qEnvironmentVariable("FOLIOSCRIBE_RESOURCE_DIR"); }

QString sourceDir() { return qEnvironmentVariable("FOLIOSCRIBE_SOURCE_DIR"); }

// The path is only joined, not checked: a missing fixture shows when the test opens it. With the
// source folder's variable unset, the result is relative to the working directory.
QString fixture(const QString& relative) {
    return QDir(sourceDir()).filePath(QStringLiteral("tests/") + relative);
}

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        // The condition is asked once more after the deadline, so one that came true since the
        // loop's last look still counts as success.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep keeps the wait from using a whole processor when no events are pending.
        QThread::msleep(1);
    }
    return true;
}

WhenModal::WhenModal(std::function<bool(QWidget*)> act)
    : m_act(std::move(act)), m_timer(std::make_unique<QTimer>()) {
    m_timer->setInterval(1);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // A widget that `act` turns down leaves the timer running, so a later dialog, or the same
        // one in a later state, is offered again.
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
        // The name comes from the meta-object: a dialog class without Q_OBJECT is reported under
        // its nearest base class that has it.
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
    // Registrars are static objects of other source files and run before main() in no fixed order;
    // a local static is built at the first registration, whichever that is.
    static std::map<std::string, ChildMain> m;
    return m;
}

}  // namespace

// A second registration under the same name replaces the first.
ChildRegistrar::ChildRegistrar(const char* name, ChildMain main) { children()[name] = main; }

QString childProgram() { return QCoreApplication::applicationFilePath(); }

QStringList childArguments(const QString& name, const QStringList& args) {
    return QStringList{QStringLiteral("--fs-child"), name} + args;
}

int runChildIfAsked(const QStringList& arguments) {
    // The layout matches childArguments: [0] is the program, [1] the flag, [2] the name, and the
    // child's own arguments start at [3].
    if (arguments.size() < 3 || arguments[1] != QLatin1String("--fs-child"))
        return -1;
    const auto it = children().find(arguments[2].toStdString());
    // An unknown name must not give a negative code, or main() would go on to run the tests inside
    // the child. For the same reason an entry point must return 0 or more.
    if (it == children().end())
        return 127;
    return it->second(arguments.mid(3));
}

// `open` has to stay in the menu's event loop until the menu closes, as QMenu::exec does: the
// polling timer lives only as long as this call.
std::vector<std::pair<int, bool>> answerPopupMenu(const std::function<void()>& open, int choose) {
    std::vector<std::pair<int, bool>> entries;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before any key is sent, so that events handled during the key clicks cannot
        // start a second answer.
        poll.stop();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            // An entry without integer data is listed as 0. When several entries carry `choose`,
            // the last one is taken.
            entries.emplace_back(a->data().toInt(), a->isEnabled());
            if (a->data().toInt() == choose)
                chosen = a;
        }
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        // A greyed entry takes no Return: the menu is left with Escape.
        if (menu->isVisible())
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start();
    open();
    return entries;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process; only when it is ignored does the write return EFBIG. It
    // is therefore ignored before the limit is lowered, and the destructor undoes the two in the
    // opposite order.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lower = m_old;
    // Only the soft limit drops. The hard one stays, so an unprivileged process can raise the soft
    // limit again afterwards.
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {

// The marker text stands for a file that cannot be opened, so a vanished target compares as
// different from its old content.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

QStringList faultsWhenTheLastBufferFails(const QString& target, const QByteArray& old,
                                         const std::function<bool()>& write) {
    const QString folder = QFileInfo(target).absolutePath();
    // A null `old` means that no file is there, while an empty but non-null one means an empty
    // file; both states are set up here.
    const auto putBack = [&] {
        if (old.isNull())
            return !QFileInfo::exists(target) || QFile::remove(target);
        QFile f(target);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(old) == old.size();
    };
    if (!putBack())
        return {QStringLiteral("the old file cannot be put in place")};
    if (!write())
        return {QStringLiteral("the write fails without a limit")};
    const qint64 size = QFileInfo(target).size();
    if (size <= 1)
        return {QStringLiteral("the written file is empty")};
    if (!putBack())
        return {QStringLiteral("the old file cannot be put back")};
    // Listed with `old` in place, since that is how the folder should look after a failed write.
    const QStringList before = folderEntries(folder);
    QStringList faults;
    // For a file of 5000 bytes the cuts are 4999, 4488 and 903; the fourth would be -11383 and is
    // skipped. For 20000 bytes all four run, the lowest at 3617.
    for (const qint64 cut : {size - 1, size - 512, size - 4097, size - 16383}) {
        if (cut < 1)
            continue;
        if (!putBack())
            return {QStringLiteral("the old file cannot be put back")};
        bool reported = false;
        {
            // The limit covers the write alone: it has to be lifted before the next round puts the
            // old file back.
            FileSizeLimit limit(static_cast<rlim_t>(cut));
            reported = write();
        }
        const QString at = QStringLiteral("cut at %1 of %2 bytes: ").arg(cut).arg(size);
        if (reported)
            faults << at + QStringLiteral("success reported");
        if (old.isNull() ? QFileInfo::exists(target) : fileBytes(target) != old)
            faults << at + QStringLiteral("the old file is gone (%1 bytes there)").arg(QFileInfo(target).size());
        const QStringList after = folderEntries(folder);
        if (after != before)
            faults << at + QStringLiteral("the folder holds ") + after.join(QStringLiteral(", "));
    }
    return faults;
}

long long endedProcess() {
    const pid_t child = ::fork();
    // _exit skips exit handlers and the flushing of output buffers copied from the test, which
    // would otherwise print twice.
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child remains a zombie and keeps its process id in use.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

namespace {

// In the order of fs::FileCall.
QString fileCallName(fs::FileCall call) {
    // The index is not checked, so a new kind of call needs its name here at the matching
    // position.
    static const char* const names[] = {"create", "write", "chmod", "close", "fsync", "link", "rename", "unlink"};
    return QString::fromLatin1(names[static_cast<int>(call)]);
}

// A file's name without its folder; a hidden name without the process and counter, which differ
// from run to run.
QString shownName(const QByteArray& path) {
    const QString name = QFileInfo(QFile::decodeName(path)).fileName();
    const fs::HiddenName hidden = fs::parseHiddenName(name);
    if (hidden.stage == fs::HiddenStage::New)
        return QStringLiteral("new~") + hidden.target;
    if (hidden.stage == fs::HiddenStage::SetAside)
        return QStringLiteral("old~") + hidden.target;
    return name;
}

}  // namespace

StoppedFileCalls::StoppedFileCalls(int calls, Fault fault) : m_calls(calls) {
    static const long long ended = endedProcess();
    m_oldPid = fs::setHiddenNameProcess(ended);
    fs::setFileCallHook([this, fault = std::move(fault)](fs::FileCall call, const QByteArray& name,
                                                         const QByteArray& newName) {
        // With `calls` at 2, the first two calls go through to the fault check and the third and
        // later ones get EIO. Refused calls are counted but not listed in m_made.
        if (static_cast<int>(m_made.size()) >= m_calls) {
            ++m_refused;
            return EIO;
        }
        QString described = fileCallName(call);
        // A call with two names reads like "rename new~Config.xml -> Config.xml", one with a
        // single name like "write new~Config.xml". Faults match against this text.
        for (const QByteArray& n : {name, newName})
            if (!n.isEmpty())
                described += (n == newName ? QStringLiteral(" -> ") : QStringLiteral(" ")) + shownName(n);
        // The fault sees the list without the current call. A call it fails is still added
        // afterwards and uses up one of the permitted calls.
        const int error = fault ? fault(m_made, described) : 0;
        m_made << described;
        return error;
    });
}

StoppedFileCalls::~StoppedFileCalls() {
    // The hook holds `this`, so it must be gone before the members are.
    fs::setFileCallHook({});
    fs::setHiddenNameProcess(m_oldPid);
}

LibraryRootForWrites::LibraryRootForWrites(const QString& root) {
    fs::setLibraryRootSource(this, [root] { return root; });
}

LibraryRootForWrites::~LibraryRootForWrites() { fs::clearLibraryRootSource(this); }

namespace {

// The capability sets of the calling thread (capget and capset act on one thread).
bool threadCaps(__user_cap_data_struct (&data)[2], bool set) {
    // Version 3 spreads the capability bits over two 32-bit words, hence the array of two; process
    // id 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

// True when a new file can be made in the folder (the probe is removed again).
bool canCreateIn(const QString& folder) {
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.fs-write-probe"));
    // O_EXCL makes the probe a real creation: an existing file of that name is neither opened nor
    // removed, and the answer is then false.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

// These three capability numbers are below 32, so the mask applies to the first word only.
constexpr unsigned kOverrideRights = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                     (1u << CAP_FOWNER);

}  // namespace

FolderRightsTaken::FolderRightsTaken(const QString& folder, unsigned removed,
                                     const std::function<bool(const QString&)>& refused)
    : m_folder(folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // On failure m_oldMode stays -1 and m_ok false, so the destructor changes nothing and the test
    // can skip.
    if (::stat(path.constData(), &st) != 0)
        return;
    // 07777 keeps the set-id and sticky bits for the way back. A folder of mode 0755 becomes 0555
    // with 0222 removed, and 0000 with 0777 removed.
    m_oldMode = static_cast<int>(st.st_mode & 07777);
    ::chmod(path.constData(), static_cast<mode_t>(m_oldMode) & ~removed);
    if (!refused(folder)) {
        __user_cap_data_struct caps[2] = {};
        if (threadCaps(caps, false)) {
            m_oldEffective[0] = caps[0].effective;
            m_oldEffective[1] = caps[1].effective;
            // Only the effective set shrinks. The permitted set keeps the rights, which is what
            // allows the destructor to raise them again.
            caps[0].effective &= ~kOverrideRights;
            m_rightsLaidDown = threadCaps(caps, true);
        }
    }
    m_ok = refused(folder);
}

FolderRightsTaken::~FolderRightsTaken() {
    // The rights return before the mode, since chmod on another user's folder needs CAP_FOWNER.
    // Capabilities belong to a thread, so the object must end on the thread that made it.
    if (m_rightsLaidDown) {
        __user_cap_data_struct caps[2] = {};
        // The current sets are read first because capset writes the permitted and inheritable sets
        // as well.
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
          // Without search permission the lookup ends in EACCES; in a folder that can still be
          // searched, the absent name gives ENOENT and the folder does not count as closed.
          return ::lstat(probe.constData(), &st) != 0 && errno == EACCES;
      }) {}

SimulatedDevicesOnly::SimulatedDevicesOnly() {
    fs::zq::setCameraMode(fs::zq::CameraMode::Simulated);
    fs::zq::setAutoPlugSimulated(false);
    // Cameras and panels left plugged by an earlier test would otherwise be visible to this one.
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
