// CDlg_ScanOperator: creation, the scan command and the capture state, video rotation, the
// one-shot focus and the selection-frame mode (recording and image merge:
// Dlg_ScanOperatorRecord.cpp; skins, texts and layout: Dlg_ScanOperatorLayout.cpp).

#include "capture/Dlg_ScanOperator.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CaptureFlags.h"
#include "config/BookNode.h"
#include "config/SettingValues.h"
#include "platform/HeapPolicy.h"
#include "platform/zq/zq.h"

#include <QTimer>

namespace {

// Drives the capture tool bar from the scan command to the end of a capture. The scan command
// refuses to overlap a running capture, marks one as begun, then either posts a message to the
// main window for devices that take stills or asks the camera view for its next preview frame;
// SetBtnScanState(false) closes the cycle. The one-shot focus waits on its own thread and reports
// back by a posted message, so that the button is touched only on the window's thread. That thread
// is stopped and joined both by the closing step and by the destructor.
constexpr unsigned kMsgFocusDone = fs::WM_USER + 2110;

}  // namespace

CDlg_ScanOperator::CDlg_ScanOperator() : ChildPanel(IDD, QSize(400, 70), QColor(70, 70, 70)) {
    connect(&m_btnScan, &QAbstractButton::clicked, this, [this] { OnBnClickedScan(); });
    connect(&m_btnRotateVideo, &QAbstractButton::clicked, this, [this] { OnBnClickedRotateVideo(); });
    connect(&m_btnReFocus, &QAbstractButton::clicked, this, [this] { OnBnClickedReFocus(); });
    connect(&m_btnStartVideo, &QAbstractButton::clicked, this, [this] { OnBnClickedStartVideo(); });
    connect(&m_btnStopVideo, &QAbstractButton::clicked, this, [this] { OnBnClickedStopVideo(); });
    connect(&m_chkSelFrame, &QAbstractButton::clicked, this, [this] { OnBnClickedSelFrame(); });
    // The caption turns the box over and acts as the box.
    connect(&m_stCropVideo, &QAbstractButton::clicked, this, [this] {
        // Qt sends clicked for a click, not for a check set by code, so the handler is called by
        // hand.
        m_chkSelFrame.SetCheck(!m_chkSelFrame.GetCheck());
        OnBnClickedSelFrame();
    });
}

// Destroying a std::thread that is still joinable ends the program. The stop is requested first to
// cut the 8 second wait short; a wait supplied through m_fnFocusSleep is not cut short, and the
// join lasts until it returns.
CDlg_ScanOperator::~CDlg_ScanOperator() {
    m_focusStop.Request();
    JoinFocusThread();
}

void CDlg_ScanOperator::Create(QWidget* parent) {
    // A second call must not get further, as it would register the closing step twice.
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    SetSkins();
    ApplyLanguage();
    SetBtnScanState(false);
    m_btnStopVideo.hide();
    m_stRecordTime.hide();
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_Camera& cam = main->m_dlgCamera;
    if (cam.IsCreated() && cam.GetVideoCapHandle() == 0) {
        m_btnStartVideo.SetDisabled(true);
        m_btnStopVideo.SetDisabled(true);
    }
    // The selection-frame mode starts off.
    cam.m_bShowSelFrame = true;
    cam.ToggleSelFrameMode();
    main->m_config.m_settings.m_strCameraTracker_ShowFlag = QStringLiteral("0");
    m_chkSelFrame.SetCheck(false);
    // A rectangle drawn in selection-frame mode takes its picture through the scan command.
    cam.m_fnScanCommand = [this] { OnBnClickedScan(); };
    // Closing finishes a recording before the camera view stops (newer steps run first).
    m_nWorkerStep = main->m_workers.Add(QStringLiteral("capture tool bar"), [this] {
        // The focus thread works on the device, so it too must have ended before the camera view
        // stops.
        FinishRecordingOnClose();
        m_focusStop.Request();
        JoinFocusThread();
    });
}

qintptr CDlg_ScanOperator::OnMessage(const fs::Message& m) {
    switch (m.msg) {
    case fs::WM_ImageMergeCapture: return OnImageMergeCapture(m.payload.value<fs::CapturedImage>());
    case kMsgFocusDone:
        // The message is the thread's last act, so this join hardly waits. It also makes the
        // thread object free for the next focus, which is refused while it is joinable.
        JoinFocusThread();
        m_btnReFocus.SetDisabled(false);
        m_btnReFocus.repaint();
        return 0;
    default: return ChildPanel::OnMessage(m);
    }
}

// ---- the scan command ----

void CDlg_ScanOperator::OnBnClickedScan() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_Camera& cam = main->m_dlgCamera;
    if (!cam.GetDevHandle())
        return;
    // One picture at a time, whatever asks for it.
    if (m_bPhotographing || cam.m_bCapturing)
        return;
    // No book to take it into: the operator chooses or makes one first.
    const CBookNode* book = main->m_dlgTree.GetSelectedNode();
    // Giving up here leaves nothing to undo, since the button is not yet disabled. The book
    // pointer is not used further down, as the operator may have changed the selection.
    if (main->m_dlgTree.GetItemCount() <= 0 || !book || book->m_nType != NodeType_Book) {
        if (!main->EnsureBookSelected())
            return;
    }
    // Asked for on every scan, not just for special models: the call also brings the panel's
    // m_nPaperType up to date with the checked button.
    const int paperType = main->m_dlgCameraSetting.GetPaperType();
    if (cam.IsSpecialModel() && (paperType == PaperType_Double || paperType == PaperType_Single))
        SetGainForCapture();
    // Comes before the post or the request, so that another scan command arriving meanwhile is
    // refused above.
    SetBtnScanState(true);
    const bool deviceStills = fs::camera::isDeviceStillType(cam.m_nDevType);
    if (deviceStills) {
        fs::PostMessage(main, fs::WM_CameraTakePicture);
    } else {
        // Read once into a local, because the atomic could change between the test and the
        // request. Mode 3 (append) asks for a capture; mode 5 (image merge) falls outside the
        // range and only frees the button.
        const int mode = main->m_dlgCameraSetting.m_nAddMode;
        if (mode >= CDlg_Camera::AddMode_InsertFront && mode <= CDlg_Camera::AddMode_Append)
            RequestCapture(mode);
        else
            SetBtnScanState(false);  // no capture follows: the button works again
    }
    main->m_btnStartScan.hide();
    main->m_stStartScan.hide();
    main->m_dlgFileList.ShowLoadFilesButton(deviceStills ? fs::SW_HIDE : fs::SW_SHOW);
    main->m_dlgFileList.ShowImportExportButtons(deviceStills ? fs::SW_HIDE : fs::SW_SHOW);
}

// Relies on the caller having checked the main window and the device handle.
void CDlg_ScanOperator::SetGainForCapture() {
    CVorlenDlg* main = fs::mainWnd();
    CDlg_Camera& cam = main->m_dlgCamera;
    const int dev = cam.GetDevHandle();
    const int index = fs::decimalValue(main->m_config.m_settings.m_strResolutionIndex);
    const long long w = zqGetResolutionWidthEx(dev, 1, index);
    const long long h = zqGetResolutionHeightEx(dev, 1, index);
    const int before = zqGetVideoProcAmp(dev, ZQ_AMP_GAIN, ZQ_GET_CURRENT);
    zqWriteInfo(ZQ_LOG_DEBUG, "capture image before gain set val:%d", before);
    // The gain depends on the pixel count of the chosen resolution: 2592 x 1944 is 5038848 and
    // gets 100, 3264 x 2448 is 7990272 and gets 150.
    zqSetVideoProcAmp(dev, ZQ_AMP_GAIN, w * h > 5499999 ? 150 : 100, ZQ_AMP_SET_VALUE);
    zqWriteInfo(ZQ_LOG_DEBUG, "capture image after gain set val:%d", before);
}

// Does not mark a capture as in progress; the caller does that with SetBtnScanState(true).
void CDlg_ScanOperator::RequestCapture(int nAddMode) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->m_dlgFileList.ClearPreview();
    main->m_dlgCamera.RequestPreviewCapture(nAddMode);
}

void CDlg_ScanOperator::SetBtnScanState(bool bPhotographing) {
    const char* fn = "CDlg_ScanOperator::SetBtnScanState";
    zqWriteInfo(ZQ_LOG_INFO, "====void CDlg_ScanOperator::SetBtnScanState(bool bPhotographing) start ====");
    if (bPhotographing) {
        m_btnScan.SetDisabled(true);
        zqWriteInfo(ZQ_LOG_INFO, "(%s) m_btnScan.SetDisabled(true)", fn);
    } else {
        m_btnScan.SetDisabled(false);
        if (CVorlenDlg* main = fs::mainWnd())
            main->m_dlgCamera.m_bSkipFrame = 0;
        // Once the capture's receiver has let go of its pictures, what they took goes back.
        if (m_bPhotographing)
            QTimer::singleShot(0, this, [] { fs::GiveBackFreeMemory(); });
    }
    m_bPhotographing = bPhotographing;
    m_btnScan.repaint();
    zqWriteInfo(ZQ_LOG_INFO, "(%s) SetBtnScanState(bool bPhotographing) end", fn);
}

// ---- rotation and focus ----

void CDlg_ScanOperator::OnBnClickedRotateVideo() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_Camera& cam = main->m_dlgCamera;
    // Adding 270 turns a quarter back without going negative. From 180 the sum is 450, which is
    // why it is normalised before it is stored.
    cam.m_nRotateAngle = fs::camera::normaliseRotation(cam.m_nRotateAngle + 270);
    cam.m_bResetFrameTracker = 1;
}

void CDlg_ScanOperator::OnBnClickedReFocus() {
    CVorlenDlg* main = fs::mainWnd();
    // Also refuses while a finished focus still has its message waiting, since assigning to a
    // joinable std::thread would end the program.
    if (!main || m_focusThread.joinable())
        return;
    CDlg_Camera& cam = main->m_dlgCamera;
    m_btnReFocus.SetDisabled(true);
    m_btnReFocus.repaint();
    cam.SetAutoFocus(true);
    const int type = cam.m_nDevType;
    const int dev = cam.GetDevHandle();
    // A request left from before would end the new wait at once, so it is cleared before the
    // thread starts. The thread gets its own copies of type, handle and wait function and does not
    // read the camera view.
    m_focusStop.Reset();
    m_focusThread = std::thread([this, type, dev, sleep = m_fnFocusSleep] {
        bool stopped;
        if (sleep) {
            sleep(std::chrono::milliseconds(8000));
            stopped = m_focusStop.Requested();
        } else {
            stopped = m_focusStop.Sleep(std::chrono::milliseconds(8000));
        }
        if (!stopped && dev) {
            // Automatic focus has found the page: it is held there.
            if (type == 1 || type == 5) {
                zqSetCameraControl(dev, ZQ_CTRL_FOCUS, 0, 1);
                zqSetCameraControl(dev, ZQ_CTRL_FOCUS, zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_CURRENT), 0);
            } else if (type == 3 || type == 7) {
                zqSetCameraControl(dev, ZQ_CTRL_FOCUS, zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_CURRENT), 0);
            }
        }
        // Posted after a stop as well, so the button comes back whichever way the wait ended.
        fs::PostMessage(this, kMsgFocusDone);
    });
}

void CDlg_ScanOperator::JoinFocusThread() {
    if (m_focusThread.joinable())
        m_focusThread.join();
}

// ---- the selection-frame mode ----

void CDlg_ScanOperator::OnBnClickedSelFrame() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    // The camera view is toggled, not told the box's state, so this handler must run exactly once
    // for each change of the box or the two drift apart.
    main->m_dlgCamera.ToggleSelFrameMode();
    const bool on = m_chkSelFrame.GetCheck();
    main->m_config.m_settings.m_strCameraTracker_ShowFlag = fs::decimalText(on ? 1 : 0);
    CDlg_CameraSetting& setting = main->m_dlgCameraSetting;
    if (on) {
        setting.ClearProcessForSelFrame();
        const int view = main->m_nViewMode;
        if (view == ViewMode_AutoScan || view == ViewMode_VideoRecord)
            setting.m_btnImageMerge.hide();
    } else {
        setting.CheckKeepSrcAfterSelFrame();
    }
}

void CDlg_ScanOperator::OnBnClickedSwitchToBrown() {
    ShowWindow(fs::SW_HIDE);
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    // The call switches between the two views, so it is made only from the camera side; in browse
    // mode it would lead back. The view mode is set afterwards so that it has the last word.
    if (!main->m_bBrowseMode)
        main->OnBnClickedSwitchBrownAndCamera();
    main->m_nViewMode = ViewMode_Browse;
}
