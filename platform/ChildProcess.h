#pragma once
// Runs another program with an argument list (no shell), feeds it its standard input, reads its
// standard output line by line while it runs, and stops it on request: SIGTERM first, SIGKILL
// when it has not ended after a grace period. The process is always waited for, so none is left
// behind as a zombie.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

#include <sys/types.h>

namespace fs {

struct ChildProcessOptions {
    QString program;
    QStringList arguments;
    QStringList environment;                     // "NAME=value" added to this process's own
    // Written to its standard input, which then ends (empty: it reads nothing). A program that
    // ends without reading all of it is no error here.
    QByteArray input;
    std::chrono::milliseconds grace{3000};       // between SIGTERM and SIGKILL
    std::chrono::milliseconds pollInterval{50};  // how often the stop request is looked at
    int maxLineLength = 64 * 1024;               // longer lines are cut there
};

struct ChildProcessResult {
    bool started = false;
    QString startError;       // why it could not be started
    pid_t pid = 0;
    bool exited = false;      // ended by itself with exitCode
    int exitCode = -1;
    int signal = 0;           // the signal that ended it, 0 when it exited
    bool stopRequested = false;
    bool killed = false;      // SIGKILL was needed
    QByteArray errorTail;     // the last few kilobytes of its standard error

    bool succeeded() const { return started && exited && exitCode == 0 && !stopRequested; }
};

// Runs the program until it ends. onLine receives each line of its standard output without the
// line end (a last line without one as well); stop is polled, and once true the program is
// stopped. Both callbacks run on the calling thread.
ChildProcessResult runChildProcess(const ChildProcessOptions& options,
                                   const std::function<void(const QByteArray&)>& onLine,
                                   const std::function<bool()>& stop);

}  // namespace fs
