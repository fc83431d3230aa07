#pragma once
// The book of page-turning scenes: an open book whose right-hand sheets are turned over to the
// left one after another, drawn without light, noise or hands, and the geometry a scene needs to
// put hands on it. After `turned` sheets the left page is the spread's left page + 2 * turned and
// the right page its right page + 2 * turned.

#include "platform/scene/SceneRenderer.h"

#include <functional>
#include <memory>

namespace fs::scene {

struct BookGeometry {
    double pageWidthMm = 0, pageHeightMm = 0;
    double pxPerMm = 0;  // picture pixels per millimetre on the table
    // A point of the book in millimetres (x from the spine, right positive; y down from the
    // pages' top edge; z up from the table) in the picture.
    std::function<QPointF(double x, double y, double z)> project;
    // Height of the resting page surface at x (either side of the spine).
    std::function<double(double x)> surface;
    // The turning sheet at a fraction of its width from the spine, for an angle in degrees
    // (0 resting on the right, 180 laid on the left): (x, z) in millimetres.
    std::function<QPointF(double across, double angleDeg)> sheet;
};

class TurningBook {
public:
    explicit TurningBook(const SpreadSpec& spec);
    ~TurningBook();
    TurningBook(const TurningBook&) = delete;
    TurningBook& operator=(const TurningBook&) = delete;

    // The book with `turned` sheets laid on the left and the next one at sheetAngleDeg. The truth
    // holds the two resting pages, the spine and the angle; no hands, stable.
    Rendered render(QSize size, int turned, double sheetAngleDeg) const;
    BookGeometry geometry(QSize size) const;
    const SpreadSpec& spec() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace fs::scene
