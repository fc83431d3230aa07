// The main window and the keys: both control panels start with the window, their keys arrive as
// the window's messages, the messages are dropped in the views that refuse them, a panel that
// cannot be opened for lack of rights is told once, and closing stops and joins the readers
// before any other worker.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "library/Dlg_CreateBookNode.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/zq/HidPanel.h"
#include "platform/zq/Log.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using fs::zq::SimulatedCameras;

bool waitFor(const std::function<bool()>& pred) { return fs::test::waitUntil(pred); }

class DevCtrlPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
        fs::zq::setLogFile(home.filePath(QStringLiteral("zq.log")));
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return fs::IDOK;
        });
        devices = std::make_unique<fs::test::SimulatedDevicesOnly>();
        // A finished recording is offered for opening: nothing reaches the desktop.
        previousOpener = fs::setFileOpener([](const QString&) { return true; });
    }
    void TearDown() override {
        dlg.reset();
        fs::setMainWnd(nullptr);
        devices.reset();
        fs::zq::setLogFile({});
        fs::setMessageBoxResponder({});
        fs::setFileOpener(previousOpener);
        fs::CPaths::setInstance(saved);
    }

    // The window as the application starts it, with the camera that the imaging library has
    // found (the first present one) open in its camera view, and the log on.
    void start(bool withCamera = true) {
        dlg = std::make_unique<CVorlenDlg>();
        dlg->m_fnWorkArea = [] { return QRect(0, 0, 1600, 900); };
        const QString documents = home.filePath(QStringLiteral("Documents"));
        dlg->m_config.SetDocumentsFolderSource([documents] { return documents; });
        if (withCamera) {
            ASSERT_EQ(zqInitDevs(nullptr, nullptr), 0);
            const int dev = zqCreateDevice(ZQ_DEVKIND_CAMERA, 0);
            ASSERT_NE(dev, 0);
            dlg->m_dlgCamera.m_vecDev = {dev};
        }
        CDevCtrlPanel::Timing hid;
        hid.find = 10ms;
        hid.read = 10ms;
        dlg->m_devCtrlPanel.SetTiming(hid);
        CDevCtrlPanel_QX10P::Timing xu;
        xu.cameraWait = xu.slowPoll = xu.reopen = 5ms;
        xu.poll = 2ms;
        xu.lightOff = xu.afterKey = 1ms;
        dlg->m_devCtrlPanelQX10P.SetTiming(xu);
        fs::setMainWnd(dlg.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->m_log.SetEnable(true);
        dlg->m_log.SetLogFile(home.filePath(QStringLiteral("tavro.log")));
        dlg->show();
        QCoreApplication::processEvents();
    }

    // Lines of the program log that hold the text.
    int logged(const QString& text) const {
        QFile f(home.filePath(QStringLiteral("tavro.log")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(QString::fromUtf8(f.readAll()).count(text));
    }
    bool loggedOnce(const QString& text) const {
        return waitFor([&] { return logged(text) >= 1; }) && logged(text) == 1;
    }

    QTemporaryDir home;
    fs::CPaths saved = fs::CPaths::instance();
    std::unique_ptr<fs::test::SimulatedDevicesOnly> devices;
    std::unique_ptr<CVorlenDlg> dlg;
    std::vector<fs::MessageBoxRequest> asked;
    fs::FileOpener previousOpener;
};

const QString kPicture = QStringLiteral("(CVorlenDlg::OnTakePictureFromDevice) received");
const QString kStill = QStringLiteral("(CVorlenDlg::OnCameraTakePicture) received");
const QString kStart = QStringLiteral("(CVorlenDlg::OnStartVideoRecord) received");
const QString kStop = QStringLiteral("(CVorlenDlg::OnStopVideoRecord) received");
const QString kZoomIn = QStringLiteral("(CVorlenDlg::OnCameraZoomIn) received");
const QString kZoomOut = QStringLiteral("(CVorlenDlg::OnCameraZoomOut) received");

TEST_F(DevCtrlPanelsTest, KeysOfTheHidPanelReachTheMainWindow) {
    const int panel = fs::hid::plugSimulatedPanel();
    SimulatedCameras::plug();
    start();
    ASSERT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    ASSERT_TRUE(waitFor([&] { return dlg->m_devCtrlPanel.IsOpen(); }));
    // The picture key asks for a book first; the user cancels.
    dlg->m_bAskOutputDir = 0;
    const auto wizard = fs::test::WhenModal::on<CDlg_CreateBookNode>(
        [](CDlg_CreateBookNode& w) { w.m_btnCancel.click(); });

    const std::pair<int, const QString*> keys[] = {{2, &kPicture}, {8, &kZoomIn}, {9, &kZoomOut}, {1, &kStart}};
    for (const auto& [code, line] : keys) {
        fs::hid::pressPanelKey(panel, 1, code);
        EXPECT_TRUE(loggedOnce(*line)) << code;
    }
    EXPECT_TRUE(wizard->acted()) << "the picture key asked for a book";
    // The colour key changes the output colour mode in the settings.
    dlg->m_config.SetOutputImageFormat(2);
    for (int expected : {1, 0, 2}) {
        fs::hid::pressPanelKey(panel, 1, 24);
        EXPECT_TRUE(waitFor([&] { return dlg->m_config.GetOutputImageFormat() == expected; })) << expected;
    }
    EXPECT_EQ(logged(kStill), 0);
    EXPECT_EQ(logged(kStop), 0);
}

TEST_F(DevCtrlPanelsTest, KeysOfTheCameraReachTheMainWindow) {
    const int cam = SimulatedCameras::plug();
    start();
    ASSERT_TRUE(dlg->m_devCtrlPanelQX10P.IsRunning());
    const std::pair<int, const QString*> keys[] = {{16, &kZoomIn}, {32, &kZoomOut}, {2, &kStart}, {2, &kStop}};
    for (const auto& [value, line] : keys) {
        SimulatedCameras::pressExtensionKey(cam, value);
        EXPECT_TRUE(loggedOnce(*line)) << value;
    }
    // The picture key asks for a book first: the user creates one.
    dlg->m_bAskOutputDir = 0;
    const auto wizard = fs::test::WhenModal::on<CDlg_CreateBookNode>(
        [](CDlg_CreateBookNode& w) { w.m_btnCreate.click(); });
    SimulatedCameras::pressExtensionKey(cam, 6);
    // A camera of device type 1 takes its own picture; the others are asked through the view.
    EXPECT_TRUE(loggedOnce(dlg->m_dlgCamera.m_nDevType == 1 ? kPicture : kStill));
    EXPECT_TRUE(wizard->acted());
    ASSERT_TRUE(dlg->m_dlgTree.GetSelectedNode());
}

struct ViewCase {
    const char* name;
    std::function<void(CVorlenDlg&)> enter;
    std::vector<const QString*> received;
};

const ViewCase kViews[] = {
    {"camera_view", [](CVorlenDlg&) {}, {&kPicture, &kStill, &kStart, &kStop, &kZoomIn, &kZoomOut}},
    {"browse_view", [](CVorlenDlg& d) { d.OnCommand(CVorlenDlg::IDC_MAINHOME); }, {}},
    {"recording", [](CVorlenDlg& d) { d.m_nViewMode = ViewMode_VideoRecord; }, {&kPicture, &kStart, &kStop}},
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class DeviceMessageTest : public DevCtrlPanelsTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(DeviceMessageTest, IsHandledOrDroppedByTheView) {
    start(false);
    GetParam().enter(*dlg);
    for (unsigned msg : {fs::WM_TakePictureFromDevice, fs::WM_CameraTakePicture, fs::WM_StartVideoRecord,
                         fs::WM_StopVideoRecord, fs::WM_CameraZoomIn, fs::WM_CameraZoomOut})
        EXPECT_EQ(fs::SendMessage(dlg.get(), msg), 0);
    for (const QString* line : {&kPicture, &kStill, &kStart, &kStop, &kZoomIn, &kZoomOut}) {
        const auto& r = GetParam().received;
        const int expected = std::find(r.begin(), r.end(), line) != r.end() ? 1 : 0;
        EXPECT_EQ(logged(*line), expected) << qPrintable(*line);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, DeviceMessageTest, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevCtrlPanelsTest, APanelWithoutRightsIsToldOnce) {
    int panel = fs::hid::plugSimulatedPanel();
    fs::hid::setSimulatedPanelAccess(panel, false);
    // The panel is looked for while a camera is open.
    SimulatedCameras::plug();
    start(true);
    const QString hint = QStringLiteral("scripts/install-udev-rule.sh");
    ASSERT_TRUE(waitFor([&] { return asked.size() == 1; }));
    EXPECT_TRUE(asked[0].text.contains(hint));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("04d8:003f")));
    EXPECT_EQ(logged(hint), 1);

    // Plugged in again, still without rights: logged again, not asked again.
    fs::hid::unplugSimulatedPanel(panel);
    panel = fs::hid::plugSimulatedPanel();
    fs::hid::setSimulatedPanelAccess(panel, false);
    ASSERT_TRUE(waitFor([&] { return logged(hint) == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(dlg->m_devCtrlPanel.IsOpen());
}

TEST_F(DevCtrlPanelsTest, ClosingStopsAndJoinsTheReadersBeforeTheOtherWorkers) {
    fs::hid::plugSimulatedPanel();
    SimulatedCameras::plug();
    start();
    ASSERT_TRUE(waitFor([&] { return dlg->m_devCtrlPanel.IsOpen(); }));
    // The camera view starts them again when it opens a camera: still one reader of each.
    dlg->StartDevCtrlPanels();
    const auto names = dlg->m_workers.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("control panels")), 1);
    ASSERT_TRUE(dlg->m_devCtrlPanel.IsRunning());
    ASSERT_TRUE(dlg->m_devCtrlPanelQX10P.IsRunning());

    // A worker that starts later (page-turn detection) is stopped after the readers.
    bool readersRanAtItsStop = true;
    dlg->m_workers.Add(QStringLiteral("page turn"), [&] {
        readersRanAtItsStop = dlg->m_devCtrlPanel.IsRunning() || dlg->m_devCtrlPanelQX10P.IsRunning();
    });
    dlg->close();
    EXPECT_FALSE(readersRanAtItsStop);
    EXPECT_FALSE(dlg->m_devCtrlPanel.IsRunning());
    EXPECT_FALSE(dlg->m_devCtrlPanelQX10P.IsRunning());
    EXPECT_FALSE(dlg->m_devCtrlPanel.IsOpen());
    EXPECT_EQ(dlg->m_workers.Count(), 0u);
    // After the close nothing starts them again.
    dlg->StartDevCtrlPanels();
    EXPECT_FALSE(dlg->m_devCtrlPanel.IsRunning());
}

TEST_F(DevCtrlPanelsTest, ClosingWhileAKeyWaitsForTheWindowOpensNoDialog) {
    const int cam = SimulatedCameras::plug();
    start();
    ASSERT_TRUE(dlg->m_devCtrlPanelQX10P.IsRunning());
    dlg->m_bAskOutputDir = 0;
    const auto wizard = fs::test::WhenModal::on<CDlg_CreateBookNode>(
        [](CDlg_CreateBookNode& w) { w.m_btnCancel.click(); });

    // The picture key is read, and its reader waits for the GUI thread, which is busy closing.
    SimulatedCameras::pressExtensionKey(cam, 6);
    QFile zqLog(home.filePath(QStringLiteral("zq.log")));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool read = false;
    while (!read && std::chrono::steady_clock::now() < deadline) {
        if (zqLog.open(QIODevice::ReadOnly)) {
            read = zqLog.readAll().contains("(CDevCtrlPanel_QX10P::KeyValue) key value:6");
            zqLog.close();
        }
        if (!read)
            std::this_thread::sleep_for(1ms);  // no events handled: the reader stays waiting
    }
    ASSERT_TRUE(read);
    dlg->close();

    EXPECT_FALSE(wizard->acted()) << "no book question while the window closes";
    EXPECT_FALSE(dlg->m_devCtrlPanelQX10P.IsRunning());
    EXPECT_EQ(logged(kPicture), 0);
}

}  // namespace
