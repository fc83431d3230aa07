#pragma once
// CDlg_Export: the export settings dialog. The operator chooses how the checked pages of the
// current book leave the program: image files in one of six formats, or one PDF. Confirm stores
// the choice and starts the export of the checked pages; a type click is saved at once.
//
// The page list's export command opens it through fs::OpenExportSettings (ExportServices.h).

#include "output/ExportSettingRules.h"
#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FStatic.h"
#include "ui/Skin.h"
#include "ui/SkinnedDialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <functional>

class CAppConfig;

namespace fs {

// What Confirm tells the page list; both may be empty.
struct ExportDialogHooks {
    std::function<void()> EnableExportButtons;  // the page list's export-all and export-part buttons
    std::function<void()> StartExport;          // the export of the checked pages
};

}  // namespace fs

class CDlg_Export : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 151;
    static constexpr int kCloseId = 1004;
    static constexpr int kConfirmId = 1006;
    static constexpr int kCancelId = 1007;

    CDlg_Export(QWidget* parent, CAppConfig& config, fs::ExportDialogHooks hooks = {});
    ~CDlg_Export() override;

    int DoModal();
    // The opening steps of DoModal without the modal loop.
    bool OnInitDialog();

    void OnBnClickedConfirm();
    // A click on type radio index (0 images, 1 PDF).
    void OnBnClickedExportType(int index);
    // A click on format radio index (0 to 5).
    void OnBnClickedImageFormat(int index);
    // The hidden recognition-language list took its first entry.
    void OnCbnSelchangeOcrLanguage();
    // The close button at the top right corner of the client area, its size kept.
    void PlaceCloseButton();

    const fs::CExportSettingRules& Rules() const { return m_rules; }

    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    FStatic m_stExportType{this};
    std::array<FRadioButton*, 2> m_radType{};
    std::array<FRadioButton*, 6> m_radFormat{};
    QPushButton m_btnConfirm{this};
    QPushButton m_btnCancel{this};
    QLineEdit m_editFolder{this};  // hidden: holds the export folder Confirm stores

private:
    void ShowChecks();
    void SaveSettings();
    void SaveAll();

    CAppConfig& m_config;
    fs::ExportDialogHooks m_hooks;
    fs::CExportSettingRules m_rules;
    QRect m_rcGroup;  // the frame around the type and format choices
};
