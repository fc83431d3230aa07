// Cameras over V4L2: udev discovery and hot-plug, mmap streaming, emulated stills, controls, the
// UVC extension unit and the still button (the input device uvcvideo makes for it).

#include "platform/zq/Threads.h"
#include "platform/zq/Uvc.h"
#include "platform/zq/zq.h"

#include <QFile>

#include <libudev.h>
#include <linux/input.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs::zq {

namespace {

// A device file: ioctls retried on EINTR, mmap, poll with an eventfd for wake-ups.
class FdNode : public V4l2Node {
public:
    // Takes over both descriptors and closes them when the last share of the node goes.
    FdNode(int fd, int wakeFd) : m_fd(fd), m_wake(wakeFd) {}
    ~FdNode() override {
        ::close(m_fd);
        ::close(m_wake);
    }
    // A copy would close the same descriptors a second time.
    FdNode(const FdNode&) = delete;
    FdNode& operator=(const FdNode&) = delete;

    int xioctl(unsigned long request, void* arg) override {
        int r;
        do {
            r = ::ioctl(m_fd, request, arg);
        } while (r == -1 && errno == EINTR);
        return r;
    }
    // MAP_SHARED makes the driver's writes visible here. mmap reports failure as MAP_FAILED, not
    // null, so it is translated for callers that test for null.
    void* map(size_t length, uint32_t offset) override {
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, offset);
        return p == MAP_FAILED ? nullptr : p;
    }
    void unmap(void* address, size_t length) override { ::munmap(address, length); }
    // Sleeps on the device and the wake descriptor together. A timeout and an interrupted poll
    // both count as Idle, so the caller has to check its own stop flag and call again.
    Wait waitFrame(int timeoutMs) override {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs);
        if (r <= 0)
            return Wait::Idle;
        // A wake goes before a waiting frame, which stays queued in the driver. The read sets the
        // counter back to 0, however many wakes came; without it later polls would return at once.
        // A wake left over from a stopped stream costs the next one a single Idle round.
        if (p[1].revents & POLLIN) {
            uint64_t drain;
            [[maybe_unused]] const ssize_t n = ::read(m_wake, &drain, sizeof(drain));
            return Wait::Idle;
        }
        // Tested before POLLIN, since both can be set at once.
        if (p[0].revents & (POLLERR | POLLHUP))
            return Wait::Gone;
        return (p[0].revents & POLLIN) ? Wait::Frame : Wait::Idle;
    }
    void wake() override {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_wake, &one, sizeof(one));
    }

private:
    int m_fd;
    int m_wake;
};

// A missing device or attribute gives an empty string, which describe then turns into a 0 id or an
// empty name.
QString attr(udev_device* d, const char* name) {
    const char* v = d ? udev_device_get_sysattr_value(d, name) : nullptr;
    return v ? QString::fromUtf8(v).trimmed() : QString();
}

// Opens the node for the query alone and closes it again, so probing keeps no camera open.
bool isCaptureNode(const char* node) {
    const int fd = ::open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok)
        return false;
    // One device can have several nodes, and capabilities covers them together. device_caps speaks
    // for this node, which keeps out the metadata node that uvcvideo creates beside the video one.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    // Streaming is required as well, because frames arrive through mapped buffers and not through
    // read().
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// What open() needs later: the path of the node and the USB device's sysfs directory, where its
// descriptors lie and by which its button is found.
struct NodeInfo {
    DeviceInfo info;
    QString node;
    QString usbSysPath;
};

// Fills out from sysfs; false for nodes that are no cameras for us, with out left as it was.
bool describe(udev_device* dev, NodeInfo* out) {
    const char* node = udev_device_get_devnode(dev);
    if (!node || !isCaptureNode(node))
        return false;
    // Both parents belong to dev and go with it, so they are not unreferenced here. They are null
    // for a camera that is not on USB, and the ids then become 0.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    udev_device* intf = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface");
    out->node = QString::fromUtf8(node);
    out->info.key = out->node;
    // sysfs gives the ids as hex text without a prefix: "0101" becomes 0x0101, which is 257.
    out->info.vid = static_cast<uint16_t>(attr(usb, "idVendor").toUInt(nullptr, 16));
    out->info.pid = static_cast<uint16_t>(attr(usb, "idProduct").toUInt(nullptr, 16));
    out->info.friendlyName = attr(usb, "product");
    if (out->info.friendlyName.isEmpty())
        out->info.friendlyName = attr(dev, "name");
    const int mi = attr(intf, "bInterfaceNumber").toInt(nullptr, 16);
    const QString serial = attr(usb, "serial");
    // Without a serial number the instance is made from a hash of the sysfs path, padded to at
    // least eight hex digits, so that two cameras of one model can still be told apart.
    const QString instance = serial.isEmpty()
                                 ? QStringLiteral("6&%1&0&0000").arg(qHash(QString::fromUtf8(udev_device_get_syspath(dev))), 8, 16, QLatin1Char('0'))
                                 : serial;
    out->info.displayName = displayNameFor(out->info.vid, out->info.pid, mi, instance);
    out->usbSysPath = usb ? QString::fromUtf8(udev_device_get_syspath(usb)) : QString();
    return true;
}

std::vector<NodeInfo> scanNodes() {
    std::vector<NodeInfo> out;
    udev* u = udev_new();
    if (!u)
        return out;
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "video4linux");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        NodeInfo n;
        if (d && describe(d, &n))
            out.push_back(n);
        if (d)
            udev_device_unref(d);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    // Gives repeated scans the same order. Paths compare as text, so /dev/video10 comes before
    // /dev/video2.
    std::sort(out.begin(), out.end(), [](const NodeInfo& a, const NodeInfo& b) { return a.node < b.node; });
    return out;
}

// The input device that uvcvideo creates for the camera's still button.
QString buttonNodeFor(const QString& usbSysPath) {
    if (usbSysPath.isEmpty())
        return {};
    QString found;
    udev* u = udev_new();
    if (!u)
        return {};
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "input");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (!d)
            continue;
        const char* node = udev_device_get_devnode(d);
        udev_device* usb = udev_device_get_parent_with_subsystem_devtype(d, "usb", "usb_device");
        // The button and the camera share a USB device, so equal sysfs paths of that parent link
        // them. The input subsystem also lists entries without a node and nodes of other kinds;
        // the reader needs an event node, as it reads input_event records.
        if (node && usb && QString::fromUtf8(udev_device_get_syspath(usb)) == usbSysPath &&
            QByteArray(node).contains("/event"))
            found = QString::fromUtf8(node);
        // found is a copy, so the device can be released before the loop ends.
        udev_device_unref(d);
        if (!found.isEmpty())
            break;
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return found;
}

// One stream of a camera: its buffers and its capture thread. The thread owns a share of it, so
// the node and the buffers stay valid until the thread has ended, even when a frame callback
// stops the stream or drops the camera.
struct V4l2Stream {
    explicit V4l2Stream(std::shared_ptr<V4l2Node> n) : node(std::move(n)) {}
    ~V4l2Stream() {
        // The order matters: the driver stops writing, then the mappings go, then a request for 0
        // buffers frees them, which a driver may refuse while they are mapped. It also runs for a
        // stream that startLocked gives up halfway, with as many buffers as were mapped by then.
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        node->xioctl(VIDIOC_STREAMOFF, &type);
        for (const auto& [p, len] : buffers)
            node->unmap(p, len);
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        node->xioctl(VIDIOC_REQBUFS, &req);
    }
    V4l2Stream(const V4l2Stream&) = delete;
    V4l2Stream& operator=(const V4l2Stream&) = delete;

    std::shared_ptr<V4l2Node> node;
    // Address and length of each mapping; the position is the driver's buffer index.
    std::vector<std::pair<void*, size_t>> buffers;
    std::atomic<bool> stop{false};
    // The request as it was made. The size the driver settled on goes to run() directly.
    PixelFormat format = PixelFormat::MJPEG;
    FrameSize size;
    FrameSink sink;
    // Must have been through endThread before the stream is destroyed: destroying a joinable
    // std::thread ends the program.
    std::thread thread;
};

// The still button's reader; shared with its thread like a stream.
struct ButtonWatch {
    // -1 marks a descriptor that was not opened, so a watch that failed halfway cleans up here
    // too.
    ~ButtonWatch() {
        if (fd >= 0)
            ::close(fd);
        if (wake >= 0)
            ::close(wake);
    }
    int fd = -1;
    int wake = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

class V4l2Camera : public CameraDevice {
public:
    V4l2Camera(std::shared_ptr<V4l2Node> node, DeviceInfo info, QString usbSysPath,
               const QByteArray& descriptors)
        : m_node(std::move(node)), m_info(std::move(info)), m_usbSysPath(std::move(usbSysPath)) {
        // Formats, frame rate and descriptors are read once here; later calls answer from these
        // copies.
        m_formats = enumerateFormats(*m_node);
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The interval is a fraction of a second, so the rate is its inverse, cut to a whole
        // number: 1/30 gives 30 and 1001/30000 gives 29. Without a usable answer m_fps stays 0 and
        // frameRate() reports 30.
        if (m_node->xioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
            m_fps = static_cast<int>(parm.parm.capture.timeperframe.denominator /
                                     parm.parm.capture.timeperframe.numerator);
        m_uvc = uvc::parseDescriptors(descriptors);
    }

    // The capture thread has its own share of the node, so this may run inside a frame callback.
    ~V4l2Camera() override {
        stopStream();
        stopButton();
    }

    DeviceInfo info() const override { return m_info; }
    bool connected() const override { return !m_node->gone(); }
    std::vector<FrameSize> sizes(PixelFormat f) const override {
        return f == PixelFormat::MJPEG ? m_formats.mjpeg : m_formats.yuyv;
    }
    std::vector<FrameSize> stillSizes() const override {
        // The camera's own still sizes come first, then the MJPEG stream sizes, then YUYV.
        auto s = uvc::stillSizes(m_uvc);
        if (!s.empty())
            return s;
        return m_formats.mjpeg.empty() ? m_formats.yuyv : m_formats.mjpeg;
    }
    bool deliversStills() const override { return true; }  // emulated from the stream
    int frameRate() const override { return m_fps > 0 ? m_fps : 30; }

    bool startStream(PixelFormat format, FrameSize size, FrameSink sink) override {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        return startLocked(format, size, std::move(sink));
    }

    void stopStream() override {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        stopLocked();
    }

    // Stills: switch the stream to the still size, let the exposure settle over a few frames,
    // keep one (MJPEG as the camera sent it), and go back to the preview.
    bool captureStill(FrameSize size, Still* out) override {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!connected())
            return false;
        const std::shared_ptr<V4l2Stream> previous = m_stream;
        const bool wasStreaming = previous && !previous->stop;
        stopLocked();
        // MJPEG is used when the camera streams this size in it; any other size is tried as YUYV.
        const PixelFormat f =
            std::find(m_formats.mjpeg.begin(), m_formats.mjpeg.end(), size) != m_formats.mjpeg.end()
                ? PixelFormat::MJPEG
                : PixelFormat::YUYV;
        // Shared by the waiting caller and the capture thread; m guards seen and done.
        struct Grab {
            std::mutex m;
            std::condition_variable cv;
            int seen = 0;
            bool done = false;
        };
        const auto grab = std::make_shared<Grab>();
        out->reset();
        // The stream is joined before this returns, so the sink may write into out.
        const bool started = startLocked(f, size, [grab, out](const uint8_t* data, size_t n, PixelFormat pf,
                                                              FrameSize dims, int) {
            std::lock_guard<std::mutex> l(grab->m);
            // Frames 1 to 3 are dropped and the fourth is the first candidate. If that one is
            // broken, seen is already past the limit and the fifth is tried at once.
            if (grab->done || ++grab->seen < 4)
                return;
            if (pf == PixelFormat::MJPEG) {
                FrameSize s;
                // The size comes from the JPEG data itself, not from the format agreed with the
                // driver.
                if (!jpegSize(data, n, &s))
                    return;  // a broken frame: wait for the next
                out->jpeg.assign(data, data + n);
                out->size = s;
            } else {
                if (!decodeFrame(data, n, pf, dims, &out->pixels))
                    return;
                out->hasPixels = true;
                out->size = dims;
            }
            grab->done = true;
            grab->cv.notify_all();
        });
        bool ok = false;
        if (started) {
            std::unique_lock<std::mutex> l(grab->m);
            // The five seconds include the skipped frames. The condition is checked before
            // waiting, so a frame that came earlier is not missed, and again at the end, so one
            // that arrives at the limit still counts.
            ok = grab->cv.wait_for(l, std::chrono::seconds(5), [&] { return grab->done; });
            grab->done = true;  // a late frame changes nothing
        }
        stopLocked();
        if (wasStreaming)
            startLocked(previous->format, previous->size, previous->sink);
        return ok;
    }

    // Replaces the earlier handler; an empty one just removes it. Without a button device nothing
    // is set and no error is reported. The handler runs on the watch's own thread.
    void setButtonHandler(std::function<void()> handler) override {
        stopButton();
        if (!handler)
            return;
        const QString node = buttonNodeFor(m_usbSysPath);
        if (node.isEmpty())
            return;
        auto w = std::make_shared<ButtonWatch>();
        // Non-blocking, so that the inner read loop ends once the waiting events are used up.
        w->fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        w->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (w->fd < 0 || w->wake < 0)
            return;
        w->thread = std::thread([w, handler] {
            while (!w->stop) {
                pollfd p[2] = {{w->fd, POLLIN, 0}, {w->wake, POLLIN, 0}};
                // The 200 ms limit lets the loop look at stop even without a wake. The wake is not
                // drained, because stop is set before it is written and the loop then ends.
                if (::poll(p, 2, 200) <= 0 || w->stop)
                    continue;
                input_event ev{};
                while (!w->stop && ::read(w->fd, &ev, sizeof(ev)) == sizeof(ev))
                    if (ev.type == EV_KEY && ev.code == KEY_CAMERA && ev.value == 1)
                        handler();
            }
        });
        std::lock_guard<std::mutex> lock(m_buttonMutex);
        m_button = std::move(w);
    }

    bool controlRange(CamControl c, ControlRange* range) override {
        return v4l2ControlRange(*m_node, c, range);
    }
    bool getControl(CamControl c, int* value) override { return v4l2GetControl(*m_node, c, value); }
    bool setControl(CamControl c, int value) override { return v4l2SetControl(*m_node, c, value); }
    std::vector<ControlInfo> controls() override { return enumerateControls(*m_node); }
    bool setControlValue(uint32_t id, int value) override {
        v4l2_control ctl{};
        ctl.id = id;
        ctl.value = value;
        return m_node->xioctl(VIDIOC_S_CTRL, &ctl) == 0;
    }

    int extensionGet(const QByteArray& guid, int selector, void* data, int size) override {
        return xuQuery(guid, selector, UVC_GET_CUR, data, size);
    }
    int extensionSet(const QByteArray& guid, int selector, const void* data, int size) override {
        // The cast only fits the shared query struct; with UVC_SET_CUR the data is read, not
        // written.
        return xuQuery(guid, selector, UVC_SET_CUR, const_cast<void*>(data), size);
    }

private:
    // Returns 0 on success, not a byte count, and the negated errno when the ioctl fails. -1 also
    // stands for an unknown GUID or an unusable buffer.
    int xuQuery(const QByteArray& guid, int selector, uint8_t query, void* data, int size) {
        const int unit = uvc::extensionUnitId(m_uvc, guid);
        // The size field has 16 bits: 65536 would be cut to 0.
        if (unit < 0 || !data || size <= 0 || size > 0xFFFF)
            return -1;
        uvc_xu_control_query q{};
        q.unit = static_cast<__u8>(unit);
        q.selector = static_cast<__u8>(selector);
        q.query = query;
        q.size = static_cast<__u16>(size);
        q.data = static_cast<__u8*>(data);
        return m_node->xioctl(UVCIOC_CTRL_QUERY, &q) == 0 ? 0 : -errno;
    }

    // The caller holds m_streamMutex. V4L2 fixes the order: format, buffers, mapping and queueing,
    // stream on, and then the thread that takes the frames out.
    bool startLocked(PixelFormat format, FrameSize size, FrameSink sink) {
        stopLocked();
        if (m_node->gone())
            return false;
        V4l2Node& io = *m_node;
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<uint32_t>(size.width);
        fmt.fmt.pix.height = static_cast<uint32_t>(size.height);
        fmt.fmt.pix.pixelformat = format == PixelFormat::MJPEG ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (io.xioctl(VIDIOC_S_FMT, &fmt) != 0)
            return false;
        // The driver may change the requested size instead of refusing it, so the values it wrote
        // back go with the frames. The third is the row length in bytes, which can include
        // padding; unpadded YUYV at width 640 has 1280.
        const FrameSize actual{static_cast<int>(fmt.fmt.pix.width), static_cast<int>(fmt.fmt.pix.height),
                               static_cast<int>(fmt.fmt.pix.bytesperline)};
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (io.xioctl(VIDIOC_REQBUFS, &req) != 0)
            return false;
        // From here on the stream's destructor gives the buffers back.
        auto s = std::make_shared<V4l2Stream>(m_node);
        // The driver may grant another number than 4. With a single buffer it would have nothing
        // to fill while the sink reads.
        if (req.count < 2)
            return false;
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (io.xioctl(VIDIOC_QUERYBUF, &b) != 0)
                return false;
            void* p = io.map(b.length, b.m.offset);
            if (!p)
                return false;
            s->buffers.push_back({p, b.length});
            // Queued before the stream starts, so that the driver has somewhere to put the first
            // frames.
            if (io.xioctl(VIDIOC_QBUF, &b) != 0)
                return false;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (io.xioctl(VIDIOC_STREAMON, &type) != 0)
            return false;
        s->format = format;
        s->size = size;
        s->sink = sink;
        // The thread holds s, and s holds the thread. The loop opens when run() returns and the
        // lambda gives up its share. The sink was copied into s above, so it can be moved here.
        s->thread = std::thread([s, format, actual, sink = std::move(sink)] { run(*s, format, actual, sink); });
        m_stream = std::move(s);
        return true;
    }

    // The stream ends now, or, when stopped from its own thread (a frame callback), as soon as
    // that callback returns; its buffers go back when the thread has let go of them.
    void stopLocked() {
        // Taking the stream out first makes a second stop do nothing.
        const std::shared_ptr<V4l2Stream> s = std::move(m_stream);
        if (!s)
            return;
        // The flag has to be set before the wake. The other way round the thread could use up the
        // wake, find stop still false and wait up to two more seconds.
        s->stop = true;
        s->node->wake();
        endThread(s->thread);
    }

    // Static and fed from the stream alone, because the camera may be gone by the time a callback
    // returns.
    static void run(V4l2Stream& s, PixelFormat format, FrameSize size, const FrameSink& sink) {
        V4l2Node& io = *s.node;
        while (!s.stop) {
            const V4l2Node::Wait w = io.waitFrame(2000);
            // Asked again after the wait, so that a stop during it hands out no further frame.
            if (s.stop)
                break;
            if (w == V4l2Node::Wait::Gone) {
                // From here connected() is false and startLocked refuses. The stream object stays
                // until the next stop.
                io.markGone();  // unplugged
                break;
            }
            if (w != V4l2Node::Wait::Frame)
                continue;
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            // The node is non-blocking, so this can fail with nothing to fetch; that just leads to
            // another wait. ENODEV means that the device is gone.
            if (io.xioctl(VIDIOC_DQBUF, &b) != 0) {
                if (errno == ENODEV) {
                    io.markGone();
                    break;
                }
                continue;
            }
            // Damaged or empty frames skip the sink but still reach the requeue below; otherwise
            // the driver would run out of buffers.
            if (!(b.flags & V4L2_BUF_FLAG_ERROR) && b.index < s.buffers.size() && b.bytesused > 0) {
                // A driver may claim more than the buffer holds: nothing past it is read.
                const auto& [address, length] = s.buffers[b.index];
                sink(static_cast<const uint8_t*>(address), std::min<size_t>(b.bytesused, length), format, size, 0);
            }
            // Given back after the sink returns, so the sink's pointer is good during the call
            // alone, and a sink that keeps the data has to copy it.
            io.xioctl(VIDIOC_QBUF, &b);
        }
    }

    void stopButton() {
        std::shared_ptr<ButtonWatch> w;
        {
            // The lock covers taking the pointer and not the join, so a handler that needs this
            // mutex cannot block the thread that waits for it.
            std::lock_guard<std::mutex> lock(m_buttonMutex);
            w = std::move(m_button);
        }
        if (!w)
            return;
        w->stop = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(w->wake, &one, sizeof(one));
        endThread(w->thread);
    }

    std::shared_ptr<V4l2Node> m_node;
    DeviceInfo m_info;
    QString m_usbSysPath;
    int m_fps = 0;
    V4l2Formats m_formats;
    std::vector<uvc::VideoFunction> m_uvc;
    // Makes start, stop and still capture take turns. startLocked and stopLocked expect it to be
    // held.
    std::mutex m_streamMutex;
    std::shared_ptr<V4l2Stream> m_stream;
    std::mutex m_buttonMutex;
    std::shared_ptr<ButtonWatch> m_button;
};

// Keeps the list that links a DeviceInfo key to its node. scan() rebuilds it, the monitor thread
// updates it, and open() accepts only what is in it.
class V4l2Backend : public CameraBackend {
public:
    ~V4l2Backend() override { stopWatching(); }

    std::vector<DeviceInfo> scan() override {
        std::vector<DeviceInfo> out;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Rebuilt under the lock, so open() and the monitor see either the old list or the
        // finished new one.
        m_known.clear();
        for (const NodeInfo& n : scanNodes()) {
            out.push_back(n.info);
            m_known.push_back(n);
        }
        return out;
    }

    // Reports changes from now on; cameras already plugged in come from scan(). onChange runs on
    // the monitor thread.
    void watch(std::function<void(const DeviceInfo&, bool)> onChange) override {
        stopWatching();
        m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_thread = std::thread([this, onChange = std::move(onChange)] { monitor(onChange); });
    }

    // Does nothing when no watch runs. It joins the thread, so it must not be called from
    // onChange, and neither must watch().
    void stopWatching() override {
        if (!m_thread.joinable())
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_stopFd, &one, sizeof(one));
        // The thread polls m_stopFd until it ends, so the descriptor is closed after the join.
        m_thread.join();
        ::close(m_stopFd);
        m_stopFd = -1;
    }

    std::shared_ptr<CameraDevice> open(const DeviceInfo& info) override {
        NodeInfo node;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::find_if(m_known.begin(), m_known.end(),
                                         [&](const NodeInfo& n) { return n.info.key == info.key; });
            if (it == m_known.end())
                return nullptr;
            // Copied, so that the lock is not held while the device opens.
            node = *it;
        }
        auto io = openV4l2Node(node.node);
        if (!io)
            return nullptr;
        QFile desc(node.usbSysPath + QStringLiteral("/descriptors"));
        // An unreadable file gives empty descriptors: the camera still works, without extension
        // units and with its stream sizes as still sizes.
        const QByteArray descriptors = desc.open(QIODevice::ReadOnly) ? desc.readAll() : QByteArray();
        return makeV4l2Camera(std::move(io), node.info, node.usbSysPath, descriptors);
    }

private:
    void monitor(const std::function<void(const DeviceInfo&, bool)>& onChange) {
        udev* u = udev_new();
        // "udev" delivers events after the udev rules have run, when the device node is in place;
        // the kernel's own events can come before that.
        udev_monitor* mon = u ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
        if (!mon) {
            if (u)
                udev_unref(u);
            return;
        }
        udev_monitor_filter_add_match_subsystem_devtype(mon, "video4linux", nullptr);
        udev_monitor_enable_receiving(mon);
        const int fd = udev_monitor_get_fd(mon);
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            // After an interrupted poll both revents are still 0, so the loop just goes round
            // again.
            if (::poll(p, 2, -1) < 0 && errno != EINTR)
                break;
            if (p[1].revents & POLLIN)
                break;
            if (!(p[0].revents & POLLIN))
                continue;
            udev_device* d = udev_monitor_receive_device(mon);
            if (!d)
                continue;
            const QByteArray action = udev_device_get_action(d);
            const char* node = udev_device_get_devnode(d);
            if (action == "add") {
                NodeInfo n;
                if (describe(d, &n)) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_known.push_back(n);
                    }
                    // Called after the lock is released, here and for removal, so that onChange
                    // can call open() or scan(), which take the same mutex.
                    onChange(n.info, true);
                }
            } else if (action == "remove" && node) {
                // A removed node can no longer be opened and described, so its data comes from the
                // list. The key stays empty for nodes that were never listed, and these are not
                // reported.
                DeviceInfo gone;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    const auto it = std::find_if(m_known.begin(), m_known.end(), [&](const NodeInfo& n) {
                        return n.node == QString::fromUtf8(node);
                    });
                    if (it != m_known.end()) {
                        gone = it->info;
                        m_known.erase(it);
                    }
                }
                if (!gone.key.isEmpty())
                    onChange(gone, false);
            }
            udev_device_unref(d);
        }
        udev_monitor_unref(mon);
        udev_unref(u);
    }

    std::mutex m_mutex;
    std::vector<NodeInfo> m_known;
    std::thread m_thread;
    int m_stopFd = -1;
};

}  // namespace

std::unique_ptr<CameraBackend> makeV4l2Backend() { return std::make_unique<V4l2Backend>(); }

std::shared_ptr<V4l2Node> openV4l2Node(const QString& path) {
    // O_NONBLOCK keeps fetching a frame from blocking, so the capture thread waits in waitFrame
    // alone, where wake() reaches it. O_CLOEXEC keeps child processes from holding the camera
    // open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // No FdNode owns fd yet, so it is closed by hand.
    if (wake < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<FdNode>(fd, wake);
}

std::shared_ptr<CameraDevice> makeV4l2Camera(std::shared_ptr<V4l2Node> node, const DeviceInfo& info,
                                             const QString& usbSysPath, const QByteArray& descriptors) {
    if (!node)
        return nullptr;
    return std::make_shared<V4l2Camera>(std::move(node), info, usbSysPath, descriptors);
}

}  // namespace fs::zq
