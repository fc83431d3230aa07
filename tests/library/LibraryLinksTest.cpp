// Captures and imports into a book where a symbolic link was planted (the book folder, one of its
// folders): nothing is written outside the library, the failure names the path and no page is
// added.

#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "library/Dlg_FileList.h"
#include "library/PageIngest.h"
#include "platform/FileReplace.h"
#include "platform/scene/SceneRenderer.h"
#include "tests/library/LibraryFixture.h"
#include "ui/OpenFilesDialog.h"

#include <QDirIterator>
#include <QImage>

#include <unistd.h>

#include <map>

namespace {

// Every entry below folder (links not followed) with what a file holds.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    // Keyed by full path, so comparing two snapshots shows an added, a removed and a changed entry
    // alike.
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // The link test comes first because isDir() follows links: a link to a folder would
        // otherwise be recorded as "folder".
        out[fi.filePath()] = fi.isSymLink() ? "link" : fi.isDir() ? "folder" : fs::test::readAll(fi.filePath());
    }
    return out;
}

// The places a link is planted in a book, relative to the book folder ("" is the folder itself).
const char* const kPlanted[] = {"", "Source", "Processed", "Source/KVThumbnail", "Processed/KVThumbnail"};

// For the planted "" the path is the book folder with its final slash. symlink() and remove() must
// get the name of the entry itself, and a trailing slash would make the system look for a folder
// behind it.
QString withoutSlash(QString path) {
    if (path.endsWith('/'))
        path.chop(1);
    return path;
}

// Replaces the book's folder `relative` by a link to the same folder elsewhere.
void plantLink(const QString& book, const QString& outside, const QString& relative) {
    const QString at = withoutSlash(book + relative);
    // The real folder has to go first, as symlink() fails when the name is already taken. Its
    // parent stays, ready to hold the link.
    ASSERT_TRUE(QDir(at).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(withoutSlash(outside + relative)).constData(),
                        QFile::encodeName(at).constData()),
              0);
}

// Both sides get the full set of book folders, so each link leads to a real folder: a write that
// followed it would succeed and show up in the snapshot.
TEST(LibraryLinks, ACaptureIntoABookWithAPlantedLinkWritesNothingOutside) {
    const cv::Mat picture = fs::scene::makeGlass(fs::scene::defaultGlass(7, 1))->render(QSize(400, 300)).image;
    for (const char* planted : kPlanted) {
        SCOPED_TRACE(planted);
        QTemporaryDir tmp;
        const QString root = tmp.filePath("Lib"), outside = tmp.filePath("Outside/");
        const QString book = root + "/Books/B/";
        CBookTree::CreateBookDirs(book);
        CBookTree::CreateBookDirs(outside);
        plantLink(book, outside, planted);
        const auto before = snapshot(outside);
        const fs::test::LibraryRootForWrites library(root);
        const auto o = fs::ingest::WritePages(fs::CapturedImage::fromPixels(picture), fs::ingest::CaptureParams{}, book,
                                              QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.pages.empty());
        // The path reported is the one inside the book, not the place under Outside that the link
        // leads to.
        EXPECT_TRUE(o.failedPath.startsWith(book)) << o.failedPath.toStdString();
        EXPECT_EQ(snapshot(outside), before);
    }
}

// Imports run in the main window's selected book, with the job driven directly and its questions
// recorded in `asked`.
struct LinkedImport : fs::test::LibraryWindowTest {
    QString book() const { return lib + "/Books/Letters/1921/"; }
    void startWithBook() {
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            QDir().mkpath(book() + f);
        writeConfig(oneBookTree());
        start();
        select("1921");
    }
    std::unique_ptr<fs::CWaitJob> runImport() {
        auto job = std::make_unique<fs::CWaitJob>();
        job->SetWaittingMode(WMode_ImportFiles, 1, 1, 0, 0, 0);
        job->m_nPageWorkers = 2;
        job->m_ask = [this](const QString& title, const QString& text, bool cancel, int icon) {
            asked.push_back({title, text, cancel, icon});
            return answer;
        };
        // The snapshots are taken on the test's thread before the job thread starts.
        job->TakeSnapshots();
        job->StartJobThread();
        job->JoinJobThread();
        // Runs what was queued for this thread while it waited in the join, before the caller
        // counts the pages.
        QCoreApplication::processEvents();
        return job;
    }
    void TearDown() override {
        // The test's chooser refers to a list local to the test body, which is gone by now, so it
        // must not stay installed.
        fs::setOpenFilesChooser({});
        LibraryWindowTest::TearDown();
    }
};

TEST_F(LinkedImport, AnImportIntoABookWithAPlantedLinkWritesNothingOutsideAndSaysWhere) {
    startWithBook();
    const QString outside = home.filePath("Outside/");
    for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
        QDir().mkpath(outside + f);
    QStringList chosen;
    for (int i = 0; i < 3; ++i) {
        QImage img(120 + i, 90, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        chosen << home.filePath(QString("in/p%1.jpg").arg(i));
        // save() makes no folders; writing an empty file first creates "in".
        ASSERT_TRUE(fs::test::writeFile(chosen.back(), {}));
        ASSERT_TRUE(img.save(chosen.back()));
    }
    fs::setOpenFilesChooser([&](const fs::OpenFilesRequest&) { return chosen; });
    for (const char* planted : kPlanted) {
        SCOPED_TRACE(planted);
        plantLink(book(), outside, planted);
        const auto before = snapshot(outside);
        // The window serves all rounds, so older messages are dropped and back() below belongs to
        // this round.
        asked.clear();
        const auto job = runImport();
        EXPECT_EQ(job->m_outcome, fs::JobOutcome::Failed);
        EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 0);
        EXPECT_EQ(snapshot(outside), before);
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(asked.back().text.contains(QDir::toNativeSeparators(book()))) << asked.back().text.toStdString();
        // Back to a book of real folders for the next plant.
        ASSERT_TRUE(QFile::remove(withoutSlash(book() + planted)));
        // Only what went with the link is made again: after "Source" that is Source and its
        // KVThumbnail, after "" all the folders.
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            QDir().mkpath(book() + f);
    }
}

}  // namespace
