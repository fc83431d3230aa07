// Device list, handles, preview, stills and controls of the imaging library.

#include "platform/OnGui.h"
#include "platform/zq/Clock.h"
#include "platform/zq/Devices.h"
#include "platform/zq/HidPanel.h"
#include "platform/zq/Images.h"
#include "platform/zq/PropertyDialog.h"
#include "platform/zq/Recycler.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace fs::zq {

namespace {

// Holds -1 until setCameraMode stores a choice; cameraMode reads any negative value as "ask the
// environment instead".
std::atomic<int> g_mode{-1};
std::atomic<bool> g_autoPlug{true};

// What one caller sees of a camera; several handles may share the same CameraDevice. The mutex
// guards the callbacks, taps, chosen sizes and image id, while paused and reduce are atomic
// because deliver reads them without it. Stream and button handlers hold the handle weakly, so a
// late frame finds nothing once it is gone.
struct Handle {
    int id = 0;
    DeviceInfo info;
    std::shared_ptr<CameraDevice> camera;

    std::mutex mutex;
    bool previewing = false;
    std::atomic<bool> paused{false};
    PixelFormat format = PixelFormat::MJPEG;
    FrameSize previewSize;
    FrameSize stillSize;
    ZqFrameCallback frameCallback = nullptr;
    void* user = nullptr;
    ZqFrameCallback stillCallback = nullptr;
    void* stillUser = nullptr;
    // Zero until the first frame arrives. deliver then stores the id of the image it made and
    // decodes later frames into that same image.
    int frameImage = 0;
    std::atomic<int> reduce{1};
    // Keyed by the number addFrameTap returns, so taps run in the order they were added. The
    // matching entry in tapEnds is optional.
    std::map<int, std::function<void(const cv::Mat&)>> taps;
    std::map<int, std::function<void()>> tapEnds;
    int nextTap = 1;
    Recycler<Still> stills{1};
};

// The backend pointer is borrowed from Manager::backends. It stays good when those unique_ptrs are
// moved, and uninit keeps the backends in a local until the list is cleared.
struct Entry {
    DeviceInfo info;
    CameraBackend* backend = nullptr;
};

// The state shared by the whole library. The mutex guards its fields, and it is not recursive: a
// function holding it must not call handleOf, cameraOf or openCamera. User callbacks run without
// it.
struct Manager {
    std::mutex mutex;
    bool initialised = false;
    ZqDevCallback callback = nullptr;
    void* user = nullptr;
    std::vector<std::unique_ptr<CameraBackend>> backends;
    std::vector<Entry> list;
    // Lets handles for the same device key share one camera. The weak pointers do not keep a
    // camera alive: it goes when its last user does.
    std::map<QString, std::weak_ptr<CameraDevice>> open;
    std::map<int, std::shared_ptr<Handle>> handles;
    int nextHandle = 1;
    // Per camera, the handle whose preview it streams: the last one started on it.
    std::map<const CameraDevice*, int> streamOwner;

    // Device events go out in order on the library's event thread.
    std::thread events;
    std::condition_variable wake;
    // Pairs of list index and event. An index is the position at the moment the event was queued,
    // so later arrivals and removals do not rewrite it.
    std::deque<std::pair<int, int>> queue;
    bool stopping = false;

    ~Manager();
};

void uninit(Manager& m);
// Runs when the program exits. Without it a still running event thread would be destroyed while
// joinable, which terminates the process.
Manager::~Manager() { uninit(*this); }

Manager& manager() {
    static Manager m;
    return m;
}

// Returns a shared pointer, so the handle stays alive for the caller even if zqReleaseDevice takes
// it out of the map meanwhile. Unknown numbers give null.
std::shared_ptr<Handle> handleOf(int dev) {
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    const auto it = m.handles.find(dev);
    return it == m.handles.end() ? nullptr : it->second;
}

// Auto yields both backends. Their order counts: real cameras come first in the device list and
// are tried first by openCamera.
std::vector<std::unique_ptr<CameraBackend>> makeBackends(CameraMode mode) {
    std::vector<std::unique_ptr<CameraBackend>> b;
    if (mode != CameraMode::Simulated)
        b.push_back(makeV4l2Backend());
    if (mode != CameraMode::V4l2)
        b.push_back(makeSimulatedBackend());
    return b;
}

// Waits for queued events and reports them one by one. When stopping is set it returns at once and
// leaves whatever is still queued unreported.
void eventLoop(Manager* m) {
    std::unique_lock<std::mutex> lock(m->mutex);
    for (;;) {
        m->wake.wait(lock, [m] { return m->stopping || !m->queue.empty(); });
        if (m->stopping)
            return;
        const auto [index, event] = m->queue.front();
        m->queue.pop_front();
        // Read anew for each event, so a listener installed by a second zqInitDevs receives the
        // events still waiting.
        const ZqDevCallback cb = m->callback;
        void* user = m->user;
        // The callback runs unlocked because it may call back into the library, for instance
        // zqCreateDevice on arrival, which takes this same mutex.
        lock.unlock();
        if (cb)
            cb(ZQ_DEVKIND_CAMERA, index, event, user);
        lock.lock();
    }
}

// Keeps the list in step with the backend's reports and queues the event for the event thread.
// Cameras are matched by key: an arrival already listed or a removal of an unknown one is ignored,
// so neither is reported twice.
void onChange(CameraBackend* backend, const DeviceInfo& info, bool added) {
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    const auto it = std::find_if(m.list.begin(), m.list.end(),
                                 [&](const Entry& e) { return e.info.key == info.key; });
    if (added) {
        if (it != m.list.end())
            return;
        m.list.push_back({info, backend});
        m.queue.emplace_back(static_cast<int>(m.list.size()) - 1, ZQ_DEV_ARRIVAL);
    } else {
        if (it == m.list.end())
            return;
        // Taken before the erase, so the caller hears the old position. With A, B, C listed,
        // removing B reports 1, and C then moves from 2 to 1.
        const int index = static_cast<int>(it - m.list.begin());
        m.list.erase(it);
        m.queue.emplace_back(index, ZQ_DEV_REMOVAL);
    }
    zqWriteInfo(ZQ_LOG_INFO, "(%s) %s %s", "zqDevices", added ? "arrival" : "removal",
                info.displayName.toUtf8().constData());
    m.wake.notify_all();
}

// One frame: decoded into the handle's frame image (its buffer is filled frame after frame), to
// the recorders, to the callback.
void deliver(const std::shared_ptr<Handle>& h, const uint8_t* data, size_t size, PixelFormat format,
             FrameSize dims, int event) {
    // A paused handle drops the frame before decoding it, so its taps miss it as well as its
    // callback.
    if (h->paused)
        return;
    // The taps run outside the handle's lock: a tap may wait for its own locks.
    std::vector<std::function<void(const cv::Mat&)>> taps;
    ZqFrameCallback cb;
    void* user;
    int imageId;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        taps.reserve(h->taps.size());
        for (const auto& [id, tap] : h->taps)
            taps.push_back(tap);
        cb = h->frameCallback;
        user = h->user;
        imageId = h->frameImage;
    }
    // A recorder takes whole frames; the callback alone may take them reduced.
    const int reduce = taps.empty() && format == PixelFormat::MJPEG ? h->reduce.load() : 1;
    // Stays empty for a frame decoded at full size. For a 4000x3000 MJPEG frame taken at a
    // reduction of 4, it records 4000x3000 beside the smaller pixels.
    const cv::Size full = reduce > 1 ? cv::Size(dims.width, dims.height) : cv::Size();
    std::shared_ptr<ImageData> image;
    // True for the first frame, and again if the image has been released since. A new image is
    // then registered only after decoding succeeds, so a broken first frame leaves no empty image
    // behind.
    if (!(image = findImage(imageId))) {
        cv::Mat first;
        if (!decodeFrame(data, size, format, dims, &first, reduce))
            return;
        imageId = addImage(std::move(first));
        image = findImage(imageId);
        if (!image)
            return;
        {
            std::lock_guard<std::mutex> il(image->mutex);
            image->fullSize = full;
        }
        std::lock_guard<std::mutex> lock(h->mutex);
        h->frameImage = imageId;
    } else {
        // Decoding in place needs the image's lock, since other code may be reading the pixels. A
        // frame that fails to decode reaches neither taps nor callback.
        std::lock_guard<std::mutex> il(image->mutex);
        if (!decodeFrame(data, size, format, dims, &image->mat, reduce))
            return;
        image->fullSize = full;
    }
    if (!taps.empty()) {
        // The taps see the pixels under the image's lock, so the next frame cannot overwrite them.
        // A tap must therefore not lock this image itself, and should be quick.
        std::lock_guard<std::mutex> il(image->mutex);
        for (const auto& tap : taps)
            tap(image->mat);
    }
    // Called with no lock held, so the callback can look up and lock the image by its id.
    if (cb)
        cb(h->id, imageId, event, user);
}

// Handles may share a camera; its one stream and still button belong to the handle that started
// its preview last. Stopping or releasing a handle ends them only when they are its own.
void claimStream(const Handle& h) {
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.streamOwner[h.camera.get()] = h.id;
}

// Checks and erases under one lock, so only one caller can be told true. If handles 1 and 2 share
// a camera and 2 started last, handle 1 gets false and the stream of 2 runs on.
bool giveUpStream(const Handle& h) {
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    const auto it = m.streamOwner.find(h.camera.get());
    if (it == m.streamOwner.end() || it->second != h.id)
        return false;
    m.streamOwner.erase(it);
    return true;
}

void endStreamOf(const Handle& h) {
    if (giveUpStream(h)) {
        h.camera->stopStream();
        h.camera->setButtonHandler({});
    }
}

// Passes the id of the handle's preview image, which is 0 when no frame has been delivered yet.
// The callback is copied out under the lock and called after it, so it may stop or release the
// handle.
void buttonPressed(const std::weak_ptr<Handle>& weak) {
    const auto h = weak.lock();
    if (!h)
        return;
    ZqFrameCallback cb;
    void* user;
    int image;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        cb = h->stillCallback;
        user = h->stillUser;
        image = h->frameImage;
    }
    zqWriteInfo(ZQ_LOG_DEBUG, "(%s) still button", "zqDevices");
    if (cb)
        cb(h->id, image, ZQ_EVENT_STILL_BUTTON, user);
}

// Reads a range limit, the current value or the automatic switch, as chosen by what. On a false
// return from the range cases out is untouched, so callers set their own failure value first.
bool readControl(int dev, CamControl value, CamControl automatic, int what, int* out) {
    const auto cam = cameraOf(dev);
    if (!cam || !cam->connected())
        return false;
    ControlRange r;
    switch (what) {
    case ZQ_GET_MIN: return cam->controlRange(value, &r) && (*out = r.min, true);
    case ZQ_GET_MAX: return cam->controlRange(value, &r) && (*out = r.max, true);
    case ZQ_GET_STEP: return cam->controlRange(value, &r) && (*out = r.step, true);
    case ZQ_GET_DEFAULT: return cam->controlRange(value, &r) && (*out = r.def, true);
    case ZQ_GET_CURRENT: return cam->getControl(value, out);
    case ZQ_GET_AUTO: return cam->getControl(automatic, out);
    default: return false;
    }
}

// Maps a public property number to the control for its value and the control for its automatic
// mode. The outputs are written only when it returns true.
bool controlPair(int property, CamControl* value, CamControl* automatic) {
    switch (property) {
    case ZQ_CTRL_EXPOSURE: *value = CamControl::Exposure; *automatic = CamControl::ExposureAuto; return true;
    case ZQ_CTRL_FOCUS: *value = CamControl::Focus; *automatic = CamControl::FocusAuto; return true;
    case ZQ_AMP_GAIN: *value = CamControl::Gain; *automatic = CamControl::GainAuto; return true;
    default: return false;
    }
}

// In automatic mode v is ignored. Otherwise the automatic mode is turned off before the value is
// written, so that it does not compete with the manual setting; only the value's own result
// decides the return.
int writeControl(int dev, CamControl value, CamControl automatic, int v, bool autoMode) {
    const auto cam = cameraOf(dev);
    if (!cam || !cam->connected())
        return -1;
    if (autoMode)
        return cam->setControl(automatic, 1) ? 0 : -1;
    cam->setControl(automatic, 0);  // a camera without the automatic mode refuses: fine
    return cam->setControl(value, v) ? 0 : -1;
}

}  // namespace

// A mode set by setCameraMode wins over the environment variable, which is read on each call
// without regard to case. Unset or unknown text means Auto.
CameraMode cameraMode() {
    const int m = g_mode.load();
    if (m >= 0)
        return static_cast<CameraMode>(m);
    const QByteArray env = qgetenv("FOLIOSCRIBE_CAMERA").toLower();
    if (env == "simulated" || env == "sim")
        return CameraMode::Simulated;
    if (env == "v4l2")
        return CameraMode::V4l2;
    return CameraMode::Auto;
}

void setCameraMode(CameraMode mode) { g_mode = static_cast<int>(mode); }

void setAutoPlugSimulated(bool on) { g_autoPlug = on; }

std::shared_ptr<CameraDevice> cameraOf(int dev) {
    const auto h = handleOf(dev);
    return h ? h->camera : nullptr;
}

// Returns the tap's number, or 0 for an unknown handle or an empty tap; numbering starts at 1 to
// keep 0 free. While a tap is present deliver decodes at full size. onEnd runs when the device is
// released, not when the tap is removed.
int addFrameTap(int dev, std::function<void(const cv::Mat&)> tap, std::function<void()> onEnd) {
    const auto h = handleOf(dev);
    if (!h || !tap)
        return 0;
    std::lock_guard<std::mutex> lock(h->mutex);
    const int id = h->nextTap++;
    h->taps[id] = std::move(tap);
    if (onEnd)
        h->tapEnds[id] = std::move(onEnd);
    return id;
}

void setFrameReduction(int dev, int denominator) {
    // Rounds down to 8, 4, 2 or 1: 5 becomes 4, 3 becomes 2, 20 becomes 8, and zero or a negative
    // number becomes 1. zqStartPreview resets it to 1.
    if (const auto h = handleOf(dev))
        h->reduce = denominator >= 8 ? 8 : denominator >= 4 ? 4 : denominator >= 2 ? 2 : 1;
}

// Drops the end function too, so it is not called later. deliver works on a copy of the taps, so a
// frame already under way may still reach this one.
void removeFrameTap(int dev, int tap) {
    if (const auto h = handleOf(dev)) {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->taps.erase(tap);
        h->tapEnds.erase(tap);
    }
}

// Before zqInitDevs it scans with temporary backends and leaves the manager unchanged; afterwards
// it copies the maintained list without touching the hardware.
std::vector<DeviceInfo> presentCameras() {
    Manager& m = manager();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.initialised) {
            std::vector<DeviceInfo> out;
            for (const Entry& e : m.list)
                out.push_back(e.info);
            return out;
        }
    }
    std::vector<DeviceInfo> out;
    for (auto& b : makeBackends(cameraMode()))
        for (const DeviceInfo& i : b->scan())
            out.push_back(i);
    return out;
}

// Returns the camera already open for this key if it is still connected, else opens it anew and
// replaces the entry. The lock is held throughout, so two callers cannot open one device twice.
std::shared_ptr<CameraDevice> openCamera(const DeviceInfo& info) {
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (auto cam = m.open[info.key].lock(); cam && cam->connected())
        return cam;
    std::shared_ptr<CameraDevice> cam;
    const auto it = std::find_if(m.list.begin(), m.list.end(),
                                 [&](const Entry& e) { return e.info.key == info.key; });
    if (it != m.list.end()) {
        cam = it->backend->open(info);
    } else {
        // A camera not on the list, as before zqInitDevs, is tried on temporary backends. These
        // are gone when the loop ends, so a camera has to work without the backend that opened it.
        for (auto& b : makeBackends(cameraMode()))
            if ((cam = b->open(info)))
                break;
    }
    if (cam)
        m.open[info.key] = cam;
    return cam;
}

}  // namespace fs::zq

using namespace fs::zq;

// Builds the device list, starts the event thread and then watches for changes. The cameras
// already present are announced as arrivals on that thread, not from within this call. A repeated
// call only changes the listener and ignores a changed camera mode until zqUninitDevs.
int zqInitDevs(ZqDevCallback callback, void* user) {
    Manager& m = manager();
    const CameraMode mode = cameraMode();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.initialised) {
            // A new listener hears of the cameras present now, as the first one did.
            m.callback = callback;
            m.user = user;
            for (size_t i = 0; i < m.list.size(); ++i)
                m.queue.emplace_back(static_cast<int>(i), ZQ_DEV_ARRIVAL);
            m.wake.notify_all();
            return 0;
        }
    }
    auto backends = makeBackends(mode);
    std::vector<Entry> found;
    for (auto& b : backends)
        for (const DeviceInfo& i : b->scan())
            found.push_back({i, b.get()});
    // Only an empty scan brings in the simulated camera, and never in V4l2 mode. The same backends
    // are then scanned again, since the entries must point to backends that are kept.
    if (found.empty() && mode != CameraMode::V4l2 && g_autoPlug) {
        // No camera: the simulated one stands in, with its control panel.
        SimulatedCameras::plug();
        fs::hid::plugSimulatedPanel();
        for (auto& b : backends)
            for (const DeviceInfo& i : b->scan())
                found.push_back({i, b.get()});
        zqWriteInfo(ZQ_LOG_INFO, "(%s) no camera found: using the simulated camera", "zqInitDevs");
    }
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.callback = callback;
        m.user = user;
        m.list = std::move(found);
        m.backends = std::move(backends);
        // Cleared here so that the library can start again after zqUninitDevs, which leaves it
        // set; otherwise the new event thread would return at once.
        m.stopping = false;
        m.queue.clear();
        for (size_t i = 0; i < m.list.size(); ++i)
            m.queue.emplace_back(static_cast<int>(i), ZQ_DEV_ARRIVAL);
        m.initialised = true;
        // The thread's first step is to take the mutex held here, so it cannot see a half-filled
        // state.
        m.events = std::thread(eventLoop, &m);
    }
    // Watching begins once the list is in place, so a camera reported again is recognised by its
    // key. It runs outside the lock because onChange takes it.
    for (auto& b : m.backends) {
        CameraBackend* raw = b.get();
        raw->watch([raw](const DeviceInfo& info, bool added) { onChange(raw, info, added); });
    }
    return 0;
}

void zqUninitDevs() { uninit(manager()); }

namespace fs::zq {
namespace {
// Moves the backends, thread and handles out under the lock, then shuts them down without it: the
// watchers and the event thread need that mutex to finish. A second call finds nothing and
// returns.
void uninit(Manager& m) {
    std::vector<std::unique_ptr<CameraBackend>> backends;
    std::map<int, std::shared_ptr<Handle>> handles;
    std::thread events;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (!m.initialised && m.handles.empty())
            return;
        m.initialised = false;
        m.stopping = true;
        m.wake.notify_all();
        events = std::move(m.events);
        backends = std::move(m.backends);
        handles = std::move(m.handles);
    }
    for (auto& b : backends)
        b->stopWatching();
    // A thread cannot join itself. When a device callback calls zqUninitDevs, the event thread is
    // detached instead and leaves its loop once that callback returns.
    if (events.joinable() && events.get_id() != std::this_thread::get_id())
        events.join();
    else if (events.joinable())
        events.detach();
    for (auto& [id, h] : handles) {
        h->camera->stopStream();
        h->camera->setButtonHandler({});
        zqReleaseImage(h->frameImage);
    }
    handles.clear();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.list.clear();
    m.queue.clear();
    m.open.clear();
    m.streamOwner.clear();
    m.callback = nullptr;
}
}  // namespace
}  // namespace fs::zq

int zqGetDevCount(int kind) {
    if (kind != ZQ_DEVKIND_CAMERA)
        return 0;
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    return static_cast<int>(m.list.size());
}

// Returns a handle number, or 0 on failure; numbers start at 1 and are not reused. Each call makes
// a new handle, even for a camera already open. The info is copied out first because openCamera
// takes the manager's lock itself.
int zqCreateDevice(int kind, int index) {
    if (kind != ZQ_DEVKIND_CAMERA)
        return 0;
    DeviceInfo info;
    {
        Manager& m = manager();
        std::lock_guard<std::mutex> lock(m.mutex);
        if (index < 0 || index >= static_cast<int>(m.list.size()))
            return 0;
        info = m.list[static_cast<size_t>(index)].info;
    }
    auto cam = openCamera(info);
    if (!cam)
        return 0;
    auto h = std::make_shared<Handle>();
    h->info = info;
    h->camera = cam;
    const auto stills = cam->stillSizes();
    // The first still size serves until zqStartPreview picks another, so a still can be taken
    // without a preview.
    if (!stills.empty())
        h->stillSize = stills.front();
    Manager& m = manager();
    std::lock_guard<std::mutex> lock(m.mutex);
    h->id = m.nextHandle++;
    m.handles[h->id] = h;
    return h->id;
}

// The handle leaves the map first, so new calls no longer find it; then its callbacks go, its
// stream ends and its image is released. Returns 1, or 0 for an unknown handle.
int zqReleaseDevice(int dev) {
    std::shared_ptr<Handle> h;
    {
        Manager& m = manager();
        std::lock_guard<std::mutex> lock(m.mutex);
        const auto it = m.handles.find(dev);
        if (it == m.handles.end())
            return 0;
        h = it->second;
        m.handles.erase(it);
    }
    std::map<int, std::function<void()>> ends;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->previewing = false;
        h->frameCallback = nullptr;
        h->stillCallback = nullptr;
        h->taps.clear();
        // Taken out under the lock but called at the end without it, since they may do slow work
        // or take other locks.
        ends.swap(h->tapEnds);
    }
    endStreamOf(*h);
    zqReleaseImage(h->frameImage);
    // The taps learn that no frame will come any more (a recording finishes its file).
    for (const auto& [id, end] : ends)
        end();
    return 1;
}

// Cuts the UTF-8 name to fit and returns the bytes copied, without the terminator. With size 8, a
// name of 9 bytes gives 7 bytes and a zero. The rest of the buffer is zeroed.
static int copyName(const QString& name, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    const QByteArray bytes = name.toUtf8();
    const int n = std::min(static_cast<int>(bytes.size()), size - 1);
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(n));
    return n;
}

int zqGetDevDisplayName(int dev, char* buffer, int size) {
    const auto h = handleOf(dev);
    return h ? copyName(h->info.displayName, buffer, size) : 0;
}

int zqGetDevFriendlyName(int dev, char* buffer, int size) {
    const auto h = handleOf(dev);
    return h ? copyName(h->info.friendlyName, buffer, size) : 0;
}

// Codec number n sets bit n - 1, so codec 1 adds 1 and codec 2 adds 2. An unknown handle or a
// camera with neither format gives -1.
int zqGetSubtype(int dev) {
    const auto cam = cameraOf(dev);
    if (!cam)
        return -1;
    int mask = 0;
    if (!cam->sizes(PixelFormat::YUYV).empty())
        mask |= 1 << (ZQ_CODEC_YUY2 - 1);
    if (!cam->sizes(PixelFormat::MJPEG).empty())
        mask |= 1 << (ZQ_CODEC_MJPG - 1);
    return mask ? mask : -1;
}

static std::vector<FrameSize> listOf(CameraDevice& cam, int kind) {
    switch (kind) {
    case ZQ_RES_YUY2: return cam.sizes(PixelFormat::YUYV);
    case ZQ_RES_MJPG: return cam.sizes(PixelFormat::MJPEG);
    case ZQ_RES_STILL: return cam.stillSizes();
    // Prefers MJPEG and falls back to YUYV, just as zqStartPreview does when YUY2 is not asked
    // for, so an index into this list means the same size there.
    case ZQ_RES_PREVIEW: {
        auto mjpeg = cam.sizes(PixelFormat::MJPEG);
        return mjpeg.empty() ? cam.sizes(PixelFormat::YUYV) : mjpeg;
    }
    default: return {};
    }
}

int zqGetResolutionCountEx(int dev, int kind) {
    const auto cam = cameraOf(dev);
    return cam ? static_cast<int>(listOf(*cam, kind).size()) : 0;
}

int zqGetResolutionWidthEx(int dev, int kind, int index) {
    const auto cam = cameraOf(dev);
    if (!cam)
        return -1;
    const auto l = listOf(*cam, kind);
    return index >= 0 && index < static_cast<int>(l.size()) ? l[static_cast<size_t>(index)].width : -1;
}

int zqGetResolutionHeightEx(int dev, int kind, int index) {
    const auto cam = cameraOf(dev);
    if (!cam)
        return -1;
    const auto l = listOf(*cam, kind);
    return index >= 0 && index < static_cast<int>(l.size()) ? l[static_cast<size_t>(index)].height : -1;
}

int zqGetSDKtype(int dev) {
    const auto cam = cameraOf(dev);
    if (!cam)
        return 0;
    return cam->deliversStills() ? ZQ_SDK_DEVICE_STILL : 1;
}

// Returns 0, or -1 without a connected camera, -2 when it offers no sizes and -3 when the stream
// does not start. The unnamed parameters are ignored.
int zqStartPreview(int dev, ZqFrameCallback frameCallback, void* user, int, int, int previewIndex,
                   int codec, ZqFrameCallback stillCallback, void* stillUser, int stillIndex, int) {
    const auto h = handleOf(dev);
    if (!h || !h->camera->connected())
        return -1;
    CameraDevice& cam = *h->camera;
    // A camera has one stream, so this also ends a preview that another handle runs on it.
    cam.stopStream();
    PixelFormat format = codec == ZQ_CODEC_YUY2 ? PixelFormat::YUYV : PixelFormat::MJPEG;
    if (cam.sizes(format).empty())
        format = format == PixelFormat::MJPEG ? PixelFormat::YUYV : PixelFormat::MJPEG;
    const auto sizes = cam.sizes(format);
    if (sizes.empty())
        return -2;
    // An index outside the list is moved to the nearest end: with 3 sizes, 5 becomes 2 and -1
    // becomes 0. The still index below is treated alike.
    const int p = std::clamp(previewIndex, 0, static_cast<int>(sizes.size()) - 1);
    if (p != previewIndex)
        zqWriteInfo(ZQ_LOG_DEBUG, "(%s) preview index %d not offered, using %d", "zqStartPreview",
                    previewIndex, p);
    const auto stills = cam.stillSizes();
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->format = format;
        h->previewSize = sizes[static_cast<size_t>(p)];
        if (!stills.empty())
            h->stillSize = stills[static_cast<size_t>(std::clamp(stillIndex, 0, static_cast<int>(stills.size()) - 1))];
        h->frameCallback = frameCallback;
        h->user = user;
        h->stillCallback = stillCallback;
        h->stillUser = stillUser;
        h->previewing = true;
        h->paused = false;
        h->reduce = 1;
    }
    // Claimed before the start, because endStreamOf acts only for the owner and must be able to
    // undo a failed start.
    claimStream(*h);
    // The camera keeps these handlers and the handle keeps the camera, so a shared pointer here
    // would form a cycle and neither would ever be freed.
    std::weak_ptr<Handle> weak = h;
    cam.setButtonHandler([weak] { buttonPressed(weak); });
    const bool ok = cam.startStream(
        format, sizes[static_cast<size_t>(p)],
        [weak](const uint8_t* data, size_t size, PixelFormat f, FrameSize dims, int event) {
            if (const auto hh = weak.lock())
                deliver(hh, data, size, f, dims, event);
        });
    if (!ok) {
        endStreamOf(*h);
        std::lock_guard<std::mutex> lock(h->mutex);
        h->previewing = false;
        return -3;
    }
    return 0;
}

// The camera goes on streaming and deliver discards the frames. Starting or stopping the preview
// ends the pause; stills can be taken meanwhile.
int zqPausePreview(int dev) {
    const auto h = handleOf(dev);
    if (!h)
        return -1;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (!h->previewing)
        return -1;
    h->paused = true;
    return 0;
}

// Succeeds even when another handle owns the stream, which then runs on. The taps and the last
// preview image stay with the handle until it is released.
int zqStopPreview(int dev) {
    const auto h = handleOf(dev);
    if (!h)
        return -1;
    endStreamOf(*h);
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        h->previewing = false;
        h->paused = false;
        // Nothing reaches the caller's callbacks (and user pointers) after the stop.
        h->frameCallback = nullptr;
        h->stillCallback = nullptr;
    }
    return 0;
}

namespace fs::zq {

// Returns null on failure. gone becomes true only when the handle exists but its camera is
// disconnected, before or after the attempt; an unknown handle or a mere failed capture leaves it
// false.
std::shared_ptr<Still> grabStill(int dev, bool* gone) {
    if (gone)
        *gone = false;
    const auto h = handleOf(dev);
    if (!h || !h->camera->connected()) {
        if (gone)
            *gone = h != nullptr;
        return nullptr;
    }
    FrameSize size;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        size = h->stillSize;
    }
    // No still size was known when the handle was made or the preview started, so the camera is
    // asked once more.
    if (size.width <= 0) {
        const auto stills = h->camera->stillSizes();
        if (stills.empty())
            return nullptr;
        size = stills.front();
    }
    std::shared_ptr<Still> still = h->stills.take();
    // A capture counts only if it brought JPEG data or pixels; a reported success with neither is
    // treated as a failure.
    if (!h->camera->captureStill(size, still.get()) || (still->jpeg.empty() && !still->hasPixels)) {
        if (gone)
            *gone = !h->camera->connected();
        zqWriteInfo(ZQ_LOG_DEBUG, "(%s) the camera delivered no still", "grabStill");
        return nullptr;
    }
    return still;
}

}  // namespace fs::zq

// The still may hold only JPEG data, so it is decoded before its pixels are registered. Returns
// the image id, or 0 on failure.
int zqGetImageFromDev(int dev) {
    const std::shared_ptr<Still> still = grabStill(dev);
    if (!still || !still->decode())
        return 0;
    return addImage(still->pixels, 96, 96, still);
}

// Serves exposure and focus. Gain is turned away here although controlPair knows it, because it
// belongs to zqGetVideoProcAmp.
int zqGetCameraControl(int dev, int property, int what) {
    CamControl v, a;
    int out = -1;
    if (property == ZQ_AMP_GAIN || !controlPair(property, &v, &a) || !readControl(dev, v, a, what, &out))
        return -1;
    return out;
}

int zqSetCameraControl(int dev, int property, int value, int automatic) {
    CamControl v, a;
    if (property == ZQ_AMP_GAIN || !controlPair(property, &v, &a))
        return -1;
    return writeControl(dev, v, a, value, automatic != 0);
}

int zqGetVideoProcAmp(int dev, int property, int what) {
    int out = -1;
    if (property != ZQ_AMP_GAIN || !readControl(dev, CamControl::Gain, CamControl::GainAuto, what, &out))
        return -1;
    return out;
}

// Any flag other than ZQ_AMP_SET_AUTO means a manual value, which also turns automatic gain off.
int zqSetVideoProcAmp(int dev, int property, int value, int flags) {
    if (property != ZQ_AMP_GAIN)
        return -1;
    return writeControl(dev, CamControl::Gain, CamControl::GainAuto, value, flags == ZQ_AMP_SET_AUTO);
}

int zqShowProperty(int dev, QWidget* parent) {
    const auto cam = cameraOf(dev);
    if (!cam || !cam->connected())
        return -1;
    // The lambda borrows cam and parent by reference, so onGui has to finish it before this
    // function returns. The shared pointer keeps the camera alive while the dialog is open, even
    // if the handle is released.
    fs::onGui([&] {
        CameraPropertyDialog dialog(cam, parent);
        dialog.exec();
    });
    return 0;
}

int zqGetFrameRate(int dev) {
    const auto cam = cameraOf(dev);
    return cam ? cam->frameRate() : 0;
}
