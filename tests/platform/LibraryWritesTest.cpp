// Writes below the library folder stay strictly inside it: a symbolic link planted in the
// library (in a file's place, as a book folder, as one of a book's folders) refuses the write
// with a message naming the path, and nothing outside the library changes. Outside the library
// files are written as before.

#include "platform/FileReplace.h"
#include "tests/config/ConfigTestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

namespace {

using fs::test::readAll;
using fs::test::writeAll;

// Every entry below folder (links not followed) with what a file holds.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> out;
    // Hidden and System bring in dot files and dangling links, so a leftover temporary file or a
    // broken link counts as a change too. Without FollowSymlinks the iterator lists a link to a
    // folder but does not descend into it.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // The link test has to come first: isDir() and reading both answer for what a link points
        // to, so a link to a folder would be noted as "folder" and swapping one for the other
        // would go unseen.
        out[fi.filePath()] = fi.isSymLink() ? "link" : fi.isDir() ? "folder" : readAll(fi.filePath());
    }
    return out;
}

// Nothing may exist at the second path, since symlink() fails instead of replacing. A failed
// ASSERT leaves only this helper; the calling test runs on with the failure recorded.
void link(const QString& target, const QString& at) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

// A small library with one book, and beside it a folder with the same subfolders, so that a write
// which follows a planted link finds a place where it would succeed. The paths are built from tmp
// and from root, so the order of the fields matters. The whole tree goes away with the object.
struct Library {
    QTemporaryDir tmp;
    QString root = tmp.filePath("Lib");
    QString outside = tmp.filePath("Outside");
    QString book = root + "/Cat/Book";
    Library() {
        for (const char* sub : {"/Source/KVThumbnail", "/Processed/KVThumbnail"}) {
            QDir().mkpath(book + sub);
            QDir().mkpath(outside + sub);
        }
        // These files lie where the planted links lead: with Processed linked, the book's
        // Processed/page.jpg is Outside/Processed/page.jpg. None of them holds "new", so an
        // overwrite shows up in the snapshot.
        writeAll(outside + "/photo.jpg", "a photo of the user's own");
        writeAll(outside + "/Processed/page.jpg", "outside page");
        writeAll(outside + "/Processed/KVThumbnail/page.jpg", "outside thumbnail");
        writeAll(outside + "/Source/page.jpg", "outside source");
    }
    // Puts a link to the outside folder (or to the photo) in place of a library path.
    void plant(const QString& relative, const QString& to) {
        const QString at = book + relative;
        // The real folder must make way before the link can be made. For a page file nothing is
        // there yet, and the call does nothing.
        QDir(at).removeRecursively();
        link(to, at);
    }
};

TEST(LibraryWrites, APlantedLinkRefusesEveryWriteAndNothingOutsideChanges) {
    struct Planted {
        const char* what;
        QString linkAt;     // relative to the book folder
        QString linkTo;     // relative to the outside folder
        QString target;     // relative to the book folder
    };
    // Each row gives the link and a write path that passes through it or ends on it. In the Source
    // row, a followed link would put the write on Outside/Source/page.jpg.
    const Planted planted[] = {
        {"a page file that is a link", "/Processed/page.jpg", "/photo.jpg", "/Processed/page.jpg"},
        {"a book folder that is a link", "", "", "/Processed/page.jpg"},
        {"a Source folder that is a link", "/Source", "/Source", "/Source/page.jpg"},
        {"a Processed folder that is a link", "/Processed", "/Processed", "/Processed/page.jpg"},
        {"a thumbnail folder that is a link", "/Processed/KVThumbnail", "/Processed/KVThumbnail",
         "/Processed/KVThumbnail/page.jpg"},
    };
    // One way of writing, wrapped so that true means the write went through. The spare path lies
    // outside the library and takes the finished file for the functions that move one into place.
    struct Write {
        const char* name;
        std::function<bool(const QString& target, const QString& spare)> run;
        bool makesANewName = false;  // never reaches a link in the file's own place
    };
    const Write writes[] = {
        {"WriteFileAtomically", [](const QString& t, const QString&) { return fs::WriteFileAtomically(t, "new"); }},
        {"SaveFilesAtomically",
         [](const QString& t, const QString&) {
             return fs::SaveFilesAtomically({{t, [](const QString& temp) { return fs::fillFile(temp, "new"); }}});
         }},
        {"replaceWithFinished",
         [](const QString& t, const QString& spare) {
             // False could also come from a spare file that could not be written; the later check
             // of the refusal message tells the two apart.
             return writeAll(spare, "new") && fs::replaceWithFinished(spare, t);
         }},
        {"replaceAllWithFinished",
         [](const QString& t, const QString& spare) {
             return writeAll(spare, "new") && fs::replaceAllWithFinished({{spare, t}});
         }},
        {"placeAsNew",
         [](const QString& t, const QString& spare) {
             return writeAll(spare, "new") && fs::placeAsNew(spare, t) == fs::PlaceResult::Placed;
         }},
        {"createTempBeside", [](const QString& t, const QString&) { return !fs::createTempBeside(t).isEmpty(); }},
        {"createNewFile",
         [](const QString& t, const QString&) { return fs::createNewFile(t + ".new") == fs::NewFile::Created; },
         true},
        {"makeFolderPath",
         [](const QString& t, const QString&) { return fs::makeFolderPath(QFileInfo(t).absolutePath() + "/Sub"); },
         true},
    };
    for (const Planted& p : planted)
        for (const Write& w : writes) {
            // With only page.jpg linked, page.jpg.new and Sub would be made in a real folder with
            // no link on the way, so there is nothing to refuse. This leaves 5 x 8 - 2 = 38
            // combinations.
            if (w.makesANewName && QString(p.target) == p.linkAt)
                continue;
            SCOPED_TRACE(std::string(p.what) + ", " + w.name);
            // A new library for each combination keeps one write from changing the start of the
            // next. The root object is declared after lib and is therefore destroyed before the
            // temporary folder is removed.
            Library lib;
            const fs::test::LibraryRootForWrites root(lib.root);
            if (QString(p.linkAt).isEmpty()) {
                QDir(lib.book).removeRecursively();
                link(lib.outside, lib.book);
            } else {
                lib.plant(p.linkAt, lib.outside + p.linkTo);
            }
            // Taken after planting, so the link belongs to the expected state: equal snapshots
            // later mean that the link is still a link and that no temporary file stayed behind in
            // either tree.
            const auto outsideBefore = snapshot(lib.outside);
            const auto libraryBefore = snapshot(lib.root);
            const QString target = lib.book + p.target;
            EXPECT_FALSE(w.run(target, lib.tmp.filePath("finished.part")));
            const QString refusal = fs::lastWriteRefusal();
            EXPECT_TRUE(refusal.contains("symbolic link")) << refusal.toStdString();
            // The folder is compared and not the full path, because two of the writes use another
            // name in it (page.jpg.new, Sub). absolutePath() does not resolve links, so the
            // message must show the path as the caller gave it.
            EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(QFileInfo(target).absolutePath())))
                << refusal.toStdString();
            EXPECT_EQ(snapshot(lib.outside), outsideBefore);
            EXPECT_EQ(snapshot(lib.root), libraryBefore);
            // A refused move must still use up the finished file, or refused writes would pile up
            // leftovers. For writes that ignore the spare path the file never existed.
            EXPECT_FALSE(QFileInfo::exists(lib.tmp.filePath("finished.part")));
        }
}

TEST(LibraryWrites, WritesInsideWithoutLinksAndOutsideTheLibraryWorkAsBefore) {
    Library lib;
    const fs::test::LibraryRootForWrites root(lib.root);
    const QString page = lib.book + "/Processed/page.jpg";
    EXPECT_TRUE(fs::WriteFileAtomically(page, "page"));
    EXPECT_EQ(readAll(page), "page");
    EXPECT_TRUE(fs::makeFolderPath(lib.book + "/Processed/KVThumbnail/deeper"));
    EXPECT_EQ(fs::createNewFile(lib.book + "/Source/new.jpg"), fs::NewFile::Created);
    EXPECT_EQ(fs::createNewFile(lib.book + "/Source/new.jpg"), fs::NewFile::Exists);
    // The second createNewFile found the name taken, which is an ordinary answer: it must not
    // leave a refusal message.
    EXPECT_TRUE(fs::lastWriteRefusal().isEmpty());

    // The library folder itself may be a link: it is the user's choice.
    const QString linkedRoot = lib.tmp.filePath("LinkedLib");
    link(lib.root, linkedRoot);
    {
        // The link now serves as the root for this block. The page is written through the link and
        // read back by its real path, which shows that both lead to the same file.
        const fs::test::LibraryRootForWrites viaLink(linkedRoot);
        EXPECT_TRUE(fs::WriteFileAtomically(linkedRoot + "/Cat/Book/Processed/page.jpg", "again"));
        EXPECT_EQ(readAll(page), "again");
    }

    // Outside the library a folder reached through a link and a linked file are written as
    // before (an export folder the user chose, Config.xml).
    const QString exports = lib.tmp.filePath("Exports");
    link(lib.outside, exports);
    EXPECT_TRUE(fs::WriteFileAtomically(exports + "/Processed/page.jpg", "exported"));
    EXPECT_EQ(readAll(lib.outside + "/Processed/page.jpg"), "exported");
    link(lib.outside + "/photo.jpg", lib.tmp.filePath("linked.jpg"));
    // The bytes must land in photo.jpg while linked.jpg stays a link. Renaming a finished file
    // over linked.jpg would replace the link and leave the photo as it was.
    EXPECT_TRUE(fs::WriteFileAtomically(lib.tmp.filePath("linked.jpg"), "through"));
    EXPECT_EQ(readAll(lib.outside + "/photo.jpg"), "through");
    EXPECT_TRUE(QFileInfo(lib.tmp.filePath("linked.jpg")).isSymLink());
}

TEST(LibraryWrites, APathThatClimbsOutOfTheLibraryIsRefused) {
    Library lib;
    const fs::test::LibraryRootForWrites root(lib.root);
    // The text begins with the library root, but Cat/../.. climbs to the temporary folder and on
    // into Outside, so comparing beginnings of paths is not enough. Outside exists, so nothing but
    // the refusal stops the write.
    const QString escaped = lib.root + "/Cat/../../Outside/escaped.jpg";
    EXPECT_FALSE(fs::WriteFileAtomically(escaped, "x"));
    EXPECT_TRUE(fs::lastWriteRefusal().contains("leads out of the library")) << fs::lastWriteRefusal().toStdString();
    EXPECT_FALSE(fs::makeFolderPath(lib.root + "/../Outside/Made"));
    EXPECT_FALSE(QFileInfo::exists(lib.outside + "/escaped.jpg"));
    EXPECT_FALSE(QFileInfo::exists(lib.outside + "/Made"));
}

}  // namespace
