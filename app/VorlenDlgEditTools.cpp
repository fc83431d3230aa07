// The main window's edit-tool buttons: the curve dots, free rotation, the crop frame and the pen
// on the page view's selected view. The assist strip runs them too.

#include "app/VorlenDlg.h"

void CVorlenDlg::OnBnClickedCurve() {
    // Flattening by hand belongs to the browse panels.
    if (m_bBrowseMode)
        m_dlgImgPreview.ToggleCurveMode();
}

void CVorlenDlg::OnBnClickedRotateEx() { m_dlgImgPreview.ToggleRotateMode(); }

void CVorlenDlg::OnBnClickedCrop() { m_dlgImgPreview.EntryCropMode(); }

void CVorlenDlg::OnBnClickedPen() { m_dlgImgPreview.ToggleAnnotateMode(); }
