#pragma once
// Pictures on printed pages: figures, photographs and colour plates drawn from a seed.

#include "platform/scene/SceneRenderer.h"

class QPainter;

namespace fs::scene {

// Draws the picture into rect (page pixels), cut to clip.
void drawPicture(QPainter& p, const PictureSpec& spec, const QRectF& rect, const QRectF& clip);

}  // namespace fs::scene
