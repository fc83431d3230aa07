// What saves cut short by a crash leave in a book (hidden temporaries, empty placeholders of
// time-stamp names), beside Config.xml and in the folder of the last export is removed when the
// program starts, and an old file kept aside goes back under its name; what a running process
// may still be writing, what a page names, and anything reached through a link stays.

#include "config/LibraryFs.h"
#include "tests/library/LibraryFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fs::test::endedProcess;

void makeOld(const QString& path) {
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

struct Planted {
    QString path;  // relative to the book
    QByteArray data;
    bool old;      // last changed long ago
    bool goes;
};

std::vector<Planted> plantedFiles(long long dead) {
    const QString d = QString::number(dead), live = QString::number(::getpid());
    return {
        {"Source/.~" + d + "-3~20240101_000000_000.jpg", "half a page", false, true},
        {"Processed/.~" + d + "-4~20240101_000000_000_left.jpg", "half", false, true},
        {"Processed/KVThumbnail/.~" + d + "-5~20240101_000000_000_left.jpg", "", false, true},
        {"Processed/.~" + d + "-6-new~20240101_000000_000_right.jpg", "written", false, true},
        {"Source/.~" + live + "-7~20240101_000000_000.jpg", "being written", false, false},
        {"Source/20240101_000000_001.jpg", "", true, true},           // a placeholder left behind
        {"Source/20240101_000000_002.jpg", "", false, false},         // a capture taking it now
        {"Source/20240101_000000_003.jpg", "", true, false},          // a page names it
        {"Source/20240101_000000_004.jpg", "a picture", true, false}, // not empty: not a placeholder
        {"Processed/20240101_000000_005.jpg", "", true, false},       // placeholders are in Source only
        {"Source/.~x-1~notours.jpg", "", true, false},                // not our pattern
        {"Source/notes.txt", "", true, false},
    };
}

using CrashedSaves = fs::test::LibraryWindowTest;

TEST_F(CrashedSaves, TheStartRemovesWhatCrashedSavesLeftAndNothingElse) {
    const QString book = lib + "/Books/Letters/1921/";
    for (const QString& f : fs::bookFolders())
        ASSERT_TRUE(QDir().mkpath(book + f));
    const auto planted = plantedFiles(endedProcess());
    for (const Planted& p : planted) {
        ASSERT_TRUE(fs::test::writeFile(book + p.path, p.data));
        if (p.old)
            makeOld(book + p.path);
    }
    // A temporary's name on a link to a file outside, and a folder outside behind a link.
    const QString outside = home.filePath("Outside/");
    ASSERT_TRUE(fs::test::writeFile(outside + "photo.jpg", "the user's own"));
    const QString deadLink = book + "Processed/.~" + QString::number(endedProcess()) + "-8~p.jpg";
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "photo.jpg").constData(), QFile::encodeName(deadLink).constData()), 0);
    const QString behindLink = outside + "Source/.~" + QString::number(endedProcess()) + "-9~p.jpg";
    ASSERT_TRUE(fs::test::writeFile(behindLink, "outside"));
    ASSERT_TRUE(QDir(book + "Source/KVThumbnail").removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "Source").constData(),
                        QFile::encodeName(book + "Source/KVThumbnail").constData()),
              0);

    // An old page file kept aside by a change a crash cut short goes back under its name.
    const QString dead = QString::number(endedProcess());
    ASSERT_TRUE(fs::test::writeFile(book + "Processed/.~" + dead + "-10-old~20240101_000000_003.jpg", "the page"));
    // So does a half of that page that an earlier version moved aside under its one hidden name.
    ASSERT_TRUE(fs::test::writeFile(book + "Processed/.~" + dead + "-17~20240101_000000_003_left.jpg", "the left half"));

    // The program folder and the folder of the last export: only what saves left goes.
    const QString exports = home.filePath("Exports/");
    const QString live = QString::number(::getpid());
    const std::pair<QString, bool> beside[] = {
        {home.filePath(".~" + dead + "-11-new~Config.xml"), true},
        {home.filePath(".~" + dead + "-12~Config.xml"), true},
        {home.filePath(".~" + live + "-13-new~Config.xml"), false},
        {home.filePath("tavro.log"), false},
        {exports + ".~" + dead + "-14-new~book.pdf", true},
        {exports + ".~" + dead + "-15-new~Image0001.jpg", true},
        {exports + "notes.pdf", false},
        {exports + "Letters/.~" + dead + "-16-new~book.pdf", false},  // the folder's own files only
    };
    for (const auto& [path, goes] : beside)
        ASSERT_TRUE(fs::test::writeFile(path, "x"));

    writeConfig("<ExportSetting>\r\n<ExportDirectory>" + exports.toUtf8() + "book.pdf</ExportDirectory>\r\n"
                "</ExportSetting>\r\n" +
                oneBookTree("<Node name=\"20240101_000000_003.jpg\" type=\"3\" Seal=\"0\" PaperType=\"0\" "
                            "ScanPaperType=\"0\" ColorMode=\"0\" ItemType=\"0\" ShenFenZhengType=\"1\"/>\r\n"));
    start();

    for (const Planted& p : planted)
        EXPECT_EQ(QFileInfo::exists(book + p.path), !p.goes) << p.path.toStdString();
    EXPECT_EQ(fs::test::readAll(book + "Processed/20240101_000000_003.jpg"), "the page");
    EXPECT_EQ(fs::test::readAll(book + "Processed/20240101_000000_003_left.jpg"), "the left half");
    for (const auto& [path, goes] : beside)
        EXPECT_EQ(QFileInfo::exists(path), !goes) << path.toStdString();
    EXPECT_TRUE(QFileInfo(deadLink).isSymLink()) << "a link is never removed by the sweep";
    EXPECT_EQ(fs::test::readAll(outside + "photo.jpg"), "the user's own");
    EXPECT_TRUE(QFileInfo::exists(behindLink)) << "nothing behind a link";
}

}  // namespace
