/*
 * Points the program at the built resources and captures widgets as images for the tests' pixel
 * checks.
 */
#include "tests/ui/UiTestSupport.h"

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

namespace fs::test {

void useBuiltResources() {
    // Static, so the folder outlives the single test and later calls share it.
    static const QTemporaryDir home;
    CPaths::setInstance(CPaths(home.path(), resourceDir()));
}

QString solidPng(const QTemporaryDir& dir, const QString& name, QColor color, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    const QString path = QDir(dir.path()).filePath(name);
    img.save(path, "PNG");
    return path;
}

QImage rendered(QWidget& w) {
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // DrawChildren alone omits the window background, so unpainted pixels stay transparent.
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace fs::test
