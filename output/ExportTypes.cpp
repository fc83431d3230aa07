/*
 * Turns stored setting texts into numbers and image formats, falling back to 0 or JPEG instead of
 * reporting an error.
 */
#include "output/ExportTypes.h"

namespace fs {

int settingNumber(const QString& text) {
    bool ok = false;
    // " 3 " gives 3; an empty text, "3.5" or a number too large for int gives 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

ImageFormat imageFormatOf(int value) {
    return value >= ImageFormat_Jpg && value <= ImageFormat_MultiTiff ? static_cast<ImageFormat>(value)
                                                                       : ImageFormat_Jpg;
}

QString imageFormatText(ImageFormat format) {
    switch (format) {
    case ImageFormat_Png: return QStringLiteral("png");
    case ImageFormat_Bmp: return QStringLiteral("bmp");
    case ImageFormat_Raw: return QStringLiteral("raw");
    case ImageFormat_Tif: return QStringLiteral("tif");
    case ImageFormat_MultiTiff: return QStringLiteral("TIFF");
    // JPEG shares the final return, which also serves a value outside the enumerators.
    case ImageFormat_Jpg: break;
    }
    return QStringLiteral("jpg");
}

}  // namespace fs
