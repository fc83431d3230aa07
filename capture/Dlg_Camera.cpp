// CDlg_Camera: creation, devices (arrival, removal, model, preview start and restart), camera
// controls, the recorder and the end of the view's threads.

#include "capture/Dlg_Camera.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CameraModels.h"
#include "capture/CaptureFlags.h"
#include "capture/VideoRecordRules.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/Messages.h"
#include "platform/ShellOpen.h"
#include "platform/zq/zq.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The views that take device events now: the library's event thread posts to a view only while
// it is here, and a view leaves before it goes.
std::mutex g_liveMutex;
// Holds plain pointers and owns nothing; read and changed under g_liveMutex.
std::set<CDlg_Camera*> g_liveViews;

// Empty when the library gives no name, which later yields empty ids. Lower case, because the ids
// are searched for and compared that way.
QString displayNameOf(int dev) {
    char name[128] = {};
    if (zqGetDevDisplayName(dev, name, sizeof name) <= 0)
        return {};
    return QString::fromUtf8(name).toLower();
}

}  // namespace

CDlg_Camera::CDlg_Camera() : ChildPanel(IDD, QSize(640, 480), QColor(70, 70, 70)) {
    m_fnSleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
}

CDlg_Camera::~CDlg_Camera() {
    {
        // Leaving the set comes first: a callback that is just posting holds this mutex, so its
        // post ends before the view goes on dying, and a later callback no longer finds the view.
        // StopCamera does nothing if it has run already.
        std::lock_guard<std::mutex> lock(g_liveMutex);
        g_liveViews.erase(this);
    }
    StopCamera();
}

void CDlg_Camera::Create(QWidget* parent) {
    // A second call does nothing, so the view is entered, the library set up and the recorder
    // created once.
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    OnCreate();
    OnInitDialog();
}

void CDlg_Camera::OnCreate() {
    {
        // The view must be in the set before zqInitDevs, since devCallback drops events for a view
        // it does not find there and an early arrival would be lost.
        std::lock_guard<std::mutex> lock(g_liveMutex);
        g_liveViews.insert(this);
    }
    const int init = zqInitDevs(&CDlg_Camera::devCallback, this);
    m_bDevPresent = init == 0 && zqGetDevCount(ZQ_DEVKIND_CAMERA) != 0 ? 1 : 0;
    m_bCreated = true;
}

void CDlg_Camera::OnInitDialog() {
    m_font12 = QFont(QStringLiteral("Tahoma"));
    m_font12.setPointSize(12);
    m_font14 = QFont(QStringLiteral("Tahoma"));
    m_font14.setPointSize(14);
    m_timer1.start(500, this);
    InitVideoCap();
    m_bShowSelFrame = fs::decimalValue(Settings().m_strCameraTracker_ShowFlag) > 0;
    // Until the capture settings panel says otherwise, the outline follows the stored choice:
    // keep the picture as captured, with one or several documents deskewed.
    const CSettingValues& s = Settings();
    // Several documents win over one: if both settings are above zero, mode 2 is set and the
    // single-document setting is not looked at.
    if (fs::decimalValue(s.m_strCameraSetting_ImageProcessType) == 2) {
        if (fs::decimalValue(s.m_strCameraSetting_MultiDeskewCrop) > 0)
            SetLiveDeskew(2);
        else if (fs::decimalValue(s.m_strCameraSetting_DeskewCrop) > 0)
            SetLiveDeskew(1);
    }
    // Registers StopCamera with the main window, so that it can end the view's threads. The step
    // captures this view, so StopCamera takes it out again by the number kept here.
    if (CVorlenDlg* main = fs::mainWnd())
        m_nWorkerStep = main->m_workers.Add(QStringLiteral("camera view"), [this] { StopCamera(); });
    PublishView();
}

CSettingValues& CDlg_Camera::Settings() {
    // The main window's settings, or a set of the view's own, made on first use and kept, so that
    // values written without a main window are still there at the next call.
    if (CVorlenDlg* main = fs::mainWnd())
        return main->m_config.m_settings;
    if (!m_ownSettings)
        m_ownSettings = std::make_unique<CSettingValues>();
    return *m_ownSettings;
}

const CLanguageTexts& CDlg_Camera::Texts() {
    if (CVorlenDlg* main = fs::mainWnd())
        return main->m_config.m_texts;
    if (!m_ownTexts)
        m_ownTexts = std::make_unique<CLanguageTexts>();
    return *m_ownTexts;
}

void CDlg_Camera::devCallback(int kind, int index, int event, void* user) {
    // The lock is held across the post, not just the lookup, so the destructor cannot get past its
    // erase in between. Until the lookup succeeds, the pointer serves as a key and is not
    // followed.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    auto* view = static_cast<CDlg_Camera*>(user);
    if (!g_liveViews.count(view))
        return;
    if (kind == ZQ_DEVKIND_CAMERA)
        fs::PostMessage(view, fs::WM_DevChangeFromSdk, static_cast<quintptr>(index), event);
    else if (kind == ZQ_DEVKIND_MESSAGE)
        fs::PostMessage(view, fs::WM_DevMsgFromSdk, static_cast<quintptr>(index), event);
}

qintptr CDlg_Camera::OnMessage(const fs::Message& m) {
    switch (m.msg) {
    case fs::WM_DevChangeFromSdk: OnDevChange(static_cast<int>(m.wParam), static_cast<int>(m.lParam)); return 0;
    case fs::WM_RestartCamera: RestartCamera(); return 0;
    case kMsgFrameReady: update(); return 0;
    case kMsgFirstFrame:
        if (CVorlenDlg* main = fs::mainWnd(); main && main->m_bResolutionChanged) {
            // Cleared here so that a later first frame, for instance after a camera was plugged in
            // again, leaves the scan button alone.
            main->m_bResolutionChanged = 0;
            main->m_dlgScanOperator.SetBtnScanState(false);
        }
        return 0;
    case kMsgCaptureDone: {
        // The results are swapped out under the lock and handled after it, so a thread adding a
        // result does not wait for the handling. One message may deliver several results; the
        // message for a result already taken then finds an empty list.
        std::vector<CaptureResult> results;
        {
            std::lock_guard<std::mutex> lock(m_resultMutex);
            results.swap(m_results);
        }
        for (const CaptureResult& r : results)
            OnCaptureDone(r);
        return 0;
    }
    case kMsgDeviceKey: {
        CVorlenDlg* main = fs::mainWnd();
        // The key is dropped while browsing, while a capture or photograph is under way, and in
        // the recording and page-turn modes. The timer below belongs to the view and dies with it,
        // and the main window is looked up again because it may be gone after the pause.
        if (!main || main->m_bBrowseMode || m_bCapturing || m_bPhotographing)
            return 0;
        const int mode = main->m_nViewMode;
        if (mode == ViewMode_VideoRecord || mode == ViewMode_AutoScan)
            return 0;
        // The key is passed on after a short pause, without holding up the GUI meanwhile.
        QTimer::singleShot(190, this, [] {
            zqWriteInfo(ZQ_LOG_DEBUG, "%s  pMain->PostMessage(WM_TakePictureFromDevice, NULL, NULL)",
                        "CDlg_Camera::stillImageCallback");
            if (CVorlenDlg* m = fs::mainWnd())
                fs::PostMessage(m, fs::WM_TakePictureFromDevice);
        });
        return 0;
    }
    default: return 0;
    }
}

void CDlg_Camera::OnDevChange(int index, int event) {
    if (event == ZQ_DEV_ARRIVAL)
        OnDeviceArrival(index);
    else if (event == ZQ_DEV_REMOVAL)
        OnDeviceRemoval(index);
}

void CDlg_Camera::OnDeviceArrival(int index) {
    if (m_bStopped)
        return;
    // New cameras go to the end and the first entry is the one in use. OnDeviceRemoval takes the
    // library's index as the position in this list, so the order must not be changed.
    m_vecDev.push_back(zqCreateDevice(ZQ_DEVKIND_CAMERA, index));
    SetDevType();
    m_nDevVideoCodeType = 2;
    // A camera back after a removal shows its picture again.
    if (IsDevOpened())
        m_bDevPresent = 1;
    StartCamera();
    // The watermark panel's angle and transparency controls and the assist strip's button
    // follow the device type once those panels are built.
    update();
}

void CDlg_Camera::OnDeviceRemoval(int index) {
    // An index outside the list is ignored, for example when the removal comes after StopCamera
    // has emptied it.
    if (index < 0 || index >= static_cast<int>(m_vecDev.size()))
        return;
    const bool inUse = index == 0;
    QString vid;
    if (inUse)
        vid = m_strVid;
    // The handle is released while it is still in the list; erasing then moves the following
    // cameras up, so after the loss of entry 0 the former entry 1 is the one in use.
    zqReleaseDevice(m_vecDev[static_cast<size_t>(index)]);
    m_vecDev.erase(m_vecDev.begin() + index);
    if (!inUse)
        return;  // another camera went: the live view stays
    zqWriteInfo(ZQ_LOG_INFO, "(%s) dbccName:vid_%s", "CDlg_Camera::OnDeviceChange", vid.toUtf8().constData());
    // A capture that waits for this camera ends; the still path says so itself.
    if (m_nCapturePath == 2) {
        g_bScanFromPreview = 0;
        EndCapture(true);
    }
    // Frame, shown picture and geometry belong to the camera that went. They are dropped before
    // another one starts, so that nothing of the old picture is drawn or measured with the new
    // one.
    m_slot.Clear();
    m_shown = ShownFrame{};
    m_geo.Reset();
    PublishView();
    m_bDevPresent = 0;
    if (IsDevOpened()) {
        // The next camera takes its place.
        SetDevType();
        m_bDevPresent = 1;
        StartCamera();
    }
    update();
}

// Takes one id out of a device name. From "usb#vid_1234&pid_5678&mi_00" the key "vid_" is found at
// 4 and the first "&" at 12, which gives the 4 characters from 8, "1234". For "pid_" the search
// runs in "pid_5678&mi_00" and stops at the next "&", giving "5678"; without a further "&" it
// takes the rest. Empty if the key is absent, or if the first "&" comes before the end of "vid_".
QString DevIdField(const QString& displayName, const QString& key) {
    const QString lower = displayName.toLower();
    const QString k = key.toLower();
    if (k == QLatin1String("vid_")) {
        const qsizetype at = lower.indexOf(k);
        const qsizetype amp = lower.indexOf(QLatin1Char('&'));
        if (at < 0 || amp < at + k.size())
            return {};
        return lower.mid(at + k.size(), amp - at - k.size());
    }
    // The product id: in what follows the first "&", up to the next "&".
    const qsizetype amp = lower.indexOf(QLatin1Char('&'));
    const QString rest = amp < 0 ? lower : lower.mid(amp + 1);
    const qsizetype at = rest.indexOf(k);
    if (at < 0)
        return {};
    const qsizetype end = rest.indexOf(QLatin1Char('&'), at + k.size());
    return rest.mid(at + k.size(), end < 0 ? -1 : end - at - k.size());
}

void CDlg_Camera::ReadDevPidVid(QString& strPid, QString& strVid) const {
    // Without an open camera both strings stay as the caller passed them; SetDevType passes empty
    // ones and so notices.
    if (!IsDevOpened())
        return;
    char friendly[128] = {};
    zqGetDevFriendlyName(m_vecDev.front(), friendly, sizeof friendly);
    const QString display = displayNameOf(m_vecDev.front());
    strVid = DevIdField(display, QStringLiteral("vid_"));
    strPid = DevIdField(display, QStringLiteral("pid_"));
}

void CDlg_Camera::SetDevType() {
    QString pid, vid;
    ReadDevPidVid(pid, vid);
    // Both ids are needed. If one is missing, the ids and type found earlier stay in force.
    if (pid.isEmpty() || vid.isEmpty())
        return;
    m_strPid = pid.toLower();
    m_strVid = vid.toLower();
    m_nDevType = fs::camera::deviceTypeFor(m_strVid, m_strPid);
    // A second copy of the type, which FocusEvent goes by; it has to change together with
    // m_nDevType.
    m_nFrameDevType = m_nDevType;
}

const fs::camera::CameraModel* CDlg_Camera::Model() const {
    return fs::camera::findModel(m_strVid, m_strPid);
}

bool CDlg_Camera::IsSpecialModel() const {
    if (m_strPid.isEmpty() || m_strVid.isEmpty())
        return false;
    const fs::camera::CameraModel* m = Model();
    return m && m->special;
}

int CDlg_Camera::GetDevHandle() const { return m_vecDev.empty() ? 0 : m_vecDev.front(); }

// A handle of 0 in first place counts as no camera, even though the list is not empty.
bool CDlg_Camera::IsDevOpened() const { return !m_vecDev.empty() && m_vecDev.front() != 0; }

// Gathers what a preview start needs from settings and model. It also changes state: it may
// correct the stored resolution index and it sets m_nDevVideoCodeType. RestartCamera therefore
// calls it before its thread starts and gives the thread a copy.
CDlg_Camera::StartParams CDlg_Camera::ComputeStart() {
    StartParams p;
    p.dev = GetDevHandle();
    CSettingValues& s = Settings();
    const fs::camera::StartIndices idx =
        fs::camera::startIndices(m_nDevType, m_strVid, m_strPid, s.m_strResolutionIndex);
    if (idx.writeBack)
        s.m_strResolutionIndex = fs::decimalText(idx.stillWritten);
    if (!fs::camera::findModel(m_strVid, m_strPid) && fs::camera::isDeviceStillType(m_nDevType))
        zqWriteInfo(ZQ_LOG_DEBUG, "nResolutionForStill:%d", idx.still);
    p.preview = idx.preview;
    p.still = idx.still;
    p.codec = idx.codec;
    m_nDevVideoCodeType = p.codec;
    p.deviceStills = zqGetSDKtype(p.dev) == ZQ_SDK_DEVICE_STILL;
    zqWriteInfo(ZQ_LOG_INFO, "yulan:%d,chutu:%d", p.preview, p.still);
    zqWriteInfo(ZQ_LOG_INFO, "m_nDevVideoCodeType:%d(1:YUY2 2:MJPG)", p.codec);
    zqWriteInfo(ZQ_LOG_INFO, "SDKtype:%d", zqGetSDKtype(p.dev));
    return p;
}

int CDlg_Camera::StartPreviewWith(const StartParams& p) {
    // A device that takes its own stills gets the still index and this view as the callback's user
    // pointer. For the others the still callback is registered with a null user pointer, so it
    // must not count on having a view.
    if (p.deviceStills)
        return zqStartPreview(p.dev, &CDlg_Camera::viewCallback, this, 0, 0, p.preview, p.codec,
                              &CDlg_Camera::stillImageCallback, this, p.still, 2);
    return zqStartPreview(p.dev, &CDlg_Camera::viewCallback, this, 0, 0, p.preview, p.codec,
                          &CDlg_Camera::stillImageCallback, nullptr, 0, 0);
}

int CDlg_Camera::StartCamera() {
    // -1 means an empty list. An unopened camera or a stopped view gives 0, and the outcome of the
    // start itself goes to the log, not to the caller.
    if (m_vecDev.empty())
        return -1;
    if (m_vecDev.front() == 0 || m_bStopped)
        return 0;
    const StartParams p = ComputeStart();
    const int r = StartPreviewWith(p);
    zqWriteInfo(ZQ_LOG_DEBUG, "(%s) zqStartPreview return:%d", "CDlg_Camera::StartCamera", r);
    return 0;
}

// The options dialog changed the resolution: pause, stop and start the preview again off the GUI
// thread; its first frame enables capturing again.
void CDlg_Camera::RestartCamera() {
    if (m_bStopped || !IsDevOpened())
        return;
    // An earlier restart is waited for: two must not work on the device at once, and assigning to
    // a thread that is still joinable would end the program.
    if (m_restartThread.joinable())
        m_restartThread.join();
    const StartParams p = ComputeStart();
    m_restartThread = std::thread([this, p] {
        const char* fn = "ThreadProc_RSC";
        const int paused = zqPausePreview(p.dev);
        zqWriteInfo(ZQ_LOG_DEBUG, "%s ==PauseCamera_zq 000 return:%d==", fn, paused);
        // Pause, stop and start build on one another; the first that fails ends the restart.
        if (paused != 0)
            return;
        const int stopped = zqStopPreview(p.dev);
        zqWriteInfo(ZQ_LOG_DEBUG, "%s ==StopCamera 111 return:%d==", fn, stopped);
        if (stopped != 0)
            return;
        // Set before the start, because the first frame can arrive on another thread before
        // StartPreviewWith returns.
        m_bFirstFrameAfterRestart = 1;
        const int started = StartPreviewWith(p);
        zqWriteInfo(ZQ_LOG_DEBUG, "%s ==StartCamera 222 return:%d==", fn, started);
    });
}

int CDlg_Camera::PausePreview() { return IsDevOpened() ? zqPausePreview(GetDevHandle()) : -1; }

int CDlg_Camera::StopPreview() { return IsDevOpened() ? zqStopPreview(GetDevHandle()) : -1; }

void CDlg_Camera::ResumeShow() {
    m_bPauseShow = 0;
    PublishView();
}

// ---- camera controls ----

bool CDlg_Camera::ControlRange(int property, int& nMin, int& nMax) const {
    // On false, nMin and nMax are left untouched, so the caller must look at the result before
    // using them.
    if (!IsDevOpened())
        return false;
    nMin = zqGetCameraControl(GetDevHandle(), property, ZQ_GET_MIN);
    nMax = zqGetCameraControl(GetDevHandle(), property, ZQ_GET_MAX);
    return true;
}

int CDlg_Camera::ReadControl(int property, int what) const {
    return IsDevOpened() ? zqGetCameraControl(GetDevHandle(), property, what) : -1;
}

bool CDlg_Camera::GetExposureRange(int& nMin, int& nMax) const { return ControlRange(ZQ_CTRL_EXPOSURE, nMin, nMax); }
bool CDlg_Camera::GetFocusRange(int& nMin, int& nMax) const { return ControlRange(ZQ_CTRL_FOCUS, nMin, nMax); }
int CDlg_Camera::GetExposure() const { return ReadControl(ZQ_CTRL_EXPOSURE, ZQ_GET_CURRENT); }
int CDlg_Camera::GetFocus() const { return ReadControl(ZQ_CTRL_FOCUS, ZQ_GET_CURRENT); }
// A missing device reads -1: automatic.
bool CDlg_Camera::IsAutoExposure() const { return ReadControl(ZQ_CTRL_EXPOSURE, ZQ_GET_AUTO) != 0; }
bool CDlg_Camera::IsAutoFocus() const { return ReadControl(ZQ_CTRL_FOCUS, ZQ_GET_AUTO) != 0; }

// The last argument chooses the mode: 0 holds the given value, 1 hands control to the camera.
// Setting a value thus also ends automatic exposure; SetFocus does the same for focus.
void CDlg_Camera::SetExposure(int value) { zqSetCameraControl(GetDevHandle(), ZQ_CTRL_EXPOSURE, value, 0); }
void CDlg_Camera::SetFocus(int value) { zqSetCameraControl(GetDevHandle(), ZQ_CTRL_FOCUS, value, 0); }

int CDlg_Camera::SetAutoExposure(bool bAuto) {
    const int dev = GetDevHandle();
    if (bAuto)
        return zqSetCameraControl(dev, ZQ_CTRL_EXPOSURE, 0, 1);
    // Leaving automatic mode fixes the exposure at the value read at this moment, so the picture
    // does not jump to an older setting.
    return zqSetCameraControl(dev, ZQ_CTRL_EXPOSURE, GetExposure(), 0);
}

namespace {

// Automatic focus, or fixed focus at the current value brought into the range.
int setAutoFocusOf(int dev, bool bAuto) {
    if (bAuto)
        return zqSetCameraControl(dev, ZQ_CTRL_FOCUS, 0, 1);
    const int lo = zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_MIN);
    const int hi = zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_MAX);
    // Both limits at -1 are taken as a camera without focus control: nothing is set and 0 is
    // returned.
    if (lo == -1 && hi == -1)
        return 0;
    const int current = zqGetCameraControl(dev, ZQ_CTRL_FOCUS, ZQ_GET_CURRENT);
    // std::clamp needs its limits in ascending order, hence the min and max. With limits 0 and
    // 250, a current value of 300 is set as 250.
    return zqSetCameraControl(dev, ZQ_CTRL_FOCUS, std::clamp(current, std::min(lo, hi), std::max(lo, hi)), 0);
}

}  // namespace

int CDlg_Camera::SetAutoFocus(bool bAuto) { return setAutoFocusOf(GetDevHandle(), bAuto); }

void CDlg_Camera::FocusEvent(int dev, int event) {
    // Types 1 and 5 switch automatic focus on and straight back to fixed on one event, 30. Types 3
    // and 7 switch it on at event 10 and leave it on until event 50 fixes it. Other types and
    // events do nothing.
    switch (m_nFrameDevType) {
    case 1:
    case 5:
        if (event == 30) {
            setAutoFocusOf(dev, true);
            setAutoFocusOf(dev, false);
        }
        break;
    case 3:
    case 7:
        if (event == 10)
            setAutoFocusOf(dev, true);
        else if (event == 50)
            setAutoFocusOf(dev, false);
        break;
    default: break;
    }
}

void CDlg_Camera::ShowDevProperty() {
    if (IsDevOpened())
        zqShowProperty(GetDevHandle(), this);
}

int CDlg_Camera::GetFrameRate() const { return IsDevOpened() ? zqGetFrameRate(GetDevHandle()) : 0; }

// ---- the options dialog's resolution list ----

void CDlg_Camera::FillResolutionCombo(int nKind, QComboBox* combo) {
    if (!combo)
        return;
    combo->clear();
    CSettingValues& s = Settings();
    // A negative stored index counts as 0.
    int R = std::max(0, fs::decimalValue(s.m_strResolutionIndex));
    const int t = m_nDevType;
    // For these types the corrected index is also written back, so a stored "-3" becomes "0" just
    // by filling the list.
    if (t == 1 || t == 2 || t == 4 || t == 6 || t == 8 || t == 15) {
        s.m_strResolutionIndex = fs::decimalText(R);
        combo->setEnabled(true);
        R = std::max(0, fs::decimalValue(s.m_strResolutionIndex));
    }
    // Kinds other than 1, 2 and 4 are read as 2.
    const int kind = nKind == 1 || nKind == 2 || nKind == 4 ? nKind : 2;
    const int dev = GetDevHandle();
    const int count = zqGetResolutionCountEx(dev, kind);
    if (count < 1)
        return;
    std::vector<fs::camera::ReportedSize> sizes;
    for (int i = 0; i < count; ++i)
        sizes.push_back({zqGetResolutionWidthEx(dev, kind, i), zqGetResolutionHeightEx(dev, kind, i)});
    combo->addItems(fs::camera::resolutionEntries(m_strVid, m_strPid, sizes));
    // An index past the end selects nothing: with 5 entries, 4 selects the last and 5 gives -1.
    // The entries are counted in the filled list, not in the sizes the camera reported.
    combo->setCurrentIndex(R < combo->count() ? R : -1);
}

// ---- the recorder ----

void CDlg_Camera::InitVideoCap() {
    // The capture tool bar disables its recording buttons while there is no recorder.
    m_hVideoCap = zqVideoCapInit() == 0 ? zqCreatVideoCap() : 0;
}

bool CDlg_Camera::StartRecordVideo() {
    if (!IsDevOpened())
        return false;
    const CSettingValues& s = Settings();
    // The name is kept in the member because StopRecordVideo opens this same file when the
    // recording is done.
    m_strVideoFile = fs::video::RecordingFile(s.m_strVideoRecord_SavePath, s.m_strVideoRecord_Format,
                                              QDateTime::currentDateTime());
    if (RecordTo(m_strVideoFile, fs::video::FrameSize(s.m_strVideoRecord_Size),
                 fs::decimalValue(s.m_strVideoRecord_FrameRate),
                 fs::decimalValue(s.m_strVideoRecord_CompressionRatio), -1) == 0)
        return true;
    const CLanguageTexts& t = Texts();
    fs::askUser(t.m_strMessageBox_Error, t.m_strScanOperator_StartVideo + t.m_strTooltip_Fail, false, 0, this);
    return false;
}

int CDlg_Camera::RecordTo(const QString& file, QSize size, int fps, int compression, int source) {
    // Returns 0 once recording runs, -1 if camera or recorder is missing or the path is too long,
    // otherwise the library's code from the step that failed.
    if (!IsDevOpened() || !m_hVideoCap)
        return -1;
    ZqVideoCapParam param;
    std::memset(param.path, 0, sizeof param.path);
    const QByteArray path = file.toUtf8();
    // Counted in UTF-8 bytes, not characters. A path that would fill the buffer is refused, so at
    // least one of the zeros set above stays behind it as the terminator.
    if (path.size() >= static_cast<qsizetype>(sizeof param.path))
        return -1;
    std::memcpy(param.path, path.constData(), static_cast<size_t>(path.size()));
    param.source = source;
    param.frameRate = fps;
    param.compression = compression;
    param.width = size.width();
    param.height = size.height();
    param.reserved = 1;
    param.window = 0;
    // A recording that ended by itself and was never stopped is closed first.
    if (zqVideoCapState(m_hVideoCap) >= ZQ_VIDEO_ENDED_DEVICE)
        zqVideoCapStop(m_hVideoCap);
    // The recorder keeps its sources between recordings, so they are cleared first; otherwise the
    // camera would be added once more at each start.
    zqVideoCapRemoveAllVideoSrc(m_hVideoCap);
    zqVideoCapAddVideoSrc(m_hVideoCap, GetDevHandle(), 0, 0, size.width(), size.height(), 255, 255);
    // The preparation takes the parameters and must succeed before the start is tried.
    const int r = zqVideoCapPreCap(m_hVideoCap, &param);
    return r == 0 ? zqVideoCapStart(m_hVideoCap) : r;
}

void CDlg_Camera::StopRecordVideo() {
    // A recording whose camera went has ended by itself and is still closed and told here.
    const bool ended = zqVideoCapState(m_hVideoCap) >= ZQ_VIDEO_ENDED_DEVICE;
    // Normally an open camera is required; a recording that has ended by itself is let through
    // without one, so that it still gets closed.
    if ((!IsDevOpened() && !ended) || !m_hVideoCap)
        return;
    const CLanguageTexts& t = Texts();
    if (zqVideoCapStop(m_hVideoCap) == 0) {
        // The operator's OK opens the finished video; any other answer leaves it at the message.
        if (fs::askUser(t.m_strTooltip_Success, QStringLiteral("\\n") + t.m_strMessageBox_VideoSuccess, true, 0,
                        this) == fs::IDOK)
            fs::openWithDesktop(m_strVideoFile);
    } else {
        fs::askUser(t.m_strMessageBox_Error, t.m_strScanOperator_StopVideo + t.m_strTooltip_Fail, false, 0, this);
    }
}

void CDlg_Camera::ReleaseVideoCap() {
    // Stopped before it is destroyed, and the handle is zeroed so that a second call does not
    // touch it again.
    if (m_hVideoCap) {
        zqVideoCapStop(m_hVideoCap);
        zqDestroyVideoCap(m_hVideoCap);
        m_hVideoCap = 0;
    }
    // Set even when there was no recorder.
    m_bSkipFrame = 1;
}

// ---- the end ----

void CDlg_Camera::StopCamera() {
    // Runs once, whether the main window's worker step or the destructor comes first.
    if (m_bStopped)
        return;
    // Set before anything is taken down: from here on StartCamera, RestartCamera, OnDeviceArrival
    // and StartAutoPage refuse, so nothing is started again behind the shutdown.
    m_bStopped = true;
    m_bStopAutoPage = 1;
    m_autoPage.Abort();
    // The restart thread works with a copied device handle and may still start the preview, so it
    // has to end before the devices are released below.
    if (m_restartThread.joinable())
        m_restartThread.join();
    // The recording is finalised while frames still come; then no frame, key or device event
    // reaches the view any more.
    ReleaseVideoCap();
    for (const int dev : m_vecDev)
        if (dev) {
            // The preview is stopped before its handle is released; entries of 0 were never opened
            // and are skipped.
            zqStopPreview(dev);
            zqReleaseDevice(dev);
        }
    // With the list empty, IsDevOpened is false and GetDevHandle gives 0, so later calls find no
    // released handle.
    m_vecDev.clear();
    JoinCaptureThread();
    m_outline.Stop();
    m_slot.Clear();
    m_timer1.stop();
    // Both registered steps capture this view and must not outlive it. A number of 0 means not
    // registered, so it is skipped.
    if (CVorlenDlg* main = fs::mainWnd())
        for (int* step : {&m_nWorkerStep, &m_nAutoPageStep})
            if (*step) {
                main->m_workers.Remove(*step);
                *step = 0;
            }
}

void CDlg_Camera::StartAutoPage() {
    if (m_bStopped)
        return;  // closing
    // Reset before the start, because an earlier stop or abort has left it at 1.
    m_bStopAutoPage = 0;
    m_autoPage.Start();
    UpdateFrameReduction();  // the detection takes whole frames
    // Registered at the first start and kept through StopAutoPage, so repeated starts do not pile
    // up steps.
    if (!m_nAutoPageStep)
        if (CVorlenDlg* main = fs::mainWnd())
            m_nAutoPageStep = main->m_workers.Add(QStringLiteral("page-turn detection"), [this] {
                m_bStopAutoPage = 1;
                m_autoPage.Abort();
                // The number is forgotten once the step has run, so StopCamera does not remove it
                // again and a later start registers a new one.
                m_nAutoPageStep = 0;
            });
}

void CDlg_Camera::StopAutoPage() {
    // The flag is raised before Stop is called. The frame reduction is worked out again
    // afterwards, when the detection no longer needs whole frames.
    m_bStopAutoPage = 1;
    m_autoPage.Stop();
    UpdateFrameReduction();
}
