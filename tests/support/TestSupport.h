#pragma once
// Helpers shared by the tests.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <sys/resource.h>

namespace fs::test {

// The build's resource folder (bin/resource of the build tree).
QString resourceDir();
// The source tree (for fixtures kept under tests/).
QString sourceDir();
// A fixture file under tests/: fixture("config/fixtures/Config.xml").
QString fixture(const QString& relative);

// Handles GUI events until pred() holds or the timeout passes; returns pred(). The default limit
// is generous for a loaded machine (tests run side by side under the sanitizers): a wait that
// succeeds ends as soon as pred() holds, only a failing one waits it out.
bool waitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Acts once on the first modal dialog that `act` accepts (returns true for), from inside that
// dialog's modal loop: the active modal widget is looked at each time this thread's event loop
// runs. Stops looking when it goes out of scope.
class WhenModal {
public:
    explicit WhenModal(std::function<bool(QWidget*)> act);
    ~WhenModal();
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;
    // Whether it has acted.
    bool acted() const { return m_acted; }

    // On the first modal dialog of class T.
    template <class T>
    static std::unique_ptr<WhenModal> on(std::function<void(T&)> act) {
        return std::make_unique<WhenModal>([act = std::move(act)](QWidget* w) {
            T* t = dynamic_cast<T*>(w);
            if (t)
                act(*t);
            return t != nullptr;
        });
    }

private:
    std::function<bool(QWidget*)> m_act;
    std::unique_ptr<QTimer> m_timer;
    bool m_acted = false;
};

// Runs `action` and ends the first modal dialog it opens with Cancel; returns that dialog's
// class name (empty when none opened).
QString modalOpenedBy(const std::function<void()>& action);

// Runs `open`, which pops up a menu, and answers the menu as a user does: the entry whose action
// data is `choose` is taken with Return, and a menu still open (nothing chosen, or a greyed entry)
// is closed with Escape. Returns the menu's entries as (action data, enabled).
std::vector<std::pair<int, bool>> answerPopupMenu(const std::function<void()>& open, int choose = 0);

// Child processes: a test that needs a second process starts its own executable with
// childArguments(name, args); main() then runs the entry point registered under that name with
// FS_TEST_CHILD(name) { ... return exitCode; } (args reach it as `args`) instead of the tests.
using ChildMain = int (*)(const QStringList& args);
struct ChildRegistrar {
    ChildRegistrar(const char* name, ChildMain main);
};
// The program and arguments for QProcess.
QString childProgram();
QStringList childArguments(const QString& name, const QStringList& args = {});
// Called by main(): runs the child named by "--fs-child NAME ARGS..." and returns its exit code,
// or -1 when the arguments ask for none.
int runChildIfAsked(const QStringList& arguments);

// While it lives, no file of this process can grow beyond `bytes`: a write past it fails
// (EFBIG) the way a full disk makes it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// How a writer fares when the disk fills within the last 16 KiB of the file it writes: `write`
// makes or rewrites the file `target` and says whether it succeeded. With `old` in target's place
// (none when old is null) it runs once to learn the new file's size, then again from `old` each
// time under a file-size limit at several points of that last stretch. Returns what went wrong:
// a run that reported success, a target that is no longer `old`, a file left or taken away in
// its folder. Empty when every run failed cleanly.
QStringList faultsWhenTheLastBufferFails(const QString& target, const QByteArray& old,
                                         const std::function<bool()>& write);

// A process id that no process has now: a child that has ended and been reaped.
long long endedProcess();

// While it lives, the file writes of platform/FileReplace make their first `calls` calls that
// change the disk and refuse every later one, as if the process had been killed after that many
// (the code that follows runs but changes nothing). The hidden names they make carry a process
// that has ended, so that the start-up sweep takes what is left for a crashed process's.
// `fault`, when given, sees each call that is made (with those made before it) and may fail it
// with an errno (0 lets it through): a failure the save itself handles.
class StoppedFileCalls {
public:
    using Fault = std::function<int(const QStringList& before, const QString& call)>;
    explicit StoppedFileCalls(int calls, Fault fault = {});
    ~StoppedFileCalls();
    StoppedFileCalls(const StoppedFileCalls&) = delete;
    StoppedFileCalls& operator=(const StoppedFileCalls&) = delete;
    // Whether a call was refused: the run was stopped.
    bool stopped() const { return m_refused > 0; }
    // The calls made, as "rename Config.xml" (the kind and the name acted on).
    QStringList made() const { return m_made; }

private:
    int m_calls;
    int m_refused = 0;
    QStringList m_made;
    long long m_oldPid = 0;
};

// While it lives, `root` is the library folder of the file writes (platform/FileReplace): what
// is written below it stays strictly inside it and never passes a symbolic link.
class LibraryRootForWrites {
public:
    explicit LibraryRootForWrites(const QString& root);
    ~LibraryRootForWrites();
    LibraryRootForWrites(const LibraryRootForWrites&) = delete;
    LibraryRootForWrites& operator=(const LibraryRootForWrites&) = delete;
};

// While it lives, `folder` loses the permissions in `removed` (mode bits) for this thread: where
// this user's rights pass over permissions (root), the thread lays down those rights too. ok()
// tells whether the folder really refuses what `refused` tries; a test skips when it does not.
class FolderRightsTaken {
public:
    FolderRightsTaken(const QString& folder, unsigned removed,
                      const std::function<bool(const QString&)>& refused);
    ~FolderRightsTaken();
    FolderRightsTaken(const FolderRightsTaken&) = delete;
    FolderRightsTaken& operator=(const FolderRightsTaken&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    int m_oldMode = -1;
    bool m_rightsLaidDown = false;
    unsigned m_oldEffective[2] = {0, 0};
    bool m_ok = false;
};

// Nothing can be created, renamed or removed in `folder` by this thread.
class ReadOnlyFolder : public FolderRightsTaken {
public:
    explicit ReadOnlyFolder(const QString& folder);
};

// Nothing in `folder` can be reached or listed by this thread, as in a folder of another user:
// a file in it gives EACCES, not "no such file".
class ClosedFolder : public FolderRightsTaken {
public:
    explicit ClosedFolder(const QString& folder);
};

// While it lives, the imaging library sees only the simulated cameras and key panels that the
// test plugs (none at first, and none plugged for it when it finds none); it unplugs them and
// ends the device discovery when it goes.
class SimulatedDevicesOnly {
public:
    SimulatedDevicesOnly();
    ~SimulatedDevicesOnly();
    SimulatedDevicesOnly(const SimulatedDevicesOnly&) = delete;
    SimulatedDevicesOnly& operator=(const SimulatedDevicesOnly&) = delete;
};

}  // namespace fs::test

#define FS_TEST_CHILD(name)                                                          \
    static int fsTestChild_##name(const QStringList& args);                          \
    static const ::fs::test::ChildRegistrar fsTestChildRegistrar_##name(#name,       \
                                                                         &fsTestChild_##name); \
    static int fsTestChild_##name([[maybe_unused]] const QStringList& args)
