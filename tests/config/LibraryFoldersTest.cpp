// The library's folders on disk: node paths, folder creation, thumbnails, confined deletion and
// moves, time-stamp names.

#include "config/BookTree.h"
#include "config/LibraryFs.h"
#include "config/TimestampName.h"
#include "tests/config/ConfigTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using fs::test::readAll;
using fs::test::writeAll;

// Runs the library's folder handling on real folders in a temporary directory, because links,
// permissions and folders already there decide most results. The Library fixture has CreateNode
// build a root, a category and a book, so its tests start with R/C/B both in the tree and on disk.
// They then create, delete, move or write thumbnails through CBookTree or the fs functions. Disk,
// node model and user messages are checked separately, since they may part: a node can go while
// its folder stays. NewNode puts nodes into the model that CreateNode would refuse.
bool isDir(const QString& p) { return QFileInfo(p).isDir(); }
// QFileInfo::exists follows links and reports false for one whose target is gone. The second test
// makes such a dangling link count as present, so a leftover link cannot pass for a deleted entry.
bool exists(const QString& p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); }

struct Library : ::testing::Test {
    QTemporaryDir tmp;
    QString lib;  // the library root
    // Declared after tmp, so it is destroyed before the temporary folder is removed.
    CBookTree tree;
    CBookNode* root = nullptr;
    CBookNode* cat = nullptr;
    CBookNode* book = nullptr;
    // SetUp is expected to leave this empty: later tests demand exactly one message, or none,
    // without clearing it first.
    QStringList told;  // what the user was told

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        lib = tmp.path() + "/Lib";
        // The source must be set before the category is created: without a library folder,
        // CreateNode refuses everything below the root node.
        tree.SetRootDirSource([this] { return lib; });
        tree.SetNotifier([this](const QString& m) { told << m; });
        root = tree.CreateNode("R", NodeType_Root, nullptr, "k0");
        cat = tree.CreateNode("C", NodeType_Category, root, "k1");
        book = tree.CreateNode("B", NodeType_Book, cat, "k2");
        // The tests dereference these pointers unchecked, so a failed creation has to end the test
        // here.
        ASSERT_TRUE(root && cat && book);
    }
};

TEST(NodePath, NamesFromTheRootNodeDownEachWithASlash) {
    CBookTree tree;
    CBookNode* r = tree.NewNode("R", NodeType_Root, nullptr, "");
    CBookNode* c = tree.NewNode("C", NodeType_Category, r, "");
    CBookNode* b = tree.NewNode("B", NodeType_Book, c, "");
    // With or without a closing slash on the library folder, the result has exactly one slash at
    // the joint and one at the end.
    EXPECT_EQ(CBookTree::GetNodePath(b, "/data/Lib"), "/data/Lib/R/C/B/");
    EXPECT_EQ(CBookTree::GetNodePath(b, "/data/Lib/"), "/data/Lib/R/C/B/");
    EXPECT_EQ(CBookTree::GetNodePath(r, "/data/Lib"), "/data/Lib/R/");
    // Without a node the folder comes back exactly as given; unlike a node's path, it gets no
    // closing slash.
    EXPECT_EQ(CBookTree::GetNodePath(nullptr, "/data/Lib"), "/data/Lib");
    EXPECT_EQ(CBookTree::GetNodePath(nullptr, "/data/Lib/"), "/data/Lib/");
    // No library folder: no path at all, never one from the file-system root.
    EXPECT_EQ(CBookTree::GetNodePath(b, ""), "");
    EXPECT_EQ(tree.GetSourceFilePath("x.jpg", b), "") << "no root source: no path";
}

TEST_F(Library, CreatingNodesMakesTheirFoldersAndABooksFourFolders) {
    // SetUp only names the library folder and never makes it, so this also shows that missing
    // parents are created.
    EXPECT_TRUE(isDir(lib + "/R/C"));
    for (const char* sub : {"Source", "Source/KVThumbnail", "Processed", "Processed/KVThumbnail"})
        EXPECT_TRUE(isDir(lib + "/R/C/B/" + sub)) << sub;
    EXPECT_FALSE(exists(lib + "/R/C/Source")) << "a category has no book folders";
    // Only the last part of the given path counts, and a backslash separates parts too, even where
    // the file system would allow it in a name: "D:\old\p.jpg" gives "p.jpg".
    EXPECT_EQ(tree.GetSourceFilePath("D:\\old\\p.jpg", book), lib + "/R/C/B/Source/p.jpg");
    EXPECT_EQ(tree.GetSourceFilePath("/tmp/q.png", book), lib + "/R/C/B/Source/q.png");
}

TEST_F(Library, DeletingABookRemovesItsFoldersOrOnlyItsFiles) {
    const QString b = lib + "/R/C/B";
    ASSERT_TRUE(writeAll(b + "/Source/a.jpg", "a"));
    ASSERT_TRUE(writeAll(b + "/Processed/KVThumbnail/a_left.jpg", "t"));
    // Without the flag, files go at every depth, here one in Source and one two levels down in
    // Processed/KVThumbnail.
    EXPECT_TRUE(tree.DeleteDirectory(b, false));
    EXPECT_FALSE(exists(b + "/Source/a.jpg"));
    EXPECT_FALSE(exists(b + "/Processed/KVThumbnail/a_left.jpg"));
    EXPECT_TRUE(isDir(b + "/Processed/KVThumbnail")) << "folders stay without the flag";
    EXPECT_TRUE(tree.DeleteDirectory(b + "/", true));
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(isDir(lib + "/R/C"));
    // A folder that is not there.
    EXPECT_TRUE(tree.DeleteDirectory(b, false));
    // For a missing folder the flag decides: without it there are simply no files to delete, which
    // is success, but a folder that was to be removed and is not there is a failure. An empty path
    // fails even without the flag.
    EXPECT_FALSE(tree.DeleteDirectory(b, true));
    EXPECT_FALSE(tree.DeleteDirectory("", false));
}

TEST_F(Library, DeletionStaysStrictlyInsideTheLibrary) {
    const QString outside = tmp.path() + "/Outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeAll(outside + "/keep.txt", "keep"));
    // The library root itself is refused, not just what lies outside. The dotted paths must be
    // resolved before the check: lib/R/../.. starts with the library's name but ends at its parent
    // folder.
    for (const QString& target : {lib, lib + "/", lib + "/..", lib + "/R/../..", outside,
                                  QString("/"), QString("relative")}) {
        // Both modes are tried, since deleting only the files would do as much harm outside as
        // removing the folders.
        EXPECT_FALSE(tree.DeleteDirectory(target, true)) << target.toStdString();
        EXPECT_FALSE(tree.DeleteDirectory(target, false)) << target.toStdString();
    }
    EXPECT_EQ(readAll(outside + "/keep.txt"), "keep");
    EXPECT_TRUE(isDir(lib + "/R/C/B/Source"));

    CBookTree noRoot;  // no library folder set: nothing is deleted
    EXPECT_FALSE(noRoot.DeleteDirectory(lib + "/R/C/B", true));
    EXPECT_TRUE(isDir(lib + "/R/C/B"));
}

TEST_F(Library, ALinkInsideABookThatPointsOutsideSurvivesDeletingTheBook) {
    const QString outside = tmp.path() + "/Outside";
    ASSERT_TRUE(QDir().mkpath(outside + "/deep"));
    ASSERT_TRUE(writeAll(outside + "/keep.jpg", "keep"));
    // The file one level further down would show a recursion that entered the linked folder.
    ASSERT_TRUE(writeAll(outside + "/deep/keep2.jpg", "keep2"));
    const QString b = lib + "/R/C/B";
    // One link leads to a folder and one to a file, because deletion meets them differently: the
    // first could be descended into, the second could be taken for a plain file. In both cases
    // only the link itself may go.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(b + "/Source/linkdir").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/keep.jpg").constData(),
                        QFile::encodeName(b + "/Processed/link.jpg").constData()), 0);
    ASSERT_TRUE(writeAll(b + "/Source/own.jpg", "own"));

    // RemoveNode does both halves of the work: it takes the book out of its parent's children and
    // deletes the folder below the given library root.
    tree.RemoveNode(book, cat, lib, 1);
    EXPECT_EQ(cat->m_arrChildren.GetSize(), 0);
    EXPECT_FALSE(exists(b));
    EXPECT_EQ(readAll(outside + "/keep.jpg"), "keep");
    EXPECT_EQ(readAll(outside + "/deep/keep2.jpg"), "keep2");
}

TEST_F(Library, NothingIsDeletedThroughALinkedFolder) {
    // A category folder replaced by a link to somewhere else: deleting a book below it is
    // refused, since the path leaves the library through the link.
    const QString elsewhere = tmp.path() + "/Elsewhere";
    // The other place has a folder B of its own, so lib/R/C/B still leads to something real.
    // Otherwise the refusal could be put down to a missing folder.
    ASSERT_TRUE(QDir().mkpath(elsewhere + "/B/Source"));
    ASSERT_TRUE(writeAll(elsewhere + "/B/Source/x.jpg", "x"));
    // The name must be free first, since symlink fails on an existing entry.
    ASSERT_TRUE(QDir(lib + "/R/C").removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(lib + "/R/C").constData()), 0);
    // Compared as text, this path does begin with the library folder; only looking at each part on
    // disk shows the link.
    EXPECT_FALSE(fs::IsStrictlyInside(lib, lib + "/R/C/B"));
    EXPECT_FALSE(tree.DeleteDirectory(lib + "/R/C/B", true));
    tree.RemoveNode(book, cat, lib, 1);
    EXPECT_EQ(readAll(elsewhere + "/B/Source/x.jpg"), "x");
    EXPECT_EQ(cat->m_arrChildren.GetSize(), 0) << "the model follows all the same";

    EXPECT_TRUE(fs::IsStrictlyInside(lib, lib + "/R"));
    // A path need not exist to count as inside, which lets a place be checked before a folder is
    // created there.
    EXPECT_TRUE(fs::IsStrictlyInside(lib, lib + "/R/not-yet-there"));
    EXPECT_FALSE(fs::IsStrictlyInside(lib, lib));
    EXPECT_FALSE(fs::IsStrictlyInside(lib, tmp.path()));
    EXPECT_FALSE(fs::IsStrictlyInside("", lib + "/R"));
}

TEST_F(Library, RemovingTheRootNodeDeletesFilesAndKeepsFolders) {
    ASSERT_TRUE(writeAll(lib + "/R/C/B/Source/a.jpg", "a"));
    ASSERT_TRUE(writeAll(lib + "/R/note.txt", "n"));
    // The root node has no parent, hence the null pointer. Unlike a book, it loses only the files
    // below its folder, including note.txt, which belongs to no book.
    tree.RemoveNode(root, nullptr, lib, 1);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_FALSE(exists(lib + "/R/C/B/Source/a.jpg"));
    EXPECT_FALSE(exists(lib + "/R/note.txt"));
    EXPECT_TRUE(isDir(lib + "/R/C/B/Source"));
}

// Keeps a file from being deleted while it lives: its folder is made read-only, or, where the
// user's rights ignore permissions, the file gets the immutable attribute.
class Undeletable {
public:
    explicit Undeletable(const QString& file) : m_file(file), m_dir(QFileInfo(file).absolutePath()) {
        // On Linux, deleting a file needs write permission on its folder, not on the file, so the
        // folder loses it. Execute permission stays, so the file can still be reached by its path.
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner);
        // Changing the mode is not proof enough: a user such as root may write anyway. The access
        // call asks what this process's user can really do.
        if (::access(QFile::encodeName(m_dir).constData(), W_OK) != 0) {
            m_ok = true;
            return;
        }
        // The read-only mode did not help, so it is taken back before the second way is tried.
        restoreDir();
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        int flags = 0;
        // The present flags are read first and one bit is added, so the file's other attributes
        // survive the write.
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Setting the attribute can fail for lack of rights or of support by the file system.
            // Then both members stay false, and the destructor has no attribute to clear.
            m_immutable = m_ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~Undeletable() {
        // An immutable file could not be deleted even by the clean-up of the temporary folder, so
        // the attribute must go while the guard is being destroyed.
        if (m_immutable) {
            const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDONLY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        // Runs for both ways. After the immutable one it merely sets the permissions the folder
        // already has.
        restoreDir();
    }
    // False means that the file can still be deleted, so a test relying on the guard must skip.
    bool ok() const { return m_ok; }

private:
    void restoreDir() {
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString m_file, m_dir;
    bool m_ok = false;
    bool m_immutable = false;
};

TEST_F(Library, FailedDeletionStopsButTheModelFollows) {
    const QString b = lib + "/R/C/B";
    ASSERT_TRUE(writeAll(b + "/Source/a.jpg", "a"));
    // The guard lives to the end of the test, so the file is still protected during both deletion
    // attempts and the checks after them.
    Undeletable guard(b + "/Source/a.jpg");
    if (!guard.ok())
        GTEST_SKIP() << "no way to make a file undeletable here";
    EXPECT_FALSE(tree.DeleteDirectory(b, true));
    // The result speaks for the disk alone: it is false here although the node is removed.
    EXPECT_FALSE(tree.RemoveNode(book, cat, lib, 1));
    EXPECT_EQ(cat->m_arrChildren.GetSize(), 0) << "the model follows all the same";
    EXPECT_TRUE(exists(b + "/Source/a.jpg"));
    // The user hears which folder is left.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(b)) << told[0].toStdString();
}

TEST_F(Library, ANodeWhoseFolderIsMissingGoesWithoutAWord) {
    ASSERT_TRUE(QDir(lib + "/R/C/B").removeRecursively());
    // DeleteDirectory with the flag reports a missing folder as a failure; RemoveNode must not
    // pass that on, since the state the user wants is already reached.
    EXPECT_TRUE(tree.RemoveNode(book, cat, lib, 1));
    EXPECT_EQ(cat->m_arrChildren.GetSize(), 0);
    EXPECT_TRUE(told.isEmpty());
}

// Creating follows the rule deleting follows: strictly inside the library, never through a
// symbolic link, and never into a folder that is there already. A refused node is not made and
// leaves nothing on disk; the user is told why.
TEST_F(Library, CreatingANodeIsRefusedWhereItsFolderCannotBeItsOwn) {
    const QString outside = tmp.path() + "/Outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    // This folder has no node, so only a look at the disk can reveal that the name is taken.
    ASSERT_TRUE(QDir().mkpath(lib + "/R/C/Taken/Source"));
    ASSERT_TRUE(writeAll(lib + "/R/C/Taken/Source/old.jpg", "old"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(lib + "/R/Linked").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(lib + "/R/C/LinkBook").constData()), 0);
    // The node's folder is the link made above, so a book below it would land in the outside
    // folder.
    CBookNode* linked = tree.NewNode("Linked", NodeType_Category, root, "l");  // as a file has it
    struct Case {
        const char* what;
        QString name;
        CBookNode* parent;
        int type;
        const char* told;  // part of what the user is told
    } cases[] = {
        {"a folder of that name exists", "Taken", cat, NodeType_Book, "exists already"},
        {"in another case", "taken", cat, NodeType_Book, "exists already"},
        {"a link in the folder's place", "LinkBook", cat, NodeType_Book, "symbolic link"},
        {"a link on the way", "Inner", linked, NodeType_Book, "symbolic link"},
        {"a name the check refuses", "a/b", cat, NodeType_Book, "cannot be used"},
    };
    // On a file system that tells case apart, "taken" is a free name and creating it would rightly
    // succeed, so that case only counts where both names mean one folder.
    const bool caseless = QFileInfo::exists(lib + "/R/C/taken");  // a file system without case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QString(c.what) == "in another case" && !caseless)
            continue;
        // Cleared for each case, so that the count of one below belongs to this refusal alone.
        told.clear();
        // The parents differ in their number of children: cat already holds the book, while linked
        // is empty.
        const int before = c.parent->m_arrChildren.GetSize();
        EXPECT_EQ(tree.CreateNode(c.name, c.type, c.parent, "x"), nullptr);
        EXPECT_EQ(c.parent->m_arrChildren.GetSize(), before);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.told)) << told[0].toStdString();
    }
    EXPECT_EQ(readAll(lib + "/R/C/Taken/Source/old.jpg"), "old");
    EXPECT_TRUE(QDir(outside).isEmpty()) << "nothing was made through a link";
    // The folder was made with Source only, so a Processed folder would show that creation had
    // begun to fill it before refusing.
    EXPECT_FALSE(exists(lib + "/R/C/Taken/Processed")) << "an existing folder is left as it is";

    // No library folder: no folder at all, never one from the file-system root.
    CBookTree noRoot;
    QStringList noRootTold;
    noRoot.SetNotifier([&](const QString& m) { noRootTold << m; });
    CBookNode* r = noRoot.CreateNode("R", NodeType_Root, nullptr, "r");
    ASSERT_TRUE(r) << "the root node has no folder of its own";
    EXPECT_EQ(noRoot.CreateNode("C", NodeType_Category, r, "c"), nullptr);
    // The single message comes from the category; creating the root node is silent.
    EXPECT_EQ(noRootTold.size(), 1);
}

TEST_F(Library, ANodeIsNotMadeWhenItsFolderCannotBe) {
    {
        // The inner block ends this object's life before the second attempt, which needs the
        // folder writable.
        fs::test::ReadOnlyFolder readOnly(lib + "/R/C");
        if (!readOnly.ok())
            GTEST_SKIP() << "no way to make a folder read-only here";
        EXPECT_EQ(tree.CreateNode("New", NodeType_Book, cat, "n"), nullptr);
    }
    // The one child is the book from SetUp; the refused node has left no entry behind.
    EXPECT_EQ(cat->m_arrChildren.GetSize(), 1);
    EXPECT_FALSE(exists(lib + "/R/C/New"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("could not be created")) << told[0].toStdString();
    // With the folder writable again the same node is made, with its four folders.
    ASSERT_TRUE(tree.CreateNode("New", NodeType_Book, cat, "n"));
    EXPECT_TRUE(isDir(lib + "/R/C/New/Processed/KVThumbnail"));
}

// A symbolic link is never inside the library, wherever it lies on the path and whatever it
// points to.
TEST_F(Library, APathEndingInALinkIsNotInside) {
    const QString outside = tmp.path() + "/Outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeAll(outside + "/f.jpg", "f"));
    const QString b = lib + "/R/C/B";
    // The second link points back into the library and the last to nothing. Both are refused like
    // the others, so the check must look at the link itself and not at its target.
    const std::pair<const char*, QString> links[] = {
        {"LinkDir", outside},
        {"LinkInside", lib + "/R/C"},
        {"LinkFile", outside + "/f.jpg"},
        {"Dangling", tmp.path() + "/nothing"},
    };
    for (const auto& [name, to] : links) {
        SCOPED_TRACE(name);
        const QString link = b + "/Source/" + name;
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData()), 0);
        EXPECT_FALSE(fs::IsStrictlyInside(lib, link));
        // With a closing slash the system follows a link instead of looking at it, so this form
        // could hide the link from a check that takes the path as written.
        EXPECT_FALSE(fs::IsStrictlyInside(lib, link + "/"));
        EXPECT_FALSE(fs::IsStrictlyInside(lib, link + "/below"));
    }
    // The folder holding the links stays inside; only paths that go through or end in a link are
    // refused.
    EXPECT_TRUE(fs::IsStrictlyInside(lib, b + "/Source"));
    EXPECT_TRUE(fs::IsStrictlyInside(lib, b + "/Source/not-yet-there"));
}

TEST_F(Library, MovesStayInsideTheLibrary) {
    // This folder is never made, so the refusal below cannot be due to an existing target.
    const QString outside = tmp.path() + "/Outside";
    EXPECT_TRUE(fs::MoveDirectoryInside(lib, lib + "/R/C/B", lib + "/R/C/B2"));
    EXPECT_TRUE(isDir(lib + "/R/C/B2/Source"));
    EXPECT_FALSE(fs::MoveDirectoryInside(lib, lib + "/R/C/B2", outside));
    // Four steps up from B2 pass C, R and the library and end in its parent, so the target would
    // be x beside the library.
    EXPECT_FALSE(fs::MoveDirectoryInside(lib, lib + "/R/C/B2", lib + "/R/C/B2/../../../../x"));
    // The folder is empty on purpose: a plain rename on Linux silently replaces an empty folder,
    // so the move has to check for one itself.
    ASSERT_TRUE(QDir().mkpath(lib + "/R/C/Taken"));
    EXPECT_FALSE(fs::MoveDirectoryInside(lib, lib + "/R/C/B2", lib + "/R/C/Taken"))
        << "an existing folder is never replaced";
    EXPECT_TRUE(isDir(lib + "/R/C/B2"));
}

// Asks the reader for the size alone, so the picture need not be decoded in full.
QSize thumbnailSize(const QString& path) { return QImageReader(path).size(); }

TEST_F(Library, ThumbnailsAre200PixelsOnTheLongerSide) {
    const QString src = lib + "/R/C/B/Source/";
    struct Case {
        QString name;
        QSize size;
        // Both sides are multiplied by 200 / longer side, which also enlarges small pictures: 100
        // x 50 becomes 200 x 100. Fractions are cut, not rounded: 3 * 200 / 7 = 85.7 gives 85. A
        // side never drops to 0: 2 * 200 / 5000 = 0.08 gives 1.
        QSize expected;
        QImage::Format format;
    } cases[] = {
        {"wide.bmp", {4000, 3000}, {200, 150}, QImage::Format_RGB32},
        {"tall.png", {300, 400}, {150, 200}, QImage::Format_RGB32},
        {"small.jpg", {100, 50}, {200, 100}, QImage::Format_RGB32},
        {"odd.tif", {3, 7}, {85, 200}, QImage::Format_RGB32},
        {"mono.png", {400, 100}, {200, 50}, QImage::Format_Mono},
        {"palette.PNG", {50, 100}, {100, 200}, QImage::Format_Indexed8},
        {"sliver.jpeg", {5000, 2}, {200, 1}, QImage::Format_Grayscale8},
    };
    for (const Case& c : cases) {
        QImage img(c.size, c.format);
        if (c.format == QImage::Format_Indexed8) {
            // The colour table must be there before pixels are set by index. Index 0 is red and 1
            // is blue, so after the loop the upper half is blue and the lower half red.
            img.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
            img.fill(0);
            for (int y = 0; y < img.height() / 2; ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, 1);
        } else if (c.format == QImage::Format_Mono) {
            img.fill(1);
        } else {
            img.fill(QColor(30, 140, 200));
        }
        ASSERT_TRUE(img.save(src + c.name)) << c.name.toStdString();
        // The function is static and gets only the picture's path; the KVThumbnail folder is found
        // beside the file.
        EXPECT_TRUE(CBookTree::CreateThumbnail(src + c.name)) << c.name.toStdString();
        EXPECT_EQ(thumbnailSize(src + "KVThumbnail/" + c.name), c.expected) << c.name.toStdString();
    }
    // Palette pictures are scaled in colour: the red top half stays red, not a palette index.
    const QImage pal(src + "KVThumbnail/palette.PNG");
    ASSERT_FALSE(pal.isNull());
    // The thumbnail is 100 x 200 with the colours meeting at y = 100. Both samples lie 80 pixels
    // from that edge, out of reach of smoothing, and PNG keeps colours exactly.
    EXPECT_EQ(QColor(pal.pixel(50, 20)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(pal.pixel(50, 180)), QColor(255, 0, 0));
    // The format follows the extension.
    EXPECT_EQ(QImageReader(src + "KVThumbnail/small.jpg").format(), "jpeg");
    EXPECT_EQ(QImageReader(src + "KVThumbnail/wide.bmp").format(), "bmp");
    EXPECT_EQ(QImageReader(src + "KVThumbnail/tall.png").format(), "png");
    EXPECT_EQ(QImageReader(src + "KVThumbnail/odd.tif").format(), "tiff");
    // Nothing is left behind but the thumbnails.
    EXPECT_EQ(QDir(src + "KVThumbnail").entryList(QDir::Files | QDir::Hidden).size(), 7);
}

TEST_F(Library, AThumbnailOfAHalfLiesBesideTheHalfAndReplacesAnOldOne) {
    const QString half = lib + "/R/C/B/Processed/20240101_101010_001_left.jpg";
    QImage img(600, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    ASSERT_TRUE(img.save(half));
    // The old content is no picture, so a readable size afterwards proves that it was replaced:
    // 600 x 800 gives 600 * 200 / 800 = 150 by 200.
    ASSERT_TRUE(writeAll(lib + "/R/C/B/Processed/KVThumbnail/20240101_101010_001_left.jpg", "old"));
    EXPECT_TRUE(CBookTree::SaveThumbnail(half));
    EXPECT_EQ(thumbnailSize(lib + "/R/C/B/Processed/KVThumbnail/20240101_101010_001_left.jpg"),
              QSize(150, 200));
}

TEST_F(Library, NoThumbnailForWhatCannotBeReadOrWritten) {
    const QString src = lib + "/R/C/B/Source/";
    ASSERT_TRUE(writeAll(src + "broken.jpg", "not a picture"));
    EXPECT_FALSE(CBookTree::SaveThumbnail(src + "broken.jpg"));
    EXPECT_FALSE(CBookTree::SaveThumbnail(src + "missing.jpg"));
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(src + "pic.jpg", "jpeg"));
    // The content is a valid JPEG that can be read, so the failure comes from the extension, for
    // which there is no writer.
    ASSERT_TRUE(QFile::copy(src + "pic.jpg", src + "pic.raw"));
    EXPECT_FALSE(CBookTree::SaveThumbnail(src + "pic.raw"));
    // A failed attempt must not leave an empty or half-written file either.
    EXPECT_FALSE(exists(src + "KVThumbnail/pic.raw"));
    EXPECT_FALSE(exists(src + "KVThumbnail/broken.jpg"));
}

TEST(Encoder, ExtensionsFindTheirWriter) {
    struct Case {
        const char* ext;
        const char* format;
    } cases[] = {{"jpg", "jpeg"}, {" jpg ", "jpeg"}, {"JPEG", "jpeg"}, {"png", "png"},
                 {"Bmp", "bmp"},  {"tif", "tiff"},   {"TIFF", "tiff"},  {"raw", nullptr},
                 {"", nullptr},   {"xyz", nullptr}};
    for (const Case& c : cases) {
        // Preset to a marker, to show that an unknown extension leaves the caller's value alone.
        QByteArray format = "unchanged";
        // Letter case and surrounding blanks do not matter: " jpg " and "JPEG" both give "jpeg".
        const bool found = CBookTree::GetEncoderClsid(c.ext, &format);
        EXPECT_EQ(found, c.format != nullptr) << c.ext;
        EXPECT_EQ(format, c.format ? QByteArray(c.format) : QByteArray("unchanged")) << c.ext;
    }
}

TEST_F(Library, TimeStampNamesAreCreatedExclusively) {
    const QString b = lib + "/R/C/B";
    const QDateTime t(QDate(2024, 3, 7), QTime(21, 5, 7, 42));
    // Date, time and milliseconds have fixed widths, so 42 ms is written as 042. The extension may
    // come with or without its dot.
    EXPECT_EQ(fs::TimestampFileName(t, ".jpg"), "20240307_210507_042.jpg");
    EXPECT_EQ(fs::TimestampFileName(t, "png"), "20240307_210507_042.png");

    // The file is really created, not just named; that is what makes the name taken for the next
    // call.
    const QString first = fs::CreateTimestampFile(b, "jpg", t);
    EXPECT_EQ(first, b + "/Source/20240307_210507_042.jpg");
    EXPECT_TRUE(QFileInfo(first).isFile());
    // The same moment again: the name is taken, the milliseconds advance.
    EXPECT_EQ(fs::CreateTimestampFile(b, ".jpg", t), b + "/Source/20240307_210507_043.jpg");

    // Any sibling of a name counts as taken: halves, processed files, thumbnails.
    const QDateTime u(QDate(2024, 3, 7), QTime(21, 5, 7, 998));
    ASSERT_TRUE(writeAll(b + "/Processed/KVThumbnail/20240307_210507_998_right.jpg", "t"));
    ASSERT_TRUE(writeAll(b + "/Source/20240307_210507_999_left.jpg", "l"));
    // 998 is taken by a thumbnail and 999 by a half, so the next step carries into the seconds:
    // 21:05:07.998 becomes 210508_000.
    EXPECT_EQ(fs::CreateTimestampFile(b, ".jpg", u), b + "/Source/20240307_210508_000.jpg");

    // Without an existing book folder, or with no path at all, the result is an empty name.
    EXPECT_EQ(fs::CreateTimestampFile(tmp.path() + "/NoBook", ".jpg", t), "");
    EXPECT_EQ(fs::CreateTimestampFile("", ".jpg", t), "");
}

}  // namespace

namespace {

TEST_F(Library, RemovingATwinKeepsTheFolderTheOtherTwinStillUses) {
    // CreateNode would refuse this name because the folder exists. Both nodes now have the same
    // path on disk.
    CBookNode* twin = tree.NewNode("B", NodeType_Book, cat, "twin");  // as an older file has it
    ASSERT_TRUE(writeAll(lib + "/R/C/B/Source/a.jpg", "a"));
    tree.RemoveNode(twin, cat, lib, 1);
    ASSERT_EQ(cat->m_arrChildren.GetSize(), 1);
    // Removal must go by the node and not by its name, or the wrong twin could be taken out.
    EXPECT_EQ(cat->m_arrChildren.GetAt(0), book);
    EXPECT_EQ(readAll(lib + "/R/C/B/Source/a.jpg"), "a");
    // No other node uses the folder any more, so this time it goes too.
    tree.RemoveNode(book, cat, lib, 1);
    EXPECT_FALSE(exists(lib + "/R/C/B"));
}

}  // namespace
