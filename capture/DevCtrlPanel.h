#pragma once
// CDevCtrlPanel: the USB HID key panel that comes with some cameras. A finder thread looks for
// the panel of the open camera and keeps it open; a reader thread reads its key reports and
// turns each key into a message for the window (take a picture, start or stop recording, zoom)
// or the next output colour mode. The threads never touch a window: they go through the host.
//
// Start and Stop belong to the GUI thread. A second Start while the threads run starts no
// others; Stop waits for both threads (handling GUI events meanwhile, as they may be waiting for
// the GUI thread) and closes the panel.

#include "capture/DevCtrlPanelHost.h"
#include "capture/DevCtrlPanelRules.h"
#include "platform/StopSignal.h"
#include "platform/zq/HidPanel.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class CDevCtrlPanel {
public:
    struct Timing {
        std::chrono::milliseconds find{5000};        // between two searches
        std::chrono::milliseconds read{50};          // the longest wait for one report
        std::chrono::milliseconds afterPicture{20};  // the pause after a picture request
    };

    CDevCtrlPanel() = default;
    ~CDevCtrlPanel();
    CDevCtrlPanel(const CDevCtrlPanel&) = delete;
    CDevCtrlPanel& operator=(const CDevCtrlPanel&) = delete;

    // False without an owner. Keeps the ids when both are non-zero and starts the finder and the
    // reader, unless they run already.
    bool Start(fs::DevCtrlPanelHost* pOwner, int nPid, int nVid);
    void Stop();
    // The panel ids for this camera (kept when it has none).
    void GetDevPIDVID(const fs::DevCtrlPanelHost::Camera& camera);
    // One search: opens the panel of the open camera unless it is open already; true when it is
    // open afterwards. Nothing is searched before a camera has arrived.
    bool FindDev();
    // Waits for one report of the open panel and acts on it.
    void ReadData();

    bool IsRunning() const { return m_finder.joinable(); }
    bool IsOpen() const;
    fs::ctrlpanel::PanelIds PanelIds() const { return {m_nPid.load(), m_nVid.load()}; }
    // The pace of the threads; before Start.
    void SetTiming(const Timing& timing) { m_timing = timing; }

private:
    void CloseHandles();
    void FinderThread();
    void ReaderThread();
    void DoAction(fs::ctrlpanel::PanelAction action);
    std::shared_ptr<fs::hid::Device> Device() const;

    fs::DevCtrlPanelHost* m_pOwner = nullptr;
    std::atomic<int> m_nPid{fs::ctrlpanel::kDefaultPanelPid};
    std::atomic<int> m_nVid{fs::ctrlpanel::kDefaultPanelVid};
    fs::StopSignal m_stop;

    // Guards the open panel, its ids and the path last refused; the reader keeps its own
    // reference while it reads, so the finder may close the panel meanwhile.
    mutable std::mutex m_cs;
    std::shared_ptr<fs::hid::Device> m_hDev;
    fs::ctrlpanel::PanelIds m_openIds;
    QString m_strRefusedPath;

    std::atomic<int> m_nIdLogs{0};
    std::atomic<int> m_nFoundLogs{0};
    Timing m_timing;
    std::thread m_finder;
    std::thread m_reader;
};
