#pragma once
// The program's text log: one line per call, appended to the file while logging is enabled.
//
// Line: "[ProcessID:%d][ThreadID:%d][MM-DD hh:mm:ss_mmm]" followed by the message and "\n",
// UTF-8, written whole. Writers in every thread and process are serialised with flock on the
// log file; the file is opened and closed for every line.
//
// Log(format, args...) formats printf-style with a type-safe formatter: each conversion takes
// the next argument and shows it in the requested form, whatever its C++ type (QString,
// const char*, std::string, numbers, pointers); a conversion without an argument is kept as
// written. Log(text) alone writes the text as it is: a message is never read as a format.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace fs {

// One argument of a log format.
struct LogArg {
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };
    Kind kind = Kind::Signed;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    QString s;
    const void* p = nullptr;

    template <class T>
        requires std::is_integral_v<T>
    LogArg(T v) {  // NOLINT: implicit on purpose
        if constexpr (std::is_signed_v<T>) {
            kind = Kind::Signed;
            i = v;
        } else {
            kind = Kind::Unsigned;
            u = v;
        }
    }
    template <class T>
        requires std::is_enum_v<T>
    LogArg(T v) : LogArg(static_cast<std::underlying_type_t<T>>(v)) {}
    LogArg(double v) : kind(Kind::Real), d(v) {}
    LogArg(float v) : kind(Kind::Real), d(v) {}
    LogArg(const QString& v) : kind(Kind::Text), s(v) {}
    LogArg(const char* v) : kind(Kind::Text), s(v ? QString::fromUtf8(v) : QStringLiteral("(null)")) {}
    LogArg(const char16_t* v) : kind(Kind::Text), s(v ? QString::fromUtf16(v) : QStringLiteral("(null)")) {}
    LogArg(const wchar_t* v) : kind(Kind::Text), s(v ? QString::fromWCharArray(v) : QStringLiteral("(null)")) {}
    LogArg(const std::string& v) : kind(Kind::Text), s(QString::fromStdString(v)) {}
    LogArg(QLatin1String v) : kind(Kind::Text), s(v) {}
    LogArg(const QByteArray& v) : kind(Kind::Text), s(QString::fromUtf8(v)) {}
    LogArg(const void* v) : kind(Kind::Pointer), p(v) {}
};

// printf-style formatting over typed arguments (see the header comment).
QString FormatLogMessage(const QString& format, const std::vector<LogArg>& args);

// "[ProcessID:pid][ThreadID:tid][MM-DD hh:mm:ss_mmm]".
QString LogLineHeader(qint64 processId, qint64 threadId, const QDateTime& time);

}  // namespace fs

class CLogFile {
public:
    CLogFile();
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    void SetEnable(bool enable);
    bool IsEnabled() const { return m_bEnable.load(); }

    // The program folder, with or without a trailing '/'.
    static QString GetModuleDir(bool trailingSlash);
    // An empty or absolute name unchanged, any other name below the program folder.
    static QString GetFullPath(const QString& name);
    // While enabled: the log file becomes GetFullPath of name ("szDefault.log" when empty).
    bool SetLogFile(const QString& name);
    QString GetLogFile() const;

    // The clock of the line headers (tests).
    void SetClock(std::function<QDateTime()> clock);

    // The header followed by the message (no line end).
    QString FormatLine(const QString& message) const;
    template <class... Args>
        requires(sizeof...(Args) > 0)
    QString FormatLine(const QString& format, const Args&... args) const {
        return FormatLine(fs::FormatLogMessage(format, {fs::LogArg(args)...}));
    }

    // Appends one line, under the lock. Always true; a failed write drops the line.
    bool WriteLine(const QString& message);
    template <class... Args>
        requires(sizeof...(Args) > 0)
    bool WriteLine(const QString& format, const Args&... args) {
        return WriteLine(fs::FormatLogMessage(format, {fs::LogArg(args)...}));
    }

    // The program's logging call: returns at once while disabled.
    bool Log(const QString& message) { return m_bEnable.load() ? WriteLine(message) : true; }
    template <class... Args>
        requires(sizeof...(Args) > 0)
    bool Log(const QString& format, const Args&... args) {
        if (!m_bEnable.load())
            return true;
        return WriteLine(fs::FormatLogMessage(format, {fs::LogArg(args)...}));
    }

private:
    mutable std::mutex m_mutex;  // guards m_strFile and m_clock
    QString m_strFile;
    std::atomic<bool> m_bEnable{false};
    bool m_bWarned = false;
    std::function<QDateTime()> m_clock;
};
