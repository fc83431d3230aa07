#pragma once
// The free rotation mode of a page view: the page turned by the angle given, on a canvas grown
// so that no corner is cut. While the mode lasts the view shows a preview resampled from the
// picture at the displayed scale (only the part in view); the full resolution is turned once,
// from the picture the mode started on, when the result is taken (saving).

#include "platform/folivue/EditTool.h"

#include <QImage>
#include <QRect>
#include <QTransform>

namespace fs::folivue {

class RotateTool : public EditTool {
public:
    EditMode mode() const override { return EditMode::Rotate; }

    // The total angle from the picture, in degrees, clockwise.
    void setAngle(FolivueView& view, double degrees);
    double angle() const { return m_angle; }

    bool paintPicture(FolivueView& view, QPainter& p) override;
    QImage pendingImage(FolivueView& view) override;
    void pictureChanged(FolivueView& view) override;

private:
    double m_angle = 0;

    // The last preview and what it was made for.
    struct Preview {
        QImage image;
        QRect target;
        QTransform map;
        qint64 levelKey = 0;
        bool cubic = false;
    } m_preview;
};

}  // namespace fs::folivue
