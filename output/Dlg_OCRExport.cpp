/*
 * Lets the user choose language, format, folder and file name for a recognition export and then
 * runs it. The dialog reaches the program only through its OcrExportContext, whose pointers and
 * functions may be empty, so each is tested before use. OnInitDialog fills the controls from the
 * context. The language, format and folder handlers write a choice back at once, so closing the
 * dialog does not undo it. OnBnClickedOk makes its checks in turn, stores the output file and
 * calls runExport.
 */
#include "output/Dlg_OCRExport.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaitJob.h"
#include "app/Dlg_Waitting.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"
#include "ui/SkinText.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardPaths>

namespace fs {

namespace {

const QString kFieldStyle = QStringLiteral(
    "QLineEdit, QComboBox { color: #ffffff; background-color: #3a3a3a; border: 1px solid #5f5f5f;"
    " border-radius: 2px; padding: 2px 4px; }"
    "QLineEdit:read-only { background-color: #505050; }"
    "QComboBox:disabled { color: #8a8a8a; background-color: #4e4e4e; }"
    "QComboBox QAbstractItemView { color: #ffffff; background-color: #3a3a3a;"
    " selection-background-color: #2a8f4c; }");

}  // namespace

// Tells by trying: a file that exists but cannot be opened for reading and writing counts as held,
// which includes one the user may not write to. ReadWrite does not truncate, so the test leaves
// the content alone. A missing file is free.
bool fileIsHeldOpen(const QString& path) {
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadWrite))
        return true;
    f.close();
    return false;
}

// Gives pointers into the main window and functions that capture it, so the context must not be
// used after that window is gone. Without a main window all members keep their defaults.
OcrExportContext OcrExportContext::fromMainWindow() {
    OcrExportContext c;
    CVorlenDlg* wnd = mainWnd();
    if (!wnd)
        return c;
    c.settings = &wnd->m_config.m_settings;
    c.texts = &wnd->m_config.m_texts;
    c.nOcrSaveType = &wnd->m_nOcrSaveType;
    c.strOcrPath = &wnd->m_strOcrPath;
    c.strOcrOutputFile = &wnd->m_strOcrOutputFile;
    c.hasCheckedPage = [wnd] { return wnd->m_dlgFileList.m_lbFileList.HasCheckedItem(); };
    // The result is -1 when no page is current, which GetDefaultFileName takes as a sign to leave
    // the name alone.
    c.currentPageIndex = [wnd] {
        const CPageItem* cur = wnd->m_dlgFileList.GetCurItem();
        return cur ? wnd->m_dlgFileList.m_lbFileList.GetItemIndex(cur) : -1;
    };
    c.saveSettings = [wnd] { wnd->m_config.m_settings.Save(); };
    // The wait dialog is modal, so runExport returns only when it has closed.
    c.runExport = [wnd] {
        CDlg_Waitting dlg(wnd);
        dlg.SetWaittingMode(WMode_ExportSelected, 1, 1, 0, 0, 0);
        dlg.DoModal();
    };
    c.desktopDir = [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); };
    c.now = [] { return QDateTime::currentDateTime(); };
    return c;
}

}  // namespace fs

// Connects the controls but fills nothing; the texts, the languages and the placing follow in
// OnInitDialog.
CDlg_OCRExport::CDlg_OCRExport(fs::OcrExportContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ctx(std::move(context)) {
    setModal(true);
    setFixedSize(540, 410);
    setStyleSheet(fs::plainButtonStyle() + fs::kFieldStyle);
    // The field only shows the name of the language in use.
    m_editLan.setReadOnly(true);
    for (QPushButton* b : {&m_btnDir, &m_btnStart}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The init capture copies the id, since a structured binding could not be captured by its
    // plain name before C++20.
    for (const auto& [radio, id] : LanguageRadios())
        connect(radio, &FButtonBase::clicked, this, [this, id = id] { OnLanguageRadio(id); });
    for (const auto& [radio, type] : FormatRadios())
        connect(radio, &FButtonBase::clicked, this, [this, type = type] { OnFormatRadio(type); });
    // The activated signal comes from the user's choice alone. Setting the index in code, as
    // FillLanguageCombo and SelectLastLanguage do, therefore does not change the stored language.
    connect(&m_comboLan, &QComboBox::activated, this, [this] { OnSelchangeComboLan(); });
    connect(&m_btnDir, &QPushButton::clicked, this, [this] { OnBnClickedDir(); });
    connect(&m_btnStart, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
}

CDlg_OCRExport::~CDlg_OCRExport() = default;

// The one table that ties each language radio to its id; connecting, captions, check marks and the
// search for the last language all go through it, so a new radio has to be entered here.
std::vector<std::pair<FRadioButton*, int>> CDlg_OCRExport::LanguageRadios() {
    return {{&m_radioSimpleCnEng, fs::IDC_RADIO_SIMPLECN_ENG},
            {&m_radioComplexCnEng, fs::IDC_RADIO_COMPLEXCN_ENG},
            {&m_radioSimpleCn, fs::IDC_RADIO_SIMPLECN},
            {&m_radioComplexCn, fs::IDC_RADIO_COMPLEXCN},
            {&m_radioEng, fs::IDC_RADIO_ENG},
            {&m_radioOther, fs::IDC_RADIO_OTHER}};
}

// The same for the formats, where the second value is the one stored as the save type.
std::vector<std::pair<FRadioButton*, int>> CDlg_OCRExport::FormatRadios() {
    return {{&m_radioPdf, fs::OcrSaveType_Pdf},
            {&m_radioDoc, fs::OcrSaveType_Doc},
            {&m_radioTxt, fs::OcrSaveType_Txt},
            {&m_radioXls, fs::OcrSaveType_Xls}};
}

int CDlg_OCRExport::DoModal() {
    OnInitDialog();
    return exec();
}

// The list of other languages has to be filled before SelectLastLanguage searches it, and the
// background has to exist before the controls are given it. The default folder and file name come
// last.
bool CDlg_OCRExport::OnInitDialog() {
    ApplyTexts();
    FillLanguageCombo();
    SelectLastLanguage();
    // Only the marks are set here. Calling OnFormatRadio instead would also write the save type to
    // the settings.
    for (const auto& [radio, type] : FormatRadios())
        radio->SetCheck(m_ctx.nOcrSaveType && *m_ctx.nOcrSaveType == type);

    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, 33, 1, 31);
    fs::setCloseSkin(m_btnClose);
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{
             &m_btnClose, &m_stTitle, &m_stLanguage, &m_stFileType, &m_stFileDir, &m_stFileName,
             &m_radioSimpleCnEng, &m_radioComplexCnEng, &m_radioSimpleCn, &m_radioComplexCn,
             &m_radioEng, &m_radioOther, &m_radioPdf, &m_radioDoc, &m_radioTxt, &m_radioXls})
        c->SetParentBkDC(&m_memDC);
    Layout();

    GetDefaultSavePath();
    GetDefaultFileName();
    return true;
}

void CDlg_OCRExport::ApplyTexts() {
    // An empty set of texts stands in when the context has none, so the code below needs no
    // further tests.
    static const CLanguageTexts none;
    const CLanguageTexts& t = m_ctx.texts ? *m_ctx.texts : none;
    for (const auto& [radio, id] : LanguageRadios()) {
        fs::setRadioSkin(*radio);
        radio->setText(fs::ocrRadioText(t, id));
    }
    const std::pair<FRadioButton*, QString> formats[] = {
        {&m_radioPdf, t.m_strExportSetting_SearchablePDF},
        {&m_radioDoc, QStringLiteral("Doc")},
        {&m_radioTxt, QStringLiteral("Txt")},
        {&m_radioXls, QStringLiteral("Xlsx")}};
    for (const auto& [radio, text] : formats) {
        fs::setRadioSkin(*radio);
        radio->setText(text);
    }
    const std::pair<FStatic*, QString> titles[] = {{&m_stLanguage, t.m_strOCR_OCR_Current_language},
                                                   {&m_stFileType, t.m_strOCR_OCR_FileType},
                                                   {&m_stFileDir, t.m_strOCR_OCR_FileDir},
                                                   {&m_stFileName, t.m_strOCR_OCR_FileName}};
    for (const auto& [label, text] : titles) {
        label->SetText(text);
        label->SetTextAlign(fs::DT_LEFT | fs::DT_VCENTER | fs::DT_SINGLELINE);
        label->SetTextColor(0xFFFFFF);
        label->SetTextFont(QStringLiteral("tahoma"), 9, true, false, false);
    }
    m_btnDir.setText(t.m_strOCR_OCR_SelectDir);
    m_btnStart.setText(t.m_strOCR_OCR_StartOCR);
    // The caption band says what the dialog is for.
    m_stTitle.SetText(t.m_strTooltip_OCR);
    m_stTitle.SetTextAlign(fs::DT_LEFT | fs::DT_VCENTER | fs::DT_SINGLELINE);
    m_stTitle.SetTextColor(0xFFFFFF);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_stTitle.setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Looks for the stored language first among the fixed radios and then in the list of other
// languages, comparing the engine's names and not the shown ones. When nothing matches, the
// default is chosen and, through OnLanguageRadio, replaces the stored value.
void CDlg_OCRExport::SelectLastLanguage() {
    const QString last = m_ctx.settings ? m_ctx.settings->m_strExporOcrLanguage : QString();
    if (!last.isEmpty()) {
        for (const auto& [radio, id] : LanguageRadios()) {
            // The radio for other languages is skipped, as it stands for whatever the list holds
            // and has no fixed language to compare.
            if (id != fs::IDC_RADIO_OTHER && fs::ocrRadioLanguages(id) == last) {
                OnLanguageRadio(id);
                return;
            }
        }
        for (int i = 0; i < static_cast<int>(m_languages.size()); ++i) {
            if (m_languages[static_cast<std::size_t>(i)].engine == last) {
                // The index is set first, because OnLanguageRadio reads it to show the entry's
                // name.
                m_comboLan.setCurrentIndex(i);
                OnLanguageRadio(fs::IDC_RADIO_OTHER);
                return;
            }
        }
    }
    // The default language: simplified Chinese and English.
    OnLanguageRadio(fs::IDC_RADIO_SIMPLECN_ENG);
}

// Places everything for the fixed size of 540 by 410. There right is 516 and full is 486, so the
// list of other languages starts at x 410 and is 106 wide, and the start button is centred at x
// 195 and y 373.
void CDlg_OCRExport::Layout() {
    const int w = width();
    m_btnClose.setGeometry(w - 48, 0, 48, 30);
    m_stTitle.setGeometry(12, 0, w - 48 - 12, 32);
    const int col2 = 280, right = w - 24, full = right - 30;
    m_stLanguage.setGeometry(20, 42, full, 22);
    m_radioSimpleCnEng.setGeometry(30, 68, col2 - 40, 22);
    m_radioComplexCnEng.setGeometry(col2, 68, right - col2, 22);
    m_radioSimpleCn.setGeometry(30, 94, col2 - 40, 22);
    m_radioComplexCn.setGeometry(col2, 94, right - col2, 22);
    m_radioEng.setGeometry(30, 120, col2 - 40, 22);
    m_radioOther.setGeometry(col2, 120, 130, 22);
    m_comboLan.setGeometry(col2 + 130, 119, right - col2 - 130, 24);
    m_editLan.setGeometry(30, 148, full, 24);
    m_stFileType.setGeometry(20, 182, full, 22);
    m_radioPdf.setGeometry(30, 208, 170, 22);
    m_radioDoc.setGeometry(210, 208, 90, 22);
    m_radioTxt.setGeometry(310, 208, 90, 22);
    m_radioXls.setGeometry(410, 208, right - 410, 22);
    m_stFileDir.setGeometry(20, 242, full, 22);
    m_editDir.setGeometry(30, 268, full - 110, 26);
    m_btnDir.setGeometry(right - 100, 268, 100, 26);
    m_stFileName.setGeometry(20, 302, full, 22);
    m_editName.setGeometry(30, 328, full, 26);
    m_btnStart.setGeometry((w - 150) / 2, height() - 31 - 6, 150, 30);
}

void CDlg_OCRExport::FillLanguageCombo() {
    static const CLanguageTexts none;
    // The rows of the list and m_languages keep the same order, which lets a row number serve as
    // an index into m_languages.
    m_languages = fs::ocrOtherLanguages(m_ctx.texts ? *m_ctx.texts : none);
    m_comboLan.clear();
    for (const fs::OcrLanguageEntry& e : m_languages)
        m_comboLan.addItem(e.shown);
    // With no entries the index stays -1, so readers of currentIndex() test its range.
    m_comboLan.setCurrentIndex(0);
}

// Checks the one radio with this id and clears the others, then shows its language. A fixed radio
// also stores its language and locks the list; the radio for other languages only unlocks it.
void CDlg_OCRExport::OnLanguageRadio(int radioId) {
    for (const auto& [radio, id] : LanguageRadios())
        radio->SetCheck(id == radioId);
    static const CLanguageTexts none;
    const CLanguageTexts& t = m_ctx.texts ? *m_ctx.texts : none;
    if (radioId == fs::IDC_RADIO_OTHER) {
        // The list's entry is shown; the language changes only when one is chosen.
        m_comboLan.setEnabled(true);
        const int i = m_comboLan.currentIndex();
        m_editLan.setText(i >= 0 && i < static_cast<int>(m_languages.size()) ? m_languages[i].shown
                                                                             : QString());
        return;
    }
    m_comboLan.setEnabled(false);
    m_editLan.setText(fs::ocrRadioText(t, radioId));
    // Changes the setting in memory; no save is made here.
    if (m_ctx.settings)
        m_ctx.settings->m_strExporOcrLanguage = fs::ocrRadioLanguages(radioId);
}

// Stores the engine's name of the entry while the field shows its readable one. An index outside
// m_languages changes nothing.
void CDlg_OCRExport::OnSelchangeComboLan() {
    const int i = m_comboLan.currentIndex();
    if (i < 0 || i >= static_cast<int>(m_languages.size()))
        return;
    m_editLan.setText(m_languages[i].shown);
    if (m_ctx.settings) {
        m_ctx.settings->m_strExporOcrLanguage = m_languages[i].engine;
        zqWriteInfo(ZQ_LOG_INFO, "(%s) m_strExporOcrLanguage: %s",
                    "CDlg_OCRExport::OnSelchangeComboLan",
                    m_ctx.settings->m_strExporOcrLanguage.toUtf8().constData());
    }
}

// The save type is kept twice, as a number in the main window's variable and as text in the
// settings, and both have to change together. The file name is proposed anew, which replaces a
// name the user has typed.
void CDlg_OCRExport::OnFormatRadio(int saveType) {
    for (const auto& [radio, type] : FormatRadios())
        radio->SetCheck(type == saveType);
    if (m_ctx.nOcrSaveType)
        *m_ctx.nOcrSaveType = saveType;
    if (m_ctx.settings)
        m_ctx.settings->m_strOcrSaveType = QString::number(saveType);
    GetDefaultFileName();
}

// Takes the first folder there is: the path held in strOcrPath, then the one in the settings, then
// a folder OCR on the desktop. The last is stored and saved at once, so the next opening finds it
// in the settings.
void CDlg_OCRExport::GetDefaultSavePath() {
    if (m_ctx.strOcrPath && !m_ctx.strOcrPath->isEmpty()) {
        // Creates the folder again in case it has been removed since; mkpath also succeeds when it
        // exists.
        QDir().mkpath(*m_ctx.strOcrPath);
        m_editDir.setText(*m_ctx.strOcrPath);
        return;
    }
    if (!m_ctx.settings)
        return;
    if (m_ctx.settings->m_strOCRSavePath.isEmpty()) {
        // A desktop at "/home/u/Desktop" gives "/home/u/Desktop/OCR"; without desktopDir the home
        // folder takes its place.
        const QString dir = (m_ctx.desktopDir ? m_ctx.desktopDir() : QDir::homePath()) +
                            QStringLiteral("/OCR");
        QDir().mkpath(dir);
        m_editDir.setText(dir);
        m_ctx.settings->m_strOCRSavePath = dir;
        if (m_ctx.saveSettings)
            m_ctx.saveSettings();
        return;
    }
    // This folder is only shown; it is created when the export starts.
    m_editDir.setText(m_ctx.settings->m_strOCRSavePath);
}

// Builds the name from the prefix, the page's index and the time. The extension is left to
// OnBnClickedOk, so the field stays valid for every format.
void CDlg_OCRExport::GetDefaultFileName() {
    const int index = m_ctx.currentPageIndex ? m_ctx.currentPageIndex() : -1;
    if (index < 0)
        return;
    const QString prefix = m_ctx.settings ? m_ctx.settings->m_strImageNamePrefix : QString();
    m_editName.setText(fs::ocrDefaultFileName(
        prefix, index, m_ctx.now ? m_ctx.now() : QDateTime::currentDateTime()));
}

// An empty result means that no folder was chosen, and nothing changes. Otherwise both stored
// paths are set, because GetDefaultSavePath prefers strOcrPath and would bring the old folder
// back.
void CDlg_OCRExport::OnBnClickedDir() {
    const QString dir = fs::chooseFolder(m_ctx.texts ? m_ctx.texts->m_strOCR_OCR_SelectDir : QString(), this);
    if (dir.isEmpty())
        return;
    m_editDir.setText(dir);
    if (m_ctx.strOcrPath)
        *m_ctx.strOcrPath = dir;
    if (m_ctx.settings)
        m_ctx.settings->m_strOCRSavePath = dir;
    if (m_ctx.saveSettings)
        m_ctx.saveSettings();
}

// Tests the checked pages, the language, the folder and the output file in that order. The first
// failure tells the user and returns with the dialog still open, so the input can be corrected.
void CDlg_OCRExport::OnBnClickedOk() {
    static const CLanguageTexts none;
    const CLanguageTexts& t = m_ctx.texts ? *m_ctx.texts : none;
    // A context that cannot answer counts as having no checked page.
    if (!m_ctx.hasCheckedPage || !m_ctx.hasCheckedPage()) {
        fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_NoProcessImageSelected, false, 0, this);
        return;
    }
    // Nothing runs for a language that cannot be recognised here.
    const QString languages = m_ctx.settings ? m_ctx.settings->m_strExporOcrLanguage : QString();
    const QString missing = fs::missingOcrLanguage(languages);
    // Two cases share the message: a language that is not available, which is named, and no
    // language set, where the text of the language field is shown instead.
    if (!missing.isEmpty() || languages.isEmpty()) {
        const QString shown = missing.isEmpty() ? m_editLan.text() : missing;
        fs::askUser(t.m_strMessageBox_Warning,
                    fs::ocrLanguageMissingText(m_ctx.settings ? m_ctx.settings->m_strLanguageMode
                                                              : QString(),
                                               shown),
                    false, 1, this);
        return;
    }

    const QString folder = m_editDir.text();
    // The document goes into a folder the user names, never the file system's root or the
    // program's working folder that an empty or relative path would give.
    if (!QFileInfo(folder).isAbsolute()) {
        fs::askUser(t.m_strMessageBox_Warning, t.m_strTooltip_ChooseDstDir, false, 1, this);
        return;
    }
    // Without a stored save type the document becomes a PDF, and the extension below follows the
    // same value.
    const int saveType = m_ctx.nOcrSaveType ? *m_ctx.nOcrSaveType : fs::OcrSaveType_Pdf;
    const QString name = m_editName.text() + fs::ocrExtension(saveType);
    const QString output = folder + QLatin1Char('/') + name;
    if (m_ctx.settings) {
        m_ctx.settings->m_strExportSetting_ExportDirectory = folder;
        // A folder typed into the field is offered next time too.
        if (!folder.isEmpty() && folder != m_ctx.settings->m_strOCRSavePath) {
            m_ctx.settings->m_strOCRSavePath = folder;
            // Updated only when it already holds a path; while it is empty, GetDefaultSavePath
            // falls through to the settings, which have the new folder by now.
            if (m_ctx.strOcrPath && !m_ctx.strOcrPath->isEmpty())
                *m_ctx.strOcrPath = folder;
            if (m_ctx.saveSettings)
                m_ctx.saveSettings();
        }
    }
    // Set before runExport, which takes no arguments; the full path is passed on through this
    // variable.
    if (m_ctx.strOcrOutputFile)
        *m_ctx.strOcrOutputFile = output;
    // An existing file that cannot be written would spoil the export at its end, so it is tested
    // before the wait dialog opens. If the folder does not exist yet, neither does the file, and
    // the test passes.
    if (fs::fileIsHeldOpen(output)) {
        fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_FileHasOpenYet, false, 1, this);
        return;
    }
    QDir().mkpath(folder);
    // The dialog leaves the screen before the wait dialog appears.
    hide();
    // Set only after every check has passed. The type radios of CDlg_Export use 0 and 1, so this
    // value is neither of them.
    if (m_ctx.settings)
        m_ctx.settings->m_strExportSetting_ExportType = QStringLiteral("2");
    if (m_ctx.runExport)
        m_ctx.runExport();
    // Reached once runExport has returned. IDOK says that the export was run, not that it
    // succeeded.
    done(fs::IDOK);
}

// QDialog turns Escape and a close request into reject(), so an empty override stops both. The
// close button calls done() directly and is not affected.
void CDlg_OCRExport::reject() {
    // Escape and the window manager's close do not end the dialog: its close button does.
}

void CDlg_OCRExport::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    m_memDC.BlitTo(dc);
}

void CDlg_OCRExport::keyPressEvent(QKeyEvent* e) {
    // Accepting the key here keeps it from QDialog, whose own handling acts on Enter and Escape.
    if (fs::isDialogKey(e)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The window has no caption to drag, so a press on its body begins the move that the next two
// handlers continue and end.
void CDlg_OCRExport::mousePressEvent(QMouseEvent* e) { m_drag.press(this, e); }

void CDlg_OCRExport::mouseMoveEvent(QMouseEvent* e) { m_drag.move(e); }

void CDlg_OCRExport::mouseReleaseEvent(QMouseEvent*) { m_drag.release(); }
