#pragma once
// CDlg_CameraScale: the zoom strip under the live camera view. Its slider is not built yet; it
// shows its background. Its height is the strip's height in the camera layout.

#include "ui/ChildPanel.h"

class CDlg_CameraScale : public fs::ChildPanel {
public:
    static constexpr int IDD = 192;
    CDlg_CameraScale() : ChildPanel(IDD, QSize(600, 36), QColor(70, 70, 70)) {}
};
