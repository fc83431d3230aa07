#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

}  // namespace
