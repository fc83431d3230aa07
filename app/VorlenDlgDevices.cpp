// The main window and the devices' keys: starting and stopping the control-panel readers, what
// they may reach of the window, and the messages that the camera's and the panels' keys post.

#include "app/VorlenDlg.h"

#include "capture/CaptureFlags.h"
#include "platform/OnGui.h"
#include "ui/MessageBox.h"

#include <QMetaObject>

namespace {

// The readers reach the window only through this: reads and changes run on the GUI thread,
// keys arrive as posted messages. While the readers are being stopped it answers as a window
// without a camera that refuses every key, so that a reader waiting for the GUI thread ends
// without opening a dialog.
class MainWindowPanelHost : public fs::DevCtrlPanelHost {
public:
    explicit MainWindowPanelHost(CVorlenDlg& wnd) : m_wnd(wnd) {}

    // GUI thread.
    void SetAttached(bool attached) { m_bAttached = attached; }

    Camera OpenCamera() override {
        return fs::onGui([this] {
            Camera c;
            if (m_bAttached) {
                m_wnd.m_dlgCamera.ReadDevPidVid(c.strPid, c.strVid);
                c.nDevType = m_wnd.m_dlgCamera.m_nDevType;
            }
            return c;
        });
    }

    fs::ctrlpanel::WindowState State() override {
        return fs::onGui([this] {
            fs::ctrlpanel::WindowState s;
            if (m_bAttached) {
                s.viewMode = m_wnd.m_nViewMode;
                s.browseMode = m_wnd.m_bBrowseMode != 0;
                s.capturing = m_bPhotographing;
            }
            return s;
        });
    }

    void Post(unsigned msg) override { fs::PostMessage(&m_wnd, msg); }

    bool EnsureBookSelected() override {
        return fs::onGui([this] { return m_bAttached && m_wnd.EnsureBookSelected(); });
    }

    void SetScanButtonBusy() override {
        fs::onGui([this] {
            if (m_bAttached)
                m_wnd.m_dlgScanOperator.SetBtnScanState(true);
        });
    }

    void CycleOutputImageFormat() override {
        fs::onGui([this] {
            if (!m_bAttached)
                return;
            CAppConfig& config = m_wnd.m_config;
            config.SetOutputImageFormat(fs::ctrlpanel::NextOutputImageFormat(config.GetOutputImageFormat()));
        });
    }

    void PanelNotAccessible(const QString& path, int vid, int pid) override {
        const QString text =
            QStringLiteral("The key panel (USB %1:%2) is plugged in, but this user may not open %3. "
                           "Run scripts/install-udev-rule.sh once, then unplug the panel and plug it in "
                           "again.")
                .arg(vid, 4, 16, QLatin1Char('0'))
                .arg(pid, 4, 16, QLatin1Char('0'))
                .arg(path);
        m_wnd.m_log.Log(text);
        // Told once a run; the box opens on the GUI thread without holding the finder.
        QMetaObject::invokeMethod(
            &m_wnd,
            [this, text] {
                if (m_bTold)
                    return;
                m_bTold = true;
                fs::askUser(m_wnd.m_config.m_texts.m_strMessageBox_Tooltip, text, false, 0, &m_wnd);
            },
            Qt::QueuedConnection);
    }

    void Log(const QString& line) override { m_wnd.m_log.Log(line); }

private:
    CVorlenDlg& m_wnd;
    bool m_bAttached = true;  // GUI thread
    bool m_bTold = false;     // GUI thread
};

MainWindowPanelHost& hostOf(const std::unique_ptr<fs::DevCtrlPanelHost>& host) {
    return static_cast<MainWindowPanelHost&>(*host);  // the only kind this window makes
}

}  // namespace

void CVorlenDlg::StartDevCtrlPanels() {
    if (m_bWorkersStopped)
        return;  // closing
    if (!m_devCtrlPanelHost)
        m_devCtrlPanelHost = std::make_unique<MainWindowPanelHost>(*this);
    hostOf(m_devCtrlPanelHost).SetAttached(true);
    m_devCtrlPanel.Start(m_devCtrlPanelHost.get(), fs::ctrlpanel::kDefaultPanelPid,
                         fs::ctrlpanel::kDefaultPanelVid);
    m_devCtrlPanelQX10P.Init(m_devCtrlPanelHost.get());
    if (!m_nDevCtrlPanelsWorker)
        m_nDevCtrlPanelsWorker = m_workers.Add(QStringLiteral("control panels"), [this] { StopDevCtrlPanels(); });
}

void CVorlenDlg::StopDevCtrlPanels() {
    if (m_devCtrlPanelHost)
        hostOf(m_devCtrlPanelHost).SetAttached(false);
    m_devCtrlPanel.Stop();
    m_devCtrlPanelQX10P.Stop();
}

qintptr CVorlenDlg::OnMessage(const fs::Message& m) {
    static const std::pair<unsigned, void (CVorlenDlg::*)()> kHandlers[] = {
        {fs::WM_TakePictureFromDevice, &CVorlenDlg::OnTakePictureFromDevice},
        {fs::WM_CameraTakePicture, &CVorlenDlg::OnCameraTakePicture},
        {fs::WM_StartVideoRecord, &CVorlenDlg::OnStartVideoRecord},
        {fs::WM_StopVideoRecord, &CVorlenDlg::OnStopVideoRecord},
        {fs::WM_CameraZoomIn, &CVorlenDlg::OnCameraZoomIn},
        {fs::WM_CameraZoomOut, &CVorlenDlg::OnCameraZoomOut},
    };
    for (const auto& [msg, handler] : kHandlers) {
        if (m.msg == msg) {
            (this->*handler)();
            return 0;
        }
    }
    return MessageWindow::OnMessage(m);
}

namespace {

// Every key or message that reaches its handler is written to the program log.
void logReceived(CLogFile& log, const char* handler) {
    log.Log(QStringLiteral("(%1) received").arg(QLatin1String(handler)));
}

}  // namespace

void CVorlenDlg::OnTakePictureFromDevice() {
    if (m_bBrowseMode)
        return;
    logReceived(m_log, "CVorlenDlg::OnTakePictureFromDevice");
    m_dlgScanOperator.OnBnClickedScan();
}

void CVorlenDlg::OnCameraTakePicture() {
    if (m_bBrowseMode || m_nViewMode == ViewMode_VideoRecord) {
        // The button was disabled for this picture: it works again unless another is being taken.
        if (!m_dlgCamera.m_bCapturing)
            m_dlgScanOperator.SetBtnScanState(false);
        return;
    }
    logReceived(m_log, "CVorlenDlg::OnCameraTakePicture");
    m_dlgCamera.TakePicture();
}

void CVorlenDlg::OnStartVideoRecord() {
    if (m_bBrowseMode)
        return;
    logReceived(m_log, "CVorlenDlg::OnStartVideoRecord");
    m_dlgScanOperator.OnBnClickedStartVideo();
}

void CVorlenDlg::OnStopVideoRecord() {
    if (m_bBrowseMode)
        return;
    logReceived(m_log, "CVorlenDlg::OnStopVideoRecord");
    m_dlgScanOperator.OnBnClickedStopVideo();
}

void CVorlenDlg::OnCameraZoomIn() {
    if (m_bBrowseMode || m_nViewMode == ViewMode_VideoRecord)
        return;
    logReceived(m_log, "CVorlenDlg::OnCameraZoomIn");
    m_dlgCamera.ZoomIn();
}

void CVorlenDlg::OnCameraZoomOut() {
    if (m_bBrowseMode || m_nViewMode == ViewMode_VideoRecord)
        return;
    logReceived(m_log, "CVorlenDlg::OnCameraZoomOut");
    m_dlgCamera.ZoomOut();
}
