// Files replaced as a whole or not at all.

#include "config/AtomicFile.h"
#include "tests/config/ConfigTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using fs::test::readAll;
using fs::test::writeAll;

// Hidden entries are listed as well: a leftover temporary file starts with a dot, and a plain
// listing would miss it.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, ReplacesTheFileAndKeepsItsPermissions) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("Config.xml");
    ASSERT_TRUE(writeAll(target, "old"));
    // Under the usual umask 022 a new file gets 0644, so 0640 shows that the mode was carried over
    // and not made afresh.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    EXPECT_TRUE(fs::WriteFileAtomically(target, "new contents"));
    EXPECT_EQ(readAll(target), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(tmp.path()), QStringList{"Config.xml"});

    EXPECT_TRUE(fs::WriteFileAtomically(tmp.filePath("fresh.txt"), "x"));
    EXPECT_EQ(readAll(tmp.filePath("fresh.txt")), "x");
}

TEST(AtomicFile, AnInterruptedWriteLeavesThePreviousFileWhole) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("Config.xml");
    const QByteArray before(4096, 'a');
    ASSERT_TRUE(writeAll(target, before));
    const QByteArray big(256 * 1024, 'b');
    {
        // The limit lies between the 4096 old bytes and the 256 KiB of new ones, so the write
        // fails part way. The block ends before the checks so that they run without it.
        fs::test::FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(fs::WriteFileAtomically(target, big));
    }
    EXPECT_EQ(readAll(target), before);
    EXPECT_EQ(entries(tmp.path()), QStringList{"Config.xml"}) << "no temporary file is left";
}

TEST(AtomicFile, AWriterThatFailsChangesNothing) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("page.jpg");
    ASSERT_TRUE(writeAll(target, "old"));
    QString seen;
    EXPECT_FALSE(fs::SaveFileAtomically(target, [&](const QString& temp) {
        seen = temp;
        writeAll(temp, "half");
        return false;
    }));
    EXPECT_EQ(readAll(target), "old");
    // This would also pass with an empty path if the callback had never run; the name checks below
    // rule that out, since an empty path has no leading dot.
    EXPECT_FALSE(QFileInfo::exists(seen));
    // The temporary file is hidden and keeps the extension for writers that go by it.
    EXPECT_TRUE(QFileInfo(seen).fileName().startsWith('.'));
    EXPECT_EQ(QFileInfo(seen).suffix(), "jpg");
    // A rename is atomic only within one file system, hence the same directory.
    EXPECT_EQ(QFileInfo(seen).absolutePath(), QFileInfo(target).absolutePath());

    EXPECT_FALSE(fs::WriteFileAtomically(tmp.filePath("missing/x.txt"), "x"));
    EXPECT_FALSE(fs::WriteFileAtomically(QString(), "x"));
}

TEST(AtomicFile, ALinkedTargetHasItsFileReplaced) {
    QTemporaryDir tmp;
    const QString real = tmp.filePath("real.xml");
    const QString link = tmp.filePath("link.xml");
    ASSERT_TRUE(writeAll(real, "old"));
    ASSERT_EQ(::symlink("real.xml", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(fs::WriteFileAtomically(link, "new"));
    // Renaming onto the link's own path would turn it into a regular file and leave "old" in
    // real.xml; these two checks catch both.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), "new");
}

}  // namespace
