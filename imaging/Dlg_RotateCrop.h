#pragma once
// The rotate and crop tool bars of the page view. CDlg_Rotate turns the selected view's page by
// a free angle in steps the operator types ("<" and ">"); CDlg_Crop cuts it to the frame the view
// shows. Both save the edited page into its file after asking, put the view back to its file
// (reset) and share one cancel (CloseRotateCropBar), which offers to save every edited view and
// returns to the assist strip.

#include "imaging/EditToolBar.h"
#include "ui/FButton.h"

#include <QLineEdit>
#include <QPushButton>

class CDlg_Rotate : public CEditToolBar {
public:
    static constexpr int IDD = 156;
    static constexpr int IDC_LEFT = 1002;
    static constexpr int IDC_RIGHT = 1003;
    static constexpr int IDC_SAVE = 1004;
    static constexpr int IDC_CANCEL = 1005;
    static constexpr int IDC_RESET = 1006;
    static constexpr int IDC_STEP = 1010;

    CDlg_Rotate();

    void OnInitDialog() override;
    void LayoutControls();
    void SetToolTips() { RegisterToolTips(true); }
    void UpdateToolTips() { RegisterToolTips(false); }

    void ResetAngle() { m_fAngle = 0; }
    void SetSaveResetEnabled(bool bEnable);

    void OnBnClickedLeft();
    void OnBnClickedRight();
    void OnBnClickedSave();
    void OnBnClickedReset();

    QLineEdit m_editStep{this};
    QPushButton m_btnLeft{QStringLiteral("<"), this};
    QPushButton m_btnRight{QStringLiteral(">"), this};
    FButton m_btnSave{this};
    FButton m_btnCancel{this};
    FButton m_btnReset{this};
    FPictureCtrl m_sep{this};
    // The total angle given to the view since the last reset, degrees.
    float m_fAngle = 0;

protected:
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const override;

private:
    // The step typed, without its sign; 0 when it is not a number.
    float Step() const;
    void RotateBy(float step);
};

class CDlg_Crop : public CEditToolBar {
public:
    static constexpr int IDD = 158;
    static constexpr int IDC_CROP = 1002;
    static constexpr int IDC_CANCEL = 1003;
    static constexpr int IDC_SAVE = 1004;
    static constexpr int IDC_RESET = 1005;

    CDlg_Crop();

    void OnInitDialog() override;
    void LayoutControls();
    void SetToolTips() { RegisterToolTips(true); }
    void UpdateToolTips() { RegisterToolTips(false); }

    void SetSaveResetEnabled(bool bEnable);

    void OnBnClickedCrop();
    void OnBnClickedSave();
    void OnBnClickedReset();

    FButton m_btnCrop{this};
    FButton m_btnCancel{this};
    FButton m_btnSave{this};
    FButton m_btnReset{this};
    FPictureCtrl m_sep{this};

protected:
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const override;
};

// The cancel of both bars: asks to save each edited view (whole, left, right), hides the bar,
// leaves the view's edit mode, shows the assist strip and the batch panel again, and clears the
// strip's tool flag.
void CloseRotateCropBar(QWidget& bar);

// The save dialogue of the edit bars: asks whether to save the selected view's edits into the
// page, saves them and says so: true when saved.
bool AskAndSaveEdits();
// Reset of the edit bars: the view shows its file again and holds no edits.
void ResetView();
// Enables or disables the buttons together and redraws them.
void SetButtonsEnabled(std::initializer_list<FButton*> buttons, bool bEnable);
