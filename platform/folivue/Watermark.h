#pragma once
// Watermark drawn onto a page: a text of the user's or the time, centred, turned and
// translucent.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <opencv2/core.hpp>

#include <cstdint>

class QPainter;

namespace fs::folivue {

// Watermark kinds as the watermark panel numbers them.
enum WatermarkType { kWatermarkNone = 0, kWatermarkText = 1, kWatermarkTime = 2 };

struct WatermarkSpec {
    int type = kWatermarkNone;
    int fontSize = 0;              // points on the printed page, 0..200
    std::uint32_t colour = 0;      // 0x00BBGGRR
    double angle = 0;              // degrees, counter-clockwise
    int alpha = 255;               // 0 invisible .. 255 opaque
    QString text;                  // the text of kWatermarkText
    QDateTime time;                // the time of kWatermarkTime (the caller's clock)
    double dpi = 0;                // the page's resolution; 0: the longer side is taken as A4's
};

// The text a watermark shows: its own text, the time as "yyyy-MM-dd HH:mm:ss", or nothing.
QString watermarkText(const WatermarkSpec& spec);

// Paints the watermark with a painter whose coordinates are the pixels of a picture of the given
// size (a view's painter scaled to the picture paints what drawWatermark would draw there).
// False when there is nothing to draw.
bool paintWatermark(QPainter& p, QSize picture, const WatermarkSpec& spec);

// Draws the watermark onto an 8-bit image with 1, 3 or 4 channels. False, and the image
// untouched, when there is nothing to draw (type none, empty text, size or alpha 0) or the
// image cannot be drawn on. Safe on worker threads once a QGuiApplication exists (fonts).
bool drawWatermark(cv::Mat& img, const WatermarkSpec& spec);

}  // namespace fs::folivue
