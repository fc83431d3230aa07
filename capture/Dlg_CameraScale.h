#pragma once
// CDlg_CameraScale: the zoom strip under the live camera view. Its slider (0 to 16) sets the
// camera view's zoom to 1.2 to the power of its position (at most 16); the view moves it back
// when it zooms by other means, without the slider acting on that.

#include "ui/ChildPanel.h"

#include <QSlider>

class CDlg_CameraScale : public fs::ChildPanel {
public:
    static constexpr int IDD = 192;
    static constexpr int IDC_SLIDER = 1052;

    CDlg_CameraScale();

    // Moves the slider to the position of a zoom factor without acting on it.
    void SetZoomFromFactor(double zoom);
    // What the slider does when the operator moves it.
    void OnSliderMoved(int position);

    QSlider m_slider{Qt::Horizontal, this};

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool m_bSetting = false;
};
