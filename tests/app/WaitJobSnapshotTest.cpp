/*
 * Checks that a book in the library tree is copied into a snapshot whose pages carry full paths,
 * and that a wait job works on copies of the configuration's texts and settings. The first test
 * builds a root, category and book chain by hand, because the folder in the snapshot follows from
 * the node names. The two later tests point the process-wide paths at a temporary home, wire a
 * services record to a configuration object and then go through that record, as a job would.
 */
#include "app/WaitJobServices.h"

#include <gtest/gtest.h>

#include "config/BookNode.h"

namespace {

// The name is the part before the first dot, so "20240101_120000_123.jpg" gives
// "20240101_120000_123". The type, scan, colour and seal values are what the test looks for in the
// snapshot.
std::unique_ptr<CPageItem> page(int id, const QString& file, bool checked) {
    auto p = std::make_unique<CPageItem>();
    p->m_nID = id;
    p->m_strFileName = file;
    p->m_strName = file.section('.', 0, 0);
    p->m_bChecked = checked;
    p->m_bPaperType = 0;
    p->m_nScanPaperType = 1;
    p->m_nColorMode = 3;
    p->m_bSeal = 1;
    return p;
}

TEST(SnapshotBook, CopiesThePagesWithTheirPaths) {
    CBookNode root(QStringLiteral("Library"), NodeType_Root, nullptr, {});
    // emplace_back returns a reference to the stored unique_ptr, so the raw pointer taken from it
    // stays owned by the parent's list and is valid as long as root lives.
    auto* cat = root.m_arrChildren
                    .emplace_back(std::make_unique<CBookNode>(QStringLiteral("Letters"), NodeType_Category, &root, QString()))
                    .get();
    auto* book = cat->m_arrChildren
                     .emplace_back(std::make_unique<CBookNode>(QStringLiteral("1921"), NodeType_Book, cat, QString()))
                     .get();
    book->m_arrItems.push_back(page(4, QStringLiteral("20240101_120000_123.jpg"), true));
    // A name stored by an older Windows file keeps only its last part.
    book->m_arrItems.push_back(page(7, QStringLiteral("C:\\lib\\Letters\\1921\\Source\\b.png"), false));

    const auto snap = fs::SnapshotBook(book, QStringLiteral("/data/lib/"));
    ASSERT_TRUE(snap.has_value());
    // The snapshot keeps the node's address as a plain number, an identity to compare.
    EXPECT_EQ(snap->book, reinterpret_cast<quintptr>(book));
    EXPECT_EQ(snap->strName, QStringLiteral("1921"));
    const QString source = fs::SnapshotBook(book, QStringLiteral("/data/lib/"))->strSourceDir;
    EXPECT_TRUE(source.endsWith(QLatin1String("Letters/1921/Source/"))) << source.toStdString();
    // chopped(7) takes off "Source/", which is seven characters, so the processed folder must be a
    // sibling of the source folder.
    EXPECT_EQ(snap->strProcessedDir, source.chopped(7) + QStringLiteral("Processed/"));
    ASSERT_EQ(snap->pages.size(), 2u);
    const fs::PageSnapshot& a = snap->pages[0];
    EXPECT_EQ(a.nID, 4);
    EXPECT_TRUE(a.bChecked);
    EXPECT_EQ(a.strSourcePath, source + QStringLiteral("20240101_120000_123.jpg"));
    EXPECT_EQ((std::vector<int>{a.bPaperType, a.nScanPaperType, a.nColorMode, a.bSeal}),
              (std::vector<int>{0, 1, 3, 1}));
    EXPECT_EQ(snap->pages[1].strFileName, QStringLiteral("b.png"));
    EXPECT_EQ(snap->pages[1].strSourcePath, source + QStringLiteral("b.png"));
    EXPECT_FALSE(snap->pages[1].bChecked);

    // Only books have pages to work on; without a library folder no path is made up.
    EXPECT_FALSE(fs::SnapshotBook(cat, QStringLiteral("/data/lib/")).has_value());
    EXPECT_FALSE(fs::SnapshotBook(nullptr, QStringLiteral("/data/lib/")).has_value());
    // An empty library folder still yields a snapshot with its pages; just the paths in it are
    // empty.
    const auto noRoot = fs::SnapshotBook(book, QString());
    ASSERT_TRUE(noRoot.has_value());
    EXPECT_TRUE(noRoot->strSourceDir.isEmpty());
    EXPECT_TRUE(noRoot->strProcessedDir.isEmpty());
    EXPECT_TRUE(noRoot->pages[0].strSourcePath.isEmpty());
}

}  // namespace

#include <QTemporaryDir>

#include "app/WaitJob.h"
#include "config/AppConfig.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

// A job started over the configuration gets the texts of the chosen language and the settings.
TEST(WireConfigServices, JobsGetTheConfigurationsTextsAndSettings) {
    QTemporaryDir home;
    fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
    CAppConfig config;
    config.m_settings.m_strLanguageMode = QStringLiteral("中文");
    config.m_settings.m_strRemoveFinger = QStringLiteral("1");
    config.LoadLanguage(QStringLiteral("中文"));
    // Without this guard the comparison after the snapshot would also pass on two empty strings.
    ASSERT_FALSE(config.m_texts.m_strWaittingDlg_Success.isEmpty());

    fs::WaitJobServices services;
    fs::WireConfigServices(services, config);
    fs::CWaitJob job;
    job.m_pServices = &services;
    // Called directly, without a job thread, so that the copies alone are tested.
    job.TakeSnapshots();
    EXPECT_EQ(job.m_texts.m_strWaittingDlg_Success, config.m_texts.m_strWaittingDlg_Success);
    EXPECT_EQ(job.m_settings.m_strRemoveFinger, QStringLiteral("1"));
    EXPECT_EQ(fs::firstStatusText(job.m_settings.m_strLanguageMode), QStringLiteral("处理中..."));

    // The copies stay as they were when the job started.
    config.m_settings.m_strRemoveFinger = QStringLiteral("0");
    EXPECT_EQ(job.m_settings.m_strRemoveFinger, QStringLiteral("1"));
}

}  // namespace

namespace {

// The jobs hear whether Config.xml was written: a failed save is no success.
TEST(WireConfigServices, TheJobsSaveReportsWhatTheConfigurationSaved) {
    QTemporaryDir home;
    fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
    CAppConfig config;
    QStringList told;
    config.SetNotifier([&told](const QString& m) { told << m; });
    config.Load(home.path() + QStringLiteral("/Config.xml"));
    fs::WaitJobServices services;
    fs::WireConfigServices(services, config);
    // An empty std::function tests false, and calling it would throw.
    ASSERT_TRUE(services.SaveAll);
    EXPECT_TRUE(services.SaveAll());
    {
        // The inner block limits how long the folder is read-only, so the last save can succeed
        // again.
        fs::test::ReadOnlyFolder readOnly(home.path());
        if (!readOnly.ok())
            GTEST_SKIP() << "no way to make a folder read-only here";
        EXPECT_FALSE(services.SaveAll());
    }
    // The count covers Load, the good save and the failed one together: exactly one message may
    // come out of the three.
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(services.SaveAll());
}

}  // namespace
