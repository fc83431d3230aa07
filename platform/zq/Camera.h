#pragma once
// Cameras behind the imaging library: one interface, two backends (V4L2 and the simulated
// camera). The device functions of zq.h are built on it.

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fs::zq {

enum class PixelFormat { YUYV, MJPEG };

struct FrameSize {
    int width = 0;
    int height = 0;
    // Bytes from one row of a raw YUYV frame to the next as the driver lays them out (0: packed,
    // two bytes a pixel). Not part of the size: equal sizes compare equal whatever their rows.
    int bytesPerLine = 0;
    friend bool operator==(const FrameSize& a, const FrameSize& b) {
        return a.width == b.width && a.height == b.height;
    }
};

// A camera as discovery reports it.
struct DeviceInfo {
    QString key;           // unique per plugged device ("/dev/video0", "sim:1")
    QString displayName;   // \\?\usb#vid_xxxx&pid_yyyy&mi_00#...
    QString friendlyName;  // product name
    uint16_t vid = 0;
    uint16_t pid = 0;
};

// Controls in the library's units (exposure in log2 seconds).
enum class CamControl { Exposure, ExposureAuto, Focus, FocusAuto, Gain, GainAuto };

struct ControlRange {
    int min = 0, max = 0, step = 1, def = 0;
};

// One control of the camera as its property dialog shows it.
struct ControlInfo {
    enum class Type { Integer, Boolean, Menu, Button };
    uint32_t id = 0;
    QString name;
    Type type = Type::Integer;
    int min = 0, max = 0, step = 1, def = 0, value = 0;
    QStringList menu;  // entry text by value - min; empty texts are unused values
    bool readOnly = false;
};

// A still as the camera delivered it: cameras that send MJPEG stills give their JPEG bytes, which
// can be written out unchanged; others give pixels. The buffers stay allocated from one still to
// the next (a 26-megapixel picture is expensive to allocate afresh).
struct Still {
    std::vector<uint8_t> jpeg;  // a complete JPEG file, or empty
    cv::Mat pixels;             // BGR; holds this still only while hasPixels
    bool hasPixels = false;
    FrameSize size;

    // Makes the pixels from the JPEG bytes unless they are there (into the existing buffer when
    // the size fits). False for a still without either or with broken bytes.
    bool decode();
    // Empties the still for the next one, keeping its buffers.
    void reset() {
        jpeg.clear();
        hasPixels = false;
        size = {};
    }
};

// Raw frames from a stream: the bytes as the camera sent them, the format and size, and an event
// code (0 for plain frames).
using FrameSink =
    std::function<void(const uint8_t* data, size_t size, PixelFormat format, FrameSize dims, int event)>;

// One opened camera. Calls may come from any thread.
class CameraDevice {
public:
    virtual ~CameraDevice() = default;
    virtual DeviceInfo info() const = 0;
    virtual bool connected() const = 0;

    virtual std::vector<FrameSize> sizes(PixelFormat format) const = 0;
    virtual std::vector<FrameSize> stillSizes() const = 0;
    virtual bool deliversStills() const = 0;
    virtual int frameRate() const = 0;

    // Streams at format and size, calling sink on the camera's capture thread.
    virtual bool startStream(PixelFormat format, FrameSize size, FrameSink sink) = 0;
    virtual void stopStream() = 0;
    // A still at size into out (whose buffers it reuses); false when the camera fails to deliver
    // one.
    virtual bool captureStill(FrameSize size, Still* out) = 0;
    // Called on a camera thread when the still button is pressed.
    virtual void setButtonHandler(std::function<void()> handler) = 0;

    virtual bool controlRange(CamControl c, ControlRange* range) = 0;
    virtual bool getControl(CamControl c, int* value) = 0;
    virtual bool setControl(CamControl c, int value) = 0;
    virtual std::vector<ControlInfo> controls() = 0;
    virtual bool setControlValue(uint32_t id, int value) = 0;

    // Extension unit controls by the unit's GUID (16 bytes as in the USB descriptor) and selector.
    // 0 on success, negative on failure.
    virtual int extensionGet(const QByteArray& guid, int selector, void* data, int size) = 0;
    virtual int extensionSet(const QByteArray& guid, int selector, const void* data, int size) = 0;
};

// Discovery and hot-plug of one kind of camera.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual std::vector<DeviceInfo> scan() = 0;
    // Reports cameras plugged in (true) and out (false) from a backend thread until stopWatching.
    virtual void watch(std::function<void(const DeviceInfo&, bool added)> onChange) = 0;
    virtual void stopWatching() = 0;
    virtual std::shared_ptr<CameraDevice> open(const DeviceInfo& info) = 0;
};

// Which cameras the library uses.
enum class CameraMode { Auto, V4l2, Simulated };
// FOLIOSCRIBE_CAMERA ("simulated", "v4l2") unless set by setCameraMode.
CameraMode cameraMode();
void setCameraMode(CameraMode mode);

std::unique_ptr<CameraBackend> makeV4l2Backend();
std::unique_ptr<CameraBackend> makeSimulatedBackend();

// The display name of the Windows form that callers parse for the USB ids.
QString displayNameFor(uint16_t vid, uint16_t pid, int interfaceNumber, const QString& instance);

// Turns a raw frame into BGR pixels, into out's buffer when its size fits. YUYV rows are
// frameSize.bytesPerLine apart when it is set. An MJPEG frame is decoded at 1/reduce of its size
// (2, 4 or 8; libjpeg scales while it decodes, at a fraction of the cost); YUYV always at full
// size. False for a broken or short frame.
bool decodeFrame(const uint8_t* data, size_t size, PixelFormat format, FrameSize frameSize,
                 cv::Mat* out, int reduce = 1);

// JPEG files as cameras send them. jpegSize reads the picture's size from the frame header
// (false when there is none). stampJpegDensity writes a resolution in dots per inch into the
// JFIF header, adding the header when the bytes have none, and adds the standard Huffman tables
// that MJPEG frames leave out, so that any reader takes the file; the picture data stays as it is.
bool jpegSize(const uint8_t* data, size_t size, FrameSize* out);
bool stampJpegDensity(std::vector<uint8_t>& jpeg, int dpiX, int dpiY);
// The quality (1..100) a JPEG file was written at, judged from its luminance quantisation table
// against the standard's; -1 when the bytes hold none.
int jpegQuality(const uint8_t* data, size_t size);
// The other way, for the simulated camera and tests.
std::vector<uint8_t> encodeFrame(const cv::Mat& bgr, PixelFormat format, int jpegQuality = 85);

// Exposure of V4L2 (units of 100 microseconds) to and from log2 seconds.
int exposureToLog2(int hundredMicroseconds);
int exposureFromLog2(int log2Seconds);

}  // namespace fs::zq
