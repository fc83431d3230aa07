// The window frame: moving by the background, sizing by the bottom-right corner, minimise,
// maximise and restore, and what follows a move or a size change.

#include "app/MainLayout.h"
#include "app/VorlenDlg.h"

#include <QMouseEvent>
#include <QWindow>

void CVorlenDlg::OnBnClickedMin() { showMinimized(); }

void CVorlenDlg::OnBnClickedMaxRestore() { ToggleMaximize(); }

void CVorlenDlg::ToggleMaximize() {
    if (m_bMaximized == 1) {
        Restore();
        m_bMaximized = 0;
    } else {
        Maximize();
        m_bMaximized = 1;
    }
    update();
}

void CVorlenDlg::Maximize() {
    setGeometry(WorkArea());
    SetMaxRestoreSkin(true);
}

void CVorlenDlg::Restore() {
    setGeometry(m_rcRestore);
    SetMaxRestoreSkin(false);
}

void CVorlenDlg::UpdateResizeCursor(int x, int y) {
    if (!m_bMaximized)
        m_rcRestore = geometry();
    if (fs::layout::inSizingCorner(size(), QPoint(x, y))) {
        setCursor(Qt::SizeFDiagCursor);
        m_nHitCode = kHitBottomRight;
    } else {
        setCursor(Qt::ArrowCursor);
        m_nHitCode = 0;
    }
}

void CVorlenDlg::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    UpdateResizeCursor(p.x(), p.y());
    QWindow* window = windowHandle();
    // The whole background acts as the caption: a press moves the window, also while it covers
    // the work area; the bottom-right corner sizes it. The window system does both when it can.
    if (m_nHitCode == kHitBottomRight) {
        if (!window || !window->startSystemResize(Qt::RightEdge | Qt::BottomEdge))
            m_drag = Drag::Resize;
    } else if (!window || !window->startSystemMove()) {
        m_drag = Drag::Move;
    }
    m_dragStart = e->globalPosition().toPoint();
    m_dragGeometry = geometry();
    e->accept();
}

void CVorlenDlg::mouseMoveEvent(QMouseEvent* e) {
    const QPoint delta = e->globalPosition().toPoint() - m_dragStart;
    switch (m_drag) {
    case Drag::Move:
        move(m_dragGeometry.topLeft() + delta);
        break;
    case Drag::Resize:
        resize(m_dragGeometry.size() + QSize(delta.x(), delta.y()));
        break;
    case Drag::None: {
        const QPoint p = e->position().toPoint();
        UpdateResizeCursor(p.x(), p.y());
        break;
    }
    }
    QDialog::mouseMoveEvent(e);
}

void CVorlenDlg::mouseReleaseEvent(QMouseEvent* e) {
    m_drag = Drag::None;
    QDialog::mouseReleaseEvent(e);
}

void CVorlenDlg::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click on the caption maximises and restores, as on a framed window.
    if (e->button() == Qt::LeftButton &&
        !fs::layout::inSizingCorner(size(), e->position().toPoint())) {
        m_drag = Drag::None;
        ToggleMaximize();
        e->accept();
        return;
    }
    QDialog::mouseDoubleClickEvent(e);
}

void CVorlenDlg::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    if (m_bInitDone)
        OnMove();
}

void CVorlenDlg::OnMove() {
    LayoutFolivue();
    if (m_nViewMode == ViewMode_Assist && m_dlgImgPreview.IsCreated())
        fs::MoveWindow(m_dlgImgPreview, AssistPreviewRect());
    m_dlgImgPreview.PlaceCurveToolbar();
    m_dlgImgPreview.PlacePenFillToolbar();
    m_dlgImgPreview.PlaceRotateToolbar();
    m_dlgImgPreview.PlaceCropToolbar();
    m_dlgImgPreview.PlaceAssistToolbar();
    m_dlgImgPreview.PlaceAIFillToolbar();
}

void CVorlenDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Every size change lays the window out again for its new client area: background, region,
    // caption buttons, panels and the buttons attached to them.
    if (m_bInitDone)
        LayoutForClientSize();
    update();
}
