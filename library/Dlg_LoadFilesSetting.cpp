/*
 * Lets the operator choose colour mode and flattening in a modal dialog before an import.
 * OnInitDialog fills in texts, background and skins and shows the stored choice. A radio click
 * writes its index into the CAppConfig settings, and ShowChecks then sets the radios from those
 * settings, so the settings and not the widgets hold the state. OK, Cancel and the close button
 * hand the settings to the camera settings panel before the dialog ends; OK runs the confirm hook
 * last.
 */
#include "library/Dlg_LoadFilesSetting.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "platform/WinCompat.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"

#include <QCloseEvent>
#include <QPainter>

namespace {

constexpr int kWidth = 300;  // pixels at 96 dpi
constexpr int kOkWidth = 80;
constexpr int kButtonHeight = 26;

// The radios' template captions, shown when the language has no text for one.
const char* const kClrModeCaptions[] = {"彩色", "灰度", "黑白", "去除背景", "白纸印章"};
const char* const kProcessCaptions[] = {"按双页展平", "按单页展平", "不展平处理"};

// An empty language text counts as absent. The fallbacks hold UTF-8 bytes, so they are converted
// with fromUtf8.
QString textOr(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

}  // namespace

// The labels and radios keep the places set here; OnInitDialog moves the three buttons again once
// the final width is known. The config is held by reference and must outlive the dialog.
CDlg_LoadFilesSetting::CDlg_LoadFilesSetting(QWidget* parent, CAppConfig& config, std::function<void()> onConfirm)
    : CSkinnedDialog(parent, false), m_config(config), m_onConfirm(std::move(onConfirm)) {
    setStyleSheet(fs::plainButtonStyle());
    resize(kWidth, fs::dluY(150));
    m_stTitle.setGeometry(10, 4, 200, 26);
    m_btnClose.setGeometry(0, 0, 40, 25);
    // Two columns, so that the longer captions fit.
    m_stClrMode.setGeometry(20, 38, 260, 18);
    for (int i = 0; i < kClrModes; ++i) {
        auto* r = new FRadioButton(this);  // a child: the dialog deletes it
        // The column is i % 2 and the row i / 2: radio 3 lands at x = 25 + 128 = 153, y = 56 + 20
        // = 76. The third row ends at 116, just above the separator drawn at 120.
        r->setGeometry(25 + (i % 2) * 128, 56 + (i / 2) * 20, 126, 20);
        // The index is captured by value, because i is gone by the time the radio is clicked.
        connect(r, &FRadioButton::clicked, this, [this, i] { OnBnClickedClrMode(i); });
        m_radClrMode[static_cast<std::size_t>(i)] = r;
    }
    m_stProcessType.setGeometry(20, 126, 260, 18);
    for (int i = 0; i < kProcessTypes; ++i) {
        auto* r = new FRadioButton(this);
        // The same grid lower down: radio 2 starts the second row at x = 25, y = 164.
        r->setGeometry(25 + (i % 2) * 128, 144 + (i / 2) * 20, 126, 20);
        connect(r, &FRadioButton::clicked, this, [this, i] { OnBnClickedProcessType(i); });
        m_radProcessType[static_cast<std::size_t>(i)] = r;
    }
    for (QPushButton* b : {&m_btnOk, &m_btnCancel}) {
        // Push buttons in a QDialog are auto-default, which would let Enter press one of them;
        // both flags are turned off.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    for (FStatic* s : {&m_stTitle, &m_stClrMode, &m_stProcessType})
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_btnOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    connect(&m_btnClose, &FButton::clicked, this, [this] { OnBnClickedCancel(); });
}

CDlg_LoadFilesSetting::~CDlg_LoadFilesSetting() = default;

// The opening steps run on each call, so a dialog shown again picks up the current settings and
// texts.
int CDlg_LoadFilesSetting::DoModal() {
    OnInitDialog();
    return exec();
}

bool CDlg_LoadFilesSetting::OnInitDialog() {
    const CLanguageTexts& t = m_config.m_texts;
    // As wide as 300 pixels at the screen's resolution; as high as the template.
    const float ratio = static_cast<float>(logicalDpiX()) / 96.0f;
    // At 120 dpi the ratio is 1.25 and the width 375. This has to come before rect() is read,
    // since the buttons are placed from the final size.
    setFixedSize(static_cast<int>(static_cast<float>(kWidth) * ratio), height());

    // The close button at the top right; OK and Cancel in the bottom band.
    const QRect client = rect();
    // QRect::right() is one less than the true edge: a 40 pixel button in a width of 300 goes to
    // 299 + 1 - 40 = 260.
    m_btnClose.move(client.right() + 1 - m_btnClose.width(), client.top());
    // The row is three button widths with the middle one left empty: at 300 pixels OK starts at 30
    // and Cancel at 190.
    const int x0 = (client.width() - 3 * kOkWidth) / 2;
    const int y = client.bottom() - 24 - kButtonHeight / 2;
    m_btnOk.setGeometry(x0, y, kOkWidth, kButtonHeight);
    m_btnCancel.setGeometry(x0 + 2 * kOkWidth, y, kOkWidth, kButtonHeight);

    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_NoToolBar.png", 1, 33, 1, 31);
    // The separator goes into the same buffer as the background, so it can only be drawn after the
    // background has been built.
    m_memDC.Draw([this](QPainter& p) {
        p.setPen(QPen(QColor(0x8c, 0x8c, 0x8c), 1));
        p.drawLine(15, 120, width() - 16, 120);
    });
    fs::setCloseSkin(m_btnClose);
    m_stTitle.SetText(t.m_strSetting_Caption.isEmpty() ? QStringLiteral("Setting") : t.m_strSetting_Caption);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    for (FStatic* s : {&m_stTitle, &m_stClrMode, &m_stProcessType}) {
        s->SetTextAlign(fs::DT_LEFT);
        s->SetTextColor(0xFFFFFF);
    }
    m_stClrMode.SetTextFont(QStringLiteral("Tahoma"), 9, false, false, false);
    m_stProcessType.SetTextFont(QStringLiteral("Tahoma"), 9, false, false, false);
    m_stClrMode.SetText(t.m_strScanOperator_ClrMode);
    m_stProcessType.SetText(t.m_strScanOperator_ScanMode);
    // The order must match the captions above and the index stored in the setting; a swap would
    // label a radio with another mode.
    const QString clrTexts[] = {t.m_strScanOperator_ClrMode_clr, t.m_strScanOperator_ClrMode_gray,
                                t.m_strScanOperator_ClrMode_bw, t.m_strScanOperator_ClrMode_RemoveBG,
                                t.m_strScanOperator_ClrMode_WhitePaperSeal};
    for (int i = 0; i < kClrModes; ++i)
        m_radClrMode[static_cast<std::size_t>(i)]->setText(textOr(clrTexts[i], kClrModeCaptions[i]));
    const QString processTexts[] = {t.m_strScanOperator_DoublePage, t.m_strScanOperator_SinglePage,
                                    t.m_strScanOperator_KeepSrc};
    for (int i = 0; i < kProcessTypes; ++i)
        m_radProcessType[static_cast<std::size_t>(i)]->setText(textOr(processTexts[i], kProcessCaptions[i]));
    m_btnOk.setText(textOr(t.m_strSetting_Load, "OK"));
    m_btnCancel.setText(textOr(t.m_strWizard_ButtonCancel, "Cancel"));

    std::vector<FCommonAPI*> skinned{&m_btnClose, &m_stTitle, &m_stClrMode, &m_stProcessType};
    for (FRadioButton* r : m_radClrMode) {
        fs::setRadioSkin(*r);
        skinned.push_back(r);
    }
    for (FRadioButton* r : m_radProcessType) {
        fs::setRadioSkin(*r);
        skinned.push_back(r);
    }
    for (FCommonAPI* c : skinned)
        c->SetParentBkDC(&m_memDC);

    ShowChecks();
    // An import never deskews or crops.
    CSettingValues& s = m_config.m_settings;
    // Written on opening, so both stay at 0 even when the dialog is cancelled.
    s.m_strCameraSetting_DeskewCrop = QStringLiteral("0");
    s.m_strCameraSetting_MultiDeskewCrop = QStringLiteral("0");
    return true;
}

// Compares each index with the stored number, so at most one radio of a group is checked; a number
// outside the range leaves the group with none.
void CDlg_LoadFilesSetting::ShowChecks() {
    const CSettingValues& s = m_config.m_settings;
    const int mode = fs::decimalValue(s.m_strCameraSetting_ClrMode);
    for (int i = 0; i < kClrModes; ++i)
        m_radClrMode[static_cast<std::size_t>(i)]->SetCheck(i == mode);
    const int type = fs::decimalValue(s.m_strCameraSetting_ImageProcessType);
    for (int i = 0; i < kProcessTypes; ++i)
        m_radProcessType[static_cast<std::size_t>(i)]->SetCheck(i == type);
}

void CDlg_LoadFilesSetting::OnBnClickedClrMode(int index) {
    if (index < 0 || index >= kClrModes)
        return;
    m_config.m_settings.m_strCameraSetting_ClrMode = QString::asprintf("%d", index);
    ShowChecks();
}

void CDlg_LoadFilesSetting::OnBnClickedProcessType(int index) {
    if (index < 0 || index >= kProcessTypes)
        return;
    CSettingValues& s = m_config.m_settings;
    s.m_strCameraSetting_ImageProcessType = QString::asprintf("%d", index);
    // The last type keeps the page as it is, so choosing index 2 also clears both deskew settings.
    if (index == kProcessTypes - 1) {
        s.m_strCameraSetting_DeskewCrop = QStringLiteral("0");
        s.m_strCameraSetting_MultiDeskewCrop = QStringLiteral("0");
    }
    ShowChecks();
}

void CDlg_LoadFilesSetting::ReloadCaptureSettings() {
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgCameraSetting.LoadSettings(m_config.m_settings);
}

// The hook runs after done() but still inside the click handler, so exec() in DoModal returns only
// after the hook has finished. An empty hook is skipped.
void CDlg_LoadFilesSetting::OnBnClickedOk() {
    ReloadCaptureSettings();
    done(fs::IDOK);
    if (m_onConfirm)
        m_onConfirm();
}

// Radio clicks have already written their settings and are not undone here; the panel takes them
// over as they stand.
void CDlg_LoadFilesSetting::OnBnClickedCancel() {
    ReloadCaptureSettings();
    done(fs::IDCANCEL);
}

void CDlg_LoadFilesSetting::closeEvent(QCloseEvent* e) {
    // The window manager's close takes the settings again and leaves the dialog open.
    ReloadCaptureSettings();
    // An ignored close event keeps the window from being hidden, so the dialog ends only through
    // done().
    e->ignore();
}
