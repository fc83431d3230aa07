// Automatic page-turn scanning: entering it from the camera view, leaving it back to the camera
// view or to the browse view, and what the detection's worker reaches of the window.

#include "app/VorlenDlg.h"

#include "config/SettingValues.h"
#include "platform/OnGui.h"

void CVorlenDlg::WireAutoScan() {
    m_fnAutoScanCapture = [this] { OnTakePictureFromDevice(); };
    fs::camera::AutoPageWorker::Hooks hooks;
    hooks.status = [this](fs::camera::AutoPageWorker::State state, int progress) {
        fs::PostMessage(&m_dlgAutoScanPage, CDlg_AutoScanPage::kMsgStatus, static_cast<quintptr>(state), progress);
    };
    // As the device key asks: on the GUI thread, and the worker waits. Once the window closes
    // (the worker is being joined) nothing is taken any more.
    hooks.capture = [this] {
        fs::onGui([this] {
            if (!m_bWorkersStopped && m_fnAutoScanCapture)
                m_fnAutoScanCapture();
        });
    };
    m_dlgCamera.m_autoPage.SetHooks(std::move(hooks));
}

void CVorlenDlg::EnterAutoScan() {
    if (m_bBrowseMode || m_nViewMode == ViewMode_AutoScan || m_bWorkersStopped)
        return;
    m_nViewMode = ViewMode_AutoScan;
    m_dlgScanOperator.ShowWindow(fs::SW_HIDE);
    // No stamp is blended into automatic captures.
    m_dlgCamera.m_bShowStamp = 0;
    m_dlgCamera.update();
    m_dlgAutoScanPage.ApplyLanguage(m_config.m_texts);
    m_dlgAutoScanPage.SetProgress(0);
    LayoutAutoScanPage();
    m_dlgAutoScanPage.ShowWindow(fs::SW_SHOW);
    m_dlgCameraScale.m_slider.hide();
    RepaintBackground(true);
    m_dlgCamera.StartAutoPage();
}

void CVorlenDlg::EndAutoScan() {
    m_dlgAutoScanPage.ShowWindow(fs::SW_HIDE);
    m_dlgCamera.StopAutoPage();
    m_dlgCamera.m_bShowStamp = m_dlgCamera.StampPicture().isNull() ? 0 : 1;
    m_dlgCamera.update();
    m_dlgCameraScale.m_slider.show();
}

void CVorlenDlg::LeaveAutoScan() {
    EndAutoScan();
    m_nViewMode = ViewMode_Camera;
    LayoutScanOperator();
    m_dlgScanOperator.ShowWindow(fs::SW_SHOW);
}

void CVorlenDlg::LeaveAutoScanToBrowse() {
    EndAutoScan();
    // The browse view as the main-page button leaves the camera view for it: the batch strip
    // instead of the capture tool bar, no main-page button.
    m_btnMainHome.hide();
    m_stStatus.hide();
    m_dlgScanOperator.ShowFocusRotateButtons(false);
    m_dlgScanOperator.OnBnClickedSwitchToBrown();
    m_dlgFileList.ShowLoadFilesButton(fs::SW_SHOW);
    m_dlgFileList.ResetImportExportButtons(fs::decimalValue(m_config.m_settings.m_strOrderAdjust) <= 0);
    m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
    m_nViewMode = ViewMode_Browse;
}
