// The page tool bar on the operator panel, the edit-tool buttons and the background under them.

#include "app/VorlenDlg.h"

#include "app/Dlg_Waitting.h"
#include "app/WaittingMode.h"
#include "imaging/ColorModeSwitch.h"
#include "imaging/PageOperations.h"
#include "imaging/PageTypes.h"
#include "output/Dlg_OCRExport.h"
#include "ui/MessageBox.h"

// The one list that ShowImageToolBar shows and hides; a control left out of it keeps its
// visibility when the view changes. The pointers refer to members of the window, so the caller
// must not delete them.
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

// A request to show can also hide: with no pages in the list, or outside browse mode, the controls
// are hidden whatever nCmdShow says. It has to be called again after either of these changes.
void CVorlenDlg::ShowImageToolBar(int nCmdShow) {
    // Only a browse view with pages shows the tool bar.
    const bool show = nCmdShow != fs::SW_HIDE && m_dlgFileList.GetItemCount() > 0 && m_bBrowseMode;
    for (QWidget* w : PageToolBar())
        w->setVisible(show);
}

// Keeps the flag, the preview's assist tool bar and the four edit buttons in step.
// OnBnClickedImageProcess toggles the same flag, so it must match what is on screen.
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

// Clearing first leaves at most one button checked. A mode without a button leaves them all
// unchecked.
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

// op is a rotation code such as kRotateLeft90. Without an existing file in the view or a current
// page nothing happens, and the halves' views are emptied only after both checks have passed.
void CVorlenDlg::RotateCurPage(int op) {
    if (!CheckCurImageFile())
        return;
    CPageItem* page = m_dlgFileList.GetCurItem();
    if (!page)
        return;
    // The halves' views let go of their files before they are rewritten.
    m_dlgImgPreview.SetImage_Left(QString());
    m_dlgImgPreview.SetImage_Right(QString());
    // It shows the page again.
    m_dlgImgPreview.RotatePage(page, op);
}

void CVorlenDlg::OnBnClickedRotateLeft() { RotateCurPage(kRotateLeft90); }

void CVorlenDlg::OnBnClickedRotateRight() { RotateCurPage(kRotateRight90); }

void CVorlenDlg::OnBnClickedDeleteImage() {
    const CLanguageTexts& t = m_config.m_texts;
    if (m_dlgImgPreview.GetSelView() == kImgViewNone) {
        fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_NoImageSelected, false, 0, this);
        return;
    }
    const QString question = t.m_strMessageBox_Remove_Tooltip + QLatin1Char('\n') + t.m_strMessageBox_CannotRestore;
    // Every answer other than IDCANCEL deletes the current page.
    if (fs::askUser(t.m_strMessageBox_Tooltip, question, true, 0, this) != fs::IDCANCEL)
        m_dlgFileList.DeleteCurItem();
}

void CVorlenDlg::OnBnClickedImageProcess() {
    if (!CheckCurImageFile() || m_dlgImgPreview.GetSelView() == kImgViewNone)
        return;
    // The flag flips before the tool bars are touched, so the lines below work with the new state:
    // 1 shows the assist tool bar, 0 hides it and also ends the edit mode that was running.
    m_bEditToolsShown = m_bEditToolsShown ? 0 : 1;
    m_dlgImgPreview.HideAllToolbars();
    m_dlgImgPreview.ShowAssistToolbar(m_bEditToolsShown != 0);
    if (!m_bEditToolsShown)
        m_dlgImgPreview.ExitOperatorMode();
    m_dlgImgPreview.PlaceAssistToolbar();
}

// index is the button's position from 0 to 4, not a colour mode. Position 2, for example, is the
// black and white button, and ColorModeFromRadio gives the mode to compare with the page's.
void CVorlenDlg::OnBnClickedClrMode(int index) {
    static const char* const kLogLines[5] = {"ClrMode_clr domodual over", "ClrMode_gray domodual over",
                                             "ClrMode_bw domodual over", "ClrMode_RemoveBG domodual over",
                                             "ClrMode_bzyz domodual over"};
    // The same index is used below for m_stClrMode and kLogLines, which both have five entries.
    if (index < 0 || index >= 5)
        return;
    const int mode = fs::ColorModeFromRadio(index);
    const CPageItem* page = m_dlgFileList.GetCurItem();
    // A page that already has this mode is not made again, which would cost time and possibly its
    // edits.
    if (!page || page->m_nColorMode == mode)
        return;
    // The page is made anew from its capture: its edits go only when the user agrees.
    if (!fs::AskToDropEdits(*this, fs::PagesLosingEdits(*this, {page}, mode))) {
        // The user refused, so the check goes back to the mode the page still has.
        SelectColorModeButton(page->m_nColorMode);
        return;
    }
    UncheckColorModeButtons();
    m_stClrMode[index].SetCheck(true);
    // The job's kind and target mode must be set before DoModal, which returns once the dialog has
    // closed. Only then is the configuration saved, so that it takes in the outcome.
    CDlg_Waitting wait;
    wait.m_nWaittingMode = WMode_ColorMode;
    wait.m_nJobParam = mode;
    wait.DoModal();
    // The page's new mode is part of the catalogue.
    m_config.SaveAll();
    m_log.Log(QString::fromLatin1(kLogLines[index]));
}

void CVorlenDlg::OnBnClickedOcr() {
    // The check comes before the dialog is built, so a refused selection opens no export window.
    if (!m_dlgFileList.CheckItemsForExport(QString()))
        return;
    CDlg_OCRExport dlg(fs::OcrExportContext::fromMainWindow());
    dlg.DoModal();
}
