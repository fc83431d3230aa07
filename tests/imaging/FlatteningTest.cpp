// The page view's flattening in the real main window over a library with one book: a captured
// spread becomes two pages with their copies beside the source, thumbnails, resolution and
// refreshed views; failures keep the source and the page and say so; imports, pages kept as
// captured, manual flattening and the wait dialog's modes.

#include "app/WaitJob.h"
#include "capture/CaptureFlags.h"
#include "imaging/Dlg_ImgPreview.h"
#include "imaging/PageImageFile.h"
#include "platform/ImageConvert.h"
#include "platform/ImageFileInfo.h"
#include "platform/folivue/Flatten.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "platform/folivue/ViewState.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/SpreadKinds.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "platform/zq/zq.h"
#include "tests/library/LibraryFixture.h"
#include "tests/config/ConfigTestUtil.h"

#include <QImageReader>
#include <QTest>
#include <opencv2/imgproc.hpp>

using fs::test::readAll;

namespace {

using fs::test::waitUntil;

bool isFile(const QString& path) { return QFileInfo(path).isFile(); }

cv::Mat readMat(const QString& path, double* dpiX = nullptr, double* dpiY = nullptr) {
    cv::Mat m;
    fs::pagefile::readImage(path, m, dpiX, dpiY);
    return m;
}

// A picture of an open book with its pages' truth.
fs::scene::Rendered spread(uint64_t seed, QSize size = {1800, 1300}) {
    return fs::scene::makeSpread(fs::scene::defaultSpread(seed))->render(size, 0, seed);
}

// The thumbnail is the page made small: 200 pixels on its longer side, its proportions, and
// what it shows (compared with the page shrunk to the same size).
void expectThumbnailOf(const QString& thumb, const QString& page) {
    SCOPED_TRACE(thumb.toStdString());
    const cv::Mat t = readMat(thumb), p = readMat(page);
    ASSERT_FALSE(t.empty());
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(std::max(t.cols, t.rows), 200);
    EXPECT_NEAR(static_cast<double>(t.cols) / t.rows, static_cast<double>(p.cols) / p.rows, 0.02);
    EXPECT_EQ(t.channels(), p.channels());
    cv::Mat small;
    cv::resize(p, small, t.size(), 0, 0, cv::INTER_AREA);
    cv::Mat diff;
    cv::absdiff(small, t, diff);
    EXPECT_LT(cv::mean(diff)[0], 6.0);
}

class FlatteningTest : public fs::test::LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        fs::zq::setLogFile(home.filePath(QStringLiteral("zq.log")));
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">"
                    "<Node name=\"Cat\" type=\"1\" createTime=\"c\">"
                    "<Node name=\"Book\" type=\"2\" createTime=\"b\"/></Node></Node>\r\n",
                    "b");
        CBookTree::CreateBookDirs(bookDir());
        start();
        ASSERT_TRUE(book());
        ASSERT_EQ(book()->m_strName, QStringLiteral("Book"));
        m_bPhotographing = false;
    }
    void TearDown() override {
        if (dlg)
            preview().WaitFlatWorkers();
        LibraryWindowTest::TearDown();
        fs::zq::setLogFile({});
    }

    QString bookDir() const { return lib + QStringLiteral("/Books/Cat/Book/"); }
    QString source(const QString& name) const { return bookDir() + "Source/" + name + ".jpg"; }
    QString half(const QString& name, bool left, bool processed = true) const {
        return bookDir() + (processed ? "Processed/" : "Source/") + name + (left ? "_left.jpg" : "_right.jpg");
    }
    QString thumb(const QString& name, bool left) const {
        return bookDir() + "Processed/KVThumbnail/" + name + (left ? "_left.jpg" : "_right.jpg");
    }
    CBookNode* book() { return tree().GetSelectedNode(); }
    CDlg_ImgPreview& preview() { return dlg->m_dlgImgPreview; }
    fs::folivue::FolivueView& view(int index) { return *fs::folivue::viewOf(preview().GetViewHandle(index)); }
    CSettingValues& settings() { return config().m_settings; }

    // A capture saved as the source file of a new page.
    QString capture(const cv::Mat& picture, const QString& name) {
        const QString path = source(name);
        EXPECT_TRUE(fs::zq::writeImageFile(path, picture, 300, 300));
        return path;
    }
    // The page of a source file joins the book and becomes the current page, as the ingest
    // adds it.
    CPageItem* addPage(const QString& path, int scanPaperType = PaperType_Double, int colorMode = 0) {
        CPageItem* page = config().AddImage(path, book(), QStringLiteral("Book"), 1, 0, 0, scanPaperType, colorMode);
        CDlg_FileList& list = dlg->m_dlgFileList;
        list.SelectRow(list.GetItemCount() - 1);
        list.ShowItemInPreview(page);
        return page;
    }
    // A capture in progress: the scan button is off until the flattening gives it back.
    int flattenCapture(const QString& path, bool doublePage = true) {
        dlg->m_dlgScanOperator.SetBtnScanState(true);
        return preview().AutoFlat(path, false, doublePage, false, false, false);
    }
    void waitFlattened() {
        ASSERT_TRUE(waitUntil([] { return !m_bPhotographing; }, std::chrono::seconds(60)));
        preview().WaitFlatWorkers();
        QCoreApplication::processEvents();
    }
    void settleViews() {
        ASSERT_TRUE(waitUntil([&] { return !view(0).isLoading() && !view(1).isLoading() && !view(2).isLoading(); }));
    }
    // The wait dialog's job for a mode, run on its thread.
    fs::JobOutcome runJob(int mode, std::uint8_t p1, std::uint8_t p2, int* result = nullptr,
                          const QStringList& strings = {}, int jobParam = -1) {
        fs::CWaitJob job;
        job.SetWaittingMode(mode, p1, p2, 0, 0, 0);
        job.m_nJobParam = jobParam;
        if (strings.size() == 3) {
            job.m_strParam1 = strings[0];
            job.m_strParam2 = strings[1];
            job.m_strParam3 = strings[2];
        }
        job.TakeSnapshots();
        job.StartJobThread();
        job.JoinJobThread();
        if (result)
            *result = job.m_nResult;
        return job.m_outcome;
    }
};

// A spread captured into the book: its two flat pages in Processed, the copies beside the
// source, thumbnails that show the pages, the settings' resolution in the pages (the copies keep
// the picture's), the page list's page shown in its two views, and the scan button back.
TEST_F(FlatteningTest, CapturedSpreadBecomesTwoPagesWithCopiesThumbnailsAndViews) {
    const fs::scene::Rendered picture = spread(3);
    const QString name = QStringLiteral("20260301_101010_001");
    const QString path = capture(picture.image, name);
    ASSERT_EQ(flattenCapture(path), 0);
    addPage(path);
    waitFlattened();

    EXPECT_FALSE(m_bPhotographing);
    EXPECT_TRUE(asked.empty()) << asked.front().text.toStdString();
    const double printed = picture.truth.pages[0].flat.image.cols / double(picture.truth.pages[0].flat.image.rows);
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        double dpiX = 0, dpiY = 0, srcX = 0, srcY = 0;
        const cv::Mat page = readMat(half(name, left), &dpiX, &dpiY);
        const cv::Mat copy = readMat(half(name, left, false), &srcX, &srcY);
        ASSERT_FALSE(page.empty());
        ASSERT_FALSE(copy.empty());
        EXPECT_NEAR(page.cols / double(page.rows), printed, 0.04 * printed);
        // The resolution is written into the header alone: the same pixels as the copy.
        EXPECT_EQ(cv::norm(page, copy, cv::NORM_INF), 0);
        EXPECT_NEAR(dpiX, fs::decimalValue(settings().m_strDPIX), 0.5);
        EXPECT_NEAR(dpiY, fs::decimalValue(settings().m_strDPIY), 0.5);
        EXPECT_NEAR(srcX, 300, 0.5);
        EXPECT_NEAR(srcY, 300, 0.5);
        expectThumbnailOf(thumb(name, left), half(name, left));
    }
    EXPECT_TRUE(isFile(path)) << "the source stays";
    settleViews();
    EXPECT_TRUE(view(0).isHidden());
    EXPECT_FALSE(view(1).isHidden());
    EXPECT_FALSE(view(2).isHidden());
    EXPECT_EQ(view(1).imagePath(), half(name, true));
    EXPECT_EQ(view(2).imagePath(), half(name, false));
    EXPECT_FALSE(view(1).shownPicture().isNull());
}

// Captures take the capture colour mode; the copies beside the source stay as flattened, so
// that the page can go back to colour later.
TEST_F(FlatteningTest, CaptureColourModeTurnsThePagesNotTheCopiesBesideTheSource) {
    dlg->m_nViewMode = ViewMode_Camera;
    dlg->m_dlgCameraSetting.OnBnClickedProcessDouble();
    settings().m_strCameraSetting_ClrMode = QStringLiteral("1");  // grey
    const QString name = QStringLiteral("20260301_101010_002");
    const QString path = capture(spread(5).image, name);
    ASSERT_EQ(flattenCapture(path), 0);
    waitFlattened();
    for (bool left : {true, false}) {
        const cv::Mat page = readMat(half(name, left));
        const cv::Mat copy = readMat(half(name, left, false));
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(page.channels(), 1);
        EXPECT_EQ(copy.channels(), 3) << "the copy beside the source keeps its colours";
        expectThumbnailOf(thumb(name, left), half(name, left));
    }
}

// A picture without a book in it: nothing is flattened, the user is told, the source and the
// page stay (shown as captured), and the page that was current meanwhile keeps its files.
TEST_F(FlatteningTest, FailedFlatteningKeepsSourceAndPageAndSaysSo) {
    const QString other = capture(spread(7).image, QStringLiteral("20260301_101010_003"));
    ASSERT_EQ(flattenCapture(other), 0);
    addPage(other);
    waitFlattened();
    ASSERT_TRUE(isFile(half(QStringLiteral("20260301_101010_003"), false)));

    cv::Mat blank(900, 1200, CV_8UC3, cv::Scalar(120, 120, 120));
    const QString name = QStringLiteral("20260301_101010_004");
    const QString path = capture(blank, name);
    ASSERT_EQ(flattenCapture(path), 0);
    // The page flattened is the new one, while the other page is the one the list shows.
    CPageItem* page = config().AddImage(path, book(), QStringLiteral("Book"), 1, 0, 0, PaperType_Double, 0);
    waitFlattened();

    EXPECT_FALSE(m_bPhotographing);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, config().m_texts.m_strMessageBox_Warning);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_FlatFailTooltip);
    EXPECT_TRUE(isFile(path));
    EXPECT_FALSE(isFile(half(name, true)));
    EXPECT_FALSE(isFile(half(name, true, false)));
    ASSERT_EQ(dlg->m_dlgFileList.GetItemCount(), 2);
    EXPECT_EQ(dlg->m_dlgFileList.m_lbFileList.GetItem(1), page);
    EXPECT_EQ(dlg->m_dlgFileList.GetCurItem()->m_strName, QStringLiteral("20260301_101010_003"));
    for (bool left : {true, false})
        EXPECT_TRUE(isFile(half(QStringLiteral("20260301_101010_003"), left)));

    // Shown, the page that was not flattened shows its picture as captured.
    dlg->m_dlgFileList.SelectRow(1);
    dlg->m_dlgFileList.ShowItemInPreview(page);
    settleViews();
    EXPECT_FALSE(view(0).isHidden());
    EXPECT_EQ(view(0).imagePath(), path);
}

// A spread whose pages run past the picture's border: a page cannot be flattened plausibly and
// is written deskewed but unflattened. The user is told, the source stays, and the page has its
// copies, thumbnails and views like any other.
TEST_F(FlatteningTest, PageWrittenUnflattenedIsReportedAndKept) {
    const auto kinds = fs::scene::spreadKinds();
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [](const fs::scene::SpreadKind& k) {
        return k.name.startsWith(QLatin1String("edges past the border"));
    });
    ASSERT_NE(kind, kinds.end());
    const QString name = QStringLiteral("20260301_101010_005");
    const QString path = capture(fs::scene::makeSpread(kind->spec)->render({1200, 900}).image, name);
    ASSERT_EQ(flattenCapture(path), 0);
    addPage(path);
    waitFlattened();
    EXPECT_FALSE(m_bPhotographing);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_FlatFailTooltip);
    EXPECT_TRUE(isFile(path));
    for (bool left : {true, false}) {
        EXPECT_TRUE(isFile(half(name, left, false)));
        expectThumbnailOf(thumb(name, left), half(name, left));
    }
    settleViews();
    EXPECT_EQ(view(1).imagePath(), half(name, true));
    EXPECT_EQ(view(2).imagePath(), half(name, false));
}

// Imports are flattened at once; what the settings keep is what is written. A single page with
// only the right page kept is still written as a left page when it is captured.
TEST_F(FlatteningTest, KeptPagesFollowTheSettingsForImportsAndCaptures) {
    struct Case {
        int viewMode;
        bool doublePage;
        const char* keepLeft;
        const char* keepRight;
        bool left, right;  // written
    };
    const Case cases[] = {
        {ViewMode_ImportFiles, true, "1", "1", true, true},
        {ViewMode_ImportFiles, true, "0", "1", false, true},
        {ViewMode_ImportFiles, false, "0", "1", false, false},
        {ViewMode_Browse, false, "0", "1", true, false},
    };
    int n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        dlg->m_nViewMode = c.viewMode;
        settings().m_strCameraSetting_ImageProcessType = c.doublePage ? QStringLiteral("0") : QStringLiteral("1");
        settings().m_strSaveLeftPage = QString::fromLatin1(c.keepLeft);
        settings().m_strSaveRightPage = QString::fromLatin1(c.keepRight);
        const QString name = QStringLiteral("20260301_1010%1_000").arg(n++);
        const fs::scene::Rendered picture = c.doublePage ? spread(11)
                                                         : fs::scene::makeFlatDocument(fs::scene::defaultFlatDocument(2))
                                                               ->render({1200, 900});
        const QString path = capture(picture.image, name);
        const int r = flattenCapture(path, c.doublePage);
        if (c.viewMode == ViewMode_ImportFiles) {
            EXPECT_TRUE(r >= 0 || (!c.left && !c.right && r == -1)) << r;
            dlg->m_dlgScanOperator.SetBtnScanState(false);
        } else {
            EXPECT_EQ(r, 0);
        }
        waitFlattened();
        EXPECT_EQ(isFile(half(name, true)), c.left);
        EXPECT_EQ(isFile(half(name, false)), c.right);
        EXPECT_EQ(isFile(half(name, true, false)), c.left);
        if (c.left)
            expectThumbnailOf(thumb(name, true), half(name, true));
    }
}

// A page kept as captured: with deskew on, a plain copy of the capture as its left page, the
// copy beside the source, the resolution and the thumbnail; no worker and no right page.
TEST_F(FlatteningTest, PageKeptAsCapturedIsCopied) {
    dlg->m_nViewMode = ViewMode_Camera;
    CDlg_CameraSetting& panel = dlg->m_dlgCameraSetting;
    QTest::mouseClick(&panel.m_btnProcessKeepSrc, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseClick(&panel.m_chkDeskew, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_EQ(panel.m_nPaperType, PaperType_KeepSrc);
    ASSERT_TRUE(panel.IsDeskewChecked());
    const QString name = QStringLiteral("20260301_101010_020");
    const cv::Mat picture = fs::scene::makeFlatDocument(fs::scene::defaultFlatDocument(4))->render({1000, 750}).image;
    const QString path = capture(picture, name);
    ASSERT_EQ(flattenCapture(path, false), 0);
    EXPECT_FALSE(m_bPhotographing) << "done at once";
    double dpiX = 0;
    const cv::Mat left = readMat(half(name, true), &dpiX);
    EXPECT_EQ(cv::norm(left, readMat(path), cv::NORM_INF), 0);
    EXPECT_NEAR(dpiX, fs::decimalValue(settings().m_strDPIX), 0.5);
    EXPECT_EQ(readAll(half(name, true, false)), readAll(path));
    EXPECT_FALSE(isFile(half(name, false)));
    expectThumbnailOf(thumb(name, true), half(name, true));
}

TEST_F(FlatteningTest, NothingToFlattenWithoutAWholeImage) {
    const QString processed = bookDir() + "Processed";
    QDir(processed).removeRecursively();
    preview().m_strImagePath[2].clear();
    EXPECT_EQ(preview().AutoFlat(false, true, false, false, false), -1);
    EXPECT_EQ(preview().ManualFlat(false, true, true), -1);
    EXPECT_FALSE(QFileInfo::exists(processed));
}

// The wait dialog's flattening modes run the page view's operations: automatic curve dots,
// manual flattening along them, and a flattening preview into given files. Dots that make an
// implausible page give a page written unflattened, a failure the job says; dots that make no
// page leave the page's files as they were.
TEST_F(FlatteningTest, WaitJobModesFlattenAlongTheCurveDots) {
    const QString name = QStringLiteral("20260301_101010_030");
    const QString path = capture(spread(13).image, name);
    addPage(path);
    preview().SetViewsShown(true, true, true);
    preview().SetImage_Whole(path);
    preview().m_nSelView = kImgViewWhole;
    const int hWhole = preview().GetViewHandle(kImgViewWhole);

    EXPECT_EQ(runJob(WMode_AutoCurve, 1, 0), fs::JobOutcome::Success);
    ASSERT_EQ(fs::folivue::viewCurveDots(hWhole).pages.size(), 2u);
    EXPECT_EQ(runJob(WMode_ManualFlat, 1, 0), fs::JobOutcome::Success);
    for (bool left : {true, false}) {
        EXPECT_TRUE(isFile(half(name, left)));
        EXPECT_TRUE(isFile(half(name, left, false)));
        expectThumbnailOf(thumb(name, left), half(name, left));
    }
    EXPECT_EQ(view(1).imagePath(), half(name, true));

    // The left page's bottom edge pulled far below the page: written, but unflattened.
    fs::folivue::CurveDots dots = fs::folivue::viewCurveDots(hWhole);
    auto& bottom = dots.pages[0].bottom;
    const float height = bottom[bottom.size() / 2].y - dots.pages[0].top[bottom.size() / 2].y;
    for (size_t i = bottom.size() / 3; i < 2 * bottom.size() / 3; ++i)
        bottom[i].y += 0.9f * height;
    fs::folivue::setViewCurveDots(hWhole, dots);
    EXPECT_EQ(preview().ManualFlat(false, true, true), kFolivueFlatUnflattened);
    EXPECT_EQ(runJob(WMode_ManualFlat, 1, 0), fs::JobOutcome::Failed);
    EXPECT_EQ(fs::CWaitJob::GetStatusText(), config().m_texts.m_strWaittingDlg_Fail);
    EXPECT_TRUE(isFile(path));
    EXPECT_TRUE(isFile(half(name, true)));

    // One page of dots for a spread makes no page: the halves stay as they were.
    const QByteArray leftBefore = readAll(half(name, true));
    fs::folivue::CurveDots one = dots;
    one.pages.pop_back();
    fs::folivue::setViewCurveDots(hWhole, one);
    EXPECT_EQ(runJob(WMode_ManualFlat, 1, 0), fs::JobOutcome::Failed);
    EXPECT_EQ(readAll(half(name, true)), leftBefore);
    EXPECT_TRUE(isFile(half(name, false)));

    QTemporaryDir out;
    const QStringList files = {path, out.filePath("l.jpg"), out.filePath("r.jpg")};
    EXPECT_EQ(runJob(WMode_FlatPreview, 1, 0, nullptr, files), fs::JobOutcome::Success);
    EXPECT_TRUE(isFile(files[1]));
    EXPECT_TRUE(isFile(files[2]));
}

// A picture without a book: no curve dots, the user told.
TEST_F(FlatteningTest, CurveDotsThatCannotBePlacedAreReported) {
    const QString path = capture(cv::Mat(600, 800, CV_8UC3, cv::Scalar(90, 90, 90)), QStringLiteral("20260301_101010_040"));
    preview().SetViewsShown(true, true, true);
    preview().SetImage_Whole(path);
    preview().m_nSelView = kImgViewWhole;
    EXPECT_EQ(runJob(WMode_AutoCurve, 1, 0), fs::JobOutcome::Failed);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, config().m_texts.m_strMessageBox_Error);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_FailToAutoGenCurveDot);
    EXPECT_FALSE(asked[0].showCancel);
}

// The wait job of a capture flattening keeps -1 as its result and fails.
TEST_F(FlatteningTest, AutoFlatJobWithoutWholeImageFails) {
    preview().m_strImagePath[2].clear();
    int result = 0;
    EXPECT_EQ(runJob(WMode_AutoFlat, 1, 0, &result), fs::JobOutcome::Failed);
    EXPECT_EQ(result, -1);
}

// The colour-mode job makes the current page's files anew from the copies beside its source, so
// that modes never stack and colour comes back; the capture colour mode goes back to colour, and
// a page already in the mode asked keeps its files.
TEST_F(FlatteningTest, CurrentPageColourModeStartsFromTheCopiesBesideTheSource) {
    const QString name = QStringLiteral("20260301_101010_050");
    // Paper with black print; the left page carries a red seal.
    cv::Mat right(500, 400, CV_8UC3, cv::Scalar(225, 235, 240));
    cv::putText(right, "Folio", {40, 250}, cv::FONT_HERSHEY_SIMPLEX, 3.0, cv::Scalar(20, 20, 20), 8);
    cv::Mat left = right.clone();
    cv::circle(left, {300, 400}, 60, cv::Scalar(30, 30, 220), cv::FILLED);
    const QString path = capture(left, name);
    ASSERT_TRUE(fs::zq::writeImageFile(half(name, true, false), left, 300, 300));
    ASSERT_TRUE(fs::zq::writeImageFile(half(name, false, false), right, 300, 300));
    // The processed pages are in another mode already (grey).
    for (bool l : {true, false}) {
        cv::Mat grey;
        cv::cvtColor(l ? left : right, grey, cv::COLOR_BGR2GRAY);
        ASSERT_TRUE(fs::zq::writeImageFile(half(name, l), grey, 300, 300));
    }
    CPageItem* page = addPage(path, PaperType_Double, kColorModeGray);
    settings().m_strCameraSetting_ClrMode = QStringLiteral("2");
    settings().m_strDPIX = settings().m_strDPIY = QStringLiteral("200");

    // Seal on white paper: the seal keeps its red (which the grey pages no longer have).
    int result = -5;
    ASSERT_EQ(runJob(WMode_ColorMode, 0, 0, &result, {}, kColorModeWhitePaperSeal), fs::JobOutcome::Success);
    EXPECT_EQ(page->m_nColorMode, kColorModeWhitePaperSeal);
    EXPECT_EQ(settings().m_strCameraSetting_ClrMode, QStringLiteral("0"));
    double dpiX = 0;
    const cv::Mat sealed = readMat(half(name, true), &dpiX);
    ASSERT_EQ(sealed.channels(), 3);
    const cv::Vec3b seal = sealed.at<cv::Vec3b>(400, 300);
    EXPECT_GT(seal[2], 150);
    EXPECT_LT(seal[1], 100);
    EXPECT_NEAR(dpiX, 200, 0.5);
    EXPECT_GT(readMat(half(name, true, false)).at<cv::Vec3b>(400, 300)[2], 150) << "the copy is kept as it was";
    for (bool l : {true, false})
        expectThumbnailOf(thumb(name, l), half(name, l));
    EXPECT_TRUE(isFile(bookDir() + "Processed/" + name + ".jpg")) << "the processed whole page";
    settleViews();
    EXPECT_EQ(view(1).imagePath(), half(name, true));
    EXPECT_EQ(view(2).imagePath(), half(name, false));

    // The same mode again changes nothing, not even the thumbnails.
    const QByteArray pageBytes = readAll(half(name, true)), thumbBytes = readAll(thumb(name, true));
    const QDateTime thumbTime = QFileInfo(thumb(name, true)).lastModified();
    ASSERT_EQ(runJob(WMode_ColorMode, 0, 0, nullptr, {}, kColorModeWhitePaperSeal), fs::JobOutcome::Success);
    EXPECT_EQ(readAll(half(name, true)), pageBytes);
    EXPECT_EQ(QFileInfo(thumb(name, true)).lastModified(), thumbTime);

    // Back to colour: the pages are the copies again, pixel for pixel.
    ASSERT_EQ(runJob(WMode_ColorMode, 0, 0, nullptr, {}, kColorModeColor), fs::JobOutcome::Success);
    EXPECT_EQ(page->m_nColorMode, kColorModeColor);
    for (bool l : {true, false})
        EXPECT_EQ(cv::norm(readMat(half(name, l)), readMat(half(name, l, false)), cv::NORM_INF), 0);

    // Without a current page the job fails and nothing changes.
    dlg->m_dlgFileList.SetBookNode(nullptr);
    ASSERT_EQ(dlg->m_dlgFileList.GetCurItem(), nullptr);
    EXPECT_EQ(runJob(WMode_ColorMode, 0, 0, nullptr, {}, kColorModeGray), fs::JobOutcome::Failed);
    EXPECT_EQ(readMat(half(name, true)).channels(), 3);
}

// Thumbnails: 200 pixels on the longer side; the capture colour mode applied first when asked.
TEST_F(FlatteningTest, ThumbnailsOfProcessedPages) {
    struct Case {
        cv::Size size;
        cv::Size thumb;
    };
    for (const Case& c : {Case{{4000, 3000}, {200, 150}}, Case{{3000, 4000}, {150, 200}}}) {
        const QString page = bookDir() + "Processed/t_left.jpg";
        ASSERT_TRUE(fs::zq::writeImageFile(page, cv::Mat(c.size, CV_8UC3, cv::Scalar(30, 120, 200)), 300, 300));
        ASSERT_TRUE(preview().SetThumbnail_processed(page, false));
        EXPECT_EQ(readMat(bookDir() + "Processed/KVThumbnail/t_left.jpg").size(), c.thumb);
    }
    const QString page = bookDir() + "Processed/t_left.jpg";
    settings().m_strCameraSetting_ClrMode = QStringLiteral("1");
    ASSERT_TRUE(preview().SetThumbnail_processed(page, true));
    EXPECT_EQ(readMat(page).channels(), 1);
    expectThumbnailOf(bookDir() + "Processed/KVThumbnail/t_left.jpg", page);
    EXPECT_FALSE(preview().SetThumbnail_processed(bookDir() + "Processed/none.jpg", false));
    // A page of a book that is not the selected one gets its thumbnail in its own book.
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral("Processed")));
    const QString elsewhere = other.filePath(QStringLiteral("Processed/e_left.png"));
    ASSERT_TRUE(fs::zq::writeImageFile(elsewhere, cv::Mat(300, 200, CV_8UC3, cv::Scalar(200, 10, 10)), 96, 96));
    ASSERT_TRUE(preview().SetThumbnail_processed(elsewhere, false));
    EXPECT_TRUE(isFile(other.filePath(QStringLiteral("Processed/KVThumbnail/e_left.png"))));
    EXPECT_FALSE(isFile(bookDir() + "Processed/KVThumbnail/e_left.png"));
}

// The resolution of the settings goes into the header of a JPEG page, its pixels untouched;
// 96 by 96 leaves the file alone.
TEST_F(FlatteningTest, ResolutionStamping) {
    const QString page = bookDir() + "Processed/d_left.jpg";
    ASSERT_TRUE(fs::zq::writeImageFile(page, spread(2, {600, 400}).image, 200, 200));
    const QByteArray before = readAll(page);
    const cv::Mat pixels = readMat(page);
    settings().m_strDPIX = QStringLiteral("96");
    settings().m_strDPIY = QStringLiteral("96");
    preview().ChangeDPI(page);
    EXPECT_EQ(readAll(page), before);
    settings().m_strDPIX = QStringLiteral("300");
    preview().ChangeDPI(page);
    fs::ImageFileInfo info;
    ASSERT_TRUE(fs::readImageFileInfo(page, &info));
    EXPECT_NEAR(info.dpiX, 300, 0.5);
    EXPECT_NEAR(info.dpiY, 96, 0.5);
    EXPECT_EQ(cv::norm(readMat(page), pixels, cv::NORM_INF), 0);
}

// A capture is turned by the camera's rotation (an angle above 360 is brought back first and
// kept) and brought to the size asked, swapped for a quarter turn.
TEST_F(FlatteningTest, CaptureTurnedToTheCameraRotationAndSize) {
    struct Case {
        int rotation, kept;
        cv::Size size;
    };
    for (const Case& c : {Case{450, 90, {300, 400}}, Case{180, 180, {400, 300}}, Case{0, 0, {400, 300}}}) {
        dlg->m_dlgCamera.m_nRotateAngle = c.rotation;
        cv::Mat img(600, 800, CV_8UC3, cv::Scalar(10, 20, 30));
        img(cv::Rect(0, 0, 80, 60)).setTo(cv::Scalar(0, 0, 255));  // top-left marked red
        int handle = fs::zq::addImage(img, 300, 300);
        preview().RotateResizeImage(400, 300, 0, handle);
        EXPECT_EQ(dlg->m_dlgCamera.m_nRotateAngle, c.kept);
        const QImage out = zqCreateDIB(handle);
        EXPECT_EQ(out.size(), QSize(c.size.width, c.size.height));
        // Where the red corner went: a quarter turn counter-clockwise takes it to the bottom left.
        const QPoint red = c.kept == 90 ? QPoint(2, out.height() - 3)
                                        : c.kept == 180 ? QPoint(out.width() - 3, out.height() - 3) : QPoint(2, 2);
        EXPECT_EQ(QColor(out.pixel(red)), QColor(255, 0, 0)) << c.rotation;
        zqReleaseImage(handle);
    }
}

}  // namespace
