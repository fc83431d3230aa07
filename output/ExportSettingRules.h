#pragma once
// What the export settings dialog does with the settings, without its window: the values it
// shows, what a click on a type or a format stores, and what Confirm stores.

#include <QString>

class CSettingValues;

namespace fs {

class CExportSettingRules {
public:
    // Reads the dialog's values from the settings. The folder is ExportDirectory (trimmed), or
    // fallbackFolder when that is empty; a PDF file stored there by an earlier export stands for
    // its folder.
    void Open(const CSettingValues& settings, const QString& fallbackFolder);

    // A type click: stores ExportType (the caller saves the settings).
    void SetType(int type, CSettingValues& settings);
    // A format click: stores Image (saved by Confirm).
    void SetFormat(int format, CSettingValues& settings);
    // The six format choices are shown for the image type only.
    bool FormatsShown() const { return m_nType == 0; }

    // Confirm: false when the folder is empty (nothing is stored then). Otherwise the folder
    // gets a trailing '/', is created with its parents and stored in ExportDirectory.
    bool Confirm(CSettingValues& settings);

    int m_nType = 0;     // radio group 1040: 0 images, 1 PDF
    int m_nFormat = 0;   // radio group 1042: 0..5; other values check no radio
    bool m_bSource = false;
    bool m_bProcessed = false;
    bool m_bSplit = false;
    QString m_strFolder;  // the hidden folder edit
};

}  // namespace fs
