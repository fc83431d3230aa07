#pragma once
// The pen tool bar of the page view (CDlg_PenFill): while the selected view is annotating, the
// operator draws rectangles and ellipses onto the page in a colour from eight swatches or the
// colour picker and a width from 1 to 29, then saves the page or resets it. Every setting is
// passed to the view at once (CDlg_ImgPreview::DrawAnnotate). The hand stops drawing so that the
// mouse pans the page.
//
// CDlg_ColorPicker covers every screen with a still picture of it (one window per screen) and
// takes the colour under the pipette's tip; releasing the left button or Escape ends it.

#include "imaging/EditToolBar.h"
#include "platform/WinCompat.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"

#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CDlg_ColorPicker {
public:
    static constexpr int IDD = 153;
    // The pipette's tip from the cursor's hot spot (its top-left corner).
    static constexpr QPoint kTip{1, 45};

    // A still picture of one screen and where it lies on the desktop.
    struct Screen {
        QRect geometry;
        QImage image;  // geometry's size times the screen's pixel ratio
    };
    // The screens as they are now.
    static std::vector<Screen> GrabScreens();

    CDlg_ColorPicker();
    explicit CDlg_ColorPicker(std::vector<Screen> screens);
    ~CDlg_ColorPicker();

    // Shows the windows and waits for the release or Escape: IDOK.
    int DoModal();
    fs::COLORREF GetColor() const { return m_crColor; }
    // The windows while the picker runs (tests drive them).
    const std::vector<std::unique_ptr<QWidget>>& Windows() const { return m_windows; }

    // The colour of the desktop point under the tip of a cursor at desktop point at; unchanged
    // when the tip lies on no screen.
    void TakeColorAt(QPoint at);
    void End();

private:
    std::vector<Screen> m_screens;
    std::vector<std::unique_ptr<QWidget>> m_windows;
    QEventLoop m_loop;
    // Black until the mouse first moves.
    fs::COLORREF m_crColor = fs::RGB(0, 0, 0);
};

class CDlg_PenFill : public CEditToolBar {
public:
    static constexpr int IDD = 152;
    static constexpr int IDC_BLACK = 1004;
    static constexpr int IDC_RED = 1005;
    static constexpr int IDC_GREEN = 1006;
    static constexpr int IDC_BLUE = 1007;
    static constexpr int IDC_WHITE = 1008;
    static constexpr int IDC_GRAY = 1009;
    static constexpr int IDC_MAGENTA = 1010;
    static constexpr int IDC_MAROON = 1011;
    static constexpr int IDC_PICKER = 1012;
    static constexpr int IDC_ELLIPSE = 1013;
    static constexpr int IDC_RECT = 1014;
    static constexpr int IDC_SAVE = 1016;
    static constexpr int IDC_WIDTH = 1017;
    static constexpr int IDC_CANCEL = 1019;
    static constexpr int IDC_RESET = 1020;
    static constexpr int IDC_HAND = 1021;
    // Shape codes.
    static constexpr int kShapeRect = 5;
    static constexpr int kShapeEllipse = 6;

    CDlg_PenFill();

    void OnInitDialog() override;
    void LayoutControls();
    void SetToolTips() { RegisterToolTips(true); }
    void UpdateToolTips() { RegisterToolTips(false); }

    void SetSaveResetEnabled(bool bEnable);
    // Passes the width chosen, the drawing colour and the shape to the view: 0, or -1 without a
    // width chosen (the shape is then not taken).
    int ApplyShape(int nShape);

    void OnBnClickedColor(FClr& swatch);
    void OnBnClickedPicker();
    void OnBnClickedRect();
    void OnBnClickedEllipse();
    void OnCbnSelchangeWidth();
    void OnBnClickedHand();
    void OnBnClickedSave();
    void OnBnClickedReset();
    void OnBnClickedCancel();

    FXinZhuang m_shpRect{this};
    FXinZhuang m_shpEllipse{this};
    QComboBox m_comboWidth{this};
    FClr m_clrBlack{this};
    FClr m_clrRed{this};
    FClr m_clrGreen{this};
    FClr m_clrBlue{this};
    FClr m_clrWhite{this};
    FClr m_clrGray{this};
    FClr m_clrMagenta{this};
    FClr m_clrMaroon{this};
    FButton m_btnPicker{this};
    FRadioButton m_btnHand{this};
    FButton m_btnReset{this};
    FButton m_btnSave{this};
    FButton m_btnCancel{this};
    FPictureCtrl m_sep1{this};
    FPictureCtrl m_sep2{this};
    int m_nShape = kShapeRect;
    std::uint8_t m_bHandActive = 0;
    // The picker's run (tests answer it without a modal loop).
    std::function<fs::COLORREF()> m_fnPickColor;

protected:
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const override;

private:
    std::vector<FClr*> Swatches();
    void SetDrawingColor(fs::COLORREF color);
};
