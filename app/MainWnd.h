#pragma once
// The application's main-window pointer: panels, dialogs and jobs reach the main window and its
// public members through it. Set while the main window runs; null otherwise.

class CVorlenDlg;

namespace fs {

CVorlenDlg* mainWnd();
void setMainWnd(CVorlenDlg* wnd);

}  // namespace fs
