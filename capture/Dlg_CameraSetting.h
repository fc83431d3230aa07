#pragma once
// CDlg_CameraSetting: the capture settings panel to the left of the live camera view. Its
// controls are not built yet; it shows its background.

#include "ui/ChildPanel.h"

class CDlg_CameraSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 163;
    CDlg_CameraSetting() : ChildPanel(IDD, QSize(245, 600), QColor(100, 100, 100)) {}
};
