#pragma once
// The frame every caption-less skinned dialog shares: its background picture painted from a
// memory DC, Enter, Escape and the window manager's close ignored (only the dialog's own
// buttons end it), and, when asked for, dragging by the body.

#include "ui/FCommonAPI.h"
#include "ui/Skin.h"

#include <QDialog>

namespace fs {

class CSkinnedDialog : public QDialog {
    Q_OBJECT
public:
    CSkinnedDialog(QWidget* parent, bool draggable, Qt::WindowFlags extraFlags = {});

    FMemDC m_memDC;

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool m_bDraggable;
    WindowDrag m_drag;
};

}  // namespace fs
