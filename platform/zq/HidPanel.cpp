// HID control panels over hidapi (hidraw) and the simulated panel.

#include "platform/zq/HidPanel.h"

#include <hidapi.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs::hid {

namespace {

constexpr int kReportBytes = 41;  // the panel's input report without its id

// Shared by the registry and every open SimDevice, so it outlives being unplugged while a reader
// still holds it. The registry's mutex guards its changing fields.
struct SimPanel {
    int id = 0;
    uint16_t vid = 0, pid = 0;
    bool plugged = true;
    bool allowed = true;
    std::deque<QByteArray> reports;
};

struct SimRegistry {
    std::mutex mutex;
    // One condition serves all panels, so senders must notify everyone; each reader then checks
    // its own panel.
    std::condition_variable arrived;
    std::map<int, std::shared_ptr<SimPanel>> panels;
    int next = 1;
};

SimRegistry& sims() {
    static SimRegistry* r = new SimRegistry;  // never destroyed, like the panels' readers
    return *r;
}

QString simPath(int id) { return QStringLiteral("sim-hid:%1").arg(id); }

class SimDevice : public Device {
public:
    explicit SimDevice(std::shared_ptr<SimPanel> p) : m_panel(std::move(p)) {}
    int readReport(uint8_t* buffer, int size, int timeoutMs) override {
        SimRegistry& r = sims();
        std::unique_lock<std::mutex> lock(r.mutex);
        r.arrived.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                           [&] { return !m_panel->plugged || !m_panel->reports.empty(); });
        // Being unplugged wins over waiting reports: whatever is still queued is no longer
        // delivered.
        if (!m_panel->plugged)
            return -1;
        if (m_panel->reports.empty())
            return 0;
        const QByteArray raw = m_panel->reports.front();
        m_panel->reports.pop_front();
        // raw is this call's own copy, so the conversion needs no lock and other panels are not
        // held up.
        lock.unlock();
        return normaliseReport(reinterpret_cast<const uint8_t*>(raw.constData()),
                               static_cast<int>(raw.size()), false, buffer, size);
    }

private:
    std::shared_ptr<SimPanel> m_panel;
};

// Shared by enumerate and open, so hidapi is initialised once whichever runs first.
std::once_flag g_hidInit;

// Owns the hidapi handle and closes it on destruction.
class RealDevice : public Device {
public:
    RealDevice(hid_device* d, bool numbered) : m_dev(d), m_numbered(numbered) {}
    ~RealDevice() override { hid_close(m_dev); }
    int readReport(uint8_t* buffer, int size, int timeoutMs) override {
        uint8_t raw[256];
        const int n = hid_read_timeout(m_dev, raw, sizeof(raw), timeoutMs);
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        return normaliseReport(raw, n, m_numbered, buffer, size);
    }

private:
    hid_device* m_dev;
    bool m_numbered;
};

// hidapi's hidraw backend names devices by their /dev/hidrawN node.
bool hasNumberedReports(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int size = 0;
    // Stays false when either query fails; reports are then treated as unnumbered and get a
    // leading 0.
    bool numbered = false;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0) {
        hidraw_report_descriptor desc{};
        desc.size = static_cast<__u32>(std::min(size, HID_MAX_DESCRIPTOR_SIZE));
        if (::ioctl(fd, HIDIOCGRDESC, &desc) == 0)
            numbered = descriptorHasReportIds(
                QByteArray(reinterpret_cast<const char*>(desc.value), static_cast<int>(desc.size)));
    }
    ::close(fd);
    return numbered;
}

}  // namespace

bool descriptorHasReportIds(const QByteArray& d) {
    // Short items: prefix byte (tag 4 bits, type 2 bits, size 2 bits), then 0, 1, 2 or 4 bytes.
    // Long items (0xFE) carry their size in the next byte. Report ID is global item tag 8.
    int i = 0;
    while (i < d.size()) {
        const uint8_t prefix = static_cast<uint8_t>(d[i]);
        if (prefix == 0xFE) {
            if (i + 1 >= d.size())
                break;
            // A long item is its prefix, a size byte, a tag byte and then the data, hence 3 plus
            // the size.
            i += 3 + static_cast<uint8_t>(d[i + 1]);
            continue;
        }
        static const int sizes[4] = {0, 1, 2, 4};
        // The low two bits are a code, not a count: 3 means four bytes. For 75 08 the length is 1,
        // so the scan moves on by 2.
        const int len = sizes[prefix & 3];
        if (i + 1 + len > d.size())
            break;  // cut short
        // The mask drops the size bits, leaving tag 8 and the global type; 85 01, declaring report
        // id 1, matches.
        if ((prefix & 0xFC) == 0x84)
            return true;
        i += 1 + len;
    }
    return false;
}

// An unnumbered 41-byte report in a 64-byte buffer gives a 0, the 41 bytes and the result 42; in a
// 20-byte buffer only 19 of them fit and the result is 20. The rest of out is zeroed, so nothing
// of an earlier report remains.
int normaliseReport(const uint8_t* data, int length, bool numbered, uint8_t* out, int size) {
    if (!out || size <= 0 || length < 0)
        return -1;
    std::memset(out, 0, static_cast<size_t>(size));
    int pos = 0;
    if (!numbered)
        out[pos++] = 0;
    const int n = std::min(length, size - pos);
    if (n > 0)
        std::memcpy(out + pos, data, static_cast<size_t>(n));
    return pos + n;
}

std::vector<DeviceInfo> enumerate() {
    std::vector<DeviceInfo> out;
    std::call_once(g_hidInit, [] { hid_init(); });
    if (hid_device_info* list = hid_enumerate(0, 0)) {
        for (hid_device_info* d = list; d; d = d->next) {
            DeviceInfo i;
            i.path = QString::fromLocal8Bit(d->path);
            i.vid = d->vendor_id;
            i.pid = d->product_id;
            i.product = d->product_string ? QString::fromWCharArray(d->product_string) : QString();
            out.push_back(i);
        }
        hid_free_enumeration(list);
    }
    // The lock is taken only after hidapi's scan, so readers of simulated panels don't wait for
    // it.
    SimRegistry& r = sims();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& [id, p] : r.panels)
        out.push_back({simPath(id), p->vid, p->pid, QStringLiteral("Simulated control panel")});
    return out;
}

std::unique_ptr<Device> open(const QString& path, OpenError* error) {
    OpenError ignored;
    // Lets the code below set a reason unconditionally, even when the caller passed no pointer.
    OpenError& why = error ? *error : ignored;
    why = OpenError::None;
    if (path.startsWith(QLatin1String("sim-hid:"))) {
        SimRegistry& r = sims();
        std::lock_guard<std::mutex> lock(r.mutex);
        // The prefix is 8 characters long. Text that is no number converts to 0, which matches no
        // panel because ids start at 1.
        const auto it = r.panels.find(path.mid(8).toInt());
        if (it == r.panels.end()) {
            why = OpenError::Gone;
            return nullptr;
        }
        // Access is checked only here; a device already open keeps reading after it is withdrawn.
        if (!it->second->allowed) {
            why = OpenError::NoAccess;
            return nullptr;
        }
        return std::make_unique<SimDevice>(it->second);
    }
    // hidapi tells no reason; the node's permissions do.
    const QByteArray node = QFile::encodeName(path);
    if (::access(node.constData(), R_OK | W_OK) != 0) {
        // errno must be read straight after access fails, before another call can change it.
        why = errno == EACCES || errno == EPERM ? OpenError::NoAccess : OpenError::Gone;
        return nullptr;
    }
    std::call_once(g_hidInit, [] { hid_init(); });
    hid_device* d = hid_open_path(node.constData());
    if (!d) {
        why = OpenError::Failed;
        return nullptr;
    }
    // The descriptor is read once, through a separate short-lived descriptor of the node, and the
    // answer holds for the device's lifetime.
    return std::make_unique<RealDevice>(d, hasNumberedReports(path));
}

int plugSimulatedPanel(uint16_t vid, uint16_t pid) {
    auto p = std::make_shared<SimPanel>();
    p->vid = vid;
    p->pid = pid;
    SimRegistry& r = sims();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Ids are not reused, so the path of an unplugged panel never leads to a later one.
    p->id = r.next++;
    r.panels[p->id] = p;
    return p->id;
}

void unplugSimulatedPanel(int id) {
    SimRegistry& r = sims();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.panels.find(id);
    if (it == r.panels.end())
        return;
    // Open devices still share this panel after it leaves the map. The flag tells them it is gone,
    // and the notification ends a wait in progress, so that readReport returns -1 at once.
    it->second->plugged = false;
    r.panels.erase(it);
    r.arrived.notify_all();
}

void unplugAllSimulatedPanels() {
    SimRegistry& r = sims();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& [id, p] : r.panels)
        p->plugged = false;
    r.panels.clear();
    r.arrived.notify_all();
}

void setSimulatedPanelAccess(int id, bool allowed) {
    SimRegistry& r = sims();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.panels.find(id);
    if (it != r.panels.end())
        it->second->allowed = allowed;
}

// Reports queue up until read, even before the panel is opened; unknown ids are ignored. Devices
// open on the same panel share the queue, so each report reaches just one of them.
void sendPanelReport(int id, const QByteArray& report) {
    SimRegistry& r = sims();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.panels.find(id);
    if (it == r.panels.end())
        return;
    it->second->reports.push_back(report);
    r.arrived.notify_all();
}

void pressPanelKey(int id, int table, int code) {
    // Bytes 6 to 40 stay zero. table and code are cut to one byte each, so 300 would be sent as
    // 0x2C.
    QByteArray report(kReportBytes, '\0');
    report[0] = static_cast<char>(0x5A);
    report[1] = static_cast<char>(0xA5);
    report[2] = static_cast<char>(table);
    report[3] = static_cast<char>(code);
    report[4] = static_cast<char>(0x0B);
    report[5] = static_cast<char>(0xB0);
    sendPanelReport(id, report);
}

}  // namespace fs::hid
