// Captures on the simulated camera filed by the page list in the main window: every add mode
// puts its page where it belongs with its files, row and Config.xml entry; a replace of collected
// pages; several documents on the glass; nothing found; a flattening that fails; a book folder
// that cannot take the files; the scan button back after each of them.

#include "capture/CaptureFlags.h"
#include "capture/Dlg_Camera.h"
#include "config/AppConfig.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/library/LibraryFixture.h"

#include <QDirIterator>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include <chrono>

namespace {

using fs::zq::SimCameraConfig;
using fs::zq::SimulatedCameras;

constexpr auto kLong = std::chrono::minutes(2);

SimCameraConfig smallCamera() {
    SimCameraConfig c;
    c.mjpegSizes = {{800, 600}, {720, 540}, {704, 528}, {672, 504}, {656, 492}, {640, 480}};
    c.yuyvSizes = {{640, 480}};
    c.stillSizes = {{1600, 1200}, {800, 600}};  // a new Config.xml takes the second
    return c;
}

struct Ingest : fs::test::LibraryWindowTest {
    void SetUp() override {
        LibraryWindowTest::SetUp();
        m_bPhotographing = false;
        camera = SimulatedCameras::plug(smallCamera());
    }
    void TearDown() override {
        LibraryWindowTest::TearDown();
        zqUninitDevs();
        SimulatedCameras::unplugAll();
    }
    QString book() const { return lib + "/Books/Letters/1921/"; }

    // The book 1921 with pages p1 and p2 (kept sources), selected, and the camera open.
    void startWithBook(const QStringList& pages = {"p1", "p2"}) {
        QByteArray elements;
        for (const QString& p : pages) {
            QImage img(40, 30, QImage::Format_RGB32);
            img.fill(Qt::gray);
            for (const char* f : {"Source/%1.jpg", "Source/KVThumbnail/%1.jpg"}) {
                const QString path = book() + QString::fromLatin1(f).arg(p);
                QDir().mkpath(QFileInfo(path).path());
                ASSERT_TRUE(img.save(path));
            }
            elements += "<Node name=\"" + p.toUtf8() +
                        ".jpg\" type=\"3\" Seal=\"0\" PaperType=\"0\" ScanPaperType=\"2\" ColorMode=\"0\" "
                        "ItemType=\"0\" ShenFenZhengType=\"1\"/>\r\n";
        }
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            QDir().mkpath(book() + f);
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"2020-01-01 00:00:00_000\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"2020-01-01 00:00:00_001\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"2020-01-01 00:00:00_002\">\r\n" +
                    elements + "</Node>\r\n</Node>\r\n</Node>\r\n");
        start();
        dlg->m_dlgCamera.m_fnSleep = [](std::chrono::milliseconds) {};
        select("1921");
        list().SelectRow(0);
        ASSERT_TRUE(fs::test::waitUntil([&] { return dlg->m_dlgCamera.IsDevOpened(); }, kLong));
    }
    CDlg_FileList& list() { return dlg->m_dlgFileList; }
    CDlg_CameraSetting& panel() { return dlg->m_dlgCameraSetting; }
    // A click on one of the capture panel's controls.
    static void click(QAbstractButton& b) {
        QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b.height() / 2));
    }

    // A still taken as the scan button takes it, filed by the page list.
    void capture(int addMode) {
        panel().m_nAddMode = addMode;
        dlg->m_dlgScanOperator.SetBtnScanState(true);
        dlg->m_dlgCamera.TakePicture();
        ASSERT_TRUE(fs::test::waitUntil(
            [&] { return !m_bPhotographing && !dlg->m_dlgCamera.m_bCapturing && !list().IsIngesting(); }, kLong));
        QCoreApplication::processEvents();
    }
    void setScene(std::unique_ptr<fs::scene::Scene> scene) {
        SimulatedCameras::setScene(camera, std::shared_ptr<const fs::scene::Scene>(std::move(scene)));
    }

    // The page names in the list (pagesInFile gives Config.xml's), and the current one.
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < list().GetItemCount(); ++i)
            out << list().m_lbFileList.GetItem(i)->m_strName;
        return out;
    }
    QString current() {
        const CPageItem* p = list().GetCurItem();
        return p ? p->m_strName : QString();
    }
    QStringList filesBelow(const QString& folder) const {
        QStringList out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(folder).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    // The files a kept source page has.
    static QStringList keptFiles(const QString& n) {
        return {"Processed/" + n + "_left.jpg", "Processed/KVThumbnail/" + n + "_left.jpg", "Source/" + n + ".jpg",
                "Source/" + n + "_left.jpg", "Source/KVThumbnail/" + n + ".jpg"};
    }
    // The new pages: the rows that are not p1 .. p9.
    QStringList newRows() {
        QStringList out;
        for (const QString& r : rows())
            if (!r.startsWith('p'))
                out << r;
        return out;
    }

    int camera = 0;
};

struct AddCase {
    int addMode;
    int currentRow;
    QStringList expected;  // "new" for the captured page
};

struct AddModes : Ingest, ::testing::WithParamInterface<AddCase> {};

TEST_P(AddModes, PutThePageInItsPlaceWithItsFilesRowAndEntry) {
    const AddCase& c = GetParam();
    startWithBook();
    const QStringList before = filesBelow(book());
    list().SelectRow(c.currentRow);
    capture(c.addMode);
    const QStringList added = newRows();
    ASSERT_EQ(added.size(), 1);
    const QString n = added[0];
    QStringList expected = c.expected;
    expected.replaceInStrings("new", n);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(pagesInFile(), expected);
    EXPECT_EQ(current(), n);
    QStringList files = before;
    if (c.addMode == CDlg_Camera::AddMode_Replace) {
        // The page replaced had no processed page and flattening is off: the capture is filed
        // as it came.
        files.removeIf([](const QString& f) { return f.contains("p1"); });
        files << "Source/" + n + ".jpg" << "Source/KVThumbnail/" + n + ".jpg";
    } else {
        files << keptFiles(n);
    }
    files.sort();
    EXPECT_EQ(filesBelow(book()), files);
    EXPECT_EQ(cv::imread((book() + "Source/" + n + ".jpg").toStdString()).size(), cv::Size(800, 600));
    EXPECT_FALSE(m_bPhotographing) << "the scan button works again";
    EXPECT_TRUE(dlg->m_dlgCamera.m_pBitmapStill.isNull()) << "the capture is let go";
    EXPECT_TRUE(asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Ingest, AddModes,
                         ::testing::Values(AddCase{CDlg_Camera::AddMode_Append, 0, {"p1", "p2", "new"}},
                                           AddCase{CDlg_Camera::AddMode_InsertFront, 1, {"p1", "new", "p2"}},
                                           AddCase{CDlg_Camera::AddMode_InsertAfter, 1, {"p1", "p2", "new"}},
                                           AddCase{CDlg_Camera::AddMode_InsertAfter, 0, {"p1", "new", "p2"}},
                                           AddCase{CDlg_Camera::AddMode_Replace, 0, {"new", "p2"}}));

TEST_F(Ingest, InsertBeforeOrAfterNeedsACurrentPage) {
    startWithBook({});
    for (int mode : {CDlg_Camera::AddMode_InsertFront, CDlg_Camera::AddMode_InsertAfter}) {
        asked.clear();
        capture(mode);
        EXPECT_TRUE(rows().isEmpty());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_NoImageSelected);
    }
    capture(CDlg_Camera::AddMode_Append);
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(Ingest, SeveralDocumentsOnTheGlassBecomePagesAndNoneFoundKeepsTheCapture) {
    startWithBook();
    click(panel().m_btnProcessKeepSrc);
    click(panel().m_chkMultiDeskew);
    ASSERT_EQ(config().m_settings.m_strCameraSetting_MultiDeskewCrop, "1");
    setScene(fs::scene::makeGlass(fs::scene::defaultGlass(3, 3)));
    list().SelectRow(1);
    capture(CDlg_Camera::AddMode_InsertFront);
    const QStringList three = newRows();
    ASSERT_EQ(three.size(), 3);
    // Each document goes before the one found before it: the first found is the last of them.
    EXPECT_EQ(rows(), (QStringList{"p1", three[0], three[1], three[2], "p2"}));
    EXPECT_LT(three[2], three[1]);
    EXPECT_LT(three[1], three[0]);
    EXPECT_EQ(pagesInFile(), rows());
    for (const QString& n : three)
        EXPECT_LT(cv::imread((book() + "Source/" + n + ".jpg").toStdString()).cols, 600) << "cut out";

    setScene(fs::scene::makeGlass(fs::scene::defaultGlass(3, 0)));
    capture(CDlg_Camera::AddMode_Append);
    const QStringList four = newRows();
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(cv::imread((book() + "Source/" + four.back() + ".jpg").toStdString()).size(), cv::Size(800, 600));
    EXPECT_FALSE(m_bPhotographing);
}

TEST_F(Ingest, AReplaceOfCollectedPagesPutsEachDocumentInPlaceOfOne) {
    startWithBook({"p1", "p2", "p3"});
    click(panel().m_btnProcessKeepSrc);
    click(panel().m_chkMultiDeskew);
    ASSERT_EQ(config().m_settings.m_strCameraSetting_MultiDeskewCrop, "1");
    setScene(fs::scene::makeGlass(fs::scene::defaultGlass(5, 2)));
    // Collected in this order: p3, then p1.
    list().m_arrReplaceIds = {list().m_lbFileList.GetItem(2)->m_nID, list().m_lbFileList.GetItem(0)->m_nID};
    capture(CDlg_Camera::AddMode_Replace);
    QStringList two = newRows();
    ASSERT_EQ(two.size(), 2);
    two.sort();  // in the order found
    // The first document found takes the place of the page collected first.
    EXPECT_EQ(rows(), (QStringList{two[1], "p2", two[0]}));
    EXPECT_EQ(pagesInFile(), rows());
    EXPECT_FALSE(QFileInfo::exists(book() + "Source/p1.jpg"));
    EXPECT_FALSE(QFileInfo::exists(book() + "Source/p3.jpg"));
    EXPECT_TRUE(list().m_arrReplaceIds.empty());
    EXPECT_EQ(current(), two[1]) << "the page at the last replaced row";

    // Fewer pages collected than documents: nothing is replaced and nothing is left behind.
    const QStringList files = filesBelow(book());
    list().m_arrReplaceIds = {list().m_lbFileList.GetItem(1)->m_nID};
    asked.clear();
    capture(CDlg_Camera::AddMode_Replace);
    EXPECT_EQ(rows(), (QStringList{two[1], "p2", two[0]}));
    EXPECT_EQ(filesBelow(book()), files);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_NoImageSelected);
}

TEST_F(Ingest, AFolderThatRefusesTheFilesGivesAMessageAndNoPage) {
    startWithBook();
    // The Source folder is a file now: nothing can be created in it, whoever runs the test.
    ASSERT_TRUE(QDir(book() + "Source").removeRecursively());
    QFile blocker(book() + "Source");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList inFile = pagesInFile();
    capture(CDlg_Camera::AddMode_Append);
    EXPECT_EQ(rows(), (QStringList{"p1", "p2"}));
    EXPECT_EQ(pagesInFile(), inFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(config().m_texts.m_strMessageBox_FailToSave));
    EXPECT_FALSE(m_bPhotographing) << "the scan button works again";
    EXPECT_FALSE(dlg->m_dlgCamera.m_bCapturing);
    EXPECT_EQ(filesBelow(book()), (QStringList{"Source"}));
}

TEST_F(Ingest, AFailedFlatteningIsToldAndThePageKeptAsCaptured) {
    startWithBook();
    // Bare glass: no page to flatten.
    setScene(fs::scene::makeGlass(fs::scene::defaultGlass(1, 0)));
    click(panel().m_btnProcessDouble);
    capture(CDlg_Camera::AddMode_InsertAfter);
    const QStringList added = newRows();
    ASSERT_EQ(added.size(), 1);
    const QString n = added[0];
    EXPECT_EQ(pagesInFile(), rows());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_FlatFailTooltip);
    EXPECT_TRUE(QFileInfo::exists(book() + "Source/" + n + ".jpg"));
    EXPECT_FALSE(QFileInfo::exists(book() + "Processed/" + n + "_left.jpg"));
    EXPECT_EQ(list().GetCurItem()->m_nScanPaperType, PaperType_Double);
    EXPECT_FALSE(m_bPhotographing);
}

TEST_F(Ingest, OnlyTheNewBlankPageGoes) {
    startWithBook();
    config().m_settings.m_strBlankPaperCheck = "1";
    // Bare paper filling the picture: its ink is the paper's colour.
    fs::scene::FlatDocumentSpec paper;
    paper.page.sizeMm = {200, 150};
    paper.page.ink = paper.page.paper;
    paper.coverage = 1.3;
    setScene(fs::scene::makeFlatDocument(paper));
    const QStringList before = filesBelow(book());
    capture(CDlg_Camera::AddMode_Append);
    EXPECT_EQ(rows(), (QStringList{"p1", "p2"})) << "the blank capture went, the grey pages stay";
    EXPECT_EQ(pagesInFile(), rows());
    EXPECT_EQ(filesBelow(book()), before);
}

}  // namespace
