/*
 * Formats printf-like messages from typed arguments and appends them, one line at a time, to a log
 * file that several threads and processes may share. FormatLogMessage reads the format and
 * formatOne renders each conversion; CLogFile puts the header in front and writes. The enable flag
 * is atomic, while m_mutex guards the path, the clock and the warning flag. The file is opened,
 * locked and closed for each line, so a new path takes effect with the next line. SetLogFile and
 * WriteLine return true even when nothing was stored or written, so logging does not disturb its
 * callers.
 */
#include "config/LogFile.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs {

namespace {

// One parsed conversion. A width or precision of -1 means that none was given, which differs from
// 0: a precision of 0 cuts a text to nothing.
struct Spec {
    QString flags;
    int width = -1;
    int precision = -1;
    QChar conv;
};

// Fills with blanks only, whatever other flags are set, and never shortens: "ab" with the width 5
// gets three blanks in front, or behind with '-'.
QString pad(QString text, const Spec& spec) {
    if (spec.width > text.size()) {
        const QString fill(spec.width - text.size(), QLatin1Char(' '));
        text = spec.flags.contains(QLatin1Char('-')) ? text + fill : fill + text;
    }
    return text;
}

// printf of one number with the given flags, width and precision.
template <class T>
QString printNumber(const Spec& spec, const char* length, char conv, T value) {
    // Puts a C format together again: flag '-', width 8, precision 3, length "ll" and conversion
    // 'd' give "%-8.3lld". The length must fit T, as asprintf trusts the format: "ll" goes with
    // the long long types and an empty length with double.
    QByteArray flags = spec.flags.toLatin1();
    if (conv == 'd' || conv == 'u')
        flags.replace('#', "");  // '#' means nothing for decimals
    QByteArray f = "%" + flags;
    if (spec.width >= 0)
        f += QByteArray::number(spec.width);
    if (spec.precision >= 0)
        f += "." + QByteArray::number(spec.precision);
    f += length;
    f += conv;
    return QString::asprintf(f.constData(), value);
}

// Lets %s take any kind of argument, where C would read a number as an address. A real number gets
// Qt's default of six significant digits, so 3.14159265 becomes "3.14159".
QString textOf(const LogArg& a) {
    switch (a.kind) {
    case LogArg::Kind::Signed: return QString::number(a.i);
    case LogArg::Kind::Unsigned: return QString::number(a.u);
    case LogArg::Kind::Real: return QString::number(a.d);
    case LogArg::Kind::Text: return a.s;
    case LogArg::Kind::Pointer: return QString::asprintf("%p", a.p);
    }
    return {};
}

// Serves the integer conversions and the '*' widths. A real number loses its fraction, a text that
// is no number gives 0, and an unsigned value keeps its bits, so the largest one becomes -1.
std::int64_t signedOf(const LogArg& a) {
    switch (a.kind) {
    case LogArg::Kind::Signed: return a.i;
    case LogArg::Kind::Unsigned: return static_cast<std::int64_t>(a.u);
    case LogArg::Kind::Real: return static_cast<std::int64_t>(a.d);
    case LogArg::Kind::Text: return a.s.toLongLong();
    case LogArg::Kind::Pointer: return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(a.p));
    }
    return 0;
}

// Integers beyond 2^53 may be rounded here, as a double cannot hold them all exactly.
double realOf(const LogArg& a) {
    switch (a.kind) {
    case LogArg::Kind::Signed: return static_cast<double>(a.i);
    case LogArg::Kind::Unsigned: return static_cast<double>(a.u);
    case LogArg::Kind::Real: return a.d;
    case LogArg::Kind::Text: return a.s.toDouble();
    case LogArg::Kind::Pointer: return 0;
    }
    return 0;
}

// The kind of the argument decides how it is read, and the conversion only how it looks. A text
// given to a number conversion is therefore printed as text, with the width but without the
// precision.
QString formatOne(const Spec& spec, const LogArg& a) {
    // Flags are limited to the ones printf knows, so the built format is always valid.
    const char c = static_cast<char>(spec.conv.unicode());
    switch (c) {
    case 'd': case 'i':
        if (a.kind == LogArg::Kind::Text)
            return pad(a.s, spec);
        // signedOf has widened the value to 64 bits, so "ll" is right whatever length the message
        // named, and a plain %d prints a large value in full.
        return printNumber(spec, "ll", 'd', static_cast<long long>(signedOf(a)));
    case 'u': case 'o': case 'x': case 'X':
        if (a.kind == LogArg::Kind::Text)
            return pad(a.s, spec);
        // An unsigned value is used directly; the other kinds pass through signedOf, so -1 with %x
        // prints sixteen times f.
        return printNumber(spec, "ll", c, static_cast<unsigned long long>(
                                              a.kind == LogArg::Kind::Unsigned
                                                  ? a.u
                                                  : static_cast<std::uint64_t>(signedOf(a))));
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        if (a.kind == LogArg::Kind::Text)
            return pad(a.s, spec);
        return printNumber(spec, "", c, realOf(a));
    case 'c': {
        if (a.kind == LogArg::Kind::Text)
            return pad(a.s.left(1), spec);
        // The number is taken as a Unicode code point, so 65 gives "A" and values above 255 work
        // too.
        const auto code = static_cast<char32_t>(signedOf(a));
        return pad(QString::fromUcs4(&code, 1), spec);
    }
    case 'p':
        return pad(a.kind == LogArg::Kind::Pointer ? QString::asprintf("%p", a.p) : textOf(a), spec);
    default: {  // 's', 'S'
        // The precision cuts before the width fills: "abcdef" with %5.3s becomes "abc" with two
        // blanks in front.
        QString t = textOf(a);
        if (spec.precision >= 0)
            t.truncate(spec.precision);
        return pad(t, spec);
    }
    }
}

}  // namespace

QString FormatLogMessage(const QString& format, const std::vector<LogArg>& args) {
    QString out;
    // Only a guess at the final length, 16 characters for each argument, to save reallocations;
    // longer output still fits.
    out.reserve(format.size() + 16 * static_cast<qsizetype>(args.size()));
    std::size_t next = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = format[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        const qsizetype start = i++;
        Spec spec;
        // '*' takes its arguments through this working copy, and next follows only after a
        // complete conversion. For "%*d" with a single argument the star takes it, none is left
        // for d, the text stays as written and the argument is still free for a later conversion.
        std::size_t used = next;
        bool ok = true;
        // Reads a number or a '*' at i and moves i past it. Without either the value becomes -1,
        // "not given".
        auto takeInt = [&](int* value) {
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                if (used >= args.size()) {
                    ok = false;
                    return;
                }
                *value = static_cast<int>(signedOf(args[used++]));
                return;
            }
            int v = -1;
            while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                v = (v < 0 ? 0 : v) * 10 + (format[i].unicode() - '0');
                // The limit also prevents an overflow: v never exceeds 4096 before it is
                // multiplied by ten, however many digits follow.
                if (v > 4096)
                    v = 4096;  // widths beyond this serve no log line
                ++i;
            }
            *value = v;
        };
        while (i < n && QStringLiteral("-+ #0").contains(format[i]))
            spec.flags += format[i++];
        takeInt(&spec.width);
        if (spec.width < -1) {  // a negative '*' width means left alignment
            spec.flags += QLatin1Char('-');
            spec.width = -spec.width;
        }
        if (ok && i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A lone '.' leaves -1, which becomes 0 as in printf: "%.f" of 2.7 prints "3".
            takeInt(&spec.precision);
            if (spec.precision < 0)
                spec.precision = 0;
        }
        // Length letters are skipped without being stored, since each LogArg knows its own kind.
        while (i < n && QStringLiteral("hlLqjztIw").contains(format[i])) {
            if (format[i] == QLatin1Char('I')) {  // I32 / I64
                // Two steps here and the one below pass all three characters of I64 or I32.
                if (format.mid(i, 3) == QLatin1String("I64") || format.mid(i, 3) == QLatin1String("I32"))
                    i += 2;
            }
            ++i;
        }
        if (i < n && QStringLiteral("diouxXeEfFgGaAcsSp").contains(format[i]))
            spec.conv = format[i++];
        else
            ok = false;
        // The text is kept from the '%' up to where parsing stopped, and reading goes on from
        // there: for "%y" the '%' is copied here and the y as an ordinary character in the next
        // round.
        if (!ok || used >= args.size()) {
            // No such conversion or no argument left: kept as written.
            out += format.mid(start, i - start);
            continue;
        }
        out += formatOne(spec, args[used++]);
        next = used;
    }
    return out;
}

// Month comes before day and the year is left out. The fixed widths keep the time part equally
// long in each line.
QString LogLineHeader(qint64 processId, qint64 threadId, const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("[ProcessID:%lld][ThreadID:%lld][%02d-%02d %02d:%02d:%02d_%03d]",
                             static_cast<long long>(processId), static_cast<long long>(threadId),
                             d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

}  // namespace fs

CLogFile::CLogFile() = default;
CLogFile::~CLogFile() = default;

// Being atomic, the flag can be switched while other threads are logging, without waiting for
// m_mutex.
void CLogFile::SetEnable(bool enable) { m_bEnable.store(enable); }

QString CLogFile::GetModuleDir(bool trailingSlash) {
    QString dir = fs::CPaths::instance().programDir();
    // Qt can name the program's folder only once an application object exists, hence the test
    // before the fallback.
    if (dir.isEmpty() && QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    // The size test keeps the root folder "/" from being cut to nothing.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return trailingSlash && !dir.endsWith(QLatin1Char('/')) ? dir + QLatin1Char('/') : dir;
}

QString CLogFile::GetFullPath(const QString& name) {
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return GetModuleDir(true) + name;
}

// While logging is off, the path set before stays in force. The new path is worked out before the
// lock is taken, so the mutex covers just the assignment.
bool CLogFile::SetLogFile(const QString& name) {
    if (!m_bEnable.load())
        return true;
    const QString path = GetFullPath(name.isEmpty() ? QStringLiteral("szDefault.log") : name);
    std::lock_guard lock(m_mutex);
    m_strFile = path;
    return true;
}

// Returns a copy made under the lock; a reference would be read after the lock is gone.
QString CLogFile::GetLogFile() const {
    std::lock_guard lock(m_mutex);
    return m_strFile;
}

// An empty function brings back the system time. FormatLine calls the clock while it holds
// m_mutex, so the clock must not call a method that takes this mutex.
void CLogFile::SetClock(std::function<QDateTime()> clock) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

QString CLogFile::FormatLine(const QString& message) const {
    QDateTime now;
    {
        std::lock_guard lock(m_mutex);
        now = m_clock ? m_clock() : QDateTime::currentDateTime();
    }
    // The kernel's thread number, the one system tools show, and not the handle of the thread
    // library.
    const auto tid = static_cast<qint64>(::syscall(SYS_gettid));
    return fs::LogLineHeader(::getpid(), tid, now) + message;
}

bool CLogFile::WriteLine(const QString& message) {
    if (!m_bEnable.load())
        return true;
    // GetLogFile and SetLogFile lock m_mutex themselves, so it must not be held here. When no file
    // was set, the empty name makes SetLogFile choose its default.
    QString path = GetLogFile();
    if (path.isEmpty()) {
        SetLogFile(QString());
        path = GetLogFile();
    }
    // O_APPEND puts each write at the current end, even when another process has made the file
    // longer. The lock belongs to this one opening of the file, so opening it for each line lets
    // the lock keep out threads of the same process too.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return true;  // no folder or no right to write: the line is dropped
    // The lock also keeps other processes that share the file from writing in between.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Formatted only after the lock is held, so that the time is taken in the order in which the
    // lines are written; a thread that had to wait would otherwise add an older time below a newer
    // one.
    const QByteArray line = (FormatLine(message) + QLatin1Char('\n')).toUtf8();
    const char* p = line.constData();
    qsizetype left = line.size();
    bool failed = false;
    while (left > 0) {
        // write may take only a part: of 100 bytes with 60 written, the next round sends the
        // remaining 40.
        const ssize_t w = ::write(fd, p, static_cast<size_t>(left));
        if (w < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, because the loop would otherwise never end.
        if (w <= 0) {
            failed = true;
            break;
        }
        p += w;
        left -= w;
    }
    ::close(fd);  // releases the lock
    if (failed) {
        std::lock_guard lock(m_mutex);
        // One warning for each log object, so that a full disk does not flood the error output.
        if (!m_bWarned) {
            m_bWarned = true;
            std::fprintf(stderr, "folioscribe: writing the log file %s failed\n",
                         QFile::encodeName(path).constData());
        }
    }
    return true;
}
