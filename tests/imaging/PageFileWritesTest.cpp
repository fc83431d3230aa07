// Page files and thumbnails written when the disk fills within their last buffer or when a link
// is planted in the library: the write fails, the old page stays, nothing outside the library
// changes.

#include "config/BookTree.h"
#include "imaging/PageFileOps.h"
#include "imaging/PageImageFile.h"
#include "imaging/PageTypes.h"
#include "platform/FileReplace.h"
#include "platform/zq/Images.h"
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

using fs::test::faultsWhenTheLastBufferFails;
using fs::test::readAll;

// The argument goes to cv::randu as the inclusive lower bound and 256 as the exclusive upper one,
// so noise(9) holds values from 9 to 255. The values come from OpenCV's shared default generator,
// so two calls with the same argument give different pictures of 230 x 170.
cv::Mat noise(unsigned seed) {
    cv::Mat m(170, 230, CV_8UC3);
    cv::randu(m, seed, 256);
    return m;
}

// The bytes of a picture file in the format of path's extension.
QByteArray pictureFile(const QString& path, unsigned seed) {
    // EXPECT and not ASSERT: gtest's fatal assertions return void, which a function with a result
    // cannot do.
    EXPECT_TRUE(fs::zq::writeImageFile(path, noise(seed), 300, 300));
    const QByteArray bytes = readAll(path);
    // Only the bytes are kept; a test that needs the file on disk writes them back itself.
    QFile::remove(path);
    return bytes;
}

TEST(PageFileWrites, AFullDiskWithinTheLastBufferKeepsTheOldPageAndThumbnail) {
    struct Writer {
        const char* name;
        // A plain function pointer is enough, as the lambdas stored here capture nothing.
        QString (*target)(const QString& page);  // the file the writer makes, from the page
        std::function<bool(const QString& page)> write;
    };
    const auto page = [](const QString& p) { return p; };
    const auto thumbnail = [](const QString& p) { return fs::thumbnailPathOf(p); };
    const Writer writers[] = {
        {"page written", page, [](const QString& p) { return fs::pagefile::writeImage(p, noise(9), 300, 200); }},
        {"page turned", page,
         [](const QString& p) {
             fs::PageFiles files;
             files.left = p;
             return fs::RotatePageFiles(files, kRotateRight90);
         }},
        {"resolution set", page, [](const QString& p) { return fs::pagefile::setFileResolution(p, 150, 120); }},
        {"page copied", page,
         [](const QString& p) { return fs::pagefile::copyFile(QFileInfo(p).absolutePath() + "/../copy-source" + p.right(4), p); }},
        {"thumbnail made", thumbnail, [](const QString& p) { return CBookTree::SaveThumbnail(p); }},
    };
    for (const char* ext : {".jpg", ".png", ".bmp", ".tif"})
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " " + ext);
            QTemporaryDir tmp;
            const QString processed = tmp.filePath("Book/Processed");
            // Must exist before the old thumbnail is made, since pictureFile writes its picture in
            // there first.
            QDir().mkpath(processed + "/KVThumbnail");
            const QString pagePath = processed + "/p1" + ext;
            // The page the writers start from, and what copies copy.
            const QByteArray pageBytes = pictureFile(pagePath, 1);
            ASSERT_TRUE(fs::test::writeAll(pagePath, pageBytes));
            // The "page copied" writer looks for this file one folder above the page, under the
            // last four characters of the page's path: Book/Processed/p1.jpg leads to
            // Book/copy-source.jpg. An extension longer than three letters would break that match.
            // The picture is made at p1.jpg.jpg because pictureFile removes what it wrote, and
            // p1.jpg has to stay.
            ASSERT_TRUE(fs::test::writeAll(tmp.filePath("Book/copy-source") + ext, pictureFile(pagePath + ext, 2)));
            const QString target = w.target(pagePath);
            // For the thumbnail the old file is an unrelated picture, so a thumbnail made from the
            // page would differ from it.
            const QByteArray old = target == pagePath ? pageBytes : pictureFile(target, 3);
            // Comparing with an empty list, rather than testing for emptiness, makes gtest print
            // the faults found.
            EXPECT_EQ(faultsWhenTheLastBufferFails(target, old, [&] { return w.write(pagePath); }), QStringList{});
        }
}

// Maps each path below the folder to its content, so comparing two maps shows files added, removed
// or changed, hidden ones included.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // The link test comes first because isDir follows links: a link to a folder would
        // otherwise be recorded as a folder.
        out[fi.filePath()] = fi.isSymLink() ? "link" : fi.isDir() ? "folder" : readAll(fi.filePath());
    }
    return out;
}

// A page turned or given its thumbnail where a link was planted in the book: refused, named,
// and the files outside the library stay as they were.
TEST(PageFileWrites, APlantedLinkStopsTurningAndThumbnailsAtTheLibrary) {
    struct Planted {
        const char* what;
        QString at;  // relative to the book; empty: the book folder itself
        QString to;  // relative to the outside folder
        // False for the page file alone, which the thumbnail is made from; the other four places
        // lie on the path to the thumbnail itself.
        bool onTheThumbnailsWay = true;
    };
    const Planted planted[] = {
        {"the page file", "/Processed/p1_left.png", "/photo.png", false},
        {"the thumbnail file", "/Processed/KVThumbnail/p1_left.png", "/photo.png"},
        {"the book folder", "", ""},
        {"the Processed folder", "/Processed", "/Processed"},
        {"the thumbnail folder", "/Processed/KVThumbnail", "/Processed/KVThumbnail"},
    };
    struct Operation {
        const char* name;
        std::function<bool(const QString& left)> run;
        bool thumbnailOnly = false;
    };
    const Operation operations[] = {
        {"turn",
         [](const QString& left) {
             fs::PageFiles files;
             files.left = left;
             return fs::RotatePageFiles(files, kRotate180);
         }},
        {"thumbnail", [](const QString& left) { return CBookTree::SaveThumbnail(left); }, true},
    };
    for (const Planted& p : planted)
        for (const Operation& op : operations) {
            if (op.thumbnailOnly && !p.onTheThumbnailsWay)
                continue;
            SCOPED_TRACE(std::string(p.what) + ", " + op.name);
            QTemporaryDir tmp;
            const QString root = tmp.filePath("Lib"), outside = tmp.filePath("Outside");
            const QString book = root + "/Cat/Book";
            // Both trees get the same layout and page, so a path followed through a folder link
            // would still find its files.
            for (const QString& base : {book, outside}) {
                QDir().mkpath(base + "/Processed/KVThumbnail");
                fs::zq::writeImageFile(base + "/Processed/p1_left.png", noise(4), 300, 300);
            }
            fs::zq::writeImageFile(outside + "/photo.png", noise(5), 300, 300);
            const QString at = book + p.at;
            // Clears a folder at the place of the link, and the next line clears a file; symlink
            // fails if anything is left there.
            QDir(at).removeRecursively();
            QFile::remove(at);
            ASSERT_EQ(::symlink(QFile::encodeName(outside + p.to).constData(), QFile::encodeName(at).constData()), 0);
            const auto before = snapshot(outside);
            const fs::test::LibraryRootForWrites library(root);
            EXPECT_FALSE(op.run(book + "/Processed/p1_left.png"));
            // Without this check, a failure for some unrelated reason would pass as a refusal.
            EXPECT_TRUE(fs::lastWriteRefusal().contains("symbolic link")) << fs::lastWriteRefusal().toStdString();
            EXPECT_EQ(snapshot(outside), before);
        }
}

}  // namespace
