#pragma once
// Two pictures joined into one: side by side or one above the other, a gap of white between
// them, each at its own size (no pixel is scaled), the rest of the canvas white.

#include <QImage>
#include <QPoint>
#include <QSize>

namespace fs::merge {

// Where the two pictures of w1 x h1 and w2 x h2 go with a gap of `gap` pixels, and the size of
// the result.
struct MergeLayout {
    QSize size;
    QPoint first;
    QPoint second;
};
MergeLayout LayoutFor(QSize first, QSize second, bool horizontal, int gap);

// The joined picture: 8-bit grey when both pictures are, else 32-bit RGB; opaque white where no
// picture lies. The resolution is the first picture's (the second's when the first has none).
// A null picture counts as 0 x 0; two null pictures give a null result.
QImage MergePictures(const QImage& first, const QImage& second, bool horizontal, int gap);

// The joined picture of two pictures of firstSize and secondSize as it shows at `size` (the
// whole result scaled to it), drawn from `first` and `second`: the pictures at any scale, so
// that copies reduced once serve every gap. White where no picture lies; null for an empty size.
QImage MergePreview(const QImage& first, QSize firstSize, const QImage& second, QSize secondSize, bool horizontal,
                    int gap, QSize size);

}  // namespace fs::merge
