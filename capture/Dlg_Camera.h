#pragma once
// CDlg_Camera: the live camera view of the main window.
//
// The view keeps the devices it opened (m_vecDev, element 0 the camera in use) and the state the
// main window reads and writes: pause, device type, the page-turn stop flag and the request to
// take the next preview frame. Device discovery, the preview and its drawing are not built yet:
// the view holds no device and shows its background.

#include "ui/ChildPanel.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class CDlg_Camera : public fs::ChildPanel {
public:
    static constexpr int IDD = 139;

    CDlg_Camera();

    // True when the view holds an open device: its device list is not empty and the first
    // handle is not 0.
    bool IsDevOpened() const;
    // Stop and resume painting the preview frames (the device keeps running).
    void PauseShow() { m_bPauseShow = 1; }
    void ResumeShow() { m_bPauseShow = 0; }
    // The product and vendor ids of the open device, from its display name after "pid_" and
    // "vid_"; both empty without a device.
    void ReadDevPidVid(QString& strPid, QString& strVid) const;
    // Reads the ids of the open device and sets the device type from them: 1 for a device the
    // model table does not list and for an absent device.
    void SetDevType();
    // The next preview frame becomes a capture with this add mode (0 insert before, 1 replace,
    // 2 insert after the current page).
    void RequestPreviewCapture(int nAddMode);
    // Stops the page-turn detection: its thread ends at its next look at the stop flag.
    void StopAutoPage();

    std::vector<int> m_vecDev;
    int m_nDevType = 0;
    std::uint8_t m_bDevPresent = 0;
    QString m_strPid;
    QString m_strVid;
    std::atomic<std::uint8_t> m_bPauseShow{0};
    std::atomic<std::uint8_t> m_bStopAutoPage{0};
    std::atomic<int> m_nCaptureAddMode{0};
    // The turn given to the camera's pictures, in degrees (a multiple of 90).
    std::atomic<int> m_nRotateAngle{0};
};

// The "pid_" or "vid_" field of a device's display name ("\\?\usb#vid_046d&pid_0825&mi_00#..."):
// the four hexadecimal digits after the key, in lower case; empty when the key is missing.
QString DevIdField(const QString& displayName, const QString& key);
