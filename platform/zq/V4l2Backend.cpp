// Cameras over V4L2: udev discovery and hot-plug, mmap streaming, emulated stills, controls, the
// UVC extension unit and the still button (the input device uvcvideo makes for it).

#include "platform/zq/Uvc.h"
#include "platform/zq/zq.h"

#include <QFile>

#include <libudev.h>
#include <linux/input.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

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

class FdIo : public V4l2Io {
public:
    explicit FdIo(int fd) : m_fd(fd) {}
    int xioctl(unsigned long request, void* arg) override {
        int r;
        do {
            r = ::ioctl(m_fd, request, arg);
        } while (r == -1 && errno == EINTR);
        return r;
    }

private:
    int m_fd;
};

QString attr(udev_device* d, const char* name) {
    const char* v = d ? udev_device_get_sysattr_value(d, name) : nullptr;
    return v ? QString::fromUtf8(v).trimmed() : QString();
}

bool isCaptureNode(const char* node) {
    const int fd = ::open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok)
        return false;
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

struct NodeInfo {
    DeviceInfo info;
    QString node;
    QString usbSysPath;
};

bool describe(udev_device* dev, NodeInfo* out) {
    const char* node = udev_device_get_devnode(dev);
    if (!node || !isCaptureNode(node))
        return false;
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    udev_device* intf = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface");
    out->node = QString::fromUtf8(node);
    out->info.key = out->node;
    out->info.vid = static_cast<uint16_t>(attr(usb, "idVendor").toUInt(nullptr, 16));
    out->info.pid = static_cast<uint16_t>(attr(usb, "idProduct").toUInt(nullptr, 16));
    out->info.friendlyName = attr(usb, "product");
    if (out->info.friendlyName.isEmpty())
        out->info.friendlyName = attr(dev, "name");
    const int mi = attr(intf, "bInterfaceNumber").toInt(nullptr, 16);
    const QString serial = attr(usb, "serial");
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
        if (node && usb && QString::fromUtf8(udev_device_get_syspath(usb)) == usbSysPath &&
            QByteArray(node).contains("/event"))
            found = QString::fromUtf8(node);
        udev_device_unref(d);
        if (!found.isEmpty())
            break;
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return found;
}

class V4l2Camera : public CameraDevice {
public:
    explicit V4l2Camera(NodeInfo n) : m_node(std::move(n)) {
        m_fd = ::open(QFile::encodeName(m_node.node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_fd >= 0) {
            FdIo io(m_fd);
            m_formats = enumerateFormats(io);
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (io.xioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
                m_fps = static_cast<int>(parm.parm.capture.timeperframe.denominator /
                                         parm.parm.capture.timeperframe.numerator);
        }
        QFile desc(m_node.usbSysPath + QStringLiteral("/descriptors"));
        if (desc.open(QIODevice::ReadOnly))
            m_uvc = uvc::parseDescriptors(desc.readAll());
    }

    ~V4l2Camera() override {
        stopStream();
        stopButton();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_wake >= 0)
            ::close(m_wake);
    }

    DeviceInfo info() const override { return m_node.info; }
    bool connected() const override { return m_fd >= 0 && !m_gone; }
    std::vector<FrameSize> sizes(PixelFormat f) const override {
        return f == PixelFormat::MJPEG ? m_formats.mjpeg : m_formats.yuyv;
    }
    std::vector<FrameSize> stillSizes() const override {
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
        m_sink = nullptr;
    }

    // Stills: switch the stream to the still size, let the exposure settle over a few frames,
    // keep one, and go back to the preview.
    bool captureStill(FrameSize size, cv::Mat* out) override {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (!connected())
            return false;
        const bool wasStreaming = m_thread.joinable();
        const PixelFormat prevFormat = m_format;
        const FrameSize prevSize = m_size;
        FrameSink prevSink = m_sink;
        stopLocked();
        const PixelFormat f =
            std::find(m_formats.mjpeg.begin(), m_formats.mjpeg.end(), size) != m_formats.mjpeg.end()
                ? PixelFormat::MJPEG
                : PixelFormat::YUYV;
        std::mutex m;
        std::condition_variable cv;
        int seen = 0;
        bool done = false;
        cv::Mat result;
        const bool started = startLocked(f, size, [&](const uint8_t* data, size_t n, PixelFormat pf,
                                                      FrameSize dims, int) {
            std::lock_guard<std::mutex> l(m);
            if (done || ++seen < 4)
                return;
            done = decodeFrame(data, n, pf, dims, &result);
            cv.notify_all();
        });
        bool ok = false;
        if (started) {
            std::unique_lock<std::mutex> l(m);
            ok = cv.wait_for(l, std::chrono::seconds(5), [&] { return done; });
        }
        stopLocked();
        if (wasStreaming && prevSink)
            startLocked(prevFormat, prevSize, prevSink);
        if (ok)
            *out = result;
        return ok;
    }

    void setButtonHandler(std::function<void()> handler) override {
        stopButton();
        if (!handler)
            return;
        const QString node = buttonNodeFor(m_node.usbSysPath);
        if (node.isEmpty())
            return;
        const int fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        m_buttonStop = false;
        m_button = std::thread([this, fd, handler] {
            while (!m_buttonStop) {
                pollfd p[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
                if (::poll(p, 2, 200) <= 0 || m_buttonStop)
                    continue;
                input_event ev{};
                while (::read(fd, &ev, sizeof(ev)) == sizeof(ev))
                    if (ev.type == EV_KEY && ev.code == KEY_CAMERA && ev.value == 1)
                        handler();
            }
            ::close(fd);
        });
    }

    bool controlRange(CamControl c, ControlRange* range) override {
        FdIo io(m_fd);
        return m_fd >= 0 && v4l2ControlRange(io, c, range);
    }
    bool getControl(CamControl c, int* value) override {
        FdIo io(m_fd);
        return m_fd >= 0 && v4l2GetControl(io, c, value);
    }
    bool setControl(CamControl c, int value) override {
        FdIo io(m_fd);
        return m_fd >= 0 && v4l2SetControl(io, c, value);
    }
    std::vector<ControlInfo> controls() override {
        if (m_fd < 0)
            return {};
        FdIo io(m_fd);
        return enumerateControls(io);
    }
    bool setControlValue(uint32_t id, int value) override {
        v4l2_control ctl{};
        ctl.id = id;
        ctl.value = value;
        FdIo io(m_fd);
        return m_fd >= 0 && io.xioctl(VIDIOC_S_CTRL, &ctl) == 0;
    }

    int extensionGet(const QByteArray& guid, int selector, void* data, int size) override {
        return xuQuery(guid, selector, UVC_GET_CUR, data, size);
    }
    int extensionSet(const QByteArray& guid, int selector, const void* data, int size) override {
        return xuQuery(guid, selector, UVC_SET_CUR, const_cast<void*>(data), size);
    }

private:
    int xuQuery(const QByteArray& guid, int selector, uint8_t query, void* data, int size) {
        const int unit = uvc::extensionUnitId(m_uvc, guid);
        if (m_fd < 0 || unit < 0 || !data || size <= 0 || size > 0xFFFF)
            return -1;
        uvc_xu_control_query q{};
        q.unit = static_cast<__u8>(unit);
        q.selector = static_cast<__u8>(selector);
        q.query = query;
        q.size = static_cast<__u16>(size);
        q.data = static_cast<__u8*>(data);
        FdIo io(m_fd);
        return io.xioctl(UVCIOC_CTRL_QUERY, &q) == 0 ? 0 : -errno;
    }

    bool startLocked(PixelFormat format, FrameSize size, FrameSink sink) {
        stopLocked();
        if (m_fd < 0 || m_gone)
            return false;
        FdIo io(m_fd);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<uint32_t>(size.width);
        fmt.fmt.pix.height = static_cast<uint32_t>(size.height);
        fmt.fmt.pix.pixelformat = format == PixelFormat::MJPEG ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (io.xioctl(VIDIOC_S_FMT, &fmt) != 0)
            return false;
        const FrameSize actual{static_cast<int>(fmt.fmt.pix.width), static_cast<int>(fmt.fmt.pix.height)};
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (io.xioctl(VIDIOC_REQBUFS, &req) != 0 || req.count < 2)
            return false;
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.index = i;
            if (io.xioctl(VIDIOC_QUERYBUF, &b) != 0)
                return releaseBuffers(), false;
            void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, b.m.offset);
            if (p == MAP_FAILED)
                return releaseBuffers(), false;
            m_buffers.push_back({p, b.length});
            if (io.xioctl(VIDIOC_QBUF, &b) != 0)
                return releaseBuffers(), false;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (io.xioctl(VIDIOC_STREAMON, &type) != 0)
            return releaseBuffers(), false;
        m_format = format;
        m_size = size;
        m_sink = sink;
        m_stop = false;
        m_thread = std::thread([this, format, actual, sink = std::move(sink)] { loop(format, actual, sink); });
        return true;
    }

    void stopLocked() {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_wake, &one, sizeof(one));
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
        uint64_t drain;
        [[maybe_unused]] const ssize_t r = ::read(m_wake, &drain, sizeof(drain));
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        FdIo io(m_fd);
        io.xioctl(VIDIOC_STREAMOFF, &type);
        releaseBuffers();
    }

    void releaseBuffers() {
        for (const auto& [p, len] : m_buffers)
            ::munmap(p, len);
        m_buffers.clear();
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        FdIo io(m_fd);
        io.xioctl(VIDIOC_REQBUFS, &req);
    }

    void loop(PixelFormat format, FrameSize size, const FrameSink& sink) {
        FdIo io(m_fd);
        while (!m_stop) {
            pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            const int r = ::poll(p, 2, 2000);
            if (m_stop)
                break;
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                continue;
            if (p[0].revents & (POLLERR | POLLHUP)) {
                m_gone = true;  // unplugged
                break;
            }
            v4l2_buffer b{};
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            if (io.xioctl(VIDIOC_DQBUF, &b) != 0) {
                if (errno == ENODEV) {
                    m_gone = true;
                    break;
                }
                continue;
            }
            if (!(b.flags & V4L2_BUF_FLAG_ERROR) && b.index < m_buffers.size() && b.bytesused > 0)
                sink(static_cast<const uint8_t*>(m_buffers[b.index].first), b.bytesused, format, size, 0);
            io.xioctl(VIDIOC_QBUF, &b);
        }
    }

    void stopButton() {
        m_buttonStop = true;
        if (m_button.joinable())
            m_button.join();
    }

    NodeInfo m_node;
    int m_fd = -1;
    int m_wake = -1;
    int m_fps = 0;
    V4l2Formats m_formats;
    std::vector<uvc::VideoFunction> m_uvc;
    std::mutex m_streamMutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_gone{false};
    std::vector<std::pair<void*, size_t>> m_buffers;
    PixelFormat m_format = PixelFormat::MJPEG;
    FrameSize m_size;
    FrameSink m_sink;
    std::thread m_button;
    std::atomic<bool> m_buttonStop{false};
};

class V4l2Backend : public CameraBackend {
public:
    ~V4l2Backend() override { stopWatching(); }

    std::vector<DeviceInfo> scan() override {
        std::vector<DeviceInfo> out;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_known.clear();
        for (const NodeInfo& n : scanNodes()) {
            out.push_back(n.info);
            m_known.push_back(n);
        }
        return out;
    }

    void watch(std::function<void(const DeviceInfo&, bool)> onChange) override {
        stopWatching();
        m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_thread = std::thread([this, onChange = std::move(onChange)] { monitor(onChange); });
    }

    void stopWatching() override {
        if (!m_thread.joinable())
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(m_stopFd, &one, sizeof(one));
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
            node = *it;
        }
        auto cam = std::make_shared<V4l2Camera>(node);
        return cam->connected() ? cam : nullptr;
    }

private:
    void monitor(const std::function<void(const DeviceInfo&, bool)>& onChange) {
        udev* u = udev_new();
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
                    onChange(n.info, true);
                }
            } else if (action == "remove" && node) {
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

}  // namespace fs::zq
