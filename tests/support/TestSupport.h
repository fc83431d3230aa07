#pragma once
// Helpers shared by the tests.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace fs::test {

// The build's resource folder (bin/resource of the build tree).
QString resourceDir();
// The source tree (for fixtures kept under tests/).
QString sourceDir();
// A fixture file under tests/: fixture("config/fixtures/Config.xml").
QString fixture(const QString& relative);

// Handles GUI events until pred() holds or the timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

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

}  // namespace fs::test

#define FS_TEST_CHILD(name)                                                          \
    static int fsTestChild_##name(const QStringList& args);                          \
    static const ::fs::test::ChildRegistrar fsTestChildRegistrar_##name(#name,       \
                                                                         &fsTestChild_##name); \
    static int fsTestChild_##name([[maybe_unused]] const QStringList& args)
