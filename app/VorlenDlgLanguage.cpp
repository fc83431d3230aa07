// The main window's texts from the language texts, and the tooltips of its controls.

#include "app/VorlenDlg.h"

#include "ui/SkinText.h"

#include <array>

namespace {

// The texts of the five colour-mode buttons: colour, grey, black and white, background removed,
// white paper with seal.
std::array<QString, 5> colorModeTexts(const CLanguageTexts& t) {
    return {t.m_strScanOperator_ClrMode_clr, t.m_strScanOperator_ClrMode_gray,
            t.m_strScanOperator_ClrMode_bw, t.m_strScanOperator_ClrMode_RemoveBG,
            t.m_strScanOperator_ClrMode_WhitePaperSeal};
}

}  // namespace

void CVorlenDlg::AddToolTip(QWidget* window, const QString& text) { m_toolTip.AddTool(window, text); }

void CVorlenDlg::UpdateToolTip(QWidget* window, const QString& text) {
    m_toolTip.UpdateTipText(window, text);
}

void CVorlenDlg::ApplyLanguage(bool bRegister) {
    if (!m_toolTip.IsCreated())
        m_toolTip.Create();
    const CLanguageTexts& t = m_config.m_texts;
    if (bRegister) {
        AddToolTip(&m_btnClose, t.m_strTooltip_CloseDlg);
        AddToolTip(&m_btnFAQ, t.m_strTooltip_FAQDlg);
        AddToolTip(&m_btnHelp, t.m_strTooltip_USEHELPDlg);
        AddToolTip(&m_btnMin, t.m_strTooltip_MinDlg);
        AddToolTip(&m_btnOption, t.m_strTooltip_Option);
        AddToolTip(&m_btnMaxRestore, t.m_strTooltip_MaxDlg);
        AddToolTip(&m_chkShowLeft, t.m_strTooltip_HideLeftImage);
        AddToolTip(&m_chkShowRight, t.m_strTooltip_HideRightImage);
        AddToolTip(&m_btnStartScan, t.m_strTooltip_StartScan);
        AddToolTip(&m_btnMainHome, t.m_strTooltip_MainMenu);
        AddToolTip(&m_btnSourceImage, t.m_strTooltip_Source);
        AddToolTip(&m_btnPrevImage, t.m_strTooltip_PreImage);
        AddToolTip(&m_btnNextImage, t.m_strTooltip_NextImage);
        AddToolTip(&m_btnZoomIn, t.m_strTooltip_ZoomIn);
        AddToolTip(&m_btnZoomOut, t.m_strTooltip_ZoomOut);
        AddToolTip(&m_btnRedo, t.m_strTooltip_Redo);
        AddToolTip(&m_btnUndo, t.m_strTooltip_Undo);
        AddToolTip(&m_btnDeleteImage, t.m_strTooltip_DeleteImage);
        AddToolTip(&m_btnFitFrame, t.m_strTooltip_FitShow);
        AddToolTip(&m_btnSourceImageSize, t.m_strTooltip_SourceSizeShow);
        AddToolTip(&m_btnRotateLeft, t.m_strTooltip_RotateLeft90);
        AddToolTip(&m_btnRotateRight, t.m_strTooltip_RotateRight90);
        AddToolTip(&m_btnSaveAs, t.m_strTooltip_SaveAs);
        AddToolTip(&m_btnCurve, t.m_strTooltip_Curve);
        AddToolTip(&m_btnCrop, t.m_strTooltip_Crop);
        AddToolTip(&m_btnPen, t.m_strTooltip_Pen);
        AddToolTip(&m_btnTreeSwitch, t.m_strTooltip_HideTreeDlg);
        AddToolTip(&m_btnRotateEx, t.m_strTooltip_RotateManual);
        AddToolTip(&m_btnSwitchBrownAndCamera, t.m_strTooltip_EntryScanMode);
        AddToolTip(&m_btnImageProcess, t.m_strTooltip_AdjustAfterFlat);
        AddToolTip(&m_btnAutoFlat, t.m_strTooltip_AutoFlat);
        AddToolTip(&m_btnAssist, t.m_strTooltip_EntryAssistProcessMode);
        AddToolTip(&m_btnPrint, t.m_strTooltip_Print);
        AddToolTip(&m_btnOcr, t.m_strTooltip_OCR);
        return;
    }
    UpdateToolTip(&m_btnClose, t.m_strTooltip_CloseDlg);
    UpdateToolTip(&m_btnFAQ, t.m_strMainDialog_QAndA);
    UpdateToolTip(&m_btnHelp, t.m_strTooltip_USEHELPDlg);
    UpdateToolTip(&m_btnMin, t.m_strTooltip_MinDlg);
    UpdateToolTip(&m_btnOption, t.m_strTooltip_Option);
    UpdateToolTip(&m_btnMaxRestore, t.m_strTooltip_MaxDlg);
    UpdateToolTip(&m_chkShowLeft, t.m_strTooltip_HideLeftImage);
    UpdateToolTip(&m_chkShowRight, t.m_strTooltip_HideRightImage);
    UpdateToolTip(&m_btnStartScan, t.m_strTooltip_StartScan);
    UpdateToolTip(&m_btnMainHome, t.m_strTooltip_MainMenu);
    UpdateToolTip(&m_btnSourceImage, t.m_strTooltip_Source);
    UpdateToolTip(&m_btnPrevImage, t.m_strTooltip_PreImage);
    UpdateToolTip(&m_btnNextImage, t.m_strTooltip_NextImage);
    UpdateToolTip(&m_btnZoomIn, t.m_strTooltip_ZoomIn);
    UpdateToolTip(&m_btnZoomOut, t.m_strTooltip_ZoomOut);
    UpdateToolTip(&m_btnRedo, t.m_strTooltip_Redo);
    UpdateToolTip(&m_btnUndo, t.m_strTooltip_Undo);
    UpdateToolTip(&m_btnDeleteImage, t.m_strTooltip_DeleteImage);
    UpdateToolTip(&m_btnFitFrame, t.m_strTooltip_FitShow);
    UpdateToolTip(&m_btnSourceImageSize, t.m_strTooltip_SourceSizeShow);
    UpdateToolTip(&m_btnRotateLeft, t.m_strTooltip_RotateLeft90);
    UpdateToolTip(&m_btnRotateRight, t.m_strTooltip_RotateRight90);
    UpdateToolTip(&m_btnSaveAs, t.m_strTooltip_SaveAs);
    UpdateToolTip(&m_btnCurve, t.m_strTooltip_Curve);
    UpdateToolTip(&m_btnCrop, t.m_strTooltip_Crop);
    UpdateToolTip(&m_btnPen, t.m_strTooltip_Pen);
    UpdateToolTip(&m_btnTreeSwitch, t.m_strTooltip_HideTreeDlg);
    UpdateToolTip(&m_btnRotateEx, t.m_strTooltip_RotateManual);
    UpdateToolTip(&m_btnAssist, t.m_strTooltip_EntryAssistProcessMode);
    UpdateToolTip(&m_btnPrint, t.m_strTooltip_Print);
    UpdateToolTip(&m_btnOcr, t.m_strTooltip_OCR);
    UpdateToolTip(&m_btnAutoFlat, t.m_strTooltip_AutoFlat);
    switch (m_dlgImgPreview.m_nSelView) {
    case 0: UpdateToolTip(&m_btnImageProcess, t.m_strTooltip_ManualAdjust); break;
    case 1:
    case 2: UpdateToolTip(&m_btnImageProcess, t.m_strTooltip_AdjustAfterFlat); break;
    default: break;
    }
    // The page view's tool bars, the capture tool bar and the page list re-read their own texts
    // when they are built.
}

void CVorlenDlg::ApplyCaptionTexts() {
    const CLanguageTexts& t = m_config.m_texts;
    const bool assist = m_nViewMode == ViewMode_Assist;
    QString caption = t.m_strMainDialog_Caption;
    if (assist)
        caption += QStringLiteral("  -  ") + t.m_strTooltip_EntryAssistProcessMode;
    caption = TranslateText(caption);
    m_stTitle.SetText(caption);
    m_stTitle.SetTextAlign(fs::DT_LEFT);
    m_stTitle.SetTextColor(fs::RGB(255, 255, 255));
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 18, false, false, false);
    m_stTitle.SetParentBkDC(&m_memDC);
    m_stTitle.update();
    setWindowTitle(caption);

    m_stStartScan.SetText(t.m_strTooltip_StartScanEx);
    m_stStartScan.update();
    m_stStatus.SetText(m_nImageMergeStep == 1 ? t.m_strTooltip_StartScan_ImageMerge_AppendFile
                                              : t.m_strTooltip_MainMenu_AppendFile);
    m_stStatus.update();
    m_stImageProcess.SetText(t.m_strTooltip_ImageProcess);
    m_stImageProcess.update();
    m_stCorrectMode.SetText(assist ? t.m_strTooltip_AutoFlat : t.m_strTooltip_ShiXiaoXiuZheng);
    m_stCorrectMode.update();
    const std::array<QString, 5> modes = colorModeTexts(t);
    for (int i = 0; i < 5; ++i) {
        m_stClrMode[i].SetText(modes[static_cast<std::size_t>(i)]);
        m_stClrMode[i].update();
    }
    SetFaqButtonText();
    m_btnFAQ.update();
}

void CVorlenDlg::SetFaqButtonText() {
    // The FAQ text button shows its window text, the language's name for the questions; the
    // built-in caption stays while the language has none.
    const QString& text = m_config.m_texts.m_strMainDialog_QAndA;
    m_btnFAQ.setText(text);
    if (!text.isEmpty())
        m_btnFAQ.SetText(text);
}

void CVorlenDlg::InitColorModeButtons() {
    const CLanguageTexts& t = m_config.m_texts;
    const std::array<QString, 5> modes = colorModeTexts(t);
    for (int i = 0; i < 5; ++i) {
        m_stClrMode[i].SetText(modes[static_cast<std::size_t>(i)]);
        m_stClrMode[i].SetTextFont(QStringLiteral("tahoma"), 10, true, false, false);
        m_stClrMode[i].SetParentBkDC(&m_memDC);
    }
}
