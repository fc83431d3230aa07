// The image writer: numbered files per format, byte copies, resolution, numbering around files
// already in the folder, and a target left as it was after a cancel or a failure.

#include "tests/output/ExportFixture.h"

#include "output/ExportNaming.h"
#include "platform/ImageFileInfo.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

using namespace fs;
using namespace fs::test;

namespace {

// Automatic rotation is off, so the pixels are compared as they are stored in the file and not as
// an orientation tag would turn them.
QImage readBack(const QString& path) {
    QImageReader r(path);
    r.setAutoTransform(false);
    return r.read();
}

class ImageExportTest : public ExportFixture {
protected:
    // Three single pages and two spreads: p1, p2 (spread), p3, p4 (spread), p5.
    void fiveMixedPages() {
        // Each spread has both halves, so these five pages give seven files: 1 + 2 + 1 + 2 + 1.
        addPage({});
        addPage({.right = true, .spread = true});
        addPage({});
        addPage({.right = true, .spread = true});
        addPage({});
    }
    // The colour index of each file the five pages give, in the order they are written.
    const std::vector<int> kMixedOrder = {1, 2, 102, 3, 4, 104, 5};
};

TEST_F(ImageExportTest, FilesAreNumberedInPageOrderPerFormatWithTheResolutionSetting) {
    struct Case {
        int image;  // the Image setting
        const char* ext;
    };
    // The settings 0 and 6 both write JPEG files under the same names.
    const Case cases[] = {{0, "jpg"}, {1, "png"}, {2, "bmp"}, {4, "tif"}, {6, "jpg"}};
    fiveMixedPages();
    // The pages' files say 300 dpi: the exported files say what the settings say.
    settings().m_strDPIX = QStringLiteral("250");
    // The two values differ, so a writer that swapped the axes or used one for both would be
    // noticed.
    settings().m_strDPIY = QStringLiteral("260");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The previous format's files have to go, or they would show up in the listing. The export
        // creates the folder again.
        QDir(target).removeRecursively();
        progress.clear();
        settings().m_strExportSetting_Image = QString::number(c.image);
        EXPECT_EQ(exportJob().Export(false), JobOutcome::Success);
        QStringList want;
        for (int i = 1; i <= 7; ++i)
            want << numberedFileName(QStringLiteral("Image"), i, QString::fromLatin1(c.ext));
        // Fatal, because the loop below opens the files by these names.
        ASSERT_EQ(folderEntries(target), want);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(want[i].toStdString());
            const QString file = target + QLatin1Char('/') + want[i];
            ImageFileInfo info;
            ASSERT_TRUE(readImageFileInfo(file, &info));
            EXPECT_NEAR(info.dpiX, 250, 0.01);
            EXPECT_NEAR(info.dpiY, 260, 0.01);
            // The order list marks a right half by adding 100 to the page number: 102 means
            // rightOf(2), while 4 means leftOf(4).
            const int index = kMixedOrder[static_cast<std::size_t>(i)];
            const QString page = index > 100 ? rightOf(index - 100) : leftOf(index);
            // The same pixels as the page's own file; a JPEG page goes out as it is, only the
            // resolution in its header changed.
            EXPECT_EQ(readBack(file).convertToFormat(QImage::Format_RGB32),
                      readBack(page).convertToFormat(QImage::Format_RGB32));
            if (QString::fromLatin1(c.ext) == QLatin1String("jpg")) {
                const QByteArray in = readAll(page), out = readAll(file);
                ImageFileInfo pageInfo;
                ASSERT_TRUE(readImageFileInfo(page, &pageInfo));
                ASSERT_GE(pageInfo.jfifOffset, 0);
                // In a JFIF header the marker, length, identifier and version take 2 + 2 + 5 + 2 =
                // 11 bytes. The next five hold the density unit and the two densities of two bytes
                // each. Only those five may differ, so everything before and after them is
                // compared byte for byte.
                const int at = static_cast<int>(pageInfo.jfifOffset) + 11;
                EXPECT_EQ(out.size(), in.size());
                EXPECT_EQ(out.left(at), in.left(at));
                EXPECT_EQ(out.mid(at + 5), in.mid(at + 5));
            }
        }
        // Progress counts pages, not files: five steps for seven files.
        EXPECT_EQ(progress, (std::vector<QString>{"1/5", "2/5", "3/5", "4/5", "5/5"}));
    }
    EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Success"));
}

TEST_F(ImageExportTest, RawFilesAreByteCopiesWhateverTheSwitchesSay) {
    fiveMixedPages();
    // The sixth page is a PNG spread among JPEG pages. A raw copy does not depend on the format,
    // so it adds two files with the same extension and the total is 7 + 2 = 9.
    addPage({.right = true, .spread = true, .ext = QStringLiteral(".png")});
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Raw);
    // The source and split switches choose folders, not files: the files stay the same.
    for (const char* source : {"0", "1"}) {
        for (const char* split : {"0", "1"}) {
            SCOPED_TRACE(std::string(source) + split);
            QDir(target).removeRecursively();
            settings().m_strExportSetting_ImageType_SourceCheck = QString::fromLatin1(source);
            settings().m_strExportSetting_SplitCheck = QString::fromLatin1(split);
            EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
            const QStringList files = folderEntries(target);
            ASSERT_EQ(files.size(), 9);
            // The left half comes before the right half of the same page, and pages keep their
            // order in the book.
            const std::vector<QString> sources = {leftOf(1), leftOf(2), rightOf(2), leftOf(3), leftOf(4),
                                                  rightOf(4), leftOf(5), leftOf(6), rightOf(6)};
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(files[i], numberedFileName(QStringLiteral("Image"), i + 1, QStringLiteral("raw")));
                EXPECT_EQ(readAll(target + QLatin1Char('/') + files[i]), readAll(sources[static_cast<std::size_t>(i)]));
            }
        }
    }
}

TEST_F(ImageExportTest, PagesWithoutResolutionGetTheSettingsAndKeepTheirPixels) {
    // A dpi of 0 makes page files without a resolution, one JPEG and one PNG. The values in the
    // exported files can therefore only come from the settings.
    addPage({.dpi = 0});
    addPage({.ext = QStringLiteral(".png"), .dpi = 0});
    settings().m_strDPIX = QStringLiteral("250");
    settings().m_strDPIY = QStringLiteral("260");
    for (const int format : {ImageFormat_Jpg, ImageFormat_Png, ImageFormat_Tif}) {
        SCOPED_TRACE(format);
        QDir(target).removeRecursively();
        settings().m_strExportSetting_Image = QString::number(format);
        ASSERT_EQ(exportJob().Export(true), JobOutcome::Success);
        const QStringList files = folderEntries(target);
        ASSERT_EQ(files.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString file = target + QLatin1Char('/') + files[i];
            ImageFileInfo info;
            ASSERT_TRUE(readImageFileInfo(file, &info));
            EXPECT_NEAR(info.dpiX, 250, 0.5);
            EXPECT_NEAR(info.dpiY, 260, 0.5);
        }
        // Only the first file is compared with its page. The second page is a PNG that has to be
        // encoded as JPEG, which changes pixels.
        if (format == ImageFormat_Jpg) {
            // The JPEG page is the same picture with a resolution added to its header.
            EXPECT_EQ(readBack(target + QStringLiteral("/Image0001.jpg")), readBack(leftOf(1)));
            const QByteArray in = readAll(leftOf(1)), out = readAll(target + QStringLiteral("/Image0001.jpg"));
            // Equal sizes show that the resolution goes into bytes the header already has, with
            // nothing inserted.
            EXPECT_EQ(in.size(), out.size());
        }
    }
}

TEST_F(ImageExportTest, HalvesFollowThePaperTypeAndMissingFilesTakeNoNumber) {
    // The paper type decides, not the presence of a file: a single page exports its left file even
    // though a right one exists.
    addPage({.right = true, .spread = false});  // a right file, but a single page
    addPage({.left = false, .right = true, .spread = true});  // spread without its left half
    // A page with no processed file is skipped without failing the run or leaving a gap, so page 4
    // gets number 3.
    addPage({.left = false});  // no processed file at all
    addPage({});
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Raw);
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    const QStringList files = folderEntries(target);
    ASSERT_EQ(files, (QStringList{"Image0001.raw", "Image0002.raw", "Image0003.raw"}));
    EXPECT_EQ(readAll(target + "/Image0001.raw"), readAll(leftOf(1)));
    EXPECT_EQ(readAll(target + "/Image0002.raw"), readAll(rightOf(2)));
    EXPECT_EQ(readAll(target + "/Image0003.raw"), readAll(leftOf(4)));
}

TEST_F(ImageExportTest, OnlyCheckedPagesUnlessAllAreAsked) {
    addPage({.checked = false});
    addPage({});
    addPage({.checked = false});
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Raw);
    EXPECT_EQ(exportJob().Export(false), JobOutcome::Success);
    EXPECT_EQ(folderEntries(target), QStringList{"Image0001.raw"});
    EXPECT_EQ(readAll(target + "/Image0001.raw"), readAll(leftOf(2)));
    // The total counts only the pages that take part, so one checked page out of three gives
    // "1/1".
    EXPECT_EQ(progress, (std::vector<QString>{"1/1"}));
}

TEST_F(ImageExportTest, FilesAlreadyInTheFolderAreNeverReplaced) {
    addPage({});
    addPage({});
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Raw);
    ASSERT_TRUE(writeAll(target + "/Image0001.raw", "mine"));
    // Any entry of that name blocks the number, even a folder. With 1 and 3 taken, page 1 becomes
    // Image0002 and page 2 becomes Image0004.
    ASSERT_TRUE(QDir().mkpath(target + "/Image0003.raw"));  // a folder of that name, too
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(folderEntries(target), (QStringList{"Image0001.raw", "Image0002.raw", "Image0003.raw",
                                                  "Image0004.raw"}));
    EXPECT_EQ(readAll(target + "/Image0001.raw"), QByteArray("mine"));
    EXPECT_EQ(readAll(target + "/Image0002.raw"), readAll(leftOf(1)));
    EXPECT_EQ(readAll(target + "/Image0004.raw"), readAll(leftOf(2)));
}

// The prefix is reduced to a plain piece of a file name. Separators are dropped, so "a/b\c" gives
// "abc", and "../../x" keeps just "x". When nothing is left, as with ".." or an empty prefix, the
// default "Image" is used.
TEST_F(ImageExportTest, ThePrefixCannotLeadOutOfTheFolder) {
    addPage({});
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Raw);
    const struct {
        const char* prefix;
        const char* file;
    } cases[] = {{"../../x", "x0001.raw"}, {"..", "Image0001.raw"}, {"a/b\\c", "abc0001.raw"},
                 {"Scan", "Scan0001.raw"}, {"", "Image0001.raw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        settings().m_strImageNamePrefix = QString::fromLatin1(c.prefix);
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
        EXPECT_EQ(folderEntries(target), QStringList{QString::fromLatin1(c.file)});
        // The parent folder must still hold just its two known entries, so no file was placed
        // beside the target.
        EXPECT_EQ(folderEntries(tmp.path()), (QStringList{"lib", "out"}));
    }
}

TEST_F(ImageExportTest, ACancelHalfWayLeavesNothingInTheFolder) {
    for (int i = 0; i < 5; ++i)
        addPage({.right = true, .spread = true});
    for (const int format : {ImageFormat_Jpg, ImageFormat_Png, ImageFormat_MultiTiff}) {
        SCOPED_TRACE(format);
        settings().m_strExportSetting_Image = QString::number(format);
        progress.clear();
        asked.clear();
        // The same job object serves each format, and the cancel flag stays set after a cancelled
        // run. Without the reset the next run would not start from a fresh state.
        job.m_bCancel.store(false);
        cancelAfter = 2;
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Cancelled);
        // The cancel takes effect after the second of five pages, when work has already been done.
        // The empty folder below shows that files finished before the cancel are removed as well.
        EXPECT_EQ(progress, (std::vector<QString>{"1/5", "2/5"}));
        EXPECT_EQ(folderEntries(target), QStringList{});
        EXPECT_EQ(CWaitJob::GetStatusText(), QStringLiteral("Cancel"));
        EXPECT_TRUE(asked.empty());  // neither an error nor the offer to open the folder
    }
}

TEST_F(ImageExportTest, AFolderThatTakesNoFileGivesAMessageAndNoFile) {
    addPage({});
    addPage({});
    for (const int format : {ImageFormat_Jpg, ImageFormat_Bmp, ImageFormat_Raw, ImageFormat_MultiTiff}) {
        SCOPED_TRACE(format);
        settings().m_strExportSetting_Image = QString::number(format);
        asked.clear();
        {
            // The lock lasts only for this block, so the folder is writable again before it is
            // listed and before the next format is tried.
            ReadOnlyPath locked(target);
            ASSERT_TRUE(locked.ok());
            EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
        }
        EXPECT_EQ(folderEntries(target), QStringList{});
        // The message has to name the folder, written with the platform's separators.
        expectOneFailureMessage(QDir::toNativeSeparators(target));
    }
}

TEST_F(ImageExportTest, AWriteThatFailsHalfWayTakesBackWhatWasWritten) {
    // Without row padding, 400 x 400 pixels at 3 bytes each make 480 000 bytes, well above the
    // limit set below.
    addPage({.width = 400, .height = 400});
    addPage({.width = 400, .height = 400});
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Bmp);
    {
        // A file can grow to 300 000 bytes: the first page (480 000 bytes as BMP) does not fit.
        FileSizeLimit limit(300000);
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
    }
    EXPECT_EQ(folderEntries(target), QStringList{});
}

// A file that loses its last byte (the disk full as the file is closed) is a failure, not a
// cut picture under the export's name.
TEST_F(ImageExportTest, AFileCutAtItsEndIsAFailure) {
    addPage({.width = 300, .height = 200});
    for (const int format : {ImageFormat_Png, ImageFormat_Bmp, ImageFormat_Jpg}) {
        SCOPED_TRACE(format);
        settings().m_strExportSetting_Image = QString::number(format);
        QDir(target).removeRecursively();
        // A first run without a limit finds the exact size of the complete file. The second run
        // must produce the same bytes for the limit to hit precisely its last one.
        ASSERT_EQ(exportJob().Export(true), JobOutcome::Success);
        const QStringList whole = folderEntries(target);
        ASSERT_EQ(whole.size(), 1);
        const qint64 size = QFileInfo(target + QLatin1Char('/') + whole[0]).size();
        // The complete file is removed, so anything found after the limited run would have been
        // left by that run.
        QDir(target).removeRecursively();
        asked.clear();
        {
            // One byte less than needed: a file of 1000 bytes would get a limit of 999. Earlier
            // writes can succeed, so the failure may appear only when buffered data is flushed or
            // the file is closed, and that result must be checked too.
            FileSizeLimit limit(static_cast<rlim_t>(size - 1));
            EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
        }
        EXPECT_EQ(folderEntries(target), QStringList{});
    }
}

TEST_F(ImageExportTest, APageThatCannotBeReadStopsTheExportAndIsNamed) {
    addPage({});
    addPage({});
    // The second page's file exists but cannot be decoded. PNG output needs decoding, while a raw
    // export would just copy these bytes.
    ASSERT_TRUE(writeAll(leftOf(2), "not a picture"));
    settings().m_strExportSetting_Image = QString::number(ImageFormat_Png);
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
    // Page 1 was readable, yet its file is taken back too: the export delivers the whole set or
    // nothing.
    EXPECT_EQ(folderEntries(target), QStringList{});
    expectOneFailureMessage(QFileInfo(leftOf(2)).fileName());
}

}  // namespace
