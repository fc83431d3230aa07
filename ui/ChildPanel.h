#pragma once
// A panel of the main window: a caption-less dialog that lives inside the main window as a child
// window, or beside it as an owned pop-up. The object exists from the main window's construction;
// Create gives it its window under the main window at the size of its dialog template, hidden.
// Until a panel draws anything of its own it shows its background colour.

#include "platform/Messages.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace fs {

class ChildPanel : public MessageWindow<QWidget> {
public:
    enum class Kind { Child, Popup };

    ChildPanel(int dialogId, QSize templateSize, QColor background, Kind kind = Kind::Child);
    ChildPanel(const ChildPanel&) = delete;
    ChildPanel& operator=(const ChildPanel&) = delete;

    // Makes the panel's window under parent, at its template size, hidden. Once only.
    void Create(QWidget* parent);
    bool IsCreated() const { return m_bCreated; }

    int DialogId() const { return m_nDialogId; }
    QSize TemplateSize() const { return m_templateSize; }
    QColor Background() const { return m_background; }

    // ShowWindow with SW_HIDE or any showing command.
    void ShowWindow(int command);

protected:
    void paintEvent(QPaintEvent* e) override;
    // A press on a panel stays with the panel: only the main window's own background moves it.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int m_nDialogId;
    QSize m_templateSize;
    QColor m_background;
    Kind m_kind;
    bool m_bCreated = false;
};

// Moves and sizes a window like the platform's MoveWindow: a window whose size changes hears
// of it at once (its resizeEvent runs), shown or hidden. Qt holds the resize event of a hidden
// window back until it is shown; panels that place the main window's layout on their size
// must not wait for that.
void MoveWindow(QWidget& window, const QRect& rect);

// A window's rectangle in the client coordinates of its parent.
inline QRect WindowRectInParent(const QWidget& window) { return window.geometry(); }

}  // namespace fs
