#pragma once
// The frame every edit tool bar of the page view shares (the curve, rotate and crop bars and
// the assist strip): a caption-less panel floating over the page view, its background
// RGB(0x46, 0x46, 0x46) painted from a background picture that the skinned controls copy as
// their own background, rounded corners, Enter and Escape closing nothing, plain controls in
// white on the bar's colour, and its buttons' tooltips kept in the main window's tooltip
// control. A bar may be dragged by its background when it allows it.

#include "ui/ChildPanel.h"
#include "ui/FCommonAPI.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <utility>
#include <vector>

class FButtonBase;

class CEditToolBar : public fs::ChildPanel {
public:
    static constexpr QColor kBackground{0x46, 0x46, 0x46};

    CEditToolBar(int dialogId, QSize templateSize);

    // Makes the bar under its parent (the page view) and initialises it; once.
    void Create(QWidget* parent);
    virtual void OnInitDialog() = 0;

    // Registers (bAdd) or renews the buttons' tooltips with the main window's tooltip control.
    void RegisterToolTips(bool bAdd);

    // The background picture the skinned controls draw on.
    const FMemDC& BackgroundDC() const { return m_memDC; }

protected:
    // The buttons and their tooltip texts in the current language.
    virtual std::vector<std::pair<QWidget*, QString>> ToolTipTexts() const = 0;

    // Once the bar has its size: the rounded region and the background picture, handed to the
    // skinned controls.
    void InitFrame(const std::vector<FButtonBase*>& skinned);
    // White text on the bar's colour for a plain (not skinned) control.
    static void StylePlain(QWidget& control);
    // The size of a skin picture.
    static QSize SkinSize(const QString& path);

    bool m_bDraggable = false;

    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    FMemDC m_memDC;
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
