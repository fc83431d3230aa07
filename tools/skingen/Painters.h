#pragma once
// Draws the skin pictures of the table.

#include "tools/skingen/SkinTable.h"

#include <QImage>

#include <vector>

namespace fs::skin {

// The picture of one entry, of the entry's size (the wait animation gives its first frame).
QImage paint(const SkinEntry& e);

// The frames of the wait animation, on the window background.
std::vector<QImage> loadingFrames(QSize size, int count);

}  // namespace fs::skin
