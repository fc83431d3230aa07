#pragma once
// CVorlenDlg: the main window. A caption-less dialog that covers the screen's work area, draws its
// own caption band and background, and owns every panel of the user interface, the configuration
// with the settings and language texts, the file log and the shared tooltip control.
//
// Panels, dialogs and jobs reach it through fs::mainWnd() and use its public members in place.
// It shows one view at a time (m_nViewMode); m_bBrowseMode says whether the page view or the
// camera panels occupy the work area. The placement rules are app/MainLayout.h, the close button's
// rule per view app/ViewRules.h.

#include "app/Dlg_Option.h"
#include "app/ViewMode.h"
#include "app/Workers.h"
#include "capture/DevCtrlPanel.h"
#include "capture/DevCtrlPanel_QX10P.h"
#include "capture/Dlg_AutoScanPage.h"
#include "capture/Dlg_Camera.h"
#include "capture/Dlg_CameraScale.h"
#include "capture/Dlg_CameraSetting.h"
#include "capture/Dlg_ScanOperator.h"
#include "config/AppConfig.h"
#include "config/LogFile.h"
#include "imaging/Dlg_ImgPreview.h"
#include "imaging/PagePanels.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"
#include "output/SdkOcrHolder.h"
#include "platform/Messages.h"
#include "platform/WinCompat.h"
#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FStatic.h"
#include "ui/ToolTipCtrl.h"

#include <QBrush>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CSingleInstance;
class QMenu;

class CVorlenDlg : public fs::MessageWindow<QDialog> {
public:
    static constexpr int IDD = 102;

    // Control ids.
    static constexpr int IDC_OPTION = 1002;
    static constexpr int IDC_MIN = 1003;
    static constexpr int IDC_CLOSE = 1004;
    static constexpr int IDC_TITLE = 1005;
    static constexpr int IDC_MAXRESTORE = 1006;
    static constexpr int IDC_STARTSCAN = 1007;
    static constexpr int IDC_LOGO = 1008;
    static constexpr int IDC_PREVIMAGE = 1009;
    static constexpr int IDC_NEXTIMAGE = 1010;
    static constexpr int IDC_ZOOMOUT = 1011;
    static constexpr int IDC_REDO = 1012;
    static constexpr int IDC_ZOOMIN = 1013;
    static constexpr int IDC_UNDO = 1014;
    static constexpr int IDC_DELETEIMAGE = 1015;
    static constexpr int IDC_SAVEAS = 1016;
    static constexpr int IDC_CLRMODE0 = 1017;
    static constexpr int IDC_FITFRAME = 1018;
    static constexpr int IDC_SOURCEIMAGESIZE = 1019;
    static constexpr int IDC_TREESWITCH = 1020;
    static constexpr int IDC_ROTATELEFT = 1021;
    static constexpr int IDC_ROTATERIGHT = 1022;
    static constexpr int IDC_SOURCEIMAGE = 1023;
    static constexpr int IDC_CURVE = 1024;
    static constexpr int IDC_PEN = 1025;
    static constexpr int IDC_CROP = 1026;
    static constexpr int IDC_SHOWRIGHT = 1027;
    static constexpr int IDC_SHOWLEFT = 1028;
    static constexpr int IDC_ROTATEEX = 1029;
    static constexpr int IDC_SWITCHBROWNANDCAMERA = 1030;
    static constexpr int IDC_AUTOFLAT = 1031;
    static constexpr int IDC_OCR = 1032;
    static constexpr int IDC_IMAGEPROCESS = 1033;
    static constexpr int IDC_PRINT = 1034;
    static constexpr int IDC_ASSIST = 1035;
    static constexpr int IDC_MAINHOME = 1036;
    static constexpr int IDC_STSTARTSCAN = 1039;
    static constexpr int IDC_CORRECTMODE = 1040;
    static constexpr int IDC_STIMAGEPROCESS = 1041;
    static constexpr int IDC_STATUS = 1042;
    static constexpr int IDC_CLRMODE1 = 1079;
    static constexpr int IDC_CLRMODE2 = 1080;
    static constexpr int IDC_CLRMODE3 = 1081;
    static constexpr int IDC_CLRMODE4 = 1082;
    static constexpr int IDC_FAQ = 1154;
    static constexpr int IDC_HELP = 1155;

    // Commands of the help menu (and the quick-start guide, which no menu entry carries).
    // The options command (beside the button's).
    static constexpr int ID_OPTION = 1064;
    static constexpr int ID_OPENQUICKSTART = 1065;
    static constexpr int ID_OPENMANUAL = 1066;
    static constexpr int ID_ABOUT = 1067;
    static constexpr int ID_SHOWATTENTION = 1072;
    static constexpr int ID_FEEDBACK = 1157;
    static constexpr int ID_OPENFAQ = 1167;

    static constexpr int kHitBottomRight = 17;  // the platform's bottom-right sizing code

    explicit CVorlenDlg(QWidget* parent = nullptr);
    ~CVorlenDlg() override;
    CVorlenDlg(const CVorlenDlg&) = delete;
    CVorlenDlg& operator=(const CVorlenDlg&) = delete;

    // Initialises, shows and runs the window; returns IDCANCEL once it has been closed.
    int DoModal();
    bool OnInitDialog();
    void InitModuleDir();
    void LoadConfig();
    // Runs the command of a control; false for a command this window does not handle.
    bool OnCommand(int id);
    // True when a click on the control runs a command or is meant to do nothing; a button
    // without a command is disabled.
    static bool HasCommand(int id);
    void OnClose();
    // The options dialog, modal.
    void OnBnClickedOption();
    // Stops and waits for every registered worker; once.
    void StopWorkers();

    // The control panels (VorlenDlgDevices.cpp): started at the end of the initialisation and
    // again when the camera view opens a camera (a running reader is not started twice);
    // stopped and joined on close, before any panel goes.
    void StartDevCtrlPanels();
    void StopDevCtrlPanels();
    // What the keys of the camera and the control panels ask for; dropped in the browse view.
    void OnTakePictureFromDevice();
    void OnCameraTakePicture();
    void OnStartVideoRecord();
    void OnStopVideoRecord();
    void OnCameraZoomIn();
    void OnCameraZoomOut();

    // Skins, background and start-up layout.
    void InitWindowRect();
    void LayoutCaptionButtons();
    void SetRoundRegion();
    void DrawBackground();
    void LoadSkins();
    QRect GetOperatorPanelRect() const;
    void LayoutToolButtons();
    void SetProcessButtonManual();
    void SetProcessButtonAdjustAfterFlat();

    // Language texts and tooltips.
    void AddToolTip(QWidget* window, const QString& text);
    void UpdateToolTip(QWidget* window, const QString& text);
    void ApplyLanguage(bool bRegister);
    void ApplyCaptionTexts();
    void InitColorModeButtons();
    QString TranslateText(const QString& text) const { return text; }

    // Page tool bar and background.
    void ShowImageToolBar(int nCmdShow);
    void ShowEditToolButtons(int nCmdShow);
    void RepaintBackground(bool bHideOperatorPanel);
    // The colour-mode buttons: none checked, or the one of an ImgColorMode.
    void UncheckColorModeButtons();
    void SelectColorModeButton(int nColorMode);
    // The assist button is offered for pages that were flattened or captured as one page.
    void UpdateAssistButton(int nScanPaperType);

    // Views and view switching.
    void OnBnClickedClose();
    void ConfirmExit();
    void ShowVideoRecordingNotice();
    void OnBnClickedStartScan();
    bool EnsureBookSelected();
    void StartRescan(int nKind);
    bool SwitchToCameraView();
    void SwitchToBrowseView();
    void OnBnClickedSwitchBrownAndCamera();
    void SetSwitchButtonSkin(bool bCamera);
    void SetScanButtonSkin(bool bBrowse);
    void OnBnClickedAssist();
    void EnterAssistMode();
    void ExitAssistMode();
    void UpdateAssistCaption();
    void OnBnClickedMainHome();
    // Automatic page-turn scanning (VorlenDlgAutoScan.cpp): entered from the camera view (the
    // capture settings' auto-scan button), left by the strip's exit button back to the camera
    // view, or by the close and main-page buttons to the browse view.
    void EnterAutoScan();
    void LeaveAutoScan();
    void LeaveAutoScanToBrowse();

    // Window frame.
    void OnBnClickedMin();
    void OnBnClickedMaxRestore();
    void ToggleMaximize();
    void Maximize();
    void Restore();
    void UpdateResizeCursor(int x, int y);
    void OnMove();

    // The page view's commands: previous and next page, back to the file, fit, 1:1, zoom, and
    // saving a view's edits into the page (VorlenDlgPageView.cpp).
    void OnBnClickedPrevImage();
    void OnBnClickedNextImage();
    void OnBnClickedSourceImage();
    // Fit, 1:1 and zoom on the selected view, when it shows an existing file.
    void OnBnClickedFitFrame();
    void OnBnClickedSourceImageSize();
    void OnBnClickedZoomIn();
    void OnBnClickedZoomOut();
    void OnBnClickedPrint();
    // Page tool bar: turn the current page a quarter, delete it (after asking), show or hide the
    // edit tools, change its colour mode (index of the colour button, 0..4), OCR of the checked
    // pages.
    void OnBnClickedRotateLeft();
    void OnBnClickedRotateRight();
    void RotateCurPage(int op);
    void OnBnClickedDeleteImage();
    void OnBnClickedImageProcess();
    void OnBnClickedClrMode(int index);
    void OnBnClickedClrMode0() { OnBnClickedClrMode(0); }
    void OnBnClickedClrMode1() { OnBnClickedClrMode(1); }
    void OnBnClickedClrMode2() { OnBnClickedClrMode(2); }
    void OnBnClickedClrMode3() { OnBnClickedClrMode(3); }
    void OnBnClickedClrMode4() { OnBnClickedClrMode(4); }
    void OnBnClickedOcr();
    bool SaveEditedImage();
    bool CheckCurImageFile() const;
    // The arrow keys step through the book (left and up back, right and down on); false for
    // another key.
    bool OnArrowKey(int key);
    // Writes the selected view's picture to a file the user chooses, and says how it went.
    void OnBnClickedSaveAs();
    // Flattens the current page behind the wait dialog; not for a page left as captured.
    void OnBnClickedAutoFlat();
    void StartAutoFlatJob();
    // The flattening job is there once the flattening is wired into the wait dialog.
    static bool IsAutoFlatAvailable();
    // The label under the assist button: the assist view from the browse view, flattening in it.
    void OnBnClickedCorrectMode();
    // Enables the buttons whose job the wait dialog can run now.
    void UpdateJobCommands();

    // Help menu and documents, about and feedback (VorlenDlgHelp.cpp).
    void OnBnClickedHelpMenu();
    // The help menu's entries, in order, with their commands; 0 is a separator.
    std::unique_ptr<QMenu> BuildHelpMenu();
    void OnBnClickedFaq();
    void OnOpenFaq();
    void OnOpenManual();
    void OnShowAttention();
    void OnOpenQuickStart();
    void OnFeedback();
    void OnAbout();

    // Page numbers of flattened pages (VorlenDlgPageIndex.cpp); any thread.
    // The files in the selected book's processed thumbnail folder; bExact false adds 1.
    int CountThumbnailFiles(int nUnused, bool bExact);
    // Stamps the thumbnail count (CountThumbnailFiles) into the image handle, or into the file
    // with hImage 0, while the setting AddPageIndex is on; true when the number was drawn (and,
    // with a file, written). nIndex does not change the number.
    bool DrawIndexToImage(int hImage, const QString& strFile, int nIndex, bool bExact);
    // The edit modes of the selected view with their tool bars (VorlenDlgEditTools.cpp): the
    // curve dots (browse view only), free rotation and the crop frame.
    void OnBnClickedCurve();
    void OnBnClickedRotateEx();
    void OnBnClickedCrop();
    void OnBnClickedPen();

    // Panel layout and tree panel.
    QRect GetWorkAreaRect(QRect& rect) const;
    void LayoutFolivue();
    void LayoutCameraPanels();
    void LayoutScanOperator();
    void LayoutAutoScanPage();
    void LayoutSwitchButton();
    void LayoutShowModeChecks();
    void LayoutEditToolButtons();
    void LayoutBatchProcessPanel();
    void LayoutColorModeButtons();
    void LayoutTreePanel();
    void OnBnClickedButton22();
    void SetTreeSwitchSkin(bool bExpanded);
    void HideTreePanel();
    void RestoreTreePanel();
    // Lays every panel and control out again for the current client size.
    void LayoutForClientSize();

    // ---- members, in the order they are constructed ----
    QIcon m_hIcon;
    CSingleInstance* m_singleInstance = nullptr;  // the guard the application acquired
    FMemDC m_memDC;
    QString m_strModuleDir;  // program folder, with a trailing '/'
    FButton m_btnClose{this};
    FButton m_btnMin{this};
    FButton m_btnOption{this};
    FButton m_btnMaxRestore{this};
    FButton m_btnHelp{this};
    FButton m_btnFAQ{this};
    FCheckBox m_chkShowLeft{this};
    FCheckBox m_chkShowRight{this};
    std::uint8_t m_bMaximized = 0;
    QRect m_rcRestore;
    FStatic m_stTitle{this};
    FButton m_btnStartScan{this};
    CDlg_tree m_dlgTree;
    CDlg_FileList m_dlgFileList;
    FPictureCtrl m_picLogo{this};
    FStatic m_stStartScan{this};
    FStatic m_stStatus{this};
    FButton m_btnMainHome{this};
    FButton m_btnAssist{this};
    FButton m_btnSourceImage{this};
    FButton m_btnPrevImage{this};
    FButton m_btnNextImage{this};
    FButton m_btnZoomIn{this};
    FButton m_btnZoomOut{this};
    FButton m_btnRedo{this};
    FButton m_btnUndo{this};
    FButton m_btnDeleteImage{this};
    FButton m_btnFitFrame{this};
    FButton m_btnSourceImageSize{this};
    FButton m_btnRotateLeft{this};
    FButton m_btnRotateRight{this};
    FButton m_btnSaveAs{this};
    FButton m_btnCurve{this};
    FButton m_btnCrop{this};
    FButton m_btnPen{this};
    FButton m_btnRotateEx{this};
    FButton m_btnAutoFlat{this};
    FButton m_btnImageProcess{this};
    FButton m_btnOcr{this};
    FButton m_btnPrint{this};
    FButton m_btnTreeSwitch{this};
    int m_bTreeCollapsed = 0;
    int m_nTreeWidth = 270;
    std::atomic<int> m_bBrowseMode{1};
    CDlg_ImgPreview m_dlgImgPreview;
    CDlg_Camera m_dlgCamera;
    CDlg_CameraSetting m_dlgCameraSetting;
    std::atomic<std::uint8_t> m_bResolutionChanged{0};
    CDlg_SaturationContrastSharpen m_dlgSaturationContrastSharpen;
    CDlg_WaterMark m_dlgWaterMark;
    CDlg_FillHole m_dlgFillHole;
    CDlg_BatchProcess m_dlgBatchProcess;
    CDlg_CropParamSetting m_dlgCropParamSetting;
    CAppConfig m_config;
    std::uint8_t m_bHideOperatorPanel = 0;
    fs::ToolTipCtrl m_toolTip;
    // What the control-panel readers reach of this window; it outlives them.
    std::unique_ptr<fs::DevCtrlPanelHost> m_devCtrlPanelHost;
    CDevCtrlPanel m_devCtrlPanel;
    CDevCtrlPanel_QX10P m_devCtrlPanelQX10P;
    FButton m_btnSwitchBrownAndCamera{this};
    CDlg_ScanOperator m_dlgScanOperator;
    CDlg_AutoScanPage m_dlgAutoScanPage;
    // Created hidden at start-up and never shown; the options command runs a dialog of its own.
    CDlg_Option m_dlgOption;
    std::uint8_t m_bEditToolsShown = 0;
    QBrush m_hBkBrush;
    QBrush m_hBkBrushLight;
    QBrush m_hWhiteBrush;
    CLogFile m_log;
    // The imaging library's OCR; it goes before the log.
    CSdkOcrHolder m_sdkOcr{m_log};
    std::uint8_t m_bSinglePageView = 0;
    FStatic_ColorMode m_stClrMode[5];
    std::atomic<int> m_nViewMode{ViewMode_Browse};
    FStatic m_stCorrectMode{this};
    FStatic m_stImageProcess{this};
    std::atomic<std::uint8_t> m_bImageMergeFlag{0};
    std::atomic<int> m_nImageMergeStep{0};
    CDlg_CameraScale m_dlgCameraScale;
    std::uint8_t m_bAskOutputDir = 1;
    QString m_strOcrOutputFile;
    QString m_strOcrPath;
    int m_nOcrSaveType = 3;
    std::atomic<std::uint8_t> m_bCaptureFlag{0};
    int m_nHitCode = 0;

    // The workers to stop and join when the window closes.
    fs::WorkerSet m_workers;
    // The capture that the page-turn detection asks for, on the GUI thread: the device key's
    // (OnTakePictureFromDevice) unless replaced.
    std::function<void()> m_fnAutoScanCapture;
    // The screen's work area (the system's by default; tests set their own).
    std::function<QRect()> m_fnWorkArea;

    // The caption buttons' template width (23 dialog units).
    static int CaptionButtonWidth();
    bool IsInitDone() const { return m_bInitDone; }
    QRect WorkArea() const;

public slots:
    void reject() override;

protected:
    qintptr OnMessage(const fs::Message& m) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // The colour-mode buttons make room for the bottom band's buttons on the right as the view
    // shows or hides them.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ConnectCommands();
    // The page-turn detection's status to the strip and its capture to m_fnAutoScanCapture.
    void WireAutoScan();
    // The auto-scan strip hidden, the detection stopped, the stamp overlay and zoom slider back.
    void EndAutoScan();
    static const std::vector<std::pair<int, void (CVorlenDlg::*)()>>& CommandHandlers();
    void ShowCameraPanels();
    void ShowCameraViewWithoutLoading(int mode);
    void ShowCaptureBar(int fromStep);
    // The page view of the assist view: from the tree panel's left edge to the page list's right.
    QRect AssistPreviewRect() const;
    void SetFaqButtonText();
    // After a change of language: the tips that follow the window's state, in the new language.
    void ApplyStateToolTips();
    void PlaceTemplateControls();
    void MoveControl(QWidget& control, const fs::WinRect& r);
    fs::WinRect ClientRect() const;
    static fs::WinRect WindowRectOf(const QWidget& window);
    void SetMaxRestoreSkin(bool bMaximized);
    // The page tool bar shown and hidden as one.
    std::vector<QWidget*> PageToolBar();
    const QImage& BackgroundImage() const;
    const QImage& OperatorPanelImage() const;

    bool m_bInitDone = false;
    bool m_bWorkersStopped = false;
    fs::WorkerSet::Id m_nDevCtrlPanelsWorker = 0;
    // Manual move and resize when the window system does not do them.
    enum class Drag { None, Move, Resize };
    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    QRect m_dragGeometry;
    mutable QImage m_imgBackground;
    mutable QImage m_imgOperatorPanel;
};
