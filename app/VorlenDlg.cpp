// The main window: construction, initialisation, commands, close and destruction.

#include "app/VorlenDlg.h"

#include "app/MainLayout.h"
#include "app/MainWnd.h"
#include "app/WaitJobServices.h"
#include "config/SettingValues.h"
#include "config/SingleInstance.h"
#include "imaging/Dlg_ImageMerge.h"
#include "imaging/FlatServices.h"
#include "library/ImportJobs.h"
#include "library/PageListServices.h"
#include "imaging/PageOperations.h"
#include "output/ExportServices.h"
#include "output/SdkOcrJob.h"
#include "platform/Paths.h"
#include "ui/ChooserStart.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

CVorlenDlg::CVorlenDlg(QWidget* parent)
    : fs::MessageWindow<QDialog>(parent, Qt::Window | Qt::FramelessWindowHint |
                                             Qt::WindowMinMaxButtonsHint |
                                             Qt::WindowSystemMenuHint),
      m_hBkBrush(fs::toQColor(fs::RGB(0x46, 0x46, 0x46))),
      m_hBkBrushLight(fs::toQColor(fs::RGB(0x64, 0x64, 0x64))),
      m_hWhiteBrush(Qt::white) {
    // The array's elements get their parent here; without one, each would be a window of its own
    // instead of a child of the dialog.
    for (FStatic_ColorMode& c : m_stClrMode)
        c.setParent(this);
    m_hIcon = QIcon(fs::skinFile(u"logo.ico"));
    // Tells Qt not to clear the window before painting. That relies on paintEvent covering the
    // whole client area from m_memDC; a part left out would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(fs::dluX(760), fs::dluY(459));
    PlaceTemplateControls();
    ConnectCommands();
    // The filters are installed after PlaceTemplateControls, so the first showing and hiding of
    // these controls does not yet start a layout of the colour-mode buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{&m_btnMainHome, &m_stStatus, &m_btnStartScan, &m_stStartScan})
        w->installEventFilter(this);
}

// The ToParent events arrive when a control's own visible state changes, even while the main
// window is still hidden. The colour-mode buttons are therefore laid out again whenever one of the
// four watched controls appears or goes. The event is passed on, not consumed.
bool CVorlenDlg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
        LayoutColorModeButtons();
    return fs::MessageWindow<QDialog>::eventFilter(watched, e);
}

CVorlenDlg::~CVorlenDlg() {
    // The workers must end while the services and panels still exist. After a normal close this
    // call does nothing, because OnClose has already stopped them.
    StopWorkers();
    if (fs::mainWnd() == this)
        fs::setMainWnd(nullptr);
    fs::setChooserHomeFolder({});
    // The service table is shared by the whole process and outlives this window, while its
    // functions capture this window or refer to its members. Whatever LoadConfig puts in must be
    // taken out here, or a later call would reach destroyed objects. The same holds for the static
    // hook of the merge dialog and the text source of the message boxes.
    fs::WaitJobServices& services = fs::WaitJobServices::instance();
    services.Texts = {};
    services.Settings = {};
    services.SaveAll = {};
    services.Export = {};
    services.ExportNodes = {};
    services.ExportPartDialog = {};
    services.Log = {};
    services.StopOcr = {};
    services.OcrJob = {};
    services.SetAutoFocus = {};
    services.GetDevType = {};
    fs::UnwireFlattening(services);
    fs::UnwirePageListServices(services);
    fs::UnwireImportServices(services);
    CDlg_ImageMerge::s_fnAddModeFromRadios = nullptr;
    fs::UnwirePageOperations(services);
    fs::setMessageBoxTextSource({});
    // The members go in reverse order; the configuration saves Config.xml on its way.
}

// Gives the controls their starting places in dialog units, which dluRect turns into pixels; later
// layout steps move several of them. Visibility is set for each one because Qt shows a child along
// with its parent unless it was hidden explicitly.
void CVorlenDlg::PlaceTemplateControls() {
    struct TemplateControl {
        QWidget* control;
        int x, y, w, h;
        bool visible;
    };
    const TemplateControl controls[] = {
        {&m_btnMin, 433, 0, 23, 16, true},
        {&m_btnClose, 484, 0, 23, 16, true},
        {&m_btnMaxRestore, 457, 0, 23, 16, false},
        {&m_stTitle, 23, 7, 184, 16, true},
        {&m_btnStartScan, 459, 253, 24, 22, true},
        {&m_picLogo, 7, 5, 16, 16, true},
        {&m_btnPrevImage, 126, 275, 23, 16, true},
        {&m_btnNextImage, 162, 279, 23, 16, true},
        {&m_btnZoomOut, 274, 98, 23, 16, false},
        {&m_btnZoomIn, 250, 98, 23, 16, false},
        {&m_btnDeleteImage, 299, 98, 23, 16, false},
        {&m_btnFitFrame, 110, 279, 23, 16, true},
        {&m_btnSourceImageSize, 86, 279, 23, 16, true},
        {&m_btnRedo, 303, 181, 23, 16, false},
        {&m_btnUndo, 327, 181, 23, 16, false},
        {&m_btnTreeSwitch, 2, 279, 31, 17, true},
        {&m_btnRotateLeft, 213, 279, 23, 16, true},
        {&m_btnRotateRight, 182, 275, 23, 16, true},
        {&m_btnSaveAs, 323, 98, 23, 16, false},
        {&m_btnSourceImage, 363, 183, 23, 16, false},
        {&m_btnCurve, 78, 183, 23, 16, true},
        {&m_btnPen, 101, 182, 23, 16, true},
        {&m_btnCrop, 54, 184, 23, 16, true},
        {&m_chkShowRight, 326, 27, 23, 16, false},
        {&m_chkShowLeft, 302, 27, 23, 16, false},
        {&m_btnRotateEx, 125, 182, 23, 16, true},
        {&m_btnSwitchBrownAndCamera, 274, 27, 23, 16, false},
        {&m_btnAutoFlat, 405, 189, 40, 16, false},
        {&m_btnImageProcess, 351, 253, 40, 16, true},
        {&m_btnOcr, 258, 275, 23, 16, true},
        {&m_stClrMode[0], 30, 230, 93, 14, true},
        {&m_stClrMode[1], 123, 230, 93, 14, true},
        {&m_stClrMode[2], 216, 230, 93, 14, true},
        {&m_btnPrint, 237, 279, 23, 16, true},
        {&m_btnAssist, 298, 261, 31, 16, true},
        {&m_stStartScan, 443, 275, 55, 16, false},
        {&m_stCorrectMode, 290, 277, 46, 16, true},
        {&m_stImageProcess, 439, 270, 68, 16, true},
        {&m_stClrMode[3], 309, 230, 93, 14, true},
        {&m_stClrMode[4], 402, 230, 93, 14, true},
        {&m_btnMainHome, 415, 248, 24, 22, true},
        {&m_stStatus, 406, 270, 42, 16, true},
        {&m_btnHelp, 238, 63, 50, 14, true},
        {&m_btnOption, 454, 19, 25, 14, true},
        {&m_btnFAQ, 383, 85, 50, 14, true},
    };
    for (const TemplateControl& c : controls) {
        c.control->setGeometry(fs::dluRect(c.x, c.y, c.w, c.h));
        c.control->setVisible(c.visible);
    }
}

// Ties each clickable control to its command id, so that all clicks go through OnCommand. A
// control and its text label have ids of their own even where CommandHandlers gives both the same
// handler.
void CVorlenDlg::ConnectCommands() {
    const std::pair<QAbstractButton*, int> commands[] = {
        {&m_btnOption, IDC_OPTION},
        {&m_btnMin, IDC_MIN},
        {&m_btnClose, IDC_CLOSE},
        {&m_btnMaxRestore, IDC_MAXRESTORE},
        {&m_stTitle, IDC_TITLE},
        {&m_btnStartScan, IDC_STARTSCAN},
        {&m_picLogo, IDC_LOGO},
        {&m_btnPrevImage, IDC_PREVIMAGE},
        {&m_btnNextImage, IDC_NEXTIMAGE},
        {&m_btnZoomOut, IDC_ZOOMOUT},
        {&m_btnRedo, IDC_REDO},
        {&m_btnZoomIn, IDC_ZOOMIN},
        {&m_btnUndo, IDC_UNDO},
        {&m_btnDeleteImage, IDC_DELETEIMAGE},
        {&m_btnSaveAs, IDC_SAVEAS},
        {&m_stClrMode[0], IDC_CLRMODE0},
        {&m_btnFitFrame, IDC_FITFRAME},
        {&m_btnSourceImageSize, IDC_SOURCEIMAGESIZE},
        {&m_btnTreeSwitch, IDC_TREESWITCH},
        {&m_btnRotateLeft, IDC_ROTATELEFT},
        {&m_btnRotateRight, IDC_ROTATERIGHT},
        {&m_btnSourceImage, IDC_SOURCEIMAGE},
        {&m_btnCurve, IDC_CURVE},
        {&m_btnPen, IDC_PEN},
        {&m_btnCrop, IDC_CROP},
        {&m_chkShowRight, IDC_SHOWRIGHT},
        {&m_chkShowLeft, IDC_SHOWLEFT},
        {&m_btnRotateEx, IDC_ROTATEEX},
        {&m_btnSwitchBrownAndCamera, IDC_SWITCHBROWNANDCAMERA},
        {&m_btnAutoFlat, IDC_AUTOFLAT},
        {&m_btnOcr, IDC_OCR},
        {&m_btnImageProcess, IDC_IMAGEPROCESS},
        {&m_btnPrint, IDC_PRINT},
        {&m_btnAssist, IDC_ASSIST},
        {&m_btnMainHome, IDC_MAINHOME},
        {&m_stStartScan, IDC_STSTARTSCAN},
        {&m_stCorrectMode, IDC_CORRECTMODE},
        {&m_stImageProcess, IDC_STIMAGEPROCESS},
        {&m_stStatus, IDC_STATUS},
        {&m_stClrMode[1], IDC_CLRMODE1},
        {&m_stClrMode[2], IDC_CLRMODE2},
        {&m_stClrMode[3], IDC_CLRMODE3},
        {&m_stClrMode[4], IDC_CLRMODE4},
        {&m_btnFAQ, IDC_FAQ},
        {&m_btnHelp, IDC_HELP},
    };
    for (const auto& [button, id] : commands) {
        // The id is copied into the lambda under its own name, since the table is local and gone
        // by the time a click arrives.
        QObject::connect(button, &QAbstractButton::clicked, this, [this, id = id] { OnCommand(id); });
        // A feature that is not there yet is shown disabled rather than doing nothing.
        if (!HasCommand(id)) {
            if (auto* skinned = qobject_cast<FButtonBase*>(button))
                skinned->SetDisabled(true);
            else
                button->setEnabled(false);
        }
    }
    // Runs after the loop because the loop judges only whether a handler exists, while this looks
    // at whether the job behind it is available. LoadConfig calls it again once the services are
    // wired.
    UpdateJobCommands();
}

namespace {

// Controls whose click carries no command: labels, pictures and the hidden buttons.
bool isInertControl(int id) {
    // Ids listed here count as handled: HasCommand answers true, so ConnectCommands leaves their
    // controls enabled, and OnCommand returns true without running anything. An id must not be
    // both here and in CommandHandlers, because this test comes first and its handler would never
    // run.
    switch (id) {
    case fs::IDOK:
    case fs::IDCANCEL:
    case CVorlenDlg::IDC_TITLE:
    case CVorlenDlg::IDC_LOGO:
    case CVorlenDlg::IDC_REDO:
    case CVorlenDlg::IDC_UNDO:
    case CVorlenDlg::IDC_SHOWRIGHT:
    case CVorlenDlg::IDC_SHOWLEFT:
    case CVorlenDlg::IDC_STATUS:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The one table behind both HasCommand and OnCommand, built at the first call. Several ids may
// share a handler, such as IDC_STARTSCAN and its label IDC_STSTARTSCAN. A new button needs an
// entry here and one in ConnectCommands; with the latter alone it is shown disabled.
const std::vector<std::pair<int, void (CVorlenDlg::*)()>>& CVorlenDlg::CommandHandlers() {
    static const std::vector<std::pair<int, void (CVorlenDlg::*)()>> handlers = {
        {IDC_OPTION, &CVorlenDlg::OnBnClickedOption},
        {ID_OPTION, &CVorlenDlg::OnBnClickedOption},
        {IDC_MIN, &CVorlenDlg::OnBnClickedMin},
        {IDC_MAXRESTORE, &CVorlenDlg::OnBnClickedMaxRestore},
        {IDC_CLOSE, &CVorlenDlg::OnBnClickedClose},
        {IDC_STARTSCAN, &CVorlenDlg::OnBnClickedStartScan},
        {IDC_STSTARTSCAN, &CVorlenDlg::OnBnClickedStartScan},
        {IDC_SWITCHBROWNANDCAMERA, &CVorlenDlg::OnBnClickedSwitchBrownAndCamera},
        {IDC_ASSIST, &CVorlenDlg::OnBnClickedAssist},
        {IDC_MAINHOME, &CVorlenDlg::OnBnClickedMainHome},
        {IDC_TREESWITCH, &CVorlenDlg::OnBnClickedButton22},
        {IDC_PREVIMAGE, &CVorlenDlg::OnBnClickedPrevImage},
        {IDC_NEXTIMAGE, &CVorlenDlg::OnBnClickedNextImage},
        {IDC_SOURCEIMAGE, &CVorlenDlg::OnBnClickedSourceImage},
        {IDC_FITFRAME, &CVorlenDlg::OnBnClickedFitFrame},
        {IDC_SOURCEIMAGESIZE, &CVorlenDlg::OnBnClickedSourceImageSize},
        {IDC_ZOOMIN, &CVorlenDlg::OnBnClickedZoomIn},
        {IDC_ZOOMOUT, &CVorlenDlg::OnBnClickedZoomOut},
        {IDC_SAVEAS, &CVorlenDlg::OnBnClickedSaveAs},
        {IDC_AUTOFLAT, &CVorlenDlg::OnBnClickedAutoFlat},
        {IDC_CORRECTMODE, &CVorlenDlg::OnBnClickedCorrectMode},
        {IDC_HELP, &CVorlenDlg::OnBnClickedHelpMenu},
        {IDC_FAQ, &CVorlenDlg::OnBnClickedFaq},
        {ID_OPENFAQ, &CVorlenDlg::OnOpenFaq},
        {ID_OPENMANUAL, &CVorlenDlg::OnOpenManual},
        {ID_SHOWATTENTION, &CVorlenDlg::OnShowAttention},
        {ID_OPENQUICKSTART, &CVorlenDlg::OnOpenQuickStart},
        {ID_FEEDBACK, &CVorlenDlg::OnFeedback},
        {ID_ABOUT, &CVorlenDlg::OnAbout},
        {IDC_CURVE, &CVorlenDlg::OnBnClickedCurve},
        {IDC_ROTATEEX, &CVorlenDlg::OnBnClickedRotateEx},
        {IDC_CROP, &CVorlenDlg::OnBnClickedCrop},
        {IDC_PEN, &CVorlenDlg::OnBnClickedPen},
        {IDC_PRINT, &CVorlenDlg::OnBnClickedPrint},
        {IDC_ROTATELEFT, &CVorlenDlg::OnBnClickedRotateLeft},
        {IDC_ROTATERIGHT, &CVorlenDlg::OnBnClickedRotateRight},
        {IDC_DELETEIMAGE, &CVorlenDlg::OnBnClickedDeleteImage},
        {IDC_IMAGEPROCESS, &CVorlenDlg::OnBnClickedImageProcess},
        {IDC_STIMAGEPROCESS, &CVorlenDlg::OnBnClickedImageProcess},
        {IDC_CLRMODE0, &CVorlenDlg::OnBnClickedClrMode0},
        {IDC_CLRMODE1, &CVorlenDlg::OnBnClickedClrMode1},
        {IDC_CLRMODE2, &CVorlenDlg::OnBnClickedClrMode2},
        {IDC_CLRMODE3, &CVorlenDlg::OnBnClickedClrMode3},
        {IDC_CLRMODE4, &CVorlenDlg::OnBnClickedClrMode4},
        {IDC_OCR, &CVorlenDlg::OnBnClickedOcr},
    };
    return handlers;
}

bool CVorlenDlg::HasCommand(int id) {
    if (isInertControl(id))
        return true;
    for (const auto& [handled, handler] : CommandHandlers())
        if (handled == id)
            return true;
    return false;
}

// Returns true when the id is known, also if its handler chose to do nothing; false means that no
// entry exists.
bool CVorlenDlg::OnCommand(int id) {
    // Enter, Escape and the controls without a command do nothing.
    if (isInertControl(id))
        return true;
    for (const auto& [handled, handler] : CommandHandlers()) {
        if (handled == id) {
            (this->*handler)();
            return true;
        }
    }
    return false;
}

// The window can be closed while OnInitDialog is still running. OnClose then leaves IDCANCEL as
// the result, and this has to be tested before exec(), which resets the result and would show the
// closed window again.
int CVorlenDlg::DoModal() {
    OnInitDialog();
    if (result() == fs::IDCANCEL)  // closed while initialising
        return fs::IDCANCEL;
    return exec();
}

// The same 23 dialog units that the caption buttons have in PlaceTemplateControls.
int CVorlenDlg::CaptionButtonWidth() { return fs::dluX(23); }

// Builds the window in a fixed order: folder, configuration and log first, then language, window
// shape and skins, then the panels, and last the camera view and the device readers. Later steps
// use what earlier ones set up, so a step should not be moved ahead of the data or panel it needs.
bool CVorlenDlg::OnInitDialog() {
    // Clears the result so that an IDCANCEL seen by DoModal can only come from a close during this
    // initialisation.
    setResult(0);
    setWindowIcon(m_hIcon);
    // The pointer is optional: CVorlenApp sets it before DoModal, and without it the dialog runs
    // with no instance check.
    if (m_singleInstance)
        m_singleInstance->Check(this);
    InitModuleDir();
    LoadConfig();
    // The log is set up after LoadConfig because the switch is a setting, and before the sweep so
    // that the sweep's result can be logged. A setting of "0" turns it off, and a number other
    // than 0 turns it on.
    m_log.SetEnable(fs::decimalValue(m_config.m_settings.m_strLog) != 0);
    m_log.SetLogFile(m_strModuleDir + QStringLiteral("tavro.log"));
    // What saves cut short by a crash left in the library goes before anything is written there.
    const fs::SweepCount swept = m_config.SweepCrashedSaves();
    if (swept.removed > 0 || swept.putBack > 0)
        m_log.Log(QStringLiteral("(CVorlenDlg::OnInitDialog) of the files left by saves cut short, %1 were "
                                 "removed and %2 old files put back under their names")
                      .arg(swept.removed)
                      .arg(swept.putBack));
    ApplyLanguage(true);
    InitWindowRect();
    LayoutCaptionButtons();
    SetRoundRegion();
    DrawBackground();
    LoadSkins();

    // Each panel goes through Create before it is shown, placed or given its texts. A new panel
    // should keep to that order, and it must exist before a shared layout step that places it, as
    // LayoutCameraPanels does after the three camera panels.
    m_dlgFileList.Create(this);
    m_dlgFileList.ShowWindow(fs::SW_SHOW);
    m_dlgFileList.ShowLoadFilesButton(fs::SW_SHOW);
    fs::MoveWindow(m_dlgFileList, fs::toQRect(fs::layout::pageListRect(size())));
    m_dlgTree.Create(this);
    m_dlgTree.ShowWindow(fs::SW_HIDE);
    LayoutTreePanel();
    m_dlgImgPreview.Create(this);
    LayoutFolivue();
    LayoutShowModeChecks();
    m_dlgCamera.Create(this);
    m_dlgCamera.ShowWindow(fs::SW_SHOW);
    m_dlgCameraSetting.Create(this);
    m_dlgCameraSetting.LoadSettings(m_config.m_settings);
    m_dlgCameraSetting.ShowWindow(fs::SW_HIDE);
    m_dlgCameraScale.Create(this);
    m_dlgCameraScale.ShowWindow(fs::SW_SHOW);
    LayoutCameraPanels();
    ApplyCaptionTexts();
    LayoutSwitchButton();
    m_dlgScanOperator.Create(this);
    m_dlgScanOperator.ShowWindow(fs::SW_SHOW);
    LayoutScanOperator();
    m_dlgSaturationContrastSharpen.Create(this);
    m_dlgWaterMark.Create(this);
    m_dlgFillHole.Create(this);
    m_dlgBatchProcess.Create(this);
    m_dlgBatchProcess.ApplyLanguage(m_config.m_texts);
    LayoutBatchProcessPanel();
    m_dlgCropParamSetting.Create(this);
    m_dlgAutoScanPage.Create(this);
    m_dlgAutoScanPage.ApplyLanguage(m_config.m_texts);
    LayoutAutoScanPage();
    WireAutoScan();
    // The second picture of an image merge goes to the merge dialog, which files the result
    // where the add-mode radios say.
    m_dlgScanOperator.m_fnShowImageMerge = [this](const QString& first, const QString& second) {
        CDlg_ImageMerge::MergeCaptures(this, first, second);
    };
    // A static hook that captures this window; the destructor resets it so that it cannot outlive
    // the window.
    CDlg_ImageMerge::s_fnAddModeFromRadios = [this] { return m_dlgCameraSetting.AddModeOfRadios(); };
    m_dlgOption.OnInitDialog();
    HideTreePanel();
    ShowEditToolButtons(fs::SW_HIDE);

    ShowCameraPanels();
    m_btnMainHome.show();
    m_stStatus.show();
    // The mode is written directly, with the panels for it shown by hand just above.
    // RepaintBackground comes afterwards so that it already finds the camera view set.
    m_nViewMode = ViewMode_Camera;
    // The operator panel holds the page tool bar, which the camera view hides: the camera view
    // shows the bottom band without it, as after every other way into it.
    RepaintBackground(true);
    m_dlgCamera.SetDevType();

    m_picLogo.setGeometry(8, 6, 36, 36);
    // Starts 18 pixels after the logo. QRect::right() is the last pixel inside the rectangle,
    // hence the extra 1: the logo covers x 8 to 43, so the title begins at 43 + 1 + 18 = 62.
    m_stTitle.setGeometry(m_picLogo.geometry().right() + 1 + 18, 5, 350, 38);
    // The strip starts where the caption's text ends.
    LayoutBatchProcessPanel();
    // The device readers post to this window and ask for its state, so they start only after the
    // panels and the view mode are in place. OnClose stops them first for the same reason.
    StartDevCtrlPanels();
    m_bInitDone = true;
    return true;
}

void CVorlenDlg::InitModuleDir() {
    m_strModuleDir = fs::CPaths::instance().programDir();
    // Paths are formed by plain joining, as in m_strModuleDir + "Config.xml", so the folder must
    // end in exactly one slash: "/opt/app" becomes "/opt/app/".
    if (!m_strModuleDir.endsWith(QLatin1Char('/')))
        m_strModuleDir += QLatin1Char('/');
}

void CVorlenDlg::LoadConfig() {
    // Set before Load so that a message raised while the file is being read can already reach the
    // user.
    m_config.SetNotifier([](const QString& message) {
        fs::askUser(QStringLiteral("Folioscribe"), message, false, 1);
    });
    m_config.Load(m_strModuleDir + QStringLiteral("Config.xml"));

    // The texts are read when the source is called, not now, so it follows a later change of
    // language. An empty text leaves the default of MessageBoxTexts in place.
    fs::setMessageBoxTextSource([this] {
        fs::MessageBoxTexts t;
        if (!m_config.m_texts.m_strMessageBox_MBConfirm.isEmpty())
            t.confirm = m_config.m_texts.m_strMessageBox_MBConfirm;
        if (!m_config.m_texts.m_strMessageBox_MBCancel.isEmpty())
            t.cancel = m_config.m_texts.m_strMessageBox_MBCancel;
        return t;
    });
    // File and folder choices start in the library until the user has chosen a folder.
    fs::setChooserHomeFolder([this] { return m_config.GetOutputDir(); });
    // From here on, background jobs reach the window through this table. The panels are handed
    // over as members that have not been through Create yet, so wiring may keep references to them
    // but their windows come later, in OnInitDialog. Each entry made here has its counterpart in
    // the destructor.
    fs::WaitJobServices& services = fs::WaitJobServices::instance();
    fs::WireConfigServices(services, m_config);
    fs::WireExportServices(services, m_config, [this] { return m_dlgTree.GetSelectedNode(); });
    fs::WirePageListServices(services, m_dlgFileList, m_dlgTree, m_config);
    services.Log = [this](const QString& line) { m_log.Log(line); };
    services.StopOcr = [this] { m_sdkOcr.StopOcrDiscern(); };
    services.OcrJob = [](fs::CWaitJob& job) { return fs::Proc_WMode_Ocr(job); };
    services.SetAutoFocus = [this](bool bAuto) { m_dlgCamera.SetAutoFocus(bAuto); };
    services.GetDevType = [this] { return m_dlgCamera.m_nDevType; };
    fs::WireFlattening(services, m_dlgImgPreview);
    fs::WireImportServices(services, m_dlgFileList, m_dlgTree, m_dlgImgPreview, m_config);
    // Must follow the wiring of flattening and import, because the buttons are enabled according
    // to the jobs found in the table.
    UpdateJobCommands();
    fs::WirePageOperations(services, *this);
}

// Brings the two job buttons in line with the services; call it again after a change to the
// wiring. An import job that is not set leaves the load button disabled.
void CVorlenDlg::UpdateJobCommands() {
    m_btnAutoFlat.SetDisabled(!IsAutoFlatAvailable());
    m_dlgFileList.m_btnLoadFiles.SetDisabled(!fs::WaitJobServices::instance().ImportFilesJob);
}

void CVorlenDlg::StopWorkers() {
    if (m_bWorkersStopped)
        return;
    // Set before StopAll, so that a second call returns at once, even one that arrives while the
    // workers are still being stopped.
    m_bWorkersStopped = true;
    m_workers.StopAll();
}

void CVorlenDlg::OnClose() {
    // The readers go first: they post to this window and ask it for its state.
    StopDevCtrlPanels();
    if (m_singleInstance)
        m_singleInstance->Remove();
    // Every worker ends here, before the modal loop ends and the panels are destroyed.
    StopWorkers();
    // Ends the modal loop when exec() is running. During initialisation there is no loop yet, and
    // the stored result tells DoModal not to start one.
    done(fs::IDCANCEL);
}

void CVorlenDlg::OnBnClickedOption() { fs::OpenOptionsDialog(); }

// QDialog calls this for Escape and would end the dialog. Left empty, it makes OnClose the way
// out, so the readers and workers are stopped before the loop ends.
void CVorlenDlg::reject() {}

// The base class is not called, as its handler goes through reject(), which does nothing here. The
// timer set for m_nQuitAfterMs also arrives this way, through close().
void CVorlenDlg::closeEvent(QCloseEvent* e) {
    // A close request from the system ends the program without asking, in every view.
    OnClose();
    e->accept();
}

void CVorlenDlg::keyPressEvent(QKeyEvent* e) {
    // Qt marks the arrow keys of the numeric keypad with KeypadModifier, so that flag is ignored
    // and they work like the others. With Ctrl, Shift or Alt held, or when OnArrowKey declines the
    // key, handling goes on below.
    if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && OnArrowKey(e->key())) {
        e->accept();
        return;
    }
    // These keys are swallowed before QDialog sees them, so it cannot press a default button or
    // reject the dialog.
    if (fs::isDialogKey(e)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Only copies the finished off-screen picture. A change to the background must be drawn into
// m_memDC first; an update() alone shows the old picture again.
void CVorlenDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_memDC.BlitTo(p);
}

// Right and bottom lie one past the last pixel: a window 1100 pixels wide gives a right edge of
// 1100, where QRect::right() would give 1099.
fs::WinRect CVorlenDlg::ClientRect() const { return fs::WinRect{0, 0, width(), height()}; }

// For a child control geometry() is relative to its parent, so the result is in this window's
// client coordinates, not in those of the screen.
fs::WinRect CVorlenDlg::WindowRectOf(const QWidget& window) {
    return fs::toWinRect(window.geometry());
}

void CVorlenDlg::MoveControl(QWidget& control, const fs::WinRect& r) {
    fs::MoveWindow(control, fs::toQRect(r));
    // Moving a control without changing its size need not make Qt repaint it, so a repaint is
    // requested explicitly.
    control.update();
}

// The usable area of the screen the window is on, without task bars and the like. A set
// m_fnWorkArea overrides it. Before the native window exists windowHandle() is null, so the
// primary screen is used, and with no screen at all a fixed area of 1100 by 700 keeps the layout
// arithmetic valid.
QRect CVorlenDlg::WorkArea() const {
    if (m_fnWorkArea)
        return m_fnWorkArea();
    const QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1100, 700);
}
