#pragma once
// Where the camera view draws the live picture: the frame fitted into the client area (image),
// the rectangle it is drawn into with zoom and panning (show), the zoom factor and its slider,
// and the mapping of view rectangles onto a picture for the capture crop. Plain rules, no window.

#include "platform/WinCompat.h"

#include <QPoint>
#include <QSize>

namespace fs::camera {

class ViewGeometry {
public:
    static constexpr double kZoomStep = 1.2;
    static constexpr double kMaxZoom = 16.0;
    static constexpr int kSliderMax = 16;

    // The client area; the show rectangle follows (zoom kept).
    void SetClient(QSize client);
    QSize Client() const { return m_client; }
    // A frame of w x h: the image rectangle fitted, the show rectangle updated and clamped.
    void OnFrame(int w, int h);
    bool HasFrame() const { return m_nFrameW > 0 && m_nFrameH > 0; }
    int FrameWidth() const { return m_nFrameW; }
    int FrameHeight() const { return m_nFrameH; }

    // The frame at its natural size, or fitted when the client is smaller, times the zoom;
    // grown about its centre when larger than the client, else centred.
    void UpdateShowRect();
    // No gap opens inside the client area while the picture is larger than it.
    void ClampShowRect();

    // One zoom step (in or out) without keeping a point. Returns false when the factor stays
    // the one applied last (nothing else changes then).
    bool ZoomStep(bool in);
    // One step about the cursor: the picture point under it stays under it.
    bool WheelZoom(QPoint cursor, bool in);
    // The slider's position: factor 1.2^position (at most 16).
    bool ZoomToSlider(int position);
    // The slider position for a factor: the divisions by 1.2 that bring it to 1 or below.
    static int SliderPosForZoom(double zoom);
    double Zoom() const { return m_dZoom; }

    // Moves the picture by the mouse's movement, not across an axis where it fits the client.
    void Pan(int dx, int dy);

    const WinRect& Image() const { return m_rcImage; }
    const WinRect& Show() const { return m_rcVideoShow; }
    void SetShow(const WinRect& r) { m_rcVideoShow = r; }
    void Reset();

private:
    bool ApplyZoom(double zoom);

    QSize m_client;
    int m_nFrameW = 0;
    int m_nFrameH = 0;
    double m_dZoom = 1.0;
    double m_dZoomApplied = 1.0;
    WinRect m_rcImage;
    WinRect m_rcVideoShow;
};

// A rectangle of the view mapped onto a w x h picture shown in show (truncated): how the capture
// is cut from a still or a frame.
WinRect viewRectInPicture(const WinRect& view, const WinRect& show, int w, int h);
// A point of a w x h picture in the view.
QPoint pictureToView(double x, double y, const WinRect& show, int w, int h);
// The normalised rectangle of two points (smaller coordinates first).
WinRect normalisedRect(int x1, int y1, int x2, int y2);
// The rotation of the video as stored: above 360 it is brought into 0..360 (360 stays 360).
int normaliseRotation(int degrees);

}  // namespace fs::camera
