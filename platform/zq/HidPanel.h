#pragma once
// HID control panels: hidapi for real panels and a simulated panel, behind one small interface.
// Reports come out in the Windows layout: byte 0 is the report id (0 for a panel without
// numbered reports), then the report's bytes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace fs::hid {

struct DeviceInfo {
    QString path;
    uint16_t vid = 0;
    uint16_t pid = 0;
    QString product;
};

class Device {
public:
    virtual ~Device() = default;
    // Reads one input report into buffer (report id first), waiting at most timeoutMs. Returns the
    // bytes stored (the rest of buffer is zero), 0 on timeout, -1 when the panel is gone.
    virtual int readReport(uint8_t* buffer, int size, int timeoutMs) = 0;
};

// Panels present now: hidapi's and the plugged simulated ones.
std::vector<DeviceInfo> enumerate();

// Why a panel could not be opened.
enum class OpenError { None, Gone, NoAccess, Failed };
// Null on failure, with the reason in *error when given.
std::unique_ptr<Device> open(const QString& path, OpenError* error = nullptr);

// Whether a HID report descriptor declares report ids (numbered reports).
bool descriptorHasReportIds(const QByteArray& descriptor);
// A report as read from the device to the Windows layout: numbered reports already start with
// their id, others get a 0 in front. At most size bytes are kept.
int normaliseReport(const uint8_t* data, int length, bool numbered, uint8_t* out, int size);

// The simulated panel (vendor 0x04D8, product 0x003F unless given).
int plugSimulatedPanel(uint16_t vid = 0x04D8, uint16_t pid = 0x003F);
void unplugSimulatedPanel(int id);
void unplugAllSimulatedPanels();
// A simulated panel that this user may not open (as a hidraw node without a udev rule).
void setSimulatedPanelAccess(int id, bool allowed);
// A key report: 5A A5 table code 0B B0, padded to the panel's 41-byte report.
void pressPanelKey(int id, int table, int code);
// Any raw report (without report id).
void sendPanelReport(int id, const QByteArray& report);

}  // namespace fs::hid
