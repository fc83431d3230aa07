#include "capture/Dlg_ScanOperator.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"

void CDlg_ScanOperator::SetBtnScanState(bool bPhotographing) {
    if (!bPhotographing)
        if (CVorlenDlg* main = fs::mainWnd())
            main->m_dlgCamera.m_bSkipFrame = 0;
    m_bPhotographing = bPhotographing;
    update();
}

void CDlg_ScanOperator::ShowFocusRotateButtons(bool bShow) {
    // The two buttons come with the bar's controls.
    Q_UNUSED(bShow);
}

void CDlg_ScanOperator::OnBnClickedSwitchToBrown() {
    ShowWindow(fs::SW_HIDE);
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    if (!main->m_bBrowseMode)
        main->OnBnClickedSwitchBrownAndCamera();
    main->m_nViewMode = ViewMode_Browse;
}
