#pragma once
// What the V4L2 backend reads of a camera that the ioctls do not tell: the UVC descriptors (the
// extension unit's id, still sizes), and the format and control tables behind an ioctl interface
// so that they can be read from a made-up camera too.

#include "platform/zq/Camera.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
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

// An open V4L2 node: its ioctls, the mapping of its stream buffers and the wait for a frame. The
// camera and its capture thread share it, so the node stays open until both have let go.
class V4l2Node : public V4l2Io {
public:
    enum class Wait { Frame, Idle, Gone };

    // Maps a stream buffer of the driver (VIDIOC_QUERYBUF's length and offset); null on failure.
    virtual void* map(size_t length, uint32_t offset) = 0;
    virtual void unmap(void* address, size_t length) = 0;
    // Waits up to timeoutMs for a filled buffer: Frame when one can be dequeued, Gone when the
    // device went away, Idle after the time or a wake().
    virtual Wait waitFrame(int timeoutMs) = 0;
    // Ends a waitFrame early (from any thread).
    virtual void wake() = 0;

    // The device went away (unplugged): the node answers nothing any more.
    void markGone() { m_gone = true; }
    bool gone() const { return m_gone; }

private:
    std::atomic<bool> m_gone{false};
};

// Opens a V4L2 device file; null when it cannot be opened.
std::shared_ptr<V4l2Node> openV4l2Node(const QString& path);

// A camera over an open node. usbSysPath leads to the camera's still-button input device (may be
// empty); descriptors are the camera's USB descriptors (may be empty).
std::shared_ptr<CameraDevice> makeV4l2Camera(std::shared_ptr<V4l2Node> node, const DeviceInfo& info,
                                             const QString& usbSysPath, const QByteArray& descriptors);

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
