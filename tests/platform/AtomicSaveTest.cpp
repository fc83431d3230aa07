// Files replaced as a whole or not at all.

#include "platform/FileReplace.h"
#include "tests/config/ConfigTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

using fs::test::readAll;
using fs::test::writeAll;

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicSave, ReplacesTheFileAndKeepsItsPermissions) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("Config.xml");
    ASSERT_TRUE(writeAll(target, "old"));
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

TEST(AtomicSave, AnInterruptedWriteLeavesThePreviousFileWhole) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("Config.xml");
    const QByteArray before(4096, 'a');
    ASSERT_TRUE(writeAll(target, before));
    const QByteArray big(256 * 1024, 'b');
    {
        fs::test::FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(fs::WriteFileAtomically(target, big));
    }
    EXPECT_EQ(readAll(target), before);
    EXPECT_EQ(entries(tmp.path()), QStringList{"Config.xml"}) << "no temporary file is left";
}

TEST(AtomicSave, AWriterThatFailsChangesNothing) {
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
    EXPECT_FALSE(QFileInfo::exists(seen));
    // The temporary file is hidden and keeps the extension for writers that go by it.
    EXPECT_TRUE(QFileInfo(seen).fileName().startsWith('.'));
    EXPECT_EQ(QFileInfo(seen).suffix(), "jpg");
    EXPECT_EQ(QFileInfo(seen).absolutePath(), QFileInfo(target).absolutePath());

    EXPECT_FALSE(fs::WriteFileAtomically(tmp.filePath("missing/x.txt"), "x"));
    EXPECT_FALSE(fs::WriteFileAtomically(QString(), "x"));
}

// A page's files change together: when one writer fails, whichever it is, every target keeps
// its old contents, the failure is reported and no temporary file is left.
TEST(AtomicSave, AWriterThatFailsAmongSeveralReplacesNothing) {
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        QTemporaryDir tmp;
        const QStringList targets = {tmp.filePath("left.png"), tmp.filePath("right.png"),
                                     tmp.filePath("KVThumbnail.png")};
        for (const QString& t : targets)
            ASSERT_TRUE(writeAll(t, "old " + QFileInfo(t).fileName().toUtf8()));
        std::vector<std::pair<QString, fs::FileWriter>> files;
        for (int i = 0; i < 3; ++i)
            files.emplace_back(targets[i], [i, failing](const QString& temp) {
                // The failing writer has written half of its file already.
                return fs::fillFile(temp, i == failing ? "half" : "new") && i != failing;
            });
        EXPECT_FALSE(fs::SaveFilesAtomically(files));
        for (const QString& t : targets)
            EXPECT_EQ(readAll(t), "old " + QFileInfo(t).fileName().toUtf8());
        EXPECT_EQ(entries(tmp.path()), (QStringList{"KVThumbnail.png", "left.png", "right.png"}));
    }
}

TEST(AtomicSave, ALinkedTargetHasItsFileReplaced) {
    QTemporaryDir tmp;
    const QString real = tmp.filePath("real.xml");
    const QString link = tmp.filePath("link.xml");
    ASSERT_TRUE(writeAll(real, "old"));
    ASSERT_EQ(::symlink("real.xml", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(fs::WriteFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), "new");
}

// Records every flush with the name of the file or folder it was made on, and what the
// target held at that moment.
struct SyncLog {
    struct Entry {
        QString path;
        QByteArray targetThen;
    };
    std::vector<Entry> entries;
    QString target;
    bool fail = false;
    fs::FileSync previous;

    explicit SyncLog(QString t) : target(std::move(t)) {
        previous = fs::setFileSync([this](int fd) {
            const QString path = QFileInfo(QString("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            entries.push_back({path, readAll(target)});
            return !fail && ::fsync(fd) == 0;
        });
    }
    ~SyncLog() { fs::setFileSync(std::move(previous)); }
    QStringList names() const {
        QStringList out;
        for (const Entry& e : entries)
            out << QFileInfo(e.path).fileName();
        return out;
    }
};

// A new file reaches the disk before it takes the target's name, and the name with its folder:
// a page is on disk before the Config.xml that names it is written.
TEST(AtomicSave, TheNewFileIsFlushedBeforeItReplacesTheOldAndTheFolderAfter) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("page.jpg");
    ASSERT_TRUE(writeAll(target, "old"));
    {
        SyncLog log(target);
        ASSERT_TRUE(fs::WriteFileAtomically(target, "new"));
        ASSERT_EQ(log.entries.size(), 2u) << log.names().join(", ").toStdString();
        EXPECT_TRUE(log.entries[0].path.endsWith("~page.jpg")) << "the temporary file";
        EXPECT_EQ(log.entries[0].targetThen, "old") << "flushed before the rename";
        EXPECT_EQ(log.entries[1].path, QFileInfo(tmp.path()).canonicalFilePath());
        EXPECT_EQ(log.entries[1].targetThen, "new") << "the folder after the rename";
    }
    // The same for a finished file put in place, and for several at once.
    writeAll(tmp.filePath("done.part"), "placed");
    {
        SyncLog log(target);
        ASSERT_TRUE(fs::replaceWithFinished(tmp.filePath("done.part"), target));
        EXPECT_EQ(log.names(), (QStringList{"done.part", QFileInfo(tmp.path()).fileName()}));
        EXPECT_EQ(log.entries[0].targetThen, "new");
    }
    writeAll(tmp.filePath("l.part"), "left");
    writeAll(tmp.filePath("r.part"), "right");
    {
        SyncLog log(target);
        ASSERT_TRUE(fs::replaceAllWithFinished(
            {{tmp.filePath("l.part"), target}, {tmp.filePath("r.part"), tmp.filePath("right.jpg")}}));
        EXPECT_EQ(log.names(), (QStringList{"l.part", "r.part", QFileInfo(tmp.path()).fileName()}));
        EXPECT_EQ(log.entries[1].targetThen, "placed") << "both flushed before any rename";
    }
    EXPECT_EQ(readAll(target), "left");
    // A file that takes a new name (an export's numbered file) is flushed before it has it.
    writeAll(tmp.filePath("n.part"), "numbered");
    {
        SyncLog log(tmp.filePath("Image0001.jpg"));
        ASSERT_EQ(fs::placeAsNew(tmp.filePath("n.part"), tmp.filePath("Image0001.jpg")), fs::PlaceResult::Placed);
        EXPECT_EQ(log.names(), (QStringList{"n.part", QFileInfo(tmp.path()).fileName()}));
        EXPECT_EQ(log.entries[0].targetThen, QByteArray()) << "flushed before it has the name";
    }
}

// A new file that cannot be flushed never replaces the old one.
TEST(AtomicSave, AFlushThatFailsKeepsTheOldFile) {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("Config.xml");
    ASSERT_TRUE(writeAll(target, "old"));
    writeAll(tmp.filePath("a.part"), "a");
    writeAll(tmp.filePath("b.part"), "b");
    {
        SyncLog log(target);
        log.fail = true;
        EXPECT_FALSE(fs::WriteFileAtomically(target, "new"));
        EXPECT_FALSE(fs::replaceAllWithFinished(
            {{tmp.filePath("a.part"), target}, {tmp.filePath("b.part"), tmp.filePath("b.jpg")}}));
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(tmp.path()), QStringList{"Config.xml"});
}

}  // namespace
