#pragma once
// Where an image goes on a printed sheet: the paper sizes of the print dialog, their size in
// printer pixels, and the placement of the image by alignment and scale. Plain functions used by
// the print dialog's preview and its print, and by the batch print.

#include <QPageSize>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace fs::print {

// The paper sizes of the list, in list order; the index is the paper index.
struct PaperEntry {
    const char* text;
    int index;
    QPageSize::PageSizeId id;
};
const std::vector<PaperEntry>& paperList();
// The paper index selected when the dialog opens (A4).
constexpr int kDefaultPaper = 1;

// Width and height in millimetres of a paper index, swapped for landscape; 0 x 0 for an index
// without a size.
QSize paperSizeMm(int paperIndex, bool landscape);
// The page size of a paper index (A4 for an index without one).
QPageSize pageSizeOf(int paperIndex);
// Millimetres in printer pixels: mm x dpi x 10 / 254 in each direction, cut to whole pixels.
QSize paperSizePixels(QSize mm, int dpiX, int dpiY);

enum HAlign { kLeft = 0, kHCenter = 1, kRight = 2 };
enum VAlign { kTop = 0, kVCenter = 1, kBottom = 2 };
enum ScaleMode { kNaturalSize = 0, kFit = 1, kFill = 2 };

struct Placement {
    QRect sheet;    // the paper fitted into the target
    QRect source;   // the part of the image drawn
    QRect dest;     // where it goes
    double scale = 0;  // target pixels per printer pixel
};

// The sheet of paperPx printer pixels fitted into target, and the image of imagePx pixels on it:
// fitted (kFit), stretched over the whole sheet (kFill), or one image pixel per printer pixel
// (kNaturalSize: an image larger than the paper is cut to its top-left part of the paper's
// size, and it never begins left of or above the sheet); then moved to the sheet's edges the
// alignments name. Nothing (an empty sheet) when the paper or the image has no size.
Placement placeOnSheet(QSize imagePx, const QRect& target, QSize paperPx, int hAlign, int vAlign,
                       int scaleMode);

}  // namespace fs::print
