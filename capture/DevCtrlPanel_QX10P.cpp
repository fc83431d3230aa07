/*
 * Polls the keys of a known camera through its extension unit and passes them to the host as
 * window messages. Init opens the unit and starts the thread, which waits until the host reports
 * an open camera and then repeats: read a key, act on it, pause, write the light. A failed read
 * leads to Reopen, which searches again. m_lock guards the unit against being replaced during a
 * transfer, m_bOpen tells whether transfers are tried at all, and m_stop cuts the thread's pauses
 * short so that Stop can join it.
 */
#include "capture/DevCtrlPanel_QX10P.h"

#include "capture/Dlg_Camera.h"
#include "platform/Messages.h"
#include "platform/OnGui.h"
#include "platform/zq/Devices.h"
#include "platform/zq/zq.h"

#include <cstdio>

using fs::ctrlpanel::PanelAction;

namespace {
// Counts over the whole process, as the search is repeated while a camera is missing: only the
// first nine ids looked at are logged.
std::atomic<int> g_nCameraLogs{0};
}  // namespace

// ---- VeTool ------------------------------------------------------------------------------------

bool VeTool::GetDefaultCapDevice(std::unique_ptr<fs::zq::ExtensionUnit>& holder, std::mutex& lock,
                                 bool bRelease) {
    // Letting go first changes the result of a fruitless search: holder is then empty and the
    // answer is false, whereas a unit kept from before would still give true. The lock is taken
    // only around each change of holder, so listing and opening devices does not hold it.
    if (bRelease) {
        std::lock_guard<std::mutex> guard(lock);
        holder.reset();
    }
    for (const fs::zq::DeviceInfo& camera : fs::zq::presentCameras()) {
        QString strPid, strVid;
        IsKnownCamera(camera.displayName, strPid, strVid);
        if (g_nCameraLogs.fetch_add(1) < 9)
            zqWriteInfo(ZQ_LOG_INFO, "VeTool::GetDefaultCapDevice strVid:%s,strPid:%s", qPrintable(strVid),
                        qPrintable(strPid));
        if (!fs::ctrlpanel::IsKnownKeyCamera(strPid, strVid))
            continue;
        auto unit = fs::zq::ExtensionUnit::open(camera, fs::ctrlpanel::ExtensionUnitGuid());
        if (!unit)
            continue;
        std::lock_guard<std::mutex> guard(lock);
        holder = std::move(unit);
        return true;
    }
    std::lock_guard<std::mutex> guard(lock);
    return holder != nullptr;
}

// Only extracts the ids; whether they belong to a key camera is decided by IsKnownKeyCamera.
void VeTool::IsKnownCamera(const QString& strDevicePath, QString& strPid, QString& strVid) {
    strPid = DevIdField(strDevicePath, QStringLiteral("pid_"));
    strVid = DevIdField(strDevicePath, QStringLiteral("vid_"));
}

// A missing unit gives -1, like a failed transfer, so callers need only compare with 0.
int VeTool::GetExtUnitProperty(fs::zq::ExtensionUnit* pFilter, int nControl, void* pData, int nSize) {
    return pFilter ? pFilter->get(nControl, pData, nSize) : -1;
}

int VeTool::SetExtUnitProperty(fs::zq::ExtensionUnit* pFilter, int nControl, const void* pData, int nSize) {
    return pFilter ? pFilter->set(nControl, pData, nSize) : -1;
}

// ---- CDevCtrlPanel_QX10P -----------------------------------------------------------------------

CDevCtrlPanel_QX10P::~CDevCtrlPanel_QX10P() { Stop(); }

bool CDevCtrlPanel_QX10P::Init(fs::DevCtrlPanelHost* pOwner) {
    // The thread counts as running until it is joined, even if its function has returned. Without
    // this test, assigning a new std::thread over a joinable one would end the program.
    if (IsRunning())
        return true;
    if (!VeTool::GetDefaultCapDevice(m_pFilter, m_lock, false)) {
        std::printf("Initial failed!!!\n");
        std::fflush(stdout);
        zqWriteInfo(ZQ_LOG_INFO, "(%s) Initial failed!", "CDevCtrlPanel_QX10P::Init");
        return false;
    }
    zqWriteInfo(ZQ_LOG_INFO, "(%s) Initial successed.", "CDevCtrlPanel_QX10P::Init");
    if (pOwner) {
        // The thread uses all of these at once, so they are set before it starts. Reset clears the
        // request left by an earlier Stop, which would otherwise end the new thread immediately.
        m_pOwner = pOwner;
        m_bOpen = true;
        m_stop.Reset();
        m_thread = std::thread([this] { ThreadFunc_DevQX10P(); });
    }
    return true;
}

void CDevCtrlPanel_QX10P::Stop() {
    m_bOpen = false;
    m_stop.Request();
    // The thread may be waiting for the GUI thread (the book question): keep it running.
    fs::joinPumping(m_thread);
    // Released only after the join, since the thread's Reopen could otherwise put a new unit into
    // m_pFilter afterwards.
    std::lock_guard<std::mutex> lock(m_lock);
    m_pFilter.reset();
}

bool CDevCtrlPanel_QX10P::Reopen() {
    // An open unit is dropped before the search, so a true result means that it was opened afresh
    // and is not the one whose read failed.
    const bool ok = VeTool::GetDefaultCapDevice(m_pFilter, m_lock, m_bOpen);
    m_bOpen = ok;
    return ok;
}

// The lock is held for the whole transfer, so the unit cannot be destroyed under it. *key is
// written only on success.
int CDevCtrlPanel_QX10P::ReadKey(int* key) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bOpen || !m_pFilter)
        return -1;
    int32_t value = fs::ctrlpanel::kXuKeyNone;
    const int r = VeTool::GetExtUnitProperty(m_pFilter.get(), fs::ctrlpanel::kXuControlKey, &value, 4);
    if (r == 0)
        *key = value;
    return r;
}

void CDevCtrlPanel_QX10P::WriteLight(int value) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bOpen || !m_pFilter)
        return;
    const int32_t v = value;
    VeTool::SetExtUnitProperty(m_pFilter.get(), fs::ctrlpanel::kXuControlLight, &v, 4);
}

void CDevCtrlPanel_QX10P::ThreadFunc_DevQX10P() {
    zqWriteInfo(ZQ_LOG_INFO, "(%s) ThreadFunc_DevQX10P start", "ThreadFunc_DevQX10P");
    fs::DevCtrlPanelHost::Camera camera;
    for (;;) {
        camera = m_pOwner->OpenCamera();
        if (!camera.strPid.isEmpty() && !camera.strVid.isEmpty())
            break;
        if (m_stop.Sleep(m_timing.cameraWait))
            return;
    }
    // Settled once, so the pace and the use of the light stay the same for the life of the thread.
    const bool slow = fs::ctrlpanel::IsSlowPollCamera(camera.strPid, camera.strVid);
    m_pOwner->Log(slow ? QStringLiteral("********************QX 20 ******************")
                       : QStringLiteral("********************QX 10 ******************"));
    while (!m_stop.Requested()) {
        // Slow cameras skip this branch: with the unit closed their ReadKey returns -1, and the
        // Reopen below retries at the slow polling pace.
        if (!slow && !m_bOpen && !Reopen()) {
            if (m_stop.Sleep(m_timing.reopen))
                return;
            continue;
        }
        int key = fs::ctrlpanel::kXuKeyNone;
        const int r = ReadKey(&key);
        if (r == 0) {
            m_pOwner->Log(QStringLiteral("********************get key value******************:  %1").arg(key));
            KeyValue(key);
        } else {
            // A failed read tells no key: find the camera again.
            Reopen();
        }
        // With the default timing and the light off, the other cameras wait 100 ms here and 100 ms
        // before WriteLight, so reads are at least 200 ms apart.
        if (m_stop.Sleep(slow ? m_timing.slowPoll : m_timing.poll))
            return;
        if (slow || !m_bOpen)
            continue;
        m_pOwner->Log(QStringLiteral("11111111111111get key "));
        // The flag is looked at in every round, so SetLightFlag needs no signal to the thread.
        if (m_bLight) {
            WriteLight(1);
        } else {
            if (m_stop.Sleep(m_timing.lightOff))
                return;
            WriteLight(0);
        }
    }
}

void CDevCtrlPanel_QX10P::KeyValue(int nValue) {
    if (nValue == fs::ctrlpanel::kXuKeyNone)
        return;
    zqWriteInfo(ZQ_LOG_INFO, "(%s) key value:%d", "CDevCtrlPanel_QX10P::KeyValue", nValue);
    const PanelAction action = fs::ctrlpanel::ExtensionKeyAction(nValue);
    // Tested before State(), which may wait for the GUI thread: once a stop is requested, no new
    // wait should begin.
    if (action == PanelAction::None || !m_pOwner || m_stop.Requested())
        return;
    if (!fs::ctrlpanel::ExtensionKeysAllowed(m_pOwner->State()))
        return;
    switch (action) {
    case PanelAction::RecordStartStop:
        // exchange returns the old value, so one atomic step both tests and sets the flag, which
        // SetRecording may change from another thread. Old value false means start, true means
        // stop.
        if (!m_bRecording.exchange(true)) {
            m_pOwner->Post(fs::WM_StartVideoRecord);
            m_stop.Sleep(m_timing.afterKey);
        } else {
            m_bRecording = false;
            m_pOwner->Post(fs::WM_StopVideoRecord);
        }
        break;
    case PanelAction::TakePicture:
        m_pOwner->Log(QStringLiteral("------------------------start take picture----------------------------------"));
        // A cancelled question drops the key press before anything is posted or the button
        // changes.
        if (!m_pOwner->EnsureBookSelected())
            return;
        // The device type is read after the question, which may have stayed open for long, so it
        // is that of the camera open now.
        if (m_pOwner->OpenCamera().nDevType == 1) {
            m_pOwner->Post(fs::WM_TakePictureFromDevice);
        } else {
            m_pOwner->SetScanButtonBusy();
            m_pOwner->Post(fs::WM_CameraTakePicture);
        }
        m_stop.Sleep(m_timing.afterKey);
        m_pOwner->Log(QStringLiteral("------------------------stop take picture----------------------------------"));
        break;
    // Zoom has no pause after it, so a key that is still reported zooms again with the next poll.
    case PanelAction::ZoomIn: m_pOwner->Post(fs::WM_CameraZoomIn); break;
    case PanelAction::ZoomOut: m_pOwner->Post(fs::WM_CameraZoomOut); break;
    default: break;
    }
}
