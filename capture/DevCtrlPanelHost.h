#pragma once
// What the control panels need of the window they serve. The panels' threads call it: every
// function is safe from any thread; those that read or change the window's state do it on the
// GUI thread and may wait for it.

#include "capture/DevCtrlPanelRules.h"

#include <QString>

namespace fs {

class DevCtrlPanelHost {
public:
    virtual ~DevCtrlPanelHost() = default;

    // The open camera: its ids as lower-case hexadecimal text (empty without a camera) and its
    // device type (0 before any camera).
    struct Camera {
        QString strPid;
        QString strVid;
        int nDevType = 0;
    };
    virtual Camera OpenCamera() = 0;
    virtual ctrlpanel::WindowState State() = 0;

    // Queues a message for the window (it arrives on the GUI thread).
    virtual void Post(unsigned msg) = 0;
    // Makes sure a book is selected, asking the user for one; false when the user cancelled.
    virtual bool EnsureBookSelected() = 0;
    // The scan button shows that a capture has started.
    virtual void SetScanButtonBusy() = 0;
    // The colour key: the next output colour mode.
    virtual void CycleOutputImageFormat() = 0;
    // A panel is plugged in but this user may not open it (path, USB ids).
    virtual void PanelNotAccessible(const QString& path, int vid, int pid) = 0;
    // One line of the program log.
    virtual void Log(const QString& line) = 0;
};

}  // namespace fs
