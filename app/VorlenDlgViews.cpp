// Views and view switching: the camera view, the browse view, assisted processing and the
// caption close button's meaning in each.

#include "app/ViewRules.h"
#include "app/VorlenDlg.h"

#include "config/BookNode.h"
#include "config/SettingValues.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_SetOutputDir.h"
#include "ui/MessageBox.h"
#include "ui/SkinImage.h"

// The camera view replaces the page view.
void CVorlenDlg::ShowCameraPanels() {
    // StartRescan branches on this flag, so it has to agree with the panels shown below: 0 stands
    // for the camera view.
    m_bBrowseMode = 0;
    m_dlgImgPreview.ShowWindow(fs::SW_HIDE);
    m_dlgImgPreview.ShowCurveToolbar(false);
    m_dlgCamera.ShowWindow(fs::SW_SHOW);
    m_dlgCameraScale.ShowWindow(fs::SW_SHOW);
    m_dlgCameraSetting.ShowWindow(fs::SW_SHOW);
    // Counterpart of PauseShow in SwitchToBrowseView and EnterAssistMode. Without it the camera
    // window would be visible but still paused.
    m_dlgCamera.ResumeShow();
    UpdateToolTip(&m_btnStartScan, m_config.m_texts.m_strTooltip_StartScan_AppendFile);
    LayoutCameraPanels();
    ShowImageToolBar(fs::SW_HIDE);
    // The page tools end together with the page view: their toolbars go and the operator mode is
    // left, so no half-used tool waits when the page view returns.
    m_dlgImgPreview.HideAllToolbars();
    m_dlgImgPreview.ExitOperatorMode();
}

// The camera view's buttons in the bottom band: the main-page button instead of the scan button,
// the capture tool bar instead of the batch strip. from = 1 starts with the first step.
void CVorlenDlg::ShowCaptureBar(int from) {
    // ShowCameraViewWithoutLoading has already exchanged these buttons and passes 2 to skip this
    // step, while OnBnClickedStartScan passes 1 to have it done here.
    if (from <= 1) {
        m_btnStartScan.hide();
        m_stStartScan.hide();
        m_btnMainHome.show();
        m_stStatus.show();
    }
    RepaintBackground(true);
    ShowEditToolButtons(fs::SW_HIDE);
    // The bar is placed before it is shown, so it does not appear at its old position first.
    LayoutScanOperator();
    m_dlgBatchProcess.ShowWindow(fs::SW_HIDE);
    m_dlgScanOperator.ShowWindow(fs::SW_SHOW);
}

// The camera view with the tree collapsed and without the page list's loading, import and
// export buttons, focus on the capture tool bar.
void CVorlenDlg::ShowCameraViewWithoutLoading(int mode) {
    // No device is checked here, unlike in SwitchToCameraView. That lets OnBnClickedStartScan use
    // this path when no camera is found, and lets the caller choose the mode to store.
    ShowCameraPanels();
    m_btnStartScan.hide();
    m_stStartScan.hide();
    m_btnMainHome.show();
    m_stStatus.show();
    HideTreePanel();
    ShowCaptureBar(2);
    m_dlgFileList.ShowLoadFilesButton(fs::SW_HIDE);
    m_dlgFileList.ShowImportExportButtons(fs::SW_HIDE);
    // The stored mode decides what OnBnClickedClose and OnBnClickedMainHome do next, so it must
    // describe the view just built.
    m_nViewMode = mode;
    m_dlgScanOperator.setFocus();
}

// The caption button does not simply close the window. closeRule turns the current view mode into
// an action and a following mode. Cases that return are complete in themselves, and those that
// break go on to the last step, which stores the following mode.
void CVorlenDlg::OnBnClickedClose() {
    const fs::CloseRule rule = fs::closeRule(m_nViewMode);
    switch (rule.action) {
    case fs::CloseAction::BackToCamera:
        // The following mode is passed in as the new mode, so this case does not need the common
        // step at the end.
        ShowCameraViewWithoutLoading(rule.viewAfter);
        m_dlgScanOperator.ShowFocusRotateButtons(true);
        return;
    case fs::CloseAction::ConfirmExit:
        ConfirmExit();
        return;
    case fs::CloseAction::HideHomeAndConfirmExit:
        m_btnMainHome.hide();
        m_stStatus.hide();
        ConfirmExit();
        return;
    case fs::CloseAction::ExitAssist:
        ExitAssistMode();
        break;
    case fs::CloseAction::VideoNotice:
        ShowVideoRecordingNotice();
        m_dlgScanOperator.ShowWindow(fs::SW_SHOW);
        break;
    case fs::CloseAction::LeaveAutoScan:
        LeaveAutoScanToBrowse();
        break;
    case fs::CloseAction::Nothing:
        return;
    }
    // A negative viewAfter means that the rule sets no mode, and whatever the action itself has
    // stored stays. ExitAssistMode, for example, stores ViewMode_Browse.
    if (rule.viewAfter >= 0)
        m_nViewMode = rule.viewAfter;
}

// Any answer except IDCANCEL leads to OnClose. After a cancel this method changes nothing, so the
// view and its mode stay as they are.
void CVorlenDlg::ConfirmExit() {
    if (fs::askUser(m_config.m_texts.m_strMessageBox_Tooltip, m_config.m_texts.m_strMessageBox_Exit) !=
        fs::IDCANCEL)
        OnClose();
}

// The answer is ignored: the box is only a notice, asked without a cancel choice.
void CVorlenDlg::ShowVideoRecordingNotice() {
    fs::askUser(m_config.m_texts.m_strMessageBox_Warning,
            m_config.m_texts.m_strMessageBox_VideoRecording, false, 0, this);
}

// Goes from the pages to the camera view in a fixed order: end an open assist tool, make sure a
// book is selected, then switch. A cancelled book wizard stops the switch, but the tool has been
// ended by then.
void CVorlenDlg::OnBnClickedStartScan() {
    m_dlgScanOperator.SetBtnScanState(false);
    if (m_dlgImgPreview.m_dlgAssist.m_bToolActive) {
        // The tool opened from the assist strip ends: its edits are offered for saving first.
        m_dlgImgPreview.m_dlgAssist.m_bToolActive = 0;
        // The offer to save comes before ClearModified below. The other way round, the edits would
        // no longer count as changes when the question is asked.
        m_dlgImgPreview.AskSaveView(m_dlgImgPreview.GetSelView());
        m_dlgSaturationContrastSharpen.ShowWindow(fs::SW_HIDE);
        m_dlgWaterMark.ShowWindow(fs::SW_HIDE);
        m_dlgFillHole.ShowWindow(fs::SW_HIDE);
        m_dlgImgPreview.ToggleSinglePageView();
        m_dlgImgPreview.ClearModified();
    }
    if (!EnsureBookSelected())
        return;
    // With an open device the full camera view appears, including the page list's loading, import
    // and export buttons. Without one, the path at the end builds the reduced view. Both store
    // ViewMode_Camera.
    if (SwitchToCameraView()) {
        ShowCaptureBar(1);
        m_dlgFileList.ShowLoadFilesButton(fs::SW_SHOW);
        m_dlgFileList.ShowImportExportButtons(fs::SW_SHOW);
        m_nViewMode = ViewMode_Camera;
        m_dlgScanOperator.setFocus();
        m_dlgScanOperator.ShowFocusRotateButtons(true);
        // A page's colour change set the stored capture mode aside: the checked radio applies.
        m_dlgCameraSetting.ReselectColorMode();
        return;
    }
    // No camera: the warning has been shown; the camera view shows that no device is there.
    ShowCameraViewWithoutLoading(ViewMode_Camera);
}

// Returns true when scanning may go on. If no book is selected, the user may first be asked for
// the output folder and then gets the book wizard, and only cancelling the wizard gives false.
// Success also hides the scan button and its label, so callers should be about to leave the page
// view.
bool CVorlenDlg::EnsureBookSelected() {
    // A lambda because the question is asked twice, before and after the folder dialog. The node
    // is tested for null before its type is read, and a selected node of another type does not
    // count as a book.
    const auto bookSelected = [this] {
        const CBookNode* node = m_dlgTree.GetSelectedNode();
        return m_dlgTree.GetItemCount() > 0 && node && node->m_nType == NodeType_Book;
    };
    if (!bookSelected()) {
        // The folder question's answer does not matter: cancelling it still leads to the book.
        if (m_bAskOutputDir == 1) {
            // The dialog appears only while m_bAskOutputDir is 1.
            CDlg_SetOutputDir folder;
            folder.DoModal();
        }
        // A library opened again there comes with its selected book.
        if (!bookSelected()) {
            CDlg_CreateBookNode wizard;
            if (wizard.DoModal() == fs::IDCANCEL)
                return false;
        }
    }
    m_btnStartScan.hide();
    m_stStartScan.hide();
    update();
    return true;
}

// Does one of two things. In the camera view it requests a capture of the given kind. In the
// browse view it only changes to the camera view, nKind is not used, and a further call is needed
// for the capture.
void CVorlenDlg::StartRescan(int nKind) {
    if (!EnsureBookSelected())
        return;
    SetScanButtonSkin(false);
    m_dlgFileList.OnBnClickedEdit();
    if (!m_bBrowseMode) {
        // The whole, left and right views are reset before the capture is requested, so the reset
        // cannot wipe out a picture that the request brings.
        m_dlgImgPreview.SetImage_Whole(QString());
        m_dlgImgPreview.SetImage_Left(QString());
        m_dlgImgPreview.SetImage_Right(QString());
        m_dlgCamera.RequestPreviewCapture(nKind);
        return;
    }
    if (m_dlgCamera.IsDevOpened())
        ShowCameraPanels();
    else
        fs::askUser(m_config.m_texts.m_strMessageBox_Warning,
                m_config.m_texts.m_strMessageBox_CameraDetect, false, 0, this);
}

// The device is tested before anything is changed. On false the user has seen the warning and the
// view is still the old one, so the caller can decide what to show instead.
bool CVorlenDlg::SwitchToCameraView() {
    if (!m_dlgCamera.IsDevOpened()) {
        fs::askUser(m_config.m_texts.m_strMessageBox_Warning,
                m_config.m_texts.m_strMessageBox_CameraDetect, false, 0, this);
        return false;
    }
    HideTreePanel();
    // The tooltip names the view the button leads to, not the present one. SwitchToBrowseView sets
    // the opposite text.
    UpdateToolTip(&m_btnSwitchBrownAndCamera, m_config.m_texts.m_strTooltip_EntryBrownMode);
    m_dlgImgPreview.SetImage_Whole(QString());
    m_dlgImgPreview.SetImage_Left(QString());
    m_dlgImgPreview.SetImage_Right(QString());
    ShowCameraPanels();
    return true;
}

// Does not set m_bBrowseMode: OnBnClickedSwitchBrownAndCamera has flipped it before calling.
// Another caller has to keep the flag in step itself.
void CVorlenDlg::SwitchToBrowseView() {
    RestoreTreePanel();
    UpdateToolTip(&m_btnSwitchBrownAndCamera, m_config.m_texts.m_strTooltip_EntryScanMode);
    m_dlgCamera.ShowWindow(fs::SW_HIDE);
    m_dlgCameraScale.ShowWindow(fs::SW_HIDE);
    m_dlgCameraSetting.ShowWindow(fs::SW_HIDE);
    m_dlgImgPreview.ShowWindow(fs::SW_SHOW);
    // The tree panel is created hidden; the browse view shows it however it is reached.
    m_dlgTree.ShowWindow(fs::SW_SHOW);
    m_dlgCamera.PauseShow();
    // The panels are laid out first and the toolbars placed afterwards, so that the toolbars go by
    // the final position of the page view.
    LayoutFolivue();
    m_dlgImgPreview.PlaceCurveToolbar();
    m_dlgImgPreview.PlacePenFillToolbar();
    m_dlgImgPreview.PlaceRotateToolbar();
    m_dlgImgPreview.PlaceCropToolbar();
    m_dlgImgPreview.PlaceAIFillToolbar();
    m_dlgImgPreview.PlaceAssistToolbar();
    ShowImageToolBar(fs::SW_SHOW);
    LayoutShowModeChecks();
    RepaintBackground(m_bSinglePageView != 0);
    SetScanButtonSkin(true);
    // Shows the current page again, because SwitchToCameraView reset the three views. With no
    // current item nothing is loaded.
    if (CPageItem* item = m_dlgFileList.GetCurItem())
        m_dlgFileList.ShowItemInPreview(item);
    // With an empty list there is no page to frame, so the selection frame is removed from all
    // three views and the scan button is offered as the next step.
    if (m_dlgFileList.GetItemCount() == 0) {
        RepaintBackground(true);
        m_dlgImgPreview.DrawSelFrame(false, false, false);
        m_btnStartScan.show();
        m_stStartScan.show();
    }
}

void CVorlenDlg::OnBnClickedSwitchBrownAndCamera() {
    // The flag is flipped first and the rest follows its new value: 1 becomes 0 and leads to the
    // camera view, 0 becomes 1 and leads to the browse view.
    m_bBrowseMode = m_bBrowseMode == 0 ? 1 : 0;
    if (m_bBrowseMode == 0) {
        m_btnStartScan.hide();
        m_stStartScan.hide();
        SwitchToCameraView();
    } else {
        m_btnStartScan.show();
        m_stStartScan.show();
        SwitchToBrowseView();
    }
    SetSwitchButtonSkin(m_bBrowseMode != 0);
}

// bCamera tells which pictures to use, not which view is open. The browse view passes true,
// because the button then leads to the camera.
void CVorlenDlg::SetSwitchButtonSkin(bool bCamera) {
    if (bCamera)
        m_btnSwitchBrownAndCamera.SetImages(
            fs::skinFile(u"SwitchBrownAndCamera\\normal_camera.png"),
            fs::skinFile(u"SwitchBrownAndCamera\\hover_camera.png"),
            fs::skinFile(u"SwitchBrownAndCamera\\down_camera.png"),
            fs::skinFile(u"SwitchBrownAndCamera\\disabled_camera.png"));
    else
        m_btnSwitchBrownAndCamera.SetImages(
            fs::skinFile(u"SwitchBrownAndCamera\\normal_brown.png"),
            fs::skinFile(u"SwitchBrownAndCamera\\hover_brown.png"),
            fs::skinFile(u"SwitchBrownAndCamera\\down_brown.png"),
            fs::skinFile(u"SwitchBrownAndCamera\\disabled_brown.png"));
    m_btnSwitchBrownAndCamera.SetParentBkDC(&m_memDC);
    m_btnSwitchBrownAndCamera.update();
}

// Only the picture at rest differs between the two views. Hover, down and disabled are shared.
void CVorlenDlg::SetScanButtonSkin(bool bBrowse) {
    m_btnStartScan.SetImages(bBrowse ? fs::skinFile(u"StartScan\\normalScan.png")
                                     : fs::skinFile(u"StartScan\\normal.png"),
                             fs::skinFile(u"StartScan\\hover.png"),
                             fs::skinFile(u"StartScan\\down.png"),
                             fs::skinFile(u"StartScan\\disabled.png"));
    m_btnStartScan.update();
}

void CVorlenDlg::OnBnClickedAssist() {
    m_btnMainHome.show();
    m_stStatus.show();
    EnterAssistMode();
}

// Turns the page view into the assist workspace. The camera is paused, the browse buttons give way
// to the main-page button, and the preview grows over the tree and the list. ExitAssistMode takes
// these steps back, so a control hidden here also needs to be shown there.
void CVorlenDlg::EnterAssistMode() {
    m_dlgCamera.PauseShow();
    m_btnAssist.hide();
    m_stCorrectMode.hide();
    m_dlgBatchProcess.ShowWindow(fs::SW_HIDE);
    m_btnMainHome.show();
    m_stStatus.show();
    m_btnStartScan.hide();
    m_stStartScan.hide();
    m_btnTreeSwitch.hide();
    m_btnImageProcess.hide();
    m_stImageProcess.hide();
    // Without a current page the method ends before the panels change and before ViewMode_Assist
    // is stored, so the close and main-page buttons still act by the earlier mode.
    if (!m_dlgFileList.GetCurItem())
        return;  // the main-page button leads back
    UpdateAssistCaption();

    // Measured before the panels are hidden and the preview is moved, while the tree and the list
    // still mark the edges of the area.
    const QRect widened = AssistPreviewRect();
    m_dlgTree.ShowWindow(fs::SW_HIDE);
    m_dlgFileList.ShowWindow(fs::SW_HIDE);
    m_dlgImgPreview.ExitOperatorMode();
    m_dlgImgPreview.m_bShowWhole = 1;
    m_dlgImgPreview.m_bShowLeft = 1;
    m_dlgImgPreview.m_bShowRight = 1;
    m_dlgImgPreview.SetImage_Whole(m_dlgImgPreview.m_strImagePath[2]);
    fs::MoveWindow(m_dlgImgPreview, widened);
    m_dlgImgPreview.DrawSelFrame(true, false, false);
    SetProcessButtonManual();
    m_dlgImgPreview.m_dlgAssist.show();
    // Selection 0 is the whole view, in line with the first flag of DrawSelFrame above.
    // ExitAssistMode selects 1, the left view, in the same way.
    m_dlgImgPreview.m_nSelView = 0;
    m_dlgImgPreview.PlaceAssistToolbar();
    // Assisted processing starts with the curve dots on the page.
    m_dlgImgPreview.m_dlgAssist.OnBnClickedCurve();
    // Stored last, once the workspace stands. From here on OnBnClickedMainHome leaves through
    // ExitAssistMode.
    m_nViewMode = ViewMode_Assist;
}

// Spans from the left edge of the tree to the right edge of the list, with the height of the tree.
// A tree from 0 to 200 and a list from 1000 to 1200 give a preview from 0 to 1200.
QRect CVorlenDlg::AssistPreviewRect() const {
    const fs::WinRect tree = WindowRectOf(m_dlgTree);
    const fs::WinRect list = WindowRectOf(m_dlgFileList);
    return fs::toQRect({tree.left, tree.top, list.right, tree.bottom});
}

// Builds the title from the program caption, the mode's name, the list's name prefix and the index
// of the current page. It has to be called again when another page becomes current, and without a
// page the title stays as it is.
void CVorlenDlg::UpdateAssistCaption() {
    const CLanguageTexts& t = m_config.m_texts;
    CPageItem* page = m_dlgFileList.GetCurItem();
    if (!page)
        return;
    const FListBox& list = m_dlgFileList.m_lbFileList;
    m_stTitle.SetText(TranslateText(fs::assistCaption(t.m_strMainDialog_Caption,
                                                      t.m_strTooltip_ShiXiaoXiuZheng,
                                                      list.GetImageNamePrefix(),
                                                      list.GetItemIndex(page))));
    m_stTitle.update();
}

// Reverses EnterAssistMode: camera, buttons, title, panels and preview return to the browse state.
// The page is loaded again only at the end, when layout, selection and view mode are already those
// of browsing.
void CVorlenDlg::ExitAssistMode() {
    const CLanguageTexts& t = m_config.m_texts;
    m_dlgCamera.ResumeShow();
    m_btnAssist.show();
    m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
    m_stCorrectMode.SetText(t.m_strTooltip_ShiXiaoXiuZheng);
    m_stCorrectMode.update();
    m_stCorrectMode.show();
    m_btnStartScan.show();
    m_stStartScan.show();
    m_btnTreeSwitch.show();
    m_btnImageProcess.show();
    m_stImageProcess.show();
    // The plain caption replaces the one with the page index from UpdateAssistCaption.
    m_stTitle.SetText(TranslateText(t.m_strMainDialog_Caption));
    m_stTitle.update();
    m_dlgTree.ShowWindow(fs::SW_SHOW);
    m_dlgFileList.ShowWindow(fs::SW_SHOW);
    // The whole view is switched off and shrunk before LayoutFolivue runs, so the layout starts
    // from the browse arrangement and not from the widened preview.
    m_dlgImgPreview.m_bShowWhole = 0;
    m_dlgImgPreview.ShrinkWholeView();
    LayoutFolivue();
    m_dlgImgPreview.DrawSelFrame(false, true, false);
    SetProcessButtonAdjustAfterFlat();
    m_dlgImgPreview.HideAllToolbars();
    // The whole view, where the tools ran, leaves its mode too: entering again starts afresh.
    m_dlgImgPreview.EndAssistTools();
    m_dlgImgPreview.m_nSelView = 1;
    m_dlgImgPreview.ExitOperatorMode();
    m_nViewMode = ViewMode_Browse;
    m_btnMainHome.hide();
    m_stStatus.hide();
    // The browse view shows the page with the views it needs again (a single page over the
    // whole panel), not the three of assisted processing.
    if (CPageItem* page = m_dlgFileList.GetCurItem())
        m_dlgFileList.ShowItemInPreview(page);
}

// Leads back to the browse view from whichever view is open, except in the middle of an image
// merge, where it goes back one step and stays.
void CVorlenDlg::OnBnClickedMainHome() {
    const CLanguageTexts& t = m_config.m_texts;
    if (m_nImageMergeStep == 1) {
        // One image-merge capture taken: step back to its start.
        m_nImageMergeStep = 0;
        m_dlgScanOperator.ShowWindow(fs::SW_SHOW);
        m_stStatus.SetText(t.m_strTooltip_MainMenu_AppendFile);
        UpdateToolTip(&m_btnMainHome, t.m_strTooltip_MainMenu);
        m_stStatus.update();
        return;
    }
    m_btnMainHome.hide();
    m_stStatus.hide();
    // Takes back the ShowFocusRotateButtons(true) that was set on entering the camera view.
    m_dlgScanOperator.ShowFocusRotateButtons(false);
    switch (m_nViewMode) {
    case ViewMode_Assist:
        ExitAssistMode();
        m_nViewMode = ViewMode_Browse;
        break;
    case ViewMode_AutoScan:
        LeaveAutoScanToBrowse();
        break;
    // The camera modes end here. The page list's loading, import and export buttons, which
    // ShowCameraViewWithoutLoading had hidden, are brought back along with the batch strip and the
    // tree.
    default:
        m_dlgScanOperator.OnBnClickedSwitchToBrown();
        m_dlgFileList.ShowLoadFilesButton(fs::SW_SHOW);
        m_dlgFileList.UpdateImportExportButtons();
        m_dlgFileList.ShowWindow(fs::SW_SHOW);
        // Stored after the capture bar's handler has run, so ViewMode_Browse holds whatever mode
        // the handler left.
        m_nViewMode = ViewMode_Browse;
        m_btnMainHome.hide();
        m_stStatus.hide();
        m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
        m_dlgTree.ShowWindow(fs::SW_SHOW);
        // The tree is laid out after it has been shown again.
        LayoutTreePanel();
        break;
    }
}
