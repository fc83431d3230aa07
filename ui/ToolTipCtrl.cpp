#include "ui/ToolTipCtrl.h"

#include <algorithm>

namespace fs {

void ToolTipCtrl::AddTool(QWidget* window, const QString& text) {
    if (!window)
        return;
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
    return window && std::any_of(m_tools.begin(), m_tools.end(),
                                 [window](const QPointer<QWidget>& w) { return w.data() == window; });
}

QString ToolTipCtrl::TextOf(const QWidget* window) const {
    return IsRegistered(window) ? window->toolTip() : QString();
}

}  // namespace fs
