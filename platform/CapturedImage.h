#pragma once
// A picture the camera view took, as it travels with the capture message to its receiver: the
// pixels, or the camera's JPEG file from which the pixels are decoded when first asked for, and
// the resolution written into it. Copies share the picture, which never changes once made.

#include <QImage>
#include <QMetaType>
#include <QSize>

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace fs {

class CapturedImage {
public:
    CapturedImage() = default;

    // BGR or grey pixels. owner, when given, keeps the buffer they lie in from being reused.
    // dpi 0: no resolution was written (preview-frame captures).
    static CapturedImage fromPixels(cv::Mat pixels, int dpiX = 0, int dpiY = 0,
                                    std::shared_ptr<const void> owner = {});
    // A complete JPEG file (with its resolution in its header) and its picture's size.
    static CapturedImage fromJpeg(std::shared_ptr<const std::vector<uint8_t>> jpeg, QSize size,
                                  int dpiX, int dpiY);

    bool isNull() const { return !d; }
    QSize size() const;
    int dpiX() const;
    int dpiY() const;
    // The camera's JPEG file when the picture is exactly it (it can be written unchanged); null
    // when the picture was changed after it was taken.
    std::shared_ptr<const std::vector<uint8_t>> jpeg() const;
    // The pixels, decoded from the JPEG file on the first call (empty for a broken file). They
    // stay valid while this picture or a copy of it lives.
    cv::Mat pixels() const;
    // A copy for painting (RGB32 or Grayscale8) with the resolution set.
    QImage toImage() const;

private:
    struct Data;
    std::shared_ptr<Data> d;
};

}  // namespace fs

Q_DECLARE_METATYPE(fs::CapturedImage)
