#include "platform/FileReplace.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Folder {
    QTemporaryDir dir;
    QString at(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& data) const {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(data), data.size());
    }
    QByteArray get(const QString& name) const {
        QFile f(at(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }
};

TEST(FileReplace, HiddenNameKeepsTheFileNameAndIsFree) {
    Folder f;
    const QString a = fs::hiddenNameBeside(f.at("page.jpg"));
    const QString b = fs::hiddenNameBeside(f.at("page.jpg"));
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).absolutePath(), QFileInfo(f.at("page.jpg")).absolutePath());
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(".~"));
    EXPECT_TRUE(a.endsWith("~page.jpg")) << a.toStdString();
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST(FileReplace, OneFileReplacesTheOldOrLeavesItAsItWas) {
    Folder f;
    f.put("out.pdf", "old");
    f.put("new.part", "new");
    ASSERT_TRUE(fs::replaceWithFinished(f.at("new.part"), f.at("out.pdf")));
    EXPECT_EQ(f.get("out.pdf"), "new");
    EXPECT_EQ(f.entries(), QStringList{"out.pdf"});

    // A folder in the target's place: the rename fails, the folder stays, the temporary goes.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("folder.pdf"));
    f.put("folder.pdf/inside", "kept");
    f.put("new.part", "new");
    EXPECT_FALSE(fs::replaceWithFinished(f.at("new.part"), f.at("folder.pdf")));
    EXPECT_EQ(f.get("folder.pdf/inside"), "kept");
    EXPECT_EQ(f.entries(), (QStringList{"folder.pdf", "out.pdf"}));
}

TEST(FileReplace, SeveralFilesAllOrNothing) {
    Folder f;
    // All succeed: old files replaced, a new one added, nothing hidden left.
    f.put("left.jpg", "old left");
    f.put("t1", "new left");
    f.put("t2", "new right");
    ASSERT_TRUE(fs::replaceAllWithFinished({{f.at("t1"), f.at("left.jpg")}, {f.at("t2"), f.at("right.jpg")}}));
    EXPECT_EQ(f.get("left.jpg"), "new left");
    EXPECT_EQ(f.get("right.jpg"), "new right");
    EXPECT_EQ(f.entries(), (QStringList{"left.jpg", "right.jpg"}));

    // The last one fails (its target is a folder): the first is put back, the new file of
    // the second goes away, as do all temporaries.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("dir.jpg"));
    f.put("t1", "newer left");
    f.put("t2", "newer right");
    f.put("t3", "never");
    EXPECT_FALSE(fs::replaceAllWithFinished({{f.at("t1"), f.at("left.jpg")},
                                             {f.at("t2"), f.at("third.jpg")},
                                             {f.at("t3"), f.at("dir.jpg")}}));
    EXPECT_EQ(f.get("left.jpg"), "new left");
    EXPECT_EQ(f.get("right.jpg"), "new right");
    EXPECT_TRUE(QFileInfo(f.at("dir.jpg")).isDir());
    EXPECT_EQ(f.entries(), (QStringList{"dir.jpg", "left.jpg", "right.jpg"}));
}

// What a crashed save left is cleared by what its name says: new contents go, an old file kept
// aside goes back where nothing has its name (it may be the only copy) and goes where its target
// is there. What a running process may still be writing, links, and names not ours stay.
TEST(FileReplace, TheSweepPutsBackAnOldFileWhoseNameIsFreeAndRemovesTheRest) {
    Folder f;
    const QString dead = QString::number(fs::test::endedProcess());
    const QString live = QString::number(::getpid());
    struct Planted {
        QString name;
        QByteArray data;  // empty: a link to a file outside
        QString target;
        QByteArray targetData;  // null: no target; "<folder>": a folder in its place
        QStringList after;      // the names of the two afterwards, "-" for none
        QByteArray targetAfter;
    };
    const Planted planted[] = {
        {".~" + dead + "-1-new~a.jpg", "half", "a.jpg", "mine", {"-", "a.jpg"}, "mine"},
        {".~" + dead + "-2-new~b.jpg", "whole", "b.jpg", QByteArray(), {"-", "-"}, QByteArray()},
        {".~" + dead + "-3-old~c.jpg", "old c", "c.jpg", QByteArray(), {"-", "c.jpg"}, "old c"},
        {".~" + dead + "-4-old~d.jpg", "old d", "d.jpg", "new d", {"-", "d.jpg"}, "new d"},
        {".~" + dead + "-5~e.jpg", "either", "e.jpg", QByteArray(), {"-", "-"}, QByteArray()},
        {".~" + live + "-6-old~g.jpg", "old g", "g.jpg", QByteArray(), {".~" + live + "-6-old~g.jpg", "-"}, QByteArray()},
        {".~" + dead + "-7-old~h.jpg", "", "h.jpg", QByteArray(), {".~" + dead + "-7-old~h.jpg", "-"}, QByteArray()},
        {".~" + dead + "-8-old~i.jpg", "old i", "i.jpg", "<folder>", {".~" + dead + "-8-old~i.jpg", "i.jpg"}, QByteArray()},
        {".~x-9-old~j.jpg", "not ours", "j.jpg", QByteArray(), {".~x-9-old~j.jpg", "-"}, QByteArray()},
        // An earlier version's pair for a missing file: the original (the higher number) goes back.
        {".~" + dead + "-20~k.jpg", "new k", "k.jpg", QByteArray(), {"-", "k.jpg"}, QByteArray()},
        {".~" + dead + "-21~k.jpg", "old k", "k.jpg", QByteArray(), {"-", "k.jpg"}, "old k"},
    };
    f.put("photo.jpg", "the user's own");
    for (const Planted& p : planted) {
        if (p.data.isEmpty()) {
            ASSERT_EQ(::symlink("photo.jpg", QFile::encodeName(f.at(p.name)).constData()), 0);
        } else {
            f.put(p.name, p.data);
        }
        if (p.targetData == "<folder>") {
            ASSERT_TRUE(QDir(f.dir.path()).mkdir(p.target));
        } else if (!p.targetData.isNull()) {
            f.put(p.target, p.targetData);
        }
    }
    const fs::SweepCount count = fs::sweepCrashedSavesIn(f.dir.path());
    EXPECT_EQ(count.removed, 5);
    EXPECT_EQ(count.putBack, 2);
    const QStringList now = f.entries();
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(now.contains(p.name), p.after[0] != "-");
        EXPECT_EQ(now.contains(p.target), p.after[1] != "-");
        if (!p.targetAfter.isNull()) {
            EXPECT_EQ(f.get(p.target), p.targetAfter);
        }
    }
    EXPECT_EQ(f.get("photo.jpg"), "the user's own");
}

// The names say what their files are; names of an earlier version and of others are told apart.
TEST(FileReplace, HiddenNamesTellTheirStage) {
    Folder f;
    struct Case {
        QString name;
        fs::HiddenStage stage;
        long long pid;
        QString target;
    };
    const Case cases[] = {
        {QFileInfo(fs::hiddenNameBeside(f.at("p.jpg"))).fileName(), fs::HiddenStage::New, ::getpid(), "p.jpg"},
        {QFileInfo(fs::setAsideNameBeside(f.at("p.jpg"))).fileName(), fs::HiddenStage::SetAside, ::getpid(), "p.jpg"},
        {".~12-3~Config.xml", fs::HiddenStage::Earlier, 12, "Config.xml"},
        {".~12-3-new~a~b.jpg", fs::HiddenStage::New, 12, "a~b.jpg"},
        {".~12-3-old~.x", fs::HiddenStage::SetAside, 12, ".x"},
        {".~0-3-new~a.jpg", fs::HiddenStage::None, 0, ""},
        {".~12-3-tmp~a.jpg", fs::HiddenStage::None, 0, ""},
        {".~12-3-new~", fs::HiddenStage::None, 0, ""},
        {"a.jpg", fs::HiddenStage::None, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const fs::HiddenName h = fs::parseHiddenName(c.name);
        EXPECT_EQ(h.stage, c.stage);
        EXPECT_EQ(h.pid, c.pid);
        EXPECT_EQ(h.target, c.target);
        EXPECT_EQ(fs::isHiddenTemporaryName(c.name), c.stage != fs::HiddenStage::None);
    }
}

}  // namespace
