#pragma once
// The camera models the view knows, as one table keyed by the USB vendor and product ids, and the
// rules that turn a model and the stored resolution index into the indices the preview starts
// with and into the entries of the options dialog's resolution list.
//
// Device types: 2, 4, 6, 8 and 15 deliver their captures as stills read from the device; all
// others as the next preview frame. A camera whose ids the table does not list is type 1.

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace fs::camera {

// What a row does with the preview index P of a preview-frame model (R the stored index).
enum class PreviewRule { Keep, Two, AtLeast2, R, RMinus1, ZeroBelow2ElseRMinus1, Zero };

// The lowest preview index of a model of the still list.
enum class PreviewFloor { Five, SixWhenAtMost6, Six };

// What a row of the still list does with the still index S (and P).
enum class StillRule {
    None,                // not in the still list
    P5S0,                // P = 5, S = max(S, 0)
    AtLeast1,            // S = max(S, 1)
    AtLeast2,
    AtLeast3,
    TwoWhenAtMost3,      // S = 2 when S <= 3
    OneBelow2ThenSkip2,  // S = 1 when S < 2; then when S > 3: S = S + 2, P = S
    RAndLowerTo3,        // P = R; when R > 0: S = S - 1, and 3 when S was 5 or 6; P >= 5
    RAndLower,           // P = R; when R > 0: S = S - 1; P >= 5
    TwoOrFour,           // S = 2 when S <= 1, 4 when S is 5 or 6
    Zero,                // S = 0
};

// How the options dialog shows a row's reported sizes.
enum class ListRule {
    Plain,
    Show4898As5456,      // 4898*3672 shown as 5456*4092
    Show4898As5880,      // 4898*3672 shown as 5880*4412
    Show4656As5456,      // 4656*3496 shown as 5456*4092
    Add5776Before,       // 5776*4330 before 5312*3984 and before 4656*3496
    Add5456Before4608,   // 5456*4092 before 4608*3456
    Add5880First,        // 5880*4412 before the first entry
    FirstAs4656,         // the first entry shown as 4656*3496
    Skip2048And2320,     // 2048*1536 and 2320*1744 left out
};

// Models whose first resolution indices start the camera alike, so that a change between them
// needs no restart: group A shares indices 0 and 1, group B indices 0 to 2.
enum class RestartGroup { None, A, B };

struct CameraModel {
    uint16_t vid = 0;
    uint16_t pid = 0;
    int devType = 1;
    PreviewRule preview = PreviewRule::Keep;
    PreviewFloor floor = PreviewFloor::Five;
    StillRule still = StillRule::None;
    ListRule list = ListRule::Plain;
    bool special = false;       // CDlg_Camera::IsSpecialModel
    bool stillTo5900 = false;   // stills resized to 5900 x 4400
    RestartGroup restartGroup = RestartGroup::None;
};

// The vendor of the cameras the table is about, and a second vendor whose removal is watched too.
constexpr uint16_t kMakerVid = 0x2d3e;
constexpr uint16_t kSecondVid = 0x2d3f;

// The table, in lookup order (the last matching row wins).
const std::vector<CameraModel>& cameraModels();

// The row of a vendor and product id (four hexadecimal digits each), null when none matches.
const CameraModel* findModel(const QString& vid, const QString& pid);

// The device type: the last matching row's; 1 for ids the table does not know.
int deviceTypeFor(const QString& vid, const QString& pid);

bool isDeviceStillType(int devType);

// The restart group of a vendor and product id (compared without regard to case).
RestartGroup restartGroupFor(const QString& vid, const QString& pid);

// The indices the preview starts with.
struct StartIndices {
    int preview = 0;
    int still = 0;
    int codec = 2;            // 1 YUY2, 2 MJPG
    bool writeBack = false;   // the stored index is written back as stillWritten
    int stillWritten = 0;
};

// resolutionIndex is the stored setting's text; rows of the still list normalise it (written back
// as a plain number and read again).
StartIndices startIndices(int devType, const QString& vid, const QString& pid,
                          const QString& resolutionIndex);

// One reported size for the resolution list.
struct ReportedSize {
    int width = 0;
    int height = 0;
};

// The entries "W*H" of the options dialog's resolution list for a model's reported sizes.
QStringList resolutionEntries(const QString& vid, const QString& pid,
                              const std::vector<ReportedSize>& reported);

}  // namespace fs::camera
