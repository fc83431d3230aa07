#include "capture/Dlg_CameraSetting.h"

#include "config/SettingValues.h"
#include "imaging/ColorModeSwitch.h"

void CDlg_CameraSetting::LoadSettings(const CSettingValues& s) {
    const int colour = fs::ColorModeFromRadio(fs::decimalValue(s.m_strCameraSetting_ClrMode));
    if (colour >= 0)
        m_nClrMode = colour;
    const int process = fs::decimalValue(s.m_strCameraSetting_ImageProcessType);
    if (process >= PaperType_Double && process <= PaperType_KeepSrc)
        m_nPaperType = process;
    m_bDeskew = fs::decimalValue(s.m_strCameraSetting_DeskewCrop) != 0;
    m_bMultiDeskew = fs::decimalValue(s.m_strCameraSetting_MultiDeskewCrop) != 0;
}
