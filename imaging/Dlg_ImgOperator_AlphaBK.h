#pragma once
// CDlg_ImgOperator_AlphaBK: the curve tool bar that floats over the whole-image view while the
// operator flattens a curved page by hand. It chooses the flattening (a spread into two pages or
// one page), the action of the mouse on the curve dots (add, remove, move, or the hand that
// pans), places the dots automatically, runs the manual flattening along them and leaves
// assisted processing. The two long jobs run behind the wait dialog. The bar can be dragged by
// its background.

#include "imaging/EditToolBar.h"
#include "ui/FButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <array>
#include <cstdint>

class CDlg_ImgOperator_AlphaBK : public CEditToolBar {
public:
    static constexpr int IDD = 1054;
    static constexpr int IDC_DELALL = 1003;
    static constexpr int IDC_ADDDOT = 1004;
    static constexpr int IDC_DELDOT = 1005;
    static constexpr int IDC_MOVEDOT = 1006;
    static constexpr int IDC_FLAT = 1007;
    static constexpr int IDC_AUTOCURVE = 1008;
    static constexpr int IDC_HAND = 1009;
    static constexpr int IDC_CANCEL = 1010;
    static constexpr int IDC_FLATMODE = 1017;
    static constexpr int IDC_REMOVEFINGER = 1035;

    CDlg_ImgOperator_AlphaBK();

    void OnInitDialog() override;
    void LayoutControls();

    // The flattening choices, the current page's selected (a page left as captured selects
    // none).
    void FillFlatModeCombo();
    // The "Remove Finger" box as the setting RemoveFinger says.
    void LoadRemoveFingerCheck();
    void ApplyLanguage();
    void SetToolTips() { RegisterToolTips(true); }
    void UpdateToolTips() { RegisterToolTips(false); }
    // The eight buttons, the combo and the check box enabled or disabled together.
    void EnableControls(bool bEnable);
    void UncheckTools();

    void OnBnClickedDelAll();
    void OnBnClickedAddDot();
    void OnBnClickedDelDot();
    void OnBnClickedMoveDot();
    void OnBnClickedAutoCurve();
    void OnBnClickedFlat();
    void OnBnClickedHand();
    void OnBnClickedCancel();
    void OnCbnSelchangeFlatMode();

    FButton m_btnDelAll{this};
    FRadioButton m_btnAddDot{this};
    FRadioButton m_btnDelDot{this};
    FRadioButton m_btnMoveDot{this};
    FButton m_btnAutoCurve{this};
    FButton m_btnFlat{this};
    FRadioButton m_btnHand{this};
    FButton m_btnCancel{this};
    std::array<FPictureCtrl, 4> m_sep{FPictureCtrl{this}, FPictureCtrl{this}, FPictureCtrl{this},
                                      FPictureCtrl{this}};  // 1011, 1012, 1013, 1014
    QComboBox m_comboFlatMode{this};
    QCheckBox m_chkRemoveFinger{this};
    QLabel m_stRemoveFinger{QStringLiteral("Remove Finger"), this};
    std::uint8_t m_bHandActive = 0;

protected:
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const override;

private:
    // The two-page flag of the chosen flattening; false without a choice.
    bool ChosenFlatMode(int& itemData) const;
};
