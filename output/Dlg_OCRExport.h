#pragma once
// CDlg_OCRExport: where the user chooses the recognition language, the document format, the save
// folder and the file name for the OCR of the checked pages. Start stores the choices and runs the
// export of the checked pages behind the wait dialog; a language without installed recognition
// data is refused first, with its name, and so is a folder that is empty or not a full path.
//
// What it reads and changes of the rest of the program comes through OcrExportContext, which the
// main window fills (fromMainWindow) and tests fill themselves.

#include "output/OcrExportRules.h"
#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FStatic.h"
#include "ui/Skin.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class CLanguageTexts;
class CSettingValues;

namespace fs {

struct OcrExportContext {
    CSettingValues* settings = nullptr;
    const CLanguageTexts* texts = nullptr;
    int* nOcrSaveType = nullptr;          // the main window's format choice of this run
    QString* strOcrPath = nullptr;        // a pending save folder
    QString* strOcrOutputFile = nullptr;  // the document chosen here
    std::function<bool()> hasCheckedPage;
    std::function<int()> currentPageIndex;  // position of the current page; -1 without one
    std::function<void()> saveSettings;
    std::function<void()> runExport;        // the wait job that exports the checked pages
    std::function<QString()> desktopDir;
    std::function<QDateTime()> now;

    // The main window's members, settings, page list and wait dialog.
    static OcrExportContext fromMainWindow();
};

// A file that exists and cannot be opened for reading and writing (another program holds it).
bool fileIsHeldOpen(const QString& path);

}  // namespace fs

class CDlg_OCRExport : public QDialog {
public:
    static constexpr int IDD = 221;
    static constexpr int IDC_COMBO_LAN = 1174;
    static constexpr int IDC_EDIT_LAN = 1185;
    static constexpr int IDC_RADIO_PDF = 1050;
    static constexpr int IDC_RADIO_DOC = 1044;
    static constexpr int IDC_RADIO_TXT = 1043;
    static constexpr int IDC_RADIO_XLS = 1056;
    static constexpr int IDC_EDIT_DIR = 1192;
    static constexpr int IDC_BTN_DIR = 1199;
    static constexpr int IDC_EDIT_NAME = 1191;
    static constexpr int IDC_BTN_START = 1190;

    explicit CDlg_OCRExport(fs::OcrExportContext context, QWidget* parent = nullptr);
    ~CDlg_OCRExport() override;

    // IDOK after an export ran, IDCANCEL when the dialog was closed.
    int DoModal();
    bool OnInitDialog();
    void OnLanguageRadio(int radioId);
    void OnSelchangeComboLan();
    void OnFormatRadio(int saveType);
    void OnBnClickedDir();
    void OnBnClickedOk();
    void FillLanguageCombo();
    void GetDefaultSavePath();
    void GetDefaultFileName();
    void ApplyTexts();

    fs::OcrExportContext m_ctx;
    FMemDC m_memDC;
    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    FStatic m_stLanguage{this};
    FStatic m_stFileType{this};
    FStatic m_stFileDir{this};
    FStatic m_stFileName{this};
    FRadioButton m_radioSimpleCnEng{this};
    FRadioButton m_radioComplexCnEng{this};
    FRadioButton m_radioSimpleCn{this};
    FRadioButton m_radioComplexCn{this};
    FRadioButton m_radioEng{this};
    FRadioButton m_radioOther{this};
    QComboBox m_comboLan{this};
    QLineEdit m_editLan{this};
    FRadioButton m_radioPdf{this};
    FRadioButton m_radioDoc{this};
    FRadioButton m_radioTxt{this};
    FRadioButton m_radioXls{this};
    QLineEdit m_editDir{this};
    QPushButton m_btnDir{this};
    QLineEdit m_editName{this};
    QPushButton m_btnStart{this};
    std::vector<fs::OcrLanguageEntry> m_languages;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

public:
    void reject() override;

private:
    std::vector<std::pair<FRadioButton*, int>> LanguageRadios();
    std::vector<std::pair<FRadioButton*, int>> FormatRadios();
    // The language chosen last in this run (the radio, or the list's entry); the default
    // language the first time.
    void SelectLastLanguage();
    void Layout();
    fs::WindowDrag m_drag;
};
