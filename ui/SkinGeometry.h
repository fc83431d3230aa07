#pragma once
// Placement and drawing of skin pictures: centre, fit, nine-grid stretches.
//
// Rectangles keep the drawing code's edge rule: right = left + width, bottom = top + height, and
// every division truncates toward zero, so the results match the pixel rules the skins are
// drawn for.

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QImage;
class QPainter;

// The w x h rectangle centred in src; a picture larger than src overhangs both sides.
QRect CenterRect(const QRect& src, int w, int h);

// The largest rectangle of w x h proportions centred in the box (left, top, right, bottom);
// returns the scale. A picture without pixels gives an empty rectangle at the box's origin and 0.
double FitRect(int left, int top, int right, int bottom, int w, int h, QRect& out);
double FitRect(const QRect& box, int w, int h, QRect& out);

// Draws the whole picture into r: at natural size centred when it is strictly smaller than r in
// both directions and alwaysFit is false, else fitted (FitRect). A null picture draws nothing.
void DrawImage(QPainter& dc, const QImage& img, const QRect& r, bool alwaysFit);
// Loads the file, draws it with DrawImage and lets it go; a missing file draws nothing.
void DrawImageFile(QPainter& dc, const QString& path, const QRect& r, bool alwaysFit);

// Nine-piece stretch of a dialog skin. Only dest's size is used: the pieces are placed from the
// painter's origin, where dialogs draw their full-client backgrounds.
void DrawImageNineGrid(QPainter& dc, const QImage& img, const QRect& dest, int left, int top,
                       int right, int bottom, bool drawCentre);
// The same with 1-pixel margins at dest's own position (row frames); the four margins are
// accepted and ignored, and dest's right edge is taken 2 pixels in.
void DrawImageNineGrid1px(QPainter& dc, const QImage& img, const QRect& dest, int left, int top,
                          int right, int bottom, bool drawCentre);

namespace fs {

// Where DrawImage puts a picture of the given size in r.
QRect imagePlacement(const QRect& r, QSize picture, bool alwaysFit);

// One piece of a nine-grid: the part of the picture and where it is stretched to.
struct GridPiece {
    QRect source;
    QRect dest;
};

// The pieces DrawImageNineGrid draws, in drawing order (eight, or nine with the centre).
std::vector<GridPiece> nineGridPieces(QSize image, QSize dest, int left, int top, int right,
                                      int bottom, bool drawCentre);
// The pieces DrawImageNineGrid1px draws.
std::vector<GridPiece> nineGrid1pxPieces(QSize image, const QRect& dest, bool drawCentre);

// Draws the pieces; pieces without area are skipped. Stretched pieces are scaled from their own
// pixels only, so neighbouring parts of the picture never bleed in.
void drawPieces(QPainter& dc, const QImage& img, const std::vector<GridPiece>& pieces);

}  // namespace fs
