#pragma once
// The side panels of the main window that edit the page shown in the page view's current view
// (the saturation/contrast/sharpness, watermark and hole-filling panels), and the crop-margin
// dialog (the batch strip is Dlg_BatchProcess.h). The assist strip opens a side panel beside
// the work area (CDlg_Assist::OpenSidePanel); while it is open (m_bOpen) the page view is
// narrowed by its width. Each previews its edit on the view, saves it into the page's file
// after asking, and on cancel drops the preview and closes through RestorePreviewLayout.

#include "imaging/Dlg_BatchProcess.h"
#include "platform/WinCompat.h"
#include "ui/ChildPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cstdint>
#include <functional>

class CLanguageTexts;

// What the three side panels share: the background, the open flag, the save question.
class CSidePanel : public fs::ChildPanel {
public:
    CSidePanel(int dialogId);
    // Makes the window and its controls (OnInitDialog); once.
    void Create(QWidget* parent);
    virtual void OnInitDialog() = 0;
    virtual void ApplyLanguage() = 0;

    std::uint8_t m_bOpen = 0;

protected:
    // The panels' background (RGB(0x46, 0x46, 0x46)) and the white text of their controls.
    void InitPanelBackgroundDC();
    // The question before a panel saves: true on OK.
    static bool AskPanelSave();
    // The selected view's edits written into the page's file; false when the save failed.
    static bool SaveViewEdits();
    // Cancel: the panel hidden and closed; with a view, its preview dropped, the layout back
    // (RestorePreviewLayout), the library's mode left (leaveMode) and the batch panel shown.
    void ClosePanel(const std::function<void()>& leaveMode);
    // The page view's current view; 0 without views.
    static int CurViewHandle();
};

// Back from a side panel: the main window's buttons, the page view's views and the tree panel
// as they were before the panel opened, the page view on the work area and no edit pending.
void RestorePreviewLayout();

class CDlg_SaturationContrastSharpen : public CSidePanel {
public:
    static constexpr int IDD = 168;
    CDlg_SaturationContrastSharpen();

    void OnInitDialog() override;
    void ApplyLanguage() override;
    // The sliders at their neutral position and the values "0"; nothing is sent to the view.
    void ResetSliders();
    // Shows the values, enables save and default unless all are neutral, and previews them on
    // the current view.
    void ApplyValues();
    // Another page is shown: the sliders go back to neutral unless the values are kept, and
    // the values are previewed on it.
    void OnImageChanged();
    void OnBnClickedDefault();
    void OnBnClickedKeepVal();
    void OnBnClickedSave();
    void OnBnClickedCancel();

    QLabel m_stSaturation{this};
    QLabel m_stContrast{this};
    QLabel m_stSharpen{this};
    QSlider m_sliderSaturation{Qt::Horizontal, this};
    QSlider m_sliderContrast{Qt::Horizontal, this};
    QSlider m_sliderSharpen{Qt::Horizontal, this};
    QLabel m_stSaturationValue{this};
    QLabel m_stContrastValue{this};
    QLabel m_stSharpenValue{this};
    QCheckBox m_chkKeepVal{this};
    QPushButton m_btnSave{this};
    QPushButton m_btnCancel{this};
    QPushButton m_btnDefault{this};

private:
    void Layout();
};

class CDlg_FillHole : public CSidePanel {
public:
    static constexpr int IDD = 173;
    CDlg_FillHole();

    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnBnClickedDefault();
    void OnBnClickedManual();
    void OnBnClickedFill();
    void OnBnClickedSave();
    void OnBnClickedCancel();

    QRadioButton m_radDefault{this};
    QRadioButton m_radManual{this};
    QLabel m_stRadius{this};
    QSpinBox m_spinRadius{this};  // the radius edit with its up-down arrows
    QPushButton m_btnFill{this};
    QPushButton m_btnSave{this};
    QPushButton m_btnCancel{this};

private:
    void ShowRadius(bool bShow);
};

class CDlg_WaterMark : public CSidePanel {
public:
    static constexpr int IDD = 170;
    CDlg_WaterMark();

    void OnInitDialog() override;
    void ApplyLanguage() override;
    // Previews the watermark of the settings on the current view (nothing while closed).
    void DrawWatermark();
    void OnBnClickedSave();
    void OnBnClickedCancel();
    void ShowAngleAlphaControls(bool bShow);
    void EnterWatermarkMode();
    void ExitWatermarkMode();
    // The panel is shown by the assist strip: it opens on the time watermark.
    void OnShown();

    void SelectType(int type);
    void OnCbnSelchangeType();
    void OnEnChangeFontSize();
    void OnBnClickedColor();
    void OnAngleChanged();
    void OnAlphaChanged();
    void OnEnChangeText();

    QLabel m_stType{this};
    QComboBox m_comboType{this};
    QLabel m_stFontSize{this};
    QLineEdit m_editFontSize{this};
    QLabel m_stColor{this};
    QPushButton m_clrFont{this};  // the colour swatch
    QLabel m_stText{this};
    QLineEdit m_editText{this};
    QLabel m_stAngle{this};
    QSlider m_sliderAngle{Qt::Horizontal, this};
    QLabel m_stAlpha{this};
    QSlider m_sliderAlpha{Qt::Horizontal, this};
    QPushButton m_btnSave{this};
    QPushButton m_btnCancel{this};
    int m_nFontSize = 0;
    bool m_bAngleAlphaShown = true;
    // The colour chooser (tests answer it); returns false when cancelled.
    std::function<bool(fs::COLORREF&)> m_fnChooseColor;

private:
    void ShowControlsByType(int nType);
    void PaintSwatch(fs::COLORREF color);
    bool m_bLoading = false;
    bool m_bSaving = false;  // no preview while the saved page is shown again
};

class CDlg_CropParamSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 169;
    CDlg_CropParamSetting()
        : ChildPanel(IDD, QSize(300, 200), QColor(0x46, 0x46, 0x46), Kind::Popup) {}
};
