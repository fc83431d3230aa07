/*
 * Finds the control panel belonging to the open camera and turns its key reports into messages for
 * the owner. A finder thread opens the matching HID device and looks again at intervals, while a
 * reader thread waits for an open device and reads from it. They share the device handle, its ids
 * and the last refused path under m_cs, and m_stop both wakes and ends them. The owner has to
 * outlive the threads, which call it until Stop has joined them.
 */
#include "capture/DevCtrlPanel.h"

#include "platform/Messages.h"
#include "platform/OnGui.h"
#include "platform/zq/zq.h"

using fs::ctrlpanel::PanelAction;

namespace {

constexpr int kLoggedCalls = 9;  // the library log takes the first calls of each kind only

// The atomic increment hands each caller its own number, so exactly the first nine calls return
// true even across threads.
bool firstCalls(std::atomic<int>& counter) { return counter.fetch_add(1) < kLoggedCalls; }

}  // namespace

CDevCtrlPanel::~CDevCtrlPanel() { Stop(); }

// While the threads run, a further call only replaces the ids, and only when both are nonzero; the
// owner stays the one given first.
bool CDevCtrlPanel::Start(fs::DevCtrlPanelHost* pOwner, int nPid, int nVid) {
    if (!pOwner)
        return false;
    if (nPid != 0 && nVid != 0) {
        m_nPid = nPid;
        m_nVid = nVid;
    }
    if (IsRunning())
        return true;
    m_pOwner = pOwner;
    CloseHandles();
    // Owner, handle and stop state are set before the threads exist, because both use them at
    // once. A stop request left from an earlier Stop would end them immediately.
    m_stop.Reset();
    m_finder = std::thread([this] { FinderThread(); });
    m_reader = std::thread([this] { ReaderThread(); });
    return true;
}

void CDevCtrlPanel::Stop() {
    m_stop.Request();
    // The threads may be waiting for the GUI thread: keep it running while they end.
    fs::joinPumping(m_finder);
    fs::joinPumping(m_reader);
    // Comes after both joins: a finder still running could open a panel again behind this call.
    CloseHandles();
}

void CDevCtrlPanel::CloseHandles() {
    std::lock_guard<std::mutex> lock(m_cs);
    m_hDev.reset();
    m_openIds = {};
}

bool CDevCtrlPanel::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_hDev != nullptr;
}

// Hands out a shared reference, so a read in progress keeps the device alive even if the finder
// drops it meanwhile.
std::shared_ptr<fs::hid::Device> CDevCtrlPanel::Device() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_hDev;
}

void CDevCtrlPanel::GetDevPIDVID(const fs::DevCtrlPanelHost::Camera& camera) {
    const auto ids = fs::ctrlpanel::PanelIdsForCamera(camera.strPid, camera.strVid);
    if (!ids)
        return;
    m_nPid = ids->pid;
    m_nVid = ids->vid;
    if (firstCalls(m_nIdLogs))
        zqWriteInfo(ZQ_LOG_INFO, "(%s) =====Pid:%d Vid:%d=====", "CDevCtrlPanel::GetDevPIDVID", ids->pid,
                    ids->vid);
}

// With no camera open it returns early and leaves an open panel as it is. A camera without panel
// ids of its own leaves the earlier ids in force.
bool CDevCtrlPanel::FindDev() {
    if (!m_pOwner)
        return false;
    const fs::DevCtrlPanelHost::Camera camera = m_pOwner->OpenCamera();
    if (camera.nDevType == 0)
        return false;
    GetDevPIDVID(camera);
    const fs::ctrlpanel::PanelIds wanted = PanelIds();
    {
        // The open panel stays open while it is the one wanted: a key pressed while it were
        // closed and opened again would be lost.
        std::lock_guard<std::mutex> lock(m_cs);
        if (m_hDev && m_openIds == wanted)
            return true;
    }
    CloseHandles();

    for (const fs::hid::DeviceInfo& info : fs::hid::enumerate()) {
        if (info.vid != wanted.vid || info.pid != wanted.pid)
            continue;
        fs::hid::OpenError why = fs::hid::OpenError::None;
        std::shared_ptr<fs::hid::Device> dev = fs::hid::open(info.path, &why);
        if (!dev) {
            if (why == fs::hid::OpenError::NoAccess) {
                bool first = false;
                {
                    std::lock_guard<std::mutex> lock(m_cs);
                    // The finder repeats its search, so a refusal is reported once per path and
                    // not on every round. A successful open clears the path, so a later refusal is
                    // reported again. The owner is called after the lock is released, so its code
                    // never runs under m_cs.
                    first = m_strRefusedPath != info.path;
                    m_strRefusedPath = info.path;
                }
                if (first)
                    m_pOwner->PanelNotAccessible(info.path, info.vid, info.pid);
            }
            // Goes on to the next entry, as several listed devices can carry the same ids.
            continue;
        }
        m_pOwner->Log(QStringLiteral("m_hDev HidD_GetAttributes success PID:%1 VID:%2").arg(info.pid).arg(info.vid));
        if (firstCalls(m_nFoundLogs))
            zqWriteInfo(ZQ_LOG_INFO, "CDevCtrlPanel::FindDev HidD_GetAttributes success Find def dev Pid:%d Vid:%d",
                        info.pid, info.vid);
        {
            std::lock_guard<std::mutex> lock(m_cs);
            m_hDev = std::move(dev);
            m_openIds = wanted;
            m_strRefusedPath.clear();
        }
        m_stop.Wake();  // the reader waits for a panel
        break;
    }
    m_pOwner->Log(QStringLiteral("++++++++++++++++++++++++++++ [End  find] ++++++++++++++++++++++++++++++"));
    return IsOpen();
}

void CDevCtrlPanel::FinderThread() {
    // Searches once before the first sleep, so a panel already plugged in is found without delay.
    do {
        FindDev();
    } while (!m_stop.Sleep(m_timing.find));
}

void CDevCtrlPanel::ReaderThread() {
    while (!m_stop.SleepUntil([this] { return IsOpen(); }))
        ReadData();
}

void CDevCtrlPanel::ReadData() {
    const std::shared_ptr<fs::hid::Device> dev = Device();
    if (!dev)
        return;
    uint8_t report[fs::ctrlpanel::kHidReportSize] = {};
    // The limited wait brings the reader back to its loop regularly, where it notices a stop
    // request or a changed device.
    const int n = dev->readReport(report, sizeof report, static_cast<int>(m_timing.read.count()));
    if (n == 0)
        return;  // no key within the wait
    if (n < 0) {
        // Unplugged: let it go; the finder opens it again when it is back.
        {
            std::lock_guard<std::mutex> lock(m_cs);
            // The finder may have opened another device during the read; only the handle that
            // failed is dropped, never its replacement.
            if (m_hDev == dev) {
                m_hDev.reset();
                m_openIds = {};
            }
        }
        m_pOwner->Log(QStringLiteral("CDevCtrlPanel::ReadData the control panel is gone"));
        return;
    }
    const fs::ctrlpanel::HidKey key = fs::ctrlpanel::DecodeHidReport(report, n);
    if (key.malformed)
        m_pOwner->Log(QStringLiteral("ReadData data packet error"));
    DoAction(key.action);
}

void CDevCtrlPanel::DoAction(PanelAction action) {
    // A key read while Stop is under way is dropped here.
    if (action == PanelAction::None || m_stop.Requested())
        return;
    // Handled before the window state is asked for, so this key works whatever HidActionAllowed
    // says about the others.
    if (action == PanelAction::CycleColorMode) {
        m_pOwner->CycleOutputImageFormat();
        return;
    }
    const fs::ctrlpanel::WindowState state = m_pOwner->State();
    if (!fs::ctrlpanel::HidActionAllowed(action, state))
        return;
    switch (action) {
    case PanelAction::TakePicture:
        m_pOwner->Post(fs::WM_TakePictureFromDevice);
        // Holds the reader back after a capture, so no further key is acted on during this time.
        // Sleeping through m_stop lets Stop cut the wait short.
        m_stop.Sleep(m_timing.afterPicture);
        break;
    case PanelAction::ZoomIn: m_pOwner->Post(fs::WM_CameraZoomIn); break;
    case PanelAction::ZoomOut: m_pOwner->Post(fs::WM_CameraZoomOut); break;
    case PanelAction::RecordStartStop: m_pOwner->Post(fs::ctrlpanel::HidRecordMessage(state.viewMode)); break;
    default: break;
    }
}
