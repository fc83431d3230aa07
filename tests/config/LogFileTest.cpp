// The file log: line format, the safe formatter, enabling, and writers in several processes.

#include "config/LogFile.h"
#include "config/TextConvert.h"
#include "platform/Paths.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

namespace {

using fs::test::readAll;

// Checks the file log from its parts up: first the message formatter and the line header as plain
// text functions, then CLogFile writing below a temporary program folder, and last two processes
// sharing one log. A logger must be enabled before its file is set, since SetLogFile is ignored
// while it is disabled. The Log fixture redirects the program folder, so relative log names end up
// in the temporary one. The last test covers the conversion of wide text into a byte buffer.
TEST(LogFormat, ArgumentsAreShownInTheirConversionWhateverTheirType) {
    const QString name = QStringLiteral("Älva");
    const std::string stdName = "std";
    int value = 42;
    // The conversion decides the form and the argument is made to fit: 2.9 under %d gives 2, and 2
    // under %f gives 2.000000. In C, %n writes to memory; here it is plain text and uses up no
    // argument.
    struct Case {
        QString format;
        // A star takes its width from this list too: "%*d" with 4 and 1 prints 1 in four places.
        std::vector<fs::LogArg> args;
        QString expected;
    } cases[] = {
        {"plain", {}, "plain"},
        {"%d|%5d|%-5d|%05d", {7, 7, 7, 7}, "7|    7|7    |00007"},
        {"%i %u %x %X %o", {-3, 3u, 255, 255, 8}, "-3 3 ff FF 10"},
        {"%ld %lld %I64d %hd", {1L, 2LL, 3LL, 4}, "1 2 3 4"},
        {"%s and %ls", {name, "bytes"}, "Älva and bytes"},
        {"%S %s", {L"wide", stdName}, "wide std"},
        {"%.2f %g %e", {3.14159, 0.5, 1000.0}, "3.14 0.5 1.000000e+03"},
        {"%c%c", {'o', QString("k!")}, "ok"},
        {"%*d|%-*d|", {4, 1, 3, 2}, "   1|2  |"},
        {"%.3s|%6s|%-6s|", {"abcdef", "ab", "ab"}, "abc|    ab|ab    |"},
        {"100%%", {1}, "100%"},
        {"%d %s", {"text for a number", 5}, "text for a number 5"},
        {"%f", {2}, "2.000000"},
        {"%d", {2.9}, "2"},
        {"%s", {value}, "42"},
        {"%d %d", {1}, "1 %d"},              // a conversion without an argument stays as written
        {"%s %n %q", {"a"}, "a %n %q"},      // no such conversions: kept as written
        {"end %", {1}, "end %"},
        {"%#x %+d % d", {255, 5, 5}, "0xff +5  5"},
        {"%p", {static_cast<const void*>(nullptr)}, QString::asprintf("%p", static_cast<void*>(nullptr))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::FormatLogMessage(c.format, c.args), c.expected) << c.format.toStdString();
}

TEST(LogFormat, HeaderHasNoYearAndA24HourClock) {
    const QDateTime t(QDate(2024, 3, 7), QTime(21, 5, 7, 42));
    // Milliseconds are padded to three digits, and no blank follows the last bracket: the message
    // starts right there.
    EXPECT_EQ(fs::LogLineHeader(2816, 3044, t), "[ProcessID:2816][ThreadID:3044][03-07 21:05:07_042]");
    EXPECT_EQ(fs::LogLineHeader(1, 2, QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0, 0))),
              "[ProcessID:1][ThreadID:2][12-31 00:00:00_000]");
}

struct Log : ::testing::Test {
    QTemporaryDir tmp;
    // A copy taken when the fixture is constructed, before SetUp replaces the instance that the
    // whole process shares.
    fs::CPaths saved = fs::CPaths::instance();
    void SetUp() override { fs::CPaths::setInstance(fs::CPaths(tmp.path(), tmp.path() + "/resource")); }
    void TearDown() override { fs::CPaths::setInstance(saved); }
    QString file(const char* name) const { return tmp.path() + "/" + name; }
};

TEST_F(Log, DisabledLoggerTouchesNoFile) {
    CLogFile log;
    log.SetLogFile("tavro.log");  // ignored while disabled
    EXPECT_EQ(log.GetLogFile(), "");
    // A disabled logger still reports success, so callers need not ask whether logging is on.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log.Log("line %d", i));
    EXPECT_TRUE(log.Log("plain"));
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Log, PathsAreBelowTheProgramFolder) {
    EXPECT_EQ(CLogFile::GetModuleDir(true), tmp.path() + "/");
    EXPECT_EQ(CLogFile::GetModuleDir(false), tmp.path());
    // Only a relative name is put below the program folder; an absolute path and an empty name
    // come back unchanged.
    EXPECT_EQ(CLogFile::GetFullPath("tavro.log"), tmp.path() + "/tavro.log");
    EXPECT_EQ(CLogFile::GetFullPath("/var/x.log"), "/var/x.log");
    EXPECT_EQ(CLogFile::GetFullPath(""), "");
    CLogFile log;
    log.SetEnable(true);
    // An empty name, which GetFullPath leaves empty, makes the logger fall back to its default
    // file.
    log.SetLogFile(QString());
    EXPECT_EQ(log.GetLogFile(), tmp.path() + "/szDefault.log");
}

TEST_F(Log, LinesAreWholeAndAppendedAcrossRuns) {
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9, 42));
    const QString longText(600, QLatin1Char('x'));
    {
        CLogFile log;
        log.SetEnable(true);
        log.SetLogFile("tavro.log");
        // A fixed clock makes the time part of each header predictable; the thread number is
        // matched by pattern only.
        log.SetClock([t] { return t; });
        log.Log("AppendFile begin");
        log.Log("rate 100%d %s");           // a message alone is never a format
        log.Log("%s ret: %d", "Save", 1);
        log.Log("ends with its own line feed\n");
        log.Log(longText);                   // no length limit
    }
    {
        CLogFile again;  // a later run appends
        again.SetEnable(true);
        again.SetLogFile("tavro.log");
        again.SetClock([t] { return t; });
        again.Log("second run %s", QStringLiteral("中文"));
    }
    const QString text = QString::fromUtf8(readAll(file("tavro.log")));
    const QString head = QStringLiteral("[ProcessID:%1][ThreadID:").arg(QCoreApplication::applicationPid());
    const QStringList lines = text.split('\n');
    // Six messages, the empty line made by the message with its own line feed, and the empty rest
    // after the last line feed make eight.
    ASSERT_EQ(lines.size(), 8) << text.toStdString();
    const QRegularExpression header(R"(^\[ProcessID:\d+\]\[ThreadID:\d+\]\[03-07 14:05:09_042\])");
    const QStringList messages{"AppendFile begin", "rate 100%d %s", "Save ret: 1",
                               "ends with its own line feed", "", longText, "second run 中文", ""};
    for (int i = 0; i < lines.size(); ++i) {
        if (messages[i].isEmpty() && (i == 4 || i == 7)) {
            EXPECT_EQ(lines[i], "") << i;  // the empty line after a message's own line feed, and the end
            continue;
        }
        EXPECT_TRUE(lines[i].startsWith(head)) << lines[i].toStdString();
        EXPECT_TRUE(header.match(lines[i]).hasMatch()) << lines[i].toStdString();
        // Finds the bracket that closes the time stamp, the last part of the header, and takes all
        // that follows as the message.
        EXPECT_EQ(lines[i].mid(lines[i].indexOf("]", lines[i].indexOf("[03-07")) + 1), messages[i]);
    }
    EXPECT_FALSE(text.contains('\r'));
}

TEST_F(Log, AFileThatCannotBeOpenedDropsTheLineQuietly) {
    CLogFile log;
    log.SetEnable(true);
    // The logger does not make missing folders, and a line it cannot write still returns true, so
    // a logging problem never reaches the caller as a failure.
    log.SetLogFile(tmp.path() + "/missing/tavro.log");
    EXPECT_TRUE(log.Log("dropped"));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/missing"));
}

FS_TEST_CHILD(logwriter) {
    // args: log file, writer name, start file, line count
    CLogFile log;
    log.SetEnable(true);
    log.SetLogFile(args.value(0));
    const QString who = args.value(1);
    const int count = args.value(3).toInt();
    // Both writers wait for the start file, so a slower program start does not let one finish
    // before the other begins.
    while (!QFileInfo::exists(args.value(2)))
        QThread::msleep(1);
    // Long lines make it more likely that writes overlapping in the file would show as broken
    // ones.
    const QString filler(200, QLatin1Char('#'));
    // Two threads per process, so that threads and processes both contend.
    auto write = [&](int first) {
        // One thread takes the even and one the odd numbers, so each number below count is written
        // once per process.
        for (int i = first; i < count; i += 2)
            log.Log("%s line %d %s", who, i, filler);
    };
    std::thread other(write, 1);
    write(0);
    // The second thread uses local variables by reference, so it must end before they do.
    other.join();
    return 0;
}

TEST_F(Log, TwoProcessesWritingAtOnceGiveWholeLines) {
    const QString logPath = file("shared.log");
    const QString go = file("go");
    constexpr int perProcess = 5000;
    QProcess a, b;
    a.start(fs::test::childProgram(),
            fs::test::childArguments("logwriter", {logPath, "A", go, QString::number(perProcess)}));
    b.start(fs::test::childProgram(),
            fs::test::childArguments("logwriter", {logPath, "B", go, QString::number(perProcess)}));
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());
    // Written only after both processes have started, which sets them off together.
    ASSERT_TRUE(fs::test::writeAll(go, "go"));
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);

    const QString text = QString::fromUtf8(readAll(logPath));
    QStringList lines = text.split('\n');
    // The empty piece after the last line feed; anything else here would be an unfinished line.
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 2 * perProcess);
    const QRegularExpression form(
        R"(^\[ProcessID:(\d+)\]\[ThreadID:(\d+)\]\[\d\d-\d\d \d\d:\d\d:\d\d_\d\d\d\]([AB]) line (\d+) #{200}$)");
    std::map<QString, std::vector<bool>> seen{{"A", std::vector<bool>(perProcess)},
                                              {"B", std::vector<bool>(perProcess)}};
    int whole = 0;
    for (const QString& line : lines) {
        const auto m = form.match(line);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(4).toInt();
        // Guards the index into the vectors below.
        ASSERT_LT(n, perProcess);
        EXPECT_FALSE(seen[m.captured(3)][n]) << "line written twice";
        seen[m.captured(3)][n] = true;
        ++whole;
    }
    // Broken lines were skipped and repeated ones reported, so reaching 10000 means that each line
    // of both writers arrived once and whole.
    EXPECT_EQ(whole, 2 * perProcess);
}

TEST(TextConvert, WideToAnsiFillsTheBufferOnlyWhenItFits) {
    char buf[8];
    std::memset(buf, 0, sizeof buf);
    // False means success. The closing NUL counts, so 7 characters just fill the 8 bytes, while 8
    // characters do not fit.
    EXPECT_FALSE(WideToAnsi("abcdefg", buf, sizeof buf));  // 7 bytes + NUL
    EXPECT_STREQ(buf, "abcdefg");
    // Cleared again, so that an empty buffer after the failed call proves that nothing was
    // written.
    std::memset(buf, 0, sizeof buf);
    EXPECT_TRUE(WideToAnsi("abcdefgh", buf, sizeof buf));
    EXPECT_STREQ(buf, "") << "left untouched";
    EXPECT_FALSE(WideToAnsi("", buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    // Characters beyond ASCII keep their full form.
    char wide[16] = {};
    EXPECT_FALSE(WideToAnsi(QStringLiteral("中文"), wide, sizeof wide));
    EXPECT_EQ(QString::fromLocal8Bit(wide), QStringLiteral("中文"));
    EXPECT_EQ(fs::ToAnsi(QString(300, QLatin1Char('p'))).size(), 300u) << "no length cut";
}

}  // namespace
