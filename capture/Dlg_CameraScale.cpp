/*
 * Keeps the zoom slider and the camera view in step, in both directions. A move by the operator
 * goes through OnSliderMoved to the camera's ZoomToSlider. A zoom made in the view comes back
 * through SetZoomFromFactor, which raises m_bSetting while it sets the slider.
 */
#include "capture/Dlg_CameraScale.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "capture/CameraViewGeometry.h"

#include <QResizeEvent>

CDlg_CameraScale::CDlg_CameraScale() : ChildPanel(IDD, QSize(600, 36), QColor(70, 70, 70)) {
    m_slider.setRange(0, fs::camera::ViewGeometry::kSliderMax);
    m_slider.setValue(0);
    m_slider.setFocusPolicy(Qt::NoFocus);
    // Drawn in the colours of the strip it lies on.
    m_slider.setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: rgb(45,45,45); border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: rgb(46,164,79); border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 14px; height: 14px; margin: -5px 0; border-radius: 7px;"
        " background: rgb(225,225,225); }"
        "QSlider::handle:horizontal:hover { background: white; }"));
    QObject::connect(&m_slider, &QSlider::valueChanged, &m_slider, [this](int v) { OnSliderMoved(v); });
}

void CDlg_CameraScale::SetZoomFromFactor(double zoom) {
    // setValue emits valueChanged before it returns, so the flag must enclose the call; otherwise
    // the rounded position would zoom the view again.
    m_bSetting = true;
    m_slider.setValue(fs::camera::ViewGeometry::SliderPosForZoom(zoom));
    m_bSetting = false;
}

void CDlg_CameraScale::OnSliderMoved(int position) {
    if (m_bSetting)
        return;
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgCamera.ZoomToSlider(position);
}

// The slider keeps the middle of the strip, a third of its width.
void CDlg_CameraScale::resizeEvent(QResizeEvent* e) {
    ChildPanel::resizeEvent(e);
    const QSize s = e->size();
    // A strip 600 wide gives a slider of 200; under 360 the minimum of 120 applies.
    const int w = std::max(120, s.width() / 3);
    const int h = std::min(s.height(), 24);
    m_slider.setGeometry((s.width() - w) / 2, (s.height() - h) / 2, w, h);
}
