// One multi-page TIFF: read back page by page with libtiff.

#include "tests/output/ExportFixture.h"

#include "output/TiffWriter.h"
#include "platform/TiffFile.h"

#include <QDir>
#include <QImageReader>

#include <tiffio.h>

using namespace fs;
using namespace fs::test;

namespace {

// TIFFGetField writes through untyped variadic pointers, so each field must have exactly the width
// libtiff uses for its tag. A tag missing from the file leaves its field unwritten, and the zero
// set here then shows up in the comparison.
struct TiffPage {
    std::uint32_t width = 0, height = 0;
    std::uint16_t samples = 0, compression = 0, unit = 0;
    float xres = 0, yres = 0;
    QImage pixels;  // RGB32
};

std::vector<TiffPage> readPages(const QString& path) {
    std::vector<TiffPage> pages;
    TiffFile tif(path, "r");
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty list goes back to the caller.
    EXPECT_TRUE(tif.isOpen()) << path.toStdString();
    if (!tif.isOpen())
        return pages;
    // Opening a TIFF for reading already selects its first directory, so the body runs before the
    // first step to the next one.
    do {
        TiffPage p;
        TIFF* t = tif.handle();
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
        TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &p.compression);
        TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &p.unit);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &p.xres);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &p.yres);
        // The conversion to size_t comes before the multiplication, which would otherwise be done
        // in 32 bits and could wrap for large pages.
        std::vector<std::uint32_t> rgba(std::size_t(p.width) * p.height);
        // The orientation asks for the top row first, to match QImage. If decoding fails, pixels
        // stays a null image, but the page is still added, so the page count remains right.
        if (TIFFReadRGBAImageOriented(t, p.width, p.height, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
            p.pixels = QImage(static_cast<int>(p.width), static_cast<int>(p.height), QImage::Format_RGB32);
            for (std::uint32_t y = 0; y < p.height; ++y)
                for (std::uint32_t x = 0; x < p.width; ++x) {
                    // libtiff packs these values with red in the lowest byte, unlike QImage's
                    // RGB32, so each pixel is taken apart and built again.
                    const std::uint32_t v = rgba[std::size_t(y) * p.width + x];
                    p.pixels.setPixel(static_cast<int>(x), static_cast<int>(y),
                                      qRgb(TIFFGetR(v), TIFFGetG(v), TIFFGetB(v)));
                }
        }
        pages.push_back(p);
    } while (TIFFReadDirectory(tif.handle()));
    return pages;
}

// Brings a page's own file into the form readPages returns: no automatic rotation, and RGB32,
// because images of different formats do not compare as equal.
QImage decoded(const QString& path) {
    QImageReader r(path);
    r.setAutoTransform(false);
    return r.read().convertToFormat(QImage::Format_RGB32);
}

class MultiTiffExportTest : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        settings().m_strExportSetting_Image = QString::number(ImageFormat_MultiTiff);
    }
    QString firstName() const { return QStringLiteral("ExportMultiTiff-[2024-03-07 21-05-07].tiff"); }
};

TEST_F(MultiTiffExportTest, EveryHalfIsOnePageWithItsPixelsAndTheResolutionSetting) {
    addPage({.width = 60, .height = 80});
    addPage({.right = true, .spread = true, .width = 70, .height = 90, .dpi = 200});
    addPage({.right = true, .spread = false});  // a right half is taken whatever the paper type
    addPage({.checked = false});
    // Pages 5 to 7 mix PNG and JPEG, with and without a resolution. With the unchecked page 4 left
    // out, six pages give 1 + 2 + 2 + 1 + 1 + 1 = 8 TIFF pages.
    addPage({.ext = QStringLiteral(".png"), .dpi = 0});
    addPage({.dpi = 0});
    addPage({.ext = QStringLiteral(".png")});
    // A grey page stays grey.
    ASSERT_TRUE(writePicture(leftOf(7), pagePicture(50, 50, 7, true), 300));
    settings().m_strDPIX = QStringLiteral("150");
    settings().m_strDPIY = QStringLiteral("160");

    EXPECT_EQ(exportJob().Export(false), JobOutcome::Success);
    ASSERT_EQ(folderEntries(target), QStringList{firstName()});
    const std::vector<TiffPage> pages = readPages(target + QLatin1Char('/') + firstName());
    const std::vector<QString> sources = {leftOf(1), leftOf(2), rightOf(2), leftOf(3),
                                          rightOf(3), leftOf(5), leftOf(6), leftOf(7)};
    ASSERT_EQ(pages.size(), sources.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage want = decoded(sources[i]);
        EXPECT_EQ(pages[i].width, static_cast<std::uint32_t>(want.width()));
        EXPECT_EQ(pages[i].height, static_cast<std::uint32_t>(want.height()));
        EXPECT_EQ(pages[i].compression, COMPRESSION_LZW);
        EXPECT_EQ(pages[i].unit, RESUNIT_INCH);
        // Whatever resolution the page's file has or lacks.
        EXPECT_FLOAT_EQ(pages[i].xres, 150);
        EXPECT_FLOAT_EQ(pages[i].yres, 160);
        // Index 7 is the grey page, stored with one sample per pixel; the others are colour with
        // three.
        EXPECT_EQ(pages[i].samples, i == 7 ? 1 : 3);
        EXPECT_EQ(pages[i].pixels, want);
    }
    // The progress total is the six checked pages, not the eight halves written.
    EXPECT_EQ(progress.back(), QStringLiteral("6/6"));
}

TEST_F(MultiTiffExportTest, ASecondExportInTheSameSecondTakesTheNextSecond) {
    addPage({});
    ASSERT_EQ(exportJob().Export(true), JobOutcome::Success);
    const QByteArray first = readAll(target + QLatin1Char('/') + firstName());
    // The added page makes the second export differ from the first: it must hold two pages under
    // the next free second, while the first file keeps its bytes.
    addPage({});
    ASSERT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(folderEntries(target),
              (QStringList{firstName(), QStringLiteral("ExportMultiTiff-[2024-03-07 21-05-08].tiff")}));
    EXPECT_EQ(readAll(target + QLatin1Char('/') + firstName()), first);
    EXPECT_EQ(readPages(target + QStringLiteral("/ExportMultiTiff-[2024-03-07 21-05-08].tiff")).size(), 2u);
}

TEST_F(MultiTiffExportTest, ABookWithoutProcessedFilesWritesNoFile) {
    addPage({.left = false});
    addPage({.left = false});
    // With no page to write the run fails, even though nothing went wrong with the disk, and no
    // empty TIFF is left behind.
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
    EXPECT_EQ(folderEntries(target), QStringList{});
    expectOneFailureMessage(QStringLiteral("Processed"));
}

TEST(TiffWriterTest, LongBooksGoIntoABigTiff) {
    // One page is 26 099 520 bytes. Sixty make about 1.6 GB, within the 4 GiB that the 32-bit
    // offsets of a classic TIFF can reach; six hundred make about 15.7 GB. The double keeps such
    // products from overflowing an int.
    const double a4Page = 2480.0 * 3508 * 3;  // colour at 300 dpi, before compression
    EXPECT_FALSE(CTiffWriter::NeedsBigTiff(60 * a4Page));
    EXPECT_TRUE(CTiffWriter::NeedsBigTiff(600 * a4Page));
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/big.tiff");
    // The second argument requests a BigTIFF directly, so the format can be checked with two tiny
    // pages.
    CTiffWriter w(path, true);
    ASSERT_TRUE(w.AddPage(pagePicture(40, 30, 1), 300, 300));
    ASSERT_TRUE(w.AddPage(pagePicture(40, 30, 2), 300, 300));
    // The file must be closed before it is read back, so that everything still buffered is on
    // disk.
    ASSERT_TRUE(w.Close());
    TiffFile read(path, "r");
    ASSERT_TRUE(read.isOpen());
    EXPECT_TRUE(TIFFIsBigTIFF(read.handle()));
    read.close();
    EXPECT_EQ(readPages(path).size(), 2u);
}

TEST(TiffWriterTest, AFailedPageEndsTheFileAsAFailure) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/t.tiff");
    CTiffWriter w(path);
    ASSERT_TRUE(w.IsOpen());
    EXPECT_TRUE(w.AddPage(pagePicture(40, 30, 1), 300, 300));
    {
        // Uncompressed, the page needs 400 x 300 x 3 = 360 000 bytes, far beyond this limit, so
        // writing it fails partway.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(w.AddPage(pagePicture(400, 300, 2), 300, 300));
    }
    // The limit is gone and this page is small, but the writer remembers the failure: it refuses
    // further pages and Close reports it. PageCount stays at 1, counting just the page that was
    // written completely.
    EXPECT_FALSE(w.AddPage(pagePicture(40, 30, 3), 300, 300));  // nothing more after a failure
    EXPECT_FALSE(w.Close());
    EXPECT_EQ(w.PageCount(), 1);
}

}  // namespace
