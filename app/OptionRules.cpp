/*
 * Turns setting texts into dialog state and checks input for the options dialog, without touching
 * a window or keeping any changing state. The value tables feed RadioIndexFor, whose result is a
 * position in the table, so a table's order must match its buttons. The correction functions
 * return a replacement text only when the input is out of range, and nothing means the edit can
 * stay as it is.
 */
#include "app/OptionRules.h"

#include "capture/CameraModels.h"
#include "config/SettingValues.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace fs::option {

const std::vector<int>& PageOrderValues() {
    static const std::vector<int> values = {1, 2};
    return values;
}

const std::vector<int>& ImageQualityValues() {
    static const std::vector<int> values = {100, 95, 10};
    return values;
}

const std::vector<int>& PdfQualityValues() {
    static const std::vector<int> values = {9, 6, 1};
    return values;
}

// With PdfQualityValues {9, 6, 1} the setting "6" gives index 1, while "5" gives -1, so no button
// is checked.
int RadioIndexFor(const std::vector<int>& values, const QString& setting) {
    const int value = decimalValue(setting);
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

// Both limits are themselves accepted: "95" becomes "96" and "1001" becomes "1000", but "96" and
// "1000" are left alone.
std::optional<QString> DpiCorrection(const QString& text) {
    const int value = decimalValue(text.trimmed());
    if (value < kMinDpi)
        return decimalText(kMinDpi);
    if (value > kMaxDpi)
        return decimalText(kMaxDpi);
    return std::nullopt;
}

std::optional<QString> DeskValCorrection(const QString& text) {
    const int value = decimalValue(text.trimmed());
    if (value > kMaxDeskVal)
        return decimalText(kMaxDeskVal);
    if (value < 0)
        return decimalText(0);
    return std::nullopt;
}

bool MustKeepOtherPage(bool clickedNowChecked, const QString& otherSetting) {
    return !clickedNowChecked && decimalValue(otherSetting) < 1;
}

QStringList LanguageNames(const QString& folder) {
    QStringList names;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::NoDotAndDotDot,
                                   QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.isHidden() || file.isDir())
            continue;
        // Drops just the last suffix, so "a.b.xml" is listed as "a.b".
        names << file.completeBaseName();
    }
    // Names that differ only in case compare equal at first; the case-sensitive comparison then
    // decides, which keeps their order fixed.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

FolderCheck CheckLibraryFolder(const QString& folder) {
    // A path that names a file rather than a folder also counts as Missing.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return FolderCheck::Missing;
    return isWritableDir(folder) ? FolderCheck::Ok : FolderCheck::ReadOnly;
}

bool NeedCameraRestart(const QString& pid, const QString& vid, int previous, int next) {
    if (pid.isEmpty() || vid.isEmpty())
        return true;
    switch (camera::restartGroupFor(vid.toLower(), pid.toLower())) {
    // Group A changes freely between indexes 0 and 1: 0 to 1 needs no restart, 1 to 2 and 2 to 1
    // do. Group B has the same rule with 2 as its limit.
    case camera::RestartGroup::A: return !(previous <= 1 && next <= 1);
    case camera::RestartGroup::B: return !(previous <= 2 && next <= 2);
    case camera::RestartGroup::None: break;
    }
    return true;
}

}  // namespace fs::option
