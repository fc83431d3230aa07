/*
 * Starts a program with posix_spawn, feeds it input, passes its output on by line, keeps the tail
 * of its error output and reports how it ended. One loop in the calling thread does this: poll
 * waits, the open descriptors are served without blocking, then the process is checked and the
 * stop callback asked. Callbacks therefore run on the caller's thread, and a slow one delays the
 * rest. A stop request sends SIGTERM, then SIGKILL once the grace time has passed.
 */
#include "platform/ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs {

namespace {

constexpr int kErrorTail = 8 * 1024;

// Owns one descriptor, with -1 for none, so each early return closes what was opened. Assign to fd
// only while it is empty, or the old descriptor leaks.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool makePipe(Fd& read, Fd& write) {
    int p[2];
    // Close-on-exec keeps these ends out of programs started meanwhile by other threads. A stray
    // write end would keep the reader from seeing the end of the stream.
    if (::pipe2(p, O_CLOEXEC) != 0)
        return false;
    read.fd = p[0];
    write.fd = p[1];
    return true;
}

// Splits a stream into lines, cutting overlong ones.
class LineSplitter {
public:
    // The callback is held by reference and must outlive the splitter.
    LineSplitter(int maxLength, const std::function<void(const QByteArray&)>& onLine)
        : m_max(maxLength), m_onLine(onLine) {}
    // The buffer and the skipping flag last between calls, so a line spread over several reads
    // comes out whole.
    void feed(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == '\n') {
                if (!m_skipping)
                    emitLine();
                m_skipping = false;
                m_buf.clear();
                continue;
            }
            if (m_skipping)
                continue;
            m_buf += c;
            // With a limit of 4, "abcdef" and "gh" come out as "abcd" and "gh". A line of exactly
            // 4 is emitted here, and its newline only ends the skipping.
            if (m_buf.size() >= m_max) {
                emitLine();
                m_buf.clear();
                m_skipping = true;  // the rest of this line is dropped
            }
        }
    }
    void finish() {
        // A last line without a newline is still reported; a cut one already was.
        if (!m_buf.isEmpty() && !m_skipping)
            emitLine();
        m_buf.clear();
    }

private:
    void emitLine() {
        if (m_buf.endsWith('\r'))
            m_buf.chop(1);
        if (m_onLine)
            m_onLine(m_buf);
    }
    int m_max;
    const std::function<void(const QByteArray&)>& m_onLine;
    QByteArray m_buf;
    bool m_skipping = false;
};

// Reads what is there; false at the end of the stream.
bool drain(Fd& fd, const std::function<void(const char*, size_t)>& sink) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n > 0) {
            sink(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            // Closing takes the descriptor out of the poll set; at the end of the stream poll
            // would otherwise return at once every time.
            fd.reset();
            return false;
        }
        if (errno == EINTR)
            continue;
        // Reached only on a nonblocking descriptor; a blocking one would hang in read with the
        // process unwatched.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        fd.reset();
        return false;
    }
}

// Writes what the other end takes now. Once everything is written, or the other end is gone, the
// descriptor is closed, which ends the program's input.
void writeInput(Fd& fd, const QByteArray& data, qsizetype* sent) {
    while (*sent < data.size()) {
        // A socket, not a pipe: MSG_NOSIGNAL keeps a reader that went away from raising SIGPIPE
        // here.
        const ssize_t n = ::send(fd.fd, data.constData() + *sent, static_cast<size_t>(data.size() - *sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            *sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The other end's buffer is full: the descriptor stays open, and the next call goes on
        // from *sent.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break;
    }
    fd.reset();
}

std::vector<QByteArray> environmentWith(const QStringList& extra) {
    std::vector<QByteArray> env;
    for (const QString& e : extra)
        env.push_back(e.toLocal8Bit());
    for (char** p = environ; p && *p; ++p) {
        const QByteArray item(*p);
        // The name includes its equals sign, so an extra LANG=C replaces LANG=de but leaves
        // LANGUAGE=de alone.
        const QByteArray name = item.left(item.indexOf('=') + 1);
        bool replaced = false;
        for (const QString& e : extra)
            replaced = replaced || e.toLocal8Bit().startsWith(name);
        if (!replaced)
            env.push_back(item);
    }
    return env;
}

}  // namespace

ChildProcessResult runChildProcess(const ChildProcessOptions& options,
                                   const std::function<void(const QByteArray&)>& onLine,
                                   const std::function<bool()>& stop) {
    ChildProcessResult result;
    Fd outRead, outWrite, errRead, errWrite, inOurs, inTheirs;
    if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite)) {
        result.startError = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    if (!options.input.isEmpty()) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            result.startError = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        inOurs.fd = sv[0];
        inTheirs.fd = sv[1];
        // The program reads; nothing comes back this way.
        ::shutdown(inOurs.fd, SHUT_RD);
    }

    // argv and envp point into these byte arrays, which must stay alive and unchanged until the
    // spawn.
    std::vector<QByteArray> argStore{QFile::encodeName(options.program)};
    for (const QString& a : options.arguments)
        argStore.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore = environmentWith(options.environment);
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without input the program reads /dev/null and meets the end at once, instead of sharing this
    // process's standard input. The copies made by dup2 lose close-on-exec and so survive into the
    // program.
    if (inTheirs.fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inTheirs.fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    // Blocked and ignored signals pass through exec. Without this reset, a caller that blocks
    // SIGTERM would start a program that does not react to the stop request.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD, SIGHUP})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The path is used as given, with no search of PATH. The error is the return value, not errno.
    const int rc = ::posix_spawn(&pid, argStore[0].constData(), &actions, &attr, argv.data(),
                                 envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // These ends now belong to the program. A write end still open here would keep drain from
    // reaching the end of the stream.
    outWrite.reset();
    errWrite.reset();
    inTheirs.reset();
    if (rc != 0) {
        result.startError = QString::fromLocal8Bit(std::strerror(rc));
        return result;
    }
    result.started = true;
    result.pid = pid;

    // A descriptor that becomes readable when the process ends, so that ending is seen at once.
    Fd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // drain needs nonblocking reads. The two ends of a pipe have separate flags, so the program's
    // own output stays blocking. If no pidfd could be had, the loop notices the ending at its poll
    // interval.
    for (Fd* f : {&outRead, &errRead})
        ::fcntl(f->fd, F_SETFL, ::fcntl(f->fd, F_GETFL) | O_NONBLOCK);

    LineSplitter lines(options.maxLineLength, onLine);
    const auto toLines = [&lines](const char* d, size_t n) { lines.feed(d, n); };
    const auto toTail = [&result](const char* d, size_t n) {
        result.errorTail.append(d, static_cast<qsizetype>(n));
        // With 8192 bytes kept and 4096 more read, the oldest 4096 go.
        if (result.errorTail.size() > kErrorTail)
            result.errorTail = result.errorTail.right(kErrorTail);
    };

    qsizetype sent = 0;
    // Input that fits the socket buffer is sent and closed here, so the loop need not watch it.
    if (inOurs.fd >= 0)
        writeInput(inOurs, options.input, &sent);

    using Clock = std::chrono::steady_clock;
    Clock::time_point killAt{};
    bool ended = false;
    int status = 0;
    while (!ended) {
        pollfd fds[4];
        nfds_t n = 0;
        if (inOurs.fd >= 0)
            fds[n++] = {inOurs.fd, POLLOUT, 0};
        if (outRead.fd >= 0)
            fds[n++] = {outRead.fd, POLLIN, 0};
        if (errRead.fd >= 0)
            fds[n++] = {errRead.fd, POLLIN, 0};
        if (pidFd.fd >= 0)
            fds[n++] = {pidFd.fd, POLLIN, 0};
        // Also bounds how long a quiet program keeps a stop request waiting.
        const int waitMs = static_cast<int>(options.pollInterval.count());
        if (n > 0) {
            // An interrupted poll is no failure; the round goes on.
            if (::poll(fds, n, waitMs) < 0 && errno != EINTR) {
                // Cannot watch it any more: end it rather than leave it running unseen.
                ::kill(pid, SIGKILL);
                result.killed = true;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
        } else {
            // No descriptor to wait on (no pidfd and both pipes closed): look again shortly.
            ::poll(nullptr, 0, waitMs);
        }
        // The poll results are not looked at: these calls do not block, so trying each open
        // descriptor costs little.
        if (inOurs.fd >= 0)
            writeInput(inOurs, options.input, &sent);
        if (outRead.fd >= 0)
            drain(outRead, toLines);
        if (errRead.fd >= 0)
            drain(errRead, toTail);

        // The process's own end finishes the loop, not the closing of its pipes, which a program
        // it started may still hold open.
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            ended = true;
            break;
        }
        if (w < 0 && errno != EINTR) {
            status = -1;  // reaped elsewhere: how it ended is unknown
            break;
        }
        // Signals go out only after waitpid has found the process not yet reaped, so pid cannot
        // belong to another process by now. SIGTERM is sent once; with a grace of 2 seconds,
        // SIGKILL follows in the first round at least 2 seconds later.
        if (!result.stopRequested && stop && stop()) {
            result.stopRequested = true;
            ::kill(pid, SIGTERM);
            killAt = Clock::now() + options.grace;
        } else if (result.stopRequested && !result.killed && Clock::now() >= killAt) {
            result.killed = true;
            ::kill(pid, SIGKILL);
        }
    }
    // Whatever it wrote before it ended.
    if (outRead.fd >= 0)
        drain(outRead, toLines);
    if (errRead.fd >= 0)
        drain(errRead, toTail);
    // Comes after the last drain, so an unfinished final line is complete.
    lines.finish();

    // Tested before the wait macros, which would read -1 as a real status. Both exited and signal
    // keep their defaults then.
    if (status == -1) {
        result.exitCode = -1;
    } else if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace fs
