// The library log: one line per call, appended under a lock that also holds across processes.

#include "platform/Paths.h"
#include "platform/zq/Log.h"
#include "platform/zq/zq.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs::zq {

namespace {
// Formats a printf-style message, puts time, level and thread id in front and appends it to the
// log file, which is opened and closed again on every call. The mutex guards the configured path
// and also keeps threads from writing at once, while flock does the same between processes. The
// level is only printed; it filters nothing.
std::mutex g_logMutex;
QString g_logFile;
}  // namespace

QString logFile() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_logFile.isEmpty())
        return g_logFile;
    const QString dir = fs::CPaths::instance().programDir();
    return (dir.isEmpty() ? QDir::currentPath() : dir) + QStringLiteral("/log/zq.log");
}

// An empty path brings back the default location that logFile works out.
void setLogFile(const QString& path) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logFile = path;
}

}  // namespace fs::zq

int zqWriteInfo(int level, const char* format, ...) {
    if (!format)
        return 0;
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    // The measuring pass uses up ap, so the second pass needs its own copy.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return 0;
    }
    // One byte more than the text for the terminating zero: "id=%d" with 42 measures 5 and needs
    // 6. Only the n text bytes reach the line.
    std::vector<char> msg(static_cast<size_t>(n) + 1);
    std::vsnprintf(msg.data(), msg.size(), format, ap2);
    va_end(ap2);

    // The message is data from here on: it is written, never formatted again.
    QByteArray line = QDateTime::currentDateTime()
                          .toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss.zzz]"))
                          .toUtf8();
    line += "[" + QByteArray::number(level) + "][" +
            QByteArray::number(static_cast<qulonglong>(gettid())) + "] ";
    line.append(msg.data(), n);
    if (!line.endsWith('\n'))
        line += '\n';

    // logFile locks g_logMutex itself, and that mutex is not recursive, so this must come before
    // the lock below.
    const QString path = fs::zq::logFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::lock_guard<std::mutex> lock(fs::zq::g_logMutex);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return 0;
    ::flock(fd, LOCK_EX);
    qsizetype written = 0;
    // write may take only part of the data, so the loop goes on from where it stopped.
    while (written < line.size()) {
        const ssize_t w = ::write(fd, line.constData() + written, static_cast<size_t>(line.size() - written));
        if (w <= 0)
            break;
        written += w;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return written == line.size() ? static_cast<int>(written) : 0;
}
