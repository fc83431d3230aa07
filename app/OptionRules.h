#pragma once
// The rules of the options dialog that need no window: the values of its radio groups, the
// corrections of its number edits, the pair of page-keeping boxes, the language list, the check
// of a new library folder and the camera-restart rule of a resolution change.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fs::option {

// The values a radio group writes, in the order of its buttons.
const std::vector<int>& PageOrderValues();    // ImageXuLie: left page first, right page first
const std::vector<int>& ImageQualityValues(); // ImageQuality: high, standard, low
const std::vector<int>& PdfQualityValues();   // PDFQuality: high, standard, low

// The button of a group that a setting checks; -1 when the value is none of the group's.
int RadioIndexFor(const std::vector<int>& values, const QString& setting);

// The DPI edits take 96 to 1000: the text an edit gets when it loses the focus with a value
// outside (nothing for a value inside).
constexpr int kMinDpi = 96;
constexpr int kMaxDpi = 1000;
std::optional<QString> DpiCorrection(const QString& text);

// The crop edge takes 0 to 100: the text that replaces a value outside (nothing inside).
constexpr int kMaxDeskVal = 100;
std::optional<QString> DeskValCorrection(const QString& text);

// After one of the save-left-page and save-right-page boxes was clicked: true when the other
// one must be checked again so that at least one page of a spread is kept.
bool MustKeepOtherPage(bool clickedNowChecked, const QString& otherSetting);

// The languages of a language folder: the titles of its "*.xml" files (not hidden, not folders),
// sorted without regard to case.
QStringList LanguageNames(const QString& folder);

// Whether a chosen library folder can take the library: it must exist and take new files.
enum class FolderCheck { Ok, Missing, ReadOnly };
FolderCheck CheckLibraryFolder(const QString& folder);

// Whether a change of the capture resolution from index previous to index next needs the
// camera to restart, for the open camera's product and vendor ids (empty when none is open).
bool NeedCameraRestart(const QString& pid, const QString& vid, int previous, int next);

}  // namespace fs::option
