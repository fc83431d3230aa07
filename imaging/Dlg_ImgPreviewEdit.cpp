// The page view's edit modes and their tool bars: entering and leaving free rotation, the crop
// frame, the curve dots, annotation and intelligent fill on the selected view, and showing and
// placing the bars over it.

#include "imaging/Dlg_ImgPreview.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJobServices.h"
#include "config/BookTree.h"
#include "platform/OnGui.h"
#include "platform/folivue/Folivue.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/FolivueViews.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

// Each Place call follows its own Create, because the Place functions do nothing until the bar
// reports IsCreated. The curve bar is also hidden explicitly right after it is created. The assist
// bar needs a selected view as well, so with none selected its placing does nothing here and is
// left to a later call.
void CDlg_ImgPreview::CreateToolbars() {
    m_dlgCurve.Create(this);
    m_dlgCurve.ShowWindow(fs::SW_HIDE);
    PlaceCurveToolbar();
    m_dlgRotate.Create(this);
    PlaceRotateToolbar();
    m_dlgCrop.Create(this);
    PlaceCropToolbar();
    m_dlgPenFill.Create(this);
    PlacePenFillToolbar();
    m_dlgAIFill.Create(this);
    PlaceAIFillToolbar();
    m_dlgAssist.Create(this);
    PlaceAssistToolbar();
}

// ---- modes --------------------------------------------------------------------------------

void CDlg_ImgPreview::ToggleRotateMode() {
    if (m_nSelView == kImgViewNone)
        return;
    const int view = GetViewHandle(m_nSelView);
    // The mode is read once, before ExitOperatorMode can change it, and that one answer decides
    // the rest of the toggle: whether the other modes are ended, the flag for the view and the
    // bar's visibility. Asking the view again further down could give a different answer.
    const bool entering = !Folivue_IsRotating(view);
    if (entering) {
        ExitOperatorMode();
        HideAllToolbars();
        // The view starts at the picture as it is: no angle yet, nothing to save or reset.
        m_dlgRotate.ResetAngle();
        m_dlgRotate.SetSaveResetEnabled(false);
    }
    // The view gets the wanted state, not a toggle request: true starts free rotation and false
    // ends it.
    Folivue_SetRotateExFlag(view, entering);
    ShowRotateToolbar(entering);
    PlaceRotateToolbar();
}

// Works like the rotate toggle: a first call ends the other modes and starts the curve, a second
// call ends it. On entering, the add-dot button's handler runs as if it had been pressed, before
// the view starts its curve.
void CDlg_ImgPreview::ToggleCurveMode() {
    if (m_nSelView == kImgViewNone)
        return;
    const int view = GetViewHandle(m_nSelView);
    const bool entering = !Folivue_IsCurving(view);
    if (entering) {
        ExitOperatorMode();
        HideAllToolbars();
        m_dlgCurve.OnBnClickedAddDot();
    }
    Folivue_StartCurve(view, entering);
    ShowCurveToolbar(entering);
    PlaceCurveToolbar();
}

// Save and reset are turned off on entering and on leaving alike. UpdateToolbarsForView turns them
// on again once the annotating view reports a finished fill.
void CDlg_ImgPreview::ToggleAnnotateMode() {
    if (m_nSelView == kImgViewNone)
        return;
    const int view = GetViewHandle(m_nSelView);
    const bool entering = !Folivue_IsAnnotating(view);
    if (entering) {
        ExitOperatorMode();
        HideAllToolbars();
    }
    ShowPenFillToolbar(entering);
    m_dlgPenFill.SetSaveResetEnabled(false);
    PlacePenFillToolbar();
    if (entering)
        Folivue_StartDrawAnnotate(view);
    else
        Folivue_EndDrawAnnotate(view);
}

// The view's call takes no on or off flag and is made on both presses. The value read beforehand
// serves to end the other modes and to show or hide the bar.
void CDlg_ImgPreview::StartAIFill() {
    if (m_nSelView == kImgViewNone)
        return;
    const int view = GetViewHandle(m_nSelView);
    const bool entering = !Folivue_IsAIFilling(view);
    if (entering) {
        ExitOperatorMode();
        HideAllToolbars();
    }
    Folivue_EntryAIFillMode(view);
    ShowAIFillToolbar(entering);
    PlaceAIFillToolbar();
    m_dlgAIFill.update();
}

// The view takes the shape before the width, the reverse of this method's order, so take care when
// changing either argument list; both are integers and a swap would still compile. The result is 0
// on every call.
int CDlg_ImgPreview::DrawAnnotate(int nWidth, fs::COLORREF color, int nShape) {
    Folivue_DrawAnnotate(GetViewHandle(m_nSelView), nShape, nWidth, color);
    return 0;
}

void CDlg_ImgPreview::EndDrawAnnotate() { Folivue_EndDrawAnnotate(GetViewHandle(m_nSelView)); }

// Returns -1 when no view is selected, 0 when the selected view is not in fill mode, and otherwise
// whatever the view's fill returns.
int CDlg_ImgPreview::DoAIFill() {
    if (m_nSelView == kImgViewNone)
        return -1;
    const int view = GetViewHandle(m_nSelView);
    if (!Folivue_IsAIFilling(view))
        return 0;
    SetModified();
    return Folivue_DoAIFill(view);
}

// Follows the same pattern as StartAIFill: the view's call has no flag and runs on entering and on
// leaving, while the bar follows the mode read before it.
void CDlg_ImgPreview::EntryCropMode() {
    if (m_nSelView == kImgViewNone)
        return;
    const int view = GetViewHandle(m_nSelView);
    const bool entering = !Folivue_IsCroping(view);
    if (entering) {
        ExitOperatorMode();
        HideAllToolbars();
        // Nothing is cut until the crop button is pressed: nothing to save or reset yet.
        m_dlgCrop.SetSaveResetEnabled(false);
    }
    Folivue_EntryCropMode(view);
    ShowCropToolbar(entering);
    PlaceCropToolbar();
}

// The angle is the total turn, not the last step: CDlg_Rotate::RotateBy adds up its steps and
// passes the sum. Two presses with a step of 1 arrive here as 1 and then 2. Outside rotate mode
// the call is dropped and the page is not marked as modified.
void CDlg_ImgPreview::Rotate(float fDegrees) {
    const int view = GetViewHandle(m_nSelView);
    if (m_nSelView == kImgViewNone || !Folivue_IsRotating(view))
        return;
    Folivue_Rotate(view, fDegrees);
    SetModified();
}

// Cuts at the frame only while the selected view is cropping; otherwise nothing is cut and the
// page is not marked as modified.
void CDlg_ImgPreview::DoCrop() {
    const int view = GetViewHandle(m_nSelView);
    if (m_nSelView == kImgViewNone || !Folivue_IsCroping(view))
        return;
    Folivue_DoCrop(view);
    SetModified();
}

void CDlg_ImgPreview::AddCurveDot() { Folivue_addCurveDot(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::RemoveCurveDot() { Folivue_removeCurveDot(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::RemoveCurve() { Folivue_removeCurve(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::MoveCurveDot() { Folivue_moveCurveDot(GetViewHandle(m_nSelView)); }

void CDlg_ImgPreview::ExitCurve() { Folivue_ExitCurve(GetViewHandle(m_nSelView)); }

// Does its work only while the selected view is cropping, so callers need not check the mode
// first. The test for existing views comes before the handle is fetched.
void CDlg_ImgPreview::ReInitRectTracker() {
    if (!ViewsExist())
        return;
    const int view = GetViewHandle(m_nSelView);
    if (Folivue_IsCroping(view))
        Folivue_ReInitRectTracker(view);
}

// ---- tool bars ----------------------------------------------------------------------------

void CDlg_ImgPreview::ShowCurveToolbar(bool bShow) { m_dlgCurve.setVisible(bShow && m_dlgCurve.IsCreated()); }

// Asking to show a bar that has not been created leaves it hidden, so callers may pass the wanted
// state without checking. The other Show functions follow the same rule.
void CDlg_ImgPreview::ShowRotateToolbar(bool bShow) {
    m_dlgRotate.setVisible(bShow && m_dlgRotate.IsCreated());
}

void CDlg_ImgPreview::ShowCropToolbar(bool bShow) { m_dlgCrop.setVisible(bShow && m_dlgCrop.IsCreated()); }

void CDlg_ImgPreview::ShowPenFillToolbar(bool bShow) {
    m_dlgPenFill.setVisible(bShow && m_dlgPenFill.IsCreated());
}

void CDlg_ImgPreview::ShowAIFillToolbar(bool bShow) {
    m_dlgAIFill.setVisible(bShow && m_dlgAIFill.IsCreated());
}

// With no view selected, nothing changes, not even the main window's m_bEditToolsShown. That flag
// records what was asked for, so it stays 1 even if PlaceAssistToolbar then hides the bar because
// the page has no file.
void CDlg_ImgPreview::ShowAssistToolbar(bool bShow) {
    if (m_nSelView == kImgViewNone)
        return;
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_bEditToolsShown = bShow ? 1 : 0;
    m_dlgAssist.setVisible(bShow && m_dlgAssist.IsCreated());
    if (bShow)
        PlaceAssistToolbar();
}

// Covers the five mode bars but not the assist bar, which UpdateToolbarsForView hides when one of
// the five is wanted.
void CDlg_ImgPreview::HideAllToolbars() {
    ShowCurveToolbar(false);
    ShowRotateToolbar(false);
    ShowCropToolbar(false);
    ShowPenFillToolbar(false);
    ShowAIFillToolbar(false);
}

void CDlg_ImgPreview::PlaceToolbar(QWidget& bar) {
    const fs::WinRect view = GetCurViewRect();
    // Centres the bar on the current view, in the page view's coordinates, with its lower edge 2
    // pixels above the bottom. For a view at 400 that is 600 wide and a bar 229 wide, left is 400
    // + 185 + 1 = 586.
    const int left = view.left + (view.Width() - bar.width()) / 2 + 1;
    const int top = height() - 2 - bar.height();
    // A bar wider than a narrow view still lies wholly inside the page view.
    bar.move(std::clamp(left, 0, std::max(0, width() - bar.width())), top);
    bar.raise();
}

void CDlg_ImgPreview::PlaceCurveToolbar() {
    if (m_dlgCurve.IsCreated())
        PlaceToolbar(m_dlgCurve);
}

void CDlg_ImgPreview::PlaceRotateToolbar() {
    if (m_dlgRotate.IsCreated())
        PlaceToolbar(m_dlgRotate);
}

void CDlg_ImgPreview::PlaceCropToolbar() {
    if (m_dlgCrop.IsCreated())
        PlaceToolbar(m_dlgCrop);
}

void CDlg_ImgPreview::PlacePenFillToolbar() {
    if (m_dlgPenFill.IsCreated())
        PlaceToolbar(m_dlgPenFill);
}

void CDlg_ImgPreview::PlaceAIFillToolbar() {
    if (m_dlgAIFill.IsCreated())
        PlaceToolbar(m_dlgAIFill);
}

// Also decides what the bar may offer: the curve button appears for the whole view and not for a
// left or right page. It can hide the bar but does not show it; ShowAssistToolbar does that.
void CDlg_ImgPreview::PlaceAssistToolbar() {
    if (!m_dlgAssist.IsCreated() || m_nSelView == kImgViewNone)
        return;
    if (m_nSelView == kImgViewWhole) {
        m_dlgAssist.ShowCurveButton(true);
    } else {
        m_dlgAssist.ShowCurveButton(false);
        // Over a page whose file is not there, there is nothing to edit.
        if (!QFileInfo(GetCurImagePath()).isFile()) {
            m_dlgAssist.hide();
            return;
        }
    }
    PlaceToolbar(m_dlgAssist);
}

// Brings the bars in line with what the given view reports. For curve, pen and fill, a set
// m_bHandActive keeps the bar up although the view has left the mode, as happens when the pen
// bar's hand ends drawing. Rotate and crop have no such flag and follow the view alone. The curve
// bar is further limited to the whole view.
void CDlg_ImgPreview::UpdateToolbarsForView(int nView) {
    const int view = GetViewHandle(nView);
    const bool whole = nView == kImgViewWhole;
    const bool curve = whole && (Folivue_IsCurving(view) || m_dlgCurve.m_bHandActive);
    ShowCurveToolbar(curve);
    if (curve)
        PlaceCurveToolbar();
    const bool annotating = Folivue_IsAnnotating(view);
    // The end of a drawing is noticed here by asking the view, so the page is marked as modified
    // and save and reset come on at the next update of the bars.
    if (annotating && Folivue_GetHasDoneFillState(view)) {
        SetModified();
        m_dlgPenFill.SetSaveResetEnabled(true);
    }
    const bool pen = annotating || m_dlgPenFill.m_bHandActive;
    ShowPenFillToolbar(pen);
    if (pen)
        PlacePenFillToolbar();
    const bool rotating = Folivue_IsRotating(view);
    ShowRotateToolbar(rotating);
    if (rotating)
        PlaceRotateToolbar();
    const bool cropping = Folivue_IsCroping(view);
    ShowCropToolbar(cropping);
    if (cropping)
        PlaceCropToolbar();
    const bool filling = Folivue_IsAIFilling(view) || m_dlgAIFill.m_bHandActive;
    ShowAIFillToolbar(filling);
    if (filling)
        PlaceAIFillToolbar();
    PlaceAssistToolbar();
    // The assist bar gives way to any edit bar. Nothing in this method shows it again;
    // CloseRotateCropBar does so when an edit bar is cancelled.
    if (curve || pen || rotating || cropping || filling)
        m_dlgAssist.hide();
    if (const CVorlenDlg* main = fs::mainWnd())
        m_dlgAssist.m_btnSCS.setVisible(main->m_nViewMode != ViewMode_Assist);
}

// Works on the whole view because that is the one where the curve bar is offered. The curve's hand
// flag must be cleared too, or UpdateToolbarsForView would bring the curve bar back.
void CDlg_ImgPreview::EndAssistTools() {
    Folivue_ExitOperatorMode(m_hViewWhole);
    m_dlgAssist.hide();
    m_dlgCurve.m_bHandActive = 0;
}

// The pen, rotate and crop bars read their texts from the main window's configuration when asked,
// so the new language must be loaded before this call.
void CDlg_ImgPreview::ApplyToolbarLanguage() {
    m_dlgCurve.ApplyLanguage();
    m_dlgCurve.UpdateToolTips();
    m_dlgRotate.UpdateToolTips();
    m_dlgCrop.UpdateToolTips();
    m_dlgPenFill.UpdateToolTips();
    m_dlgAIFill.UpdateToolTips();
    m_dlgAssist.UpdateToolTips();
}
