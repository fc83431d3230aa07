// The capture settings panel and the capture tool bar in the main window, driven by clicks on
// their controls, capturing on the simulated camera: what each process mode with its deskew boxes
// does to the next capture (pages, files, rows, Config.xml); the stored values and the exclusive
// choices; the video rotation in the pictures; one picture for a scan pressed twice; recording
// with its elapsed time, and a recording finished into a playable file when the window closes;
// the two temporary captures of an image merge.

#include "app/WaitJob.h"
#include "app/WaitJobServices.h"
#include "app/WaittingMode.h"
#include "capture/CaptureFlags.h"
#include "capture/Dlg_Camera.h"
#include "config/AppConfig.h"
#include "imaging/Dlg_ImageMerge.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_SetOutputDir.h"
#include "output/ExportServices.h"
#include "output/ExportTypes.h"
#include "platform/ImageFileInfo.h"
#include "ui/SaveFileDialog.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Clock.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/capture/CameraWindowTest.h"
#include "tests/library/LibraryFixture.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <ostream>
#include <sstream>

namespace {

using fs::zq::SimCameraConfig;
using fs::zq::SimulatedCameras;

constexpr auto kPanelWait = std::chrono::minutes(2);

// The preview at the stored resolution index of a new Config.xml (1).
const cv::Size kPreview(720, 540);

// A camera without a model row: a preview-frame model (type 1).
SimCameraConfig previewCamera() {
    SimCameraConfig c;
    c.vid = 0x2d3e;
    c.pid = 0x0102;
    c.mjpegSizes = {{800, 600}, {720, 540}, {704, 528}, {672, 504}, {656, 492}, {640, 480}};
    c.yuyvSizes = {{640, 480}};
    c.stillSizes = {{1600, 1200}, {800, 600}};
    c.fps = 10;
    return c;
}

// A click on a skinned control as the operator makes it.
void click(QAbstractButton& b) {
    ASSERT_TRUE(b.isVisible()) << b.metaObject()->className();
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b.height() / 2));
}

struct CapturePanels : fs::test::CameraWindowTest {
    QString book() const { return lib + "/Books/Letters/1921/"; }

    // The empty book 1921, selected, in the camera view of the simulated camera.
    void startInCameraView() {
        camera = SimulatedCameras::plug(previewCamera());
        writeConfig("<CameraSetting ClrMode=\"0\" ScanType=\"0\" ImageProcessType=\"2\" DeskewCrop=\"0\" "
                    "MultiDeskewCrop=\"0\"/>\r\n"
                    "<Node name=\"Books\" type=\"0\" createTime=\"2020-01-01 00:00:00_000\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"2020-01-01 00:00:00_001\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"2020-01-01 00:00:00_002\">\r\n"
                    "</Node>\r\n</Node>\r\n</Node>\r\n");
        // The book's folders, as the new-book wizard makes them.
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            ASSERT_TRUE(QDir().mkpath(book() + f));
        start();
        select("1921");
        ASSERT_TRUE(fs::test::waitUntil([&] { return dlg->m_dlgCamera.IsDevOpened(); }, kPanelWait));
        EXPECT_EQ(dlg->m_dlgCamera.m_nDevType, 1);
        dlg->OnCommand(CVorlenDlg::IDC_STARTSCAN);
        ASSERT_EQ(dlg->m_nViewMode, ViewMode_Camera);
        ASSERT_TRUE(setting().isVisible());
        ASSERT_TRUE(bar().isVisible());
    }
    CDlg_FileList& list() { return dlg->m_dlgFileList; }
    CDlg_CameraSetting& setting() { return dlg->m_dlgCameraSetting; }
    CDlg_ScanOperator& bar() { return dlg->m_dlgScanOperator; }

    void setScene(std::unique_ptr<fs::scene::Scene> scene) {
        SimulatedCameras::setScene(camera, std::shared_ptr<const fs::scene::Scene>(std::move(scene)));
        // The next frames show it.
        const long delivered = SimulatedCameras::framesDelivered(camera);
        ASSERT_TRUE(
            fs::test::waitUntil([&] { return SimulatedCameras::framesDelivered(camera) >= delivered + 2; }, kPanelWait));
    }
    bool idle() { return !m_bPhotographing && !dlg->m_dlgCamera.m_bCapturing && !list().IsIngesting(); }
    // The scan button pressed, and the capture filed.
    void scan() {
        click(bar().m_btnScan);
        ASSERT_TRUE(fs::test::waitUntil([&] { return idle(); }, kPanelWait));
        QCoreApplication::processEvents();
    }
    QStringList rows() {
        QStringList out;
        for (int i = 0; i < list().GetItemCount(); ++i)
            out << list().m_lbFileList.GetItem(i)->m_strName;
        return out;
    }
    // The CameraSetting element of the Config.xml on disk.
    QString storedCameraSetting() {
        const QString text = QString::fromUtf8(fs::test::readAll(configFile()));
        const qsizetype at = text.indexOf("<CameraSetting ");
        return at < 0 ? QString() : text.mid(at, text.indexOf("/>", at) - at);
    }

    int camera = 0;
};

}  // namespace

// Pointers to the panel's controls as buttons, for the table.
#define CONTROL(member)                                                                              \
    +[](CDlg_CameraSetting& s) -> QAbstractButton& { return s.member; }

TEST_F(CapturePanels, ProcessModeAndDeskewBoxesDecideTheNextCapture) {
    startInCameraView();
    using Control = QAbstractButton& (*)(CDlg_CameraSetting&);
    const Control dbl = CONTROL(m_btnProcessDouble);
    const Control single = CONTROL(m_btnProcessSingle);
    const Control keep = CONTROL(m_btnProcessKeepSrc);
    const Control deskew = CONTROL(m_chkDeskew);
    const Control multi = CONTROL(m_chkMultiDeskew);
    struct Case {
        const char* name;
        std::vector<Control> clicks;
        int glassDocuments;  // 0: an open book
        int pages;
        int paperType;
        bool cutOut;       // documents cut out of the picture
        bool rightHalf;    // flattened into two halves
        const char* stored;
    } cases[] = {
        {"double page", {dbl}, 0, 1, PaperType_Double, false, true,
         "ImageProcessType=\"0\" DeskewCrop=\"0\" MultiDeskewCrop=\"0\""},
        {"single page", {single}, 0, 1, PaperType_Single, false, false,
         "ImageProcessType=\"1\" DeskewCrop=\"0\" MultiDeskewCrop=\"0\""},
        {"kept as captured", {keep}, 3, 1, PaperType_KeepSrc, false, false,
         "ImageProcessType=\"2\" DeskewCrop=\"0\" MultiDeskewCrop=\"0\""},
        {"one document cut out", {keep, deskew}, 1, 1, PaperType_KeepSrc, true, false,
         "ImageProcessType=\"2\" DeskewCrop=\"1\" MultiDeskewCrop=\"0\""},
        {"several documents", {keep, multi}, 3, 3, PaperType_KeepSrc, true, false,
         "ImageProcessType=\"2\" DeskewCrop=\"0\" MultiDeskewCrop=\"1\""},
        {"several after one: several", {keep, deskew, multi}, 3, 3, PaperType_KeepSrc, true, false,
         "ImageProcessType=\"2\" DeskewCrop=\"0\" MultiDeskewCrop=\"1\""},
        {"one after several: one", {keep, multi, deskew}, 2, 1, PaperType_KeepSrc, true, false,
         "ImageProcessType=\"2\" DeskewCrop=\"1\" MultiDeskewCrop=\"0\""},
        {"a box checked and unchecked", {keep, multi, multi}, 3, 1, PaperType_KeepSrc, false, false,
         "ImageProcessType=\"2\" DeskewCrop=\"0\" MultiDeskewCrop=\"0\""},
        // The boxes go with a double page; their stored values stay as they were.
        {"double after several", {keep, multi, dbl}, 0, 1, PaperType_Double, false, true,
         "ImageProcessType=\"0\" DeskewCrop=\"0\" MultiDeskewCrop=\"1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Control control : c.clicks)
            click(control(setting()));
        EXPECT_EQ(setting().GetPaperType(), c.paperType);
        EXPECT_EQ(setting().m_chkDeskew.isVisible(), c.paperType == PaperType_KeepSrc);
        if (c.glassDocuments > 0)
            setScene(fs::scene::makeGlass(fs::scene::defaultGlass(7, c.glassDocuments)));
        else
            setScene(fs::scene::makeSpread(fs::scene::defaultSpread(3)));
        const QStringList before = rows();
        asked.clear();
        scan();
        QStringList added = rows();
        for (const QString& r : before)
            added.removeOne(r);
        ASSERT_EQ(added.size(), c.pages) << askedTexts().join("|").toStdString() << " in file: "
                                         << pagesInFile().join(",").toStdString();
        EXPECT_TRUE(asked.empty()) << asked.front().text.toStdString();
        for (const QString& n : added) {
            const CPageItem* page = nullptr;
            for (int i = 0; i < list().GetItemCount(); ++i)
                if (list().m_lbFileList.GetItem(i)->m_strName == n)
                    page = list().m_lbFileList.GetItem(i);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->m_nScanPaperType, c.paperType);
            const QString stem = n;
            const cv::Mat source = cv::imread((book() + "Source/" + n + ".jpg").toStdString());
            ASSERT_FALSE(source.empty());
            if (c.cutOut)
                EXPECT_LT(source.total(), kPreview.area() / 2u);
            else
                EXPECT_EQ(source.size(), kPreview);
            EXPECT_TRUE(QFileInfo::exists(book() + "Processed/" + stem + "_left.jpg"));
            EXPECT_EQ(QFileInfo::exists(book() + "Processed/" + stem + "_right.jpg"), c.rightHalf);
        }
        EXPECT_EQ(pagesInFile(), rows());
        // The choices reach Config.xml with the save after the capture.
        EXPECT_TRUE(storedCameraSetting().contains(c.stored)) << storedCameraSetting().toStdString();
        EXPECT_FALSE(m_bPhotographing);
        EXPECT_FALSE(bar().m_btnScan.m_bDisabled);
    }
}

// A preview frame carries no resolution: its page takes the setting, and so its PDF pages are
// as large as the page at that resolution, in both directions, from the processed and from the
// source pages alike.
TEST_F(CapturePanels, APreviewFrameCaptureIsExportedAtTheResolutionSetting) {
    startInCameraView();
    config().m_settings.m_strDPIX = QStringLiteral("300");
    config().m_settings.m_strDPIY = QStringLiteral("600");
    for (const auto& [control, halves] : {std::pair{&CDlg_CameraSetting::m_btnProcessKeepSrc, 1},
                                          std::pair{&CDlg_CameraSetting::m_btnProcessDouble, 2}}) {
        click(setting().*control);
        if (halves == 2)
            setScene(fs::scene::makeSpread(fs::scene::defaultSpread(3)));
        scan();
    }
    ASSERT_EQ(rows().size(), 2);
    for (const QString& n : rows()) {
        for (const QString& file : {"Source/" + n + ".jpg", "Processed/" + n + "_left.jpg"}) {
            fs::ImageFileInfo info;
            ASSERT_TRUE(fs::readImageFileInfo(book() + file, &info)) << file.toStdString();
            EXPECT_EQ(info.dpiX, 300) << file.toStdString();
            EXPECT_EQ(info.dpiY, 600) << file.toStdString();
        }
    }

    const QString pdf = home.filePath(QStringLiteral("book.pdf"));
    fs::setSaveFileChooser([&pdf](const fs::SaveFileRequest&) { return pdf; });
    config().m_settings.m_strExportSetting_ExportType = QString::number(ExportType_Pdf);
    for (const char* source : {"0", "1"}) {
        SCOPED_TRACE(source);
        config().m_settings.m_strExportSetting_ImageType_SourceCheck = QString::fromLatin1(source);
        QFile::remove(pdf);
        fs::RunExportWaitJob(WMode_ExportAll);
        // The pages, in the order written: a kept page, then the spread's halves (or its source).
        QStringList files;
        for (const QString& n : rows()) {
            if (*source == '1') {
                files << "Source/" + n + ".jpg";
            } else {
                files << "Processed/" + n + "_left.jpg";
                if (QFileInfo::exists(book() + "Processed/" + n + "_right.jpg"))
                    files << "Processed/" + n + "_right.jpg";
            }
        }
        ASSERT_EQ(files.size(), *source == '1' ? 2 : 3);
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("99"), pdf});
        ASSERT_TRUE(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        static const QRegularExpression sizeRe(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
        std::vector<QSizeF> pages;
        for (auto it = sizeRe.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            pages.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(files.size())) << text.toStdString();
        // Every page is as wide as the pages are on average; its height follows its own shape at
        // 300 x 600 dpi.
        double widths = 0;
        std::vector<QSize> pixels;
        for (const QString& f : files) {
            const QSize s = QImage(book() + f).size();
            pixels.push_back(s);
            widths += s.width() * 72.0 / 300;
        }
        const double width = widths / static_cast<double>(files.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(files[static_cast<int>(i)].toStdString());
            const double inchesHigh = pixels[i].height() / 600.0, inchesWide = pixels[i].width() / 300.0;
            EXPECT_NEAR(pages[i].width(), width, 0.01);
            EXPECT_NEAR(pages[i].height(), width * inchesHigh / inchesWide, 0.01);
        }
    }
    fs::setSaveFileChooser({});
}

// With AddPageIndex on, a capture's processed page carries its red page number near the bottom
// middle; with it off, and on the source in either case, there is none.
TEST_F(CapturePanels, ACaptureIsNumberedWhileAddPageIndexIsOn) {
    startInCameraView();
    click(setting().m_btnProcessKeepSrc);
    for (const char* on : {"0", "1"}) {
        config().m_settings.m_strAddPageIndex = QString::fromLatin1(on);
        scan();
    }
    ASSERT_EQ(rows().size(), 2);
    // Red pixels where the number goes.
    const auto numberRed = [](const QString& file) {
        const cv::Mat page = cv::imread(file.toStdString(), cv::IMREAD_COLOR);
        if (page.empty())
            return -1;
        const cv::Mat band = page(cv::Rect(page.cols / 2 - 60, page.rows - 90, 200, 90) &
                                  cv::Rect(0, 0, page.cols, page.rows));
        int n = 0;
        for (int y = 0; y < band.rows; ++y)
            for (int x = 0; x < band.cols; ++x) {
                const cv::Vec3b px = band.at<cv::Vec3b>(y, x);
                n += px[2] > 160 && px[1] < 90 && px[0] < 90;
            }
        return n;
    };
    EXPECT_EQ(numberRed(book() + "Processed/" + rows()[0] + "_left.jpg"), 0);
    EXPECT_GT(numberRed(book() + "Processed/" + rows()[1] + "_left.jpg"), 50);
    for (const QString& n : rows())
        EXPECT_EQ(numberRed(book() + "Source/" + n + ".jpg"), 0) << n.toStdString();
}

TEST_F(CapturePanels, RadiosAndBoxesStoreTheirValuesAndExcludeEachOther) {
    startInCameraView();
    CSettingValues& s = config().m_settings;
    const QByteArray configBefore = fs::test::readAll(configFile());
    // Colour radios: the radio's index is stored, the colour mode set.
    const struct {
        int radio;
        int mode;
    } colours[] = {{1, kColorModeGray}, {2, kColorModeBW}, {3, kColorModeRemoveBG}, {4, kColorModeWhitePaperSeal},
                   {0, kColorModeColor}};
    for (const auto& c : colours) {
        click(setting().m_radioClrMode[c.radio]);
        EXPECT_EQ(setting().m_nClrMode, c.mode) << c.radio;
        EXPECT_EQ(s.m_strCameraSetting_ClrMode, QString::number(c.radio));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(setting().m_radioClrMode[i].GetCheck(), i == c.radio);
    }
    // Add-mode radios.
    const struct {
        FRadioButton CDlg_CameraSetting::*radio;
        const char* stored;
        int addMode;
    } adds[] = {{&CDlg_CameraSetting::m_radioInsertAfter, "2", CDlg_Camera::AddMode_InsertAfter},
                {&CDlg_CameraSetting::m_radioReplace, "3", CDlg_Camera::AddMode_Replace},
                {&CDlg_CameraSetting::m_radioInsertFront, "1", CDlg_Camera::AddMode_InsertFront},
                {&CDlg_CameraSetting::m_radioAppend, "0", CDlg_Camera::AddMode_Append}};
    for (const auto& a : adds) {
        click(setting().*a.radio);
        EXPECT_EQ(setting().m_nAddMode, a.addMode);
        EXPECT_EQ(s.m_strCameraSetting_ScanType, a.stored);
    }
    // The settings change in memory only: Config.xml has them after the next save.
    EXPECT_EQ(fs::test::readAll(configFile()), configBefore);

    // A device that processes its pictures itself keeps them as captured.
    click(setting().m_btnProcessKeepSrc);
    s.m_strHWProcessMode = "2";
    click(setting().m_btnProcessDouble);
    EXPECT_EQ(setting().GetPaperType(), PaperType_KeepSrc);
    EXPECT_EQ(s.m_strCameraSetting_ImageProcessType, "2");
    EXPECT_FALSE(setting().m_btnProcessDouble.GetCheck());
    s.m_strHWProcessMode = "";

    // Every process or box click turns the selection frame off.
    click(bar().m_chkSelFrame);
    EXPECT_TRUE(dlg->m_dlgCamera.m_bShowSelFrame);
    EXPECT_EQ(s.m_strCameraTracker_ShowFlag, "1");
    EXPECT_FALSE(setting().m_btnProcessKeepSrc.GetCheck()) << "the frame decides the picture";
    click(setting().m_btnProcessKeepSrc);
    EXPECT_FALSE(dlg->m_dlgCamera.m_bShowSelFrame);
    EXPECT_FALSE(bar().m_chkSelFrame.GetCheck());
    EXPECT_EQ(s.m_strCameraTracker_ShowFlag, "0");

    // The stored values come back into the panel; values out of range check nothing.
    s.m_strCameraSetting_ClrMode = "7";
    s.m_strCameraSetting_ScanType = "9";
    s.m_strCameraSetting_ImageProcessType = "0";
    s.m_strCameraSetting_DeskewCrop = "1";
    setting().m_nClrMode = kColorModeColor;
    setting().m_nAddMode = CDlg_Camera::AddMode_Append;
    setting().LoadSettings();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(setting().m_radioClrMode[i].GetCheck());
    EXPECT_EQ(setting().m_nClrMode, kColorModeColor);
    EXPECT_EQ(setting().m_nAddMode, CDlg_Camera::AddMode_Append);
    EXPECT_EQ(setting().GetPaperType(), PaperType_Double);
    EXPECT_FALSE(setting().m_chkDeskew.isVisible());
    EXPECT_TRUE(setting().IsDeskewChecked()) << "hidden but checked until a process button is pressed";
    EXPECT_FALSE(setting().GetFlatOptionFlag());
    for (FButton* b : {&setting().m_btnAutoScan, &setting().m_btnImageMerge, &setting().m_btnAddStempel})
        EXPECT_FALSE(b->m_bDisabled);
    // The stamp button opens the stamp picture dialog.
    EXPECT_EQ(fs::test::modalOpenedBy([&] { QTest::mouseClick(&setting().m_btnAddStempel, Qt::LeftButton); }),
              QStringLiteral("CDlg_AddStempel"));
}

TEST_F(CapturePanels, TheVideoRotationIsInThePictures) {
    startInCameraView();
    click(setting().m_btnProcessKeepSrc);
    const struct {
        int clicks;
        int angle;
        cv::Size size;
    } turns[] = {{1, 270, {540, 720}}, {1, 180, {720, 540}}, {1, 90, {540, 720}}, {1, 360, {720, 540}}};
    for (const auto& t : turns) {
        for (int i = 0; i < t.clicks; ++i)
            click(bar().m_btnRotateVideo);
        EXPECT_EQ(dlg->m_dlgCamera.m_nRotateAngle, t.angle);
        setScene(fs::scene::makeGlass(fs::scene::defaultGlass(2, 1)));
        const QStringList before = rows();
        scan();
        QStringList added = rows();
        for (const QString& r : before)
            added.removeOne(r);
        ASSERT_EQ(added.size(), 1) << t.angle;
        EXPECT_EQ(cv::imread((book() + "Source/" + added[0] + ".jpg").toStdString()).size(), t.size) << t.angle;
    }
}

TEST_F(CapturePanels, AScanPressedTwiceQuicklyTakesOnePicture) {
    startInCameraView();
    // Held frames: nothing is taken until the test lets the camera go on.
    dlg->m_dlgCamera.m_bSkipFrame = 1;
    click(bar().m_btnScan);
    EXPECT_TRUE(m_bPhotographing);
    EXPECT_TRUE(bar().m_btnScan.m_bDisabled);
    // The button again, the camera's key and a control panel's key: all refused meanwhile.
    click(bar().m_btnScan);
    fs::PostMessage(dlg.get(), fs::WM_TakePictureFromDevice);
    fs::PostMessage(dlg.get(), fs::WM_TakePictureFromDevice);
    QCoreApplication::processEvents();
    dlg->m_dlgCamera.m_bSkipFrame = 0;
    ASSERT_TRUE(fs::test::waitUntil([&] { return idle() && rows().size() >= 1; }, kPanelWait));
    // A few frames later nothing more has come.
    const long delivered = SimulatedCameras::framesDelivered(camera);
    ASSERT_TRUE(fs::test::waitUntil([&] { return SimulatedCameras::framesDelivered(camera) > delivered + 3; }, kPanelWait));
    QCoreApplication::processEvents();
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(bar().m_btnScan.m_bDisabled);
    // A key after the capture takes the next one.
    fs::PostMessage(dlg.get(), fs::WM_TakePictureFromDevice);
    ASSERT_TRUE(fs::test::waitUntil([&] { return rows().size() == 2 && idle(); }, kPanelWait));
}

TEST_F(CapturePanels, ScanWithoutABookAsksForOneAndCancellingLeavesTheButtonWorking) {
    camera = SimulatedCameras::plug(previewCamera());
    writeConfig("");
    // The window as the program starts it: in the camera view, with an empty library.
    dlg = std::make_unique<CVorlenDlg>();
    dlg->m_fnWorkArea = [] { return QRect(0, 0, 1920, 1040); };
    fs::setMainWnd(dlg.get());
    ASSERT_TRUE(dlg->OnInitDialog());
    dlg->show();
    ASSERT_TRUE(fs::test::waitUntil([&] { return dlg->m_dlgCamera.IsDevOpened(); }, kPanelWait));
    ASSERT_TRUE(bar().isVisible());
    // The library folder is asked first (any answer leads on), then the book, which is cancelled.
    const auto folder = fs::test::WhenModal::on<CDlg_SetOutputDir>([](CDlg_SetOutputDir& w) { w.m_btnConfirm.click(); });
    const auto book = fs::test::WhenModal::on<CDlg_CreateBookNode>([](CDlg_CreateBookNode& w) { w.m_btnCancel.click(); });
    click(bar().m_btnScan);
    EXPECT_TRUE(folder->acted());
    EXPECT_TRUE(book->acted());
    EXPECT_FALSE(m_bPhotographing);
    EXPECT_FALSE(bar().m_btnScan.m_bDisabled);
    EXPECT_FALSE(g_bScanFromPreview) << "no picture is asked for";
    EXPECT_EQ(tree().GetItemCount(), 0);
}

TEST_F(CapturePanels, RecordsOnTheLibraryClockAndFinishesTheFileWhenTheWindowCloses) {
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    fs::zq::setClock(clock);
    startInCameraView();
    QTemporaryDir videos;
    CSettingValues& s = config().m_settings;
    s.m_strVideoRecord_SavePath = videos.path();
    s.m_strVideoRecord_Format = "avi";
    s.m_strVideoRecord_Size = "480P";
    s.m_strVideoRecord_FrameRate = "10";
    // Moves the clock on by n frame periods, each time until the camera has delivered its frame.
    const auto play = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const long delivered = SimulatedCameras::framesDelivered(camera);
            clock->advance(std::chrono::milliseconds(100));
            ASSERT_TRUE(
                fs::test::waitUntil([&] { return SimulatedCameras::framesDelivered(camera) > delivered; }, kPanelWait));
        }
    };
    const auto seconds = [](const QString& file) {
        cv::VideoCapture video(QFile::encodeName(file).toStdString());
        if (!video.isOpened())
            return -1.0;
        int frames = 0;
        cv::Mat frame;
        while (video.read(frame))
            ++frames;
        return frames / video.get(cv::CAP_PROP_FPS);
    };

    click(bar().m_btnStartVideo);
    ASSERT_TRUE(bar().IsRecording());
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_VideoRecord);
    EXPECT_FALSE(bar().m_btnScan.isVisible()) << "no capture while recording";
    EXPECT_TRUE(bar().m_btnStopVideo.isVisible());
    EXPECT_TRUE(dlg->m_btnMainHome.m_bDisabled);
    EXPECT_EQ(bar().RecordTimeText(), "[00:00:00]");
    play(30);
    ASSERT_TRUE(fs::test::waitUntil([&] { return bar().RecordTimeText() == "[00:00:03]"; }, kPanelWait))
        << bar().RecordTimeText().toStdString();
    const QString first = dlg->m_dlgCamera.m_strVideoFile;
    asked.clear();
    click(bar().m_btnStopVideo);
    EXPECT_FALSE(bar().IsRecording());
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    EXPECT_TRUE(bar().m_btnScan.isVisible());
    EXPECT_FALSE(dlg->m_btnMainHome.m_bDisabled);
    ASSERT_EQ(asked.size(), 1u) << "the video is there";
    EXPECT_EQ(opened, QStringList{first});
    EXPECT_NEAR(seconds(first), 3.0, 0.25);
    click(bar().m_btnStartVideo);
    ASSERT_TRUE(bar().IsRecording());
    play(20);
    const QString file = dlg->m_dlgCamera.m_strVideoFile;
    // The window closes while recording: the file is finished before the panels go.
    asked.clear();
    dlg->OnClose();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(bar().IsRecording());
    EXPECT_NEAR(seconds(file), 2.0, 0.25);
}

TEST_F(CapturePanels, AnImageMergeKeepsTwoTemporaryCapturesAndHandsThemOn) {
    startInCameraView();
    click(setting().m_btnProcessKeepSrc);
    std::vector<std::pair<QString, QString>> merged;
    std::vector<cv::Size> sizes;
    bar().m_fnShowImageMerge = [&](const QString& left, const QString& right) {
        merged.emplace_back(left, right);
        sizes = {cv::imread(left.toStdString()).size(), cv::imread(right.toStdString()).size()};
    };
    const QString temp = home.filePath("~Temp");
    for (int step = 1; step <= 2; ++step) {
        bar().SetBtnScanState(true);
        bar().RequestCapture(CDlg_Camera::AddMode_ImageMerge);
        ASSERT_TRUE(fs::test::waitUntil([&] { return idle(); }, kPanelWait)) << step;
        QCoreApplication::processEvents();
        if (step == 1) {
            EXPECT_EQ(dlg->m_nImageMergeStep, 1);
            EXPECT_TRUE(QFileInfo::exists(temp + "/Left_ImageMerge.jpg"));
            EXPECT_TRUE(merged.empty());
        }
    }
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(sizes, (std::vector<cv::Size>{kPreview, kPreview}));
    EXPECT_EQ(dlg->m_nImageMergeStep, 0);
    EXPECT_FALSE(QFileInfo::exists(merged[0].first));
    EXPECT_FALSE(QFileInfo::exists(merged[0].second));
    EXPECT_TRUE(rows().isEmpty()) << "no page from a merge capture";
    EXPECT_FALSE(bar().m_btnScan.m_bDisabled);
}

namespace {

// How the stamp is taken away from the capture side and given back.
enum class StampAway { Recording, MergeClosed, MergeSaved };

std::ostream& operator<<(std::ostream& o, StampAway w) {
    switch (w) {
    case StampAway::Recording: return o << "Recording";
    case StampAway::MergeClosed: return o << "MergeClosed";
    case StampAway::MergeSaved: return o << "MergeSaved";
    }
    return o;
}

// Pixels of the stamp's blue in a page file.
int bluePixels(const QString& file) {
    const cv::Mat page = cv::imread(QFile::encodeName(file).toStdString());
    int n = 0;
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            n += p[0] > 180 && p[1] < 80 && p[2] < 80;
        }
    return n;
}

// The source file a scan added to the folder (not its halves), or an empty text.
QString addedSource(const QString& folder, const QStringList& had) {
    QStringList added = QDir(folder).entryList({"*.jpg"}, QDir::Files);
    for (const QString& f : had)
        added.removeAll(f);
    added = added.filter(QRegularExpression("^[0-9_]+\\.jpg$"));
    return added.size() == 1 ? folder + "/" + added.first() : QString();
}

class StampAndModes : public CapturePanels, public ::testing::WithParamInterface<StampAway> {};

}  // namespace

// A recording and an image merge, however its dialog ends, hide the stamp while they run and
// show it again afterwards; the merge leaves the capture side as it was, so the scan button
// files a page again, with the stamp blended in.
TEST_P(StampAndModes, TheStampComesBackAndTheScanButtonFilesAPageWithIt) {
    const StampAway way = GetParam();
    startInCameraView();
    click(setting().m_btnProcessKeepSrc);
    CDlg_Camera& cam = dlg->m_dlgCamera;
    QTemporaryDir dir;
    QImage blue(400, 200, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(dir.filePath("stamp.png")));
    CDlg_AddStempel& stamp = setting().m_dlgAddStempel;
    ASSERT_TRUE(stamp.ImportFile(dir.filePath("stamp.png")));
    ASSERT_EQ(cam.m_bShowStamp, 1);
    const int addMode = setting().m_nAddMode;
    CLanguageTexts& texts = config().m_texts;
    texts.m_strTooltip_StartScan_ImageMerge_AppendFile = "Image merge: scan the first picture";
    texts.m_strTooltip_MainMenu_AppendFile = "Book pages";

    if (way == StampAway::Recording) {
        CSettingValues& s = config().m_settings;
        s.m_strVideoRecord_SavePath = dir.path();
        s.m_strVideoRecord_Format = "avi";
        s.m_strVideoRecord_Size = "480P";
        s.m_strVideoRecord_FrameRate = "10";
        click(bar().m_btnStartVideo);
        ASSERT_TRUE(bar().IsRecording()) << askedTexts().join(" | ").toStdString();
        EXPECT_EQ(cam.m_bShowStamp, 0) << "no stamp over a recording";
        click(bar().m_btnStopVideo);
        ASSERT_FALSE(bar().IsRecording());
    } else {
        const auto ends = fs::test::WhenModal::on<CDlg_ImageMerge>([way](CDlg_ImageMerge& d) {
            QTest::mouseClick(way == StampAway::MergeSaved ? static_cast<QWidget*>(&d.m_btnSave) : &d.m_btnClose,
                              Qt::LeftButton);
        });
        for (int step = 1; step <= 2; ++step) {
            click(setting().m_btnImageMerge);
            ASSERT_TRUE(fs::test::waitUntil([&] { return idle() && (step == 2 || dlg->m_nImageMergeStep == 1); }, kPanelWait))
                << step;
            QCoreApplication::processEvents();
            if (step == 1) {
                EXPECT_EQ(cam.m_bShowStamp, 0) << "no stamp during a merge";
                EXPECT_EQ(setting().m_nAddMode, CDlg_Camera::AddMode_ImageMerge);
                EXPECT_EQ(dlg->m_stStatus.m_strLabel, texts.m_strTooltip_StartScan_ImageMerge_AppendFile);
            }
        }
        ASSERT_TRUE(fs::test::waitUntil([&] { return ends->acted() && dlg->m_nImageMergeStep == 0 && idle(); }, kPanelWait));
        EXPECT_EQ(setting().m_nAddMode, addMode) << "out of the merge";
        EXPECT_EQ(dlg->m_stStatus.m_strLabel, texts.m_strTooltip_MainMenu_AppendFile);
    }
    EXPECT_EQ(cam.m_bShowStamp, 1);
    EXPECT_EQ(stamp.m_bShowStempel, 1);
    EXPECT_FALSE(bar().m_btnScan.m_bDisabled);
    const int before = list().GetItemCount();
    const QStringList had = QDir(book() + "Source").entryList({"*.jpg"}, QDir::Files);
    scan();
    ASSERT_EQ(list().GetItemCount(), before + 1) << "the scan button filed a page";
    const QString page = addedSource(book() + "Source", had);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_GT(bluePixels(page), 500) << "the stamp is blended in";
}

INSTANTIATE_TEST_SUITE_P(Ways, StampAndModes,
                         ::testing::Values(StampAway::Recording, StampAway::MergeClosed, StampAway::MergeSaved),
                         [](const ::testing::TestParamInfo<StampAway>& i) {
                             std::ostringstream o;
                             o << i.param;
                             return o.str();
                         });

// The stamp's box in its dialog decides whether captures get the stamp: ticked, the stamp is
// blended in; unticked, the page is as the camera saw it.
TEST_F(CapturePanels, AStampIsBlendedIntoCapturesOnlyWhileItsBoxIsTicked) {
    startInCameraView();
    click(setting().m_btnProcessKeepSrc);
    QTemporaryDir dir;
    QImage blue(400, 200, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(dir.filePath("stamp.png")));
    ASSERT_TRUE(setting().m_dlgAddStempel.ImportFile(dir.filePath("stamp.png")));
    const auto scanned = [&] {
        const QStringList had = QDir(book() + "Source").entryList({"*.jpg"}, QDir::Files);
        scan();
        return addedSource(book() + "Source", had);
    };
    const auto toggle = [&] {
        const auto act = fs::test::WhenModal::on<CDlg_AddStempel>([](CDlg_AddStempel& d) {
            QTest::mouseClick(&d.m_chkShow, Qt::LeftButton);
            QTest::mouseClick(&d.m_btnOK, Qt::LeftButton);
        });
        click(setting().m_btnAddStempel);
        EXPECT_TRUE(act->acted());
    };
    const QString ticked = scanned();
    ASSERT_FALSE(ticked.isEmpty());
    EXPECT_GT(bluePixels(ticked), 500);
    toggle();
    ASSERT_FALSE(setting().m_dlgAddStempel.m_chkShow.GetCheck());
    const QString unticked = scanned();
    ASSERT_FALSE(unticked.isEmpty());
    EXPECT_EQ(bluePixels(unticked), 0) << "an unticked stamp stays out of the page";
    toggle();
    const QString again = scanned();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_GT(bluePixels(again), 500);
}

// A scan with an add mode that takes no picture on this camera (the flat preview) leaves the
// scan button working and asks for nothing.
TEST_F(CapturePanels, AScanThatTakesNoPictureLeavesTheButtonWorking) {
    startInCameraView();
    setting().m_nAddMode = 4;
    click(bar().m_btnScan);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_bPhotographing);
    EXPECT_FALSE(bar().m_btnScan.m_bDisabled);
    EXPECT_FALSE(g_bScanFromPreview);
    EXPECT_EQ(list().GetItemCount(), 0);
}

// The focusing jobs reach the open camera; after the window has gone no job can reach it.
TEST_F(CapturePanels, TheFocusingJobsReachTheOpenCameraWhileTheWindowLives) {
    startInCameraView();
    const int dev = dlg->m_dlgCamera.GetDevHandle();
    const auto run = [&](int mode) {
        fs::CWaitJob j;
        j.m_pServices = &fs::WaitJobServices::instance();
        j.m_sleep = [](std::chrono::milliseconds) {};
        j.m_nWaittingMode = mode;
        j.StartJobThread();
        EXPECT_TRUE(fs::test::waitUntil([&j] { return j.IsJobReturned(); }, kPanelWait));
        j.JoinJobThread();
        return j.m_outcome;
    };
    // Types 1, 3 and 7 leave the focus fixed; the others keep it automatic.
    for (const auto& [devType, autoAfter] : {std::pair{1, 0}, {3, 0}, {7, 0}, {2, 1}}) {
        SCOPED_TRACE(devType);
        dlg->m_dlgCamera.m_nDevType = devType;
        EXPECT_EQ(run(WMode_WaitCamera), fs::JobOutcome::Success);
        EXPECT_EQ(fs::CWaitJob::GetStatusText(), QStringLiteral("OK"));
        EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_AUTO), autoAfter);
        if (autoAfter == 0) {
            run(WMode_AutoFocusOn);
            EXPECT_EQ(zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_AUTO), 1);
        }
    }
    dlg.reset();
    const fs::WaitJobServices& services = fs::WaitJobServices::instance();
    EXPECT_FALSE(services.SetAutoFocus);
    EXPECT_FALSE(services.GetDevType);
    EXPECT_FALSE(services.StopOcr);
    EXPECT_FALSE(services.OcrJob);
}
