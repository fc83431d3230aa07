/*
 * Runs the program from start to end: it claims the single-instance lock, prepares fonts and the
 * event filter, shows the splash and then runs the main window's modal loop. The order matters, as
 * a second copy leaves before any of the later steps.
 */
#include "app/VorlenApp.h"

#include "app/Dlg_Splash.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"
#include "platform/folivue/FolivueViews.h"

#include <QApplication>
#include <QTimer>

int CVorlenApp::Run() {
    InitInstance();
    return ExitInstance();
}

bool CVorlenApp::InitInstance() {
    if (!m_singleInstance.Acquire(fs::CPaths::instance().programDir())) {
        m_bSecondInstance = true;
        return false;
    }
    fs::installFontFallbacks();
    // The image-view library sees every event before the windows do.
    qApp->installEventFilter(fs::folivue::messageFilter());

    CDlg_Splash splash(m_fnSplashTicks ? m_fnSplashTicks() : nullptr);
    splash.DoModal();

    CVorlenDlg dlg;
    dlg.m_singleInstance = &m_singleInstance;
    // The global pointer refers to a local object, so it is cleared again once the modal loop
    // returns.
    fs::setMainWnd(&dlg);
    if (m_nQuitAfterMs >= 0)
        QTimer::singleShot(m_nQuitAfterMs, &dlg, [&dlg] { dlg.close(); });
    dlg.DoModal();
    fs::setMainWnd(nullptr);
    return false;
}

int CVorlenApp::ExitInstance() { return 0; }
