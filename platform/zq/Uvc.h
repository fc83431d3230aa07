#pragma once
// What the V4L2 backend reads of a camera that the ioctls do not tell: the UVC descriptors (the
// extension unit's id, still sizes), and the format and control tables behind an ioctl interface
// so that they can be read from a made-up camera too.

#include "platform/zq/Camera.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace fs::zq {

namespace uvc {

struct ExtensionUnit {
    int unitId = 0;
    QByteArray guid;  // 16 bytes as in the descriptor
    int numControls = 0;
};

struct Format {
    PixelFormat format = PixelFormat::MJPEG;
    int index = 0;
    std::vector<FrameSize> frames;
    std::vector<FrameSize> stills;  // from its still image frame descriptor
};

struct VideoFunction {
    int controlInterface = -1;
    std::vector<ExtensionUnit> units;
    std::vector<Format> formats;
};

// Parses the descriptors of a USB device (sysfs "descriptors": the device descriptor followed by
// the configuration descriptors). Broken or truncated input gives what was read before the fault.
std::vector<VideoFunction> parseDescriptors(const QByteArray& descriptors);

// The unit id of the extension unit with this GUID, or -1.
int extensionUnitId(const std::vector<VideoFunction>& functions, const QByteArray& guid);

// Still sizes: those of the MJPEG format's still descriptor, else of the first format that has one.
std::vector<FrameSize> stillSizes(const std::vector<VideoFunction>& functions);

}  // namespace uvc

// The ioctls of a V4L2 node (a real file descriptor, or a made-up camera in tests).
class V4l2Io {
public:
    virtual ~V4l2Io() = default;
    // Like ioctl(2): 0 on success, -1 with errno set on failure.
    virtual int xioctl(unsigned long request, void* arg) = 0;
};

struct V4l2Formats {
    std::vector<FrameSize> mjpeg;
    std::vector<FrameSize> yuyv;
};

// Frame sizes per format in the driver's order; stepwise ranges offer the common sizes inside them.
V4l2Formats enumerateFormats(V4l2Io& io);
// Every user control, menus included.
std::vector<ControlInfo> enumerateControls(V4l2Io& io);

// Controls in the library's units over V4L2 ids.
bool v4l2ControlRange(V4l2Io& io, CamControl c, ControlRange* range);
bool v4l2GetControl(V4l2Io& io, CamControl c, int* value);
bool v4l2SetControl(V4l2Io& io, CamControl c, int value);

}  // namespace fs::zq
