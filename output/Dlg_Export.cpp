/*
 * Shows the export settings and turns clicks into changes of m_rules, which holds the type, format
 * and folder and is the source for what the radios display. The constructor builds the controls,
 * and OnInitDialog, run by DoModal before the modal loop, loads the rules from the settings and
 * brings the controls in line with them. A click goes to the rules first and then to ShowChecks.
 * Confirm writes the rules back to the settings, saves, closes the dialog and then starts the
 * export through the hook.
 */
#include "output/Dlg_Export.h"

#include "config/AppConfig.h"
#include "platform/WinCompat.h"
#include "ui/ChooserStart.h"
#include "ui/MessageBox.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QPainter>

namespace {

// 330 x 262 dialog units.
constexpr QSize kSize(fs::dluX(330), fs::dluY(262));
// The recognition language the hidden list stores when the dialog opens.
const char* const kFirstOcrLanguage = "English,ChinesePRC";

}  // namespace

// The controls are placed and connected here, but most texts, the skins and the check marks come
// with OnInitDialog.
CDlg_Export::CDlg_Export(QWidget* parent, CAppConfig& config, fs::ExportDialogHooks hooks)
    : CSkinnedDialog(parent, false), m_config(config), m_hooks(std::move(hooks)) {
    setFixedSize(kSize);
    setStyleSheet(fs::plainButtonStyle());

    m_stTitle.setGeometry(fs::dluRect(9, 0, 160, 17));
    // A provisional place; PlaceCloseButton moves the button to the right edge later and keeps
    // this size.
    m_btnClose.setGeometry(0, 0, 40, 25);
    m_rcGroup = fs::dluRect(20, 30, 290, 150);
    m_stExportType.setGeometry(fs::dluRect(32, 40, 200, 14));

    static const char* const kFormats[] = {"JPG", "PNG", "BMP", "RAW", "TIFF", "Multi TIFF"};
    for (int i = 0; i < 2; ++i) {
        auto* r = new FRadioButton(this);  // a child: the dialog deletes it
        r->setGeometry(fs::dluRect(45 + i * 110, 60, 100, 16));
        connect(r, &FRadioButton::clicked, this, [this, i] { OnBnClickedExportType(i); });
        m_radType[static_cast<std::size_t>(i)] = r;
    }
    // Two rows of three: index 4, TIFF, has column 4 % 3 = 1 and row 4 / 3 = 1, so it stands at x
    // 130 and y 130 in dialog units.
    for (int i = 0; i < 6; ++i) {
        auto* r = new FRadioButton(this);
        r->setGeometry(fs::dluRect(45 + (i % 3) * 85, 100 + (i / 3) * 30, 80, 16));
        r->setText(QString::fromLatin1(kFormats[i]));
        connect(r, &FRadioButton::clicked, this, [this, i] { OnBnClickedImageFormat(i); });
        m_radFormat[static_cast<std::size_t>(i)] = r;
    }
    // This text stays, as OnInitDialog sets only the first type radio's text from the language
    // texts.
    m_radType[1]->setText(QStringLiteral("PDF"));
    m_btnConfirm.setGeometry(fs::dluRect(85, 200, 70, 20));
    m_btnCancel.setGeometry(fs::dluRect(175, 200, 70, 20));
    m_btnConfirm.setText(QStringLiteral("Confirm"));
    m_btnCancel.setText(QStringLiteral("Cancel"));
    // A push button in a QDialog is auto-default, so Enter would press Confirm or Cancel without
    // these two calls.
    for (QPushButton* b : {&m_btnConfirm, &m_btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_editFolder.hide();
    m_stTitle.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stExportType.setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(&m_btnConfirm, &QPushButton::clicked, this, [this] { OnBnClickedConfirm(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { done(fs::IDCANCEL); });
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
}

CDlg_Export::~CDlg_Export() = default;

int CDlg_Export::DoModal() {
    OnInitDialog();
    return exec();
}

// The background has to be built before the frame is drawn into it and before the controls are
// given it. The rules must be opened before the folder field and the radios are filled from them.
bool CDlg_Export::OnInitDialog() {
    const CLanguageTexts& t = m_config.m_texts;
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, 33, 1, 31);
    // The frame becomes part of the background picture, so controls that paint this background
    // under themselves show it too. The half pixel inwards puts the centre of the one-pixel pen on
    // whole pixels, which keeps the straight edges sharp.
    m_memDC.Draw([this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x8c, 0x8c, 0x8c), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(m_rcGroup).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    });

    fs::setCloseSkin(m_btnClose);
    m_stTitle.SetText(t.m_strSetting_Caption.isEmpty() ? QStringLiteral("Export Setting")
                                                       : t.m_strSetting_Caption);
    m_stTitle.SetTextAlign(fs::DT_LEFT);
    m_stTitle.SetTextColor(0xFFFFFF);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_stExportType.SetTextAlign(fs::DT_LEFT);
    m_stExportType.SetTextColor(0xFFFFFF);
    m_stExportType.SetTextFont(QStringLiteral("Tahoma"), 9, false, false, false);
    for (FRadioButton* r : m_radType)
        fs::setRadioSkin(*r);
    for (FRadioButton* r : m_radFormat)
        fs::setRadioSkin(*r);
    std::vector<FCommonAPI*> skinned{&m_btnClose, &m_stTitle, &m_stExportType};
    skinned.insert(skinned.end(), m_radType.begin(), m_radType.end());
    skinned.insert(skinned.end(), m_radFormat.begin(), m_radFormat.end());
    for (FCommonAPI* c : skinned)
        c->SetParentBkDC(&m_memDC);
    // An empty language text leaves the English caption from the constructor in place.
    if (!t.m_strSetting_ButtonConfirm.isEmpty())
        m_btnConfirm.setText(t.m_strSetting_ButtonConfirm);
    if (!t.m_strWizard_ButtonCancel.isEmpty())
        m_btnCancel.setText(t.m_strWizard_ButtonCancel);

    PlaceCloseButton();

    // Texts, then the values of the settings.
    m_stTitle.SetText(t.m_strExportSetting_Caption);
    m_stExportType.SetText(t.m_strExportSetting_ExportType);
    m_radType[0]->setText(t.m_strExportSetting_Image);
    // Without an earlier export, the folder the choosers open in (the one chosen last, else the
    // library): the save question that follows offers it, never the program's own folder.
    m_rules.Open(m_config.m_settings, fs::chooserStartFolder());
    m_editFolder.setText(m_rules.m_strFolder);
    // Goes through the click handler to set the type and the check marks together, which means
    // that opening the dialog already saves the settings once.
    OnBnClickedExportType(m_rules.m_nType);
    m_config.m_settings.m_strExportSetting_ImageType_ProcessedCheck = m_rules.m_bProcessed
                                                                          ? QStringLiteral("1")
                                                                          : QStringLiteral("0");
    // Each opening stores the first recognition language in m_strExporOcrLanguage, the same
    // setting CDlg_OCRExport reads and writes for its own choice, and then saves everything.
    OnCbnSelchangeOcrLanguage();
    return true;
}

void CDlg_Export::PlaceCloseButton() {
    const QRect client = rect();
    // QRect::right() is the last pixel inside, hence the + 1: in a client area 600 wide, a button
    // 40 wide goes to 599 + 1 - 40 = 560.
    m_btnClose.move(client.right() + 1 - m_btnClose.width(), client.top());
}

// Sets every radio from the rules rather than from the click, so that exactly the radios matching
// m_nType and m_nFormat are checked, even if a radio changed its own state when clicked. The
// format radios disappear when the rules say that the type has no formats.
void CDlg_Export::ShowChecks() {
    for (int i = 0; i < 2; ++i)
        m_radType[static_cast<std::size_t>(i)]->SetCheck(m_rules.m_nType == i);
    for (int i = 0; i < 6; ++i) {
        FRadioButton* r = m_radFormat[static_cast<std::size_t>(i)];
        r->SetCheck(m_rules.m_nFormat == i);
        r->setVisible(m_rules.FormatsShown());
    }
}

void CDlg_Export::OnBnClickedExportType(int index) {
    m_rules.SetType(index, m_config.m_settings);
    ShowChecks();
    SaveSettings();
}

// Unlike a type click, this does not call SaveSettings.
void CDlg_Export::OnBnClickedImageFormat(int index) {
    m_rules.SetFormat(index, m_config.m_settings);
    ShowChecks();
}

void CDlg_Export::OnCbnSelchangeOcrLanguage() {
    m_config.m_settings.m_strExporOcrLanguage = QString::fromLatin1(kFirstOcrLanguage);
    SaveAll();
}

// A folder of nothing but spaces counts as empty and ends the dialog as cancelled, without calling
// a hook. Otherwise the folder is stored as it was typed, with its outer spaces.
void CDlg_Export::OnBnClickedConfirm() {
    m_rules.m_strFolder = m_editFolder.text();
    if (m_rules.m_strFolder.trimmed().isEmpty()) {
        fs::askUser(QStringLiteral("Error"), QStringLiteral("Output dir must not null."), false, 0, this);
        done(fs::IDCANCEL);
        return;
    }
    // Calling an empty std::function throws, so both hooks are tested first.
    if (m_hooks.EnableExportButtons)
        m_hooks.EnableExportButtons();
    // The rules have to reach the settings before SaveAll, or the old choice would be written.
    m_rules.Confirm(m_config.m_settings);
    SaveAll();
    // The dialog is closed before the export starts, so it does not stand in front of what the
    // export shows. StartExport still runs inside this handler, and DoModal returns only after it.
    done(fs::IDOK);
    if (m_hooks.StartExport)
        m_hooks.StartExport();
}

void CDlg_Export::SaveSettings() { m_config.m_settings.Save(); }

void CDlg_Export::SaveAll() { m_config.SaveAll(); }
