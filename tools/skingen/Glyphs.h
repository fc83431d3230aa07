#pragma once
// The line drawings shown on the skin pictures, drawn on a 24 x 24 design grid and scaled into
// a box.

#include "tools/skingen/SkinTable.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace fs::skin {

// Draws the glyph into box with strokes (and small fills) of one colour. weight scales the
// stroke width (1 = the standard 1.8 units of 24).
void drawGlyph(QPainter& p, Glyph g, const QRectF& box, const QColor& color, double weight = 1.0);

}  // namespace fs::skin
