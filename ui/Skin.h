#pragma once
// Helpers shared by the skinned dialogs: the usual skin sets of the controls, the dialog
// background, dialog units, dragging a caption-less window by its body and the look of the plain
// (not skinned) buttons.
//
// The skin-set helpers take their folder as a string literal so that the resource test can see
// every picture the code names.

#include <QRect>
#include <QString>
#include <QStringView>

class FButton;
class FListBox;
class FMemDC;
class FRadioButton;
class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace fs {

// A push button's four pictures: normal.png, hover.png, down.png, disabled.png in the folder.
void setButtonSkin(FButton& button, QStringView folder);
// A two-state tool's five pictures: normal.png, normalSel.png, hover.png, downSel.png,
// disabled.png in the folder.
void setToolSkin(FRadioButton& tool, QStringView folder);
// The radio button set of the dialogs and panels ("RadioButton"), normal.png as disabled picture.
void setRadioSkin(FRadioButton& radio);
// The check box set ("CheckBox"), normal.png as disabled picture.
void setCheckBoxSkin(FRadioButton& check);
// The caption close button of the dialogs, close_normal.png as disabled picture.
void setCloseSkin(FButton& button);

// The page list's rows, check boxes, delete buttons and scroll bar; rows 170 high with check
// boxes shown.
void setPageListSkin(FListBox& list);

// Builds a dialog's background: the skin stretched as a nine-grid over the client area.
void buildSkinBackground(FMemDC& dc, const QWidget* dialog, QStringView skin, int left, int top,
                         int right, int bottom);

// Dialog units of the dialog templates to pixels (x * 6 / 4, y * 13 / 8).
constexpr int dluX(int x) { return x * 6 / 4; }
constexpr int dluY(int y) { return y * 13 / 8; }
constexpr QRect dluRect(int x, int y, int w, int h) {
    return QRect(dluX(x), dluY(y), dluX(w), dluY(h));
}

// Enter, Return and Escape: the keys a dialog would take as OK or Cancel.
bool isDialogKey(const QKeyEvent* e);

// Moves a caption-less window while the left button drags on its body: by the window system when
// it can, else by following the mouse.
class WindowDrag {
public:
    void press(QWidget* window, QMouseEvent* e);
    void move(QMouseEvent* e);
    void release();
    bool active() const { return m_window != nullptr; }

private:
    QWidget* m_window = nullptr;
    QPoint m_offset;
};

// The style sheet of plain push buttons on the dark dialogs.
QString plainButtonStyle();
// The style sheet of pop-up menus on the dark windows.
QString menuStyle();

}  // namespace fs
