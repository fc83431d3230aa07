#pragma once
// CDlg_Option: the options dialog. It edits the settings in place (the library folder, the
// language, the capture resolution, the resolution stamped into images, the page order after
// flattening, image and PDF quality, the file-name prefix, the crop edge and the flattening
// options) and reaches the open camera (exposure, focus, the driver's property page). Every way
// of closing it saves the settings (SaveAndClose); Enter and Escape leave it open.
//
// The dialog itself and its settings are Dlg_Option.cpp; the language change, the library-folder
// change and the camera group are Dlg_OptionActions.cpp. The rules without a window are
// app/OptionRules.h. The one opener is fs::OpenOptionsDialog.

#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "ui/NumberEdit.h"
#include "ui/SkinnedDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <vector>

class CAppConfig;
class CVorlenDlg;

class CDlg_Option : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 145;

    explicit CDlg_Option(QWidget* parent = nullptr);
    ~CDlg_Option() override;

    int DoModal();
    bool OnInitDialog();
    // The skins and every text of the dialog, at opening and after a change of language.
    void ApplyLanguage();
    // Saves the settings and ends the dialog; the only way it ends.
    void SaveAndClose();

    // Language (Dlg_OptionActions.cpp).
    void FillLanguageList();
    void OnSelchangeComboLan();
    // Library folder: asks, lets the user choose, refuses a folder that cannot take the library,
    // starts the new library (the old catalogue kept beside Config.xml) and closes.
    void OnBnClickedOutputDir();
    // Camera group.
    void InitCameraControls();
    void ShowCameraControls(bool bShow);
    void OnExposureSliderMoved(int position);
    void OnFocusSliderMoved(int position);
    void OnBnClickedAutoExposure();
    void OnBnClickedAutoFocus();
    void OnBnClickedDevProperty();
    void FillResolutionList();
    void OnSelchangeComboResolution();
    bool NeedCameraRestart(int nNewIndex) const;

    // Settings-bound controls (Dlg_Option.cpp).
    void OnEnChangeDpi();
    void OnDpiFocusLost(QLineEdit& edit);
    void OnEnChangePrefix();
    void OnEnChangeDeskVal();
    void OnRadioClicked(std::vector<FRadioButton*> group, const std::vector<int>& values,
                        int index, QString& setting);
    void OnBnClickedSavePage(bool bLeft);

    QString m_strLanguage;
    bool m_bInitDone = false;
    int m_bAutoExposure = 0;
    int m_bAutoFocus = 0;
    // The local time a sub-folder for a folder with an older library is named by (tests set
    // their own).
    std::function<QDateTime()> m_fnNow;

    // Title row.
    FStatic m_stTitle{this};
    FButton m_btnClose{this};
    // Language, resolution, DPI.
    FStatic m_stLanguage{this};
    QComboBox m_comboLanguage{this};
    FStatic m_stResolution{this};
    QComboBox m_comboResolution{this};
    FStatic m_stDpi{this};
    FStatic m_stDpiX{this};
    QLineEdit m_editDpiX{this};
    FStatic m_stDpiY{this};
    QLineEdit m_editDpiY{this};
    // Page order, image quality, naming.
    FStatic m_stPageOrder{this};
    FRadioButton m_radioLeftFirst{this};
    FRadioButton m_radioRightFirst{this};
    FStatic m_stPageOrderNote{this};
    FStatic m_stImageQuality{this};
    FRadioButton m_radioImageHigh{this};
    FRadioButton m_radioImageMid{this};
    FRadioButton m_radioImageLow{this};
    FStatic m_stPrefix{this};
    CNumberEdit m_editPrefix{this};
    FStatic m_stPrefixSample{this};
    // Library folder.
    FStatic m_stOutputDir{this};
    QLineEdit m_editOutputDir{this};
    QPushButton m_btnOutputDir{this};
    // Video recording: the entry opens the recording settings.
    FStatic m_stVideo{this};
    QPushButton m_btnVideo{this};
    // Flattening.
    FStatic m_stFlat{this};
    FCheckBox m_chkRemoveFinger{this};
    FStatic m_stRemoveFinger{this};
    FCheckBox m_chkColorPicture{this};
    FStatic m_stColorPicture{this};
    FCheckBox m_chkRemoveEdge{this};
    FStatic m_stRemoveEdge{this};
    FCheckBox m_chkBlankPage{this};
    FStatic m_stBlankPage{this};
    FCheckBox m_chkSaveLeft{this};
    FStatic m_stSaveLeft{this};
    FCheckBox m_chkSaveRight{this};
    FStatic m_stSaveRight{this};
    // PDF quality.
    FStatic m_stPdfQuality{this};
    FRadioButton m_radioPdfHigh{this};
    FRadioButton m_radioPdfMid{this};
    FRadioButton m_radioPdfLow{this};
    // Camera.
    FStatic m_stCamera{this};
    FStatic m_stCameraStatus{this};
    FStatic m_stAuto{this};
    FStatic m_stExposure{this};
    QSlider m_sliderExposure{Qt::Horizontal, this};
    FStatic m_stExposureValue{this};
    FCheckBox m_chkAutoExposure{this};
    FStatic m_stFocus{this};
    QSlider m_sliderFocus{Qt::Horizontal, this};
    FStatic m_stFocusValue{this};
    FCheckBox m_chkAutoFocus{this};
    QPushButton m_btnDevProperty{this};
    // Crop edge.
    FStatic m_stDeskVal{this};
    QLineEdit m_editDeskVal{this};
    FStatic m_stDeskValRange{this};
    // Support.
    FStatic m_stSupport{this};
    FStatic m_stSupport1{this};
    FStatic m_stSupport2{this};

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The main window's configuration (a dialog without one shows the defaults and saves nothing).
    CAppConfig* Config() const;
    void Layout();
    // The background with the frames of the groups, their captions left open.
    void DrawBackground();
    void InitRadios();
    void SetChecksFromSettings();
    std::vector<FRadioButton*> PageOrderRadios();
    std::vector<FRadioButton*> ImageQualityRadios();
    std::vector<FRadioButton*> PdfQualityRadios();
    // The skinned labels with their alignment; the status label is red.
    std::vector<FStatic*> Labels();
    std::vector<QWidget*> CameraControls();
    void LogLine(const QString& line) const;
    // A slider's position shown and, as its rule says, sent to the camera.
    void OnSliderMoved(bool bExposure, int position);
    // Both automatic boxes read; the clicked one's slider and camera setting follow it.
    void OnBnClickedAuto(bool bExposure);
};

namespace fs {

// The options command of the main window and of the tree panel's menu: the dialog runs modally
// and is gone when this returns.
void OpenOptionsDialog();

}  // namespace fs
