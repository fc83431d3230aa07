/*
 * Builds paths to skin pictures and reads them into one fixed pixel format, resolving each path
 * against the disk before opening it.
 */
#include "ui/SkinImage.h"

#include "platform/Paths.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace fs {

QString skinDir() {
    return QDir(CPaths::instance().resourceDir()).filePath(QStringLiteral("image"));
}

QString skinFile(QStringView relative) {
    return CPaths::instance().resource(QStringLiteral("image/") + relative.toString());
}

QString resolveImagePath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = QDir::cleanPath(p);
    // An exact match skips the case-insensitive search.
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    const bool absolute = QDir::isAbsolutePath(p);
    const QString base = absolute ? QStringLiteral("/") : QDir::currentPath();
    // The search takes a path relative to its base, so an absolute one loses its leading slash and
    // starts from the root.
    const QString found = findCaseInsensitive(base, absolute ? p.mid(1) : p);
    return found.isEmpty() ? p : found;
}

QImage loadSkinImage(const QString& path) {
    if (path.isEmpty())
        return {};
    const QString real = resolveImagePath(path);
    if (!QFileInfo(real).isFile())
        return {};
    QImageReader reader(real);
    // Orientation metadata is ignored, so the picture keeps its stored width and height.
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    img.setColorSpace(QColorSpace());
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QSize skinImageSize(const QString& path) {
    if (path.isEmpty())
        return {};
    QImageReader reader(resolveImagePath(path));
    return reader.canRead() ? reader.size() : QSize();
}

}  // namespace fs
