// One copy of the program per program folder.

#include "config/SingleInstance.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {

TEST(SingleInstance, OneCopyPerProgramFolder) {
    QTemporaryDir a, b;
    EXPECT_NE(CSingleInstance::InstanceName(a.path()), CSingleInstance::InstanceName(b.path()));
    // Two spellings of one folder must give one name, or a copy started through another spelling
    // would not find the first.
    EXPECT_EQ(CSingleInstance::InstanceName(a.path()),
              CSingleInstance::InstanceName(a.path() + "/./"));
    CSingleInstance first;
    ASSERT_TRUE(first.Acquire(a.path()));
    QWidget window;
    window.showMinimized();
    // Hands over the window that later requests bring forward.
    first.Check(&window);
    int requests = 0;
    QObject::connect(&first, &CSingleInstance::activationRequested, [&] { ++requests; });

    CSingleInstance other;
    EXPECT_TRUE(other.Acquire(b.path())) << "another program folder runs its own copy";
    CSingleInstance same;
    // The failed attempt itself sends the request that the first copy reports through its signal,
    // hence the wait below.
    EXPECT_FALSE(same.Acquire(a.path()));
    ASSERT_TRUE(fs::test::waitUntil([&] { return requests == 1; }));
    EXPECT_FALSE(window.isMinimized()) << "brought forward";

    // After Remove, requests bring nothing forward.
    first.Remove();
    // Minimised again because the first request had restored it.
    window.showMinimized();
    CSingleInstance again;
    // Remove only lets go of the window: the folder stays taken and the signal is still emitted,
    // so the count reaches 2.
    EXPECT_FALSE(again.Acquire(a.path()));
    ASSERT_TRUE(fs::test::waitUntil([&] { return requests == 2; }));
    EXPECT_TRUE(window.isMinimized());
}

TEST(SingleInstance, TheNextCopyRunsAsTheFirstOnceTheFirstHasEnded) {
    QTemporaryDir a;
    // Held by pointer so that the test can end this copy while it is still running itself.
    auto first = std::make_unique<CSingleInstance>();
    ASSERT_TRUE(first->Acquire(a.path()));
    first.reset();
    CSingleInstance next;
    EXPECT_TRUE(next.Acquire(a.path()));
}

TEST(SingleInstance, ItsFilesGoWhenItEndsAndThoseOfAKilledCopyAtTheNextStart) {
    const QDir runtime(CSingleInstance::RuntimeDir());
    QTemporaryDir a, b;
    const QString mine = runtime.filePath(CSingleInstance::InstanceName(a.path()));
    auto first = std::make_unique<CSingleInstance>();
    ASSERT_TRUE(first->Acquire(a.path()));
    EXPECT_TRUE(QFileInfo::exists(mine + ".lock"));
    EXPECT_TRUE(QFileInfo::exists(mine + ".sock"));
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(mine + ".lock"));
    EXPECT_FALSE(QFileInfo::exists(mine + ".sock"));

    // A killed copy leaves a lock nobody holds and its socket; a socket may also be left alone.
    // A running copy's lock is held and stays.
    const auto touch = [](const QString& path) {
        // The file is closed again on return, so no lock is held on it.
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    const QString killed = runtime.filePath("folioscribe-killedcopy0000");
    const QString lone = runtime.filePath("folioscribe-lonesocket000");
    const QString running = runtime.filePath("folioscribe-runningcopy00");
    ASSERT_TRUE(touch(killed + ".lock") && touch(killed + ".sock") && touch(lone + ".sock") &&
                touch(running + ".lock") && touch(running + ".sock"));
    // An flock lock belongs to the open file, not to the process, so this descriptor can act as
    // another running copy within the same test.
    const int held = ::open(QFile::encodeName(running + ".lock").constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    CSingleInstance next;
    // Clearing up happens while acquiring a different folder, so it covers leftovers of other
    // folders too.
    ASSERT_TRUE(next.Acquire(b.path()));
    EXPECT_FALSE(QFileInfo::exists(killed + ".lock"));
    EXPECT_FALSE(QFileInfo::exists(killed + ".sock"));
    EXPECT_FALSE(QFileInfo::exists(lone + ".sock"));
    EXPECT_TRUE(QFileInfo::exists(running + ".lock"));
    EXPECT_TRUE(QFileInfo::exists(running + ".sock"));
    ::close(held);
    // The runtime folder is not a temporary one of this test, so the files that were kept are
    // removed by hand.
    QFile::remove(running + ".lock");
    QFile::remove(running + ".sock");
}

}  // namespace
