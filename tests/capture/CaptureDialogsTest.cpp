// The stamp picture dialog and the video dialog on the simulated camera: the stamp's rules, its
// overlay on the live view and its blend into a capture at the place it is shown; the video
// settings' rules, a recording of three seconds of the library clock, and recordings that end
// by themselves (the camera unplugged, the disk full).

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/Dlg_AddStempel.h"
#include "capture/Dlg_Camera.h"
#include "capture/Dlg_StartVideo.h"
#include "capture/VideoRecordRules.h"
#include "config/BookTree.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/Paths.h"
#include "platform/zq/Clock.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/Video.h"
#include "platform/zq/zq.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"
#include "ui/OpenFilesDialog.h"
#include "ui/PathDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/videoio.hpp>

#include <chrono>
#include <memory>

using fs::zq::SimCameraConfig;
using fs::zq::SimulatedCameras;

namespace {

// A ceiling handed to the waitUntil calls in these tests. They wait for a condition, such as a
// number of frames shown, because camera frames arrive in their own time and a fixed pause would
// be too short or wasteful.
constexpr auto kDialogWait = std::chrono::minutes(2);

// Live, YUYV and still sizes are one and the same, so positions can be compared between view and
// capture by plain scaling. The rate matters to the video tests: it is the upper end of the frame
// rate slider, and at 10 it makes one frame period 100 ms.
SimCameraConfig smallCamera(int fps = 30) {
    SimCameraConfig c;
    c.vid = 0x2d3e;
    c.pid = 0x0102;
    c.mjpegSizes = {{640, 480}};
    c.yuyvSizes = {{640, 480}};
    c.stillSizes = {{640, 480}};
    c.fps = fps;
    return c;
}

// A PNG of w x h: its left half opaque blue, its right half fully transparent.
QString halfTransparentStamp(const QTemporaryDir& dir, int w, int h) {
    // The format must carry alpha, or the fill could not leave the right half transparent. The
    // loops paint x < w / 2: at a width of 600, columns 0 to 299 turn blue and 300 to 599 stay
    // clear.
    QImage stamp(w, h, QImage::Format_ARGB32);
    stamp.fill(Qt::transparent);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            stamp.setPixel(x, y, qRgba(0, 0, 255, 255));
    const QString path = dir.filePath("seal.png");
    EXPECT_TRUE(stamp.save(path));
    return path;
}

// A camera view of its own on a parent window, as the camera view tests open it.
struct ViewOnCamera {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    std::unique_ptr<CDlg_Camera> view = std::make_unique<CDlg_Camera>();
    explicit ViewOnCamera(QSize size = QSize(640, 480)) {
        parent->resize(size);
        // Both hooks are set before Create, so that opening the camera already runs with them: the
        // view's pauses take no time, and no receiver is found for any id.
        view->m_fnSleep = [](std::chrono::milliseconds) {};
        view->m_fnReceiverFor = [](int) -> QObject* { return nullptr; };
        view->Create(parent.get());
        fs::MoveWindow(*view, QRect(QPoint(0, 0), size));
        view->ShowWindow(fs::SW_SHOW);
        parent->show();
    }
    ~ViewOnCamera() {
        // The view goes before the parent it was created on. A Qt parent deletes the children it
        // still has, and the view is also owned by its unique_ptr, so the other order could delete
        // it twice.
        view.reset();
        parent.reset();
    }
};

class CaptureDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes are answered here instead of being shown, so none can block a test. Each
        // request is kept in the order asked. The responder holds this fixture's pointer and must
        // be taken out again in TearDown.
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
    // Resets state that is shared by the whole process, so the next test starts without devices,
    // cameras, responder or a moved clock. The disk reserve goes back to 32 MiB because the
    // full-disk test raises it. Views must be gone before this runs: test locals are by then, and
    // a derived fixture must destroy its own first.
    void TearDown() override {
        zqUninitDevs();
        SimulatedCameras::unplugAll();
        fs::setMessageBoxResponder({});
        fs::zq::setClock(nullptr);
        fs::zq::setVideoDiskReserve(32LL * 1024 * 1024);
    }
    std::vector<fs::MessageBoxRequest> asked;
    // Returned for every message box. Tests that finish a recording set it to IDCANCEL, which
    // declines the offer to open the file.
    int answer = fs::IDOK;
};

}  // namespace

// ---- the stamp ----------------------------------------------------------------------------------

TEST(StampRules, TypesAndBaseRectangles) {
    // Upper and lower case count alike, and the letters at the end decide even without a dot, so
    // "sealbmp" is taken as a bmp while "jpeg" is refused. A path that itself starts with a dot
    // gives -1, but a dot at the start of a file name inside a folder does not matter.
    const struct {
        const char* path;
        int type;
    } types[] = {{"/a/seal.JPG", 2}, {"/a/seal.png", 13}, {"/a/seal.bmp", 0}, {"/a/seal.jpeg", -1},
                 {"/a/sealbmp", 0},  {"/a/seal", -1},      {".hidden.png", -1}, {"/a/.seal.png", 13}};
    for (const auto& c : types)
        EXPECT_EQ(CDlg_AddStempel::StempelTypeOf(c.path), c.type) << c.path;
    // The rectangles are left, top, right, bottom, and each keeps the picture's proportions from a
    // left edge of 110. 1500 x 900 becomes 300 x 180 and 4000 x 3000 becomes 400 x 300, while 500
    // x 200 keeps its size. The width alone therefore does not settle the scale.
    const struct {
        int w, h;
        fs::WinRect rect;
    } rects[] = {{1500, 900, {110, 0, 410, 180}}, {600, 400, {110, 0, 410, 200}}, {400, 300, {110, 0, 510, 300}},
                 {4000, 3000, {110, 0, 510, 300}}, {1000, 500, {110, 0, 310, 100}}, {500, 200, {110, 0, 610, 200}}};
    for (const auto& c : rects)
        EXPECT_EQ(CDlg_AddStempel::BaseRectFor(c.w, c.h), c.rect) << c.w << " x " << c.h;
}

TEST_F(CaptureDialogs, AStampIsImportedShownSizedAndRemovedOnTheLiveView) {
    SimulatedCameras::plug(smallCamera());
    ViewOnCamera cam;
    // The stamp is sized and drawn against the live picture, so the later checks of its frame and
    // pixels need frames on screen first.
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.view->Stats().shown >= 2; }, kDialogWait));
    QTemporaryDir dir;
    CDlg_AddStempel dlg(nullptr, cam.view.get());
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_sliderSize.value(), 10) << "never dragged: the slider opens at 10";

    // The show box without a picture says so and changes nothing.
    QTest::mouseClick(&dlg.m_chkShow, Qt::LeftButton);
    // This must stop the test on failure, since the next line reads asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("请先导入图片印章"));
    EXPECT_FALSE(dlg.m_chkShow.GetCheck());

    // Refused and unreadable pictures.
    EXPECT_FALSE(dlg.ImportFile(dir.filePath("seal.jpeg")));
    // Neither file exists. The first is refused for its ending, the second gets past that check
    // and fails on loading, hence the two different messages. back() is used because earlier
    // messages stay in the list.
    EXPECT_EQ(asked.back().text, QStringLiteral("图片格式错误"));
    EXPECT_FALSE(dlg.ImportFile(dir.filePath("missing.png")));
    EXPECT_EQ(asked.back().text, QStringLiteral("印章图片导入失败"));
    EXPECT_EQ(dlg.m_hStempelImage, 0);

    // A PNG with transparency: shown at half the base rectangle, its alpha kept.
    const QString path = halfTransparentStamp(dir, 600, 400);
    // Stands in for the file dialog, so the import button runs its full path. It refers to a local
    // variable and is taken out straight after the click.
    fs::setOpenFilesChooser([&](const fs::OpenFilesRequest&) { return QStringList{path}; });
    QTest::mouseClick(&dlg.m_btnImport, Qt::LeftButton);
    fs::setOpenFilesChooser({});
    EXPECT_EQ(dlg.m_nStempelType, 13);
    EXPECT_EQ(dlg.m_rcStempel, (fs::WinRect{110, 0, 410, 200}));
    EXPECT_TRUE(dlg.m_bShowStempel);
    EXPECT_TRUE(dlg.m_chkShow.GetCheck());
    // The scale is a static member, shared by all dialogs of this class, and an import puts it at
    // 50 percent although the slider opened at 10.
    EXPECT_EQ(CDlg_AddStempel::s_dStempelScale, 50);
    EXPECT_TRUE(cam.view->StampPicture().hasAlphaChannel());
    EXPECT_EQ(cam.view->m_bShowStamp, 1);
    // The stamp's frame is worked out while painting, so it has to be repainted before it is read.
    // The base rectangle is 300 x 200, and 50 percent of it is 150 x 100.
    cam.view->repaint();
    const fs::WinRect drawn = cam.view->m_trackerStamp.GetFrameRect();
    EXPECT_EQ(drawn.Width(), 150);
    EXPECT_EQ(drawn.Height(), 100);
    // Its opaque half is drawn over the live picture, its transparent half lets it through.
    const QImage shot = cam.view->grab().toImage();
    // The frame is 150 wide, so its opaque half ends at 75: offset 30 lies in the blue and offset
    // 120 in the clear part. Offset 50 is the middle of its height.
    EXPECT_EQ(shot.pixelColor(drawn.left + 30, drawn.top + 50), QColor(0, 0, 255));
    EXPECT_NE(shot.pixelColor(drawn.left + 120, drawn.top + 50), QColor(0, 0, 255));

    // The size slider.
    dlg.m_sliderSize.setValue(80);
    // Moving the slider writes both the shared scale and the dialog's own size, and the next paint
    // uses it: 80 percent of 300 is 240.
    EXPECT_EQ(CDlg_AddStempel::s_dStempelScale, 80);
    EXPECT_EQ(dlg.m_dStempelSize, 80);
    cam.view->repaint();
    EXPECT_EQ(cam.view->m_trackerStamp.GetFrameRect().Width(), 240);

    // Hidden by the box and by the capture side; shown again.
    QTest::mouseClick(&dlg.m_chkShow, Qt::LeftButton);
    EXPECT_FALSE(dlg.m_bShowStempel);
    EXPECT_EQ(cam.view->m_bShowStamp, 0);
    // This is the way the capture side shows and hides the stamp. It acts on the view but leaves
    // the box alone, so the stamp can be visible while the box is unchecked.
    dlg.SetStempelVisible(true);
    EXPECT_EQ(cam.view->m_bShowStamp, 1);
    EXPECT_FALSE(dlg.m_chkShow.GetCheck()) << "the box keeps its state";

    // Opening again keeps the stamp and places the slider where it was dragged.
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_editPath.text(), path);
    EXPECT_EQ(dlg.m_sliderSize.value(), 80);

    // Removed: nothing drawn, nothing blended.
    QTest::mouseClick(&dlg.m_btnDelete, Qt::LeftButton);
    // Removing clears the handle, the path, the view's picture and its show flag, and puts the
    // scale back to 50. With no picture left, a later request to show the stamp must leave the
    // view's flag at 0.
    EXPECT_EQ(dlg.m_hStempelImage, 0);
    EXPECT_TRUE(dlg.m_strStempelPath.isEmpty());
    EXPECT_EQ(cam.view->m_bShowStamp, 0);
    EXPECT_TRUE(cam.view->StampPicture().isNull());
    EXPECT_EQ(CDlg_AddStempel::s_dStempelScale, 50);
    dlg.SetStempelVisible(true);
    EXPECT_EQ(cam.view->m_bShowStamp, 0) << "no picture: nothing to show";
}

TEST_F(CaptureDialogs, AStampChosenBeforeThePictureComesIsSizedWhenItDoes) {
    SimulatedCameras::plug(smallCamera());
    ViewOnCamera cam;
    QTemporaryDir dir;
    CDlg_AddStempel dlg(nullptr, cam.view.get());
    dlg.OnInitDialog();
    // The import has to succeed before any frame is there to size the stamp against. The repaint
    // without a picture must not settle a wrong size: once frames arrive, the next paint must
    // still give 150 x 100, half of the 300 x 200 base.
    ASSERT_TRUE(dlg.ImportFile(halfTransparentStamp(dir, 600, 400)));
    cam.view->repaint();  // no picture yet
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.view->Stats().shown >= 2; }, kDialogWait));
    cam.view->repaint();
    EXPECT_EQ(cam.view->m_trackerStamp.GetFrameRect().Width(), 150);
    EXPECT_EQ(cam.view->m_trackerStamp.GetFrameRect().Height(), 100);
}

// A capture of the main window's camera view, added at the end of the book, gets the stamp at
// the place it is shown on the live view, by its alpha.
TEST_F(CaptureDialogs, AStampWithTransparencyIsBlendedIntoACaptureWhereItIsShown) {
    QTemporaryDir home;
    // The paths are one instance for the whole process, so the old value is kept and put back at
    // the end. The test's own home folder takes the configuration and the library.
    const fs::CPaths saved = fs::CPaths::instance();
    fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
    const QString lib = home.filePath("Lib");
    // The folders must match the nested node names in the configuration below. lastSelNode holds
    // "b", the createTime of node 1921, so that book is the one to be selected at start; the
    // capture needs a selected node to go to.
    const QString book = lib + "/Books/Letters/1921/";
    CBookTree::CreateBookDirs(book);
    ASSERT_TRUE(fs::test::writeAll(
        home.filePath("Config.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n<LanguageMode>English</LanguageMode>\r\n"
        "<OutputDir>" + lib.toUtf8() + "</OutputDir>\r\n<lastSelNode>b</lastSelNode>\r\n"
        "<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
        "<Node name=\"1921\" type=\"2\" createTime=\"b\">\r\n</Node>\r\n</Node>\r\n</Node>\r\n</Setting>\r\n"));
    // The camera is plugged and the main window registered before OnInitDialog, so that start-up
    // finds both.
    SimulatedCameras::plug(smallCamera());
    auto dlg = std::make_unique<CVorlenDlg>();
    dlg->m_fnWorkArea = [] { return QRect(0, 0, 1280, 800); };
    fs::setMainWnd(dlg.get());
    ASSERT_TRUE(dlg->OnInitDialog());
    dlg->show();
    CDlg_Camera& cam = dlg->m_dlgCamera;
    cam.m_fnSleep = [](std::chrono::milliseconds) {};
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.IsDevOpened() && cam.Stats().shown >= 3; }, kDialogWait));
    ASSERT_NE(dlg->m_dlgTree.GetSelectedNode(), nullptr);
    // Pages kept as captured, without deskew.
    dlg->m_dlgCameraSetting.OnBnClickedProcessKeepSrc();
    ASSERT_EQ(dlg->m_dlgCameraSetting.GetPaperType(), PaperType_KeepSrc);
    // The blank paper check is switched off as well, so it has no say in whether the captured page
    // is added.
    dlg->m_config.m_settings.m_strBlankPaperCheck = "0";

    QTemporaryDir dir;
    // Made without a view, this dialog works on the main window's camera view, which is why the
    // repaint and the tracker below go through cam.
    CDlg_AddStempel stamp;
    stamp.OnInitDialog();
    ASSERT_TRUE(stamp.ImportFile(halfTransparentStamp(dir, 400, 200)));
    cam.repaint();
    // The operator moves it down into the picture.
    const fs::WinRect show = cam.VideoShowRect();
    // The rectangle is 200 x 100, the 2 : 1 shape of the 400 x 200 picture, and is given in view
    // coordinates offset from the shown picture. The width is checked afterwards to be sure the
    // tracker took it unchanged.
    cam.m_trackerStamp.SetRect({show.left + 100, show.top + 150, show.left + 300, show.top + 250}, show);
    const fs::WinRect r = cam.m_trackerStamp.GetFrameRect();
    ASSERT_EQ(r.Width(), 200);

    dlg->m_dlgCameraSetting.m_nAddMode = CDlg_Camera::AddMode_Append;
    dlg->m_dlgScanOperator.SetBtnScanState(true);
    cam.RequestPreviewCapture(CDlg_Camera::AddMode_Append);
    CBookNode* node = dlg->m_dlgTree.GetSelectedNode();
    // Waits for the page or for a message, whichever comes first. A refused capture then fails at
    // once with its text instead of running into the time limit.
    ASSERT_TRUE(fs::test::waitUntil([&] { return node->m_arrItems.size() == 1 || !asked.empty(); }, kDialogWait));
    ASSERT_EQ(node->m_arrItems.size(), 1u) << asked[0].text.toStdString();
    const QImage page(book + "Source/" + node->m_arrItems[0]->m_strFileName);
    ASSERT_FALSE(page.isNull());

    // Where the opaque half should land, at the capture's scale.
    const double sx = double(page.width()) / show.Width(), sy = double(page.height()) / show.Height();
    const QRect expected(qRound((r.left - show.left) * sx), qRound((r.top - show.top) * sy),
                         qRound(r.Width() / 2 * sx), qRound(r.Height() * sy));
    // The blue the blend left, found in the page.
    QRect found;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // Each pixel that is clearly blue widens the bounding box. The limits leave room for
            // colours shifted a little by scaling or compression. If no pixel matches, the box
            // stays empty and the edge checks below fail.
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                found |= QRect(x, y, 1, 1);
        }
    // One percent of the page plus a pixel, for rounding and soft edges: a page of 640 x 480
    // allows 7 pixels across and 5 down.
    const int tolX = page.width() / 100 + 1, tolY = page.height() / 100 + 1;
    EXPECT_NEAR(found.left(), expected.left(), tolX);
    EXPECT_NEAR(found.top(), expected.top(), tolY);
    EXPECT_NEAR(found.right(), expected.right(), tolX);
    EXPECT_NEAR(found.bottom(), expected.bottom(), tolY);
    // The transparent half left the picture as it was: no blue right of the opaque half.
    const QColor clear = page.pixelColor(expected.right() + expected.width() / 2, expected.center().y());
    EXPECT_FALSE(clear.blue() > 200 && clear.red() < 60 && clear.green() < 60);

    // The window is destroyed while the main window pointer and the test's paths are still set.
    // After this line cam and node refer to objects that are gone.
    dlg.reset();
    fs::setMainWnd(nullptr);
    fs::CPaths::setInstance(saved);
}

// ---- video --------------------------------------------------------------------------------------

TEST(VideoRules, ItemsSizesAndPaths) {
    // An unknown format or size falls back to entry 0. SizeIndex accepts "720p" in lower case, but
    // FrameSize does not: in the table below the same text gives the default of 1920 x 1080.
    EXPECT_EQ(fs::video::FormatIndex("mp4"), 1);
    EXPECT_EQ(fs::video::FormatIndex("mkv"), 0);
    EXPECT_EQ(fs::video::SizeIndex("720p"), 1);
    EXPECT_EQ(fs::video::SizeIndex("4K"), 0);
    const struct {
        const char* text;
        QSize size;
    } sizes[] = {{"1080P", {1920, 1080}}, {"720P", {1280, 720}}, {"600P", {1024, 600}},
                 {"480P", {720, 480}},    {"", {1920, 1080}},    {"720p", {1920, 1080}}};
    for (const auto& c : sizes)
        EXPECT_EQ(fs::video::FrameSize(c.text), c.size) << c.text;

    QTemporaryDir dir;
    // This folder has to exist on disk. Its last part looks like a file name with an ending, and
    // its being a real folder is what keeps PathForFormat from replacing ".name".
    const QString dotted = dir.filePath("u.name");
    ASSERT_TRUE(QDir().mkpath(dotted));
    const struct {
        QString path;
        const char* format;
        QString out;
    } paths[] = {{"/v/clip.avi", "WMV", "/v/clip.WMV"},
                 {"/v/videos", "MP4", "/v/videos"},
                 {"/home/u.name/videos", "MP4", "/home/u.name/videos"},  // a dot in a folder's name
                 {dotted, "MP4", dotted},                                // an existing folder
                 {"", "AVI", ""}};
    for (const auto& c : paths)
        EXPECT_EQ(fs::video::PathForFormat(c.path, c.format), c.out) << c.path.toStdString();

    // A fixed time makes the file name predictable. A folder gets a name built from date and time
    // with the format as a lower case ending; a path that already names a file is used as it is,
    // capitals included.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(fs::video::RecordingFile(dir.path(), "MP4", when), dir.filePath("20260304_050607.mp4"));
    EXPECT_EQ(fs::video::RecordingFile("/v/clip.WMV", "WMV", when), "/v/clip.WMV");
    EXPECT_EQ(fs::video::RecordingFile(dotted, "AVI", when), dotted + "/20260304_050607.avi");
}

TEST_F(CaptureDialogs, TheVideoDialogShowsTheStoredSettingsAndWhatEachFormatIs) {
    CSettingValues s;
    // Format and size are stored in lower case and must still find the items "MP4" and "720P". The
    // rate of 60 is deliberately above the camera's 30.
    s.m_strVideoRecord_Format = "mp4";
    s.m_strVideoRecord_Size = "720p";
    s.m_strVideoRecord_FrameRate = "60";
    s.m_strVideoRecord_CompressionRatio = "0";
    s.m_strVideoRecord_SavePath = "/v/clip.avi";
    SimulatedCameras::plug(smallCamera(30));
    ViewOnCamera cam;
    // The device must be open before the dialog is set up, since the slider's maximum comes from
    // the camera's frame rate.
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.view->IsDevOpened(); }, kDialogWait));
    CDlg_StartVideo dlg(nullptr, cam.view.get(), &s);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_cbFormat.currentText(), "MP4");
    EXPECT_EQ(dlg.m_cbSize.currentText(), "720P");
    EXPECT_EQ(dlg.m_sliderFrameRate.maximum(), 30);
    EXPECT_EQ(dlg.m_sliderFrameRate.value(), 30) << "clamped by the slider";
    EXPECT_EQ(dlg.m_stFrameRateValue.m_strLabel, "60") << "the label shows the stored number";
    // The slider's own limit must not find its way back into the settings: the stored 60 survives
    // until the user moves the slider, as happens further down with 12.
    EXPECT_EQ(s.m_strVideoRecord_FrameRate, "60") << "opening changes no setting";
    const CLanguageTexts t;
    EXPECT_EQ(dlg.m_stCompressDesc.m_strLabel, t.m_strSetting_CompressRatioDesc_low);
    EXPECT_EQ(dlg.m_stFormatNote.m_strLabel, "MPEG-4 Part 2 (mp4v) in MP4");
    // Every format this build writes is offered; one it cannot write is disabled.
    const auto* model = qobject_cast<QStandardItemModel*>(dlg.m_cbFormat.model());
    ASSERT_TRUE(model);
    for (int i = 0; i < dlg.m_cbFormat.count(); ++i)
        EXPECT_EQ(model->item(i)->isEnabled(), fs::video::CanWrite(dlg.m_cbFormat.itemText(i)))
            << dlg.m_cbFormat.itemText(i).toStdString();
    EXPECT_TRUE(fs::video::CanWrite("AVI"));
    EXPECT_TRUE(fs::video::CanWrite("MP4"));
    EXPECT_FALSE(fs::video::CanWrite("MKV"));

    // Changes go to the settings; a format change rewrites a file name's ending.
    dlg.m_cbFormat.setCurrentIndex(2);
    EXPECT_EQ(s.m_strVideoRecord_Format, "WMV");
    EXPECT_EQ(s.m_strVideoRecord_SavePath, "/v/clip.WMV");
    dlg.m_sliderCompress.setValue(2);
    EXPECT_EQ(dlg.m_stCompressDesc.m_strLabel, t.m_strSetting_CompressRatioDesc_middle);
    EXPECT_EQ(s.m_strVideoRecord_CompressionRatio, "2");
    dlg.m_sliderFrameRate.setValue(12);
    EXPECT_EQ(s.m_strVideoRecord_FrameRate, "12");
    dlg.m_cbSize.setCurrentIndex(3);
    EXPECT_EQ(s.m_strVideoRecord_Size, "480P");
    // A cancelled folder choice keeps the path; a chosen one replaces it.
    fs::setFolderChooser([](const fs::FolderRequest& r) {
        EXPECT_EQ(r.title, "Select the video file output path");
        return QString();
    });
    QTest::mouseClick(&dlg.m_btnBrowse, Qt::LeftButton);
    EXPECT_EQ(dlg.m_editSavePath.text(), "/v/clip.WMV");
    QTemporaryDir chosen;
    // The chooser refers to the local folder, so it is taken out at the end of the test. The empty
    // string returned before this stands for a cancelled choice.
    fs::setFolderChooser([&](const fs::FolderRequest&) { return chosen.path(); });
    QTest::mouseClick(&dlg.m_btnBrowse, Qt::LeftButton);
    EXPECT_EQ(s.m_strVideoRecord_SavePath, chosen.path());
    fs::setFolderChooser({});
}

TEST_F(CaptureDialogs, WithoutACameraStartAndStopOnlySwitchTheControls) {
    CSettingValues s;
    // Declared before the dialog, which holds a pointer to it, and so destroyed after it. Without
    // a device the dialog has no sizes to list.
    CDlg_Camera none;  // never created: no device
    CDlg_StartVideo dlg(nullptr, &none, &s);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_cbSize.count(), 0);
    QTest::mouseClick(&dlg.m_btnStart, Qt::LeftButton);
    // The flag follows the buttons and not an actual recording: it is set here although nothing is
    // being written, and stop clears it without any message.
    EXPECT_TRUE(dlg.m_bRecording);
    EXPECT_FALSE(dlg.m_cbFormat.isEnabled());
    EXPECT_TRUE(dlg.m_btnStop.isEnabled());
    // The close button does nothing until stop is pressed.
    dlg.show();
    QTest::mouseClick(&dlg.m_btnClose, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(&dlg.m_btnStop, Qt::LeftButton);
    EXPECT_FALSE(dlg.m_bRecording);
    EXPECT_TRUE(dlg.m_btnStart.isEnabled());
    EXPECT_FALSE(dlg.m_btnStop.isEnabled());
    EXPECT_TRUE(asked.empty());
}

namespace {

// Recording from the dialog on a camera of 10 frames a second whose clock the test moves.
class Recording : public CaptureDialogs {
protected:
    void SetUp() override {
        CaptureDialogs::SetUp();
        // The clock is in place before the camera is plugged, so its frames are timed by it from
        // the start. The first frame has to come without the clock being moved, because the wait
        // below asks for one before any advance.
        clock = std::make_shared<fs::zq::ManualClock>();
        fs::zq::setClock(clock);
        sim = SimulatedCameras::plug(smallCamera(10));
        cam = std::make_unique<ViewOnCamera>();
        ASSERT_TRUE(fs::test::waitUntil(
            [&] { return cam->view->IsDevOpened() && SimulatedCameras::framesDelivered(sim) >= 1; }, kDialogWait));
        // 480P means 720 x 480, which differs from the camera's 640 x 480. A file with the right
        // size therefore shows that the frames were scaled for the recording.
        s.m_strVideoRecord_Size = "480P";
        s.m_strVideoRecord_FrameRate = "10";
        s.m_strVideoRecord_CompressionRatio = "4";
        s.m_strVideoRecord_SavePath = dir.path();
    }
    void TearDown() override {
        // The dialog holds a pointer to the view and goes first. The view follows before the base
        // class shuts down the devices under it.
        dlg.reset();
        cam.reset();
        CaptureDialogs::TearDown();
    }
    // Moves the clock on by n frame periods, each time until the camera has delivered its frame.
    void play(int n) {
        for (int i = 0; i < n; ++i) {
            // The count is read before the clock moves, or a quick frame could be missed and the
            // wait would never end well. Single steps of 100 ms give each period its own frame, so
            // play(30) is three seconds of video. A failed wait leaves this function but not the
            // calling test.
            const long delivered = SimulatedCameras::framesDelivered(sim);
            clock->advance(std::chrono::milliseconds(100));
            ASSERT_TRUE(fs::test::waitUntil([&] { return SimulatedCameras::framesDelivered(sim) > delivered; }, kDialogWait));
        }
    }
    void open(const char* format) {
        // The format has to be in the settings before OnInitDialog, which fills the dialog from
        // them. The view and the settings are shared by the dialogs a test opens one after
        // another.
        s.m_strVideoRecord_Format = format;
        dlg = std::make_unique<CDlg_StartVideo>(nullptr, cam->view.get(), &s);
        dlg->OnInitDialog();
    }
    struct Video {
        bool opened = false;
        int frames = 0;
        QSize size;
        double fps = 0;
    };
    static Video readBack(const QString& path) {
        Video v;
        cv::VideoCapture video(QFile::encodeName(path).toStdString());
        v.opened = video.isOpened();
        v.fps = video.get(cv::CAP_PROP_FPS);
        cv::Mat frame;
        // Frames are counted by decoding them to the end, which also shows that the file was
        // closed properly. An unreadable file gives opened false and no frames; the size is that
        // of the last frame read.
        while (video.read(frame)) {
            ++v.frames;
            v.size = QSize(frame.cols, frame.rows);
        }
        return v;
    }

    std::shared_ptr<fs::zq::ManualClock> clock;
    int sim = 0;
    std::unique_ptr<ViewOnCamera> cam;
    std::unique_ptr<CDlg_StartVideo> dlg;
    CSettingValues s;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Recording, ThreeSecondsFromTheDialogReadBackWithTheirSizeRateAndFrames) {
    answer = fs::IDCANCEL;  // the file is not opened
    for (const char* format : {"AVI", "MP4"}) {
        // Emptied for each format, so that asked[0] below is this round's message and the count of
        // one holds in the second round too.
        asked.clear();
        open(format);
        QTest::mouseClick(&dlg->m_btnStart, Qt::LeftButton);
        ASSERT_TRUE(asked.empty()) << format << ": " << (asked.empty() ? "" : asked[0].text.toStdString());
        ASSERT_TRUE(dlg->m_bRecording);
        play(30);
        QTest::mouseClick(&dlg->m_btnStop, Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, CLanguageTexts().m_strTooltip_Success) << asked[0].text.toStdString();
        const QString path = dlg->RecordingPath();
        EXPECT_TRUE(path.endsWith(QLatin1Char('.') + QString(format).toLower())) << path.toStdString();
        const Video v = readBack(path);
        ASSERT_TRUE(v.opened) << format;
        EXPECT_EQ(v.size, QSize(720, 480)) << format;
        EXPECT_NEAR(v.fps, 10.0, 0.01) << format;
        // 3 s at 10 frames a second, within a frame per second of video.
        EXPECT_NEAR(v.frames, 30, 3) << format;
        QFile::remove(path);
    }
}

TEST_F(Recording, AnUnpluggedCameraEndsTheRecordingWithAReadableFileAndAMessage) {
    answer = fs::IDCANCEL;
    open("AVI");
    QTest::mouseClick(&dlg->m_btnStart, Qt::LeftButton);
    ASSERT_TRUE(dlg->m_bRecording);
    play(10);
    ASSERT_TRUE(SimulatedCameras::unplug(sim));
    // Nobody presses stop here: the dialog has to notice the end, reset its controls and report by
    // itself. The title is still the one for success, since the second recorded before the unplug
    // is kept, about 10 frames.
    ASSERT_TRUE(fs::test::waitUntil([&] { return !asked.empty(); }, kDialogWait));
    EXPECT_FALSE(dlg->m_bRecording);
    EXPECT_TRUE(dlg->m_btnStart.isEnabled());
    EXPECT_TRUE(asked[0].text.startsWith("The camera went")) << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].title, CLanguageTexts().m_strTooltip_Success);
    const Video v = readBack(dlg->RecordingPath());
    ASSERT_TRUE(v.opened);
    EXPECT_EQ(v.size, QSize(720, 480));
    EXPECT_NEAR(v.frames, 10, 2);
}

TEST_F(Recording, AFullDiskEndsTheRecordingWithAReadableFileAndAMessage) {
    answer = fs::IDCANCEL;
    open("AVI");
    QTest::mouseClick(&dlg->m_btnStart, Qt::LeftButton);
    play(10);
    // No disk has this much space free, so the recording sees a full one without anything being
    // filled.
    fs::zq::setVideoDiskReserve(std::numeric_limits<long long>::max());
    play(15);
    ASSERT_TRUE(fs::test::waitUntil([&] { return !asked.empty(); }, kDialogWait));
    EXPECT_FALSE(dlg->m_bRecording);
    EXPECT_TRUE(asked[0].text.startsWith("The disk is full")) << asked[0].text.toStdString();
    const Video v = readBack(dlg->RecordingPath());
    ASSERT_TRUE(v.opened);
    // Ten frames were played before the limit and fifteen after it. At least 9 means the first
    // part was kept; at most 21 means the recording ended early, since playing on to the end would
    // give about 25.
    EXPECT_GE(v.frames, 9);
    EXPECT_LE(v.frames, 21);
}

// The tool bar's recording goes through the camera view: one that the camera's going ended is
// closed when the next one starts, or told when it is stopped without a camera.
TEST_F(Recording, TheViewsRecordingEndedByAnUnplugIsClosedBeforeTheNextAndToldWhenStopped) {
    answer = fs::IDCANCEL;
    const QString first = dir.filePath("first.avi"), second = dir.filePath("second.avi");
    ASSERT_EQ(cam->view->RecordTo(first, {640, 480}, 10, 4, -1), 0);
    play(5);
    ASSERT_TRUE(SimulatedCameras::unplug(sim));
    // The recording has ended but has not been closed yet, and nothing has been reported. That is
    // the state the next RecordTo has to deal with.
    ASSERT_TRUE(fs::test::waitUntil(
        [&] { return zqVideoCapState(cam->view->GetVideoCapHandle()) == ZQ_VIDEO_ENDED_DEVICE; }, kDialogWait));
    // The new camera has its own number, and play counts frames by it, so sim must be replaced
    // before the next play.
    sim = SimulatedCameras::plug(smallCamera(10));
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam->view->IsDevOpened(); }, kDialogWait));
    ASSERT_EQ(cam->view->RecordTo(second, {640, 480}, 10, 4, -1), 0);
    EXPECT_GE(readBack(first).frames, 4) << "closed when the next one started";
    play(5);
    ASSERT_TRUE(SimulatedCameras::unplug(sim));
    // Waits for the view to lose its device, not for the recording's state, so that
    // StopRecordVideo runs without a camera.
    ASSERT_TRUE(fs::test::waitUntil([&] { return !cam->view->IsDevOpened(); }, kDialogWait));
    cam->view->StopRecordVideo();
    // One message for the whole test: closing the first recording on the way to the second was
    // silent, and only the explicit stop reports.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, CLanguageTexts().m_strTooltip_Success);
    EXPECT_GE(readBack(second).frames, 4);
    EXPECT_EQ(zqVideoCapState(cam->view->GetVideoCapHandle()), ZQ_VIDEO_IDLE);
}
