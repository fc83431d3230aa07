#pragma once
// The watermark mode of a page view: the watermark given is painted over the picture with the
// picture's geometry (centred, turned, translucent), so it lands where the saved page will have
// it at any zoom; burning draws it into the full resolution. The font size is in points of the
// page taken as A4 on its longer side, whatever resolution its file states.

#include "platform/folivue/EditTool.h"
#include "platform/folivue/Watermark.h"

namespace fs::folivue {

class WatermarkTool : public EditTool {
public:
    EditMode mode() const override { return EditMode::Watermark; }

    // The watermark previewed from now on (type none: nothing).
    void setSpec(FolivueView& view, const WatermarkSpec& spec);
    const WatermarkSpec& spec() const { return m_spec; }
    // Drops the preview.
    void clear(FolivueView& view);
    // Draws the previewed watermark into the view's picture; false when there is nothing to
    // draw or no picture. The preview goes.
    bool burn(FolivueView& view);

    void paint(FolivueView& view, QPainter& p) override;
    QImage pendingImage(FolivueView& view) override;
    void fileSet(FolivueView& view) override { clear(view); }

private:
    WatermarkSpec m_spec;
};

}  // namespace fs::folivue
