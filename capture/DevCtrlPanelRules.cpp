/*
 * Turns raw key reports and key values into PanelAction values and judges whether the window's
 * present state lets them act. DecodeHidReport and ExtensionKeyAction are the two ways in, one for
 * each kind of panel; HidActionAllowed and ExtensionKeysAllowed then test a WindowState that the
 * caller supplies. Camera tables, matched as hexadecimal text, decide the panel ids and the
 * polling kind. No function keeps anything between calls, so the result depends on the arguments
 * alone.
 */
#include "capture/DevCtrlPanelRules.h"

#include "app/ViewMode.h"
#include "platform/Messages.h"

#include <QUuid>

#include <algorithm>
#include <iterator>

namespace fs::ctrlpanel {

namespace {

// The vendor id comes first here, while PanelIds and the function parameters put the product id
// first; mind this when adding a row.
struct CameraId {
    const char* vid;
    const char* pid;
};

// Only the caller's text is lowered, so table entries must be lower case themselves. The match is
// on text, not on number: "101" does not match "0101".
bool listed(const CameraId* begin, const CameraId* end, const QString& strPid, const QString& strVid) {
    const QString pid = strPid.toLower();
    const QString vid = strVid.toLower();
    return std::any_of(begin, end, [&](const CameraId& c) {
        return vid == QLatin1String(c.vid) && pid == QLatin1String(c.pid);
    });
}

// Camera models and their panels. The simulated camera's models stand for each kind, so that
// every path runs without hardware.
constexpr CameraId kDefaultPanelCameras[] = {{"2d3e", "0101"}, {"2d3e", "0104"}};
constexpr CameraId kSecondPanelCameras[] = {{"2d3e", "0102"}, {"2d3e", "0105"}};
constexpr PanelIds kSecondPanel{0x0201, 0x2D3E};
// Cameras whose keys are read through their extension unit.
constexpr CameraId kKeyCameras[] = {{"2d3e", "0101"}, {"2d3e", "0102"}, {"2d3e", "0103"},
                                    {"2d3e", "0104"}, {"2d3e", "0105"}};
// Among them, the ones polled slowly without the light.
constexpr CameraId kSlowPollCameras[] = {{"2d3e", "0103"}, {"2d3e", "0104"}};
constexpr const char* kExtensionUnitGuid = "{419f2d3e-2a6c-8e4b-914f-0a57c3216b10}";

// Either sign is enough. A default WindowState has browseMode set, so it refuses pictures and zoom
// until real state is filled in.
bool isBrowse(const WindowState& s) { return s.browseMode || s.viewMode == ViewMode_Browse; }

}  // namespace

// The report is copied into a zeroed buffer first, so the fixed indexes below stay in range for a
// short, empty or null report. Such a report fails the frame test and gives None with malformed
// set.
HidKey DecodeHidReport(const uint8_t* report, int length) {
    uint8_t b[kHidReportSize] = {};
    if (report && length > 0)
        std::copy_n(report, std::min(length, kHidReportSize), b);
    HidKey key;
    // For example, 00 5A A5 01 02 0B B0 passes this test and gives TakePicture: table 1, code 2.
    if (b[1] != 0x5A || b[2] != 0xA5 || b[5] != 0x0B || b[6] != 0xB0) {
        key.malformed = true;
        // The short codes are a numbering of their own: 1 is TakePicture here but RecordStartStop
        // in key table 1. malformed stays set even when an action is found.
        switch (b[1]) {
        case 1: key.action = PanelAction::TakePicture; break;
        case 2: key.action = PanelAction::RecordStartStop; break;
        case 3: key.action = PanelAction::ZoomIn; break;
        case 4: key.action = PanelAction::ZoomOut; break;
        default: break;
        }
        return key;
    }
    // A code has meaning only within its table: 4 zooms in under table 2 and does nothing under
    // table 1. An unknown table or code gives None without malformed.
    if (b[3] == 1) {
        switch (b[4]) {
        case 1: key.action = PanelAction::RecordStartStop; break;
        case 2: key.action = PanelAction::TakePicture; break;
        case 8: key.action = PanelAction::ZoomIn; break;
        case 9: key.action = PanelAction::ZoomOut; break;
        case 24: key.action = PanelAction::CycleColorMode; break;
        default: break;
        }
    } else if (b[3] == 2) {
        switch (b[4]) {
        case 4: key.action = PanelAction::ZoomIn; break;
        case 5: key.action = PanelAction::TakePicture; break;
        case 6: key.action = PanelAction::ZoomOut; break;
        default: break;
        }
    }
    return key;
}

std::optional<PanelIds> PanelIdsForCamera(const QString& strPid, const QString& strVid) {
    if (strPid.isEmpty() || strVid.isEmpty())
        return std::nullopt;
    if (listed(std::begin(kDefaultPanelCameras), std::end(kDefaultPanelCameras), strPid, strVid))
        return PanelIds{kDefaultPanelPid, kDefaultPanelVid};
    if (listed(std::begin(kSecondPanelCameras), std::end(kSecondPanelCameras), strPid, strVid))
        return kSecondPanel;
    // A camera in neither table is taken to be its own panel: "2d3e" with "0103" gives pid 0x0103
    // and vid 0x2D3E.
    bool okPid = false, okVid = false;
    const int pid = strPid.toInt(&okPid, 16);
    const int vid = strVid.toInt(&okVid, 16);
    if (!okPid || !okVid)
        return std::nullopt;
    return PanelIds{pid, vid};
}

PanelModels KnownPanels() { return {{kDefaultPanelPid, kDefaultPanelVid}, kSecondPanel}; }

// Values are compared whole, not as bits, so 48 gives None rather than both zooms.
PanelAction ExtensionKeyAction(int value) {
    switch (value) {
    case 2: return PanelAction::RecordStartStop;
    case 6: return PanelAction::TakePicture;
    case 16: return PanelAction::ZoomIn;
    case 32: return PanelAction::ZoomOut;
    default: return PanelAction::None;
    }
}

bool IsKnownKeyCamera(const QString& strPid, const QString& strVid) {
    return listed(std::begin(kKeyCameras), std::end(kKeyCameras), strPid, strVid);
}

bool IsSlowPollCamera(const QString& strPid, const QString& strVid) {
    return listed(std::begin(kSlowPollCameras), std::end(kSlowPollCameras), strPid, strVid);
}

QByteArray ExtensionUnitGuid() {
    // USB descriptors keep the first three fields little-endian.
    QByteArray b = QUuid(QString::fromLatin1(kExtensionUnitGuid)).toRfc4122();
    // The text order 41 9f 2d 3e, 2a 6c, 8e 4b becomes 3e 2d 9f 41, 6c 2a, 4b 8e; the last eight
    // bytes stay as they are.
    std::reverse(b.begin(), b.begin() + 4);
    std::reverse(b.begin() + 4, b.begin() + 6);
    std::reverse(b.begin() + 6, b.begin() + 8);
    return b;
}

bool HidActionAllowed(PanelAction action, const WindowState& s) {
    switch (action) {
    case PanelAction::TakePicture:
        return !isBrowse(s) && s.viewMode != ViewMode_VideoRecord && s.viewMode != ViewMode_AutoScan &&
               !s.capturing;
    case PanelAction::ZoomIn:
    case PanelAction::ZoomOut:
        return !isBrowse(s) && s.viewMode != ViewMode_VideoRecord;
    case PanelAction::RecordStartStop:
        // Asking for the message itself keeps permission and message in step: a view without a
        // message refuses the key.
        return HidRecordMessage(s.viewMode) != 0;
    case PanelAction::CycleColorMode:
        return true;
    case PanelAction::None:
        return false;
    }
    return false;
}

unsigned HidRecordMessage(int viewMode) {
    if (viewMode == ViewMode_VideoRecord)
        return WM_StopVideoRecord;
    if (viewMode == ViewMode_Camera)
        return WM_StartVideoRecord;
    return 0;
}

// One answer serves all extension keys. The recording view passes, as the record key must still
// get through there to stop.
bool ExtensionKeysAllowed(const WindowState& s) { return !isBrowse(s) && s.viewMode != ViewMode_AutoScan; }

int NextOutputImageFormat(int format) {
    switch (format) {
    case 2: return 1;
    case 1: return 0;
    case 0: return 2;
    default: return format;
    }
}

}  // namespace fs::ctrlpanel
