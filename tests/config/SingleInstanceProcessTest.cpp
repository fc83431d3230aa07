// One copy of the program per program folder.

#include "config/AppConfig.h"
#include "config/SingleInstance.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using fs::test::readAll;

// What the program does at start-up, reduced to what matters here: the guard first, then the
// configuration, then a (minimised) main window that a later copy brings forward.
// args: program folder, number of requests to come forward to serve before ending.
FS_TEST_CHILD(instance) {
    const QString home = args.value(0);
    CSingleInstance guard;
    if (!guard.Acquire(home))
        return 3;
    CAppConfig config;
    config.SetDocumentsFolderSource([home] { return home + "/Documents"; });
    config.Load(home + "/Config.xml");
    QWidget window;
    window.showMinimized();
    guard.Check(&window);
    int left = args.value(1).toInt();
    QObject::connect(&guard, &CSingleInstance::activationRequested, [&] {
        std::printf("raised %s\n", window.isMinimized() ? "minimised" : "normal");
        std::fflush(stdout);
        window.showMinimized();
        if (--left <= 0)
            QApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return left > 0 ? QApplication::exec() : 0;
}

struct Snapshot {
    bool exists;
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const QString& path) {
    const QFileInfo fi(path);
    return {fi.exists(), readAll(path), fi.exists() ? fi.lastModified() : QDateTime()};
}

// Two minutes at most: a sanitized child starts slowly on a loaded machine.
bool waitForLine(QProcess& p, const QByteArray& line, QByteArray* seen) {
    for (int i = 0; i < 1200; ++i) {
        if (seen->contains(line))
            return true;
        p.waitForReadyRead(100);
        *seen += p.readAllStandardOutput();
    }
    return seen->contains(line);
}

int runSecond(const QString& home) {
    QProcess second;
    second.start(fs::test::childProgram(), fs::test::childArguments("instance", {home, "1"}));
    if (!second.waitForFinished(120000))
        return -1;
    EXPECT_EQ(second.readAllStandardOutput(), "") << "the second copy never got as far as loading";
    return second.exitCode();
}

TEST(SingleInstance, ASecondCopyBringsTheFirstForwardAndEndsBeforeLoadingAnything) {
    QTemporaryDir tmp;
    const QString home = tmp.path();
    const QString config = home + "/Config.xml";
    QProcess first;
    first.start(fs::test::childProgram(), fs::test::childArguments("instance", {home, "2"}));
    QByteArray out;
    ASSERT_TRUE(waitForLine(first, "ready\n", &out)) << out.toStdString();
    ASSERT_TRUE(QFileInfo::exists(config)) << "the first copy wrote its configuration";

    // The file as the first copy left it: a second copy changes nothing.
    const Snapshot before = snapshot(config);
    EXPECT_EQ(runSecond(home), 3);
    EXPECT_EQ(snapshot(config), before);

    // Without the file: a second copy does not create it.
    ASSERT_TRUE(QFile::remove(config));
    EXPECT_EQ(runSecond(home), 3);
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_TRUE(QDir(home).entryList({"Config.xml*"}, QDir::Files | QDir::Hidden).isEmpty());

    // The first copy was asked to come forward each time, and came out of its minimised state.
    ASSERT_TRUE(first.waitForFinished(120000));
    out += first.readAllStandardOutput();
    EXPECT_EQ(out, "ready\nraised normal\nraised normal\n");
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
