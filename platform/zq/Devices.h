#pragma once
// What other parts of the imaging library (the recorder, the extension unit, the property
// dialog) need of the device handles.

#include "platform/zq/Camera.h"

#include <functional>
#include <memory>

namespace fs::zq {

// The camera behind a device handle, or null.
std::shared_ptr<CameraDevice> cameraOf(int dev);

// Decoded preview frames of a device handle (BGR, before the frame callback sees them), on the
// capture thread. The frame's buffer is filled again with the next frame: a tap copies what it
// keeps. Returns a tap id (0 for an unknown handle). A frame already on its way may still reach
// a tap once after removeFrameTap returns. onEnd runs once when the handle is released while the
// tap is on it (the camera went or was closed), on the releasing thread.
int addFrameTap(int dev, std::function<void(const cv::Mat&)> tap, std::function<void()> onEnd = {});
void removeFrameTap(int dev, int tap);

// Lets the preview frames of a device handle be decoded at 1/denominator of their size (1, 2, 4
// or 8; MJPEG only) while nothing needs them whole: a frame tap gets full frames. The frame
// callback finds the full size in the image's fullSize. Set again by whoever shows the frames
// whenever the size they need changes; 1 after zqStartPreview.
void setFrameReduction(int dev, int denominator);

// A still of the device at the still size chosen by zqStartPreview, in the handle's still
// buffer, which is filled again only once every holder has let go of it. Null when the camera
// delivers none; *gone then tells whether the camera is no longer there.
std::shared_ptr<Still> grabStill(int dev, bool* gone = nullptr);

// The cameras present now (from the running device list, else from a scan of the backends).
std::vector<DeviceInfo> presentCameras();
// Opens a present camera (shared with device handles of the same camera).
std::shared_ptr<CameraDevice> openCamera(const DeviceInfo& info);

// Whether zqInitDevs plugs a simulated camera when it finds none (tests turn it off).
void setAutoPlugSimulated(bool on);

}  // namespace fs::zq
