#pragma once
// CDlg_AutoScanPage: the status strip of automatic page-turn scanning, under the camera view.
// Its controls are not built yet; it shows its background.

#include "ui/ChildPanel.h"

class CDlg_AutoScanPage : public fs::ChildPanel {
public:
    static constexpr int IDD = 171;
    CDlg_AutoScanPage() : ChildPanel(IDD, QSize(500, 60), QColor(70, 70, 70)) {}

    // Exit: hides the strip, returns to the camera view, stops the page-turn detection and lays
    // out and shows the capture tool bar again.
    void OnBnClickedExit();
};
