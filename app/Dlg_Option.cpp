// CDlg_Option: layout, texts, the settings-bound controls and the closing.

#include "app/Dlg_Option.h"

#include "app/DialogTexts.h"
#include "app/MainWnd.h"
#include "app/OptionRules.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"
#include "capture/Dlg_StartVideo.h"
#include "config/AppConfig.h"
#include "config/LanguageTexts.h"
#include "output/ExportNaming.h"
#include "platform/WinCompat.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <tuple>

namespace {

// The groups of the dialog as dialog units (x, y, width, height); captions sit on their top line.
struct Group {
    // Kept in dialog units with QRect as a plain holder; DrawBackground converts to pixels through
    // dluRect.
    QRect rect;
    // A pointer to member lets the table be built without a dialog; DrawBackground applies it to
    // itself.
    FStatic CDlg_Option::*caption;
};

// Set on the dialog, so it reaches its child widgets. The focus rule changes just the border,
// which leaves a read-only field its greyer background. The slider handle's margin of -6px lets it
// stand out of the 4px groove above and below, 16px in all.
const QString kFieldStyle = QStringLiteral(
    "QLineEdit, QComboBox { color: #ffffff; background-color: #3a3a3a; border: 1px solid #707070;"
    " border-radius: 2px; padding: 1px 4px; selection-background-color: #2f7dc8; }"
    "QLineEdit:focus, QComboBox:focus { border-color: #3cc86a; }"
    "QLineEdit:read-only { color: #d0d0d0; background-color: #4a4a4a; }"
    "QComboBox:disabled { color: #8a8a8a; background-color: #4e4e4e; }"
    "QComboBox QAbstractItemView { color: #ffffff; background-color: #3a3a3a;"
    " selection-background-color: #2f7dc8; }"
    "QSlider::groove:horizontal { height: 4px; background: #8c8c8c; }"
    "QSlider::handle:horizontal { width: 10px; margin: -6px 0; background: #e0e0e0;"
    " border-radius: 3px; }"
    "QSlider::handle:horizontal:disabled { background: #8a8a8a; }");

// The support group's two fixed lines.
const QString kSupportLine1 = QStringLiteral("Folioscribe");
// ApplyLanguage sets this line from the constant, so it stays English in whatever language is
// chosen.
const QString kSupportLine2 =
    QStringLiteral("Manuals, questions and answers and the feedback form: the help menu of the "
                   "main window.");

constexpr fs::COLORREF kWhite = fs::RGB(255, 255, 255);
constexpr fs::COLORREF kRed = fs::RGB(255, 0, 0);

}  // namespace

// Builds what does not depend on the settings: sizes, styles, validators and connections. Texts
// and values come with OnInitDialog. The handlers look up the main window's configuration when
// they run, so the dialog can be built before or without one.
CDlg_Option::CDlg_Option(QWidget* parent) : CSkinnedDialog(parent, true) {
    setFixedSize(fs::dluX(536), fs::dluY(307));
    setStyleSheet(fs::plainButtonStyle() + kFieldStyle);
    // Read-only also selects the QLineEdit:read-only colours of kFieldStyle.
    m_editOutputDir.setReadOnly(true);
    // Digits only: letters and signs never reach the number edits.
    for (auto [edit, digits] : {std::pair{&m_editDpiX, 4}, std::pair{&m_editDpiY, 4},
                                std::pair{&m_editDeskVal, 3}}) {
        // With 4 digits the pattern becomes [0-9]{0,4}, so an empty field is accepted while
        // typing. The pattern limits the length, not the value, so the range is checked separately
        // in OnDpiFocusLost and OnEnChangeDeskVal. The edit owns its validator.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
        edit->installEventFilter(this);
    }
    m_editDpiX.setToolTip(QStringLiteral("%1~%2").arg(fs::option::kMinDpi).arg(fs::option::kMaxDpi));
    m_editDpiY.setToolTip(m_editDpiX.toolTip());
    // Push buttons in a QDialog are auto-default, so Enter in an edit could otherwise press one of
    // them.
    for (QPushButton* b : {&m_btnOutputDir, &m_btnVideo, &m_btnDevProperty}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_btnOutputDir.setText(QStringLiteral("..."));
    // The button is just 18 dialog units wide; padding from the general style would leave little
    // room for the dots.
    m_btnOutputDir.setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    m_stExposureValue.SetText(QStringLiteral("0"));
    m_stFocusValue.SetText(QStringLiteral("0"));
    for (QComboBox* c : {&m_comboLanguage, &m_comboResolution})
        c->setMaxVisibleItems(12);
    Layout();

    // There is no cancel: most handlers below change the live settings as the user works, and
    // closing writes them to the file.
    connect(&m_btnClose, &FButton::clicked, this, [this] { SaveAndClose(); });
    connect(&m_btnVideo, &QPushButton::clicked, this, [this] {
        CDlg_StartVideo video(this);
        video.DoModal();
    });
    // activated comes from a user's choice alone, so filling the lists in OnInitDialog does not
    // count as one.
    connect(&m_comboLanguage, &QComboBox::activated, this, [this] { OnSelchangeComboLan(); });
    connect(&m_comboResolution, &QComboBox::activated, this,
            [this] { OnSelchangeComboResolution(); });
    connect(&m_btnOutputDir, &QPushButton::clicked, this, [this] { OnBnClickedOutputDir(); });
    connect(&m_btnDevProperty, &QPushButton::clicked, this, [this] { OnBnClickedDevProperty(); });
    // textChanged also fires for setText, so the edit handlers test m_bInitDone before they store
    // anything.
    connect(&m_editDpiX, &QLineEdit::textChanged, this, [this] { OnEnChangeDpi(); });
    connect(&m_editDpiY, &QLineEdit::textChanged, this, [this] { OnEnChangeDpi(); });
    connect(&m_editPrefix, &QLineEdit::textChanged, this, [this] { OnEnChangePrefix(); });
    connect(&m_editDeskVal, &QLineEdit::textChanged, this, [this] { OnEnChangeDeskVal(); });
    connect(&m_sliderExposure, &QSlider::valueChanged, this,
            [this](int v) { OnExposureSliderMoved(v); });
    connect(&m_sliderFocus, &QSlider::valueChanged, this, [this](int v) { OnFocusSliderMoved(v); });
    connect(&m_chkAutoExposure, &FButtonBase::clicked, this, [this] { OnBnClickedAutoExposure(); });
    connect(&m_chkAutoFocus, &FButtonBase::clicked, this, [this] { OnBnClickedAutoFocus(); });
    connect(&m_chkSaveLeft, &FButtonBase::clicked, this, [this] { OnBnClickedSavePage(true); });
    connect(&m_chkSaveRight, &FButtonBase::clicked, this, [this] { OnBnClickedSavePage(false); });

    // Radio groups: a click writes the group's value at once.
    const auto wire = [this](std::vector<FRadioButton*> group, const std::vector<int>& values,
                             QString CSettingValues::*setting) {
        // The lambda keeps its own copies of the group and the values, because the parameters are
        // gone when a click comes. The setting is a pointer to member, resolved against the
        // configuration at the time of the click.
        for (int i = 0; i < static_cast<int>(group.size()); ++i)
            connect(group[static_cast<size_t>(i)], &FButtonBase::clicked, this,
                    [this, group, values, i, setting] {
                        if (CAppConfig* config = Config())
                            OnRadioClicked(group, values, i, config->m_settings.*setting);
                    });
    };
    wire(PageOrderRadios(), fs::option::PageOrderValues(), &CSettingValues::m_strImageXuLie);
    wire(ImageQualityRadios(), fs::option::ImageQualityValues(), &CSettingValues::m_strImageQuality);
    wire(PdfQualityRadios(), fs::option::PdfQualityValues(), &CSettingValues::m_strPDFQuality);

    // The flattening boxes write their setting at once.
    connect(&m_chkRemoveFinger, &FButtonBase::clicked, this, [this] {
        if (CAppConfig* config = Config())
            config->SetRemoveFinger(m_chkRemoveFinger.GetCheck());
    });
    const std::pair<FCheckBox*, QString CSettingValues::*> flags[] = {
        {&m_chkRemoveEdge, &CSettingValues::m_strRemoveEdge},
        {&m_chkBlankPage, &CSettingValues::m_strBlankPaperCheck},
        {&m_chkColorPicture, &CSettingValues::m_strColorPicture},
    };
    // Structured bindings are copied into named captures, so each connection keeps its own box and
    // setting after the loop has ended.
    for (const auto& [box, setting] : flags) {
        connect(box, &FButtonBase::clicked, this, [this, box = box, setting = setting] {
            CAppConfig* config = Config();
            if (!config)
                return;
            // Flags are stored as the decimal texts of 1 and 0. The colour box also saves the file
            // right away; the other two wait for SaveAndClose.
            config->m_settings.*setting = fs::decimalText(box->GetCheck() ? 1 : 0);
            if (box == &m_chkColorPicture)
                config->m_settings.Save();
        });
    }
}

CDlg_Option::~CDlg_Option() = default;

// Null while no main window runs, which callers must check. Otherwise this is the program's live
// configuration, not a copy: changes made through it take effect without waiting for the dialog to
// close.
CAppConfig* CDlg_Option::Config() const {
    CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_config : nullptr;
}

// The line is dropped when there is no main window to hold the log.
void CDlg_Option::LogLine(const QString& line) const {
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_log.Log(line);
}

// The controls are filled before exec() shows the dialog, so the user does not see them empty.
int CDlg_Option::DoModal() {
    OnInitDialog();
    return exec();
}

// The order here must match the order of the group's value list: InitRadios and OnRadioClicked
// link button and value by index alone. The same holds for the two quality groups.
std::vector<FRadioButton*> CDlg_Option::PageOrderRadios() {
    return {&m_radioLeftFirst, &m_radioRightFirst};
}

std::vector<FRadioButton*> CDlg_Option::ImageQualityRadios() {
    return {&m_radioImageHigh, &m_radioImageMid, &m_radioImageLow};
}

std::vector<FRadioButton*> CDlg_Option::PdfQualityRadios() {
    return {&m_radioPdfHigh, &m_radioPdfMid, &m_radioPdfLow};
}

// The labels that ApplyLanguage gives their common colour, font, alignment and background. A label
// left out of this list gets none of these; the title is left out because it has a larger font of
// its own.
std::vector<FStatic*> CDlg_Option::Labels() {
    return {&m_stLanguage,   &m_stResolution,   &m_stDpi,          &m_stDpiX,
            &m_stDpiY,       &m_stPageOrder,    &m_stPageOrderNote, &m_stImageQuality,
            &m_stPrefix,     &m_stPrefixSample, &m_stOutputDir,    &m_stVideo,
            &m_stFlat,       &m_stRemoveFinger, &m_stColorPicture, &m_stRemoveEdge,
            &m_stBlankPage,  &m_stSaveLeft,     &m_stSaveRight,    &m_stPdfQuality,
            &m_stCamera,     &m_stCameraStatus, &m_stAuto,         &m_stExposure,
            &m_stExposureValue, &m_stFocus,     &m_stFocusValue,   &m_stDeskVal,
            &m_stDeskValRange, &m_stSupport,    &m_stSupport1,     &m_stSupport2};
}

// Holds the group's caption too, whose hidden state decides in DrawBackground whether the camera
// frame is drawn.
std::vector<QWidget*> CDlg_Option::CameraControls() {
    return {&m_stCameraStatus, &m_sliderExposure, &m_sliderFocus,    &m_chkAutoExposure,
            &m_chkAutoFocus,   &m_stAuto,         &m_stExposure,     &m_stFocus,
            &m_stExposureValue, &m_stFocusValue,  &m_stCamera,       &m_btnDevProperty};
}

// Places the controls in the same dialog units as the frames in Groups(), so moving a group means
// changing both. The captions are missing here because DrawBackground measures and places them;
// the close button gets its place in ApplyLanguage.
void CDlg_Option::Layout() {
    using fs::dluRect;
    m_stTitle.setGeometry(dluRect(9, 0, 160, 17));
    // Left column.
    m_comboLanguage.setGeometry(dluRect(43, 38, 87, 12));
    m_comboResolution.setGeometry(dluRect(43, 67, 87, 12));
    m_stDpiX.setGeometry(dluRect(20, 99, 45, 12));
    m_editDpiX.setGeometry(dluRect(67, 99, 61, 12));
    m_stDpiY.setGeometry(dluRect(20, 114, 45, 12));
    m_editDpiY.setGeometry(dluRect(67, 114, 61, 12));
    m_radioLeftFirst.setGeometry(dluRect(22, 142, 146, 14));
    m_radioRightFirst.setGeometry(dluRect(22, 157, 146, 14));
    m_stPageOrderNote.setGeometry(dluRect(22, 172, 146, 22));
    m_radioImageHigh.setGeometry(dluRect(17, 206, 51, 14));
    m_radioImageMid.setGeometry(dluRect(68, 206, 51, 14));
    m_radioImageLow.setGeometry(dluRect(119, 206, 51, 14));
    m_editPrefix.setGeometry(dluRect(18, 236, 93, 12));
    m_stPrefixSample.setGeometry(dluRect(113, 236, 55, 12));
    // Library folder across the two columns.
    m_stOutputDir.setGeometry(dluRect(17, 264, 73, 12));
    m_editOutputDir.setGeometry(dluRect(92, 264, 252, 12));
    m_btnOutputDir.setGeometry(dluRect(349, 263, 18, 14));
    // Middle column.
    m_btnVideo.setGeometry(dluRect(228, 38, 87, 14));
    // The flattening options one under the other: their texts are long in some languages.
    FCheckBox* flatBoxes[6] = {&m_chkRemoveFinger, &m_chkColorPicture, &m_chkRemoveEdge,
                               &m_chkBlankPage,    &m_chkSaveLeft,     &m_chkSaveRight};
    // Runs parallel to the box array: the same index must name a box and its own label.
    FStatic* flatLabels[6] = {&m_stRemoveFinger, &m_stColorPicture, &m_stRemoveEdge,
                              &m_stBlankPage,    &m_stSaveLeft,     &m_stSaveRight};
    for (int i = 0; i < 6; ++i) {
        // Rows are 13 units apart: the first is at 68 and the sixth at 133, ending at 145, inside
        // the flattening frame that reaches to 152.
        const int y = 68 + i * 13;
        flatBoxes[i]->setGeometry(dluRect(192, y, 10, 12));
        flatLabels[i]->setGeometry(dluRect(204, y, 160, 12));
    }
    m_radioPdfHigh.setGeometry(dluRect(195, 163, 55, 14));
    m_radioPdfMid.setGeometry(dluRect(252, 163, 55, 14));
    m_radioPdfLow.setGeometry(dluRect(309, 163, 55, 14));
    // Lies across the two slider rows, which take y 197 to 227, so showing both at once would make
    // them overlap.
    m_stCameraStatus.setGeometry(dluRect(190, 205, 173, 14));
    m_stAuto.setGeometry(dluRect(300, 187, 63, 9));
    m_stExposure.setGeometry(dluRect(189, 197, 45, 14));
    m_sliderExposure.setGeometry(dluRect(235, 197, 87, 14));
    m_stExposureValue.setGeometry(dluRect(323, 197, 22, 14));
    m_chkAutoExposure.setGeometry(dluRect(350, 198, 10, 12));
    m_stFocus.setGeometry(dluRect(189, 213, 45, 14));
    m_sliderFocus.setGeometry(dluRect(235, 213, 87, 14));
    m_stFocusValue.setGeometry(dluRect(323, 213, 22, 14));
    m_chkAutoFocus.setGeometry(dluRect(350, 214, 10, 12));
    m_btnDevProperty.setGeometry(dluRect(232, 233, 93, 14));
    // Right column.
    m_editDeskVal.setGeometry(dluRect(395, 39, 62, 12));
    m_stDeskValRange.setGeometry(dluRect(460, 39, 40, 12));
    m_stSupport1.setGeometry(dluRect(388, 74, 132, 14));
    m_stSupport2.setGeometry(dluRect(388, 90, 132, 60));
}

namespace {

// The frames of the groups and their captions (null: a group without a caption on its line).
std::vector<Group> Groups(bool withCamera) {
    // Stacked groups leave a unit or less between them: the first ends at 55 and the next begins
    // at 56. The visible distance comes from the inset DrawBackground applies.
    std::vector<Group> g = {
        {QRect(14, 27, 160, 28), &CDlg_Option::m_stLanguage},
        {QRect(14, 56, 160, 28), &CDlg_Option::m_stResolution},
        {QRect(14, 85, 160, 46), &CDlg_Option::m_stDpi},
        {QRect(14, 131, 160, 64), &CDlg_Option::m_stPageOrder},
        {QRect(14, 195, 160, 28), &CDlg_Option::m_stImageQuality},
        {QRect(14, 224, 160, 28), &CDlg_Option::m_stPrefix},
        {QRect(13, 255, 356, 28), nullptr},
        {QRect(185, 27, 183, 28), &CDlg_Option::m_stVideo},
        {QRect(185, 56, 183, 96), &CDlg_Option::m_stFlat},
        {QRect(185, 152, 183, 27), &CDlg_Option::m_stPdfQuality},
        {QRect(380, 27, 146, 28), &CDlg_Option::m_stDeskVal},
        {QRect(380, 61, 146, 192), &CDlg_Option::m_stSupport},
    };
    // Without the camera group its corner stays bare, instead of showing an empty frame.
    if (withCamera)
        g.push_back({QRect(185, 180, 183, 72), &CDlg_Option::m_stCamera});
    return g;
}

}  // namespace

// Draws the skin first and the frames over it into m_memDC, and moves the captions onto their
// frames on the way. It reads the caption texts and the camera group's visibility, so it has to
// run again after either changes.
void CDlg_Option::DrawBackground() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, 33, 1, 31);
    // isHidden rather than isVisible, because children of a dialog that has not been shown yet are
    // not visible, and the first drawing happens before exec().
    const bool withCamera = !m_stCamera.isHidden();
    // The same face and size as ApplyLanguage gives the labels; with another font the gap in the
    // frame would not fit the caption.
    const QFontMetrics metrics(fs::makeFont(QStringLiteral("tahoma"), 9, fs::FW_NORMAL, false,
                                            false, this));
    m_memDC.Draw([&](QPainter& dc) {
        // Keeps the straight one-pixel frame lines sharp.
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(QColor(110, 110, 110));
        // In dialog units the first group spans y 27 to 55 and its frame about 32 to 54; the next
        // frame starts at 61, which leaves room for the caption on its top line.
        for (const Group& g : Groups(withCamera)) {
            // The frame a little inside the group's rectangle, so that neighbours stay apart;
            // the caption sits on the top line, which is left open behind it.
            const QRect r = fs::dluRect(g.rect.x(), g.rect.y(), g.rect.width(), g.rect.height())
                                .adjusted(0, fs::dluY(5), -1, -fs::dluY(1));
            // A group without a caption needs no gap, so its frame is a plain rectangle.
            if (!g.caption) {
                dc.drawRect(r);
                continue;
            }
            FStatic& caption = this->*g.caption;
            const int textWidth = metrics.horizontalAdvance(caption.m_strLabel) + 12;
            // The cap leaves 8 pixels of line at either end. In a frame 240 wide, a text measuring
            // 250 asks for 262 and gets 224, so the gap runs from 8 to 232.
            const int captionWidth = std::min(textWidth, r.width() - 16);
            // Centres the caption on the line: with a text height of 14 it starts 8 pixels above
            // the line and is 16 high.
            caption.setGeometry(r.left() + 8, r.top() - metrics.height() / 2 - 1, captionWidth,
                                metrics.height() + 2);
            const int gapLeft = r.left() + 8;
            const int gapRight = gapLeft + captionWidth;
            // The top line is drawn in two pieces around the caption, the other three sides whole.
            dc.drawLine(r.left(), r.top(), gapLeft, r.top());
            dc.drawLine(gapRight, r.top(), r.right(), r.top());
            dc.drawLine(r.left(), r.top(), r.left(), r.bottom());
            dc.drawLine(r.right(), r.top(), r.right(), r.bottom());
            dc.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
    });
    update();
}

// Fills the dialog from the settings in force, or from default settings when there is no main
// window. The change handlers for the edits are held off until the values are in.
bool CDlg_Option::OnInitDialog() {
    // Needed because s below refers to the live settings. Setting the X resolution would run
    // OnEnChangeDpi, which stores both fields; on a first run the Y field is still empty and would
    // wipe its setting before it is read.
    m_bInitDone = false;
    g_bScanFromPreview = 0;
    FillLanguageList();
    ApplyLanguage();
    InitRadios();
    CAppConfig* config = Config();
    const CSettingValues defaults;
    const CSettingValues& s = config ? config->m_settings : defaults;
    // The native separators are for display; the setting itself is not changed here.
    m_editOutputDir.setText(QDir::toNativeSeparators(s.m_strOutputDir));
    m_editDeskVal.setText(s.m_strDeskVal);
    SetChecksFromSettings();
    InitCameraControls();
    FillResolutionList();
    m_editDpiX.setText(s.m_strDPIX);
    m_editDpiY.setText(s.m_strDPIY);
    m_editPrefix.setText(s.m_strImageNamePrefix);
    // From here on a change in an edit is taken as the user's and stored.
    m_bInitDone = true;
    for (FStatic* support : {&m_stSupport, &m_stSupport1, &m_stSupport2})
        support->show();
    m_editDpiX.setEnabled(true);
    m_editDpiY.setEnabled(true);
    // Starts the focus on the close button, away from the resolution edits, whose loss of focus
    // triggers a check.
    m_btnClose.setFocus();
    return true;
}

// Sets the texts, the labels' look and the skins of title and close button, then redraws the
// background. The values in the edits and the boxes are left alone.
void CDlg_Option::ApplyLanguage() {
    const CLanguageTexts& t = fs::mainWindowTexts();
    fs::setCloseSkin(m_btnClose);
    // Pixels, measured from the right edge: the button fills the last 40 of the title line.
    m_btnClose.setGeometry(width() - 40, 0, 40, 25);
    m_btnClose.SetParentBkDC(&m_memDC);

    m_stTitle.SetText(t.m_strSetting_Caption.isEmpty() ? QStringLiteral("Setting")
                                                       : t.m_strSetting_Caption);
    m_stTitle.SetTextAlign(fs::DT_LEFT);
    m_stTitle.SetTextColor(kWhite);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 15, false, false, false);
    m_stTitle.SetParentBkDC(&m_memDC);

    // The camera status, the file name sample, the value range and the support lines are fixed;
    // the rest follow the language.
    const std::pair<FStatic*, QString> texts[] = {
        {&m_stLanguage, t.m_strSetting_LabelLanguage},
        {&m_stOutputDir, t.m_strSetting_LabelOutputDir},
        {&m_stFlat, t.m_strSetting_LabelFlat},
        {&m_stRemoveFinger, t.m_strSetting_LabelRemoveFinger},
        {&m_stRemoveEdge, t.m_strSetting_LabelRemoveEdge},
        {&m_stBlankPage, t.m_strSetting_AutoRemoveBlankPaper},
        {&m_stDeskVal, t.m_strSetting_DeskValTitle},
        {&m_stSaveLeft, t.m_strMainDialog_SaveLeftPage},
        {&m_stSaveRight, t.m_strMainDialog_SaveRightPage},
        {&m_stColorPicture, t.m_strMainDialog_ColorPicture},
        {&m_stCamera, t.m_strCameraSetting_Camera},
        {&m_stAuto, t.m_strCameraSetting_Auto},
        {&m_stExposure, t.m_strCameraSetting_Exposure},
        {&m_stFocus, t.m_strCameraSetting_Focus},
        {&m_stDpi, t.m_strSetting_DPISetting},
        {&m_stDpiX, t.m_strSetting_XDPI},
        {&m_stDpiY, t.m_strSetting_YDPI},
        {&m_stPrefix, t.m_strSetting_ImageNamePrefix},
        {&m_stResolution, t.m_strSetting_Resolution},
        {&m_stPageOrder, t.m_strSetting_Lbl_XuLie},
        {&m_stPageOrderNote, t.m_strSetting_Lbl_XuLieShuoMing},
        {&m_stImageQuality, t.m_strSetting_Lbl_ImageQuality},
        {&m_stPdfQuality, t.m_strSetting_Lbl_PDFQuality},
        {&m_stVideo, t.m_strSetting_Lbl_RecordSetting},
        {&m_stSupport, t.m_strSetting_TecSupport},
        {&m_stCameraStatus, QStringLiteral("No camera detected")},
        {&m_stPrefixSample, QStringLiteral("0001.jpg")},
        {&m_stDeskValRange, QStringLiteral("0~100")},
        {&m_stSupport1, kSupportLine1},
        {&m_stSupport2, kSupportLine2},
    };
    for (const auto& [label, text] : texts)
        label->SetText(text);
    // Gives the labels one common look, with the camera status in red; the exceptions in alignment
    // follow below.
    for (FStatic* label : Labels()) {
        label->SetTextColor(label == &m_stCameraStatus ? kRed : kWhite);
        label->SetTextFont(QStringLiteral("tahoma"), 9, false, false, false);
        label->SetTextAlign(fs::DT_LEFT | fs::DT_VCENTER);
        label->SetParentBkDC(&m_memDC);
        // Presses on a label drag the dialog like its background.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Has to come after the loop above, which sets each of these labels to the left.
    for (FStatic* centred : {&m_stLanguage, &m_stOutputDir, &m_stFlat, &m_stCamera,
                             &m_stExposure, &m_stFocus, &m_stExposureValue, &m_stFocusValue,
                             &m_stCameraStatus, &m_stDeskVal})
        centred->SetTextAlign(fs::DT_CENTER | fs::DT_VCENTER);
    m_stAuto.SetTextAlign(fs::DT_RIGHT | fs::DT_VCENTER);
    // The note and the second support line have boxes 22 and 60 units high, made for text that
    // wraps.
    m_stPageOrderNote.SetMultiLine();
    m_stSupport2.SetMultiLine();

    m_btnDevProperty.setText(t.m_strCameraSetting_CapDetailSetting);
    m_btnVideo.setText(t.m_strSetting_Caption);
    const std::pair<FRadioButton*, QString> radios[] = {
        {&m_radioLeftFirst, t.m_strSetting_ZX},
        {&m_radioRightFirst, t.m_strSetting_NX},
        {&m_radioImageHigh, t.m_strSetting_ImageQualityHigh},
        {&m_radioImageMid, t.m_strSetting_ImageQualityMid},
        {&m_radioImageLow, t.m_strSetting_ImageQualityLow},
        {&m_radioPdfHigh, t.m_strSetting_PDFQualityHigh},
        {&m_radioPdfMid, t.m_strSetting_PDFQualityMid},
        {&m_radioPdfLow, t.m_strSetting_PDFQualityLow},
    };
    for (const auto& [radio, text] : radios)
        radio->setText(text);
    // The captions on the frames are measured: the background follows the texts.
    DrawBackground();
    // Children that paint themselves on m_memDC would otherwise keep showing the former
    // background.
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

// Ticks in each group the button whose index RadioIndexFor finds for the stored setting and clears
// the others, so at most one is ticked. It writes nothing back to the settings.
void CDlg_Option::InitRadios() {
    CAppConfig* config = Config();
    const CSettingValues defaults;
    const CSettingValues& s = config ? config->m_settings : defaults;
    const std::tuple<std::vector<FRadioButton*>, const std::vector<int>&, QString> groups[] = {
        {PageOrderRadios(), fs::option::PageOrderValues(), s.m_strImageXuLie},
        {ImageQualityRadios(), fs::option::ImageQualityValues(), s.m_strImageQuality},
        {PdfQualityRadios(), fs::option::PdfQualityValues(), s.m_strPDFQuality},
    };
    for (const auto& [radios, values, setting] : groups) {
        const int checked = fs::option::RadioIndexFor(values, setting);
        for (int i = 0; i < static_cast<int>(radios.size()); ++i) {
            FRadioButton* radio = radios[static_cast<size_t>(i)];
            fs::setRadioSkin(*radio);
            radio->SetParentBkDC(&m_memDC);
            radio->SetCheck(i == checked);
        }
    }
}

// The finger box is ticked for exactly 1, the others for anything above 0: a stored value of 2
// would leave the finger box clear but tick its neighbours.
void CDlg_Option::SetChecksFromSettings() {
    CAppConfig* config = Config();
    const CSettingValues defaults;
    const CSettingValues& s = config ? config->m_settings : defaults;
    const std::pair<FCheckBox*, bool> boxes[] = {
        {&m_chkRemoveFinger, fs::decimalValue(s.m_strRemoveFinger) == 1},
        {&m_chkRemoveEdge, fs::decimalValue(s.m_strRemoveEdge) > 0},
        {&m_chkBlankPage, fs::decimalValue(s.m_strBlankPaperCheck) > 0},
        {&m_chkColorPicture, fs::decimalValue(s.m_strColorPicture) > 0},
        {&m_chkSaveLeft, fs::decimalValue(s.m_strSaveLeftPage) > 0},
        {&m_chkSaveRight, fs::decimalValue(s.m_strSaveRightPage) > 0},
    };
    for (const auto& [box, checked] : boxes) {
        fs::setCheckBoxSkin(*box);
        box->SetParentBkDC(&m_memDC);
        box->SetCheck(checked);
    }
    // These two get just their skin and background here, as their state is not among the settings
    // read above.
    for (FCheckBox* box : {&m_chkAutoExposure, &m_chkAutoFocus}) {
        fs::setCheckBoxSkin(*box);
        box->SetParentBkDC(&m_memDC);
    }
}

// Makes the clicked button the single ticked one and stores its value as decimal text. With values
// 1 and 2, index 1 stores "2". The index must lie inside both lists. The file is not written until
// the dialog closes.
void CDlg_Option::OnRadioClicked(std::vector<FRadioButton*> group, const std::vector<int>& values,
                                 int index, QString& setting) {
    for (int i = 0; i < static_cast<int>(group.size()); ++i)
        group[static_cast<size_t>(i)]->SetCheck(i == index);
    setting = fs::decimalText(values[static_cast<size_t>(index)]);
}

// Stores both fields whichever one changed. Half-typed numbers are stored too, such as "3" on the
// way to "300"; the check waits for the focus to leave, so that it does not interrupt typing.
void CDlg_Option::OnEnChangeDpi() {
    CAppConfig* config = Config();
    if (!m_bInitDone || !config)
        return;
    config->m_settings.m_strDPIX = m_editDpiX.text().trimmed();
    config->m_settings.m_strDPIY = m_editDpiY.text().trimmed();
}

// An acceptable value lets the focus go. Otherwise the corrected text goes in and the field takes
// the focus back with the text selected, so the user sees the change and can type over it.
void CDlg_Option::OnDpiFocusLost(QLineEdit& edit) {
    const std::optional<QString> corrected = fs::option::DpiCorrection(edit.text());
    if (!corrected)
        return;
    // The text change stores the corrected value.
    edit.setText(*corrected);
    // Selecting comes after setText, which would clear the selection.
    edit.setFocus();
    edit.selectAll();
}

// The edit keeps what the user typed, while the settings and the file list get the cleaned prefix.
// The list is redrawn on each change, so its names follow the typing.
void CDlg_Option::OnEnChangePrefix() {
    CVorlenDlg* main = fs::mainWnd();
    if (!m_bInitDone || !main)
        return;
    // What is stored is what a file name can carry: no path separators, no "..".
    const QString prefix = fs::exportNamePrefix(m_editPrefix.text().trimmed());
    main->m_config.m_settings.m_strImageNamePrefix = prefix;
    main->m_dlgFileList.m_lbFileList.SetImageNamePrefix(prefix);
    main->m_dlgFileList.RedrawList();
}

void CDlg_Option::OnEnChangeDeskVal() {
    CAppConfig* config = Config();
    if (!m_bInitDone || !config)
        return;
    // By the time setText returns, the nested call has stored the corrected value, so the outer
    // one leaves. This relies on a corrected text needing no further correction; otherwise the
    // calls would not end.
    if (const std::optional<QString> corrected = fs::option::DeskValCorrection(m_editDeskVal.text())) {
        m_editDeskVal.setText(*corrected);  // comes back here with the value inside the range
        return;
    }
    config->m_settings.m_strDeskVal = m_editDeskVal.text().trimmed();
}

// The references pick the clicked side and the other one once, so a single path serves both boxes.
// MustKeepOtherPage sees the new state of the clicked box and the stored setting of the other, and
// can force the other page on.
void CDlg_Option::OnBnClickedSavePage(bool bLeft) {
    CAppConfig* config = Config();
    if (!config)
        return;
    CSettingValues& s = config->m_settings;
    FCheckBox& clicked = bLeft ? m_chkSaveLeft : m_chkSaveRight;
    FCheckBox& other = bLeft ? m_chkSaveRight : m_chkSaveLeft;
    QString& own = bLeft ? s.m_strSaveLeftPage : s.m_strSaveRightPage;
    QString& otherSetting = bLeft ? s.m_strSaveRightPage : s.m_strSaveLeftPage;
    own = fs::decimalText(clicked.GetCheck() ? 1 : 0);
    if (fs::option::MustKeepOtherPage(clicked.GetCheck(), otherSetting)) {
        other.SetCheck(true);
        otherSetting = QStringLiteral("1");
    }
    // Written to the file at once, after both settings are final, so a forced change is saved
    // together with the click that caused it.
    s.Save();
}

// Checks a resolution field when it loses the focus, and not while OnInitDialog is filling the
// form. The event is passed on, so the edit still does its own focus handling.
bool CDlg_Option::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut && m_bInitDone) {
        if (watched == &m_editDpiX)
            OnDpiFocusLost(m_editDpiX);
        else if (watched == &m_editDpiY)
            OnDpiFocusLost(m_editDpiY);
    }
    return CSkinnedDialog::eventFilter(watched, e);
}

// With the event ignored, Qt does not close the dialog on its own; it ends through done(), with
// the same result as the close button.
void CDlg_Option::closeEvent(QCloseEvent* e) {
    // A close request from the system closes and saves like the close button.
    e->ignore();
    SaveAndClose();
}

// Brings the scan panel's boxes up to date first, then writes the settings file. Without a main
// window both steps are skipped and the dialog just closes.
void CDlg_Option::SaveAndClose() {
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgScanOperator.UpdateFlatFingerChecks();
    if (CAppConfig* config = Config()) {
        // A failed save is reported with the file's path, but the changed settings stay in force
        // in memory for this run.
        if (!config->m_settings.Save())
            fs::askUser(QStringLiteral("Folioscribe"),
                        QStringLiteral("The settings could not be saved to %1.")
                            .arg(QDir::toNativeSeparators(config->m_strConfigFile)),
                        false, 1, this);
    }
    // Reached after a failed save too, so a file that cannot be written does not hold the dialog
    // open.
    done(fs::IDOK);
}

namespace fs {

// Returns once the dialog has closed. The result is not needed, because the handlers have already
// changed the settings.
void OpenOptionsDialog() {
    CDlg_Option dlg;
    dlg.DoModal();
}

}  // namespace fs
