// fs-grab [--width W] OUT.png: saves the whole X screen (the DISPLAY it runs on) as a PNG,
// scaled to W pixels wide in 256 colours when asked (pictures for the documents).

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    int width = 0;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc)
            width = std::atoi(argv[++i]);
        else
            out = argv[i];
    }
    if (!out || width < 0) {
        std::fprintf(stderr, "usage: fs-grab [--width W] OUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "fs-grab: no screen\n");
        return 1;
    }
    QImage shot = screen->grabWindow(0).toImage();
    // A scaled picture is kept in the repository: 256 colours, compressed as far as PNG goes.
    int quality = -1;
    if (!shot.isNull() && width > 0 && width < shot.width()) {
        shot = shot.scaledToWidth(width, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Indexed8, Qt::OrderedDither);
        quality = 0;
    }
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(out), "PNG", quality)) {
        std::fprintf(stderr, "fs-grab: could not save %s\n", out);
        return 1;
    }
    return 0;
}
