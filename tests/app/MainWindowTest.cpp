// The main window: start-up order and state, the close button in every view, the scan command's
// book check, the tree panel around the views, maximise and restore, and the shut-down (workers
// joined, Config.xml written when the window object goes).

#include "app/Dlg_Splash.h"
#include "app/MainLayout.h"
#include "app/MainWnd.h"
#include "app/VorlenApp.h"
#include "app/VorlenDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/SingleInstance.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_SetOutputDir.h"
#include "platform/OnGui.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"
#include "ui/SkinImage.h"

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller that
// compares contents has to check first that the result is not empty. ShutdownTest does so before
// it relies on its snapshot.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The windows whose visibility the views decide.
enum class W {
    Camera,
    CameraSetting,
    CameraScale,
    ScanOperator,
    PageView,
    Tree,
    PageList,
    BatchStrip,
    AutoScanStrip,
    MainHome,
    Status,
    StartScan,
    TreeSwitch,
};

// This map is also the list expectShown() walks, so an enumerator of W without an entry here would
// go unchecked. A new window needs an enumerator, a name here and a case in windowOf().
const std::map<W, const char*> kNames = {
    {W::Camera, "camera view"},        {W::CameraSetting, "capture settings"},
    {W::CameraScale, "zoom strip"},    {W::ScanOperator, "capture tool bar"},
    {W::PageView, "page view"},        {W::Tree, "tree panel"},
    {W::PageList, "page list"},        {W::BatchStrip, "batch strip"},
    {W::AutoScanStrip, "auto-scan strip"}, {W::MainHome, "main-page button"},
    {W::Status, "main-page label"},    {W::StartScan, "scan button"},
    {W::TreeSwitch, "tree switch"},
};

// Ties an enumerator to the member widget of one given window. The sets of W can therefore be
// constants shared by the tests, while the widgets belong to a dialog made anew for each start.
QWidget& windowOf(CVorlenDlg& d, W w) {
    switch (w) {
    case W::Camera: return d.m_dlgCamera;
    case W::CameraSetting: return d.m_dlgCameraSetting;
    case W::CameraScale: return d.m_dlgCameraScale;
    case W::ScanOperator: return d.m_dlgScanOperator;
    case W::PageView: return d.m_dlgImgPreview;
    case W::Tree: return d.m_dlgTree;
    case W::PageList: return d.m_dlgFileList;
    case W::BatchStrip: return d.m_dlgBatchProcess;
    case W::AutoScanStrip: return d.m_dlgAutoScanPage;
    case W::MainHome: return d.m_btnMainHome;
    case W::Status: return d.m_stStatus;
    case W::StartScan: return d.m_btnStartScan;
    case W::TreeSwitch: return d.m_btnTreeSwitch;
    }
    // Reached just for a value that is no enumerator of W; the function has to return some
    // reference after the switch.
    return d;
}

// The windows of the set shown, every other one of the list hidden.
void expectShown(CVorlenDlg& d, const std::set<W>& shown, const std::string& where) {
    // Walks all the names rather than the expected set, so a window that shows although it should
    // not fails just as one that stays hidden does.
    for (const auto& [w, name] : kNames) {
        // isHidden() tells whether the widget itself was hidden, whatever its parents do.
        // isVisible() would also be false for a shown panel inside a window that is not on screen.
        const bool visible = !windowOf(d, w).isHidden();
        EXPECT_EQ(visible, shown.count(w) == 1) << where << ": " << name;
    }
}

// The state right after start-up: the tree is not in the set, because it is hidden until the
// browse view has been entered once. The set below holds the same windows plus the tree.
const std::set<W> kCameraView = {W::Camera,   W::CameraSetting, W::CameraScale, W::ScanOperator,
                                 W::PageList, W::MainHome,      W::Status};
// The camera view after the browse view: the tree stays there, collapsed to its 2-pixel strip.
const std::set<W> kCameraViewAfterBrowse = {W::Camera,   W::CameraSetting, W::CameraScale,
                                            W::ScanOperator, W::PageList, W::MainHome,
                                            W::Status,   W::Tree};
// The panels of the browse view while the tree holds no book. The views derived from it in
// kCloseCases expect the same set, since they change the mode without moving any panel.
const std::set<W> kBrowseViewEmptyBook = {W::PageView,   W::Tree,      W::PageList,
                                          W::BatchStrip, W::StartScan, W::TreeSwitch};

// Ticks as soon as the event loop runs, as often as the owner keeps it started.
class ImmediateTicks : public fs::TickSource {
public:
    // onStart may be empty. The counter is held by reference, so the test can read it after the
    // splash, which owns this source, is gone.
    ImmediateTicks(std::function<void()> onStart, int& ticks)
        : m_onStart(std::move(onStart)), m_nTicks(ticks) {}
    // The period is ignored. onStart runs inside Start(), before the first tick is queued, so it
    // sees the program exactly as it stands when the owner starts its clock.
    void Start(int) override {
        if (m_onStart)
            m_onStart();
        m_bActive = true;
        schedule();
    }
    // Clears the flag and leaves a queued shot in place; that shot finds the flag down and returns
    // without counting or firing.
    void Stop() override { m_bActive = false; }
    bool IsActive() const override { return m_bActive; }

private:
    void schedule() {
        // m_context is the receiver, so Qt drops a queued shot once this object is destroyed.
        // Without it the lambda could run with a dangling this.
        QTimer::singleShot(0, &m_context, [this] {
            if (!m_bActive)
                return;
            // Counted before Fire(), so the tick on which the owner stops the source is included.
            // When the fourth tick stops it, schedule() still queues a fifth shot, which returns
            // at the check above, and the count stays 4.
            ++m_nTicks;
            // The handler has to leave this object alive, because schedule() uses it again right
            // after the call.
            Fire();
            schedule();
        });
    }
    std::function<void()> m_onStart;
    int& m_nTicks;  // outlives the source
    bool m_bActive = false;
    QObject m_context;
};

// Gives each test a temporary program folder, a message box that answers by itself and a place for
// the window. The window is not made in SetUp() but in start(), so a test can first write
// Config.xml, claim the folder or choose a work area.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The paths are switched before any window exists, since start-up reads and writes
        // Config.xml in the program folder. The resources still come from the test resource
        // folder.
        fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
        // Stands in for the modal box: the request is recorded and answered at once, so no test
        // waits for a user. answer is read at the time of the question, so a test can change it
        // after start().
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        // The window goes first, while the paths still point into the temporary folder, because
        // its destruction writes Config.xml. With the paths restored earlier, that write could
        // land outside the folder.
        dlg.reset();
        fs::setMainWnd(nullptr);
        // The responder captures the fixture, so it has to be taken out before the fixture is
        // destroyed.
        fs::setMessageBoxResponder({});
        fs::CPaths::setInstance(saved);
    }

    QString configFile() const { return home.filePath(QStringLiteral("Config.xml")); }

    // The window as the application starts it, on a screen whose work area is given, shown.
    void start(const QRect& workArea = QRect(0, 0, 1920, 1040)) {
        // On a second call in the same test the assignment destroys the earlier window, which
        // writes its Config.xml at that moment, before the new window loads the file in
        // OnInitDialog().
        dlg = std::make_unique<CVorlenDlg>();
        // Has to be set before OnInitDialog(), which sizes the window to the work area. A fixed
        // rectangle makes the expected geometry independent of the screen the tests run on.
        dlg->m_fnWorkArea = [workArea] { return workArea; };
        const QString documents = home.filePath(QStringLiteral("Documents"));
        // Keeps the documents folder inside the temporary directory, so the tests do not depend on
        // the real one of the account they run under.
        dlg->m_config.SetDocumentsFolderSource([documents] { return documents; });
        // Registered before OnInitDialog(), so that code asking for the main window during
        // start-up already finds this one.
        fs::setMainWnd(dlg.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
        QCoreApplication::processEvents();
    }

    // Lets the window settle after a change of its rectangle.
    void settle(const QRect& expected) {
        // A window system may apply a move or resize some time after the call, so the geometry is
        // waited for instead of being read once. The text after it tells where the window really
        // ended up.
        EXPECT_TRUE(fs::test::waitUntil([&] { return dlg->geometry() == expected; }))
            << "window at " << dlg->geometry().x() << "," << dlg->geometry().y() << " "
            << dlg->width() << "x" << dlg->height();
        // Runs the events still queued after the move or resize, so that the child panels are
        // compared after their layout.
        QCoreApplication::processEvents();
    }

    // Declared before dlg and therefore destroyed after it: the folder still exists if the window
    // has to go with the fixture.
    QTemporaryDir home;
    // Initialised when the fixture is constructed, before SetUp() replaces the instance, so it
    // holds the paths to put back.
    fs::CPaths saved = fs::CPaths::instance();
    std::unique_ptr<CVorlenDlg> dlg;
    std::vector<fs::MessageBoxRequest> asked;
    // Cancel by default, so a question a test did not expect does not confirm anything.
    int answer = fs::IDCANCEL;
};

// ---- start-up ----

TEST_F(MainWindowTest, StartsInTheCameraViewCoveringTheWorkArea) {
    start(QRect(0, 0, 1920, 1040));
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    EXPECT_EQ(dlg->m_bBrowseMode, 0);
    expectShown(*dlg, kCameraView, "after start-up");
    for (const QWidget* side : {static_cast<QWidget*>(&dlg->m_dlgSaturationContrastSharpen),
                                static_cast<QWidget*>(&dlg->m_dlgWaterMark),
                                static_cast<QWidget*>(&dlg->m_dlgFillHole),
                                static_cast<QWidget*>(&dlg->m_dlgCropParamSetting)})
        EXPECT_TRUE(side->isHidden());

    EXPECT_EQ(dlg->geometry(), QRect(0, 0, 1920, 1040)) << "the work area exactly, not below it";
    // The restore rectangle is 1100 x 700 centred in the work area: (1920 - 1100) / 2 = 410 and
    // (1040 - 700) / 2 = 170. It is already set although the window starts maximised.
    EXPECT_EQ(dlg->m_rcRestore, QRect(410, 170, 1100, 700));
    EXPECT_EQ(dlg->m_bMaximized, 1);
    // The caption text 18 pixels right of the 36-pixel logo at x 8.
    EXPECT_EQ(dlg->m_picLogo.geometry(), QRect(8, 6, 36, 36));
    EXPECT_EQ(dlg->m_stTitle.geometry(), QRect(62, 5, 350, 38));
    // The camera view's bottom band shows no operator panel: the page tool bar is not there.
    EXPECT_EQ(dlg->m_bHideOperatorPanel, 1);
    EXPECT_TRUE(QFile::exists(configFile()));
}

TEST_F(MainWindowTest, TakesLanguageAndLogSettingFromConfigXmlBeforeTheTextsAreSet) {
    {
        // Prepares the file with a configuration object of its own, in a block that ends before
        // start(), so the window finds a finished Config.xml and no second object is working on
        // it.
        CAppConfig config;
        config.SetDocumentsFolderSource([this] { return home.filePath(QStringLiteral("Documents")); });
        config.Load(configFile());
        config.m_settings.m_strLanguageMode = QStringLiteral("中文");
        config.m_settings.m_strLog = QStringLiteral("1");
        config.m_settings.Save();
    }
    CLanguageTexts chinese;
    chinese.Load(fs::test::resourceDir() + QStringLiteral("/Language/中文.xml"));
    CLanguageTexts english;
    english.Load(fs::test::resourceDir() + QStringLiteral("/Language/English.xml"));
    // If both languages had the same text, the checks below would also pass for a window that
    // ignored the setting. The next line rules out two empty captions matching in the same way.
    ASSERT_NE(chinese.m_strTooltip_CloseDlg, english.m_strTooltip_CloseDlg);
    ASSERT_FALSE(chinese.m_strMainDialog_Caption.isEmpty());

    start();
    EXPECT_EQ(dlg->m_stTitle.m_strLabel, chinese.m_strMainDialog_Caption);
    EXPECT_EQ(dlg->m_toolTip.TextOf(&dlg->m_btnClose), chinese.m_strTooltip_CloseDlg);
    EXPECT_EQ(dlg->m_toolTip.TextOf(&dlg->m_btnStartScan),
              chinese.m_strTooltip_StartScan_AppendFile);
    EXPECT_EQ(dlg->m_stStatus.m_strLabel, chinese.m_strTooltip_MainMenu_AppendFile);
    EXPECT_TRUE(dlg->m_log.IsEnabled());
}

TEST_F(MainWindowTest, ASecondCopyEndsBeforeItLoadsConfigXmlOrShowsAnything) {
    // Plays the running copy: it holds the claim on the program folder for the whole test, so
    // InitInstance() meets a folder already taken.
    CSingleInstance first;
    ASSERT_TRUE(first.Acquire(home.path()));

    CVorlenApp app;
    bool splashMade = false;
    // The factory for the splash's clock doubles as a probe: if it is called, a splash was being
    // made. The manual source it returns would not tick by itself.
    app.m_fnSplashTicks = [&] {
        splashMade = true;
        return std::make_unique<fs::ManualTickSource>();
    };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(app.m_bSecondInstance);
    EXPECT_FALSE(splashMade);
    EXPECT_EQ(fs::mainWnd(), nullptr);
    EXPECT_FALSE(QFile::exists(configFile()));
    EXPECT_FALSE(QDir(home.filePath(QStringLiteral("KVOutput"))).exists());
}

TEST_F(MainWindowTest, TheFirstCopyShowsTheSplashThenRunsTheMainWindowUntilItCloses) {
    CVorlenApp app;
    int ticks = 0;
    int splashes = 0;
    // Starts as true, so the check after the run fails also when the splash's clock was never
    // started and the lambda never looked.
    bool configAtSplash = true;
    app.m_fnSplashTicks = [&] {
        ++splashes;
        return std::make_unique<ImmediateTicks>(
            [&] { configAtSplash = QFile::exists(configFile()); }, ticks);
    };
    // Nothing else in this test closes the main window, so Run() relies on this setting to return.
    app.m_nQuitAfterMs = 0;
    // A QPointer becomes null when its object is destroyed, but it is also null if no window was
    // ever seen. sawMain tells the two apart.
    QPointer<QWidget> seenMain;
    bool sawMain = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (fs::mainWnd()) {
            seenMain = fs::mainWnd();
            sawMain = true;
        }
    });
    // Run() blocks until the program ends, so the probe has to be started before it. With an
    // interval of 0 it fires on each pass of the event loop and catches even a short-lived window.
    probe.start(0);

    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(app.m_bSecondInstance);
    EXPECT_EQ(splashes, 1);
    EXPECT_FALSE(configAtSplash) << "the splash comes before the main window loads Config.xml";
    EXPECT_TRUE(QFile::exists(configFile()));
    EXPECT_EQ(fs::mainWnd(), nullptr);
    EXPECT_TRUE(sawMain) << "the main window ran";
    EXPECT_EQ(ticks, 4) << "the splash ends on its fourth tick";
    EXPECT_TRUE(seenMain.isNull()) << "the main window object is gone when the program ends";

    // While the first copy holds the program folder a second one is turned away.
    CSingleInstance second;
    // app is still in scope here, so its claim on the folder lasts beyond the return of Run().
    EXPECT_FALSE(second.Acquire(home.path()));
}

TEST_F(MainWindowTest, TheSplashTakesThePictureSizeAndEndsOnItsFourthTick) {
    auto ticks = std::make_unique<fs::ManualTickSource>();
    // Taken before the unique_ptr is moved away. The splash owns the source from then on, so clock
    // is usable as long as splash lives.
    fs::ManualTickSource* clock = ticks.get();
    CDlg_Splash splash(std::move(ticks));
    splash.OnInitDialog();
    splash.show();
    const QSize picture = QImageReader(CDlg_Splash::GetPicturePath()).size();
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(splash.size(), picture);
    // With 500 ms a tick, the fourth tick comes 2000 ms after the start; the manual source lets
    // the test go through that without waiting.
    EXPECT_EQ(clock->PeriodMs(), 500);

    // A plain QDialog closes on Escape and may accept on Return. The visibility checks on the
    // three ticks that follow show that neither key ended the splash early.
    QTest::keyClick(&splash, Qt::Key_Escape);
    QTest::keyClick(&splash, Qt::Key_Return);
    for (int tick = 1; tick <= 3; ++tick) {
        ASSERT_TRUE(clock->Tick());
        EXPECT_TRUE(splash.isVisible()) << "tick " << tick;
    }
    ASSERT_TRUE(clock->Tick());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.result(), QDialog::Accepted);
    EXPECT_FALSE(clock->IsActive());
}

// ---- buttons of features not built yet ----

TEST_F(MainWindowTest, ButtonsWithoutACommandAreDisabledAndAClickDoesNothing) {
    start();
    struct Button {
        const char* name;
        QAbstractButton* button;
        int id;
        bool built;
    };
    const std::vector<Button> buttons = {
        {"minimise", &dlg->m_btnMin, CVorlenDlg::IDC_MIN, true},
        {"close", &dlg->m_btnClose, CVorlenDlg::IDC_CLOSE, true},
        {"scan", &dlg->m_btnStartScan, CVorlenDlg::IDC_STARTSCAN, true},
        {"main page", &dlg->m_btnMainHome, CVorlenDlg::IDC_MAINHOME, true},
        {"tree switch", &dlg->m_btnTreeSwitch, CVorlenDlg::IDC_TREESWITCH, true},
        {"assist", &dlg->m_btnAssist, CVorlenDlg::IDC_ASSIST, true},
        {"previous page", &dlg->m_btnPrevImage, CVorlenDlg::IDC_PREVIMAGE, true},
        {"next page", &dlg->m_btnNextImage, CVorlenDlg::IDC_NEXTIMAGE, true},
        {"fit", &dlg->m_btnFitFrame, CVorlenDlg::IDC_FITFRAME, true},
        {"1:1", &dlg->m_btnSourceImageSize, CVorlenDlg::IDC_SOURCEIMAGESIZE, true},
        {"zoom in", &dlg->m_btnZoomIn, CVorlenDlg::IDC_ZOOMIN, true},
        {"zoom out", &dlg->m_btnZoomOut, CVorlenDlg::IDC_ZOOMOUT, true},
        {"source image", &dlg->m_btnSourceImage, CVorlenDlg::IDC_SOURCEIMAGE, true},
        {"options", &dlg->m_btnOption, CVorlenDlg::IDC_OPTION, true},
        {"FAQ", &dlg->m_btnFAQ, CVorlenDlg::IDC_FAQ, true},
        {"help", &dlg->m_btnHelp, CVorlenDlg::IDC_HELP, true},
        {"OCR", &dlg->m_btnOcr, CVorlenDlg::IDC_OCR, true},
        {"print", &dlg->m_btnPrint, CVorlenDlg::IDC_PRINT, true},
        {"free rotation", &dlg->m_btnRotateEx, CVorlenDlg::IDC_ROTATEEX, true},
        {"crop", &dlg->m_btnCrop, CVorlenDlg::IDC_CROP, true},
        {"curve", &dlg->m_btnCurve, CVorlenDlg::IDC_CURVE, true},
        {"pen", &dlg->m_btnPen, CVorlenDlg::IDC_PEN, true},
        {"rotate left", &dlg->m_btnRotateLeft, CVorlenDlg::IDC_ROTATELEFT, true},
        {"rotate right", &dlg->m_btnRotateRight, CVorlenDlg::IDC_ROTATERIGHT, true},
        {"delete", &dlg->m_btnDeleteImage, CVorlenDlg::IDC_DELETEIMAGE, true},
        {"edit tools", &dlg->m_btnImageProcess, CVorlenDlg::IDC_IMAGEPROCESS, true},
    };
    for (const Button& b : buttons) {
        // HasCommand() is asked by id and isEnabled() by widget, and both have to agree with the
        // same flag. A button set up from the wrong id, or left out of the command list, is thus
        // named in the failure.
        EXPECT_EQ(CVorlenDlg::HasCommand(b.id), b.built) << b.name;
        EXPECT_EQ(b.button->isEnabled(), b.built) << b.name;
        if (b.built)
            continue;
        int clicks = 0;
        QObject::connect(b.button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        b.button->setVisible(true);
        QTest::mouseClick(b.button, Qt::LeftButton);
        EXPECT_EQ(clicks, 0) << b.name;
        EXPECT_FALSE(dlg->OnCommand(b.id)) << b.name << " has no command";
    }
    EXPECT_TRUE(asked.empty());
}

// ---- the close button in every view ----

struct CloseCase {
    // Also becomes part of the test's name, so it may hold just letters, digits and underscores
    // and must be unique in the table. The same goes for the other case tables.
    const char* name;
    std::function<void(CVorlenDlg&)> enter;  // from the start-up camera view
    int answer;                              // to a question, if one comes
    const char* question;                    // the text asked, or nullptr for none
    bool ends;                               // the program ends
    int viewAfter;
    int browseAfter;
    bool stopsPageTurn;                      // page-turn detection runs until the close
    std::set<W> shown;                       // when the program goes on
};

// Takes the text from the window's own configuration, so the comparison holds in whatever language
// was loaded. An unknown word gives an empty string, which the test rejects with its isEmpty()
// check.
QString questionText(const CVorlenDlg& d, const char* which) {
    const CLanguageTexts& t = d.m_config.m_texts;
    const std::string w = which;
    if (w == "exit")
        return t.m_strMessageBox_Exit;
    if (w == "video")
        return t.m_strMessageBox_VideoRecording;
    return {};
}

// The main-page command, given from the camera view, which is where start() leaves the window.
void toBrowse(CVorlenDlg& d) { d.OnCommand(CVorlenDlg::IDC_MAINHOME); }

// Enters page-turn scanning from the camera view. Detection is then running, which the close test
// requires before it presses the button.
void toAutoScan(CVorlenDlg& d) { d.EnterAutoScan(); }

const CloseCase kCloseCases[] = {
    {"camera_cancel", [](CVorlenDlg&) {}, fs::IDCANCEL, "exit", false, ViewMode_Camera, 0, false,
     kCameraView},
    {"camera_ok", [](CVorlenDlg&) {}, fs::IDOK, "exit", true, ViewMode_Camera, 0, false, {}},
    {"browse_back_to_camera", toBrowse, fs::IDOK, nullptr, false, ViewMode_Camera, 0, false,
     kCameraViewAfterBrowse},
    {"single_page_cancel",
     [](CVorlenDlg& d) {
         // The panels are brought to the browse view by the real command, then just the mode is
         // overwritten. That is why this row still expects the browse view's windows and a browse
         // flag of 1.
         toBrowse(d);
         d.m_nViewMode = ViewMode_SinglePage;
         d.m_bSinglePageView = 1;
     },
     fs::IDCANCEL, "exit", false, ViewMode_SinglePage, 1, false, kBrowseViewEmptyBook},
    {"single_page_ok",
     [](CVorlenDlg& d) {
         // Unlike the row above, m_bSinglePageView is left alone: the exit question has to follow
         // from the view mode.
         toBrowse(d);
         d.m_nViewMode = ViewMode_SinglePage;
     },
     fs::IDOK, "exit", true, ViewMode_SinglePage, 1, false, {}},
    {"assist_back_to_browse",
     [](CVorlenDlg& d) {
         toBrowse(d);
         d.OnCommand(CVorlenDlg::IDC_ASSIST);
         d.m_nViewMode = ViewMode_Assist;
     },
     fs::IDOK, nullptr, false, ViewMode_Browse, 1, false, kBrowseViewEmptyBook},
    {"video_notice_and_browse_mode",
     [](CVorlenDlg& d) { d.m_nViewMode = ViewMode_VideoRecord; }, fs::IDOK, "video", false,
     ViewMode_Browse, 0, false, kCameraView},
    {"import_does_nothing",
     [](CVorlenDlg& d) {
         // The close command must leave this mode untouched: no question, no change of view, and
         // the window stays open.
         toBrowse(d);
         d.m_nViewMode = ViewMode_ImportFiles;
     },
     fs::IDOK, nullptr, false, ViewMode_ImportFiles, 1, false, kBrowseViewEmptyBook},
    // Page-turn scanning ends in the browse view as the main-page button leaves the camera view
    // for it: no capture tool bar, no main-page button, the batch strip.
    {"auto_scan_to_browse", toAutoScan, fs::IDOK, nullptr, false, ViewMode_Browse, 1, true,
     kBrowseViewEmptyBook},
};

// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseButtonTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseButtonTest, DoesWhatTheViewAsks) {
    const CloseCase& c = GetParam();
    start();
    c.enter(*dlg);
    // Drops whatever was asked on the way into the view, so that asked holds just what the close
    // button brings up. The answer is likewise set after enter().
    asked.clear();
    answer = c.answer;
    // Checks the starting point: without detection running beforehand, the later check that it has
    // stopped would prove nothing for the auto-scan row.
    ASSERT_EQ(dlg->m_dlgCamera.m_autoPage.IsRunning(), c.stopsPageTurn);

    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);

    if (c.question) {
        // A fatal check, because the lines below read asked[0].
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, questionText(*dlg, c.question));
        EXPECT_FALSE(asked[0].text.isEmpty());
        // The exit question offers Cancel; the recording notice does not.
        EXPECT_EQ(asked[0].showCancel, std::string(c.question) == "exit");
    } else {
        EXPECT_TRUE(asked.empty()) << asked[0].text.toStdString();
    }
    // Ending hides the window but does not destroy it, so its result and its members can still be
    // read afterwards.
    EXPECT_EQ(dlg->isHidden(), c.ends);
    // No page-turn detection is left running.
    EXPECT_FALSE(dlg->m_dlgCamera.m_autoPage.IsRunning());
    if (c.ends) {
        // The dialog ends with IDCANCEL even where the user answered the exit question with OK.
        // viewAfter, browseAfter and shown are not compared for a case that ends.
        EXPECT_EQ(dlg->result(), fs::IDCANCEL);
        return;
    }
    EXPECT_EQ(dlg->m_nViewMode, c.viewAfter);
    EXPECT_EQ(dlg->m_bBrowseMode, c.browseAfter);
    expectShown(*dlg, c.shown, c.name);
}

INSTANTIATE_TEST_SUITE_P(Views, CloseButtonTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, BrowseThenCloseThenCloseAgainAsksOnlyTheSecondTime) {
    start();
    toBrowse(*dlg);
    expectShown(*dlg, kBrowseViewEmptyBook, "browse view");
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Browse);
    EXPECT_EQ(dlg->m_bBrowseMode, 1);

    // The first close in the browse view is a step back to the camera view. The default answer,
    // Cancel, then keeps the window open at the second close, the one that asks.
    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(dlg->isHidden());
}

TEST_F(MainWindowTest, EnterAndEscapeDoNothing) {
    start();
    // QDialog would reject on Escape and could press a default button on Return; for the main
    // window either would be an unwanted way out.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isHidden());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
}

// ---- the scan command's book check ----

// How a wizard is ended: by its first button (Confirm, Create), its Cancel button or its close
// button.
enum class End { First, Cancel, Close };

// One run of the scan command from the browse view: how the two wizards are ended, and what has to
// follow. folderEnd has no effect where folderAsked is false, since the folder wizard does not
// appear then.
struct BookCase {
    const char* name;
    int askOutputDir;   // m_bAskOutputDir
    End folderEnd;
    End wizardEnd;
    bool folderAsked;
    bool goesOn;        // the scan moves to the camera panels
};

// The second row is the subtle one: closing the folder wizard does not stop the command, and the
// book wizard still comes up. Just the row in which a book is created moves on to the camera
// panels.
const BookCase kBookCases[] = {
    {"folder_then_wizard_cancelled", 1, End::First, End::Cancel, true, false},
    {"folder_closed_still_shows_wizard", 1, End::Close, End::Close, true, false},
    {"folder_set_asks_only_the_wizard", 0, End::First, End::Cancel, false, false},
    {"book_created", 0, End::First, End::First, false, true},
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

class ScanBookTest : public MainWindowTest, public ::testing::WithParamInterface<BookCase> {};

// The wizards as the user ends them, by clicking their buttons.
std::unique_ptr<fs::test::WhenModal> endFolderWizard(End end) {
    // The folder wizard has two ways out here: anything but End::First presses its close button,
    // so End::Cancel would act like End::Close. end is captured by value because the watcher
    // outlives this call.
    return fs::test::WhenModal::on<CDlg_SetOutputDir>([end](CDlg_SetOutputDir& w) {
        (end == End::First ? static_cast<QAbstractButton&>(w.m_btnConfirm) : w.m_btnClose).click();
    });
}
std::unique_ptr<fs::test::WhenModal> endBookWizard(End end) {
    return fs::test::WhenModal::on<CDlg_CreateBookNode>([end](CDlg_CreateBookNode& w) {
        // The three buttons need a common type for the conditional expression, so they are cast to
        // the base class; the last one converts by itself.
        QAbstractButton& b = end == End::First    ? static_cast<QAbstractButton&>(w.m_btnCreate)
                             : end == End::Cancel ? static_cast<QAbstractButton&>(w.m_btnCancel)
                                                  : w.m_btnClose;
        b.click();
    });
}

TEST_P(ScanBookTest, AsksForTheBookFirst) {
    const BookCase& c = GetParam();
    // No camera, and none standing in for it.
    const fs::test::SimulatedDevicesOnly noCamera;
    start();
    toBrowse(*dlg);
    // Set directly, after start-up, so the row decides whether the folder is asked for, whatever
    // the configuration holds.
    dlg->m_bAskOutputDir = static_cast<std::uint8_t>(c.askOutputDir);
    // Both watchers have to exist before the command is given and stay alive through it, because
    // OnCommand() does not return while a modal wizard is open.
    const auto folder = endFolderWizard(c.folderEnd);
    const auto wizard = endBookWizard(c.wizardEnd);
    asked.clear();

    dlg->OnCommand(CVorlenDlg::IDC_STARTSCAN);

    // The watcher is installed in each case. Where the folder must not be asked for, acted()
    // staying false shows that the wizard never came up.
    EXPECT_EQ(folder->acted(), c.folderAsked);
    EXPECT_TRUE(wizard->acted());
    EXPECT_EQ(dlg->m_bAskOutputDir, c.askOutputDir) << "only the options dialog clears it";
    if (!c.goesOn) {
        EXPECT_EQ(dlg->m_nViewMode, ViewMode_Browse);
        EXPECT_EQ(dlg->m_dlgTree.GetItemCount(), 0) << "nothing was created";
        expectShown(*dlg, kBrowseViewEmptyBook, c.name);
        return;
    }
    // No camera here: the warning, and still the camera panels with the no-device view.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, dlg->m_config.m_texts.m_strMessageBox_CameraDetect);
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    EXPECT_EQ(dlg->m_bBrowseMode, 0);
    expectShown(*dlg, kCameraViewAfterBrowse, c.name);
    // The new book is not just added to the tree but selected. The pointer is checked with a fatal
    // assertion before its type is read.
    const CBookNode* book = dlg->m_dlgTree.GetSelectedNode();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->m_nType, NodeType_Book);
}

INSTANTIATE_TEST_SUITE_P(Books, ScanBookTest, ::testing::ValuesIn(kBookCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ScanWithAnOpenCameraMovesToTheCameraViewWithoutAWarning) {
    start();
    toBrowse(*dlg);
    dlg->m_bAskOutputDir = 0;
    const auto wizard = endBookWizard(End::First);
    // An open camera: the one that has arrived, or a handle put first (an arrival after it is
    // kept in the list, so that the view stops its preview when it goes).
    if (!dlg->m_dlgCamera.IsDevOpened())
        dlg->m_dlgCamera.m_vecDev.insert(dlg->m_dlgCamera.m_vecDev.begin(), 1);
    // Starts the record anew, so that the empty check after the command speaks of the scan command
    // alone.
    asked.clear();
    dlg->OnCommand(CVorlenDlg::IDC_STARTSCAN);
    EXPECT_TRUE(wizard->acted());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    EXPECT_EQ(dlg->m_bBrowseMode, 0);
    expectShown(*dlg, kCameraViewAfterBrowse, "scan with a camera");
}

// ---- the tree panel around the views ----

TEST_F(MainWindowTest, TheTreeKeepsTheUsersChoiceAcrossTheViews) {
    start();
    // A lambda rather than a stored value, so each check reads the width the tree has at that
    // moment.
    const auto treeWidth = [this] { return dlg->m_dlgTree.width(); };
    EXPECT_EQ(treeWidth(), 2) << "the camera view collapses the tree";
    EXPECT_EQ(dlg->m_bTreeCollapsed, 0) << "collapsed by the view, not by the user";

    toBrowse(*dlg);
    EXPECT_EQ(treeWidth(), 270);
    dlg->OnCommand(CVorlenDlg::IDC_TREESWITCH);  // the user collapses it
    EXPECT_EQ(treeWidth(), 2);
    EXPECT_EQ(dlg->m_bTreeCollapsed, 1);
    // One pixel is left free between tree and page view. The tree starts at x 1: collapsed it
    // covers pixels 1 and 2, so the page view starts at 4; expanded to 270 it ends at 270, which
    // gives the 272 below.
    EXPECT_EQ(dlg->m_dlgImgPreview.geometry().left(), 4) << "the page view follows the tree";

    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);  // to the camera view
    toBrowse(*dlg);
    EXPECT_EQ(treeWidth(), 2) << "a tree the user collapsed stays collapsed";
    dlg->OnCommand(CVorlenDlg::IDC_TREESWITCH);
    EXPECT_EQ(treeWidth(), 270);
    EXPECT_EQ(dlg->m_dlgImgPreview.geometry().left(), 272);

    // The splitter: a width of 150 is not kept as the expanded width, 250 is.
    fs::MoveWindow(dlg->m_dlgTree, QRect(1, 45, 150, dlg->m_dlgTree.height()));
    EXPECT_EQ(dlg->m_nTreeWidth, 270);
    fs::MoveWindow(dlg->m_dlgTree, QRect(1, 45, 250, dlg->m_dlgTree.height()));
    EXPECT_EQ(dlg->m_nTreeWidth, 250);
    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);
    toBrowse(*dlg);
    // The camera view narrowed the tree to 2 pixels in between, and that width was not taken over
    // as the expanded one either: the user's 250 comes back.
    EXPECT_EQ(treeWidth(), 250);
}

// ---- layout for a client size ----

TEST(MainLayout, TheBatchStripLiesBetweenTheCaptionTextAndTheCaptionButtons) {
    struct Case {
        const char* name;
        // content is the width the strip's buttons need, titleRight the end of the caption's text
        // and buttonsLeft the start of the caption buttons, all in pixels of the client area.
        int client, content, titleRight, buttonsLeft;
        fs::WinRect expected;
    };
    // For 1920: 960 - 280 - 100 = 580 on the left, and 960 + 380 = 1340 mirrored on the right;
    // content of 1000 stretches that to 1580. For 1400 with content 900: 320 + 900 would pass
    // 1100, so the strip starts at 1100 - 900 = 200. For 1100 with content 700, 822 - 700 = 122
    // lies under the text, so it starts at 200 and ends at 900.
    const QSize strip(560, 30);
    const Case cases[] = {
        // 100 pixels left of centre, as wide on both sides of the centre.
        {"full screen", 1920, 700, 200, 1642, {580, 7, 1340, 45}},
        {"full screen, long texts", 1920, 1000, 200, 1642, {580, 7, 1580, 45}},
        // Moved right of the caption's text; up to the caption buttons, not under them.
        {"small window", 1100, 600, 200, 822, {200, 7, 822, 45}},
        {"small window, short caption", 1100, 580, 120, 822, {170, 7, 822, 45}},
        // Moved left so that its content ends before the caption buttons.
        {"content near the buttons", 1400, 900, 100, 1100, {200, 7, 1100, 45}},
        // Too long for the room: it starts after the caption all the same (the window drops
        // its label first).
        {"no room", 1100, 700, 200, 822, {200, 7, 900, 45}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::layout::batchPanelRect(QSize(c.client, 700), strip, c.content, c.titleRight, c.buttonsLeft),
                  c.expected)
            << c.name;
}

TEST(MainLayout, TheColourModeButtonsStayBetweenTheTreeSwitchAndTheButtonsOnTheRight) {
    struct Case {
        const char* name;
        QSize client;
        int left, right;
        int x0;  // the first button's left
    };
    const QSize button(139, 21);  // 5 x 139 + 4 x 10 = 735 pixels
    // With a right limit of 800 the row starts at 800 - 735 = 65. In the last case that would lie
    // left of the limit 300, and the left limit wins although the row then ends at 1035, beyond
    // 800.
    const Case cases[] = {
        {"full screen: centred", {1920, 1080}, 27, 1620, 602},
        {"small window: ends before the main-page label", {1100, 700}, 27, 800, 65},
        {"never left of the tree switch", {1100, 700}, 300, 800, 300},
    };
    for (const Case& c : cases) {
        const std::array<QPoint, 5> at = fs::layout::colorModeButtons(c.client, button, c.left, c.right);
        EXPECT_EQ(at[0].x(), c.x0) << c.name;
        // The pitch is one button and one gap: 139 + 10 = 149 pixels.
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(at[static_cast<std::size_t>(i)].x() - at[static_cast<std::size_t>(i - 1)].x(), 149) << c.name;
        EXPECT_EQ(at[4].y(), c.client.height() - 120 + 45 - 10) << c.name;
    }
    // The limits: 10 pixels from the tree switch, and from the first of what shows on the right;
    // without anything there, 10 pixels from the edge.
    const fs::WinRect treeSwitch{3, 632, 17, 676};
    const std::vector<fs::WinRect> assist = {{854, 621, 902, 669}, {836, 674, 960, 699}};
    const std::vector<fs::WinRect> browse = {{952, 621, 1000, 669}, {957, 669, 1045, 689}};
    EXPECT_EQ(fs::layout::colorModeLimits({1100, 700}, treeSwitch, assist).left, 27);
    EXPECT_EQ(fs::layout::colorModeLimits({1100, 700}, treeSwitch, assist).right, 826);
    EXPECT_EQ(fs::layout::colorModeLimits({1100, 700}, treeSwitch, browse).right, 942);
    EXPECT_EQ(fs::layout::colorModeLimits({1100, 700}, treeSwitch, {}).right, 1090);
}

struct LayoutCase {
    const char* name;
    QSize client;
    bool browse;
    // Expected rectangles (x, y, width, height); an empty one is not checked.
    QRect pageList, tree, camera, setting, zoom, scanOperator, switchButton, pageView, showLeft,
        showRight, batch, startScan, mainHome, status, close, faq, treeSwitch;
};

// The two sizes differ by 820 x 380. Panels at the right edge move by the full 820 (page list 810
// to 1630), the camera view grows by it (560 to 1380), and the capture tool bar moves by half (329
// to 739). The zoom strip closes the column under the camera view: 45 + 528 = 573, and 573 + 36 =
// 609, where the page list ends too.
const LayoutCase kLayoutCases[] = {
    {"camera_1100x700", {1100, 700}, false,
     /*pageList*/ {810, 45, 289, 564}, /*tree*/ {1, 45, 2, 565},
     /*camera*/ {249, 45, 560, 528}, /*setting*/ {4, 45, 245, 564}, /*zoom*/ {249, 573, 560, 36},
     /*scanOperator*/ {329, 619, 400, 70}, /*switch*/ {481, 18, 96, 26}, {}, {}, {}, {},
     /*startScan*/ {}, /*mainHome*/ {854, 621, 48, 48}, /*status*/ {810, 674, 150, 25},
     /*close*/ {1048, 0, 52, 30}, /*faq*/ {832, 5, 114, 30}, {}},
    {"browse_1100x700", {1100, 700}, true,
     /*pageList*/ {810, 45, 289, 564}, /*tree*/ {1, 45, 270, 565}, {}, {}, {}, {}, {},
     /*pageView*/ {272, 45, 537, 564}, /*showLeft*/ {753, 22, 28, 22},
     /*showRight*/ {781, 22, 28, 22}, /*batch*/ {200, 7, 622, 38},
     /*startScan*/ {952, 621, 48, 48}, {}, {}, /*close*/ {1048, 0, 52, 30},
     /*faq*/ {832, 5, 114, 30}, /*treeSwitch*/ {3, 632, 14, 44}},
    {"camera_1920x1080", {1920, 1080}, false,
     /*pageList*/ {1630, 45, 289, 944}, /*tree*/ {1, 45, 2, 945},
     /*camera*/ {249, 45, 1380, 908}, /*setting*/ {4, 45, 245, 944},
     /*zoom*/ {249, 953, 1380, 36}, /*scanOperator*/ {739, 999, 400, 70},
     /*switch*/ {891, 18, 96, 26}, {}, {}, {}, {}, {}, /*mainHome*/ {1674, 1001, 48, 48},
     /*status*/ {1630, 1054, 150, 25}, /*close*/ {1868, 0, 52, 30}, /*faq*/ {1652, 5, 114, 30},
     {}},
    {"browse_1920x1080", {1920, 1080}, true,
     /*pageList*/ {1630, 45, 289, 944}, /*tree*/ {1, 45, 270, 945}, {}, {}, {}, {}, {},
     /*pageView*/ {272, 45, 1357, 944}, /*showLeft*/ {1573, 22, 28, 22},
     /*showRight*/ {1601, 22, 28, 22}, /*batch*/ {580, 7, 760, 38},
     /*startScan*/ {1772, 1001, 48, 48}, {}, {}, /*close*/ {1868, 0, 52, 30},
     /*faq*/ {1652, 5, 114, 30}, /*treeSwitch*/ {3, 1012, 14, 44}},
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public MainWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PlacesEveryPanelForTheClientSize) {
    const LayoutCase& c = GetParam();
    // The window starts covering the work area.
    start(QRect(QPoint(0, 0), c.client));
    // The expected rectangles hold for this client size alone, so the test stops here if the
    // window did not take it.
    ASSERT_EQ(dlg->size(), c.client);
    if (c.browse)
        toBrowse(*dlg);

    const std::pair<const char*, std::pair<QRect, const QWidget*>> checks[] = {
        {"page list", {c.pageList, &dlg->m_dlgFileList}},
        {"tree", {c.tree, &dlg->m_dlgTree}},
        {"camera view", {c.camera, &dlg->m_dlgCamera}},
        {"capture settings", {c.setting, &dlg->m_dlgCameraSetting}},
        {"zoom strip", {c.zoom, &dlg->m_dlgCameraScale}},
        {"capture tool bar", {c.scanOperator, &dlg->m_dlgScanOperator}},
        {"browse/camera switch", {c.switchButton, &dlg->m_btnSwitchBrownAndCamera}},
        {"page view", {c.pageView, &dlg->m_dlgImgPreview}},
        {"show left", {c.showLeft, &dlg->m_chkShowLeft}},
        {"show right", {c.showRight, &dlg->m_chkShowRight}},
        {"batch strip", {c.batch, &dlg->m_dlgBatchProcess}},
        {"scan button", {c.startScan, &dlg->m_btnStartScan}},
        {"main-page button", {c.mainHome, &dlg->m_btnMainHome}},
        {"main-page label", {c.status, &dlg->m_stStatus}},
        {"close button", {c.close, &dlg->m_btnClose}},
        {"FAQ button", {c.faq, &dlg->m_btnFAQ}},
        {"tree switch", {c.treeSwitch, &dlg->m_btnTreeSwitch}},
    };
    for (const auto& [name, check] : checks) {
        const auto& [expected, window] = check;
        // An empty rectangle marks a window that the view in question does not place. Its geometry
        // is whatever it had before and says nothing.
        if (expected.isEmpty())
            continue;
        const QRect got = window->geometry();
        EXPECT_EQ(got, expected) << name << ": got " << got.x() << "," << got.y() << " "
                                 << got.width() << "x" << got.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The colour-mode buttons sit just above the page tool bar: no pixel of the operator panel's
// picture may show under them, at any size.
TEST_F(MainWindowTest, TheColourModeButtonsStayClearOfTheOperatorPanel) {
    for (const QSize client : {QSize(1100, 700), QSize(1920, 1080)}) {
        // The second pass replaces the first window. The work area is 2 pixels lower than the size
        // named in the failure text, so the windows are 698 and 1078 pixels high.
        start(QRect(QPoint(0, 0), client - QSize(0, 2)));
        const QImage panel = fs::loadSkinImage(fs::skinFile(u"OperatorPanel\\OperatorPanel.png"));
        ASSERT_FALSE(panel.isNull());
        toBrowse(*dlg);
        const QRect at = dlg->GetOperatorPanelRect();
        for (const FStatic_ColorMode& button : dlg->m_stClrMode) {
            // Without an overlap the intersection is a null rectangle whose bottom is less than
            // its top, so the loops below do not run and covered stays 0.
            const QRect over = button.geometry() & at;
            int covered = 0;
            // QRect's bottom() and right() are the last pixels inside, hence the <=. Subtracting
            // the panel's origin turns window coordinates into pixels of the picture, and a pixel
            // counts unless it is fully transparent.
            for (int y = over.top(); y <= over.bottom(); ++y)
                for (int x = over.left(); x <= over.right(); ++x)
                    covered += qAlpha(panel.pixel(x - at.x(), y - at.y())) != 0 ? 1 : 0;
            EXPECT_EQ(covered, 0) << client.width() << "x" << client.height() << ": button at "
                                  << button.geometry().y() << ", panel from " << at.y();
        }
    }
}

// The batch strip's buttons and the colour-mode buttons can be reached at the smallest window
// and at a full screen, in each language: whole inside the window and their strip, clear of the
// caption's text, the caption buttons and the bottom band's buttons on the right.
TEST_F(MainWindowTest, EveryButtonOfTheCaptionAndBottomBandsCanBeReached) {
    for (const char* language : {"English", "中文"}) {
        {
            CAppConfig config;
            config.SetDocumentsFolderSource([this] { return home.filePath(QStringLiteral("Documents")); });
            config.Load(configFile());
            config.m_settings.m_strLanguageMode = QString::fromUtf8(language);
            config.m_settings.Save();
        }
        for (const QSize client : {QSize(1100, 700), QSize(1920, 1080)}) {
            // Adds the language and the width to each failure below, as the same checks run four
            // times within one test.
            SCOPED_TRACE(std::string(language) + " " + std::to_string(client.width()));
            start(QRect(QPoint(0, 0), client));
            toBrowse(*dlg);
            const QRect window = dlg->rect();
            // The width of the text is measured instead of taken from the label, which is wider
            // (350 pixels in the start-up test). With the label's own rectangle, a strip that
            // starts just behind the text would count as an overlap.
            const QRect title(dlg->m_stTitle.pos(),
                              QSize(QFontMetrics(dlg->m_stTitle.font()).horizontalAdvance(dlg->m_stTitle.m_strLabel),
                                    dlg->m_stTitle.height()));
            const QWidget* captionButtons[] = {&dlg->m_btnFAQ, &dlg->m_btnHelp, &dlg->m_btnOption,
                                               &dlg->m_btnMin, &dlg->m_btnClose};
            const CDlg_BatchProcess& strip = dlg->m_dlgBatchProcess;
            ASSERT_TRUE(strip.isVisible());
            for (const QWidget* c : captionButtons)
                EXPECT_FALSE(strip.geometry().intersects(c->geometry())) << "the strip over " << c->objectName().toStdString();
            for (const FStatic_withStateColor* b : strip.m_btn) {
                // A button's position is relative to its strip. It is mapped into the window,
                // because the caption text and the caption buttons are given in window
                // coordinates.
                const QRect at(strip.mapTo(dlg.get(), b->pos()), b->size());
                const std::string name = b->m_strLabel.toStdString();
                EXPECT_TRUE(b->isVisible()) << name;
                // Needed besides the check against the window: a child is clipped by its parent,
                // so a button can lie inside the window and still be cut off by a strip that is
                // too narrow.
                EXPECT_TRUE(strip.rect().contains(b->geometry())) << name << " cut by its strip";
                EXPECT_TRUE(window.contains(at)) << name;
                EXPECT_FALSE(at.intersects(title)) << name << " over the caption";
                for (const QWidget* c : captionButtons)
                    EXPECT_FALSE(at.intersects(c->geometry())) << name << " under " << c->objectName().toStdString();
                // The whole text shows.
                EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->m_strLabel), b->width()) << name;
            }
            // The colour-mode buttons (shown with a page) beside what the browse view and
            // assisted processing show at the band's right: buttons, and labels' centred texts.
            const auto colourButtonsClear = [&](const char* view) {
                // Collects the rectangles the colour-mode buttons must not touch, from what is
                // visible at the time of the call. The same lambda therefore serves both views,
                // which show different things there.
                std::vector<QRect> right;
                for (const QWidget* b : {static_cast<const QWidget*>(&dlg->m_btnMainHome), static_cast<const QWidget*>(&dlg->m_btnStartScan)})
                    if (b->isVisible())
                        right.push_back(b->geometry());
                for (const FStatic* l : {&dlg->m_stStatus, &dlg->m_stStartScan}) {
                    if (!l->isVisible())
                        continue;
                    const int text = QFontMetrics(l->font()).horizontalAdvance(l->m_strLabel);
                    // Room that the text leaves in the label is split evenly: for a label at x
                    // 810, 150 pixels wide, with a text of 100 pixels, the rectangle starts at 810
                    // + 25 = 835.
                    right.push_back(QRect(l->x() + (l->width() - text) / 2, l->y(), text, l->height()));
                }
                // An empty list would make the intersection checks below pass without comparing
                // anything.
                EXPECT_FALSE(right.empty()) << view;
                // The book is empty and these buttons show with a page, so their geometry is
                // checked and not their visibility.
                for (const FStatic_ColorMode& c : dlg->m_stClrMode) {
                    const std::string name = std::string(view) + ": " + c.m_strLabel.toStdString();
                    EXPECT_TRUE(window.contains(c.geometry())) << name;
                    EXPECT_FALSE(c.geometry().intersects(dlg->m_btnTreeSwitch.geometry())) << name;
                    for (const QRect& r : right)
                        EXPECT_FALSE(c.geometry().intersects(r)) << name;
                    EXPECT_LE(QFontMetrics(c.font()).horizontalAdvance(c.m_strLabel), c.width()) << name;
                }
            };
            colourButtonsClear("browse");
            dlg->OnCommand(CVorlenDlg::IDC_ASSIST);
            ASSERT_TRUE(dlg->m_btnMainHome.isVisible());
            colourButtonsClear("assisted processing");
            // The window has to go before the next language is written: its destruction saves its
            // own settings, and done later it would put the old language back into Config.xml.
            dlg.reset();
        }
    }
}

// ---- maximise and restore ----

TEST_F(MainWindowTest, MaximiseAndRestoreReturnToTheRectangleTheUserLeft) {
    start(QRect(0, 0, 1920, 1040));

    // The window starts maximised, so the first use of this command restores it.
    dlg->OnCommand(CVorlenDlg::IDC_MAXRESTORE);  // restore
    EXPECT_EQ(dlg->m_bMaximized, 0);
    settle(QRect(410, 170, 1100, 700));
    EXPECT_EQ(dlg->m_dlgFileList.geometry(), QRect(810, 45, 289, 564)) << "laid out for 1100x700";
    EXPECT_EQ(dlg->m_dlgScanOperator.geometry(), QRect(329, 619, 400, 70));

    // The user moves the window; the next mouse move over it keeps where it is.
    dlg->move(300, 120);
    settle(QRect(300, 120, 1100, 700));
    // The call does two things: it works out which edge is under the pointer and, while the window
    // is not maximised, takes the present rectangle as the one to restore. The point (500, 300) is
    // well inside, so the hit code is 0.
    dlg->UpdateResizeCursor(500, 300);
    EXPECT_EQ(dlg->m_nHitCode, 0);
    EXPECT_EQ(dlg->m_rcRestore, QRect(300, 120, 1100, 700));

    dlg->OnCommand(CVorlenDlg::IDC_MAXRESTORE);  // maximise
    EXPECT_EQ(dlg->m_bMaximized, 1);
    settle(QRect(0, 0, 1920, 1040));
    // The work area is 1040 high, 340 more than the restored window, and the page list grows by
    // the same amount: 564 + 340 = 904.
    EXPECT_EQ(dlg->m_dlgFileList.geometry(), QRect(1630, 45, 289, 904));
    dlg->UpdateResizeCursor(500, 300);  // maximised: the restore rectangle stays
    EXPECT_EQ(dlg->m_rcRestore, QRect(300, 120, 1100, 700));

    dlg->OnCommand(CVorlenDlg::IDC_MAXRESTORE);  // restore
    EXPECT_EQ(dlg->m_bMaximized, 0);
    settle(QRect(300, 120, 1100, 700));
    EXPECT_EQ(dlg->m_dlgFileList.geometry(), QRect(810, 45, 289, 564));

    // The bottom-right 10 pixels size the window.
    dlg->UpdateResizeCursor(1090, 690);
    EXPECT_EQ(dlg->m_nHitCode, CVorlenDlg::kHitBottomRight);
    dlg->UpdateResizeCursor(1089, 690);
    EXPECT_EQ(dlg->m_nHitCode, 0);
}

// ---- shut-down ----

struct ShutdownCase {
    const char* name;
    // Gets the fixture's answer by reference, so a case that goes through the exit question can
    // agree to it before pressing the button.
    std::function<void(CVorlenDlg&, int& answer)> close;
};

// The two system closes leave the answer at Cancel and the window still has to end, so that way
// out must not depend on the exit question. The two uses of the close button confirm it.
const ShutdownCase kShutdownCases[] = {
    {"system_close_in_camera_view", [](CVorlenDlg& d, int&) { d.close(); }},
    {"system_close_in_browse_view",
     [](CVorlenDlg& d, int&) {
         toBrowse(d);
         d.close();
     }},
    {"close_button_confirmed",
     [](CVorlenDlg& d, int& answer) {
         answer = fs::IDOK;
         d.OnCommand(CVorlenDlg::IDC_CLOSE);
     }},
    {"close_button_in_single_page_view",
     [](CVorlenDlg& d, int& answer) {
         toBrowse(d);
         d.m_nViewMode = ViewMode_SinglePage;
         answer = fs::IDOK;
         d.OnCommand(CVorlenDlg::IDC_CLOSE);
     }},
};

void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class ShutdownTest : public MainWindowTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownTest, JoinsEveryWorkerAndWritesConfigXmlWhenTheWindowGoes) {
    start();
    std::vector<std::string> stopped;

    // Page-turn detection runs: its own step ends it.
    dlg->m_dlgCamera.StartAutoPage();
    ASSERT_TRUE(dlg->m_dlgCamera.m_autoPage.IsRunning());
    // A reader that keeps asking the GUI thread: waiting for it must keep the GUI running.
    std::atomic<bool> readerStop{false};
    std::atomic<int> readerCalls{0};
    // Uses the test's local variables by reference, so it has to be joined before they go; the
    // stop function registered below does that while the window closes.
    std::thread reader([&] {
        while (!readerStop) {
            fs::onGui([&] { ++readerCalls; });
            std::this_thread::sleep_for(1ms);
        }
    });
    dlg->m_workers.Add(QStringLiteral("reader"), [&] {
        // The flag goes up before the join, or the loop would not end. The pumping join matters
        // because the reader may be inside onGui() waiting for this very thread; a plain join
        // would then leave both waiting for each other.
        readerStop = true;
        fs::joinPumping(reader);
        stopped.push_back("reader");
    });
    // One that ended by itself before the close is not stopped again.
    const auto gone = dlg->m_workers.Add(QStringLiteral("gone"), [&] { stopped.push_back("gone"); });
    dlg->m_workers.Remove(gone);
    // Makes sure that the reader is really calling into the GUI thread before the close, so that
    // the join is tested against a busy worker and not one that has yet to start.
    ASSERT_TRUE(fs::test::waitUntil([&] { return readerCalls > 0; }));

    // Changed in memory alone. The file does not hold this value yet, as the check on the snapshot
    // confirms, so its later appearance can come just from the write at destruction.
    dlg->m_config.m_settings.m_strOrderAdjust = QStringLiteral("1");
    const QByteArray before = readFile(configFile());
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(before.contains("<OrderAdjust>1<"));

    GetParam().close(*dlg, answer);

    EXPECT_TRUE(dlg->isHidden());
    EXPECT_EQ(dlg->result(), fs::IDCANCEL);
    // A thread that has been joined is no longer joinable, so this shows that the reader was
    // waited for and not merely told to stop.
    EXPECT_FALSE(reader.joinable());
    EXPECT_FALSE(dlg->m_dlgCamera.m_autoPage.IsRunning());
    EXPECT_EQ(stopped, (std::vector<std::string>{"reader"})) << "newest first, once";
    EXPECT_EQ(dlg->m_workers.Count(), 0u);
    // Compared byte for byte with the snapshot, so any write during the close that altered the
    // file would show, not just one of the changed setting.
    EXPECT_EQ(readFile(configFile()), before) << "closing itself writes nothing";

    dlg->StopWorkers();  // a second stop finds nothing left
    EXPECT_EQ(stopped.size(), 1u);
    // Destroys the window here instead of in TearDown(), so the file can be read while the
    // temporary folder still exists. The reset in TearDown() then finds nothing to do.
    dlg.reset();
    EXPECT_TRUE(readFile(configFile()).contains("<OrderAdjust>1<"))
        << "the configuration is written when the window object goes";
}

INSTANTIATE_TEST_SUITE_P(Ways, ShutdownTest, ::testing::ValuesIn(kShutdownCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
