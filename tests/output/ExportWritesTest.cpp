// Exported image files when the disk fills within their last buffer: the export fails and
// leaves nothing in the folder, whatever the format.

#include "tests/output/ExportFixture.h"

#include "output/ExportNaming.h"
#include "tests/support/TestSupport.h"

#include <random>

using namespace fs;
using namespace fs::test;

namespace {

// A page picture that does not compress away.
QImage grainyPicture(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    std::mt19937 rng(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), 90));
    return img;
}

class ExportWritesTest : public ExportFixture {};

TEST_F(ExportWritesTest, AFullDiskWithinTheLastBufferFailsTheExportAndLeavesNoFile) {
    struct Case {
        int format;
        QString pageExt;  // the processed page's own format
        QString written;  // the file the export makes
    };
    const QString multi = QStringLiteral("ExportMultiTiff-[2024-03-07 21-05-07].tiff");
    const Case cases[] = {
        {ImageFormat_Jpg, ".png", numberedFileName("Image", 1, "jpg")},
        {ImageFormat_Jpg, ".jpg", numberedFileName("Image", 1, "jpg")},
        {ImageFormat_Png, ".png", numberedFileName("Image", 1, "png")},
        {ImageFormat_Bmp, ".jpg", numberedFileName("Image", 1, "bmp")},
        {ImageFormat_Tif, ".png", numberedFileName("Image", 1, "tif")},
        {ImageFormat_Raw, ".png", numberedFileName("Image", 1, "raw")},
        {ImageFormat_MultiTiff, ".png", multi},
    };
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString() + " from " + c.pageExt.toStdString());
        addPage({.ext = c.pageExt});
        ++page;
        // Only this page takes part, with a picture big enough to fill several buffers.
        for (PageSnapshot& p : book.pages)
            p.bChecked = false;
        book.pages.back().bChecked = true;
        ASSERT_TRUE(writePicture(leftOf(page), grainyPicture(260, 180), 300));
        settings().m_strExportSetting_Image = QString::number(c.format);
        const QString file = target + QLatin1Char('/') + c.written;
        EXPECT_EQ(faultsWhenTheLastBufferFails(file, QByteArray(),
                                               [&] { return exportJob().Export(false) == JobOutcome::Success; }),
                  QStringList{});
        EXPECT_EQ(folderEntries(target), QStringList{});
    }
}

}  // namespace
