// The page tool bar on the operator panel, the edit-tool buttons and the background under them.

#include "app/VorlenDlg.h"

#include "imaging/PageTypes.h"

std::vector<QWidget*> CVorlenDlg::PageToolBar() {
    std::vector<QWidget*> bar = {&m_btnPrevImage,       &m_btnNextImage,  &m_btnFitFrame,
                                 &m_btnSourceImageSize, &m_btnRotateLeft, &m_btnRotateRight,
                                 &m_btnImageProcess,    &m_btnStartScan,  &m_stStartScan,
                                 &m_btnOcr,             &m_btnPrint};
    for (FStatic_ColorMode& c : m_stClrMode)
        bar.push_back(&c);
    bar.push_back(&m_btnAssist);
    bar.push_back(&m_stImageProcess);
    bar.push_back(&m_stCorrectMode);
    return bar;
}

void CVorlenDlg::ShowImageToolBar(int nCmdShow) {
    // Only a browse view with pages shows the tool bar.
    const bool show = nCmdShow != fs::SW_HIDE && m_dlgFileList.GetItemCount() > 0 && m_bBrowseMode;
    for (QWidget* w : PageToolBar())
        w->setVisible(show);
}

void CVorlenDlg::ShowEditToolButtons(int nCmdShow) {
    m_bEditToolsShown = nCmdShow != fs::SW_HIDE ? 1 : 0;
    m_dlgImgPreview.ShowAssistToolbar(m_bEditToolsShown != 0);
    QWidget* const edits[] = {&m_btnRotateEx, &m_btnPen, &m_btnCurve, &m_btnCrop};
    for (QWidget* w : edits)
        w->setVisible(nCmdShow != fs::SW_HIDE);
}

void CVorlenDlg::RepaintBackground(bool bHideOperatorPanel) {
    m_bHideOperatorPanel = bHideOperatorPanel ? 1 : 0;
    DrawBackground();
    update();
    // The controls drawn over the operator panel.
    QWidget* const over[] = {&m_btnStartScan,  &m_stStartScan,        &m_btnPrevImage,
                             &m_btnNextImage,  &m_btnFitFrame,        &m_btnSourceImageSize,
                             &m_btnRotateLeft, &m_btnRotateRight,     &m_btnAutoFlat,
                             &m_btnImageProcess, &m_btnOcr};
    for (QWidget* w : over)
        w->update();
}

void CVorlenDlg::UncheckColorModeButtons() {
    for (FStatic_ColorMode& c : m_stClrMode)
        c.SetCheck(false);
}

void CVorlenDlg::SelectColorModeButton(int nColorMode) {
    UncheckColorModeButtons();
    // The buttons stand in the order colour, grey, black and white, background removed, seal.
    switch (nColorMode) {
    case kColorModeColor: m_stClrMode[0].SetCheck(true); break;
    case kColorModeGray: m_stClrMode[1].SetCheck(true); break;
    case kColorModeBW: m_stClrMode[2].SetCheck(true); break;
    case kColorModeRemoveBG: m_stClrMode[3].SetCheck(true); break;
    case kColorModeWhitePaperSeal: m_stClrMode[4].SetCheck(true); break;
    default: break;
    }
}

void CVorlenDlg::UpdateAssistButton(int nScanPaperType) {
    // A page left as captured has no flattened pages to work on.
    m_btnAssist.SetDisabled(nScanPaperType == PaperType_KeepSrc);
    m_btnAssist.update();
}
