/*
 * Paints a modal, frameless dialog from m_memDC and filters the input that would normally end it.
 * Mouse events go to m_drag or to QDialog depending on m_bDraggable, which is set at construction,
 * so press, move and release of one drag take the same route.
 */
#include "ui/SkinnedDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace fs {

CSkinnedDialog::CSkinnedDialog(QWidget* parent, bool draggable, Qt::WindowFlags extraFlags)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | extraFlags), m_bDraggable(draggable) {
    setModal(true);
}

// QDialog calls this on Escape; code ending the dialog must use accept() or done().
void CSkinnedDialog::reject() {}

void CSkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    m_memDC.BlitTo(dc);
}

void CSkinnedDialog::keyPressEvent(QKeyEvent* e) {
    if (isDialogKey(e)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CSkinnedDialog::closeEvent(QCloseEvent* e) { e->ignore(); }

void CSkinnedDialog::mousePressEvent(QMouseEvent* e) {
    if (m_bDraggable)
        m_drag.press(this, e);
    else
        QDialog::mousePressEvent(e);
}

void CSkinnedDialog::mouseMoveEvent(QMouseEvent* e) {
    if (m_bDraggable)
        m_drag.move(e);
    else
        QDialog::mouseMoveEvent(e);
}

void CSkinnedDialog::mouseReleaseEvent(QMouseEvent* e) {
    if (m_bDraggable)
        m_drag.release();
    else
        QDialog::mouseReleaseEvent(e);
}

}  // namespace fs
