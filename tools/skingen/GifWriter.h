#pragma once
// Writes an animated GIF (Qt reads GIFs but does not write them).

#include <QImage>
#include <QString>

#include <vector>

namespace fs::skin {

// Frames of one size, quantised to the given colour table (at most 256 entries); delay in
// hundredths of a second per frame; the animation loops for ever.
bool writeGif(const QString& path, const std::vector<QImage>& frames, const QList<QRgb>& colors,
              int delayCs);

// Encodes indices with the GIF flavour of LZW (variable code width, clear and end codes).
std::vector<unsigned char> lzwEncode(const std::vector<unsigned char>& indices, int minCodeSize);

}  // namespace fs::skin
