#pragma once
// CDlg_CameraSetting: the capture settings panel to the left of the live camera view. Its
// controls are not built yet; it shows its background. The capture path reads the add mode of
// the next capture from it.

#include "ui/ChildPanel.h"

#include <atomic>

class CDlg_CameraSetting : public fs::ChildPanel {
public:
    static constexpr int IDD = 163;
    CDlg_CameraSetting() : ChildPanel(IDD, QSize(245, 600), QColor(100, 100, 100)) {}

    // Where the next capture goes (AddMode: 0 insert before, 1 replace, 2 insert after,
    // 3 append, 5 image merge).
    std::atomic<int> m_nAddMode{3};
};
