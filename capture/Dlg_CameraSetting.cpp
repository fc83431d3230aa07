#include "capture/Dlg_CameraSetting.h"

#include "config/SettingValues.h"

void CDlg_CameraSetting::LoadSettings(const CSettingValues& s) {
    const int colour = fs::decimalValue(s.m_strCameraSetting_ClrMode);
    if (colour >= 0 && colour <= 4)
        m_nClrMode = colorModeOfRadio(colour);
    const int process = fs::decimalValue(s.m_strCameraSetting_ImageProcessType);
    if (process >= PaperType_Double && process <= PaperType_KeepSrc)
        m_nPaperType = process;
    m_bDeskew = fs::decimalValue(s.m_strCameraSetting_DeskewCrop) != 0;
    m_bMultiDeskew = fs::decimalValue(s.m_strCameraSetting_MultiDeskewCrop) != 0;
}
