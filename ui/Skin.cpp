/*
 * Gives controls their pictures and dialogs their background, drag behaviour and style sheets. The
 * skin setters build full paths through skinFile and pass them to the control by position.
 * WindowDrag holds state between events: press either hands the move to the window system or
 * remembers the window and grab offset, which move then uses until release clears the window.
 */
#include "ui/Skin.h"

#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FListBox.h"
#include "ui/SkinImage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace fs {

namespace {

QString inFolder(QStringView folder, const char* file) {
    QString rel = folder.toString();
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder gets no slash, so the name stays relative; "A\\B" with normal.png becomes
    // "A/B/normal.png".
    if (!rel.isEmpty() && !rel.endsWith(QLatin1Char('/')))
        rel += QLatin1Char('/');
    return skinFile(rel + QLatin1String(file));
}

}  // namespace

void setButtonSkin(FButton& button, QStringView folder) {
    button.SetImages(inFolder(folder, "normal.png"), inFolder(folder, "hover.png"),
                     inFolder(folder, "down.png"), inFolder(folder, "disabled.png"));
}

void setToolSkin(FRadioButton& tool, QStringView folder) {
    // The order is normal, selected, hover, pressed while selected, disabled. It differs from
    // FButton's, and as the arguments are all strings the compiler will not catch a swap.
    tool.SetImages(inFolder(folder, "normal.png"), inFolder(folder, "normalSel.png"),
                   inFolder(folder, "hover.png"), inFolder(folder, "downSel.png"),
                   inFolder(folder, "disabled.png"));
}

void setPageListSkin(FListBox& list) {
    // The normal row picture serves again as the fourth one.
    list.SetItemBkImages(skinFile(u"ListBox\\ItemNormal.png"), skinFile(u"ListBox\\ItemHover.png"),
                         skinFile(u"ListBox\\ItemSelect.png"), skinFile(u"ListBox\\ItemNormal.png"));
    list.SetCheckBoxImages(skinFile(u"CheckBox-Big\\Normal.png"), skinFile(u"CheckBox-Big\\hover.png"),
                           skinFile(u"CheckBox-Big\\Normal_selected.png"),
                           skinFile(u"CheckBox-Big\\Down_selected.png"));
    list.SetDeleteImages(skinFile(u"deleteItem\\delete_normal.png"),
                         skinFile(u"deleteItem\\delete_hover.png"),
                         skinFile(u"deleteItem\\delete_down.png"),
                         skinFile(u"deleteItem\\delete_disabled.png"));
    list.SetItemHeight(170);
    list.SetScrollBarMargin(1, 1);
    list.SetScrollBarImage(skinFile(u"ScrollBar\\Vscroll.bmp"));
    // Equal to ScrollModel::kArrowLength; a vertical bar laid out 13 wide gets square arrow areas.
    list.SetScrollBarWidth(13);
    list.ShowCheckBox(true);
}

bool isDialogKey(const QKeyEvent* e) {
    const int key = e->key();
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both are tested.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

void setRadioSkin(FRadioButton& radio) {
    radio.SetImages(skinFile(u"RadioButton\\normal.png"), skinFile(u"RadioButton\\Normal_Selected.png"),
                    skinFile(u"RadioButton\\hover.png"), skinFile(u"RadioButton\\Down_Selected.png"),
                    skinFile(u"RadioButton\\normal.png"));
}

void setCheckBoxSkin(FRadioButton& check) {
    check.SetImages(skinFile(u"CheckBox\\normal.png"), skinFile(u"CheckBox\\Normal_Selected.png"),
                    skinFile(u"CheckBox\\hover.png"), skinFile(u"CheckBox\\Down_Selected.png"),
                    skinFile(u"CheckBox\\normal.png"));
}

void setCloseSkin(FButton& button) {
    button.SetImages(skinFile(u"SystemButton\\close_normal.png"),
                     skinFile(u"SystemButton\\close_hover.png"),
                     skinFile(u"SystemButton\\close_down.png"),
                     skinFile(u"SystemButton\\close_normal.png"));
}

void buildSkinBackground(FMemDC& dc, const QWidget* dialog, QStringView skin, int left, int top,
                         int right, int bottom) {
    dc.Init(dialog);
    const QImage img = loadSkinImage(skinFile(skin));
    const QRect client = dc.m_rect;
    dc.Draw([&](QPainter& p) { DrawImageNineGrid(p, img, client, left, top, right, bottom, true); });
}

void WindowDrag::press(QWidget* window, QMouseEvent* e) {
    if (!window || e->button() != Qt::LeftButton)
        return;
    QWidget* top = window->window();
    // If the window system takes over the move, m_window is not set and active() does not report
    // this drag. windowHandle() is null until the window has a native handle.
    if (top->windowHandle() && top->windowHandle()->startSystemMove())
        return;
    m_window = top;
    // Measured from the frame because QWidget::move places the frame. Grabbing at (510, 320) a
    // window at (500, 300) stores (10, 20); a cursor at (600, 400) then puts it at (590, 380). The
    // pointer is not owned, so release() must come before the window is destroyed.
    m_offset = e->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void WindowDrag::move(QMouseEvent* e) {
    if (m_window && (e->buttons() & Qt::LeftButton))
        m_window->move(e->globalPosition().toPoint() - m_offset);
}

void WindowDrag::release() { m_window = nullptr; }

QString plainButtonStyle() {
    // Rules of equal weight are settled by order, the later one winning, so pressed must follow
    // hover, and disabled stays last. The greens repeat kAccentDark and kAccent of
    // ui/SkinPalette.h as text and must be changed together with them.
    return QStringLiteral(
        "QPushButton { color: #ffffff; background-color: #5a5a5a; border: 1px solid #707070;"
        " border-radius: 3px; padding: 2px 10px; }"
        "QPushButton:hover { background-color: #686868; border-color: #8a8a8a; }"
        "QPushButton:pressed { background-color: #2a8f4c; border-color: #3cc86a; }"
        "QPushButton:focus { border-color: #3cc86a; }"
        "QPushButton:disabled { color: #8a8a8a; background-color: #4e4e4e; border-color: #5a5a5a; }");
}

QString menuStyle() {
    // The disabled rule sets only the text colour, so a disabled item that is selected keeps grey
    // text on the selection background.
    return QStringLiteral(
        "QMenu { background: #3c3c3c; color: white; border: 1px solid #6a6a6a; padding: 3px; }"
        "QMenu::item { padding: 5px 22px 5px 14px; }"
        "QMenu::item:selected { background: #2f7dc8; }"
        "QMenu::item:disabled { color: #8a8a8a; }"
        "QMenu::separator { height: 1px; background: #5a5a5a; margin: 3px 6px; }");
}

}  // namespace fs
