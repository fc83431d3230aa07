#pragma once
// The intelligent-fill tool bar of the page view (CDlg_AIFill): while the selected view is in the
// intelligent-fill mode the operator marks an area on the page and fills it from the page around
// it, then saves the page or resets it.

#include "imaging/EditToolBar.h"
#include "ui/FButton.h"

#include <cstdint>

class CDlg_AIFill : public CEditToolBar {
public:
    static constexpr int IDD = 160;
    static constexpr int IDC_FILL = 1002;
    static constexpr int IDC_CANCEL = 1003;
    static constexpr int IDC_SAVE = 1004;
    static constexpr int IDC_RESET = 1005;

    CDlg_AIFill();

    void OnInitDialog() override;
    void LayoutControls();
    void SetToolTips() { RegisterToolTips(true); }
    void UpdateToolTips() { RegisterToolTips(false); }

    void SetSaveResetEnabled(bool bEnable);

    void OnBnClickedFill();
    void OnBnClickedSave();
    void OnBnClickedReset();
    void OnBnClickedCancel();

    FButton m_btnFill{this};
    FButton m_btnCancel{this};
    FButton m_btnSave{this};
    FButton m_btnReset{this};
    FPictureCtrl m_sep{this};
    // The bar has no hand of its own: it stays 0.
    std::uint8_t m_bHandActive = 0;

protected:
    std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const override;
};
