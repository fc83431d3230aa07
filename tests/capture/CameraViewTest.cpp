// The camera view on the simulated camera: arrival, removal and return; the restart after a
// change of resolution; stills that fail and then succeed; the post of every add mode; the crop
// to a drawn rectangle; exact turns; the JPEG file kept with its resolution; a camera unplugged
// during a capture; frames through one slot; no frame for a view that is gone; the wiring in the
// main window; zoom, stamp, outline and camera controls; the picture shown where the show
// rectangle puts it, panning with the left button, and frames decoded reduced for a small view.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"
#include "capture/Dlg_Camera.h"
#include "config/SettingValues.h"
#include "platform/Paths.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/ShellOpen.h"
#include "platform/zq/Camera.h"
#include "platform/zq/Devices.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using fs::zq::SimCameraConfig;
using fs::zq::SimulatedCameras;

// Reaches what the tests look at inside the view.
class CameraViewTestAccess {
public:
    static CSettingValues& settings(CDlg_Camera& v) { return v.Settings(); }
    static const fs::camera::ViewGeometry& geometry(const CDlg_Camera& v) { return v.m_geo; }
    static long slotPuts(const CDlg_Camera& v) { return v.m_slot.PutCount(); }
    static long slotDropped(const CDlg_Camera& v) { return v.m_slot.Dropped(); }
    static QSize shownFrame(const CDlg_Camera& v) { return v.m_shown.frameSize; }
};
using Access = CameraViewTestAccess;

namespace {

constexpr auto kViewWait = std::chrono::minutes(2);

// A window that takes messages and keeps them.
class Receiver : public fs::MessageWindow<QObject> {
public:
    struct Got {
        unsigned msg;
        fs::CapturedImage image;
    };
    std::vector<Got> got;

protected:
    qintptr OnMessage(const fs::Message& m) override {
        got.push_back({m.msg, m.payload.value<fs::CapturedImage>()});
        return 0;
    }
};

// A camera of the maker with small pictures: its preview index 5 is 640 x 480.
SimCameraConfig testCamera(uint16_t pid = 0x0101, std::vector<fs::zq::FrameSize> stills = {{1200, 900}, {800, 600}}) {
    SimCameraConfig c;
    c.vid = 0x2d3e;
    c.pid = pid;
    c.mjpegSizes = {{800, 600}, {720, 540}, {704, 528}, {672, 504}, {656, 492}, {640, 480}};
    c.yuyvSizes = {{640, 480}};
    c.stillSizes = std::move(stills);
    c.fps = 30;
    return c;
}

// The full still a device gives, decoded: what captures are compared with.
cv::Mat fullStill(int dev) {
    std::shared_ptr<fs::zq::Still> s = fs::zq::grabStill(dev);
    if (!s || !s->decode())
        return {};
    return s->pixels.clone();
}

class CameraViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return fs::IDOK;
        });
        m_bPhotographing = false;
        g_bScanFromPreview = 0;
    }
    void TearDown() override {
        view.reset();
        parent.reset();
        zqUninitDevs();
        SimulatedCameras::unplugAll();
        fs::setMessageBoxResponder({});
    }

    // A view of 400 x 300 on its own, with its captures going to receiver.
    void open(QSize size = QSize(400, 300)) {
        parent = std::make_unique<QWidget>();
        parent->resize(size);
        view = std::make_unique<CDlg_Camera>();
        view->m_fnSleep = [](std::chrono::milliseconds) {};
        view->m_fnReceiverFor = [this](int mode) -> QObject* { return mode == 5 ? &mergeReceiver : &receiver; };
        view->Create(parent.get());
        fs::MoveWindow(*view, QRect(QPoint(0, 0), size));
        view->ShowWindow(fs::SW_SHOW);
        parent->show();
    }
    bool waitForFrames(int more = 3) {
        const long start = view->Stats().shown;
        return fs::test::waitUntil([&] { return view->Stats().shown >= start + more; }, kViewWait);
    }
    // A still capture as the scan command starts it.
    void takeStill() {
        m_bPhotographing = true;
        view->TakePicture();
    }
    bool waitIdle() {
        return fs::test::waitUntil([&] { return !view->m_bCapturing && !m_bPhotographing; }, kViewWait);
    }
    // What the receiver of the page list does once it has the picture.
    void received() {
        view->m_bCapturing = 0;
        view->m_bSkipFrame = 0;
        m_bPhotographing = false;
    }

    std::unique_ptr<QWidget> parent;
    std::unique_ptr<CDlg_Camera> view;
    Receiver receiver;
    Receiver mergeReceiver;
    std::vector<fs::MessageBoxRequest> asked;
};

}  // namespace

TEST_F(CameraViewTest, ArrivalRemovalAndReturn) {
    const int sim = SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->IsDevOpened(); }, kViewWait));
    EXPECT_EQ(view->m_nDevType, 2);
    EXPECT_EQ(view->m_strVid, "2d3e");
    EXPECT_EQ(view->m_strPid, "0101");
    EXPECT_EQ(view->m_bDevPresent, 1);
    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(Access::shownFrame(*view), QSize(640, 480));
    EXPECT_EQ(view->VideoShowRect(), (fs::WinRect{0, 0, 400, 300}));

    SimulatedCameras::unplug(sim);
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->m_vecDev.empty(); }, kViewWait));
    EXPECT_EQ(view->m_bDevPresent, 0);
    EXPECT_FALSE(view->IsDevOpened());
    // The no-device screen: the view's grey with the message, no picture.
    const QImage screen = view->grab().toImage();
    EXPECT_EQ(screen.pixelColor(5, 5), QColor(70, 70, 70));

    // Plugged back: the live picture comes back by itself.
    SimulatedCameras::plug(testCamera());
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->IsDevOpened(); }, kViewWait));
    EXPECT_EQ(view->m_bDevPresent, 1);
    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(view->m_vecDev.size(), 1u);
}

TEST_F(CameraViewTest, AnotherCameraGoingLeavesTheLiveView) {
    SimulatedCameras::plug(testCamera());
    const int second = SimulatedCameras::plug(testCamera(0x0102));
    open();
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->m_vecDev.size() == 2; }, kViewWait));
    SimulatedCameras::unplug(second);
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->m_vecDev.size() == 1; }, kViewWait));
    EXPECT_EQ(view->m_bDevPresent, 1);
    EXPECT_EQ(view->m_strPid, "0101");
    ASSERT_TRUE(waitForFrames());
}

TEST_F(CameraViewTest, FailingStillsThenSuccess) {
    const int sim = SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    // Two failures: the third try delivers.
    SimulatedCameras::failStills(sim, 2);
    const int before = SimulatedCameras::stillsRequested(sim);
    takeStill();
    ASSERT_TRUE(fs::test::waitUntil([&] { return receiver.got.size() == 1; }, kViewWait));
    EXPECT_EQ(SimulatedCameras::stillsRequested(sim), before + 3);
    EXPECT_EQ(receiver.got[0].msg, fs::WM_ScanAppendImage);
    EXPECT_EQ(receiver.got[0].image.size(), QSize(800, 600));
    EXPECT_TRUE(view->m_bCapturing) << "the receiver clears it";
    received();

    // Three failures: nothing is posted, no message, and capturing works again.
    SimulatedCameras::failStills(sim, 3);
    takeStill();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(receiver.got.size(), 1u);
    EXPECT_FALSE(view->m_bSkipFrame);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(waitForFrames()) << "frames are shown again";
}

TEST_F(CameraViewTest, EveryAddModePostsOnceToItsReceiver) {
    SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    struct Case {
        int mode;
        unsigned msg;  // 0: nothing is posted
        bool merge;
    } cases[] = {
        {0, fs::WM_ScanInsertFrontImage, false},
        {1, fs::WM_ScanReplaceImage, false},
        {2, fs::WM_ScanInsertAfterImage, false},
        {3, fs::WM_ScanAppendImage, false},
        {5, fs::WM_ImageMergeCapture, true},
        {4, 0, false},
    };
    for (const Case& c : cases) {
        receiver.got.clear();
        mergeReceiver.got.clear();
        m_bPhotographing = true;
        view->RequestPreviewCapture(c.mode);
        const Receiver& r = c.merge ? mergeReceiver : receiver;
        const Receiver& other = c.merge ? receiver : mergeReceiver;
        if (c.msg == 0) {
            ASSERT_TRUE(waitIdle()) << c.mode;
            EXPECT_TRUE(r.got.empty() && other.got.empty()) << c.mode;
            continue;
        }
        ASSERT_TRUE(fs::test::waitUntil([&] { return r.got.size() == 1; }, kViewWait)) << c.mode;
        ASSERT_TRUE(waitForFrames(2));
        EXPECT_EQ(r.got.size(), 1u) << c.mode;
        EXPECT_TRUE(other.got.empty()) << c.mode;
        EXPECT_EQ(r.got[0].msg, c.msg) << c.mode;
        // A preview-frame capture: the whole frame, without a resolution.
        EXPECT_EQ(r.got[0].image.size(), QSize(640, 480)) << c.mode;
        EXPECT_EQ(r.got[0].image.dpiX(), 0);
        EXPECT_TRUE(view->m_bCapturing);
        received();
    }
}

TEST_F(CameraViewTest, ADrawnFrameCropsTheStillAtItsScale) {
    SimulatedCameras::plug(testCamera(0x0101, {{2000, 1500}}));
    open(QSize(400, 300));
    ASSERT_TRUE(waitForFrames());
    ASSERT_EQ(view->VideoShowRect(), (fs::WinRect{0, 0, 400, 300}));
    const cv::Mat whole = fullStill(view->GetDevHandle());
    ASSERT_EQ(whole.size(), cv::Size(2000, 1500));

    view->m_fnScanCommand = [&] {
        m_bPhotographing = true;
        view->TakePicture();
    };
    view->ToggleSelFrameMode();
    ASSERT_TRUE(view->m_bShowSelFrame);
    // Drawn from (300, 200) to (100, 50).
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(view.get(), QPoint(200, 120));
    EXPECT_EQ(view->m_bDrawingSelFrame, 1);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    ASSERT_TRUE(fs::test::waitUntil([&] { return receiver.got.size() == 1; }, kViewWait));
    // (100, 50) to (300, 200) of 400 x 300, on a still of 2000 x 1500.
    const fs::CapturedImage got = receiver.got[0].image;
    ASSERT_EQ(got.size(), QSize(1000, 750));
    EXPECT_EQ(got.jpeg(), nullptr) << "a cut picture is no longer the camera's file";
    EXPECT_EQ(cv::norm(got.pixels(), whole(cv::Rect(500, 250, 1000, 750)), cv::NORM_INF), 0);
    EXPECT_EQ(got.dpiX(), 400);
    // The rectangle is used up.
    EXPECT_EQ(view->m_rcSelFrame[0], 0);
    EXPECT_EQ(view->m_rcSelFrame[2], 0);
    received();

    // A click without movement draws nothing and takes no picture.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.got.size(), 1u);
    // Two equal points that are not the origin end a capture without a post.
    takeStill();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(receiver.got.size(), 1u);
}

TEST_F(CameraViewTest, TurnsAreExactAndAnUnchangedStillKeepsTheCameraFile) {
    const int sim = SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    const cv::Mat whole = fullStill(view->GetDevHandle());
    ASSERT_EQ(whole.size(), cv::Size(800, 600));
    CameraViewTestAccess::settings(*view).m_strDPIX = "300";
    CameraViewTestAccess::settings(*view).m_strDPIY = "600";

    // Unturned: the camera's JPEG file, with the resolution in its header.
    takeStill();
    ASSERT_TRUE(fs::test::waitUntil([&] { return receiver.got.size() == 1; }, kViewWait));
    {
        const fs::CapturedImage got = receiver.got[0].image;
        ASSERT_NE(got.jpeg(), nullptr);
        QImage read;
        ASSERT_TRUE(read.loadFromData(got.jpeg()->data(), static_cast<int>(got.jpeg()->size()), "JPEG"));
        EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, 300, 1);
        EXPECT_NEAR(read.dotsPerMeterY() * 0.0254, 600, 1);
        EXPECT_EQ(cv::norm(got.pixels(), whole, cv::NORM_INF), 0);
        EXPECT_EQ(got.dpiY(), 600);
    }
    received();

    struct Turn {
        int stored;
        int applied;
        cv::RotateFlags flag;
    } turns[] = {{90, 90, cv::ROTATE_90_COUNTERCLOCKWISE},
                 {180, 180, cv::ROTATE_180},
                 {270, 270, cv::ROTATE_90_CLOCKWISE},
                 {450, 90, cv::ROTATE_90_COUNTERCLOCKWISE}};
    for (const Turn& t : turns) {
        receiver.got.clear();
        view->m_nRotateAngle = t.stored;
        takeStill();
        ASSERT_TRUE(fs::test::waitUntil([&] { return receiver.got.size() == 1; }, kViewWait)) << t.stored;
        EXPECT_EQ(view->m_nRotateAngle, t.applied);
        cv::Mat expected;
        cv::rotate(whole, expected, t.flag);
        const cv::Mat px = receiver.got[0].image.pixels();
        ASSERT_EQ(px.size(), expected.size()) << t.stored;
        EXPECT_EQ(cv::norm(px, expected, cv::NORM_INF), 0) << t.stored;
        EXPECT_EQ(receiver.got[0].image.jpeg(), nullptr);
        received();
    }
    (void)sim;
}

TEST_F(CameraViewTest, ACameraUnpluggedDuringACaptureEndsItWithAMessage) {
    const int sim = SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    SimulatedCameras::holdStills(sim, true);
    takeStill();
    ASSERT_TRUE(fs::test::waitUntil([&] { return SimulatedCameras::stillsRequested(sim) >= 1; }, kViewWait));
    SimulatedCameras::unplug(sim);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(fs::test::waitUntil([&] { return !asked.empty(); }, kViewWait));
    EXPECT_TRUE(receiver.got.empty()) << "no page";
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(view->m_bSkipFrame);

    // A preview-frame capture waiting for its frame ends the same way.
    asked.clear();
    const int back = SimulatedCameras::plug(testCamera(0x0102));
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->IsDevOpened(); }, kViewWait));
    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(view->m_nDevType, 1);
    view->PauseShow();
    view->m_bSkipFrame = 1;  // no frame comes to take the capture
    m_bPhotographing = true;
    view->RequestPreviewCapture(3);
    SimulatedCameras::unplug(back);
    ASSERT_TRUE(fs::test::waitUntil([&] { return !view->IsDevOpened() && !asked.empty(); }, kViewWait));
    EXPECT_FALSE(g_bScanFromPreview);
    EXPECT_FALSE(m_bPhotographing);
    EXPECT_TRUE(receiver.got.empty());
}

TEST_F(CameraViewTest, TheNewestFrameReachesTheGuiThroughOneSlot) {
    const int sim = SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    // The GUI thread is busy (it takes no events) while the camera delivers ten frames.
    const long shown = view->Stats().shown;
    const long puts = Access::slotPuts(*view);
    const long dropped = Access::slotDropped(*view);
    const long delivered = SimulatedCameras::framesDelivered(sim);
    const auto busyUntil = std::chrono::steady_clock::now() + kViewWait;
    while (SimulatedCameras::framesDelivered(sim) < delivered + 10 && std::chrono::steady_clock::now() < busyUntil)
        std::this_thread::yield();
    ASSERT_GE(SimulatedCameras::framesDelivered(sim), delivered + 10);
    view->PauseShow();  // nothing more comes into the slot
    view->ResumeShow();
    view->PauseShow();
    const long put = Access::slotPuts(*view) - puts;
    EXPECT_GE(put, 9);
    EXPECT_GE(Access::slotDropped(*view) - dropped, put - 1) << "frames the GUI did not take were replaced";
    // The GUI takes one picture, the newest, and paints once for it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Stats().shown, shown + 1);
}

TEST_F(CameraViewTest, NoFrameReachesAViewThatIsGone) {
    const int sim = SimulatedCameras::plug(testCamera());
    for (int round = 0; round < 4; ++round) {
        open();
        ASSERT_TRUE(waitForFrames(2)) << round;
        if (round == 1)
            fs::PostMessage(view.get(), fs::WM_RestartCamera);  // a restart thread under way
        if (round == 2) {
            m_bPhotographing = true;
            view->TakePicture();  // a still under way
        }
        // Destroyed with frames and messages on their way.
        view.reset();
        parent.reset();
        QCoreApplication::processEvents();
    }
    // Device events after the view has gone reach nothing.
    SimulatedCameras::unplug(sim);
    SimulatedCameras::plug(testCamera());
    ASSERT_TRUE(fs::test::waitUntil([] { return zqGetDevCount(1) == 1; }, kViewWait));
    QCoreApplication::processEvents();
}

TEST_F(CameraViewTest, CameraControlsThroughTheView) {
    open();
    // Without a device.
    EXPECT_TRUE(view->IsAutoExposure());
    EXPECT_EQ(view->GetExposure(), -1);
    int lo = 0, hi = 0;
    EXPECT_FALSE(view->GetFocusRange(lo, hi));
    EXPECT_EQ(view->PausePreview(), -1);
    EXPECT_EQ(view->GetFrameRate(), 0);
    EXPECT_EQ(view->StartCamera(), -1);

    SimulatedCameras::plug(testCamera());
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->IsDevOpened(); }, kViewWait));
    ASSERT_TRUE(view->GetExposureRange(lo, hi));
    EXPECT_EQ(lo, -13);
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(view->SetAutoExposure(false), 0);
    EXPECT_FALSE(view->IsAutoExposure());
    view->SetExposure(-8);
    EXPECT_EQ(view->GetExposure(), -8);
    EXPECT_EQ(view->SetAutoFocus(true), 0);
    EXPECT_TRUE(view->IsAutoFocus());
    EXPECT_EQ(view->SetAutoFocus(false), 0);
    EXPECT_FALSE(view->IsAutoFocus());
    ASSERT_TRUE(view->GetFocusRange(lo, hi));
    EXPECT_GE(view->GetFocus(), lo);
    EXPECT_LE(view->GetFocus(), hi);
    EXPECT_EQ(view->GetFrameRate(), 30);

    // The options dialog's list: the stored index normalised, the still sizes, entry R chosen.
    CameraViewTestAccess::settings(*view).m_strResolutionIndex = "01";
    QComboBox combo;
    view->FillResolutionCombo(2, &combo);
    EXPECT_EQ(CameraViewTestAccess::settings(*view).m_strResolutionIndex, "1");
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), "1200*900");
    EXPECT_EQ(combo.currentIndex(), 1);
    view->FillResolutionCombo(1, &combo);
    EXPECT_EQ(combo.count(), 6);
}

TEST_F(CameraViewTest, TheLiveColourModeIsWhatAPreviewFrameCaptureTakes) {
    SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    struct Case {
        const char* format;
        int channels;
        bool twoLevels;
    } cases[] = {{"2", 3, false}, {"1", 1, false}, {"0", 1, true}};
    for (const Case& c : cases) {
        receiver.got.clear();
        CameraViewTestAccess::settings(*view).m_strOutputImageFormat = c.format;
        view->ResumeShow();  // the frame thread follows the setting from here
        ASSERT_TRUE(waitForFrames(2));
        m_bPhotographing = true;
        view->RequestPreviewCapture(3);
        ASSERT_TRUE(fs::test::waitUntil([&] { return receiver.got.size() == 1; }, kViewWait)) << c.format;
        const cv::Mat px = receiver.got[0].image.pixels();
        EXPECT_EQ(px.channels(), c.channels) << c.format;
        if (c.channels == 1) {
            cv::Mat other;
            cv::compare(px, 0, other, cv::CMP_NE);
            cv::Mat notWhite;
            cv::compare(px, 255, notWhite, cv::CMP_NE);
            const int between = cv::countNonZero(other & notWhite);
            if (c.twoLevels)
                EXPECT_EQ(between, 0) << "black and white only";
            else
                EXPECT_GT(between, px.total() / 2) << "grey levels";
        }
        received();
    }
}

TEST_F(CameraViewTest, FocusEventsAndThePageTurnCopy) {
    const int sim = SimulatedCameras::plug(testCamera(0x0103));  // type 3: focus by events 10 and 50
    open();
    ASSERT_TRUE(waitForFrames());
    EXPECT_EQ(view->m_nDevType, 3);
    SimulatedCameras::sendFrameEvent(sim, 50);
    ASSERT_TRUE(fs::test::waitUntil([&] { return !view->IsAutoFocus(); }, kViewWait));
    SimulatedCameras::sendFrameEvent(sim, 10);
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->IsAutoFocus(); }, kViewWait));

    // While the page-turn detection runs, and no capture does, it is handed every frame.
    view->StartAutoPage();
    long offered = view->m_autoPage.FramesOffered();
    ASSERT_TRUE(waitForFrames(2));
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->m_autoPage.FramesOffered() >= offered + 2; }, kViewWait));
    view->m_bCapturing = 1;
    ASSERT_TRUE(waitForFrames(1));  // a frame on its way when the flag was set may still come
    offered = view->m_autoPage.FramesOffered();
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_EQ(view->m_autoPage.FramesOffered(), offered);
    view->m_bCapturing = 0;
    view->StopAutoPage();
    EXPECT_FALSE(view->m_autoPage.IsRunning());
    EXPECT_EQ(g_bAutoPageOn, 0);
}

TEST_F(CameraViewTest, RecordsAndTellsWhereTheVideoIs) {
    QTemporaryDir dir;
    std::vector<QString> opened;
    const fs::FileOpener previous = fs::setFileOpener([&](const QString& path) {
        opened.push_back(path);
        return true;
    });
    SimulatedCameras::plug(testCamera());
    open();
    ASSERT_TRUE(waitForFrames());
    ASSERT_NE(view->GetVideoCapHandle(), 0);
    CSettingValues& s = CameraViewTestAccess::settings(*view);
    s.m_strVideoRecord_SavePath = dir.path();
    s.m_strVideoRecord_Format = "avi";
    s.m_strVideoRecord_Size = "480P";
    s.m_strVideoRecord_FrameRate = "10";
    s.m_strVideoRecord_CompressionRatio = "4";
    ASSERT_TRUE(view->StartRecordVideo());
    EXPECT_TRUE(view->m_strVideoFile.startsWith(dir.path()));
    ASSERT_TRUE(waitForFrames(6));
    view->StopRecordVideo();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(QFileInfo(view->m_strVideoFile).size() > 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], view->m_strVideoFile);
    // A second stop has nothing to stop: the failure is told.
    view->StopRecordVideo();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(opened.size(), 1u);
    // A format the recorder does not write: the start fails with a message.
    s.m_strVideoRecord_Format = "mkv";
    EXPECT_FALSE(view->StartRecordVideo());
    EXPECT_EQ(asked.size(), 3u);
    fs::setFileOpener(previous);
}

TEST_F(CameraViewTest, TheLiveOutlineFollowsTheDocumentsOnTheGlass) {
    const int sim = SimulatedCameras::plug(testCamera());
    SimulatedCameras::setScene(sim, fs::scene::makeGlass(fs::scene::defaultGlass(5, 2)));
    open(QSize(640, 480));
    view->SetLiveDeskew(2);
    ASSERT_TRUE(fs::test::waitUntil([&] { return view->Stats().outlines >= 2; }, kViewWait));
    ASSERT_TRUE(waitForFrames(2));
    const auto redPixels = [&] {
        const QImage shot = view->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red;
    };
    // The red outline lies on the picture where the documents are.
    EXPECT_GT(redPixels(), 400) << "outline pixels";
    view->SetLiveDeskew(0);
    view->repaint();
    EXPECT_LT(redPixels(), 20);
}

TEST_F(CameraViewTest, TheStampOverlayMovesButDoesNotResizeByHandles) {
    SimulatedCameras::plug(testCamera());
    open(QSize(640, 480));
    ASSERT_TRUE(waitForFrames());
    QImage stamp(80, 40, QImage::Format_RGB32);
    stamp.fill(Qt::blue);
    view->SetStampPicture(stamp, 100);
    view->SetStampRect({100, 100, 180, 140});
    view->repaint();
    EXPECT_EQ(view->m_trackerStamp.GetFrameRect(), (fs::WinRect{100, 100, 180, 140}));
    // Dragged from inside: it moves.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(140, 120));
    QTest::mouseMove(view.get(), QPoint(160, 150));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 150));
    EXPECT_EQ(view->m_trackerStamp.GetFrameRect(), (fs::WinRect{120, 130, 200, 170}));
    // By a corner handle: nothing changes.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(199, 169));
    QTest::mouseMove(view.get(), QPoint(260, 220));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 220));
    EXPECT_EQ(view->m_trackerStamp.GetFrameRect(), (fs::WinRect{120, 130, 200, 170}));
    view->ResetStampTracker();
    EXPECT_EQ(view->m_trackerStamp.GetFrameRect(), (fs::WinRect{100, 100, 180, 140}));
}

namespace {

// A picture whose colour tells where it lies: blue grows to the right, green downwards.
class WhereScene : public fs::scene::Scene {
public:
    fs::scene::Rendered render(QSize size, int, uint64_t) const override {
        fs::scene::Rendered r;
        r.image.create(size.height(), size.width(), CV_8UC3);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                r.image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / (size.width() - 1)),
                                                        static_cast<uchar>(y * 255 / (size.height() - 1)), 128);
        return r;
    }
};

}  // namespace

// What the view shows is the frame where the show rectangle puts it: fitted, zoomed about the
// cursor, panned, and in the moment after a zoom before the next frame has come; grey around it.
TEST_F(CameraViewTest, ThePictureShownIsTheFrameWhereTheShowRectanglePutsIt) {
    SimCameraConfig c = testCamera();
    c.scene = std::make_shared<WhereScene>();
    c.fps = 15;
    SimulatedCameras::plug(c);
    open(QSize(400, 400));  // 640 x 480 fitted at 400 x 300, grey above and below
    ASSERT_TRUE(waitForFrames());
    std::vector<std::string> wrong;
    // The colour at view point p against the frame point the show rectangle maps it to.
    // The zoom badge, shown for a while after a zoom, in the middle.
    const QRect badge(135, 180, 130, 42);
    const auto look = [&](const char* when, int tolerance, bool exact = true) {
        const QImage shown = view->grab().toImage();
        const fs::WinRect v = view->VideoShowRect();
        for (int y = 5; y < 400; y += 45)
            for (int x = 5; x < 400; x += 45) {
                if (view->m_bShowZoomPercent && badge.contains(x, y))
                    continue;
                const QColor got = shown.pixelColor(x, y);
                const bool inside = x >= v.left && x < v.right && y >= v.top && y < v.bottom;
                bool ok;
                if (!inside) {
                    ok = got == QColor(70, 70, 70);
                } else {
                    const double fx = (x - v.left + 0.5) * 640.0 / v.Width();
                    const double fy = (y - v.top + 0.5) * 480.0 / v.Height();
                    ok = std::abs(got.blue() - fx * 255 / 639) <= tolerance &&
                         std::abs(got.green() - fy * 255 / 479) <= tolerance;
                }
                // Until the next frame a moved picture may leave a strip at the edge grey.
                if (!ok && !(exact || got == QColor(70, 70, 70)))
                    wrong.push_back(std::string(when) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    };
    look("fitted", 6);
    // Two wheel steps in about (300, 120), then the picture before and after the next frame.
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel(QPointF(300, 120), view->mapToGlobal(QPointF(300, 120)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &wheel);
    }
    look("just zoomed", 8, false);
    ASSERT_TRUE(waitForFrames());
    look("zoomed", 6);
    // Dragged left and up.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(view.get(), QPoint(250, 280));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 280));
    look("just panned", 8, false);
    ASSERT_TRUE(waitForFrames());
    look("panned", 6);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " points wrong, first " << wrong.front();
}

// A view much smaller than the frame gets its frames decoded reduced, as large as it still needs
// them; the geometry, the captures and everything else that needs the whole frame still get it.
TEST_F(CameraViewTest, ASmallViewIsFedReducedFramesAndCapturesStayWhole) {
    SimCameraConfig c = testCamera();
    c.mjpegSizes = {{1600, 1200}, {1440, 1080}, {1400, 1050}, {1360, 1020}, {1320, 990}, {1280, 960}};
    SimulatedCameras::plug(c);
    open(QSize(300, 225));  // 1280 x 960 shown at 300 x 225: a quarter still covers it
    ASSERT_TRUE(waitForFrames());
    const auto reducedGrows = [&] {
        const long before = view->Stats().reduced;
        return fs::test::waitUntil([&] { return view->Stats().reduced > before + 2; }, kViewWait);
    };
    const auto reducedStops = [&] {
        // A frame decoded before the change may still come; after that none is reduced.
        EXPECT_TRUE(waitForFrames(3));
        const long before = view->Stats().reduced;
        EXPECT_TRUE(waitForFrames(5));
        return view->Stats().reduced == before;
    };
    ASSERT_TRUE(reducedGrows());
    EXPECT_EQ(Access::shownFrame(*view), QSize(1280, 960)) << "the geometry keeps the frame's size";
    EXPECT_EQ(Access::geometry(*view).FrameWidth(), 1280);
    EXPECT_EQ(view->VideoShowRect(), (fs::WinRect{0, 0, 300, 225}));

    // A preview-frame capture takes a whole frame, then the view goes back to reduced frames.
    view->RequestPreviewCapture(CDlg_Camera::AddMode_Append);
    ASSERT_TRUE(fs::test::waitUntil([&] { return receiver.got.size() == 1; }, kViewWait));
    EXPECT_EQ(receiver.got[0].image.size(), QSize(1280, 960));
    received();
    ASSERT_TRUE(reducedGrows());

    // Zoomed in four steps (622 x 466 shown): half the frame still covers it.
    for (int i = 0; i < 4; ++i)
        view->ZoomIn();
    ASSERT_TRUE(reducedGrows());
    view->ZoomOut();
    view->ZoomOut();
    view->ZoomOut();
    view->ZoomOut();

    // The live outline searches whole frames.
    view->SetLiveDeskew(1);
    EXPECT_TRUE(reducedStops());
    view->SetLiveDeskew(0);
    ASSERT_TRUE(reducedGrows());

    // So does the black-and-white preview, whose threshold works on the frame's pixels.
    Access::settings(*view).m_strOutputImageFormat = "0";
    view->ResumeShow();  // takes up the settings
    EXPECT_TRUE(reducedStops());
    Access::settings(*view).m_strOutputImageFormat = "2";
    view->ResumeShow();
    ASSERT_TRUE(reducedGrows());

    // And a view as large as the frame.
    fs::MoveWindow(*view, QRect(0, 0, 1280, 960));
    EXPECT_TRUE(reducedStops());
}

// Panning follows the left button: a drag pans a zoomed picture (or moves the stamp when it
// starts on it), a picture that fits the view stays put, and a move with no button held never
// pans, also after a rectangle has been drawn in selection-frame mode.
TEST_F(CameraViewTest, ADragPansAZoomedPictureAndAMoveWithoutAButtonNever) {
    SimulatedCameras::plug(testCamera());
    open(QSize(400, 300));
    ASSERT_TRUE(waitForFrames());
    const fs::WinRect fitted{0, 0, 400, 300};
    ASSERT_EQ(view->VideoShowRect(), fitted);
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view.get(), (from + to) / 2);
        QTest::mouseMove(view.get(), to);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, to);
    };
    const auto wander = [&] {
        for (const QPoint p : {QPoint(120, 100), QPoint(260, 220), QPoint(90, 60)})
            QTest::mouseMove(view.get(), p);
    };

    // At factor 1 the picture fits: a drag leaves it where it is.
    drag({200, 150}, {260, 190});
    EXPECT_EQ(view->VideoShowRect(), fitted);

    // One wheel step in about the centre: 480 x 360 about (200, 150).
    QWheelEvent wheel(QPointF(200, 150), view->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    const fs::WinRect zoomed{-40, -30, 440, 330};
    ASSERT_EQ(view->VideoShowRect(), zoomed);

    struct Drag {
        QPoint from, to;
        fs::WinRect show;  // afterwards
    };
    const Drag drags[] = {
        {{200, 150}, {220, 160}, {-20, -20, 460, 340}},  // right and down
        {{200, 150}, {150, 120}, {-70, -50, 410, 310}},  // left and up
        {{200, 150}, {100, 150}, {-80, -50, 400, 310}},  // no gap opens at the right edge
    };
    for (const Drag& d : drags) {
        drag(d.from, d.to);
        EXPECT_EQ(view->VideoShowRect(), d.show) << d.to.x() << "," << d.to.y();
        wander();
        EXPECT_EQ(view->VideoShowRect(), d.show) << "moved with no button held";
    }

    // A rectangle drawn in selection-frame mode takes its picture; the mouse then moves with no
    // button held and the picture stays.
    int scans = 0;
    view->m_fnScanCommand = [&] { ++scans; };
    const fs::WinRect before = view->VideoShowRect();
    view->ToggleSelFrameMode();
    drag({120, 100}, {260, 220});
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(view->VideoShowRect(), before) << "drawing the rectangle does not pan";
    wander();
    EXPECT_EQ(view->VideoShowRect(), before) << "moved with no button held";
    view->ToggleSelFrameMode();

    // With the stamp shown: a drag on the stamp moves it, elsewhere it pans.
    QImage stamp(80, 40, QImage::Format_RGB32);
    stamp.fill(Qt::blue);
    view->SetStampPicture(stamp, 100);
    view->SetStampRect({100, 100, 180, 140});
    view->repaint();
    drag({140, 120}, {150, 130});
    EXPECT_EQ(view->m_trackerStamp.GetFrameRect(), (fs::WinRect{110, 110, 190, 150}));
    EXPECT_EQ(view->VideoShowRect(), before);
    drag({300, 250}, {320, 260});
    EXPECT_EQ(view->VideoShowRect(), (fs::WinRect{before.left + 20, before.top + 10, before.right + 20, before.bottom + 10}));
    EXPECT_EQ(view->m_trackerStamp.GetFrameRect(), (fs::WinRect{110, 110, 190, 150}));
}

// ---- in the main window ----

namespace {

class MainWindowCamera : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
        fs::setMessageBoxResponder([](const fs::MessageBoxRequest&) { return fs::IDOK; });
    }
    void TearDown() override {
        dlg.reset();
        fs::setMainWnd(nullptr);
        fs::setMessageBoxResponder({});
        fs::CPaths::setInstance(saved);
        zqUninitDevs();
        SimulatedCameras::unplugAll();
    }
    void start() {
        dlg = std::make_unique<CVorlenDlg>();
        dlg->m_fnWorkArea = [] { return QRect(0, 0, 1280, 800); };
        fs::setMainWnd(dlg.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
        dlg->m_dlgCamera.m_fnSleep = [](std::chrono::milliseconds) {};
    }
    // What the receiver of a capture does once it has the picture.
    void received() {
        dlg->m_dlgCamera.m_bCapturing = 0;
        dlg->m_dlgScanOperator.SetBtnScanState(false);
    }
    QTemporaryDir home;
    fs::CPaths saved = fs::CPaths::instance();
    std::unique_ptr<CVorlenDlg> dlg;
};

// Keeps the messages posted to an object; with keep, they stop there (the page list files no
// capture the test looks at).
class Spy : public QObject {
public:
    explicit Spy(QObject* target, bool keep = false) : m_keep(keep) { target->installEventFilter(this); }
    std::vector<fs::Message> got;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (const fs::Message* m = fs::messageOf(e)) {
            got.push_back(*m);
            return m_keep;
        }
        return false;
    }

private:
    bool m_keep;
};

}  // namespace

TEST_F(MainWindowCamera, StartsWithTheLivePictureAndPostsToThePanels) {
    const int sim = SimulatedCameras::plug(testCamera());
    start();
    CDlg_Camera& cam = dlg->m_dlgCamera;
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.IsDevOpened() && cam.Stats().shown >= 3; }, kViewWait));
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);

    Spy pageList(&dlg->m_dlgFileList, true);
    Spy toolBar(&dlg->m_dlgScanOperator);
    // A still with the capture settings' add mode goes to the page list.
    dlg->m_dlgCameraSetting.m_nAddMode = 0;
    dlg->m_dlgScanOperator.SetBtnScanState(true);
    cam.TakePicture();
    ASSERT_TRUE(fs::test::waitUntil([&] { return pageList.got.size() == 1; }, kViewWait));
    EXPECT_EQ(pageList.got[0].msg, fs::WM_ScanInsertFrontImage);
    // The still index of a new Config.xml (0): the camera's largest still.
    EXPECT_EQ(pageList.got[0].payload.value<fs::CapturedImage>().size(), QSize(1200, 900));
    EXPECT_EQ(cam.m_pBitmapStill.size(), QSize(1200, 900));
    EXPECT_TRUE(cam.m_bSkipFrame) << "no frames while the still is processed";
    received();
    EXPECT_FALSE(cam.m_bSkipFrame);
    dlg->m_dlgScanOperator.SetBtnScanState(true);
    // Image merge goes to the capture tool bar.
    dlg->m_dlgCameraSetting.m_nAddMode = 5;
    cam.TakePicture();
    ASSERT_TRUE(fs::test::waitUntil([&] { return toolBar.got.size() == 1; }, kViewWait));
    EXPECT_EQ(toolBar.got[0].msg, fs::WM_ImageMergeCapture);
    received();

    // The camera's still button asks the main window for a picture (kept here: the library has no
    // book, and the scan command would ask for one).
    Spy main(dlg.get(), true);
    SimulatedCameras::pressStillButton(sim);
    ASSERT_TRUE(fs::test::waitUntil([&] {
        return std::any_of(main.got.begin(), main.got.end(),
                           [](const fs::Message& m) { return m.msg == fs::WM_TakePictureFromDevice; });
    }, kViewWait));
    // Not while a capture is being taken.
    main.got.clear();
    m_bPhotographing = true;
    SimulatedCameras::pressStillButton(sim);
    // The press is seen with the next frame; a few frames later nothing has come.
    const long shown = cam.Stats().shown;
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.Stats().shown > shown + 3; }, kViewWait));
    EXPECT_TRUE(main.got.empty());
    m_bPhotographing = false;

    // Zoom through the main window's slider strip and back.
    cam.ZoomIn();
    EXPECT_EQ(dlg->m_dlgCameraScale.m_slider.value(), 1);
    dlg->m_dlgCameraScale.m_slider.setValue(4);
    EXPECT_NEAR(cam.ZoomFactor(), 1.2 * 1.2 * 1.2 * 1.2, 1e-9);
    EXPECT_EQ(cam.m_bShowZoomPercent, 1);
}

TEST_F(MainWindowCamera, AChangedResolutionRestartsThePreviewAndEnablesCapturing) {
    SimulatedCameras::plug(testCamera(0x0102));  // a preview-frame model: P = R
    start();
    CDlg_Camera& cam = dlg->m_dlgCamera;
    dlg->m_config.m_settings.m_strResolutionIndex = "0";
    ASSERT_TRUE(fs::test::waitUntil([&] { return cam.IsDevOpened(); }, kViewWait));
    fs::PostMessage(&cam, fs::WM_RestartCamera);
    ASSERT_TRUE(fs::test::waitUntil([&] { return Access::shownFrame(cam) == QSize(800, 600); }, kViewWait));

    // The options dialog chose another size: capturing waits for the first frame of it.
    dlg->m_config.m_settings.m_strResolutionIndex = "3";
    dlg->m_bResolutionChanged = 1;
    dlg->m_dlgScanOperator.SetBtnScanState(true);
    fs::PostMessage(&cam, fs::WM_RestartCamera);
    ASSERT_TRUE(fs::test::waitUntil([&] { return Access::shownFrame(cam) == QSize(672, 504); }, kViewWait));
    ASSERT_TRUE(fs::test::waitUntil([&] { return !m_bPhotographing && !dlg->m_bResolutionChanged; }, kViewWait));

    // The close joins the view's threads with the other workers.
    dlg->OnClose();
    EXPECT_TRUE(cam.m_vecDev.empty());
}
