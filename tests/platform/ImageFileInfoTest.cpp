// Image headers read without decoding, JPEG copies that gain a resolution, and putting a file
// in place without replacing one.

#include "platform/FileReplace.h"
#include "platform/ImageFileInfo.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace fs;

namespace {

// A blue block over the upper left third on a plain ground, so a decoded copy has an edge to
// compare and not just one colour. Integer division sets the block: 123 x 45 gives 41 x 15.
QImage picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 40));
    QPainter p(&img);
    p.fillRect(0, 0, w / 3, h / 3, Qt::blue);
    return img;
}

// The image is taken by value, so setting its resolution leaves the caller's picture alone. QImage
// holds whole dots per metre: 300 dpi is 11811.02 and becomes 11811. The path's suffix selects the
// file format.
bool write(const QString& path, QImage img, double dpi, bool progressive = false) {
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    QImageWriter w(path);
    w.setProgressiveScanWrite(progressive);
    return w.write(img);
}

// A file that can't be opened reads as empty, just like an empty one, so comparisons need expected
// content that is not empty.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces earlier content. The QFile closes on return, which flushes the data before a test reads
// the path again.
bool store(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Orientation data is not applied, so two files compare by their pixels as stored.
QImage decode(const QString& path) {
    QImageReader r(path);
    r.setAutoTransform(false);
    return r.read();
}

TEST(ImageFileInfoTest, SizeAndResolutionOfEveryFormat) {
    QTemporaryDir tmp;
    struct Case {
        const char* name;
        double dpi;
        ImageFileFormat format;
    };
    const Case cases[] = {{"a.jpg", 300, ImageFileFormat::Jpeg}, {"b.png", 400, ImageFileFormat::Png},
                          {"c.bmp", 150, ImageFileFormat::Bmp},  {"d.tif", 600, ImageFileFormat::Tiff},
                          {"e.jpg", 72, ImageFileFormat::Jpeg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.path() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(write(path, picture(123, 45), c.dpi));
        ImageFileInfo info;
        ASSERT_TRUE(readImageFileInfo(path, &info));
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, 123);
        EXPECT_EQ(info.height, 45);
        // 150 dpi is stored in the BMP as 5906 dots per metre, which is 150.012 dpi when converted
        // back. Exact equality therefore holds only if the reader rounds to whole dpi.
        EXPECT_DOUBLE_EQ(info.dpiX, c.dpi);  // whole numbers, also where stored per metre
        EXPECT_DOUBLE_EQ(info.dpiY, c.dpi);
    }
    ImageFileInfo info;
    EXPECT_FALSE(readImageFileInfo(tmp.path() + QStringLiteral("/missing.jpg"), &info));
    // The length is passed because the data contains a zero byte, where a plain C string would
    // end. The file stops in the middle of its first segment's length field.
    ASSERT_TRUE(store(tmp.path() + QStringLiteral("/bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0\x00", 5)));
    EXPECT_FALSE(readImageFileInfo(tmp.path() + QStringLiteral("/bad.jpg"), &info));
    // A suffix alone must not make a file pass as an image.
    ASSERT_TRUE(store(tmp.path() + QStringLiteral("/text.png"), "not an image"));
    EXPECT_FALSE(readImageFileInfo(tmp.path() + QStringLiteral("/text.png"), &info));
}

TEST(ImageFileInfoTest, JpegCodingAndJfifUnits) {
    QTemporaryDir tmp;
    const QString baseline = tmp.path() + QStringLiteral("/b.jpg");
    const QString progressive = tmp.path() + QStringLiteral("/p.jpg");
    ASSERT_TRUE(write(baseline, picture(64, 48), 300));
    ASSERT_TRUE(write(progressive, picture(64, 48), 300, true));
    ImageFileInfo b, p;
    ASSERT_TRUE(readImageFileInfo(baseline, &b));
    ASSERT_TRUE(readImageFileInfo(progressive, &p));
    // The frame marker's second byte tells the codings apart: C0 is baseline, C2 progressive.
    EXPECT_EQ(b.jpegFrame, 0xC0);
    EXPECT_EQ(p.jpegFrame, 0xC2);
    EXPECT_EQ(b.jpegComponents, 3);
    EXPECT_EQ(b.jpegPrecision, 8);
    EXPECT_TRUE(b.isPlainJpeg());
    EXPECT_TRUE(p.isPlainJpeg());
    // The offset is that of the segment's marker, directly after the two-byte start of image.
    EXPECT_EQ(b.jfifOffset, 2);

    // Dots per centimetre, and an aspect ratio only.
    QByteArray data = bytes(baseline);
    // Counted from the marker: 2 bytes marker, 2 length, 5 identifier and 2 version put the unit
    // at 11, followed by the two densities, high byte first. 118 per cm x 2.54 = 299.72 dpi, which
    // is not rounded to 300.
    data[int(b.jfifOffset + 11)] = 2;
    data[int(b.jfifOffset + 12)] = 0;
    data[int(b.jfifOffset + 13)] = 118;  // 118 dots per cm
    data[int(b.jfifOffset + 14)] = 0;
    data[int(b.jfifOffset + 15)] = 118;
    ASSERT_TRUE(store(baseline, data));
    ASSERT_TRUE(readImageFileInfo(baseline, &b));
    EXPECT_NEAR(b.dpiX, 299.72, 0.001);
    // With unit 0 the densities, still 118 and 118, are only a ratio and must not be reported as
    // dpi.
    data[int(b.jfifOffset + 11)] = 0;
    ASSERT_TRUE(store(baseline, data));
    ASSERT_TRUE(readImageFileInfo(baseline, &b));
    EXPECT_FALSE(b.hasResolution());
}

TEST(ImageFileInfoTest, AJpegCopyGainsAResolutionAndKeepsItsPixels) {
    QTemporaryDir tmp;
    const QString withJfif = tmp.path() + QStringLiteral("/j.jpg");
    ASSERT_TRUE(write(withJfif, picture(80, 60), 96));
    ImageFileInfo info;
    ASSERT_TRUE(readImageFileInfo(withJfif, &info));
    // The same data without its JFIF segment.
    QByteArray data = bytes(withJfif);
    // The casts keep bytes above 127 from turning negative where char is signed. The length counts
    // its own two bytes but not the marker, hence the 2 added when removing.
    const int length = (uchar(data[int(info.jfifOffset + 2)]) << 8) | uchar(data[int(info.jfifOffset + 3)]);
    data.remove(int(info.jfifOffset), length + 2);
    const QString noJfif = tmp.path() + QStringLiteral("/n.jpg");
    ASSERT_TRUE(store(noJfif, data));
    ASSERT_TRUE(readImageFileInfo(noJfif, &info));
    ASSERT_EQ(info.jfifOffset, -1);

    for (const QString& source : {withJfif, noJfif}) {
        SCOPED_TRACE(source.toStdString());
        const QString out = tmp.path() + QStringLiteral("/out.jpg");
        // The second round writes over the first round's output. Different values across and down
        // would reveal swapped axes.
        ASSERT_TRUE(copyJpegWithResolution(source, out, 250, 260));
        ImageFileInfo copy;
        ASSERT_TRUE(readImageFileInfo(out, &copy));
        EXPECT_EQ(copy.dpiX, 250);
        EXPECT_EQ(copy.dpiY, 260);
        // QImage equality ignores resolution, so this compares size, format and pixels only.
        EXPECT_EQ(decode(out), decode(source));
        // An existing JFIF segment is changed in place, so the size stays. Otherwise a new one is
        // inserted: 2 bytes of marker and 16 of segment.
        EXPECT_EQ(bytes(out).size(), bytes(source).size() + (source == noJfif ? 18 : 0));
    }
    EXPECT_FALSE(copyJpegWithResolution(tmp.path() + QStringLiteral("/none.jpg"),
                                        tmp.path() + QStringLiteral("/x.jpg"), 300, 300));
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/x.jpg")));
}

TEST(ImageFileInfoTest, DecodingGivesGreyOrRgbWithTransparencyOverWhite) {
    QTemporaryDir tmp;
    QImage grey(10, 10, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage alpha(10, 10, QImage::Format_ARGB32);
    // Qt's transparent is black with zero alpha, so merely dropping the alpha channel would give
    // black instead of the white expected below.
    alpha.fill(Qt::transparent);
    const QString g = tmp.path() + QStringLiteral("/g.png"), a = tmp.path() + QStringLiteral("/a.png");
    ASSERT_TRUE(grey.save(g));
    ASSERT_TRUE(alpha.save(a));
    const QImage dg = decodeImageFile(g), da = decodeImageFile(a);
    EXPECT_EQ(dg.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(da.format(), QImage::Format_RGB888);
    EXPECT_EQ(da.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_TRUE(decodeImageFile(tmp.path() + QStringLiteral("/none.png")).isNull());
}

TEST(PlaceAsNewTest, AFileIsPutInPlaceOnlyUnderAFreeName) {
    QTemporaryDir tmp;
    const QString finished = tmp.path() + QStringLiteral("/.done");
    const QString target = tmp.path() + QStringLiteral("/t.txt");
    ASSERT_TRUE(store(finished, "new"));
    ASSERT_TRUE(store(target, "old"));
    // The result decides what happens to the finished file: it stays when the target exists, moves
    // when placed, and is removed on failure.
    EXPECT_EQ(placeAsNew(finished, target), PlaceResult::TargetExists);
    EXPECT_EQ(bytes(target), QByteArray("old"));
    EXPECT_EQ(bytes(finished), QByteArray("new"));  // kept for another name
    EXPECT_EQ(placeAsNew(finished, tmp.path() + QStringLiteral("/u.txt")), PlaceResult::Placed);
    EXPECT_EQ(bytes(tmp.path() + QStringLiteral("/u.txt")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(finished));

    // The successful placement moved the file away, so it is created again for the failing case.
    ASSERT_TRUE(store(finished, "new"));
    EXPECT_EQ(placeAsNew(finished, tmp.path() + QStringLiteral("/no/such/folder/v.txt")),
              PlaceResult::Failed);
    // After Failed there is nothing left to retry with, unlike after TargetExists.
    EXPECT_FALSE(QFile::exists(finished));
}

}  // namespace
