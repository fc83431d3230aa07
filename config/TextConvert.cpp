/*
 * Both conversions go through toLocal8Bit; WideToAnsi copies the result into a caller's buffer,
 * while fs::ToAnsi returns it whole.
 */
#include "config/TextConvert.h"

#include <QByteArray>

#include <cstring>

bool WideToAnsi(const QString& text, char* buffer, std::size_t size) {
    const QByteArray bytes = text.toLocal8Bit();
    // One more for the NUL: "abc" needs 4.
    const std::size_t need = static_cast<std::size_t>(bytes.size()) + 1;
    if (!buffer || size < need)
        return true;
    std::memcpy(buffer, bytes.constData(), need);  // the NUL of the QByteArray included
    return false;
}

namespace fs {

std::string ToAnsi(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace fs
