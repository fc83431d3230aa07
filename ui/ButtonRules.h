#pragma once
// The state rules of the skinned buttons, apart from any window: which picture a state shows,
// what a press does to the check mark, where a picture goes and how a caption is placed.

#include <QRect>
#include <QSize>

namespace fs {

enum class PushImage { Normal, Hover, Down, Disabled };
enum class RadioImage { Unchecked, Checked, UncheckedHover, CheckedHover, Disabled };

// FButton: down while pressed, else hover while hovered; disabled wins over both.
PushImage pushImageFor(bool pressed, bool hover, bool disabled);
// FButton_WithCheckState: as FButton, but a checked button shows the down picture, even disabled.
PushImage checkStateImageFor(bool pressed, bool hover, bool disabled, bool checked);
// FRadioButton and its family: by check and hover; disabled wins.
RadioImage radioImageFor(bool checked, bool hover, bool disabled);

// The check mark after a left press: a radio-like control only sets it, the others toggle it.
bool checkAfterPress(bool checked, bool radio);

// Placement of a button picture (FButton): draw mode 1 shows it at natural size centred, fitted
// when the client is narrower or lower than it; any other mode stretches it over the client.
QRect buttonPictureRect(const QRect& client, QSize picture, int drawMode);
// Placement of a picture control (FPictureCtrl): as FButton, but at natural size it sits at the
// client's top-left corner.
QRect pictureCtrlRect(const QRect& client, QSize picture, int drawMode);
// Placement of a radio or check picture: natural size at the left, centred vertically.
QRect radioPictureRect(const QRect& client, QSize picture);

// The text format of a caption alignment code (0 top left, 1 centred, 2 top right, 3 top centred,
// 4 bottom centred, 5 bottom left where allowed); any other code is centred.
unsigned captionFormat(int code, bool bottomLeftAllowed);

// The text colour of a tab-like label by check and hover (colours 0x00BBGGRR).
unsigned stateTextColor(bool checked, bool hover, unsigned normal, unsigned checkedColor,
                        unsigned hoverColor, unsigned checkedHover);

// The area a colour swatch fills: its client less one pixel all round, the whole client while it
// is hovered or selected.
QRect swatchRect(const QRect& client, bool hover, bool selected);

}  // namespace fs
