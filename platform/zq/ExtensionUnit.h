#pragma once
// A camera's UVC extension unit: vendor controls such as the key value and the light of cameras
// with keys. Cameras are the present ones of the imaging library (presentCameras()).

#include "platform/zq/Camera.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace fs::zq {

class ExtensionUnit {
public:
    // The unit with this GUID (16 bytes as in the USB descriptor) of a present camera; null when
    // the camera cannot be opened.
    static std::unique_ptr<ExtensionUnit> open(const DeviceInfo& camera, const QByteArray& guid);

    // Reads or writes a control of size bytes; 0 on success, negative on failure.
    int get(int selector, void* data, int size);
    int set(int selector, const void* data, int size);
    DeviceInfo camera() const { return m_camera->info(); }

private:
    ExtensionUnit(std::shared_ptr<CameraDevice> camera, QByteArray guid)
        : m_camera(std::move(camera)), m_guid(std::move(guid)) {}
    std::shared_ptr<CameraDevice> m_camera;
    QByteArray m_guid;
};

// "{01234567-89ab-cdef-0123-456789abcdef}" to the 16 bytes of a USB descriptor (the first three
// fields little-endian); empty for malformed text.
QByteArray guidBytes(const QString& text);

}  // namespace fs::zq
