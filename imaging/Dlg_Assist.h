#pragma once
// CDlg_Assist: the strip of edit tools that floats over the selected view of the page view. Each
// button hides the strip and opens a tool for the page shown there: the intelligent-fill, crop,
// rotate, pen and curve tool bars over the page view, or the saturation/contrast/sharpness,
// watermark and hole-filling side panels beside it. m_bToolActive records that a tool was opened
// from the strip; the tool's own cancel clears it.

#include "imaging/EditToolBar.h"
#include "ui/FButton.h"

#include <cstdint>
#include <functional>

class CVorlenDlg;
class CSidePanel;

class CDlg_Assist : public CEditToolBar {
public:
    static constexpr int IDD = 159;
    static constexpr int IDC_CROP = 1002;
    static constexpr int IDC_CURVE = 1003;
    static constexpr int IDC_PEN = 1004;
    static constexpr int IDC_ROTATE = 1005;
    static constexpr int IDC_CANCEL = 1006;
    static constexpr int IDC_AIFILL = 1007;
    static constexpr int IDC_SCS = 1008;
    static constexpr int IDC_WATERMARK = 1009;
    static constexpr int IDC_FILLHOLE = 1010;

    CDlg_Assist();

    void OnInitDialog() override;
    void LayoutControls();
    void SetToolTips() { RegisterToolTips(true); }
    void UpdateToolTips() { RegisterToolTips(false); }

    // The curve button: shown over the whole view, hidden over a page.
    void ShowCurveButton(bool bShow);
    // The hole-filling button: only for the cameras that punch holes (device types 11 and 12).
    void ShowFillHoleButton(bool bShow);

    void OnBnClickedAIFill();
    void OnBnClickedCrop();
    void OnBnClickedRotate();
    void OnBnClickedPen();
    void OnBnClickedSCS();
    void OnBnClickedWaterMark();
    void OnBnClickedFillHole();
    void OnBnClickedCurve();
    void OnBnClickedCancel();

    FButton m_btnAIFill{this};
    FButton m_btnCrop{this};
    FButton m_btnRotate{this};
    FButton m_btnPen{this};
    FButton m_btnSCS{this};
    FButton m_btnWaterMark{this};
    FButton m_btnFillHole{this};
    FButton m_btnCurve{this};
    FButton m_btnCancel{this};
    std::uint8_t m_bToolActive = 0;

protected:
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const override;
    void showEvent(QShowEvent* e) override;

private:
    // The steps of opening a tool bar: strip and batch panel hidden, the tool entered.
    void OpenToolBar(const std::function<void(CVorlenDlg&)>& enter);
    // The steps of opening a side panel beside the work area.
    void OpenSidePanel(CSidePanel& panel, void (*enterMode)(int));
};
