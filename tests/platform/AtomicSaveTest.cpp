// Files replaced as a whole or not at all.

#include "platform/FileReplace.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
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

// One target of a save: its contents before (null: no file) and the new ones.
struct Target {
    QString path;  // relative to the folder of the test
    QByteArray old;
    QByteArray fresh;
};

struct StopCase {
    const char* what;
    std::vector<Target> targets;
    fs::test::StoppedFileCalls::Fault fault;
    bool succeeds = true;
};

// Every call of the save whose description starts with `call` fails with `error`; only the
// `nth` such call (counted from 1) when nth > 0.
fs::test::StoppedFileCalls::Fault failing(const QString& call, int error, int nth = 0) {
    return [=](const QStringList& before, const QString& made) {
        if (!made.startsWith(call))
            return 0;
        const auto earlier = std::count_if(before.begin(), before.end(),
                                           [&](const QString& b) { return b.startsWith(call); });
        return nth == 0 || earlier + 1 == nth ? error : 0;
    };
}

// What a target holds: "old", "new", "none" or the bytes themselves when they are neither.
QString holds(const QString& path, const Target& t) {
    if (!QFileInfo::exists(path))
        return QStringLiteral("none");
    const QByteArray now = readAll(path);
    if (!t.old.isNull() && now == t.old)
        return QStringLiteral("old");
    return now == t.fresh ? QStringLiteral("new") : QString::fromUtf8(now);
}

// A save stopped after any of its calls (as by a kill) leaves each target with its old contents
// or its new ones, never without a file, and the start-up sweep that follows takes away only
// what the save left under hidden names: the targets stay as they were. A save that is not
// stopped puts every file in place, or, when one of them cannot be placed, none.
TEST(AtomicSave, ASaveStoppedAfterAnyCallLeavesEachTargetOldOrNewAndTheSweepKeepsIt) {
    const std::vector<Target> pageSet = {
        {"Processed/p_left.jpg", "old left", "new left"},
        {"Processed/p_right.jpg", "old right", "new right"},
        {"Processed/KVThumbnail/p_left.jpg", "old left thumbnail", "new left thumbnail"},
        {"Processed/KVThumbnail/p_right.jpg", QByteArray(), "new right thumbnail"},
    };
    const StopCase cases[] = {
        {"one file replaced", {{"Config.xml", "old settings", "new settings"}}, {}},
        {"one file that was not there", {{"Source/p.jpg", QByteArray(), "new page"}}, {}},
        {"a page's files replaced together", pageSet, {}},
        {"a page's files, the third rename fails", pageSet, failing("rename", EXDEV, 3), false},
        {"a page's files where the file system has no hard links", pageSet, failing("link", EPERM)},
    };
    // The disk itself is not what is tested: a crash is.
    const fs::FileSync previous = fs::setFileSync([](int) { return true; });
    QTemporaryDir tmp;
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int calls = 0;; ++calls) {
            SCOPED_TRACE("stopped after " + std::to_string(calls) + " calls");
            for (const QString& e : entries(tmp.path()))
                ASSERT_TRUE(QDir(tmp.filePath(e)).removeRecursively() || QFile::remove(tmp.filePath(e)));
            std::set<QString> folders;
            std::vector<std::pair<QString, fs::FileWriter>> files;
            for (const Target& t : c.targets) {
                const QString path = tmp.filePath(t.path);
                folders.insert(QFileInfo(path).absolutePath());
                ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
                if (!t.old.isNull()) {
                    ASSERT_TRUE(writeAll(path, t.old));
                }
                files.emplace_back(path, [&t](const QString& temp) { return fs::fillFile(temp, t.fresh); });
            }
            bool saved = false;
            bool stopped = false;
            QStringList made;
            {
                fs::test::StoppedFileCalls stop(calls, c.fault);
                saved = fs::SaveFilesAtomically(files);
                stopped = stop.stopped();
                made = stop.made();
            }
            SCOPED_TRACE(made.join(", ").toStdString());
            QStringList afterStop;
            for (const Target& t : c.targets) {
                afterStop << holds(tmp.filePath(t.path), t);
                const QStringList allowed = t.old.isNull() ? QStringList{"none", "new"} : QStringList{"old", "new"};
                EXPECT_TRUE(allowed.contains(afterStop.back())) << t.path.toStdString() << ": " << afterStop.back().toStdString();
            }
            fs::SweepCount swept;
            for (const QString& f : folders)
                swept += fs::sweepCrashedSavesIn(f);
            QStringList afterSweep;
            for (const Target& t : c.targets)
                afterSweep << holds(tmp.filePath(t.path), t);
            EXPECT_EQ(afterSweep, afterStop) << "the sweep changed a target";
            for (const QString& f : folders)
                for (const QString& name : entries(f))
                    EXPECT_FALSE(fs::isHiddenTemporaryName(name)) << name.toStdString() << " left after the sweep";
            if (stopped)
                continue;
            EXPECT_EQ(saved, c.succeeds);
            for (std::size_t i = 0; i < c.targets.size(); ++i)
                EXPECT_EQ(afterStop[i], c.succeeds ? "new" : (c.targets[i].old.isNull() ? "none" : "old"));
            EXPECT_EQ(swept.removed + swept.putBack, 0) << "a save that ran to its end leaves nothing";
            break;
        }
    }
    fs::setFileSync(previous);
}

}  // namespace
