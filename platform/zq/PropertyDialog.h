#pragma once
// The camera's controls in a dialog: sliders, check boxes and lists over what the camera offers.

#include "platform/zq/Camera.h"

#include <QDialog>

#include <memory>

namespace fs::zq {

class CameraPropertyDialog : public QDialog {
    Q_OBJECT
public:
    explicit CameraPropertyDialog(std::shared_ptr<CameraDevice> camera, QWidget* parent = nullptr);

    // The editor widget of a control (tests drive it), or null.
    QWidget* editorFor(uint32_t controlId) const;

private:
    std::shared_ptr<CameraDevice> m_camera;
    std::map<uint32_t, QWidget*> m_editors;
};

}  // namespace fs::zq
