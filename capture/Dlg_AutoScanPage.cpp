#include "capture/Dlg_AutoScanPage.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"

void CDlg_AutoScanPage::OnBnClickedExit() {
    ShowWindow(fs::SW_HIDE);
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->m_nViewMode = ViewMode_Camera;
    main->m_dlgCamera.StopAutoPage();
    main->LayoutScanOperator();
    main->m_dlgScanOperator.ShowWindow(fs::SW_SHOW);
}
