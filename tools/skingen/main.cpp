// fs-skingen OUTDIR [DOCDIR]: draws every skin picture of the table into OUTDIR (the build's
// resource/image folder) and writes OUTDIR/skins.txt, the table as "path width height" lines;
// with DOCDIR (the build's resource/doc folder), also the scanning-hints pictures into it.
// fs-skingen --list prints the table.

#include "tools/skingen/GifWriter.h"
#include "tools/skingen/HintsPictures.h"
#include "tools/skingen/Painters.h"
#include "tools/skingen/SkinTable.h"
#include "ui/SkinPalette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

using fs::skin::SkinEntry;

// Gives 256 colours, the most a GIF colour table can hold: 16 dot tones times 16 strengths over
// the background, at index i * 16 + j. Index 15 is the full accent, index 255 the full grey, and
// each index with j = 0 is the background.
QList<QRgb> loadingColors() {
    // Blends of the window background with the accent and the dim grey the dots fade to.
    QList<QRgb> table;
    const QColor bg = fs::kWindowBackground;
    const QColor ends[2] = {QColor(0x6f, 0xe3, 0x9a), QColor(0x5a, 0x5a, 0x5a)};
    for (int i = 0; i < 16; ++i) {
        // Dividing by 15, not 16, lets the last step reach exactly 1, so both end colours are in
        // the table.
        const double t = i / 15.0;
        const QColor dot = QColor::fromRgbF(ends[0].redF() + (ends[1].redF() - ends[0].redF()) * t,
                                            ends[0].greenF() + (ends[1].greenF() - ends[0].greenF()) * t,
                                            ends[0].blueF() + (ends[1].blueF() - ends[0].blueF()) * t);
        for (int j = 0; j < 16; ++j) {
            const double a = j / 15.0;
            // int() cuts off the fraction, so adding 0.5 rounds to the nearest value. The blend
            // stays between two channel values and cannot leave 0 to 255.
            table.append(qRgb(int(bg.red() + (dot.red() - bg.red()) * a + 0.5),
                              int(bg.green() + (dot.green() - bg.green()) * a + 0.5),
                              int(bg.blue() + (dot.blue() - bg.blue()) * a + 0.5)));
        }
    }
    table[0] = bg.rgb();
    return table;
}

// The file extension, not the entry's kind, selects the encoder; an extension not named here is
// written as PNG. False means the file was not written properly, and main() reports and counts it.
bool save(const SkinEntry& e, const QString& file) {
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("gif"))
        return fs::skin::writeGif(file, fs::skin::loadingFrames(e.size, 12), loadingColors(), 7);
    const QImage img = fs::skin::paint(e);
    // The manifest takes its sizes from the table, so a picture of another size would make it
    // wrong.
    if (img.size() != e.size) {
        std::fprintf(stderr, "fs-skingen: %s drawn at the wrong size\n", qPrintable(e.path));
        return false;
    }
    QImageWriter writer(file);
    if (ext == QLatin1String("bmp")) {
        writer.setFormat("bmp");
        // RGB32 carries no alpha, for BMP here and JPEG below; the icon and PNG branches use
        // ARGB32 to keep transparency.
        return writer.write(img.convertToFormat(QImage::Format_RGB32));
    }
    if (ext == QLatin1String("jpg")) {
        writer.setFormat("jpeg");
        writer.setQuality(92);
        return writer.write(img.convertToFormat(QImage::Format_RGB32));
    }
    if (ext == QLatin1String("ico")) {
        writer.setFormat("ico");
        return writer.write(img.convertToFormat(QImage::Format_ARGB32));
    }
    writer.setFormat("png");
    return writer.write(img.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace

int main(int argc, char* argv[]) {
    // Must come before QGuiApplication, which loads the platform plugin in its constructor.
    // Offscreen lets the tool run without a display; a value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 1 || args.size() > 2) {
        std::fprintf(stderr, "usage: fs-skingen OUTDIR [DOCDIR] | --list\n");
        return 2;
    }
    const auto& table = fs::skin::skinTable();
    if (args[0] == QLatin1String("--list")) {
        for (const SkinEntry& e : table)
            std::printf("%s %d %d\n", qPrintable(e.path), e.size.width(), e.size.height());
        return 0;
    }
    const QDir out(args[0]);
    int failed = 0;
    QString manifest;
    for (const SkinEntry& e : table) {
        const QString file = out.filePath(e.path);
        // QImageWriter does not create folders, so the path is made first. A failure is counted
        // and the loop goes on, so one run reports all the pictures that fail.
        if (!QDir().mkpath(QFileInfo(file).path()) || !save(e, file)) {
            std::fprintf(stderr, "fs-skingen: could not write %s\n", qPrintable(file));
            ++failed;
            continue;
        }
        manifest += QStringLiteral("%1 %2 %3\n").arg(e.path).arg(e.size.width()).arg(e.size.height());
    }
    if (args.size() == 2) {
        const QDir doc(args[1]);
        for (const fs::skin::HintsPicture& h : fs::skin::hintsPictures()) {
            const QString file = doc.filePath(h.file);
            QImageWriter writer(file, "jpeg");
            writer.setQuality(90);
            if (!QDir().mkpath(doc.path()) || !writer.write(fs::skin::paintHints(h.language))) {
                std::fprintf(stderr, "fs-skingen: could not write %s\n", qPrintable(file));
                ++failed;
            }
        }
    }
    // Leaving before the list is written means a new skins.txt appears only when no picture
    // failed.
    if (failed)
        return 1;
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an earlier list intact.
    QSaveFile list(out.filePath(QStringLiteral("skins.txt")));
    if (!list.open(QIODevice::WriteOnly) || list.write(manifest.toUtf8()) < 0 || !list.commit()) {
        std::fprintf(stderr, "fs-skingen: could not write the list\n");
        return 1;
    }
    return 0;
}
