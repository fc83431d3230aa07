#pragma once
// CDevCtrlPanel_QX10P: the keys that some cameras carry on themselves and report through a
// vendor extension unit of their video function. One thread polls the key value, writes the
// camera's light control (for the cameras that have it) and turns keys into messages for the
// window: take a picture, start or stop recording, zoom in or out. VeTool finds the camera and
// reaches its extension unit.
//
// Init and Stop belong to the GUI thread; a second Init while the thread runs starts no other.

#include "capture/DevCtrlPanelHost.h"
#include "capture/DevCtrlPanelRules.h"
#include "platform/StopSignal.h"
#include "platform/zq/ExtensionUnit.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class VeTool {
public:
    // The extension unit of the first present camera that is a known key camera, into holder
    // (under lock). With bRelease the held unit is let go first. True when one is held.
    static bool GetDefaultCapDevice(std::unique_ptr<fs::zq::ExtensionUnit>& holder, std::mutex& lock,
                                    bool bRelease);
    // The ids of a device path "\\?\usb#vid_xxxx&pid_yyyy&...", lower case.
    static void IsKnownCamera(const QString& strDevicePath, QString& strPid, QString& strVid);
    // A 4-byte control of the unit; 0 on success, negative on failure (also without a unit).
    static int GetExtUnitProperty(fs::zq::ExtensionUnit* pFilter, int nControl, void* pData, int nSize);
    static int SetExtUnitProperty(fs::zq::ExtensionUnit* pFilter, int nControl, const void* pData, int nSize);
};

class CDevCtrlPanel_QX10P {
public:
    struct Timing {
        std::chrono::milliseconds cameraWait{1000};  // steps while no camera is open
        std::chrono::milliseconds slowPoll{500};     // between polls of the slow cameras
        std::chrono::milliseconds poll{100};         // between polls of the others
        std::chrono::milliseconds lightOff{100};     // before the light is written off
        std::chrono::milliseconds reopen{1000};      // between tries to find the camera again
        std::chrono::milliseconds afterKey{500};     // the pause after a record or picture key
    };

    CDevCtrlPanel_QX10P() = default;
    ~CDevCtrlPanel_QX10P();
    CDevCtrlPanel_QX10P(const CDevCtrlPanel_QX10P&) = delete;
    CDevCtrlPanel_QX10P& operator=(const CDevCtrlPanel_QX10P&) = delete;

    // Opens the extension unit of a known camera and, with an owner, starts polling it. False
    // when no known camera is present (printed and logged).
    bool Init(fs::DevCtrlPanelHost* pOwner);
    void Stop();
    // Finds the camera again; the result is whether its unit is open.
    bool Reopen();
    // Acts on one key value (on the polling thread).
    void KeyValue(int nValue);
    // The light is on while set; the page list clears it after every capture.
    void SetLightFlag(bool bLight) { m_bLight = bLight; }
    // A recording runs (the record key stops it); the capture tool bar also sets it.
    void SetRecording(bool bRecording) { m_bRecording = bRecording; }

    bool IsRunning() const { return m_thread.joinable(); }
    bool IsOpen() const { return m_bOpen; }
    bool IsRecording() const { return m_bRecording; }
    // The pace of the thread; before Init.
    void SetTiming(const Timing& timing) { m_timing = timing; }

private:
    void ThreadFunc_DevQX10P();
    // Reads the key value; 0 on success.
    int ReadKey(int* key);
    void WriteLight(int value);

    std::mutex m_lock;  // guards the unit while it is used, released or replaced
    std::unique_ptr<fs::zq::ExtensionUnit> m_pFilter;
    std::atomic<bool> m_bLight{false};
    fs::DevCtrlPanelHost* m_pOwner = nullptr;
    fs::StopSignal m_stop;
    std::atomic<bool> m_bRecording{false};
    std::atomic<bool> m_bOpen{false};
    Timing m_timing;
    std::thread m_thread;
};
