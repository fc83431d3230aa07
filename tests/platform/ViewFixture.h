#pragma once
// A page view of the image-view library in a shown window, pictures whose pixels tell where they
// came from, and the mouse as the user drives it: for the tests of the views and their edit modes.

#include "platform/folivue/FolivueView.h"
#include "platform/folivue/FolivueViews.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace fs::test {

using fs::folivue::FolivueView;

// A view of the given index in a shown host window (600 x 400 unless told), closed at the end.
template <class HostWidget>
struct ViewFixtureOn {
    HostWidget host;
    int handle = 0;
    explicit ViewFixtureOn(QSize size = {600, 400}, int index = 0) {
        host.resize(size.width() + 40, size.height() + 40);
        handle = Folivue_Init(&host, 20, 20, size.width(), size.height(), index);
        host.show();
        Folivue_ShowWindow(handle, true);
    }
    ~ViewFixtureOn() { Folivue_Exit(handle); }
    FolivueView& view() { return *fs::folivue::viewOf(handle); }
    bool shows(const QString& path) {
        Folivue_SetImage(handle, path);
        return waitUntil([&] { return !view().isLoading(); }) && !view().shownPicture().isNull();
    }
    QImage paint() {
        QImage shot(view().size(), QImage::Format_RGB32);
        QPainter p(&shot);
        view().paintView(p);
        return shot;
    }
};

using ViewFixture = ViewFixtureOn<QWidget>;

// Pixels that tell where they came from: red x, green y, blue the high bits of both.
inline QImage codedPicture(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8));
    }
    return img;
}

inline QPoint codeOf(QRgb c) {
    return {qRed(c) | ((qBlue(c) >> 4) << 8), qGreen(c) | ((qBlue(c) & 15) << 8)};
}

inline QString writePicture(const QTemporaryDir& dir, const QString& name, const QImage& img) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path));
    return path;
}

// A left-button drag on the view, from a to b, as the user gives it.
inline void drag(FolivueView& v, QPoint a, QPoint b, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(&v, button, {}, a);
    QTest::mouseMove(&v, (a + b) / 2);
    QTest::mouseMove(&v, b);
    QTest::mouseRelease(&v, button, {}, b);
}

// The picture under the top-left corner of the view after panning as far as it goes to one
// side: the picture's corner itself, or its far end.
inline void panToCorner(FolivueView& v, bool topLeft) {
    const QPoint far = topLeft ? QPoint(4000, 4000) : QPoint(-4000, -4000);
    drag(v, v.rect().center(), v.rect().center() + far, Qt::MiddleButton);
}

}  // namespace fs::test
