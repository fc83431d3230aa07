/*
 * Keeps one watermark spec, shown as a live preview in the picture's own pixel coordinates and, on
 * burning, drawn with the same settings into the full-resolution base image.
 */
#include "platform/folivue/WatermarkTool.h"

#include "platform/ImageConvert.h"
#include "platform/folivue/FolivueView.h"

namespace fs::folivue {

void WatermarkTool::setSpec(FolivueView& view, const WatermarkSpec& spec) {
    m_spec = spec;
    view.update();
}

void WatermarkTool::clear(FolivueView& view) {
    m_spec = WatermarkSpec();
    view.update();
}

void WatermarkTool::paint(FolivueView& view, QPainter& p) {
    const Picture& pic = view.shownPicture();
    if (pic.isNull() || m_spec.type == kWatermarkNone)
        return;
    const ViewZoom& z = view.zoom();
    p.save();
    z.paintInPicture(p);
    paintWatermark(p, pic.fullSize(), m_spec);
    p.restore();
}

QImage WatermarkTool::pendingImage(FolivueView& view) {
    if (m_spec.type == kWatermarkNone)
        return {};
    const QImage base = view.baseImage();
    if (base.isNull())
        return {};
    cv::Mat img = fs::matFromImage(base);
    if (!drawWatermark(img, m_spec))
        return {};
    return fs::imageFromMat(img);
}

bool WatermarkTool::burn(FolivueView& view) {
    const QImage done = pendingImage(view);
    if (done.isNull())
        return false;
    // Dropped before the view gets the new image, so that no repaint lays the preview over a
    // picture that already carries the mark.
    m_spec = WatermarkSpec();
    view.setEditedImage(done);
    return true;
}

}  // namespace fs::folivue
