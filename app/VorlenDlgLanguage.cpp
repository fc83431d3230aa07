// The main window's texts from the language texts, and the tooltips of its controls.

#include "app/VorlenDlg.h"

#include "ui/SkinText.h"

#include <array>
#include <utility>

namespace {

// The texts of the five colour-mode buttons: colour, grey, black and white, background removed,
// white paper with seal.
std::array<QString, 5> colorModeTexts(const CLanguageTexts& t) {
    // The order here is a rule the window relies on: entry i is the text of m_stClrMode[i] in
    // ApplyCaptionTexts and InitColorModeButtons, and SelectColorModeButton checks the buttons by
    // the same positions. Reordering this list alone would put a wrong name on a button.
    return {t.m_strScanOperator_ClrMode_clr, t.m_strScanOperator_ClrMode_gray,
            t.m_strScanOperator_ClrMode_bw, t.m_strScanOperator_ClrMode_RemoveBG,
            t.m_strScanOperator_ClrMode_WhitePaperSeal};
}

}  // namespace

void CVorlenDlg::AddToolTip(QWidget* window, const QString& text) { m_toolTip.AddTool(window, text); }

// Meant for a window that AddToolTip has already registered, which is why ApplyLanguage registers
// in one pass and updates in another.
void CVorlenDlg::UpdateToolTip(QWidget* window, const QString& text) {
    m_toolTip.UpdateTipText(window, text);
}

// Runs in two forms. With bRegister true it registers the tips and returns before any panel is
// touched; with false it changes those tips and then hands the new language on to the panels. The
// registering call therefore comes first, and m_config.m_texts must already hold the wanted
// language in both cases.
void CVorlenDlg::ApplyLanguage(bool bRegister) {
    if (!m_toolTip.IsCreated())
        m_toolTip.Create();
    const CLanguageTexts& t = m_config.m_texts;
    // The tips that are registered and later changed with the language alike.
    const std::pair<QWidget*, QString CLanguageTexts::*> tips[] = {
        {&m_btnClose, &CLanguageTexts::m_strTooltip_CloseDlg},
        {&m_btnHelp, &CLanguageTexts::m_strTooltip_USEHELPDlg},
        {&m_btnMin, &CLanguageTexts::m_strTooltip_MinDlg},
        {&m_btnOption, &CLanguageTexts::m_strTooltip_Option},
        {&m_btnMaxRestore, &CLanguageTexts::m_strTooltip_MaxDlg},
        {&m_chkShowLeft, &CLanguageTexts::m_strTooltip_HideLeftImage},
        {&m_chkShowRight, &CLanguageTexts::m_strTooltip_HideRightImage},
        {&m_btnStartScan, &CLanguageTexts::m_strTooltip_StartScan},
        {&m_btnMainHome, &CLanguageTexts::m_strTooltip_MainMenu},
        {&m_btnSourceImage, &CLanguageTexts::m_strTooltip_Source},
        {&m_btnPrevImage, &CLanguageTexts::m_strTooltip_PreImage},
        {&m_btnNextImage, &CLanguageTexts::m_strTooltip_NextImage},
        {&m_btnZoomIn, &CLanguageTexts::m_strTooltip_ZoomIn},
        {&m_btnZoomOut, &CLanguageTexts::m_strTooltip_ZoomOut},
        {&m_btnRedo, &CLanguageTexts::m_strTooltip_Redo},
        {&m_btnUndo, &CLanguageTexts::m_strTooltip_Undo},
        {&m_btnDeleteImage, &CLanguageTexts::m_strTooltip_DeleteImage},
        {&m_btnFitFrame, &CLanguageTexts::m_strTooltip_FitShow},
        {&m_btnSourceImageSize, &CLanguageTexts::m_strTooltip_SourceSizeShow},
        {&m_btnRotateLeft, &CLanguageTexts::m_strTooltip_RotateLeft90},
        {&m_btnRotateRight, &CLanguageTexts::m_strTooltip_RotateRight90},
        {&m_btnSaveAs, &CLanguageTexts::m_strTooltip_SaveAs},
        {&m_btnCurve, &CLanguageTexts::m_strTooltip_Curve},
        {&m_btnCrop, &CLanguageTexts::m_strTooltip_Crop},
        {&m_btnPen, &CLanguageTexts::m_strTooltip_Pen},
        {&m_btnTreeSwitch, &CLanguageTexts::m_strTooltip_HideTreeDlg},
        {&m_btnRotateEx, &CLanguageTexts::m_strTooltip_RotateManual},
        {&m_btnAutoFlat, &CLanguageTexts::m_strTooltip_AutoFlat},
        {&m_btnAssist, &CLanguageTexts::m_strTooltip_EntryAssistProcessMode},
        {&m_btnPrint, &CLanguageTexts::m_strTooltip_Print},
        {&m_btnOcr, &CLanguageTexts::m_strTooltip_OCR},
    };
    // The table stores pointers to members, not strings, so t.*text picks the text out of the
    // language loaded now and one table serves both passes.
    for (const auto& [window, text] : tips) {
        if (bRegister)
            AddToolTip(window, t.*text);
        else
            UpdateToolTip(window, t.*text);
    }
    // These three buttons stay out of the table because their registered text is not simply
    // repeated on a language change: the later text is another one or depends on the current view.
    if (bRegister) {
        AddToolTip(&m_btnFAQ, t.m_strTooltip_FAQDlg);
        AddToolTip(&m_btnSwitchBrownAndCamera, t.m_strTooltip_EntryScanMode);
        AddToolTip(&m_btnImageProcess, t.m_strTooltip_AdjustAfterFlat);
        return;
    }
    UpdateToolTip(&m_btnFAQ, t.m_strMainDialog_QAndA);
    // The adjust button's tip follows the selected view: 0 takes the manual-adjust text, 1 and 2
    // the text for flattened halves.
    switch (m_dlgImgPreview.m_nSelView) {
    case 0: UpdateToolTip(&m_btnImageProcess, t.m_strTooltip_ManualAdjust); break;
    case 1:
    case 2: UpdateToolTip(&m_btnImageProcess, t.m_strTooltip_AdjustAfterFlat); break;
    default: break;
    }
    m_dlgFileList.ApplyLanguage();
    m_dlgImgPreview.ApplyToolbarLanguage();
    m_dlgBatchProcess.ApplyLanguage(t);
    // Its texts and the caption's take other widths in another language.
    LayoutBatchProcessPanel();
    m_dlgSaturationContrastSharpen.ApplyLanguage();
    m_dlgFillHole.ApplyLanguage();
    m_dlgWaterMark.ApplyLanguage();
    m_dlgAutoScanPage.ApplyLanguage(t);
    // Has to follow the table loop, which has just given the tree switch its "hide" tip and the
    // start button its browse text whatever the state. With a collapsed tree, for example, the
    // switch would otherwise offer to hide what is already hidden.
    ApplyStateToolTips();
    m_dlgCameraSetting.ApplyLanguage();
    m_dlgScanOperator.ApplyLanguage();
}

void CVorlenDlg::ApplyStateToolTips() {
    // The buttons whose tip follows the view or the tree keep telling what they do now, in the
    // new language.
    const CLanguageTexts& t = m_config.m_texts;
    // The tip names the view a click leads to, not the present one: in browse mode it offers scan
    // mode, and the other way round.
    UpdateToolTip(&m_btnSwitchBrownAndCamera,
                  m_bBrowseMode ? t.m_strTooltip_EntryScanMode : t.m_strTooltip_EntryBrownMode);
    // The tree is collapsed to its 2-pixel strip or open.
    UpdateToolTip(&m_btnTreeSwitch, m_dlgTree.width() < 3 ? t.m_strTooltip_ShowTreeDlg
                                                          : t.m_strTooltip_HideTreeDlg);
    // In browse mode nothing is set here, so the start button keeps the text from ApplyLanguage's
    // table.
    if (!m_bBrowseMode)
        UpdateToolTip(&m_btnStartScan, t.m_strTooltip_StartScan_AppendFile);
}

// LayoutBatchProcessPanel measures the title label that is filled here, so a strip laid out before
// this call stands by the width of the previous caption.
void CVorlenDlg::ApplyCaptionTexts() {
    const CLanguageTexts& t = m_config.m_texts;
    // The assist view adds its name to the caption, so a caption "A" and a mode text "B" give "A
    // -  B". The title label and the system's window title get the same string.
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
    // Step 1 of an image merge has its own prompt; at other steps the status label shows the
    // general one.
    m_stStatus.SetText(m_nImageMergeStep == 1 ? t.m_strTooltip_StartScan_ImageMerge_AppendFile
                                              : t.m_strTooltip_MainMenu_AppendFile);
    m_stStatus.update();
    m_stImageProcess.SetText(t.m_strTooltip_ImageProcess);
    m_stImageProcess.update();
    // The label changes with the view because OnBnClickedCorrectMode does too: in the assist view
    // it starts automatic flattening, in the browse view it opens the assist view.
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

// Gives the labels their font and background source besides the text. ApplyCaptionTexts later
// replaces the text alone and relies on this set-up staying in place.
void CVorlenDlg::InitColorModeButtons() {
    const CLanguageTexts& t = m_config.m_texts;
    const std::array<QString, 5> modes = colorModeTexts(t);
    for (int i = 0; i < 5; ++i) {
        m_stClrMode[i].SetText(modes[static_cast<std::size_t>(i)]);
        m_stClrMode[i].SetTextFont(QStringLiteral("tahoma"), 10, true, false, false);
        m_stClrMode[i].SetParentBkDC(&m_memDC);
    }
}
