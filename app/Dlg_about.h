#pragma once
// CDlg_about: the small about box of the help menu: the logo, and the program's caption, its
// version, the company line and the rights line in the interface language. Enter and Escape do
// not close it; its close button does. It is dragged by its background.

#include "app/Version.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "ui/SkinnedDialog.h"

class CLanguageTexts;

class CDlg_about : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 130;
    static constexpr int IDC_CLOSE = 1004;
    static constexpr int IDC_LOGO = 1003;
    static constexpr int IDC_TEXT = 1007;
    // The version the box shows after the version label.
    static constexpr const char* kVersion = fs::kProgramVersion;

    // texts: the language texts to show; null takes the main window's.
    explicit CDlg_about(QWidget* parent = nullptr, const CLanguageTexts* texts = nullptr);

    int DoModal();
    bool OnInitDialog();
    void DrawBackground();
    void InitControls();
    // The four lines of the box.
    static QString AboutText(const CLanguageTexts& t);

    FButton m_btnClose{this};
    FPictureCtrl m_picLogo{this};
    FStatic m_stText{this};

private:
    const CLanguageTexts& m_texts;
};
