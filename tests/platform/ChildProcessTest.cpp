// Running another program: its lines, its end, and stopping it, always without a zombie.

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>

namespace {

// True once the child has been waited for: waitpid then finds no such child and fails with ECHILD.
// A child still running would give 0 and a zombie its own pid, so both count as not reaped. The
// call itself collects a zombie, so only the first answer for a pid tells anything.
bool reaped(pid_t pid) {
    errno = 0;
    return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

fs::ChildProcessResult runShell(const QString& script, QList<QByteArray>* lines,
                                const std::function<bool()>& stop = {}, int maxLine = 64 * 1024) {
    fs::ChildProcessOptions o;
    o.program = QStringLiteral("/bin/sh");
    // After -c and the script the shell takes the next argument as $0, so "a b" becomes $1 and the
    // Chinese name $2.
    o.arguments = {QStringLiteral("-c"), script, QStringLiteral("sh"), QStringLiteral("a b"),
                   QStringLiteral("文 件")};
    o.environment = {QStringLiteral("FS_CHILD_TEST=yes value")};
    // Long enough for a stopped child to end by itself on a loaded machine.
    o.grace = std::chrono::seconds(2);
    o.maxLineLength = maxLine;
    return fs::runChildProcess(o, [lines](const QByteArray& l) { lines->append(l); }, stop);
}

TEST(ChildProcess, ArgumentsGoWithoutAShellAndLinesComeBack) {
    QList<QByteArray> lines;
    // "last" has no newline, so the final piece of output must be delivered as a line when the
    // stream ends.
    const auto r = runShell("printf '%s\\n' \"$1\" \"$2\" \"$FS_CHILD_TEST\"; printf 'last'; "
                            "echo oops >&2; exit 7",
                            &lines);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(lines, (QList<QByteArray>{"a b", QStringLiteral("文 件").toUtf8(), "yes value", "last"}));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.errorTail, "oops\n");
    EXPECT_TRUE(reaped(r.pid));
}

TEST(ChildProcess, TheInputReachesTheProgramWholeOrIsLeftWhenItIsNotRead) {
    // More than a socket buffer holds, so that writing goes on while the program runs.
    QByteArray big;
    // The numbers are joined by commas without a newline, so cat returns them as one line, which
    // stays below the 1 MiB limit set further down.
    for (int i = 0; big.size() < 600 * 1024; ++i)
        big += QByteArray::number(i) + ',';
    struct Case {
        const char* what;
        const char* script;
        QByteArray input;
        QList<QByteArray> lines;
        int exitCode;
    };
    // A program that ends without reading everything still counts as a normal exit with its own
    // code. For the partial read the ten bytes are "0,1,2,3,4,".
    const Case cases[] = {
        {"read whole", "cat", big, {big}, 0},
        {"not read at all", "exit 3", big, {}, 3},
        {"read in part", "head -c 10", big, {big.left(10)}, 0},
        {"no input: an empty standard input", "wc -c", QByteArray(), {"0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::ChildProcessOptions o;
        o.program = QStringLiteral("/bin/sh");
        o.arguments = {QStringLiteral("-c"), QString::fromLatin1(c.script)};
        o.input = c.input;
        o.maxLineLength = 1024 * 1024;
        QList<QByteArray> lines;
        const auto r = fs::runChildProcess(o, [&lines](const QByteArray& l) { lines.append(l.trimmed()); }, {});
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(reaped(r.pid));
    }
}

TEST(ChildProcess, OverlongLinesAreCut) {
    QList<QByteArray> lines;
    // One line of 5000 x: the first 1000 are kept and the other 4000 dropped, not passed on as
    // further lines, so "next" is the second.
    const auto r = runShell("head -c 5000 /dev/zero | tr '\\0' x; echo; echo next", &lines, {}, 1000);
    ASSERT_TRUE(r.succeeded());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray(1000, 'x'));
    EXPECT_EQ(lines[1], "next");
}

TEST(ChildProcess, StopTerminatesAndKillsWhenTerminationIsIgnored) {
    struct Case {
        const char* script;
        bool killed;
    };
    // Stopping waits for "ready", which the second script prints after setting its trap, so
    // SIGTERM cannot arrive before it is ignored. That script outlasts the grace period and ends
    // by SIGKILL; the first ends by SIGTERM.
    for (const Case c : {Case{"echo ready; while :; do sleep 1; done", false},
                         Case{"trap '' TERM; echo ready; while :; do sleep 1; done", true}}) {
        SCOPED_TRACE(c.script);
        QList<QByteArray> lines;
        const auto r = runShell(c.script, &lines, [&lines] { return !lines.isEmpty(); });
        EXPECT_TRUE(r.stopRequested);
        EXPECT_EQ(r.killed, c.killed);
        EXPECT_FALSE(r.exited);
        EXPECT_EQ(r.signal, c.killed ? SIGKILL : SIGTERM);
        EXPECT_FALSE(r.succeeded());
        EXPECT_TRUE(reaped(r.pid));
    }
}

// With no process there is no pid or exit code to check; the failure shows in started and
// startError.
TEST(ChildProcess, AMissingProgramIsNotStarted) {
    fs::ChildProcessOptions o;
    o.program = QStringLiteral("/no/such/program");
    const auto r = fs::runChildProcess(o, {}, {});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.startError.isEmpty());
}

}  // namespace
