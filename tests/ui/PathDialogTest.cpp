/*
 * These tests replace the folder, save and open choosers with callbacks, so no real dialog opens,
 * and check what CPathDialog and the fs choose functions ask for and what they make of the answer.
 * The installed choosers, the home folder and the folder chosen last are state shared by the whole
 * process. The fixture therefore resets them around each test.
 */
#include "platform/OnGui.h"
#include "ui/ChooserStart.h"
#include "ui/OpenFilesDialog.h"
#include "ui/PathDialog.h"
#include "ui/SaveFileDialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

class PathDialogTest : public ::testing::Test {
protected:
    void SetUp() override { fs::forgetChosenFolder(); }
    void TearDown() override {
        // The installed callbacks capture the fixture and locals of the test by reference, so they
        // must not stay installed once the test is over.
        fs::setFolderChooser(nullptr);
        fs::setSaveFileChooser(nullptr);
        fs::setOpenFilesChooser(nullptr);
        fs::setChooserHomeFolder({});
        fs::forgetChosenFolder();
    }
    fs::FolderRequest last;
    // Installs a folder chooser that keeps the request in last and gives a fixed answer. An empty
    // folder stands for a cancelled dialog.
    void answer(const QString& folder) {
        fs::setFolderChooser([this, folder](const fs::FolderRequest& r) {
            last = r;
            return folder;
        });
    }
};

TEST_F(PathDialogTest, CancelGivesFalseAndAnEmptyPath) {
    answer(QString());
    CPathDialog dlg(nullptr, nullptr, QStringLiteral("Choose"), QStringLiteral("*.*"), 9);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(dlg.GetPathName().isEmpty());
    EXPECT_EQ(last.title, QStringLiteral("Choose"));
}

TEST_F(PathDialogTest, AFolderIsReturnedWithoutTrailingSeparatorAndTheRootWithOne) {
    QTemporaryDir dir;
    answer(dir.path() + QStringLiteral("/"));
    CPathDialog dlg(nullptr, nullptr, QStringLiteral("Choose"), QStringLiteral("*.*"), 9);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_EQ(dlg.GetPathName(), QDir::cleanPath(dir.path()));
    EXPECT_FALSE(dlg.GetPathName().endsWith(QLatin1Char('/')));

    // The root is the exception: without its separator nothing would be left of the path.
    answer(QStringLiteral("/"));
    CPathDialog root(nullptr, nullptr, QStringLiteral("Choose"), QStringLiteral("*.*"), 9);
    ASSERT_TRUE(root.DoModal());
    EXPECT_EQ(root.GetPathName(), QStringLiteral("/"));
}

TEST_F(PathDialogTest, SomethingThatIsNotAFolderIsRefused) {
    QTemporaryDir dir;
    QTemporaryFile file(dir.filePath(QStringLiteral("xXXXXXX")));
    // The file gets its final name and exists on disk only once it is opened.
    ASSERT_TRUE(file.open());
    for (const QString& answerPath :
         {file.fileName(), dir.filePath(QStringLiteral("missing")), QStringLiteral("relative/dir")}) {
        answer(answerPath);
        CPathDialog dlg(nullptr, nullptr, QString(), QString(), 9);
        EXPECT_FALSE(dlg.DoModal()) << qPrintable(answerPath);
        EXPECT_TRUE(dlg.GetPathName().isEmpty());
    }
}

// The fourth constructor argument is the initial folder. Without a callback it does not affect
// where the chooser starts and can only be read back through PreparedInitialFolder(). With a
// callback it is passed in, as "*.*" when empty, and the folder the callback returns becomes the
// start folder.
TEST_F(PathDialogTest, InitialFolderReachesOnlyACallback) {
    answer(QString());
    CPathDialog plain(nullptr, nullptr, QString(), QStringLiteral("/tmp"), 9);
    plain.DoModal();
    // Without a callback the chooser starts where every chooser starts.
    EXPECT_EQ(last.startFolder, fs::chooserStartFolder());
    EXPECT_EQ(CPathDialog::PreparedInitialFolder(), QStringLiteral("/tmp"));

    QString given;
    CPathDialog withCallback(
        nullptr,
        [&given](const QString& initial) {
            given = initial;
            return QStringLiteral("/var");
        },
        QString(), QString(), 9);
    withCallback.DoModal();
    EXPECT_EQ(given, QStringLiteral("*.*"));  // no initial folder
    EXPECT_EQ(last.startFolder, QStringLiteral("/var"));
}

TEST_F(PathDialogTest, ChoosersStartInTheFolderChosenLastElseTheLibraryNeverTheWorkingDirectory) {
    QTemporaryDir library, work, chosen, other;
    const QString workingDir = QDir::currentPath();
    // Work is a folder of its own, so a chooser that fell back to the working directory would
    // differ from every folder expected below.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    struct Starts {
        QString folder, save, open;
    };
    // Opens each of the three choosers once and records where it would start. The empty answers
    // count as cancelled, so probing does not change the remembered folder. Each call also
    // replaces the installed choosers, which is why the steps below install their own again.
    const auto starts = [&] {
        Starts s;
        fs::setFolderChooser([&](const fs::FolderRequest& r) {
            s.folder = r.startFolder;
            return QString();
        });
        fs::setSaveFileChooser([&](const fs::SaveFileRequest& r) {
            s.save = r.startPath;
            return QString();
        });
        fs::setOpenFilesChooser([&](const fs::OpenFilesRequest& r) {
            s.open = r.startFolder;
            return QStringList();
        });
        fs::chooseFolder(QStringLiteral("Choose"));
        fs::SaveFileRequest save;
        save.startPath = QStringLiteral("image");  // a bare name, as the page view offers it
        fs::chooseSaveFile(save);
        fs::chooseOpenFiles(fs::OpenFilesRequest{});
        return s;
    };
    const auto expectAll = [&](const char* what, const QString& folder) {
        SCOPED_TRACE(what);
        const Starts s = starts();
        EXPECT_EQ(s.folder, folder);
        // A bare name is placed in the start folder, so "image" becomes folder/image.
        EXPECT_EQ(s.save, folder + QStringLiteral("/image"));
        EXPECT_EQ(s.open, folder);
    };
    expectAll("nothing known: the home folder", QDir::homePath());
    fs::setChooserHomeFolder([&] { return library.path(); });
    expectAll("the library", QDir::cleanPath(library.path()));
    // A folder chosen in any chooser is where the next one opens.
    answer(chosen.path());
    ASSERT_FALSE(fs::chooseFolder(QStringLiteral("Choose")).isEmpty());
    expectAll("after a folder choice", QDir::cleanPath(chosen.path()));
    // The remembered folder is the parent of the returned path. The file a.pdf itself is never
    // created.
    fs::setSaveFileChooser([&](const fs::SaveFileRequest&) { return other.filePath(QStringLiteral("a.pdf")); });
    fs::chooseSaveFile(fs::SaveFileRequest{});
    expectAll("after a file was saved", QDir::cleanPath(other.path()));
    // A folder the caller names stays.
    fs::SaveFileRequest named;
    named.startPath = library.filePath(QStringLiteral("x.pdf"));
    QString seen;
    fs::setSaveFileChooser([&](const fs::SaveFileRequest& r) {
        seen = r.startPath;
        return QString();
    });
    fs::chooseSaveFile(named);
    EXPECT_EQ(seen, named.startPath);
    // A chosen folder that has gone since: the library again.
    other.remove();
    // The fallback goes straight to the library, not to the folder chosen before the last one.
    expectAll("the last folder gone", QDir::cleanPath(library.path()));
    // Leaves work before its QTemporaryDir deletes it at the end of the scope.
    ASSERT_TRUE(QDir::setCurrent(workingDir));
}

TEST_F(PathDialogTest, WorkersChooseOnTheGuiThread) {
    QTemporaryDir dir;
    bool onGui = false;
    fs::setFolderChooser([&](const fs::FolderRequest&) {
        onGui = fs::isGuiThread();
        return dir.path();
    });
    QString chosen;
    std::thread worker([&] { chosen = fs::chooseFolder(QStringLiteral("Export to")); });
    // The request has to run on this thread while the worker waits for its answer. A plain join()
    // would block both threads for good. After the join, onGui and chosen can be read without a
    // lock.
    fs::joinPumping(worker);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(chosen, QDir::cleanPath(dir.path()));
}

}  // namespace
