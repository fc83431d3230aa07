#pragma once
// Text of the skinned controls: the text format flags the controls use and the fonts
// made from a face and a point size.

#include <QFont>
#include <QString>

class QPainter;
class QPaintDevice;
class QRect;

namespace fs {

// Text format flags, with their usual values.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// Font weights as the controls name them.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;

// Draws text into r with the painter's font and pen:
// - DT_SINGLELINE: one line (line breaks count as blanks), placed top, centred (DT_VCENTER) or
//   at the bottom (DT_BOTTOM); DT_END_ELLIPSIS cuts a line that does not fit with "...".
// - otherwise lines break at line feeds (CR LF or LF), and with DT_WORDBREAK also between words
//   that do not fit; the block starts at the top.
// Horizontal placement: DT_LEFT, DT_CENTER or DT_RIGHT. Text is not clipped to r.
void DrawText(QPainter& dc, const QString& text, const QRect& r, unsigned format);

// The pixel height of a font of the given points on a device: points x dpi / 72, rounded.
int fontPixelHeight(int points, int dpiY);

// A sans-serif font of the face, whole points on the device and the weight (FW_*).
QFont makeFont(const QString& face, int points, int weight, bool italic, bool underline,
               const QPaintDevice* device);

}  // namespace fs
