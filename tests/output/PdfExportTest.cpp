// The PDF export read back with poppler's tools: pages, page sizes from the resolution, JPEG
// data embedded as it is, the average width, and no file after a cancel or a failure.

#include "tests/output/ExportFixture.h"

#include "platform/ImageFileInfo.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

using namespace fs;
using namespace fs::test;

namespace {

// In points, 72 to the inch.
struct PdfPage {
    double width = 0, height = 0;
};

// With a page range pdfinfo prints a numbered size line for each page, in page order; without one
// it gives a single size. A line such as "Page 1 size: 72 x 96 pts" becomes {72, 96}.
std::vector<PdfPage> pageSizes(const QString& pdf) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                            QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    std::vector<PdfPage> pages;
    static const QRegularExpression re(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return pages;
}

// The rows of pdfimages -list: page, type, width, height, colour, encoding.
QStringList imageRows(const QString& pdf) {
    QStringList rows = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return rows.mid(2);  // two header lines
}

// Runs of blanks are collapsed first, so index counts the columns from 0: 3 is the width, 5 the
// colour, 8 the encoding. A row that is too short gives an empty string, which fails the
// comparison instead of stopping the program.
QStringList column(const QStringList& rows, int index) {
    QStringList c;
    for (const QString& r : rows)
        c << r.simplified().split(QLatin1Char(' ')).value(index);
    return c;
}

// The images as pdfimages writes them: "-j" gives JPEG data as it is in the file.
QStringList extract(const QString& pdf, const QString& folder, const QString& mode) {
    // pdfimages numbers its files with leading zeros, so sorting by name gives the order of the
    // images. Files already in the folder would be listed too: a second extraction into it needs
    // it emptied first.
    QDir().mkpath(folder);
    runTool(QStringLiteral("pdfimages"), {mode, pdf, folder + QStringLiteral("/img")});
    QStringList files;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
        files << folder + QLatin1Char('/') + f;
    return files;
}

class PdfExportTest : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        settings().m_strExportSetting_ExportType = QString::number(ExportType_Pdf);
        // The answer to the save question; a test that clears it cancels the export.
        chosenFile = target + QStringLiteral("/book.pdf");
    }
};

TEST_F(PdfExportTest, OnePagePerHalfSizedByItsResolutionWithTheJpegDataAsItIs) {
    addPage({.width = 300, .height = 400});
    addPage({.right = true, .spread = true, .width = 300, .height = 400});
    addPage({.width = 300, .height = 400, .dpi = 0});  // no resolution: DPIX x DPIY
    addPage({.checked = false, .width = 300, .height = 400});
    // Written over the page's own picture, so it has to follow addPage.
    ASSERT_TRUE(writePicture(leftOf(1), pagePicture(300, 400, 1, true), 300));  // a grey page
    settings().m_strDPIX = QStringLiteral("300");
    settings().m_strDPIY = QStringLiteral("300");

    EXPECT_EQ(exportJob().Export(false), JobOutcome::Success);
    ASSERT_EQ(folderEntries(target), QStringList{"book.pdf"});
    const QString pdf = target + QStringLiteral("/book.pdf");
    const std::vector<PdfPage> sizes = pageSizes(pdf);
    // One half, the two halves of the spread and one half more; the unchecked page adds none.
    ASSERT_EQ(sizes.size(), 4u);
    for (const PdfPage& p : sizes) {
        EXPECT_NEAR(p.width, 72, 0.01);   // 300 pixels at 300 dpi: one inch
        // 400 pixels at 300 dpi are 4/3 inch.
        EXPECT_NEAR(p.height, 96, 0.01);
    }
    const QStringList rows = imageRows(pdf);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(column(rows, 5), (QStringList{"gray", "rgb", "rgb", "rgb"}));
    EXPECT_EQ(column(rows, 8), (QStringList{"jpeg", "jpeg", "jpeg", "jpeg"}));
    const QStringList images = extract(pdf, tmp.path() + QStringLiteral("/x"), QStringLiteral("-j"));
    ASSERT_EQ(images.size(), 4);
    // The left half comes before the right one. Equal bytes show that the JPEG data was copied,
    // not decoded and encoded again; equal pixels alone would not.
    const std::vector<QString> sources = {leftOf(1), leftOf(2), rightOf(2), leftOf(3)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readAll(images[i]), readAll(sources[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(storedDirectory, pdf);
    // Progress counts halves, not pages: three checked pages give four steps.
    EXPECT_EQ(progress.back(), QStringLiteral("4/4"));
}

TEST_F(PdfExportTest, EveryPageTakesTheAverageWidthByItsScale) {
    // 2, 3 and 4 inches wide at 100 dpi: every page 3 inches (216 points) wide.
    addPage({.width = 200, .height = 300, .dpi = 100});
    addPage({.width = 300, .height = 400, .dpi = 100});
    addPage({.width = 400, .height = 500, .dpi = 100});
    const QStringList library = folderEntries(book.strProcessedDir) + folderEntries(book.strSourceDir);
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    // Nothing was written into the library on the way.
    EXPECT_EQ(folderEntries(book.strProcessedDir) + folderEntries(book.strSourceDir), library);
    std::vector<PdfPage> sizes = pageSizes(chosenFile);
    ASSERT_EQ(sizes.size(), 3u);
    // The heights follow each page's scale to 3 inches: 3 x 3/2 = 4.5 inches or 324 points, 4 x 1
    // = 4 inches or 288 points, 5 x 3/4 = 3.75 inches or 270 points.
    const double heights[] = {324, 288, 270};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(sizes[static_cast<std::size_t>(i)].width, 216, 0.01);
        EXPECT_NEAR(sizes[static_cast<std::size_t>(i)].height, heights[i], 0.01);
    }
    // The images keep their pixels: nothing was scaled or encoded again.
    EXPECT_EQ(column(imageRows(chosenFile), 3), (QStringList{"200", "300", "400"}));

    // One inch at 300 dpi and two at 400 dpi average to 1.5 inches.
    book.pages.clear();
    addPage({.width = 300, .height = 300, .dpi = 300});
    // Widths are averaged in inches, not pixels: (1 + 2) / 2 x 72 = 108 points, and the square
    // pictures stay square. The export below replaces the file of the first one.
    addPage({.width = 800, .height = 800, .dpi = 400});
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    sizes = pageSizes(chosenFile);
    ASSERT_EQ(sizes.size(), 2u);
    for (const PdfPage& p : sizes) {
        EXPECT_NEAR(p.width, 108, 0.01);
        EXPECT_NEAR(p.height, 108, 0.01);
    }
}

TEST_F(PdfExportTest, APageTakesItsHeightFromTheVerticalResolution) {
    // 300 x 400 pixels at 300 x 600 dpi: one inch wide, two thirds of an inch high; the same page
    // without a resolution of its own under the settings 300 x 600.
    addPage({.width = 300, .height = 400});
    const QString page = leftOf(1);
    ASSERT_TRUE(copyJpegWithResolution(page, page + QStringLiteral(".new"), 300, 600));
    // QFile::rename does not replace an existing file, so the old page has to go first.
    ASSERT_TRUE(QFile::remove(page));
    ASSERT_TRUE(QFile::rename(page + QStringLiteral(".new"), page));
    addPage({.width = 300, .height = 400, .dpi = 0});
    // These serve the page with dpi 0: 300 / 300 x 72 = 72 points wide and 400 / 600 x 72 = 48
    // high. Using 300 in both directions would make it 96 high.
    settings().m_strDPIX = QStringLiteral("300");
    settings().m_strDPIY = QStringLiteral("600");
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    const std::vector<PdfPage> sizes = pageSizes(chosenFile);
    ASSERT_EQ(sizes.size(), 2u);
    for (const PdfPage& p : sizes) {
        EXPECT_NEAR(p.width, 72, 0.01);
        EXPECT_NEAR(p.height, 48, 0.01);
    }
}

TEST_F(PdfExportTest, APageLargerThanAPdfPageIsKeptWithinItsLimit) {
    addPage({.width = 30000, .height = 150, .dpi = 72, .source = false});  // 30000 x 150 points
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    const std::vector<PdfPage> sizes = pageSizes(chosenFile);
    ASSERT_EQ(sizes.size(), 1u);
    // Both sides shrink by the same factor: 14400 / 30000 = 0.48, and 150 x 0.48 = 72 points.
    EXPECT_NEAR(sizes[0].width, 14400, 0.01);
    EXPECT_NEAR(sizes[0].height, 72, 0.01);
}

TEST_F(PdfExportTest, TheSourceSwitchWritesTheSourceDocumentWhateverSplitSays) {
    // A spread has two halves but one source picture, so the two pages give two images with the
    // split switch off and on.
    addPage({.right = true, .spread = true});
    addPage({});
    settings().m_strExportSetting_ImageType_SourceCheck = QStringLiteral("1");
    for (const char* split : {"0", "1"}) {
        settings().m_strExportSetting_SplitCheck = QString::fromLatin1(split);
        // Images left from the first round would be counted in the second.
        QDir(tmp.path() + QStringLiteral("/x")).removeRecursively();
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
        const QStringList images = extract(chosenFile, tmp.path() + QStringLiteral("/x"), QStringLiteral("-j"));
        ASSERT_EQ(images.size(), 2);
        EXPECT_EQ(readAll(images[0]), readAll(sourceOf(1)));
        EXPECT_EQ(readAll(images[1]), readAll(sourceOf(2)));
    }
}

TEST_F(PdfExportTest, AMissingSourceFileIsLeftOutWithoutNarrowingTheOthers) {
    addPage({.width = 150, .height = 400});
    addPage({.width = 150, .height = 400, .source = false});
    addPage({.width = 150, .height = 400});
    settings().m_strExportSetting_ImageType_SourceCheck = QStringLiteral("1");
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    const std::vector<PdfPage> sizes = pageSizes(chosenFile);
    // The missing source takes no part in the average: counted as zero width it would give (1 + 0
    // + 1) / 3 inch, 48 points in place of 72.
    ASSERT_EQ(sizes.size(), 2u);
    for (const PdfPage& p : sizes) {
        EXPECT_NEAR(p.width, 72, 0.01);  // the sources are 300 pixels wide at 300 dpi
        EXPECT_NEAR(p.height, 96, 0.01);
    }
}

TEST_F(PdfExportTest, PagesThatAreNoPlainJpegAreStoredWithoutLoss) {
    addPage({.ext = QStringLiteral(".png")});
    addPage({.ext = QStringLiteral(".bmp")});
    addPage({.ext = QStringLiteral(".tif")});
    // The pixels below match exactly even with a quality set.
    settings().m_strPDFQuality = QStringLiteral("6");
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(column(imageRows(chosenFile), 8), (QStringList{"image", "image", "image"}));
    const QStringList images = extract(chosenFile, tmp.path() + QStringLiteral("/x"), QStringLiteral("-png"));
    ASSERT_EQ(images.size(), 3);
    // QImage compares unequal when the formats differ, so both sides are brought to one format
    // before their pixels are compared.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QImage(images[i]).convertToFormat(QImage::Format_RGB32),
                  QImage(leftOf(i + 1)).convertToFormat(QImage::Format_RGB32));
}

TEST_F(PdfExportTest, TheSaveQuestionOffersATimeStampAndACancelWritesNothing) {
    addPage({});
    settings().m_strExportSetting_ExportDirectory = target + QStringLiteral("/older.pdf");
    // No chosen file stands for a cancelled save question.
    chosenFile.clear();
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Cancelled);
    ASSERT_EQ(saveRequests.size(), 1u);
    // The folder comes from the stored path of an earlier export, the file name does not.
    EXPECT_EQ(saveRequests[0].startPath, target + QStringLiteral("/2024-03-07-210507.pdf"));
    EXPECT_EQ(saveRequests[0].defaultSuffix, QStringLiteral("pdf"));
    // A PDF of pictures is offered as what it is: no text to search in it.
    EXPECT_EQ(saveRequests[0].filter, QStringLiteral("Pdf File (*.pdf)"));
    EXPECT_EQ(folderEntries(target), QStringList{});
    // A cancelled export stores no path, unlike a successful one.
    EXPECT_TRUE(storedDirectory.isEmpty());
    EXPECT_EQ(folderQuestions, 0);
}

TEST_F(PdfExportTest, ACancelHalfWayLeavesNoFileAtThePath) {
    for (int i = 0; i < 4; ++i)
        addPage({.right = true, .spread = true});
    cancelAfter = 3;
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Cancelled);
    // Four spreads make 8 halves, and the export stops at the third step. No message follows,
    // since a cancel is not reported as a failure.
    EXPECT_EQ(progress, (std::vector<QString>{"1/8", "2/8", "3/8"}));
    EXPECT_EQ(folderEntries(target), QStringList{});
    EXPECT_TRUE(asked.empty());
}

TEST_F(PdfExportTest, AChosenFileIsReplacedOnlyWhenItCanBeWritten) {
    addPage({});
    ASSERT_TRUE(writeAll(chosenFile, "older"));
    {
        // Lives for this block, so the path can be written again before the second export.
        ReadOnlyPath locked(chosenFile);
        ASSERT_TRUE(locked.ok());
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(asked[0].text, QStringLiteral("File is open"));
    // The refused export leaves the old contents as they were.
    EXPECT_EQ(readAll(chosenFile), QByteArray("older"));

    // The save question asked before the file was chosen: the document takes its place.
    EXPECT_EQ(exportJob().Export(true), JobOutcome::Success);
    EXPECT_EQ(pageSizes(chosenFile).size(), 1u);
    // No temporary file is left beside the new document.
    EXPECT_EQ(folderEntries(target), QStringList{"book.pdf"});
}

TEST_F(PdfExportTest, AFolderThatTakesNoFileGivesAMessageAndNoFile) {
    addPage({});
    {
        // Here the folder refuses new files, where the test above has an existing document that
        // cannot be written.
        ReadOnlyPath locked(target);
        ASSERT_TRUE(locked.ok());
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
    }
    EXPECT_EQ(folderEntries(target), QStringList{});
    expectOneFailureMessage(QStringLiteral("book.pdf"));
}

TEST_F(PdfExportTest, AWriteThatFailsLeavesNoFile) {
    addPage({.width = 600, .height = 600});
    addPage({.width = 600, .height = 600});
    {
        // The limit is the size of the first page's JPEG. That data goes into the PDF whole, so
        // the document's own structure already takes the file past the limit, and the export fails
        // while writing, not on opening. The limit ends with the block.
        FileSizeLimit limit(static_cast<rlim_t>(readAll(leftOf(1)).size()));
        EXPECT_EQ(exportJob().Export(true), JobOutcome::Failed);
    }
    // A half-written PDF must not stay behind, under the chosen name or another.
    EXPECT_EQ(folderEntries(target), QStringList{});
}

}  // namespace
