// CDlg_CameraSetting: creation, the stored values and the handlers of the radios, the process
// buttons and the deskew boxes (layout, texts and skins: Dlg_CameraSettingLayout.cpp).

#include "capture/Dlg_CameraSetting.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/SettingValues.h"
#include "imaging/ColorModeSwitch.h"

namespace {

// The add mode of each stored ScanType (append, insert before, insert after, replace).
constexpr int kAddModeOfScanType[4] = {CDlg_Camera::AddMode_Append, CDlg_Camera::AddMode_InsertFront,
                                       CDlg_Camera::AddMode_InsertAfter, CDlg_Camera::AddMode_Replace};

}  // namespace

// Gives the array members their parent and connects the controls. The handlers hang on clicked,
// which setChecked() does not emit, so setting a button's state from code does not count as a
// click.
CDlg_CameraSetting::CDlg_CameraSetting() : ChildPanel(IDD, QSize(245, 600), QColor(100, 100, 100)) {
    for (FRadioButton& r : m_radioClrMode)
        r.setParent(this);
    for (FPictureCtrl& p : m_picSplit) {
        p.setParent(this);
        // Mouse events pass through the separators to what lies beneath them.
        p.setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (int i = 0; i < 5; ++i)
        connect(&m_radioClrMode[i], &QAbstractButton::clicked, this, [this, i] { OnColorRadio(i); });
    const std::array<FRadioButton*, 4> add = AddModeRadios();
    for (int i = 0; i < 4; ++i)
        connect(add[static_cast<std::size_t>(i)], &QAbstractButton::clicked, this, [this, i] { OnAddModeRadio(i); });
    connect(&m_btnProcessDouble, &QAbstractButton::clicked, this, [this] { OnBnClickedProcessDouble(); });
    connect(&m_btnProcessSingle, &QAbstractButton::clicked, this, [this] { OnBnClickedProcessSingle(); });
    connect(&m_btnProcessKeepSrc, &QAbstractButton::clicked, this, [this] { OnBnClickedProcessKeepSrc(); });
    connect(&m_chkDeskew, &QAbstractButton::clicked, this, [this] { OnBnClickedDeskew(); });
    connect(&m_chkMultiDeskew, &QAbstractButton::clicked, this, [this] { OnBnClickedMultiDeskew(); });
    connect(&m_btnAutoScan, &QAbstractButton::clicked, this, [this] { OnBnClickedAutoScan(); });
    connect(&m_btnImageMerge, &QAbstractButton::clicked, this, [this] { OnBnClickedImageMerge(); });
    connect(&m_btnAddStempel, &QAbstractButton::clicked, this, [this] { OnBnClickedAddStempel(); });
}

// Reads the radios and not m_nAddMode, which OnBnClickedImageMerge sets to a mode that has no
// radio. The result is -1 when none is checked.
int CDlg_CameraSetting::AddModeOfRadios() {
    const std::array<FRadioButton*, 4> add = AddModeRadios();
    for (std::size_t i = 0; i < add.size(); ++i)
        if (add[i]->GetCheck())
            return kAddModeOfScanType[i];
    return -1;
}

// Starts an image-merge capture, unless several documents are to be cropped. The add-mode radios
// stay as they are, so AddModeOfRadios still gives the mode chosen before.
void CDlg_CameraSetting::OnBnClickedImageMerge() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || IsMultiDeskewChecked())
        return;
    CDlg_Camera& cam = main->m_dlgCamera;
    cam.m_bCapturing = 0;
    m_nAddMode = CDlg_Camera::AddMode_ImageMerge;
    // Device type 2 takes the picture directly; for the others the request goes through the scan
    // operator panel with the add mode.
    if (cam.m_nDevType == 2)
        cam.TakePicture();
    else
        main->m_dlgScanOperator.RequestCapture(CDlg_Camera::AddMode_ImageMerge);
    const CLanguageTexts& t = main->m_config.m_texts;
    main->m_stStatus.SetText(t.m_strTooltip_StartScan_ImageMerge_AppendFile);
    main->m_btnMainHome.setToolTip(t.m_strTooltip_StartScan_ImageMerge);
    main->m_stStatus.update();
    m_btnAutoScan.hide();
    m_btnAddStempel.hide();
    m_dlgAddStempel.SetStempelVisible(false);
    main->RepaintBackground(true);
}

// Does nothing in browse mode or when auto scan is already running. The feature buttons are hidden
// before the mode is entered.
void CDlg_CameraSetting::OnBnClickedAutoScan() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || main->m_bBrowseMode || main->m_nViewMode == ViewMode_AutoScan)
        return;
    ShowFeatureButtons(false, false, false);
    main->EnterAutoScan();
}

// Shows or hides the capture buttons together with the stamp panel's part. Image merge comes back
// only for pictures kept as captured.
void CDlg_CameraSetting::ShowCaptureFeatures(bool bShow) {
    if (bShow)
        ShowFeatureButtons(true, GetPaperType() == PaperType_KeepSrc, true);
    else
        ShowFeatureButtons(false, false, false);
    m_dlgAddStempel.SetStempelVisible(bShow);
}

// Defined here because deleting m_ownSettings needs the complete CSettingValues, which this file
// includes.
CDlg_CameraSetting::~CDlg_CameraSetting() = default;

// Only the first call has an effect. The panel itself is created before its skins, texts and
// stored values are applied.
void CDlg_CameraSetting::Create(QWidget* parent) {
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    SetSkins();
    ApplyLanguage();
    m_btnAddStempel.show();
    LoadSettings();
    Layout();
}

// Gives the main window's settings, or a private set made on first need while there is no main
// window, so callers always get a usable reference.
CSettingValues& CDlg_CameraSetting::Settings() {
    if (CVorlenDlg* main = fs::mainWnd())
        return main->m_config.m_settings;
    if (!m_ownSettings)
        m_ownSettings = std::make_unique<CSettingValues>();
    return *m_ownSettings;
}

std::array<FRadioButton*, 4> CDlg_CameraSetting::AddModeRadios() {
    return {&m_radioAppend, &m_radioInsertFront, &m_radioInsertAfter, &m_radioReplace};
}

// ---- the stored values ----

void CDlg_CameraSetting::LoadSettings() { LoadSettings(Settings()); }

void CDlg_CameraSetting::LoadSettings(const CSettingValues& s) {
    const int colour = fs::decimalValue(s.m_strCameraSetting_ClrMode);
    const int scanType = fs::decimalValue(s.m_strCameraSetting_ScanType);
    const int process = fs::decimalValue(s.m_strCameraSetting_ImageProcessType);
    const bool deskew = fs::decimalValue(s.m_strCameraSetting_DeskewCrop) != 0;
    const bool multi = fs::decimalValue(s.m_strCameraSetting_MultiDeskewCrop) != 0;

    // A value outside 0 to 4 unchecks all five radios, while m_nClrMode below keeps its previous
    // mode. The add mode is treated the same way with 0 to 3.
    for (int i = 0; i < 5; ++i)
        m_radioClrMode[i].SetCheck(i == colour);
    if (colour >= 0 && colour <= 4)
        m_nClrMode = fs::ColorModeFromRadio(colour);

    const std::array<FRadioButton*, 4> add = AddModeRadios();
    for (int i = 0; i < 4; ++i)
        add[static_cast<std::size_t>(i)]->SetCheck(i == scanType);
    if (scanType >= 0 && scanType <= 3)
        m_nAddMode = kAddModeOfScanType[scanType];

    // An unknown process type checks no button and leaves m_nPaperType as it was.
    if (process == PaperType_Double || process == PaperType_Single || process == PaperType_KeepSrc) {
        m_nPaperType = process;
        CheckProcessButton(process);
        ShowDeskewBoxes(process == PaperType_KeepSrc);
        m_btnImageMerge.setVisible(process == PaperType_KeepSrc);
    } else {
        CheckProcessButton(-1);
    }
    // The boxes keep their stored state even while hidden.
    m_chkDeskew.SetCheck(deskew);
    m_chkMultiDeskew.SetCheck(multi);
    // Comes last, because it reads the process buttons and both boxes set above.
    UpdateLiveDeskew();
}

// Refreshes m_nPaperType from the checked button, although the method is const. With none checked
// the last value stands, and ClearProcessForSelFrame relies on that.
int CDlg_CameraSetting::GetPaperType() const {
    if (m_btnProcessDouble.GetCheck())
        m_nPaperType = PaperType_Double;
    if (m_btnProcessSingle.GetCheck())
        m_nPaperType = PaperType_Single;
    if (m_btnProcessKeepSrc.GetCheck())
        m_nPaperType = PaperType_KeepSrc;
    return m_nPaperType;
}

// ---- colour and add mode ----

void CDlg_CameraSetting::OnColorRadio(int radio) {
    for (int i = 0; i < 5; ++i)
        m_radioClrMode[i].SetCheck(i == radio);
    m_nClrMode = fs::ColorModeFromRadio(radio);
    // The setting holds the radio's index, not the colour mode derived from it, since LoadSettings
    // converts the index again.
    Settings().m_strCameraSetting_ClrMode = fs::decimalText(radio);
}

// Runs the handler again for the checked radio, which derives the mode and stores the choice anew.
// With none checked nothing changes.
void CDlg_CameraSetting::ReselectColorMode() {
    for (int i = 0; i < 5; ++i)
        if (m_radioClrMode[i].GetCheck()) {
            OnColorRadio(i);
            return;
        }
}

void CDlg_CameraSetting::OnAddModeRadio(int radio) {
    // The value indexes a table of four, so anything outside 0 to 3 is refused before the radios
    // change.
    if (radio < 0 || radio > 3)
        return;
    const std::array<FRadioButton*, 4> add = AddModeRadios();
    for (int i = 0; i < 4; ++i)
        add[static_cast<std::size_t>(i)]->SetCheck(i == radio);
    m_nAddMode = kAddModeOfScanType[radio];
    Settings().m_strCameraSetting_ScanType = fs::decimalText(radio);
    // Choosing insert after also drops the ids the file list holds in m_arrReplaceIds.
    if (radio == kInsertAfter)
        if (CVorlenDlg* main = fs::mainWnd())
            main->m_dlgFileList.m_arrReplaceIds.clear();
}

// ---- process mode and deskew ----

void CDlg_CameraSetting::CheckProcessButton(int paperType) {
    m_btnProcessDouble.SetCheck(paperType == PaperType_Double);
    m_btnProcessSingle.SetCheck(paperType == PaperType_Single);
    m_btnProcessKeepSrc.SetCheck(paperType == PaperType_KeepSrc);
    if (paperType == PaperType_Double)
        m_btnProcessDouble.setFocus();
    else if (paperType == PaperType_Single)
        m_btnProcessSingle.setFocus();
    else if (paperType == PaperType_KeepSrc)
        m_btnProcessKeepSrc.setFocus();
}

// Changes visibility only; the check states stay, and callers that want them cleared do so
// themselves.
void CDlg_CameraSetting::ShowDeskewBoxes(bool show) {
    m_chkDeskew.setVisible(show);
    m_chkMultiDeskew.setVisible(show);
}

void CDlg_CameraSetting::OnDoubleOrSingle(int paperType) {
    CSettingValues& s = Settings();
    const int locked = fs::decimalValue(s.m_strHWProcessMode);
    if (locked == 1 || locked == 2) {
        // The device processes its pictures itself: they are kept as captured.
        CheckProcessButton(PaperType_KeepSrc);
        // Leaves before the paper type, the boxes or the stored value are touched; only the
        // buttons have been set back.
        return;
    }
    CheckProcessButton(paperType);
    m_nPaperType = paperType;
    // Cropping goes with pictures kept as captured, so its boxes are hidden and cleared along with
    // the merge button.
    ShowDeskewBoxes(false);
    m_btnImageMerge.hide();
    m_chkDeskew.SetCheck(false);
    m_chkMultiDeskew.SetCheck(false);
    s.m_strCameraSetting_ImageProcessType = fs::decimalText(paperType);
    // Called last, as it ends in UpdateLiveDeskew, which reads the buttons and boxes set above.
    SelFrameOff();
}

void CDlg_CameraSetting::OnBnClickedProcessKeepSrc() {
    CheckProcessButton(PaperType_KeepSrc);
    m_nPaperType = PaperType_KeepSrc;
    ShowDeskewBoxes(true);
    m_chkDeskew.SetCheck(false);
    m_chkMultiDeskew.SetCheck(false);
    // The merge button is left out during auto scan and video recording. Without a main window
    // there is no view mode to ask, and it is shown.
    bool showMerge = true;
    if (const CVorlenDlg* main = fs::mainWnd())
        showMerge = main->m_nViewMode != ViewMode_AutoScan && main->m_nViewMode != ViewMode_VideoRecord;
    m_btnImageMerge.setVisible(showMerge);
    CSettingValues& s = Settings();
    s.m_strCameraSetting_ImageProcessType = fs::decimalText(PaperType_KeepSrc);
    s.m_strCameraSetting_DeskewCrop = QStringLiteral("0");
    s.m_strCameraSetting_MultiDeskewCrop = QStringLiteral("0");
    SelFrameOff();
}

// One body serves both boxes: the references pick the clicked box and its setting as mine, the
// other pair as theirs.
void CDlg_CameraSetting::OnDeskewBox(bool multi) {
    FCheckBox& box = multi ? m_chkMultiDeskew : m_chkDeskew;
    FCheckBox& other = multi ? m_chkDeskew : m_chkMultiDeskew;
    CSettingValues& s = Settings();
    QString& mine = multi ? s.m_strCameraSetting_MultiDeskewCrop : s.m_strCameraSetting_DeskewCrop;
    QString& theirs = multi ? s.m_strCameraSetting_DeskewCrop : s.m_strCameraSetting_MultiDeskewCrop;
    if (box.GetCheck()) {
        // One document or several: the two exclude each other, on a picture kept as captured.
        other.SetCheck(false);
        mine = QStringLiteral("1");
        theirs = QStringLiteral("0");
        CheckProcessButton(PaperType_KeepSrc);
        m_nPaperType = PaperType_KeepSrc;
    } else {
        // Unchecking concerns this box alone; the other one and its setting are left as they are.
        mine = QStringLiteral("0");
    }
    SelFrameOff();
}

void CDlg_CameraSetting::SelFrameOff() {
    Settings().m_strCameraTracker_ShowFlag = QStringLiteral("0");
    if (CVorlenDlg* main = fs::mainWnd()) {
        // ToggleSelFrameMode only flips the flag, so it is set to true first: the flip then ends
        // in off whatever the state was, and repaints the view.
        main->m_dlgCamera.m_bShowSelFrame = true;
        main->m_dlgCamera.ToggleSelFrameMode();
        main->m_dlgScanOperator.m_chkSelFrame.SetCheck(false);
    }
    UpdateLiveDeskew();
}

// Derives the camera's mode from the controls: 0 off, 1 one document, 2 several. Any paper type
// but KeepSrc gives 0, even with a box checked, and 2 wins if both are checked.
void CDlg_CameraSetting::UpdateLiveDeskew() {
    int mode = 0;
    if (GetPaperType() == PaperType_KeepSrc)
        mode = IsMultiDeskewChecked() ? 2 : IsDeskewChecked() ? 1 : 0;
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgCamera.SetLiveDeskew(mode);
}

void CDlg_CameraSetting::ClearProcessForSelFrame() {
    CheckProcessButton(-1);
    m_chkDeskew.SetCheck(false);
    m_chkMultiDeskew.SetCheck(false);
    // No button is checked now, so GetPaperType returns this value as it stands. The picture is
    // kept as captured while the selection frame is in use.
    m_nPaperType = PaperType_KeepSrc;
    CSettingValues& s = Settings();
    s.m_strCameraSetting_DeskewCrop = QStringLiteral("0");
    s.m_strCameraSetting_ImageProcessType = fs::decimalText(PaperType_KeepSrc);
    UpdateLiveDeskew();
}

// Checks the button that ClearProcessForSelFrame took away, then derives the live mode again from
// the boxes as they are.
void CDlg_CameraSetting::CheckKeepSrcAfterSelFrame() {
    CheckProcessButton(PaperType_KeepSrc);
    UpdateLiveDeskew();
}

// Sets visibility only. Callers decide what fits the view mode and paper type.
void CDlg_CameraSetting::ShowFeatureButtons(bool bAutoScan, bool bImageMerge, bool bAddStempel) {
    m_btnAutoScan.setVisible(bAutoScan);
    m_btnImageMerge.setVisible(bImageMerge);
    m_btnAddStempel.setVisible(bAddStempel);
}
