#include "platform/folivue/RotateTool.h"

#include "platform/folivue/FolivueView.h"
#include "platform/folivue/Rotation.h"

#include <cmath>

namespace fs::folivue {

void RotateTool::setAngle(FolivueView& view, double degrees) {
    m_angle = degrees;
    view.setShownSize(rotatedSize(view.shownPicture().fullSize(), m_angle));
    // The first paint at the new angle is the quick one; the settled paint the smooth one.
    view.interacted();
    view.update();
}

void RotateTool::pictureChanged(FolivueView& view) {
    m_angle = 0;
    m_preview = {};
    view.setShownSize(view.shownPicture().fullSize());
}

QImage RotateTool::pendingImage(FolivueView& view) {
    if (m_angle == 0.0)
        return {};
    return rotateImage(view.baseImage(), m_angle);
}

bool RotateTool::paintPicture(FolivueView& view, QPainter& p) {
    if (m_angle == 0.0)
        return false;
    const Picture& pic = view.shownPicture();
    const ViewZoom& z = view.zoom();
    const QRect target = z.pictureInView().toAlignedRect().intersected(view.rect());
    if (pic.isNull() || target.isEmpty())
        return true;
    // Preview pixels per view pixel: the screen's while the angle rests, half of them (a
    // quarter of the work) while it changes.
    const bool cubic = !view.isInteracting();
    const double density = view.devicePixelRatioF() * (cubic ? 1.0 : 0.5);
    const QImage& level = pic.levelFor(z.scale() * density, nullptr);
    const QSize full = pic.fullSize();

    // A pixel of the preview -> the view -> the canvas -> the picture -> the level's pixels.
    const QTransform previewToView =
        QTransform::fromScale(1.0 / density, 1.0 / density) *
        QTransform::fromTranslate(target.x(), target.y());
    const QTransform viewToCanvas = QTransform::fromTranslate(-z.offset().x(), -z.offset().y()) *
                                    QTransform::fromScale(1.0 / z.scale(), 1.0 / z.scale());
    const QTransform canvasToPicture = rotationOnCanvas(full, m_angle).inverted();
    const QTransform pictureToLevel = QTransform::fromScale(
        static_cast<double>(level.width()) / full.width(),
        static_cast<double>(level.height()) / full.height());
    const QTransform map = previewToView * viewToCanvas * canvasToPicture * pictureToLevel;

    if (m_preview.image.isNull() || m_preview.target != target || m_preview.map != map ||
        m_preview.levelKey != level.cacheKey() || m_preview.cubic != cubic) {
        const QSize size(static_cast<int>(std::ceil(target.width() * density)),
                         static_cast<int>(std::ceil(target.height() * density)));
        m_preview.image = QImage(size, QImage::Format_RGB32);
        resampleInto(level, m_preview.image, map, cubic);
        m_preview.target = target;
        m_preview.map = map;
        m_preview.levelKey = level.cacheKey();
        m_preview.cubic = cubic;
    }
    p.drawImage(QRectF(target), m_preview.image);
    return true;
}

}  // namespace fs::folivue
