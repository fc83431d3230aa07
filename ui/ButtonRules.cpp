/*
 * Maps a button's state flags and sizes to the picture, rectangle, text format or colour to draw.
 * The functions keep no state and touch no window; the controls in FButton.cpp call them while
 * painting and on presses. Where flags compete, the order of the tests decides which one wins.
 */
#include "ui/ButtonRules.h"

#include "ui/SkinGeometry.h"
#include "ui/SkinText.h"

namespace fs {

PushImage pushImageFor(bool pressed, bool hover, bool disabled) {
    if (disabled)
        return PushImage::Disabled;
    if (pressed)
        return PushImage::Down;
    if (hover)
        return PushImage::Hover;
    return PushImage::Normal;
}

PushImage checkStateImageFor(bool pressed, bool hover, bool disabled, bool checked) {
    if (checked)
        return PushImage::Down;
    return pushImageFor(pressed, hover, disabled);
}

RadioImage radioImageFor(bool checked, bool hover, bool disabled) {
    if (disabled)
        return RadioImage::Disabled;
    // The index is one for checked plus two for hovered, so a checked and hovered button reads
    // entry 3, CheckedHover. The entries must keep this order.
    static constexpr RadioImage table[4] = {RadioImage::Unchecked, RadioImage::Checked,
                                            RadioImage::UncheckedHover, RadioImage::CheckedHover};
    return table[(checked ? 1 : 0) + 2 * (hover ? 1 : 0)];
}

bool checkAfterPress(bool checked, bool radio) { return radio ? true : !checked; }

QRect buttonPictureRect(const QRect& client, QSize picture, int drawMode) {
    if (drawMode != 1)
        return client;
    // One side too small is enough: a 40 by 20 picture in a 100 by 16 client goes to FitRect
    // although its width has room.
    if (client.width() < picture.width() || client.height() < picture.height()) {
        QRect out;
        FitRect(client, picture.width(), picture.height(), out);
        return out;
    }
    return CenterRect(client, picture.width(), picture.height());
}

QRect pictureCtrlRect(const QRect& client, QSize picture, int drawMode) {
    if (drawMode != 1)
        return client;
    if (client.width() < picture.width() || client.height() < picture.height()) {
        QRect out;
        FitRect(client, picture.width(), picture.height(), out);
        return out;
    }
    return QRect(client.topLeft(), picture);
}

QRect radioPictureRect(const QRect& client, QSize picture) {
    return QRect(client.left(), (client.height() - picture.height()) / 2, picture.width(),
                 picture.height());
}

unsigned captionFormat(int code, bool bottomLeftAllowed) {
    switch (code) {
    case 0:
        return DT_SINGLELINE;
    case 2:
        return DT_SINGLELINE | DT_RIGHT;
    case 3:
        return DT_SINGLELINE | DT_CENTER;
    case 4:
        return DT_SINGLELINE | DT_BOTTOM | DT_CENTER;
    case 5:
        // A refused code 5 leaves the switch and ends up centred both ways, like code 1 and
        // unknown codes.
        if (bottomLeftAllowed)
            return DT_SINGLELINE | DT_BOTTOM;
        break;
    default:
        break;
    }
    return DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

unsigned stateTextColor(bool checked, bool hover, unsigned normal, unsigned checkedColor,
                        unsigned hoverColor, unsigned checkedHover) {
    const unsigned table[4] = {normal, checkedColor, hoverColor, checkedHover};
    return table[(checked ? 1 : 0) + 2 * (hover ? 1 : 0)];
}

QRect swatchRect(const QRect& client, bool hover, bool selected) {
    if (hover || selected)
        return client;
    // The edges move inwards, so a 20 by 20 client leaves an 18 by 18 swatch.
    return client.adjusted(1, 1, -1, -1);
}

}  // namespace fs
