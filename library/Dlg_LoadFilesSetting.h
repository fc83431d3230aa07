#pragma once
// CDlg_LoadFilesSetting: the small dialog before an import of picture files. The operator
// chooses the colour mode of the imported pages and whether and how they are flattened; each
// click writes its capture setting at once (in memory: the import saves them). OK then starts
// the import (the hook the page list gives); every way out lets the capture settings panel take
// the settings again. An import never deskews or crops: opening the dialog clears both settings.

#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "ui/SkinnedDialog.h"

#include <QPushButton>

#include <array>
#include <functional>

class CAppConfig;

class CDlg_LoadFilesSetting : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 167;
    static constexpr int kOkId = 1002;
    static constexpr int kCloseId = 1004;
    static constexpr int kCancelId = 1007;
    static constexpr int kClrModes = 5;   // colour, grey, black and white, no background, seal
    static constexpr int kProcessTypes = 3;  // double page, single page, kept as it is

    CDlg_LoadFilesSetting(QWidget* parent, CAppConfig& config, std::function<void()> onConfirm = {});
    ~CDlg_LoadFilesSetting() override;

    // IDOK after OK, IDCANCEL after Cancel or the close button.
    int DoModal();
    // The opening steps of DoModal without the modal loop.
    bool OnInitDialog();

    void OnBnClickedClrMode(int index);
    void OnBnClickedProcessType(int index);
    void OnBnClickedOk();
    void OnBnClickedCancel();

    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    FStatic m_stClrMode{this};
    FStatic m_stProcessType{this};
    std::array<FRadioButton*, kClrModes> m_radClrMode{};
    std::array<FRadioButton*, kProcessTypes> m_radProcessType{};
    QPushButton m_btnOk{this};
    QPushButton m_btnCancel{this};

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowChecks();
    // The capture settings panel takes the CameraSetting values again.
    void ReloadCaptureSettings();

    CAppConfig& m_config;
    std::function<void()> m_onConfirm;
};
