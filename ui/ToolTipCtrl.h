#pragma once
// The one tooltip control of the main window and its panels: windows are registered with their
// text, and only a registered window's text can be changed. Each window shows its text as its own
// Qt tooltip. Creating the control gives every tooltip of the program the skin's colours and
// font (applySkinnedToolTips).

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace fs {

class ToolTipCtrl {
public:
    void Create();
    bool IsCreated() const { return m_bCreated; }

    // Registers the window with the text (a window already registered takes the new text).
    void AddTool(QWidget* window, const QString& text);
    // Changes the text of a registered window; nothing for a window that is not registered.
    void UpdateTipText(QWidget* window, const QString& text);
    bool IsRegistered(const QWidget* window) const;
    // The registered text; empty for a window that is not registered.
    QString TextOf(const QWidget* window) const;

private:
    bool m_bCreated = false;
    std::vector<QPointer<QWidget>> m_tools;
};

// Tooltips in the skin's colours: light text on the dark panel colour, a frame in the dialogs'
// grey, the controls' face. Process-wide; GUI thread.
void applySkinnedToolTips();

}  // namespace fs
