// Automatic page-turn scanning in the main window on the simulated camera playing a turning book:
// each turned page is captured once into the book through the page list's ingest, with the
// countdown on the strip; closing the window during a countdown ends the detection without a
// capture; leaving by the strip's exit during a countdown lets that capture go out; starting and
// stopping twice; and what each way out of the view shows.

#include "capture/AutoPage.h"
#include "capture/CaptureFlags.h"
#include "capture/Dlg_AutoScanPage.h"
#include "capture/Dlg_Camera.h"
#include "imaging/PageTypes.h"
#include "platform/folivue/PageTurn.h"
#include "platform/scene/TurnSequences.h"
#include "platform/zq/Clock.h"
#include "platform/zq/Log.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/capture/CameraWindowTest.h"
#include "tests/library/LibraryFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fs::camera::AutoPageWorker;
using fs::scene::TurnAction;
using fs::zq::SimulatedCameras;

constexpr auto kLong = std::chrono::minutes(3);

// A turning sequence that shows its first frame until the first frame asked for after Arm, and
// plays from there; it stays on its last frame. It tells what the picture showed last and, on
// the imaging clock, when a hand was last in it.
class ArmedSequence : public fs::scene::Scene {
public:
    struct Shown {
        int page = -1;       // the spread's first page number
        bool clear = false;  // no hand and no page in the air
    };

    explicit ArmedSequence(const fs::scene::TurnSequenceSpec& spec) : m_seq(spec) {}
    int frameCount() const override { return std::numeric_limits<int>::max() / 2; }
    fs::scene::Rendered render(QSize size, int frame, uint64_t noiseSeed) const override {
        int start = m_start.load();
        if (start < 0 && m_armed) {
            m_start.compare_exchange_strong(start, frame);
            start = m_start.load();
        }
        const int inner = start < 0 ? 0 : std::clamp(frame - start, 0, m_seq.frameCount() - 1);
        if (inner == m_seq.frameCount() - 1)
            m_finished = true;
        fs::scene::Rendered r = m_seq.render(size, inner, noiseSeed);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last = {r.truth.pages[0].pageNumber, r.truth.hands.empty() && r.truth.turnAngleDeg == 0};
        if (!r.truth.hands.empty())
            m_lastHand = fs::zq::clock()->now();
        return r;
    }
    void Arm() { m_armed = true; }
    bool Finished() const { return m_finished; }
    int Turns() const { return m_seq.turns(); }
    Shown Last() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }
    fs::zq::Clock::Duration LastHand() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastHand;
    }

private:
    fs::scene::TurnSequence m_seq;
    std::atomic<bool> m_armed{false};
    mutable std::atomic<int> m_start{-1};
    mutable std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex;
    mutable Shown m_last;
    mutable fs::zq::Clock::Duration m_lastHand{-1};
};

fs::scene::TurnSequenceSpec turning(std::vector<TurnAction> actions, double restSeconds = 2.5) {
    fs::scene::TurnSequenceSpec s;
    s.spread = fs::scene::defaultSpread(73);
    s.actions = std::move(actions);
    s.fps = 15;
    s.restSeconds = restSeconds;
    s.disturbance.noiseSigma = 2;
    return s;
}

// A preview-frame model with small pictures (its preview index 5 is 640 x 480).
fs::zq::SimCameraConfig scanCamera() {
    fs::zq::SimCameraConfig c;
    c.pid = 0x0102;
    c.mjpegSizes = {{800, 600}, {720, 540}, {704, 528}, {672, 504}, {656, 492}, {640, 480}};
    c.yuyvSizes = {{640, 480}};
    c.stillSizes = {{1600, 1200}, {800, 600}};
    c.fps = 15;
    c.framesPerSceneFrame = 1;
    return c;
}

// Keeps the states the detection posted to the strip.
class StripSpy : public QObject {
public:
    explicit StripSpy(QObject* strip) { strip->installEventFilter(this); }
    std::vector<std::pair<AutoPageWorker::State, int>> got;
    bool Saw(AutoPageWorker::State s, int progress = -1) const {
        for (const auto& [state, p] : got)
            if (state == s && (progress < 0 || p == progress))
                return true;
        return false;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (const fs::Message* m = fs::messageOf(e))
            if (m->msg == CDlg_AutoScanPage::kMsgStatus)
                got.emplace_back(static_cast<AutoPageWorker::State>(m->wParam), static_cast<int>(m->lParam));
        return false;
    }
};

struct AutoScan : fs::test::CameraWindowTest {
    // The empty book 1921, selected, the camera on `clock` playing `scene`, the camera view.
    void startWith(std::shared_ptr<fs::zq::Clock> clock, std::shared_ptr<const fs::scene::Scene> scene) {
        fs::zq::setClock(std::move(clock));
        fs::zq::SimCameraConfig c = scanCamera();
        c.scene = std::move(scene);
        SimulatedCameras::plug(c);
        const QString book = lib + "/Books/Letters/1921/";
        for (const char* f : {"Source/KVThumbnail", "Processed/KVThumbnail"})
            QDir().mkpath(book + f);
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"2020-01-01 00:00:00_000\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"2020-01-01 00:00:00_001\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"2020-01-01 00:00:00_002\">\r\n"
                    "</Node>\r\n</Node>\r\n</Node>\r\n");
        start();
        select("1921");
        ASSERT_TRUE(fs::test::waitUntil([&] { return cam().IsDevOpened(); }, kLong));
        dlg->OnBnClickedStartScan();
        ASSERT_EQ(dlg->m_nViewMode, ViewMode_Camera);
        // Pages kept as captured, filed at the end of the book.
        QTest::mouseClick(&dlg->m_dlgCameraSetting.m_btnProcessKeepSrc, Qt::LeftButton);
        ASSERT_EQ(dlg->m_dlgCameraSetting.GetPaperType(), PaperType_KeepSrc);
        ASSERT_FALSE(dlg->m_dlgCameraSetting.IsDeskewChecked());
        ASSERT_FALSE(dlg->m_dlgCameraSetting.IsMultiDeskewChecked());
        dlg->m_dlgCameraSetting.m_nAddMode = CDlg_Camera::AddMode_Append;
        // The capture tool bar's scan command, counted.
        dlg->m_fnAutoScanCapture = [this] {
            ++captures;
            dlg->m_dlgScanOperator.OnBnClickedScan();
        };
    }

    CDlg_Camera& cam() { return dlg->m_dlgCamera; }
    AutoPageWorker& worker() { return dlg->m_dlgCamera.m_autoPage; }
    bool idle() { return !m_bPhotographing && !cam().m_bCapturing && !dlg->m_dlgFileList.IsIngesting(); }
    // Moves the manual clock one frame on each look until pred holds.
    bool advanceUntil(fs::zq::ManualClock& clock, const std::function<bool()>& pred) {
        return fs::test::waitUntil([&] {
            if (pred())
                return true;
            clock.advance(66ms);
            return false;
        }, kLong);
    }

    // Moves the manual clock a frame at a time, each time until the detection has tested a frame
    // (or a capture runs), so that it sees every frame, until pred holds. A step is a little
    // longer than the camera's frame period (15 a second), so that every step brings a frame.
    bool playUntil(fs::zq::ManualClock& clock, const std::function<bool()>& pred) {
        return fs::test::waitUntil([&] {
            if (pred())
                return true;
            const long tested = worker().FramesTested();
            clock.advance(67ms);
            // Generous for a loaded machine; the next look advances the clock anyway.
            fs::test::waitUntil([&] { return worker().FramesTested() > tested || !idle(); }, 10s);
            return false;
        }, kLong);
    }

    // As startWith on a manual clock, noting when each capture is asked for and what the picture
    // showed then.
    void startTimed(const std::shared_ptr<fs::zq::ManualClock>& clock, const std::shared_ptr<ArmedSequence>& seq) {
        ASSERT_NO_FATAL_FAILURE(startWith(clock, seq));
        dlg->m_fnAutoScanCapture = [this, clock, seq] {
            ++captures;
            captureTimes.push_back(clock->now());
            captured.push_back(seq->Last());
            dlg->m_dlgScanOperator.OnBnClickedScan();
        };
    }

    // The auto-scan view playing `seq` until it is finished and the view idle, then the book at
    // rest for longer than a countdown and a pause.
    void playToTheEnd(fs::zq::ManualClock& clock, ArmedSequence& seq) {
        dlg->EnterAutoScan();
        seq.Arm();
        ASSERT_TRUE(playUntil(clock, [&] { return seq.Finished() && idle(); }));
        const auto end = clock.now() + 2 * std::chrono::milliseconds(AutoPageWorker::kPauseMs);
        ASSERT_TRUE(playUntil(clock, [&] { return clock.now() >= end && idle(); }));
    }

    // The auto-scan view on `clock` with one turn played until the countdown before its capture.
    void countingDown(const std::shared_ptr<fs::zq::ManualClock>& clock) {
        const auto seq = std::make_shared<ArmedSequence>(turning({TurnAction::Turn}));
        ASSERT_NO_FATAL_FAILURE(startWith(clock, seq));
        dlg->EnterAutoScan();
        seq->Arm();
        ASSERT_TRUE(advanceUntil(*clock, [&] { return worker().InCountdown(); }));
    }

    std::atomic<int> captures{0};
    // GUI thread.
    std::vector<fs::zq::Clock::Duration> captureTimes;
    std::vector<ArmedSequence::Shown> captured;
};

}  // namespace

TEST_F(AutoScan, EachTurnedPageIsCapturedOnceIntoTheBookAfterTheCountdown) {
    // Played a frame at a time on a manual clock: the detection sees every frame of the turns
    // however busy the machine is.
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    const auto seq = std::make_shared<ArmedSequence>(
        turning({TurnAction::Turn, TurnAction::TouchOnly, TurnAction::PinchTurn}));
    ASSERT_NO_FATAL_FAILURE(startTimed(clock, seq));
    StripSpy strip(&dlg->m_dlgAutoScanPage);
    // Then the book at rest for longer than a countdown and a pause: nothing more is taken.
    ASSERT_NO_FATAL_FAILURE(playToTheEnd(*clock, *seq));
    ASSERT_EQ(dlg->m_nViewMode, ViewMode_AutoScan);
    ASSERT_TRUE(worker().IsRunning());

    EXPECT_EQ(seq->Turns(), 2);
    EXPECT_EQ(captures, seq->Turns());
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), seq->Turns());
    EXPECT_EQ(pagesInFile().size(), seq->Turns());
    for (const QString& page : pagesInFile())
        EXPECT_TRUE(QFileInfo::exists(lib + "/Books/Letters/1921/Source/" + page + ".jpg")) << page.toStdString();
    // Each capture came once the turn was over, with the book clear of hands.
    for (const ArmedSequence::Shown& shown : captured)
        EXPECT_TRUE(shown.clear);
    // The strip told of the turn and counted down before each capture.
    EXPECT_TRUE(strip.Saw(AutoPageWorker::State::Turning));
    for (int p : {10, 20, 30})
        EXPECT_TRUE(strip.Saw(AutoPageWorker::State::Scanning, p)) << p;
    EXPECT_TRUE(strip.Saw(AutoPageWorker::State::Ready, 0));
}

TEST_F(AutoScan, AHandComingInDuringTheCountdownCancelsItAndThePageIsTakenOnceAtRest) {
    // A short rest after the turn: the hand comes back for a touch while the countdown runs.
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    const auto seq = std::make_shared<ArmedSequence>(turning({TurnAction::Turn, TurnAction::TouchOnly}, 1.0));
    ASSERT_NO_FATAL_FAILURE(startTimed(clock, seq));
    StripSpy strip(&dlg->m_dlgAutoScanPage);
    ASSERT_NO_FATAL_FAILURE(playToTheEnd(*clock, *seq));

    ASSERT_GE(worker().CountdownsCancelled(), 1) << "the hand came in during a countdown";
    // The strip showed the cancel: from the countdown back to a page being turned.
    bool cancelShown = false;
    for (size_t i = 1; i < strip.got.size(); ++i)
        cancelShown = cancelShown || (strip.got[i - 1].first == AutoPageWorker::State::Scanning &&
                                      strip.got[i].first == AutoPageWorker::State::Turning);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(seq->Turns(), 1);
    ASSERT_EQ(captures, 1);
    // Taken only once the hand had gone and the picture held still again, and without it.
    const auto still = std::chrono::milliseconds(static_cast<int>(fs::folivue::PageTurnDetector::kStillMs));
    const auto countdown = std::chrono::milliseconds(AutoPageWorker::kCountdownSteps * AutoPageWorker::kStepMs);
    EXPECT_GE(captureTimes[0] - seq->LastHand(), still + countdown);
    EXPECT_TRUE(captured[0].clear);
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 1);
}

TEST_F(AutoScan, AGloveAsDarkAsTheTableHoldingAPageEdgeDuringTheCountdownIsNeverCaptured) {
    // An illustrated book on a dark table; a black glove and sleeve. Soon after the turn the hand
    // comes back and holds the next page's outer edge while the countdown runs: over the table it
    // hardly shows, over the page only its finger tips do, too little to count as movement.
    fs::scene::TurnSequenceSpec spec = turning({TurnAction::Turn, TurnAction::PinchTurn}, 1.0);
    spec.spread = fs::scene::defaultSpread(66);
    spec.spread.left.illustrated = spec.spread.right.illustrated = true;
    spec.spread.curl = 0.1;
    spec.spread.tiltDeg = 1;
    spec.spread.coverage = 0.82;
    spec.spread.table = QColor(38, 38, 42);
    spec.pace = 0.9;
    spec.hand = fs::scene::sampleHands()[6];
    spec.disturbance.noiseSigma = 2.5;
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    const auto seq = std::make_shared<ArmedSequence>(spec);
    ASSERT_NO_FATAL_FAILURE(startTimed(clock, seq));
    ASSERT_NO_FATAL_FAILURE(playToTheEnd(*clock, *seq));

    EXPECT_GE(worker().CountdownsCancelled(), 1) << "the glove came in during a countdown";
    ASSERT_GE(captures, 1) << "the pinched page, once the glove had gone";
    for (size_t i = 0; i < captured.size(); ++i)
        EXPECT_TRUE(captured[i].clear) << "capture " << i << " of spread " << captured[i].page;
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), captures.load());
}

// The worker alone, fed every frame of a sequence at its time on a manual clock.
TEST(AutoPageWorkerAlone, ATurnComingToRestDuringThePauseIsTakenOnceAfterIt) {
    // A quick hand: the second turn follows the first capture so closely that it lies still
    // before the pause after that capture is over.
    fs::scene::TurnSequenceSpec spec = turning({TurnAction::Turn, TurnAction::Turn}, 3.0);
    spec.pace = 2.0;
    const fs::scene::TurnSequence seq(spec);
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    std::mutex mutex;
    std::vector<std::pair<AutoPageWorker::State, int>> states;
    std::vector<fs::zq::Clock::Duration> times;
    std::vector<fs::scene::SceneTruth> shown;
    fs::scene::SceneTruth last;
    AutoPageWorker worker;
    AutoPageWorker::Hooks hooks;
    hooks.status = [&](AutoPageWorker::State s, int progress) {
        std::lock_guard<std::mutex> lock(mutex);
        states.emplace_back(s, progress);
    };
    hooks.capture = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(clock->now());
        shown.push_back(last);
    };
    worker.SetHooks(hooks);
    worker.SetClock(clock);
    worker.Start();
    const auto period = std::chrono::microseconds(static_cast<long>(1e6 / spec.fps));
    fs::zq::Clock::Duration lastHand{-1};
    // The turn, then the book at rest for longer than a pause and a countdown.
    const int frames = seq.frameCount() + static_cast<int>(spec.fps * (AutoPageWorker::kPauseMs + 3000) / 1000);
    for (int f = 0; f < frames; ++f) {
        const fs::scene::Rendered r = seq.render(QSize(320, 240), std::min(f, seq.frameCount() - 1), 11);
        if (f > 0)
            clock->advance(period);
        {
            std::lock_guard<std::mutex> lock(mutex);
            last = r.truth;
        }
        if (!r.truth.hands.empty())
            lastHand = clock->now();
        const long tested = worker.FramesTested();
        worker.OfferFrame(r.image, std::chrono::duration<double, std::milli>(clock->now()).count());
        ASSERT_TRUE(fs::test::waitUntil([&] { return worker.FramesTested() > tested; }, kLong)) << f;
    }
    worker.Abort();

    EXPECT_EQ(seq.turns(), 2);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(worker.CountdownsCancelled(), 0);
    // The second page lay still, hand gone, before the pause ended; the strip showed it waiting,
    // and it was counted down after the pause.
    const auto pause = std::chrono::milliseconds(AutoPageWorker::kPauseMs);
    const auto countdown = std::chrono::milliseconds(AutoPageWorker::kCountdownSteps * AutoPageWorker::kStepMs);
    const auto still = std::chrono::milliseconds(static_cast<int>(fs::folivue::PageTurnDetector::kStillMs));
    EXPECT_LT(lastHand + still, times[0] + pause);
    EXPECT_GE(times[1], times[0] + pause + countdown);
    EXPECT_NE(std::find(states.begin(), states.end(), std::make_pair(AutoPageWorker::State::Scanning, 0)), states.end());
    EXPECT_NE(shown[0].pages[0].pageNumber, shown[1].pages[0].pageNumber);
    for (const auto& truth : shown) {
        EXPECT_TRUE(truth.hands.empty());
        EXPECT_EQ(truth.turnAngleDeg, 0);
    }
}

// The detection logs what changes, not every frame: a turn and its capture give a few lines, and
// the book lying at rest afterwards, frame after frame, gives none.
TEST(AutoPageWorkerAlone, LogsChangesOfStateNotFrames) {
    QTemporaryDir dir;
    const QString log = dir.filePath("zq.log");
    fs::zq::setLogFile(log);
    struct Restore {
        ~Restore() { fs::zq::setLogFile(QString()); }
    } restore;
    const auto lines = [&] {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(f.readAll().count('\n'));
    };
    const fs::scene::TurnSequence seq(turning({TurnAction::Turn}, 2.0));
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    std::atomic<int> captures{0};
    std::atomic<int> reports{0};
    AutoPageWorker worker;
    AutoPageWorker::Hooks hooks;
    hooks.status = [&](AutoPageWorker::State, int) { ++reports; };
    hooks.capture = [&] { ++captures; };
    worker.SetHooks(hooks);
    worker.SetClock(clock);
    worker.Start();
    const auto period = std::chrono::microseconds(static_cast<long>(1e6 / 15));
    int frame = 0;
    const auto feed = [&](int n) {
        for (int i = 0; i < n; ++i, ++frame) {
            const fs::scene::Rendered r = seq.render(QSize(320, 240), std::min(frame, seq.frameCount() - 1), 11);
            if (frame > 0)
                clock->advance(period);
            const long tested = worker.FramesTested();
            worker.OfferFrame(r.image, std::chrono::duration<double, std::milli>(clock->now()).count());
            ASSERT_TRUE(fs::test::waitUntil([&] { return worker.FramesTested() > tested; }, kLong)) << frame;
        }
    };
    // The turn, its capture and the pause after it.
    ASSERT_NO_FATAL_FAILURE(feed(seq.frameCount() + 15 * (AutoPageWorker::kPauseMs + 1000) / 1000));
    ASSERT_EQ(captures, 1);
    const int afterTurn = lines();
    EXPECT_GT(afterTurn, 0) << "the turn and the capture are logged";
    EXPECT_LE(afterTurn, 2 * reports + 4) << "about a line per change of state";
    // A minute of frames of the book at rest.
    ASSERT_NO_FATAL_FAILURE(feed(15 * 60));
    worker.Abort();
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(lines(), afterTurn) << "nothing changed: nothing logged";
}

TEST_F(AutoScan, ClosingTheWindowDuringACountdownJoinsTheDetectionWithoutACapture) {
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    ASSERT_NO_FATAL_FAILURE(countingDown(clock));

    dlg->OnClose();
    EXPECT_FALSE(worker().IsRunning());
    EXPECT_FALSE(worker().InCountdown());
    EXPECT_EQ(g_bAutoPageOn, 0);
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(dlg->result(), fs::IDCANCEL);
    // The clock runs on past the countdown: still nothing is taken.
    for (int i = 0; i < 3; ++i)
        clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 0);
}

TEST_F(AutoScan, LeavingByTheExitButtonDuringACountdownLetsThatCaptureGoOut) {
    const auto clock = std::make_shared<fs::zq::ManualClock>();
    ASSERT_NO_FATAL_FAILURE(countingDown(clock));

    QTest::mouseClick(&dlg->m_dlgAutoScanPage.m_btnExit, Qt::LeftButton);
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
    EXPECT_TRUE(dlg->m_dlgAutoScanPage.isHidden());
    EXPECT_FALSE(dlg->m_dlgScanOperator.isHidden());
    EXPECT_EQ(captures, 0) << "the countdown still runs";
    ASSERT_TRUE(advanceUntil(*clock, [&] { return !worker().IsRunning() && idle(); }));
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 1);
    // Stopped: frames are no longer handed over.
    const long offered = worker().FramesOffered();
    for (int i = 0; i < 30; ++i)
        clock->advance(66ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(worker().FramesOffered(), offered);
}

TEST_F(AutoScan, StartingAndStoppingTwiceRunsOneWorkerAndStopsIt) {
    // A book at rest: frames are tested, nothing is taken.
    ASSERT_NO_FATAL_FAILURE(startWith(std::make_shared<fs::zq::SkipClock>(),
                                      std::make_shared<ArmedSequence>(turning({TurnAction::TouchOnly}))));
    for (int round = 0; round < 2; ++round) {
        dlg->EnterAutoScan();
        dlg->EnterAutoScan();  // entered already: nothing more happens
        cam().StartAutoPage();  // running already: no second thread
        EXPECT_TRUE(worker().IsRunning()) << round;
        const long tested = worker().FramesTested();
        ASSERT_TRUE(fs::test::waitUntil([&] { return worker().FramesTested() > tested + 5; }, kLong)) << round;
        dlg->LeaveAutoScan();
        dlg->LeaveAutoScan();  // the second stop has nothing to stop
        EXPECT_FALSE(worker().IsRunning()) << round;
        EXPECT_EQ(g_bAutoPageOn, 0) << round;
        EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera) << round;
        const long offered = worker().FramesOffered();
        const long shown = cam().Stats().shown;
        ASSERT_TRUE(fs::test::waitUntil([&] { return cam().Stats().shown > shown + 5; }, kLong)) << round;
        EXPECT_EQ(worker().FramesOffered(), offered) << round;
    }
    EXPECT_EQ(captures, 0);
}

namespace {

// Which of the view's windows are shown after a way out of the auto-scan view.
struct LeaveCase {
    const char* name;
    std::function<void(CVorlenDlg&)> leave;
    int viewAfter;
    bool browse;
};

const LeaveCase kLeaveCases[] = {
    {"exit_button",
     [](CVorlenDlg& d) { QTest::mouseClick(&d.m_dlgAutoScanPage.m_btnExit, Qt::LeftButton); },
     ViewMode_Camera, false},
    {"close_button", [](CVorlenDlg& d) { d.OnCommand(CVorlenDlg::IDC_CLOSE); }, ViewMode_Browse, true},
    {"main_page_button", [](CVorlenDlg& d) { d.OnCommand(CVorlenDlg::IDC_MAINHOME); }, ViewMode_Browse, true},
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveAutoScan : public AutoScan, public ::testing::WithParamInterface<LeaveCase> {};

}  // namespace

TEST_P(LeaveAutoScan, ShowsWhatTheViewItReturnsToShows) {
    const LeaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startWith(std::make_shared<fs::zq::SkipClock>(),
                                      std::make_shared<ArmedSequence>(turning({TurnAction::TouchOnly}))));
    const std::vector<std::pair<const char*, QWidget*>> windows = {
        {"camera view", &cam()},
        {"capture settings", &dlg->m_dlgCameraSetting},
        {"zoom strip", &dlg->m_dlgCameraScale},
        {"capture tool bar", &dlg->m_dlgScanOperator},
        {"main-page button", &dlg->m_btnMainHome},
        {"main-page label", &dlg->m_stStatus},
        {"page view", &dlg->m_dlgImgPreview},
        {"tree panel", &dlg->m_dlgTree},
        {"page list", &dlg->m_dlgFileList},
        {"batch strip", &dlg->m_dlgBatchProcess},
        {"scan button", &dlg->m_btnStartScan},
        {"tree switch", &dlg->m_btnTreeSwitch},
        {"auto-scan strip", &dlg->m_dlgAutoScanPage},
    };
    const auto shown = [&] {
        std::set<std::string> out;
        for (const auto& [name, w] : windows)
            if (!w->isHidden())
                out.insert(name);
        return out;
    };
    const std::set<std::string> cameraView = shown();
    CDlg_CameraSetting& setting = dlg->m_dlgCameraSetting;
    // The capture settings' button enters the view.
    ASSERT_TRUE(setting.m_btnAutoScan.isEnabled());
    QTest::mouseClick(&setting.m_btnAutoScan, Qt::LeftButton);
    ASSERT_EQ(dlg->m_nViewMode, ViewMode_AutoScan);
    EXPECT_TRUE(worker().IsRunning());
    EXPECT_FALSE(dlg->m_dlgAutoScanPage.isHidden());
    EXPECT_TRUE(dlg->m_dlgScanOperator.isHidden());
    EXPECT_TRUE(dlg->m_dlgCameraScale.m_slider.isHidden());
    for (FButton* b : {&setting.m_btnAutoScan, &setting.m_btnImageMerge, &setting.m_btnAddStempel})
        EXPECT_TRUE(b->isHidden());

    c.leave(*dlg);

    EXPECT_EQ(dlg->m_nViewMode, c.viewAfter);
    EXPECT_EQ(dlg->m_bBrowseMode != 0, c.browse);
    EXPECT_FALSE(worker().IsRunning());
    EXPECT_FALSE(dlg->m_dlgCameraScale.m_slider.isHidden());
    // The camera view as it was before, or the browse view of an empty book.
    const std::set<std::string> browseView = {"page view",   "tree panel", "page list",
                                              "batch strip", "scan button", "tree switch"};
    EXPECT_EQ(shown(), c.browse ? browseView : cameraView);
    // Back in the camera view the panel offers auto-scan and the stamp again, and image merge
    // since the pages are kept as captured.
    if (!c.browse) {
        for (FButton* b : {&setting.m_btnAutoScan, &setting.m_btnImageMerge, &setting.m_btnAddStempel})
            EXPECT_FALSE(b->isHidden());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveAutoScan, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });
