// The two control panels: what key reports and key values ask for, which panel goes with which
// camera, in which views a key acts, and the readers on the simulated HID panel and the simulated
// camera's extension unit (keys to messages, broken reports and failed reads, start and stop
// twice, unplugging and plugging back).

#include "app/ViewMode.h"
#include "capture/DevCtrlPanel.h"
#include "capture/DevCtrlPanel_QX10P.h"
#include "capture/DevCtrlPanelRules.h"
#include "platform/Messages.h"
#include "platform/zq/HidPanel.h"
#include "platform/zq/Log.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using fs::ctrlpanel::PanelAction;
using fs::ctrlpanel::PanelIds;
using fs::ctrlpanel::WindowState;
using fs::zq::SimCameraConfig;
using fs::zq::SimulatedCameras;

// ---- rules ------------------------------------------------------------------------------------

const char* nameOf(PanelAction a) {
    // The names make a failed comparison print words instead of raw enum values. Leaving out a
    // default case lets a compiler warn when PanelAction gains a value that has no name here.
    switch (a) {
    case PanelAction::None: return "none";
    case PanelAction::TakePicture: return "take picture";
    case PanelAction::RecordStartStop: return "record";
    case PanelAction::ZoomIn: return "zoom in";
    case PanelAction::ZoomOut: return "zoom out";
    case PanelAction::CycleColorMode: return "colour mode";
    }
    // Reached only by a value outside the enumerators above, for example one made by a bad cast.
    return "?";
}

// One row of the decoder table. An action and the malformed flag are independent results: a short
// code such as 00 01 is reported as malformed and still asks for a picture.
struct ReportCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    const char* hex;  // the report as read, report id first
    PanelAction action;
    bool malformed;
};

// 00 5A A5 01 02 0B B0 reads as report id, two header bytes, table 1, code 02, two trailer bytes:
// take picture. The table byte decides what a code means, so the same 02 under table 2 gives no
// action. The short codes have their own numbering: there 01 is the picture and 02 the record key,
// the reverse of table 1.
const ReportCase kReports[] = {
    {"table1_record", "005AA501010BB0", PanelAction::RecordStartStop, false},
    {"table1_picture", "005AA501020BB0", PanelAction::TakePicture, false},
    {"table1_zoom_in", "005AA501080BB0", PanelAction::ZoomIn, false},
    {"table1_zoom_out", "005AA501090BB0", PanelAction::ZoomOut, false},
    {"table1_colour", "005AA501180BB0", PanelAction::CycleColorMode, false},
    {"table1_other_code", "005AA501050BB0", PanelAction::None, false},
    {"table2_zoom_in", "005AA502040BB0", PanelAction::ZoomIn, false},
    {"table2_picture", "005AA502050BB0", PanelAction::TakePicture, false},
    {"table2_zoom_out", "005AA502060BB0", PanelAction::ZoomOut, false},
    {"table2_code_of_table1", "005AA502020BB0", PanelAction::None, false},
    {"unknown_table", "005AA503020BB0", PanelAction::None, false},
    {"report_id_is_not_tested", "075AA501020BB0", PanelAction::TakePicture, false},
    {"short_code_picture", "0001", PanelAction::TakePicture, true},
    {"short_code_record", "00020000", PanelAction::RecordStartStop, true},
    {"short_code_zoom_in", "0003", PanelAction::ZoomIn, true},
    {"short_code_zoom_out", "0004", PanelAction::ZoomOut, true},
    {"short_code_unknown", "0005", PanelAction::None, true},
    {"trailer_wrong", "005AA501020B00", PanelAction::None, true},
    {"header_wrong", "005AA401020BB0", PanelAction::None, true},
    {"cut_before_trailer", "005AA50102", PanelAction::None, true},
    {"cut_inside_trailer", "005AA501020B", PanelAction::None, true},
    {"report_id_only", "00", PanelAction::None, true},
    {"nothing_read", "", PanelAction::None, true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReportCase. Without it a failure would dump the struct's bytes, pointers included.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class HidReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(HidReportTest, GivesTheKeysAction) {
    // The row "nothing_read" becomes an empty array, whose constData() is still a valid pointer.
    // It therefore tests length zero; the null pointer has its own check in the next test.
    const QByteArray bytes = QByteArray::fromHex(GetParam().hex);
    const auto key = fs::ctrlpanel::DecodeHidReport(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                    static_cast<int>(bytes.size()));
    EXPECT_STREQ(nameOf(key.action), nameOf(GetParam().action));
    EXPECT_EQ(key.malformed, GetParam().malformed);
}

INSTANTIATE_TEST_SUITE_P(Reports, HidReportTest, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevCtrlPanelRules, AReportLongerThanTheKeyReportIsReadByItsFirstBytes) {
    // Table 2, code 05, which is a picture. The 100 bytes added behind it make the report 107
    // bytes long, and the filler is 01 rather than zero so that it would be noticed if it were
    // taken for a code.
    QByteArray bytes = QByteArray::fromHex("005AA502050BB0");
    bytes.append(100, '\x01');
    const auto key = fs::ctrlpanel::DecodeHidReport(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                    static_cast<int>(bytes.size()));
    EXPECT_EQ(key.action, PanelAction::TakePicture);
    // A null buffer has to give no action even when the length claims 42 bytes; the decoder may
    // not trust the length alone.
    EXPECT_EQ(fs::ctrlpanel::DecodeHidReport(nullptr, 42).action, PanelAction::None);
}

TEST(DevCtrlPanelRules, PanelIdsFollowTheCamera) {
    struct Case {
        const char* pid;
        const char* vid;
        std::optional<PanelIds> ids;
    };
    // Taken from the rules rather than written out, so the row for camera 0102 follows a change of
    // the second panel's ids.
    const PanelIds second = fs::ctrlpanel::KnownPanels().secondPanel;
    // PanelIds holds the product id first and the vendor id second, in the same order as the two
    // strings. The rows with no result cover an empty id on either side and "08z5", which is not a
    // hexadecimal number.
    const Case cases[] = {
        {"0101", "2d3e", PanelIds{0x003F, 0x04D8}},  // a default-panel camera
        {"0101", "2D3E", PanelIds{0x003F, 0x04D8}},
        {"0102", "2d3e", second},                     // a second-panel camera
        {"0825", "046d", PanelIds{0x0825, 0x046D}},  // any other: its own ids
        {"", "046d", std::nullopt},
        {"0825", "", std::nullopt},
        {"08z5", "046d", std::nullopt},
    };
    // If both panels had the same ids, the row for the second-panel camera would pass even when
    // the default panel was chosen.
    EXPECT_NE(second, (PanelIds{0x003F, 0x04D8}));
    for (const Case& c : cases) {
        const auto ids = fs::ctrlpanel::PanelIdsForCamera(QString::fromLatin1(c.pid), QString::fromLatin1(c.vid));
        EXPECT_EQ(ids.has_value(), c.ids.has_value()) << c.vid << ":" << c.pid;
        // EXPECT_EQ does not end the test, so after a mismatch one of the two may be empty, and
        // dereferencing an empty optional is undefined.
        if (ids && c.ids) {
            EXPECT_EQ(*ids, *c.ids) << c.vid << ":" << c.pid;
        }
    }
}

TEST(DevCtrlPanelRules, ExtensionKeyValues) {
    // These values are numbered independently of the HID codes: 2 is the record key here but the
    // picture key in HID table 1, and 24, the HID colour key, means nothing. Values are matched
    // whole, and the out-of-range -1 gives no action.
    const std::pair<int, PanelAction> cases[] = {
        {0, PanelAction::None},         {255, PanelAction::None},    {2, PanelAction::RecordStartStop},
        {6, PanelAction::TakePicture},  {16, PanelAction::ZoomIn},  {32, PanelAction::ZoomOut},
        {1, PanelAction::None},         {24, PanelAction::None},    {-1, PanelAction::None},
    };
    for (const auto& [value, action] : cases)
        EXPECT_STREQ(nameOf(fs::ctrlpanel::ExtensionKeyAction(value)), nameOf(action)) << value;
}

TEST(DevCtrlPanelRules, KeysActOnlyInTheirViews) {
    // One window state and what it lets through. Picture, zoom and record concern the HID panel,
    // while the extension-unit keys are allowed or refused as a group.
    struct Case {
        const char* name;
        WindowState state;
        bool picture, zoom;
        // Zero stands for "no message", and the loop also derives from it whether the record key
        // is allowed, so the two rules cannot drift apart unnoticed.
        unsigned record;  // the HID record key's message
        bool extension;
    };
    // The second flag of the state stands for the browse panels being shown, the third for a
    // capture under way. With the browse panels over the camera view, picture and zoom are refused
    // but the HID record key still starts a recording, because HidRecordMessage looks at the view
    // mode alone.
    const Case cases[] = {
        {"camera", {ViewMode_Camera, false, false}, true, true, fs::WM_StartVideoRecord, true},
        {"camera_while_capturing", {ViewMode_Camera, false, true}, false, true, fs::WM_StartVideoRecord, true},
        {"browse", {ViewMode_Browse, true, false}, false, false, 0, false},
        {"browse_panels_over_another_view", {ViewMode_Camera, true, false}, false, false, fs::WM_StartVideoRecord,
         false},
        {"recording", {ViewMode_VideoRecord, false, false}, false, false, fs::WM_StopVideoRecord, true},
        {"auto_scan", {ViewMode_AutoScan, false, false}, false, true, 0, false},
        {"assist", {ViewMode_Assist, false, false}, true, true, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::ctrlpanel::HidActionAllowed(PanelAction::TakePicture, c.state), c.picture) << c.name;
        EXPECT_EQ(fs::ctrlpanel::HidActionAllowed(PanelAction::ZoomIn, c.state), c.zoom) << c.name;
        EXPECT_EQ(fs::ctrlpanel::HidActionAllowed(PanelAction::ZoomOut, c.state), c.zoom) << c.name;
        EXPECT_EQ(fs::ctrlpanel::HidActionAllowed(PanelAction::RecordStartStop, c.state), c.record != 0) << c.name;
        EXPECT_EQ(fs::ctrlpanel::HidRecordMessage(c.state.viewMode), c.record) << c.name;
        // The colour key has to pass in each of these states: the HID key tests below use it as
        // their end marker, also in the browse and recording views.
        EXPECT_TRUE(fs::ctrlpanel::HidActionAllowed(PanelAction::CycleColorMode, c.state)) << c.name;
        EXPECT_FALSE(fs::ctrlpanel::HidActionAllowed(PanelAction::None, c.state)) << c.name;
        EXPECT_EQ(fs::ctrlpanel::ExtensionKeysAllowed(c.state), c.extension) << c.name;
    }
}

TEST(DevCtrlPanelRules, TheColourKeyCyclesColourGreyBlackAndWhite) {
    // The cycle runs 2, 1, 0 and back to 2. A format outside it, such as 3 or -1, comes back
    // unchanged, so pressing the key cannot turn an unknown setting into a known one.
    EXPECT_EQ(fs::ctrlpanel::NextOutputImageFormat(2), 1);
    EXPECT_EQ(fs::ctrlpanel::NextOutputImageFormat(1), 0);
    EXPECT_EQ(fs::ctrlpanel::NextOutputImageFormat(0), 2);
    EXPECT_EQ(fs::ctrlpanel::NextOutputImageFormat(3), 3);
    EXPECT_EQ(fs::ctrlpanel::NextOutputImageFormat(-1), -1);
}

TEST(DevCtrlPanelRules, TheSimulatedCameraCarriesTheKeyUnit) {
    // The extension-unit tests below rest on this match: they plug simulated cameras that keep the
    // default unit id and expect the reader to find its keys there.
    EXPECT_EQ(fs::ctrlpanel::ExtensionUnitGuid(), SimCameraConfig::defaultExtensionUnitGuid());
    EXPECT_TRUE(fs::ctrlpanel::IsKnownKeyCamera(QStringLiteral("0101"), QStringLiteral("2D3E")));
    EXPECT_FALSE(fs::ctrlpanel::IsKnownKeyCamera(QStringLiteral("0999"), QStringLiteral("2d3e")));
    // Camera 0101 takes the normal polling path and 0103 the slow one. The light tests below use
    // exactly these two to tell the paths apart.
    EXPECT_FALSE(fs::ctrlpanel::IsSlowPollCamera(QStringLiteral("0101"), QStringLiteral("2d3e")));
    EXPECT_TRUE(fs::ctrlpanel::IsSlowPollCamera(QStringLiteral("0103"), QStringLiteral("2d3e")));
}

TEST(DevCtrlPanelRules, TheUdevRuleGrantsEveryPanel) {
    // The rule file is read from the source tree, so a change of the panel ids in the code without
    // one in the rules fails here.
    QFile f(fs::test::sourceDir() + QStringLiteral("/udev/70-folioscribe-panels.rules"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const auto panels = fs::ctrlpanel::KnownPanels();
    for (const PanelIds& ids : {panels.defaultPanel, panels.secondPanel}) {
        // Four digits, base 16, padded with zeros: 0x04D8 becomes "04d8". The digits come out in
        // lower case and the search is case-sensitive, so the rule file has to use lower case as
        // well.
        const QString vid = QStringLiteral("ATTRS{idVendor}==\"%1\"").arg(ids.vid, 4, 16, QLatin1Char('0'));
        const QString pid = QStringLiteral("ATTRS{idProduct}==\"%1\"").arg(ids.pid, 4, 16, QLatin1Char('0'));
        // All parts have to stand on one line, since udev applies a rule's mode and group only
        // where that same rule's matches hold. Commented-out rules do not count.
        const bool granted = std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            return !l.trimmed().startsWith(QLatin1Char('#')) && l.contains(QLatin1String("SUBSYSTEM==\"hidraw\"")) &&
                   l.contains(vid) && l.contains(pid) && l.contains(QLatin1String("MODE=\"0660\"")) &&
                   l.contains(QLatin1String("GROUP=\"video\""));
        });
        EXPECT_TRUE(granted) << qPrintable(vid) << " " << qPrintable(pid);
    }
}

// ---- the readers ------------------------------------------------------------------------------

// The window as the readers see it, recording what they ask of it.
class FakeHost : public fs::DevCtrlPanelHost {
public:
    Camera OpenCamera() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The tests use this count as a clock: waiting for it to rise shows that a reader has gone
        // on working, without sleeping for a fixed time.
        ++m_nCameraCalls;
        return m_camera;
    }
    WindowState State() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nStateCalls;
        return m_state;
    }
    void Post(unsigned msg) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back(msg);
    }
    bool EnsureBookSelected() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted even when the answer is no. A picture key refused for want of a book posts
        // nothing, so this count is the one sign that it was handled.
        ++m_nBookCalls;
        return m_bBook;
    }
    void SetScanButtonBusy() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored among the messages so that a test can check its place in the order, before the
        // camera's own capture message.
        m_posted.push_back(kBusy);
    }
    void CycleOutputImageFormat() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Kept apart from the posted messages, which lets the colour key serve as a marker without
        // disturbing the list under test.
        ++m_nCycles;
    }
    void PanelNotAccessible(const QString& path, int, int) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refused.push_back(path);
    }
    void Log(const QString& line) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(line);
    }

    // The scan button set busy, among the messages.
    static constexpr unsigned kBusy = 1;

    void setCamera(const QString& pid, const QString& vid, int type) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The whole record is replaced under the lock, so a reader cannot see the product id of
        // one camera with the vendor id or type of another.
        m_camera = {pid, vid, type};
    }
    void setState(WindowState s) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = s;
    }
    void setBook(bool ok) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bBook = ok;
    }
    std::vector<unsigned> posted() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy, so the caller can compare it after the lock is released while readers go
        // on posting.
        return m_posted;
    }
    int cycles() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nCycles;
    }
    int cameraCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nCameraCalls;
    }
    int bookCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nBookCalls;
    }
    std::vector<QString> refused() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refused;
    }
    int logged(const QString& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counts entries equal to the whole line, not lines that contain it; a changed log text
        // makes the count zero.
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), line));
    }

private:
    // Guards all fields below. The readers call the host from their own threads while the test
    // changes its state and reads the results.
    std::mutex m_mutex;
    // Matches a camera plugged with plugCamera(0x0101), so a test that needs nothing special can
    // start a reader without calling setCamera.
    Camera m_camera{QStringLiteral("0101"), QStringLiteral("2d3e"), 1};
    WindowState m_state{ViewMode_Camera, false, false};
    bool m_bBook = true;
    std::vector<unsigned> m_posted;
    int m_nCycles = 0, m_nCameraCalls = 0, m_nStateCalls = 0, m_nBookCalls = 0;
    std::vector<QString> m_refused;
    std::vector<QString> m_log;
};

// Threads of this process.
int threadCount() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

bool waitFor(const std::function<bool()>& pred) { return fs::test::waitUntil(pred); }

// Holds both readers and the host they report to. A test starts the reader it needs, and TearDown
// stops both, so Stop also has to cope with a reader that was never started.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(logDir.isValid());
        fs::zq::setLogFile(logDir.filePath(QStringLiteral("zq.log")));
    }
    void TearDown() override {
        // The readers stop first, because their threads may still call the host or write to the
        // log. Only then is the log file let go, while its temporary directory still exists.
        hid.Stop();
        xu.Stop();
        fs::zq::setLogFile({});
    }

    void startHid() {
        // Short waits keep the tests quick. They are set before Start so that the threads begin
        // with them.
        CDevCtrlPanel::Timing t;
        t.find = 10ms;
        t.read = 10ms;
        t.afterPicture = 1ms;
        hid.SetTiming(t);
        // A failed ASSERT leaves just this helper, not the calling test, which then goes on to its
        // next check.
        ASSERT_TRUE(hid.Start(&host, fs::ctrlpanel::kDefaultPanelPid, fs::ctrlpanel::kDefaultPanelVid));
    }
    // Returns the result instead of asserting it, because some tests expect Init to refuse.
    bool initXu() {
        CDevCtrlPanel_QX10P::Timing t;
        t.cameraWait = 5ms;
        t.slowPoll = 5ms;
        t.poll = 2ms;
        t.lightOff = 1ms;
        t.reopen = 5ms;
        t.afterKey = 1ms;
        xu.SetTiming(t);
        return xu.Init(&host);
    }
    // Sets the product id and leaves the rest at the simulated camera's defaults. The returned
    // number identifies this plugged camera when a key is pressed or it is unplugged.
    static int plugCamera(uint16_t pid) {
        SimCameraConfig c;
        c.pid = pid;
        return SimulatedCameras::plug(c);
    }
    // Waits until the host has n messages.
    bool posts(std::size_t n) {
        // Satisfied by n or more messages, so callers compare the whole list afterwards to catch
        // surplus or wrong ones.
        return waitFor([&] { return host.posted().size() >= n; });
    }

    // Members are destroyed in reverse order, so the readers go before the host they point to, and
    // the host before the simulated devices and the log directory. Keep this order when adding
    // members.
    QTemporaryDir logDir;
    fs::test::SimulatedDevicesOnly devices;
    FakeHost host;
    CDevCtrlPanel hid;
    CDevCtrlPanel_QX10P xu;
};

// ---- the HID panel ----

struct KeyCase {
    const char* name;
    WindowState state;
    // The decoder table above has the report id in front: 5A A5 01 02 0B B0 here corresponds to 00
    // 5A A5 01 02 0B B0 there.
    const char* report;  // as the panel sends it (no report id)
    unsigned message;    // 0: nothing
    // Presses caused by the case itself; the marker press that the test adds is not included.
    int cycles;          // colour key presses seen
    bool packetError;    // logged as a broken report
};

// Two separate things can follow from a report: "short_code_records" sends the single byte 02,
// which starts a recording and is logged as a broken packet too. "unknown_code" is well formed, so
// it neither posts nor logs.
const KeyCase kKeys[] = {
    {"picture", {ViewMode_Camera, false, false}, "5AA501020BB0", fs::WM_TakePictureFromDevice, 0, false},
    {"picture_table2", {ViewMode_Camera, false, false}, "5AA502050BB0", fs::WM_TakePictureFromDevice, 0, false},
    {"zoom_in", {ViewMode_Camera, false, false}, "5AA501080BB0", fs::WM_CameraZoomIn, 0, false},
    {"zoom_out", {ViewMode_Camera, false, false}, "5AA502060BB0", fs::WM_CameraZoomOut, 0, false},
    {"record_starts_in_camera_view", {ViewMode_Camera, false, false}, "5AA501010BB0", fs::WM_StartVideoRecord, 0,
     false},
    {"record_stops_while_recording", {ViewMode_VideoRecord, false, false}, "5AA501010BB0", fs::WM_StopVideoRecord, 0,
     false},
    {"colour", {ViewMode_Camera, false, false}, "5AA501180BB0", 0, 1, false},
    {"short_code_records", {ViewMode_Camera, false, false}, "02", fs::WM_StartVideoRecord, 0, true},
    {"picture_in_browse_view", {ViewMode_Browse, true, false}, "5AA501020BB0", 0, 0, false},
    {"picture_while_recording", {ViewMode_VideoRecord, false, false}, "5AA501020BB0", 0, 0, false},
    {"picture_in_auto_scan", {ViewMode_AutoScan, false, false}, "5AA501020BB0", 0, 0, false},
    {"picture_while_capturing", {ViewMode_Camera, false, true}, "5AA501020BB0", 0, 0, false},
    {"zoom_while_recording", {ViewMode_VideoRecord, false, false}, "5AA501080BB0", 0, 0, false},
    {"unknown_code", {ViewMode_Camera, false, false}, "5AA501050BB0", 0, 0, false},
    {"trailer_wrong", {ViewMode_Camera, false, false}, "5AA501020B00", 0, 0, true},
    {"cut_short", {ViewMode_Camera, false, false}, "5AA50102", 0, 0, true},
    {"empty", {ViewMode_Camera, false, false}, "", 0, 0, true},
    {"garbage", {ViewMode_Camera, false, false}, "FFFFFFFFFFFFFFFF", 0, 0, true},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// ReaderTest already derives from testing::Test. WithParamInterface adds the parameter alone,
// where TestWithParam would bring in a second Test base.
class HidKeyTest : public ReaderTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HidKeyTest, ReachesTheWindowAsItsMessageOrNothing) {
    const KeyCase& c = GetParam();
    const int panel = fs::hid::plugSimulatedPanel();
    startHid();
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    // Set before the report is sent, so the reader judges the key by the case's state and not by
    // the host's default.
    host.setState(c.state);

    fs::hid::sendPanelReport(panel, QByteArray::fromHex(c.report));
    // The colour key acts in every view and posts nothing: reports are read in order, so once
    // its press is seen the case's report has been dealt with.
    fs::hid::pressPanelKey(panel, 1, 24);
    // The marker adds one to the case's own count: the "colour" case waits for 2 cycles, the
    // others for 1.
    ASSERT_TRUE(waitFor([&] { return host.cycles() == c.cycles + 1; }));

    // The full list is compared, so a key that posts its message twice fails as well.
    const std::vector<unsigned> expected = c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{};
    EXPECT_EQ(host.posted(), expected);
    EXPECT_EQ(host.logged(QStringLiteral("ReadData data packet error")), c.packetError ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, HidKeyTest, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, HidPanelOfTheOpenCameraOnlyAndNoneBeforeACamera) {
    const int defaultPanel = fs::hid::plugSimulatedPanel();
    const PanelIds second = fs::ctrlpanel::KnownPanels().secondPanel;
    // The vendor id comes first in this call, while a PanelIds literal starts with the product id.
    const int secondPanel = fs::hid::plugSimulatedPanel(static_cast<uint16_t>(second.vid), static_cast<uint16_t>(second.pid));
    // Done before the start; otherwise the first search could see the host's default camera and
    // open the default panel.
    host.setCamera({}, {}, 0);
    startHid();
    // Several searches without a camera open nothing.
    ASSERT_TRUE(waitFor([&] { return host.cameraCalls() >= 3; }));
    EXPECT_FALSE(hid.IsOpen());

    // A camera of the second panel: that panel is the one read, not the default one.
    host.setCamera(QStringLiteral("0102"), QStringLiteral("2d3e"), 1);
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    EXPECT_EQ(hid.PanelIds(), second);
    // Zoom in goes to the panel that must not be read, and it goes first. If that panel were read
    // too, its message could turn up in the list, which may hold nothing but the zoom out.
    fs::hid::pressPanelKey(defaultPanel, 1, 8);
    fs::hid::pressPanelKey(secondPanel, 1, 9);
    ASSERT_TRUE(posts(1));
    EXPECT_EQ(host.posted(), std::vector<unsigned>{fs::WM_CameraZoomOut});

    // Another camera: its panel is opened in place of the open one. (The simulated panel keeps
    // reports while it is closed, a real one does not: start from a fresh one.)
    fs::hid::unplugSimulatedPanel(defaultPanel);
    const int freshPanel = fs::hid::plugSimulatedPanel();
    host.setCamera(QStringLiteral("0101"), QStringLiteral("2d3e"), 1);
    // The ids are awaited before the open state, because IsOpen alone could still be true for the
    // panel of the previous camera.
    ASSERT_TRUE(waitFor([&] { return hid.PanelIds() == PanelIds{0x003F, 0x04D8}; }));
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    fs::hid::pressPanelKey(freshPanel, 1, 2);
    ASSERT_TRUE(posts(2));
    EXPECT_EQ(host.posted(), (std::vector<unsigned>{fs::WM_CameraZoomOut, fs::WM_TakePictureFromDevice}));
}

TEST_F(ReaderTest, HidStartTwiceStartsOnePairStopTwiceIsHarmless) {
    const int panel = fs::hid::plugSimulatedPanel();
    // Counted after plugging and before starting, so that the difference comes from the reader's
    // threads.
    const int before = threadCount();
    startHid();
    // A second Start succeeds without adding threads, whereas one with a null host is refused even
    // while the reader runs.
    ASSERT_TRUE(hid.Start(&host, fs::ctrlpanel::kDefaultPanelPid, fs::ctrlpanel::kDefaultPanelVid));
    EXPECT_TRUE(hid.IsRunning());
    EXPECT_EQ(threadCount(), before + 2) << "a finder and a reader, once";
    EXPECT_FALSE(hid.Start(nullptr, 1, 1));

    hid.Stop();
    hid.Stop();
    EXPECT_FALSE(hid.IsRunning());
    EXPECT_FALSE(hid.IsOpen());
    // Checked right after Stop without waiting: Stop may return only when both threads have ended.
    EXPECT_EQ(threadCount(), before);

    // And it starts again after a stop.
    startHid();
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    fs::hid::pressPanelKey(panel, 2, 4);
    ASSERT_TRUE(posts(1));
    EXPECT_EQ(host.posted(), std::vector<unsigned>{fs::WM_CameraZoomIn});
}

TEST_F(ReaderTest, HidUnplugEndsTheReadingAndPluggingBackStartsIt) {
    int panel = fs::hid::plugSimulatedPanel();
    startHid();
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    fs::hid::pressPanelKey(panel, 1, 8);
    ASSERT_TRUE(posts(1));

    fs::hid::unplugSimulatedPanel(panel);
    ASSERT_TRUE(waitFor([&] { return !hid.IsOpen(); }));
    EXPECT_EQ(host.logged(QStringLiteral("CDevCtrlPanel::ReadData the control panel is gone")), 1);
    const int searches = host.cameraCalls();
    // Two further camera calls show that the search goes on after the unplugging and still opens
    // nothing. Waiting on the count avoids a fixed sleep.
    ASSERT_TRUE(waitFor([&] { return host.cameraCalls() >= searches + 2; }));
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_EQ(host.posted().size(), 1u) << "nothing comes from a panel that is gone";

    panel = fs::hid::plugSimulatedPanel();
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    fs::hid::pressPanelKey(panel, 1, 9);
    ASSERT_TRUE(posts(2));
    EXPECT_EQ(host.posted(), (std::vector<unsigned>{fs::WM_CameraZoomIn, fs::WM_CameraZoomOut}));
    // Still one: the loss is logged once per unplugging, and neither the repeated searches nor the
    // reopening adds to it.
    EXPECT_EQ(host.logged(QStringLiteral("CDevCtrlPanel::ReadData the control panel is gone")), 1);
}

TEST_F(ReaderTest, HidPanelWithoutRightsIsReportedOnceUntilItOpens) {
    const int panel = fs::hid::plugSimulatedPanel();
    // Access is taken away before the start, so the very first attempt to open the panel is
    // refused.
    fs::hid::setSimulatedPanelAccess(panel, false);
    startHid();
    ASSERT_TRUE(waitFor([&] { return host.refused().size() == 1; }));
    const int searches = host.cameraCalls();
    // Several more searches meet the same refusal. The list must still hold one entry, or the user
    // would be told again at each search.
    ASSERT_TRUE(waitFor([&] { return host.cameraCalls() >= searches + 3; }));
    EXPECT_EQ(host.refused(), std::vector<QString>{QStringLiteral("sim-hid:%1").arg(panel)});
    EXPECT_FALSE(hid.IsOpen());

    fs::hid::setSimulatedPanelAccess(panel, true);
    ASSERT_TRUE(waitFor([&] { return hid.IsOpen(); }));
    fs::hid::pressPanelKey(panel, 1, 2);
    ASSERT_TRUE(posts(1));
    EXPECT_EQ(host.refused().size(), 1u);
}

// ---- the extension-unit keys ----

TEST_F(ReaderTest, ExtensionKeysReachTheWindowAsTheirMessages) {
    const int cam = plugCamera(0x0101);
    ASSERT_TRUE(initXu());
    struct Step {
        int key;
        std::vector<unsigned> adds;
    };
    // Key 2 gives start and then stop although the host's view stays on the camera throughout.
    // This reader goes by its own recording flag, unlike the HID record key, whose message follows
    // from the view mode.
    const Step steps[] = {
        {16, {fs::WM_CameraZoomIn}},
        {32, {fs::WM_CameraZoomOut}},
        {2, {fs::WM_StartVideoRecord}},
        {2, {fs::WM_StopVideoRecord}},
        {6, {fs::WM_TakePictureFromDevice}},  // device type 1
    };
    std::vector<unsigned> expected;
    for (const Step& s : steps) {
        SimulatedCameras::pressExtensionKey(cam, s.key);
        expected.insert(expected.end(), s.adds.begin(), s.adds.end());
        // Each step is awaited before the next press, so a failure names the key that caused it.
        ASSERT_TRUE(posts(expected.size())) << "key " << s.key;
        EXPECT_EQ(host.posted(), expected) << "key " << s.key;
    }
    // A recording started by the tool bar: the key stops it.
    xu.SetRecording(true);
    SimulatedCameras::pressExtensionKey(cam, 2);
    expected.push_back(fs::WM_StopVideoRecord);
    ASSERT_TRUE(posts(expected.size()));
    EXPECT_FALSE(xu.IsRecording());
    // A camera that delivers its own stills: the scan button first, then the camera's capture.
    host.setCamera(QStringLiteral("0101"), QStringLiteral("2d3e"), 2);
    SimulatedCameras::pressExtensionKey(cam, 6);
    expected.push_back(FakeHost::kBusy);
    expected.push_back(fs::WM_CameraTakePicture);
    ASSERT_TRUE(posts(expected.size()));
    EXPECT_EQ(host.posted(), expected);
    // No book chosen: no picture.
    host.setBook(false);
    // Read before the press, so the wait below ends on the question asked for this very key.
    const int asked = host.bookCalls();
    SimulatedCameras::pressExtensionKey(cam, 6);
    ASSERT_TRUE(waitFor([&] { return host.bookCalls() == asked + 1; }));
    // The zoom is an end marker. In the expected list it follows the earlier capture directly, so
    // any message from the refused picture key would show up between them.
    SimulatedCameras::pressExtensionKey(cam, 16);
    expected.push_back(fs::WM_CameraZoomIn);
    ASSERT_TRUE(posts(expected.size()));
    EXPECT_EQ(host.posted(), expected);
}

TEST_F(ReaderTest, ExtensionKeysAreIgnoredInTheBrowseAndAutoScanViews) {
    plugCamera(0x0101);
    ASSERT_TRUE(initXu());
    // Straight into KeyValue, as the thread calls it (it reads no key meanwhile).
    for (const WindowState s : {WindowState{ViewMode_Browse, true, false}, WindowState{ViewMode_AutoScan, false, false}}) {
        // KeyValue runs on the test's own thread here, so its effects can be checked as soon as it
        // returns, with no waiting.
        host.setState(s);
        for (int key : {2, 6, 16, 32})
            xu.KeyValue(key);
    }
    EXPECT_TRUE(host.posted().empty());
    // The view is checked before the book: a picture key in a refused view may not lead to a
    // question about the book.
    EXPECT_EQ(host.bookCalls(), 0);
    // A record key that is ignored must not flip the flag either, or the next press in the camera
    // view would send a stop for a recording that never began.
    EXPECT_FALSE(xu.IsRecording());
    host.setState({ViewMode_Camera, false, false});
    for (int key : {0, 255, 1, 24})
        xu.KeyValue(key);
    EXPECT_TRUE(host.posted().empty());
    // Shows that the silence above came from the values and not from a reader that ignores
    // everything.
    xu.KeyValue(32);
    EXPECT_EQ(host.posted(), std::vector<unsigned>{fs::WM_CameraZoomOut});
}

TEST_F(ReaderTest, AFailedExtensionReadDispatchesNothing) {
    const int cam = plugCamera(0x0101);
    ASSERT_TRUE(initXu());
    // The reads after the key fail: none of them may repeat the key.
    SimulatedCameras::pressExtensionKey(cam, 16, 5);
    ASSERT_TRUE(posts(1));
    SimulatedCameras::pressExtensionKey(cam, 32);
    // Waits for the zoom out itself and not for two messages, since a wrongly repeated zoom in
    // would already make two.
    ASSERT_TRUE(waitFor([&] {
        const auto p = host.posted();
        return std::find(p.begin(), p.end(), fs::WM_CameraZoomOut) != p.end();
    }));
    EXPECT_EQ(host.posted(), (std::vector<unsigned>{fs::WM_CameraZoomIn, fs::WM_CameraZoomOut}));
}

TEST_F(ReaderTest, TheLightFollowsTheFlagOnCamerasWithALight) {
    const int cam = plugCamera(0x0101);
    ASSERT_TRUE(initXu());
    // A light that was never written reads -1, so the 0 proves that the reader has written the off
    // state before the flag is first raised.
    ASSERT_TRUE(waitFor([&] { return SimulatedCameras::lightValue(cam) == 0; }));
    xu.SetLightFlag(true);
    ASSERT_TRUE(waitFor([&] { return SimulatedCameras::lightValue(cam) == 1; }));
    xu.SetLightFlag(false);
    ASSERT_TRUE(waitFor([&] { return SimulatedCameras::lightValue(cam) == 0; }));
}

TEST_F(ReaderTest, SlowPolledCamerasAreReadWithoutTheLight) {
    const int cam = plugCamera(0x0103);
    // The host's ids have to name the same camera as the plugged one, because the reader takes
    // from the host which kind of camera is open.
    host.setCamera(QStringLiteral("0103"), QStringLiteral("2d3e"), 1);
    ASSERT_TRUE(initXu());
    // The light is asked for on purpose. Two keys are then served in turn, which gives the reader
    // time to write it, and the value must still be -1.
    xu.SetLightFlag(true);
    SimulatedCameras::pressExtensionKey(cam, 16);
    ASSERT_TRUE(posts(1));
    SimulatedCameras::pressExtensionKey(cam, 32);
    ASSERT_TRUE(posts(2));
    EXPECT_EQ(SimulatedCameras::lightValue(cam), -1) << "never written";
    EXPECT_EQ(host.logged(QStringLiteral("********************QX 20 ******************")), 1);
}

TEST_F(ReaderTest, ExtensionKeysWaitForTheOpenCamerasIds) {
    const int cam = plugCamera(0x0101);
    host.setCamera({}, {}, 0);
    // Init succeeds on the plugged camera alone, even though the host has no open camera yet; the
    // thread then waits for the ids.
    ASSERT_TRUE(initXu());
    // Pressed once, before the ids are known. The same press is delivered after setCamera below,
    // so waiting for the ids must not consume or drop it.
    SimulatedCameras::pressExtensionKey(cam, 16);
    const int calls = host.cameraCalls();
    ASSERT_TRUE(waitFor([&] { return host.cameraCalls() >= calls + 3; }));
    EXPECT_TRUE(host.posted().empty());
    host.setCamera(QStringLiteral("0101"), QStringLiteral("2d3e"), 1);
    ASSERT_TRUE(posts(1));
    EXPECT_EQ(host.posted(), std::vector<unsigned>{fs::WM_CameraZoomIn});
    EXPECT_EQ(host.logged(QStringLiteral("********************QX 10 ******************")), 1);
}

TEST_F(ReaderTest, ExtensionUnplugEndsTheReadingAndPluggingBackStartsIt) {
    int cam = plugCamera(0x0101);
    ASSERT_TRUE(initXu());
    SimulatedCameras::pressExtensionKey(cam, 16);
    ASSERT_TRUE(posts(1));

    SimulatedCameras::unplug(cam);
    ASSERT_TRUE(waitFor([&] { return !xu.IsOpen(); }));
    // The thread outlives the camera. That is what lets it reopen one plugged in later, without
    // another Init.
    EXPECT_TRUE(xu.IsRunning());

    // The new plug returns a new number, which the later key press has to use.
    cam = plugCamera(0x0101);
    ASSERT_TRUE(waitFor([&] { return xu.IsOpen(); }));
    SimulatedCameras::pressExtensionKey(cam, 32);
    ASSERT_TRUE(posts(2));
    EXPECT_EQ(host.posted(), (std::vector<unsigned>{fs::WM_CameraZoomIn, fs::WM_CameraZoomOut}));
}

TEST_F(ReaderTest, ExtensionInitNeedsAKnownCameraAndStartsOneThread) {
    EXPECT_FALSE(initXu()) << "no camera";
    EXPECT_FALSE(xu.IsRunning());
    plugCamera(0x0999);
    EXPECT_FALSE(initXu()) << "a camera without keys";
    EXPECT_FALSE(xu.IsRunning());

    // Camera 0999 is still plugged at this point, so Init also has to find the known camera beside
    // one without keys.
    const int cam = plugCamera(0x0101);
    const int before = threadCount();
    ASSERT_TRUE(initXu());
    // A repeated Init reports success but must leave the single thread as it is, hence the
    // difference of one below.
    ASSERT_TRUE(xu.Init(&host));
    EXPECT_TRUE(xu.IsRunning());
    EXPECT_EQ(threadCount(), before + 1);
    SimulatedCameras::pressExtensionKey(cam, 16);
    ASSERT_TRUE(posts(1));

    xu.Stop();
    xu.Stop();
    EXPECT_FALSE(xu.IsRunning());
    EXPECT_FALSE(xu.IsOpen());
    // As with the HID panel, Stop has to wait for its thread to end before it returns.
    EXPECT_EQ(threadCount(), before);
    ASSERT_TRUE(initXu());
    SimulatedCameras::pressExtensionKey(cam, 32);
    ASSERT_TRUE(posts(2));
    EXPECT_EQ(host.posted(), (std::vector<unsigned>{fs::WM_CameraZoomIn, fs::WM_CameraZoomOut}));
}

TEST(VeTool, ReadsTheIdsOfADevicePath) {
    QString pid, vid;
    // The ids come back through the two references: VID_2D3E in the path yields "2d3e", in the
    // lower case that the host's ids use in these tests.
    VeTool::IsKnownCamera(QStringLiteral("\\\\?\\USB#VID_2D3E&PID_0101&MI_00#7&5153d0e&0&0000"), pid, vid);
    EXPECT_EQ(pid, QStringLiteral("0101"));
    EXPECT_EQ(vid, QStringLiteral("2d3e"));
    // The same variables are used again and pid still holds "0101" from the first call. A path
    // without a product id has to clear it, not leave the old value behind.
    VeTool::IsKnownCamera(QStringLiteral("\\\\?\\usb#vid_2d3e&mi_00"), pid, vid);
    EXPECT_TRUE(pid.isEmpty());
    int value = 0;
    // A null device has to be answered with a negative result, for reading and for writing alike.
    EXPECT_LT(VeTool::GetExtUnitProperty(nullptr, 12, &value, 4), 0);
    EXPECT_LT(VeTool::SetExtUnitProperty(nullptr, 11, &value, 4), 0);
}

}  // namespace
