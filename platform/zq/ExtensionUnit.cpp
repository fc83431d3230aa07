/*
 * Reaches a camera's vendor controls by pairing an opened camera with a 16-byte GUID. Reads and
 * writes are passed to the camera, and give -1 without touching it once it is disconnected.
 */
#include "platform/zq/ExtensionUnit.h"

#include "platform/zq/Devices.h"

#include <QUuid>

namespace fs::zq {

std::unique_ptr<ExtensionUnit> ExtensionUnit::open(const DeviceInfo& camera, const QByteArray& guid) {
    if (guid.size() != 16)
        return nullptr;
    auto cam = openCamera(camera);
    if (!cam || !cam->connected())
        return nullptr;
    return std::unique_ptr<ExtensionUnit>(new ExtensionUnit(std::move(cam), guid));
}

int ExtensionUnit::get(int selector, void* data, int size) {
    return m_camera->connected() ? m_camera->extensionGet(m_guid, selector, data, size) : -1;
}

int ExtensionUnit::set(int selector, const void* data, int size) {
    return m_camera->connected() ? m_camera->extensionSet(m_guid, selector, data, size) : -1;
}

QByteArray guidBytes(const QString& text) {
    const QUuid u(text);
    if (u.isNull())
        return {};
    return u.toRfc4122().isEmpty() ? QByteArray() : [&] {
        // RFC 4122 is big-endian throughout; USB descriptors store the first three fields
        // little-endian.
        QByteArray b = u.toRfc4122();
        // Reverses the 4-byte field, then both 2-byte fields, and leaves the last eight bytes
        // alone: 01 23 45 67 89 ab cd ef becomes 67 45 23 01 ab 89 ef cd.
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
        std::swap(b[4], b[5]);
        std::swap(b[6], b[7]);
        return b;
    }();
}

}  // namespace fs::zq
