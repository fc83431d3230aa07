#pragma once
// The simulated camera: a camera of the imaging library that plays rendered scenes
// (platform/scene) as MJPEG or YUYV frames, delivers stills, can be plugged and unplugged, can
// fail stills on demand, and has a still button and extension-unit keys that tests press.

#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Camera.h"

#include <QByteArray>

#include <memory>

namespace fs::zq {

struct SimCameraConfig {
    uint16_t vid = 0x2d3e;
    uint16_t pid = 0x0101;
    QString name = QStringLiteral("Folioscribe Simulated Camera");
    // As a document camera offers them: its model's preview index (5) is the 1080p entry.
    std::vector<FrameSize> mjpegSizes{{3264, 2448}, {2592, 1944}, {2048, 1536}, {1600, 1200}, {1280, 960},
                                      {1920, 1080}, {1280, 720},  {1024, 768},  {640, 480}};
    std::vector<FrameSize> yuyvSizes{{1280, 720}, {640, 480}};
    std::vector<FrameSize> stillSizes{{5900, 4400}, {4000, 3000}, {2592, 1944}, {1920, 1080}};
    int fps = 30;
    bool deliversStills = true;
    // Stills come as JPEG files, as from cameras that send MJPEG stills; otherwise as pixels.
    bool jpegStills = true;
    // What the camera looks at; null gives a default open book. Animated scenes advance one
    // scene frame every framesPerSceneFrame camera frames and stay on their last frame.
    std::shared_ptr<const scene::Scene> scene;
    int framesPerSceneFrame = 4;
    // The extension unit (GUID as the 16 bytes of its USB descriptor).
    QByteArray extensionUnitGuid = defaultExtensionUnitGuid();

    static QByteArray defaultExtensionUnitGuid();
};

// Extension-unit controls of the simulated camera.
constexpr int kSimXuKey = 12;    // read: the last key pressed (255 once read)
constexpr int kSimXuLight = 11;  // write: the light

class SimulatedCameras {
public:
    // Plugs a camera in; it arrives through the device callback. Returns its id.
    static int plug(const SimCameraConfig& config = {});
    static bool unplug(int id);
    static void unplugAll();
    static std::vector<int> plugged();

    static void setScene(int id, std::shared_ptr<const scene::Scene> scene, int framesPerSceneFrame = 4);
    // The next n stills fail.
    static void failStills(int id, int n);
    // While held, a still asked for waits (until let go, or until the camera is unplugged, when
    // it fails).
    static void holdStills(int id, bool hold);
    static void pressStillButton(int id);
    // An extension-unit key: the next read of the key control returns value, later reads 255.
    static void pressExtensionKey(int id, int value);
    // The last value written to the light control (-1 when none).
    static int lightValue(int id);
    // The next frame carries this event code.
    static void sendFrameEvent(int id, int event);
    // Frames delivered since plugging.
    static long framesDelivered(int id);
    // Whether the camera streams now.
    static bool streaming(int id);
    // Stills asked for since plugging (failed ones included).
    static int stillsRequested(int id);
};

}  // namespace fs::zq
