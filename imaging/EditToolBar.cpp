/*
 * Gives the bars their common life: Create builds the panel once and then runs the derived bar's
 * OnInitDialog, and InitFrame cuts the outline and fills m_memDC. That one picture serves both
 * paintEvent and the skinned buttons, so they blend into the bar. The mouse handlers share
 * m_bDragging and m_dragOffset: a press records the grip, moves follow it within the parent, and a
 * release of the left button ends it.
 */
#include "imaging/EditToolBar.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "ui/FButton.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Corner ellipse of the bars' rounded region.
constexpr int kCorner = 3;

const QString kPlainStyle = QStringLiteral(
    "QLabel, QCheckBox { color: #ffffff; background: transparent; }"
    "QLineEdit, QComboBox { color: #ffffff; background-color: #3a3a3a; border: 1px solid #5f5f5f;"
    " border-radius: 2px; padding: 1px 4px; }"
    "QComboBox:disabled, QLineEdit:disabled { color: #8a8a8a; background-color: #4e4e4e; }"
    "QComboBox QAbstractItemView { color: #ffffff; background-color: #3a3a3a;"
    " selection-background-color: #2a8f4c; }");

}  // namespace

CEditToolBar::CEditToolBar(int dialogId, QSize templateSize)
    : ChildPanel(dialogId, templateSize, kBackground) {}

void CEditToolBar::Create(QWidget* parent) {
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    OnInitDialog();
}

void CEditToolBar::InitFrame(const std::vector<FButtonBase*>& skinned) {
    QPainterPath round;
    // Qt takes radii, kCorner is the full width of the ellipse: 3 gives a radius of 1.5. The mask
    // is cut from the present rect(), so a later resize needs InitFrame again.
    round.addRoundedRect(QRectF(rect()), kCorner / 2.0, kCorner / 2.0);
    setMask(QRegion(round.toFillPolygon().toPolygon()));
    m_memDC.Init(this);
    m_memDC.Draw([](QPainter& p) { p.fillRect(p.window(), kBackground); });
    for (FButtonBase* b : skinned)
        b->SetParentBkDC(&m_memDC);
}

void CEditToolBar::StylePlain(QWidget& control) {
    // A check box is a QAbstractButton too, but its label needs the white text of kPlainStyle, so
    // it is excluded here.
    control.setStyleSheet(qobject_cast<QAbstractButton*>(&control) &&
                                  !control.inherits("QCheckBox")
                              ? fs::plainButtonStyle()
                              : kPlainStyle);
}

QSize CEditToolBar::SkinSize(const QString& path) { return fs::skinImageSize(path); }

void CEditToolBar::RegisterToolTips(bool bAdd) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    for (const auto& [window, text] : ToolTipTexts()) {
        if (bAdd)
            main->AddToolTip(window, text);
        else
            main->UpdateToolTip(window, text);
    }
}

void CEditToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_memDC.IsValid())
        m_memDC.BlitTo(p);
    else
        p.fillRect(rect(), kBackground);
}

void CEditToolBar::keyPressEvent(QKeyEvent* e) {
    if (fs::isDialogKey(e)) {
        e->accept();
        return;
    }
    ChildPanel::keyPressEvent(e);
}

void CEditToolBar::mousePressEvent(QMouseEvent* e) {
    if (m_bDraggable && e->button() == Qt::LeftButton) {
        m_bDragging = true;
        // Mixes global and parent coordinates on purpose; the parent's origin cancels out. A bar
        // at x 20 pressed at global 125 stores 105, and a move to 135 puts it at 30.
        m_dragOffset = e->globalPosition().toPoint() - pos();
    }
    // Accepted even when the bar cannot be dragged, so the click does not reach the page view
    // beneath.
    e->accept();
}

void CEditToolBar::mouseMoveEvent(QMouseEvent* e) {
    if (!m_bDragging)
        return;
    // A child of the page view moves within it, never out of sight.
    QPoint to = e->globalPosition().toPoint() - m_dragOffset;
    if (const QWidget* host = parentWidget()) {
        // A parent narrower than the bar would give a negative upper bound, which std::clamp does
        // not allow; the inner max pins the bar to 0.
        to.setX(std::clamp(to.x(), 0, std::max(0, host->width() - width())));
        to.setY(std::clamp(to.y(), 0, std::max(0, host->height() - height())));
    }
    move(to);
}

void CEditToolBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        m_bDragging = false;
}
