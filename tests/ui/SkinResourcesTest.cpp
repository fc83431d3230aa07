// The skin pictures in the built resource tree: every picture of the table is there at its size,
// and every skin path the program's code names exists.

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/skingen/SkinTable.h"
#include "ui/ScrollBarTree.h"
#include "ui/SkinImage.h"

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Gives each test the built resource tree before its body runs. exists() takes a path as the
// program's code writes it, below the image folder and mostly with backslashes, and puts "image/"
// in front, so "Pen\normal.png" is looked up as "image/Pen\normal.png".
class SkinResources : public ::testing::Test {
protected:
    void SetUp() override { fs::test::useBuiltResources(); }
    static bool exists(const QString& skinPath) {
        return fs::CPaths::instance().resourceExists(QStringLiteral("image/") + skinPath);
    }
};

TEST_F(SkinResources, EveryPictureOfTheTableIsBuiltAtItsSize) {
    const auto& table = fs::skin::skinTable();
    // Guards the loop below: an empty or badly cut table would otherwise pass without checking a
    // single picture.
    ASSERT_GT(table.size(), 300u);
    for (const fs::skin::SkinEntry& e : table) {
        const QString path = fs::skinFile(e.path);
        ASSERT_TRUE(QFile::exists(path)) << qPrintable(e.path);
        // The reader takes the size from the picture's header. The program's own loader then
        // decodes the whole file, so a good header over broken pixel data still fails.
        QImageReader reader(path);
        EXPECT_EQ(reader.size(), e.size) << qPrintable(e.path);
        EXPECT_FALSE(fs::loadSkinImage(path).isNull()) << qPrintable(e.path);
    }
}

TEST_F(SkinResources, TablePathsAreUniqueWhateverTheCase) {
    QSet<QString> seen;
    for (const fs::skin::SkinEntry& e : fs::skin::skinTable()) {
        // The key drops the letter case: "Pen\a.png" and "pen\a.png" both become "pen\a.png",
        // which would be one file on a file system that ignores case.
        const QString key = e.path.toLower();
        EXPECT_FALSE(seen.contains(key)) << qPrintable(e.path);
        seen.insert(key);
    }
}

TEST_F(SkinResources, BitmapsAre24BitAndTheWaitAnimationLoops) {
    for (const fs::skin::SkinEntry& e : fs::skin::skinTable()) {
        if (!e.path.endsWith(QLatin1String(".bmp")))
            continue;
        QFile f(fs::skinFile(e.path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(e.path);
        // Thirty bytes reach past the bit count, which lies 14 bytes into the info header that
        // follows the 14-byte file header, so at offset 28. Its low byte is enough to hold 24.
        const QByteArray header = f.read(30);
        ASSERT_EQ(header.left(2), QByteArray("BM"));
        EXPECT_EQ(static_cast<unsigned char>(header[28]), 24u) << qPrintable(e.path);
    }
    QImageReader gif(fs::skinFile(u"loading\\loading.gif"));
    EXPECT_EQ(gif.imageCount(), 12);
    EXPECT_GT(gif.nextImageDelay(), 0);
    EXPECT_TRUE(gif.supportsAnimation());
    int frames = 0;
    QImage first;
    QImage other;
    // Each read() moves on to the next frame, so the loop's own count must agree with the count
    // the reader reported above.
    while (gif.canRead()) {
        const QImage f = gif.read();
        ASSERT_FALSE(f.isNull());
        if (frames == 0)
            first = f;
        // Frame 6 lies half way round the twelve, far from the first one kept for comparison.
        if (frames == 6)
            other = f;
        ++frames;
    }
    EXPECT_EQ(frames, 12);
    EXPECT_NE(first, other);  // it moves
    // The animation is drawn on the wait dialog's background.
    EXPECT_EQ(first.pixelColor(1, 1), QColor(0x46, 0x46, 0x46));
}

TEST_F(SkinResources, SpellingsOfTheSameFolderFindOneFile) {
    // Some folders stand here in two letter cases, such as Pen and pen. Both must be found, even
    // where the file system tells them apart.
    const char* spellings[] = {
        "systembutton\\restore_normal.png", "SystemButton\\restore_normal.png",
        "Pen\\normal.png",                   "pen\\normal.png",
        "switch\\show.png",                  "Switch\\show.png",
        "AssistFunction\\manual\\normal.png", "Crop\\normal2.png",
        "Cancel\\normal.png",                "cancel\\normal.png",
        "Move\\up\\normal.png",              "CheckBox-Big\\Normal_selected.png",
        "tooltip\\light.png",                "startup\\Startup.jpg",
        "loading\\loading.gif",              "logo.ico",
    };
    for (const char* s : spellings)
        EXPECT_TRUE(exists(QString::fromLatin1(s))) << s;
    // Both ends count, so this checks fourteen ids.
    for (int id = 1026; id <= 1039; ++id)
        EXPECT_TRUE(exists(fs::treeBarBitmapPath(id))) << id;
    // The counter-check: a lookup that said yes to everything would pass all the lines above.
    EXPECT_FALSE(exists(QStringLiteral("tooltip\\nothing.png")));
}

// The skin paths named in the program's sources: skinFile("...") and the set helpers.
QStringList namedSkinPaths() {
    // The sources are read as plain text when the test runs, so the source tree must be present
    // then, not just the built program.
    const QString top = fs::test::sourceDir();
    const QStringList folders = {"app", "capture", "config", "imaging", "library",
                                 "output", "platform", "ui"};
    // The shared tail of the four patterns: an optional u, u8 or QStringLiteral( and then the
    // literal, whose inside is captured. An escaped character is taken as a pair, so \" does not
    // end the literal. A path passed as a variable does not match.
    const QString lit = QStringLiteral(R"re(\s*(?:u8?|QStringLiteral\(\s*)?"((?:[^"\\]|\\.)*)")re");
    const QRegularExpression single(QStringLiteral(R"re(\bskinFile\()re") + lit);
    // The part before the literal skips one argument. It may run over line ends but stops at a
    // semicolon, so a match cannot reach into the next statement.
    const QRegularExpression button(QStringLiteral(R"re(\bsetButtonSkin\([^,;]+,)re") + lit);
    const QRegularExpression tool(QStringLiteral(R"re(\bsetToolSkin\([^,;]+,)re") + lit);
    // Here the path is the third argument, so two are skipped.
    const QRegularExpression background(
        QStringLiteral(R"re(\bbuildSkinBackground\([^,;]+,[^,;]+,)re") + lit);
    // The captured text is still source code, where a backslash is written twice. Halving it gives
    // the string the program uses at run time.
    auto unescape = [](QString s) { return s.replace(QLatin1String("\\\\"), QLatin1String("\\")); };
    auto folderOf = [](QString f) {
        if (!f.endsWith(QLatin1Char('\\')) && !f.endsWith(QLatin1Char('/')))
            f += QLatin1Char('/');
        return f;
    };

    QStringList out;
    for (const QString& folder : folders) {
        QDirIterator it(top + QLatin1Char('/') + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = single.globalMatch(text); m.hasNext();)
                out << unescape(m.next().captured(1));
            for (auto m = background.globalMatch(text); m.hasNext();)
                out << unescape(m.next().captured(1));
            for (auto m = button.globalMatch(text); m.hasNext();) {
                const QString f = folderOf(unescape(m.next().captured(1)));
                // A button call names just a folder, so one match stands for four pictures, one
                // for each state.
                for (const char* n : {"normal.png", "hover.png", "down.png", "disabled.png"})
                    out << f + QLatin1String(n);
            }
            for (auto m = tool.globalMatch(text); m.hasNext();) {
                const QString f = folderOf(unescape(m.next().captured(1)));
                for (const char* n :
                     {"normal.png", "normalSel.png", "hover.png", "downSel.png", "disabled.png"})
                    out << f + QLatin1String(n);
            }
        }
    }
    return out;
}

TEST_F(SkinResources, EverySkinPathTheCodeNamesExists) {
    const QStringList named = namedSkinPaths();
    // The scan sees the kit's own names (the message box's background and close button).
    ASSERT_TRUE(named.contains(QStringLiteral("bg\\bg_small.png")));
    // With the names around it this proves that the scan found something. A wrong source folder
    // would give an empty list, and the loop below would pass unseen.
    ASSERT_TRUE(named.contains(QStringLiteral("SystemButton\\close_normal.png")));
    ASSERT_TRUE(named.contains(QStringLiteral("RadioButton\\Down_Selected.png")));
    for (const QString& p : named) {
        // A folder given alone stands for no picture (the message box's unknown icon type).
        if (!p.contains(QLatin1Char('.')))
            continue;
        // EXPECT rather than ASSERT, so one run lists every missing picture.
        EXPECT_TRUE(exists(p)) << qPrintable(p);
    }
}

}  // namespace
