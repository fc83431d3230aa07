// The OCR program run on its own: the exit code of an input that is not a picture, and a
// document written through a private temporary that leaves the user's files beside it alone.

#include "platform/OcrProtocol.h"
#include "tests/output/OcrTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fs::test::readFile;

// An exit code of -1 means the program did not end normally, where Qt gives exitCode() no meaning.
struct Ran {
    int exitCode = -1;
    QByteArray errors;
};

// Callers give the folder without its trailing slash, files as names inside it and output as a
// full path.
Ran runOcrProgram(const QString& folder, const QStringList& files, const QString& output) {
    fs::ocrproto::Request r;
    r.caption = QStringLiteral("Folioscribe");
    r.languages = QStringLiteral("English");
    r.outputFile = output;
    r.folder = folder + QLatin1Char('/');
    r.files = files;
    QProcess p;
    p.start(QStringLiteral(FS_OCR_PROGRAM), fs::ocrproto::buildArguments(r));
    p.write(fs::ocrproto::listInput(r));
    // Ends the input after the list; a program reading to the end would otherwise wait until the
    // timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

// A short write is a failure. The file closes on return, so its bytes are there for the program
// started next.
bool writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

TEST(OcrProgram, AnInputThatIsNotAPictureIsAnImageThatCannotBeRead) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Text under a picture's name, no bytes at all, and a PNG broken off: 8 bytes of signature, 4
    // of chunk length and 4 of IHDR make 16. The length is given because a plain C string would
    // end at the first zero byte.
    const Case cases[] = {
        {"notes.png", "these are notes, not a picture\n"},
        {"empty.jpg", ""},
        {"cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(dir.filePath(c.name), c.data));
        const Ran ran = runOcrProgram(dir.path(), {c.name}, dir.filePath("out.txt"));
        EXPECT_EQ(ran.exitCode, fs::ocrproto::kExitImage) << ran.errors.toStdString();
        EXPECT_TRUE(ran.errors.contains(c.name)) << ran.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.txt")));
    }
}

TEST(OcrProgram, TheDocumentIsWrittenThroughAPrivateTemporaryBesideIt) {
    QTemporaryDir dir;
    QString truth;
    ASSERT_TRUE(fs::test::writeRenderedPage(dir.filePath("page.png"), "eng", 3, &truth));
    for (const char* document : {"out.xlsx", "out.pdf"}) {
        SCOPED_TRACE(document);
        const QString target = dir.filePath(document);
        // Files of the user's own under the names a writer might take for its temporaries.
        const QStringList users = {target + ".part", target + ".part.pdf", target + ".tmp"};
        for (const QString& u : users)
            ASSERT_TRUE(writeBytes(u, "the user's own"));
        // Taken after the user's files are written and before the run. Hidden entries count, so a
        // temporary with a leading dot would show. In the second round out.xlsx and its neighbours
        // are already listed.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const Ran ran = runOcrProgram(dir.path(), {"page.png"}, target);
        ASSERT_EQ(ran.exitCode, fs::ocrproto::kExitOk) << ran.errors.toStdString();
        EXPECT_GT(readFile(target).size(), 100);
        for (const QString& u : users)
            EXPECT_EQ(readFile(u), "the user's own") << u.toStdString();
        QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Taking out the one name that may be new keeps the order of the rest.
        after.removeOne(document);
        EXPECT_EQ(after, before) << "nothing but the document is left";
    }
}

}  // namespace
