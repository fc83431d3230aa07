/*
 * Styles Qt's tooltips and keeps a list of the widgets whose text may be changed through it. The
 * text itself lives in each widget's toolTip property. m_tools owns nothing: its QPointers turn
 * null when a widget is destroyed. AddTool has to come before UpdateTipText for a widget, or the
 * update is ignored.
 */
#include "ui/ToolTipCtrl.h"

#include "ui/SkinPalette.h"

#include <QFont>
#include <QPalette>
#include <QToolTip>

#include <algorithm>

namespace fs {

void applySkinnedToolTips() {
    QPalette palette = QToolTip::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, kWindowBackground);
        palette.setColor(group, QPalette::ToolTipText, kText);
        // The frame some styles draw around a tip.
        palette.setColor(group, QPalette::Window, kWindowBackground);
        palette.setColor(group, QPalette::WindowText, kText);
        palette.setColor(group, QPalette::Dark, kLightBackground);
        palette.setColor(group, QPalette::Shadow, kFrame);
    }
    QToolTip::setPalette(palette);
    QToolTip::setFont(QFont(QStringLiteral("Tahoma"), 9));
}

void ToolTipCtrl::Create() {
    // Later calls leave the palette and font untouched.
    if (!m_bCreated)
        applySkinnedToolTips();
    m_bCreated = true;
}

void ToolTipCtrl::AddTool(QWidget* window, const QString& text) {
    if (!window)
        return;
    // Entries of destroyed widgets are purged here, so they do not pile up as widgets come and go.
    std::erase_if(m_tools, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (!IsRegistered(window))
        m_tools.emplace_back(window);
    window->setToolTip(text);
}

void ToolTipCtrl::UpdateTipText(QWidget* window, const QString& text) {
    if (IsRegistered(window))
        window->setToolTip(text);
}

bool ToolTipCtrl::IsRegistered(const QWidget* window) const {
    // Without the null check, a null window would match the entry of a destroyed widget.
    return window && std::any_of(m_tools.begin(), m_tools.end(),
                                 [window](const QPointer<QWidget>& w) { return w.data() == window; });
}

QString ToolTipCtrl::TextOf(const QWidget* window) const {
    return IsRegistered(window) ? window->toolTip() : QString();
}

}  // namespace fs
