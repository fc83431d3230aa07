#include "app/WaitDialogRules.h"

#include <algorithm>

namespace fs {

QSize waitDialogTemplateSize() { return QSize(97 * 6 / 4, 110 * 13 / 8); }

WaitDialogLayout WaitDialogLayout::Compute(QSize anim, int margin, QSize closeNormal,
                                           QSize cancelImage) {
    WaitDialogLayout l;
    const int half = margin / 2;
    l.client = anim.isEmpty() ? waitDialogTemplateSize() : anim + QSize(margin, margin);
    if (!anim.isEmpty())
        l.animation = QRect(QPoint(half, half), anim);
    l.textBand = QRect(0, l.client.height() - half, l.client.width(), half);
    // The button keeps its place at the top right (half the close picture's width in from the
    // edge) and takes the size of its own picture, kept inside the dialog.
    if (!closeNormal.isEmpty() && !cancelImage.isEmpty()) {
        const int w = std::min(cancelImage.width(), l.client.width());
        const int h = std::min(cancelImage.height(), l.client.height());
        int x = l.client.width() - closeNormal.width() / 2 - 2;
        x = std::clamp(x, 0, l.client.width() - w);
        l.cancel = QRect(x, 0, w, h);
    }
    return l;
}

}  // namespace fs
