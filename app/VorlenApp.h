#pragma once
// CVorlenApp: the application object. It makes sure this is the only running copy, shows the
// start-up picture, then runs the main window modally; the program ends when the main window
// has closed. A later copy asks the running one to come forward and ends before it loads
// Config.xml, opens a device or starts a thread.

#include "config/SingleInstance.h"
#include "ui/TickSource.h"

#include <functional>
#include <memory>

class CVorlenApp {
public:
    CVorlenApp() = default;
    CVorlenApp(const CVorlenApp&) = delete;
    CVorlenApp& operator=(const CVorlenApp&) = delete;

    // InitInstance, then ExitInstance; returns the process's exit code.
    int Run();
    // Runs the whole program and returns false in every case: the main window's modal loop and
    // the dialogs' loops carry every message, the application starts no loop of its own.
    bool InitInstance();
    int ExitInstance();

    CSingleInstance m_singleInstance;
    bool m_bSecondInstance = false;
    // Closes the main window this many milliseconds after its modal loop starts, as a close
    // request from the system does; -1: never (smoke tests and screenshots use it).
    int m_nQuitAfterMs = -1;
    // The splash's clock; the real one when unset.
    std::function<std::unique_ptr<fs::TickSource>()> m_fnSplashTicks;
};
