/*
 * Moves the export dialog's values between the stored setting texts and plain fields. Open parses
 * them, SetType and SetFormat keep field and setting in step, and Confirm writes the folder back,
 * so Open has to run first.
 */
#include "output/ExportSettingRules.h"

#include "config/SettingValues.h"
#include "output/ExportTypes.h"

#include <QDir>
#include <QFileInfo>

namespace fs {

void CExportSettingRules::Open(const CSettingValues& settings, const QString& fallbackFolder) {
    QString folder = settings.m_strExportSetting_ExportDirectory.trimmed();
    // After a PDF export the setting holds the document; a folder of that name would be made.
    const QFileInfo fi(folder);
    // An existing folder named scans.pdf is kept. For /out/book.pdf the result is /out, whether
    // the document is still there or has been deleted; in the latter case the suffix decides.
    if (!folder.isEmpty() && !fi.isDir() &&
        (fi.isFile() || fi.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0))
        folder = fi.absolutePath();
    m_strFolder = folder.isEmpty() ? fallbackFolder : folder;
    m_bSource = settingNumber(settings.m_strExportSetting_ImageType_SourceCheck) != 0;
    m_bProcessed = settingNumber(settings.m_strExportSetting_ImageType_ProcessedCheck) != 0;
    m_bSplit = settingNumber(settings.m_strExportSetting_SplitCheck) != 0;
    m_nType = settingNumber(settings.m_strExportSetting_ExportType);
    m_nFormat = settingNumber(settings.m_strExportSetting_Image);
}

void CExportSettingRules::SetType(int type, CSettingValues& settings) {
    m_nType = type;
    settings.m_strExportSetting_ExportType = QString::number(type);
}

void CExportSettingRules::SetFormat(int format, CSettingValues& settings) {
    m_nFormat = format;
    settings.m_strExportSetting_Image = QString::number(format);
}

bool CExportSettingRules::Confirm(CSettingValues& settings) {
    // Trimmed again because m_strFolder is public and may have changed since Open; a folder of
    // blanks counts as empty.
    QString folder = m_strFolder.trimmed();
    if (folder.isEmpty())
        return false;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);  // the job asks for its target anyway
    settings.m_strExportSetting_ExportDirectory = folder;
    return true;
}

}  // namespace fs
