#pragma once
// The saturation, contrast and sharpness preview of a page view: the view shows the part of the
// picture in sight adjusted at the scale it is displayed at (a slider step on a large page costs
// what the screen shows, not what the file holds); the full resolution is adjusted once, when the
// result is taken (saving). At the picture's own scale the preview is the saved result.

#include "platform/folivue/EditTool.h"

#include <QImage>
#include <QRect>

namespace fs::folivue {

class AdjustTool : public EditTool {
public:
    EditMode mode() const override { return EditMode::Adjust; }

    // Each -3..+3; (0, 0, 0) shows the picture as it is.
    void setValues(FolivueView& view, int saturation, int contrast, int sharpness);
    bool isNeutral() const { return m_s == 0 && m_c == 0 && m_sh == 0; }
    int saturation() const { return m_s; }
    int contrast() const { return m_c; }
    int sharpness() const { return m_sh; }

    bool paintPicture(FolivueView& view, QPainter& p) override;
    QImage pendingImage(FolivueView& view) override;
    // Another file: the adjustment was for the previous one.
    void fileSet(FolivueView& view) override;

    // The adjusted part src (level pixels) of a level whose pixels are levelScale of the
    // picture's: the same pixels as the full adjustment at that scale (a margin is adjusted
    // with it so that sharpening sees the neighbours).
    static QImage adjustPart(const QImage& level, const QRect& src, double levelScale, int s, int c,
                             int sh);

private:
    int m_s = 0, m_c = 0, m_sh = 0;

    struct Preview {
        QImage image;
        QRect src;
        qint64 levelKey = 0;
        int s = 0, c = 0, sh = 0;
    } m_preview;
};

}  // namespace fs::folivue
