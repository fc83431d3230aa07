#pragma once
// CDlg_ScanOperator: the capture tool bar under the live camera view. Its buttons are not built
// yet; it shows its background. What the main window asks of it works on the bar's state: the
// capture-in-progress flag and the switch to the browse view.

#include "ui/ChildPanel.h"

class CDlg_ScanOperator : public fs::ChildPanel {
public:
    static constexpr int IDD = 157;
    CDlg_ScanOperator() : ChildPanel(IDD, QSize(400, 70), QColor(70, 70, 70)) {}

    // true: a capture is in progress (the scan button is disabled); false: it may start again,
    // and the camera view shows its frames again.
    void SetBtnScanState(bool bPhotographing);
    // Shows or hides the automatic-focus and rotate-video buttons together.
    void ShowFocusRotateButtons(bool bShow);
    // Hides the tool bar and shows the browse panels with the current page (browse view).
    void OnBnClickedSwitchToBrown();
};
