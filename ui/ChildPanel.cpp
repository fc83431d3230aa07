/*
 * Places a panel under the main window, fills it with one colour and keeps mouse presses from
 * reaching the window behind. Create has to run before the panel is shown, since it sets the
 * parent and the template size.
 */
#include "ui/ChildPanel.h"

#include "platform/WinCompat.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace fs {

ChildPanel::ChildPanel(int dialogId, QSize templateSize, QColor background, Kind kind)
    : m_nDialogId(dialogId), m_templateSize(templateSize), m_background(background), m_kind(kind) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChildPanel::Create(QWidget* parent) {
    if (m_bCreated)
        return;
    if (m_kind == Kind::Popup)
        setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    else
        setParent(parent);
    // An explicit hide keeps Qt from showing the child together with its parent.
    hide();
    MoveWindow(*this, QRect(QPoint(0, 0), m_templateSize));
    m_bCreated = true;
}

void ChildPanel::ShowWindow(int command) {
    if (command == SW_HIDE)
        hide();
    else
        show();
}

void ChildPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void ChildPanel::mousePressEvent(QMouseEvent* e) { e->accept(); }

void ChildPanel::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void MoveWindow(QWidget& window, const QRect& rect) {
    const QSize old = window.size();
    window.setGeometry(rect);
    if (window.isVisible() || old == rect.size())
        return;
    // Qt has only marked the resize as pending for the hidden window, so it is sent by hand;
    // clearing the mark below keeps show from delivering it a second time.
    QResizeEvent e(rect.size(), old);
    QCoreApplication::sendEvent(&window, &e);
    window.setAttribute(Qt::WA_PendingResizeEvent, false);
}

}  // namespace fs
