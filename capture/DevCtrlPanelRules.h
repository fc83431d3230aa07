#pragma once
// The rules of the two control panels, apart from their threads: what a key report or a key value
// asks for, which panel goes with which camera, and whether a key acts in the window's present
// view. The panel models are built-in configuration like the camera models.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace fs::ctrlpanel {

// What a key asks the window to do.
enum class PanelAction { None, TakePicture, RecordStartStop, ZoomIn, ZoomOut, CycleColorMode };

// ---- HID panel --------------------------------------------------------------------------------

// A key report: report id, 5A A5, key table, key code, 0B B0, then unused bytes.
constexpr int kHidReportSize = 42;

constexpr int kDefaultPanelPid = 0x003F;
constexpr int kDefaultPanelVid = 0x04D8;

struct HidKey {
    PanelAction action = PanelAction::None;
    bool malformed = false;  // header or trailer wrong: byte 1 was read as a short code
};

// The key of a report of `length` bytes (report id first); bytes past length count as 0.
HidKey DecodeHidReport(const uint8_t* report, int length);

struct PanelIds {
    int pid = 0;
    int vid = 0;
    friend bool operator==(const PanelIds&, const PanelIds&) = default;
};

// The HID ids of the key panel that comes with the camera of these ids (lower-case hexadecimal
// text): the default panel, the second panel, or the camera's own ids. None when either id is
// empty or not hexadecimal.
std::optional<PanelIds> PanelIdsForCamera(const QString& strPid, const QString& strVid);

// Every panel id pair the built-in models name (the udev rule grants access to these).
struct PanelModels {
    PanelIds defaultPanel;
    PanelIds secondPanel;
};
PanelModels KnownPanels();

// ---- extension-unit keys ----------------------------------------------------------------------

constexpr int kXuControlKey = 12;    // read: the key value
constexpr int kXuControlLight = 11;  // write: the light
constexpr int kXuKeyNone = 255;

// The action of a key value read from the camera.
PanelAction ExtensionKeyAction(int value);

// Whether the camera of these ids carries its keys in its extension unit (the known cameras).
bool IsKnownKeyCamera(const QString& strPid, const QString& strVid);
// Whether the camera is polled every 500 ms without the light (the cameras of the first kind);
// the others are polled every 100 ms and have their light written after every poll.
bool IsSlowPollCamera(const QString& strPid, const QString& strVid);
// The extension unit's GUID as the 16 bytes of its USB descriptor.
QByteArray ExtensionUnitGuid();

// ---- the window's state ----------------------------------------------------------------------

// What the keys are judged by, read on the GUI thread.
struct WindowState {
    int viewMode = 0;          // ViewMode
    bool browseMode = true;    // the browse panels are shown
    bool capturing = false;    // a capture is being taken or processed
};

// Whether an action of the HID panel is carried out in this state. The record key acts only in
// the camera view (start) and while recording (stop).
bool HidActionAllowed(PanelAction action, const WindowState& state);
// The message that the HID panel's record key sends in this view; 0 for none.
unsigned HidRecordMessage(int viewMode);
// Whether the extension-unit keys act in this state.
bool ExtensionKeysAllowed(const WindowState& state);

// The output colour mode after a press of the colour key: 2 -> 1 -> 0 -> 2; others stay.
int NextOutputImageFormat(int format);

}  // namespace fs::ctrlpanel
