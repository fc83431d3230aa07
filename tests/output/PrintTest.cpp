// Printing: where the picture goes on the sheet (paper sizes, alignment, scale), the print
// dialog's choices and preview, and the sheets written through a printer set up for a PDF file,
// read back with the poppler tools (page size, embedded image, where the ink is). Last, one
// sheet printed by the dialog on a real print queue: a private print server with a PDF printer.

#include "config/LanguageTexts.h"
#include "output/Dlg_Print.h"
#include "output/PrintJob.h"
#include "output/PrintLayout.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include "ui/SkinGeometry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMarginsF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

using namespace fs::print;

namespace {

// ---- placement --------------------------------------------------------------------------------

TEST(PrintLayout, PaperSizesInMillimetresAndPrinterPixels) {
    struct Case {
        int index;
        bool landscape;
        QSize mm;
    };
    const Case cases[] = {
        {0, false, {297, 420}}, {1, false, {210, 297}}, {1, true, {297, 210}}, {2, false, {148, 210}},
        {3, false, {353, 500}}, {4, false, {250, 353}}, {5, true, {250, 176}}, {6, false, {0, 0}},
        {-1, false, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paperSizeMm(c.index, c.landscape), c.mm) << c.index << " " << c.landscape;
    // 210 and 297 mm at 600 x 10 / 254 pixels per mm, cut to whole pixels.
    EXPECT_EQ(paperSizePixels({210, 297}, 600, 600), QSize(4960, 7015));
    EXPECT_EQ(paperSizePixels({297, 210}, 300, 600), QSize(3507, 4960));
    EXPECT_EQ(paperSizePixels({0, 0}, 600, 600), QSize(0, 0));
    // The list's paper indexes give Qt's page sizes of the same millimetres.
    for (const PaperEntry& e : paperList()) {
        const QSizeF qt = pageSizeOf(e.index).size(QPageSize::Millimeter);
        EXPECT_NEAR(qt.width(), paperSizeMm(e.index, false).width(), 0.6) << e.text;
        EXPECT_NEAR(qt.height(), paperSizeMm(e.index, false).height(), 0.6) << e.text;
    }
}

TEST(PrintLayout, PlacesThePictureByScaleAndAlignment) {
    // A sheet of 1000 x 2000 printer pixels in a 500 x 1000 target: half a target pixel each.
    const QRect target(0, 0, 500, 1000);
    const QSize paper(1000, 2000);
    struct Case {
        const char* name;
        QSize image;
        int h, v, scale;
        QRect dest;
        QRect source;
    };
    const Case cases[] = {
        // Natural size: one image pixel per printer pixel, centred, then moved to the edges.
        {"natural centred", {200, 100}, kHCenter, kVCenter, kNaturalSize, {200, 475, 100, 50}, {0, 0, 200, 100}},
        {"natural left top", {200, 100}, kLeft, kTop, kNaturalSize, {0, 0, 100, 50}, {0, 0, 200, 100}},
        {"natural right bottom", {200, 100}, kRight, kBottom, kNaturalSize, {400, 950, 100, 50}, {0, 0, 200, 100}},
        // Larger than the paper across: cut to its top-left part of the paper's width.
        {"natural cut", {3000, 100}, kHCenter, kVCenter, kNaturalSize, {0, 475, 500, 50}, {0, 0, 1000, 100}},
        // Fit keeps the proportions; left moves it without changing its size.
        {"fit", {400, 400}, kHCenter, kVCenter, kFit, {0, 250, 500, 500}, {0, 0, 400, 400}},
        {"fit left bottom", {100, 400}, kLeft, kBottom, kFit, {0, 0, 250, 1000}, {0, 0, 100, 400}},
        {"fit top", {400, 400}, kHCenter, kTop, kFit, {0, 0, 500, 500}, {0, 0, 400, 400}},
        // Fill covers the whole sheet whatever the proportions.
        {"fill", {400, 100}, kRight, kTop, kFill, {0, 0, 500, 1000}, {0, 0, 400, 100}},
    };
    for (const Case& c : cases) {
        const Placement p = placeOnSheet(c.image, target, paper, c.h, c.v, c.scale);
        EXPECT_EQ(p.sheet, target) << c.name;
        EXPECT_EQ(p.dest, c.dest) << c.name;
        EXPECT_EQ(p.source, c.source) << c.name;
        EXPECT_DOUBLE_EQ(p.scale, 0.5) << c.name;
    }
    // No paper (no printer) or no picture: nothing is placed.
    EXPECT_TRUE(placeOnSheet({100, 100}, target, {0, 0}, kHCenter, kVCenter, kFit).dest.isEmpty());
    EXPECT_TRUE(placeOnSheet({0, 0}, target, paper, kHCenter, kVCenter, kFit).dest.isEmpty());
}

// ---- PDF sheets -------------------------------------------------------------------------------

QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages' sizes in points, from the media boxes.
std::vector<QSizeF> printedPageSizes(const QString& pdf) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("99"), pdf});
    std::vector<QSizeF> sizes;
    static const QRegularExpression re(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

struct EmbeddedImage {
    int width = 0, height = 0, ppiX = 0, ppiY = 0;
};

std::vector<EmbeddedImage> embeddedImages(const QString& pdf) {
    const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<EmbeddedImage> images;
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if (f.size() < 14 || f[2] != QStringLiteral("image"))
            continue;
        images.push_back({f[3].toInt(), f[4].toInt(), f[12].toInt(), f[13].toInt()});
    }
    return images;
}

// A page (from 1) drawn at 72 dpi: one pixel per point.
QImage renderPage(const QString& pdf, const QString& dir, int page) {
    const QString base = dir + QStringLiteral("/render");
    const QString n = QString::number(page);
    QFile::remove(base + QStringLiteral(".png"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                         QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

QImage renderFirstPage(const QString& pdf, const QString& dir) { return renderPage(pdf, dir, 1); }

// Where the page is not white.
QRect inkBox(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool havePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

class PrintPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!havePoppler())
            GTEST_SKIP() << "poppler-utils are not installed";
        ASSERT_TRUE(tmp.isValid());
    }
    QString path(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }
    QString pdfPrinter(QPrinter& printer, const QString& name) const {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(name));
        return path(name);
    }
    static QImage solid(int w, int h, QColor c = QColor(200, 0, 0)) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }
    QTemporaryDir tmp;
};

constexpr double kPtPerMm = 72.0 / 25.4;

TEST_F(PrintPdfTest, OneSheetHasThePictureWherePlacementAndScaleSay) {
    struct Case {
        const char* name;
        SheetSettings settings;
        QSize image;
        QSizeF pagePt;
        QRectF inkPt;  // where the picture must be, in points from the top left
    };
    const double a4w = 210 * kPtPerMm, a4h = 297 * kPtPerMm;
    const Case cases[] = {
        // 2400 x 1200 at 1200 dpi, natural size: 2 x 1 inch in the bottom-right corner.
        {"natural right bottom", {1, false, kRight, kBottom, kNaturalSize}, {2400, 1200}, {a4w, a4h},
         QRectF(a4w - 144, a4h - 72, 144, 72)},
        // Fit on landscape A4, at the left: a square as high as the sheet.
        {"fit left landscape", {1, true, kLeft, kVCenter, kFit}, {300, 300}, {a4h, a4w},
         QRectF(0, 0, a4w, a4w)},
        // Fill on A5: the whole sheet.
        {"fill A5", {2, false, kHCenter, kVCenter, kFill}, {300, 100}, {148 * kPtPerMm, 210 * kPtPerMm},
         QRectF(0, 0, 148 * kPtPerMm, 210 * kPtPerMm)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        const QString pdf = pdfPrinter(printer, QString::fromUtf8(c.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(printImageOnSheet(printer, solid(c.image.width(), c.image.height()), c.settings));
        const auto sizes = printedPageSizes(pdf);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NEAR(sizes[0].width(), c.pagePt.width(), 0.5);
        EXPECT_NEAR(sizes[0].height(), c.pagePt.height(), 0.5);
        const auto images = embeddedImages(pdf);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, c.image.width());
        EXPECT_EQ(images[0].height, c.image.height());
        if (c.settings.scaleMode == kNaturalSize) {
            EXPECT_NEAR(images[0].ppiX, printer.resolution(), 2);
            EXPECT_NEAR(images[0].ppiY, printer.resolution(), 2);
        }
        const QRect ink = inkBox(renderFirstPage(pdf, tmp.path()));
        EXPECT_NEAR(ink.left(), c.inkPt.left(), 1.5);
        EXPECT_NEAR(ink.top(), c.inkPt.top(), 1.5);
        EXPECT_NEAR(ink.right() + 1, c.inkPt.right(), 1.5);
        EXPECT_NEAR(ink.bottom() + 1, c.inkPt.bottom(), 1.5);
    }
}

TEST_F(PrintPdfTest, NothingIsPrintedWithoutAPicture) {
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = pdfPrinter(printer, QStringLiteral("none.pdf"));
    EXPECT_FALSE(printImageOnSheet(printer, QImage(), SheetSettings{}));
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(PrintLayout, ThePrintableAreaLeavesThePrintersOwnEdges) {
    struct Case {
        const char* name;
        QMarginsF mm;
        int dpiX, dpiY;
        QRect area;
    };
    const QRect paper(0, 0, 1000, 2000);
    const Case cases[] = {
        {"no edges (a PDF file)", {0, 0, 0, 0}, 600, 600, paper},
        // 25.4 mm is 100 pixels at 100 dpi, 12.7 mm at 200 dpi.
        {"edges of their own", {25.4, 12.7, 0, 50.8}, 100, 200, QRect(100, 100, 900, 1500)},
        // Part of a pixel is a whole one: no ink on the edge.
        {"a part of a pixel", {0.1, 0.1, 0.1, 0.1}, 600, 600, QRect(3, 3, 994, 1994)},
        {"edges that leave nothing", {300, 0, 300, 0}, 100, 100, paper},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableArea(paper, c.mm, c.dpiX, c.dpiY), c.area) << c.name;
}

TEST_F(PrintPdfTest, BatchPrintFitsEachExistingFileOnAnA4SheetOfItsOwn) {
    // Pictures are fitted into the sheet, proportions kept, centred, whatever their size: as
    // many printer pixels as a camera's page has would otherwise come out a few centimetres wide.
    const double a4w = 210 * kPtPerMm, a4h = 297 * kPtPerMm;
    struct Case {
        const char* file;
        QSize size;
        QRectF inkPt;  // where the picture must be, in points from the top left
    };
    const Case cases[] = {
        {"small.png", {1200, 600}, QRectF(0, (a4h - a4w / 2) / 2, a4w, a4w / 2)},
        {"large.png", {12000, 600}, QRectF(0, (a4h - a4w / 20) / 2, a4w, a4w / 20)},
        {"tall.png", {900, 2700}, QRectF((a4w - a4h / 3) / 2, 0, a4h / 3, a4h)},
    };
    QStringList files;
    for (const Case& c : cases) {
        ASSERT_TRUE(solid(c.size.width(), c.size.height(), QColor(0, 0, 150)).save(path(QString::fromLatin1(c.file))));
        files << path(QString::fromLatin1(c.file));
    }
    files.insert(1, path(QStringLiteral("missing.png")));
    QPrinter printer(QPrinter::HighResolution);
    // The job's own paper: whatever the printer was set to, the sheets are A4 portrait.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString pdf = pdfPrinter(printer, QStringLiteral("batch.pdf"));
    EXPECT_EQ(printFilesOnA4(printer, files), 3);
    const auto sizes = printedPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    for (const QSizeF& s : sizes) {
        EXPECT_NEAR(s.width(), a4w, 0.5);
        EXPECT_NEAR(s.height(), a4h, 0.5);
    }
    const auto images = embeddedImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        EXPECT_EQ(images[i].width, c.size.width());
        EXPECT_EQ(images[i].height, c.size.height());
        const QRect ink = inkBox(renderPage(pdf, tmp.path(), static_cast<int>(i) + 1));
        EXPECT_NEAR(ink.left(), c.inkPt.left(), 1.5);
        EXPECT_NEAR(ink.top(), c.inkPt.top(), 1.5);
        EXPECT_NEAR(ink.right() + 1, c.inkPt.right(), 1.5);
        EXPECT_NEAR(ink.bottom() + 1, c.inkPt.bottom(), 1.5);
    }
}

// ---- the dialog -------------------------------------------------------------------------------

class PrintDialogTest : public PrintPdfTest {
protected:
    void SetUp() override {
        PrintPdfTest::SetUp();
        if (IsSkipped())
            return;
        saved = fs::CPaths::instance();
        fs::CPaths::setInstance(fs::CPaths(tmp.path(), fs::test::resourceDir()));
        texts.Load(fs::test::resourceDir() + QStringLiteral("/Language/English.xml"));
        ASSERT_FALSE(texts.m_strSetting_BatchProcess_Crop.isEmpty()) << "no language file";
        // A wide red picture.
        ASSERT_TRUE(solid(800, 200).save(path(QStringLiteral("page.png"))));
    }
    void TearDown() override {
        if (!IsSkipped())
            fs::CPaths::setInstance(saved);
    }
    std::unique_ptr<CDlg_Print> open(const QStringList& printers) {
        auto dlg = std::make_unique<CDlg_Print>(texts);
        dlg->m_listPrinters = [printers] { return printers; };
        dlg->m_strImagePath = path(QStringLiteral("page.png"));
        dlg->OnInitDialog();
        return dlg;
    }
    // The preview's pixel at a fraction of the sheet.
    static QRgb sheetPixel(const CDlg_Print& dlg, double fx, double fy) {
        QRect sheet;
        const QSize paper = dlg.GetPaperSizePixels();
        ::FitRect(dlg.GetPreviewRect(), paper.width(), paper.height(), sheet);
        return dlg.m_memDC.Bitmap().pixel(sheet.left() + static_cast<int>(fx * sheet.width()),
                                          sheet.top() + static_cast<int>(fy * sheet.height()));
    }
    fs::CPaths saved;
    CLanguageTexts texts;
};

TEST_F(PrintDialogTest, OpensWithA4PortraitCentredFitAndAPdfEntryWhenNoPrinterIsInstalled) {
    auto dlg = open({});
    ASSERT_EQ(dlg->m_cbPrinter.count(), 1);
    EXPECT_TRUE(dlg->PdfSelected());
    EXPECT_FALSE(dlg->m_stNoPrinter.m_strLabel.isEmpty());
    EXPECT_EQ(dlg->m_cbPaper.count(), 5);
    EXPECT_EQ(dlg->m_cbPaper.currentText(), QStringLiteral("A4 (210mm×297mm)"));
    EXPECT_TRUE(dlg->m_radPortrait.GetCheck());
    EXPECT_FALSE(dlg->m_radLandscape.GetCheck());
    EXPECT_EQ(dlg->m_cbLayoutH.currentText(), texts.m_strPrintSetting_PrintSetting_LayoutH_Center);
    EXPECT_EQ(dlg->m_cbLayoutV.currentText(), texts.m_strPrintSetting_PrintSetting_LayoutV_Center);
    EXPECT_EQ(dlg->m_cbScale.currentText(), texts.m_strPrintSetting_PrintSetting_PrintFitable);
    EXPECT_EQ(dlg->GetPaperSizeMm(), QSize(210, 297));
    // The PDF writer's resolution gives the paper in pixels.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    EXPECT_EQ(dlg->GetPaperSizePixels(), paperSizePixels({210, 297}, pdf.resolution(), pdf.resolution()));

    // Installed printers come first, the PDF file last.
    auto two = open({QStringLiteral("Office"), QStringLiteral("Lab")});
    ASSERT_EQ(two->m_cbPrinter.count(), 3);
    EXPECT_EQ(two->m_cbPrinter.itemText(0), QStringLiteral("Office"));
    EXPECT_FALSE(two->PdfSelected());
    EXPECT_TRUE(two->m_stNoPrinter.m_strLabel.isEmpty());
}

TEST_F(PrintDialogTest, ThePreviewFollowsOrientationPlacementAndScale) {
    auto dlg = open({});
    const QRgb red = qRgb(200, 0, 0), white = qRgb(255, 255, 255);
    // Fit, centred: a wide band across the middle of the portrait sheet, white above it.
    EXPECT_EQ(sheetPixel(*dlg, 0.5, 0.5), red);
    EXPECT_EQ(sheetPixel(*dlg, 0.5, 0.1), white);
    // At the top.
    dlg->m_cbLayoutV.setCurrentIndex(0);
    EXPECT_EQ(sheetPixel(*dlg, 0.5, 0.05), red);
    EXPECT_EQ(sheetPixel(*dlg, 0.5, 0.5), white);
    // Fill: the whole sheet.
    dlg->m_cbScale.setCurrentIndex(2);
    EXPECT_EQ(sheetPixel(*dlg, 0.1, 0.9), red);
    // Landscape swaps the paper and the preview's sheet.
    dlg->m_radLandscape.click();
    EXPECT_TRUE(dlg->m_radLandscape.GetCheck());
    EXPECT_FALSE(dlg->m_radPortrait.GetCheck());
    EXPECT_EQ(dlg->GetPaperSizeMm(), QSize(297, 210));
    QRect sheet;
    const QSize paper = dlg->GetPaperSizePixels();
    ::FitRect(dlg->GetPreviewRect(), paper.width(), paper.height(), sheet);
    EXPECT_GT(sheet.width(), sheet.height());
    // Natural size: 800 pixels at the PDF writer's resolution is a sliver of the sheet.
    dlg->m_cbScale.setCurrentIndex(0);
    dlg->m_cbLayoutH.setCurrentIndex(0);
    EXPECT_EQ(sheetPixel(*dlg, 0.01, 0.01), red);
    EXPECT_EQ(sheetPixel(*dlg, 0.5, 0.01), white);
}

TEST_F(PrintDialogTest, ConfirmPrintsTheChosenSheetIntoThePdfFileOrStaysOpenWithoutOne) {
    auto dlg = open({});
    dlg->m_radLandscape.click();
    dlg->m_cbPaper.setCurrentIndex(dlg->m_cbPaper.findData(2));  // A5
    dlg->m_cbScale.setCurrentIndex(2);
    // The operator cancels the file choice: nothing written, the dialog goes on.
    dlg->m_choosePdfFile = [] { return QString(); };
    dlg->setResult(-1);
    dlg->OnBnClickedConfirm();
    EXPECT_EQ(dlg->result(), -1);
    const QString pdf = path(QStringLiteral("sheet.pdf"));
    dlg->m_choosePdfFile = [pdf] { return pdf; };
    dlg->OnBnClickedConfirm();
    EXPECT_EQ(dlg->result(), fs::IDOK);
    const auto sizes = printedPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width(), 210 * kPtPerMm, 0.5);
    EXPECT_NEAR(sizes[0].height(), 148 * kPtPerMm, 0.5);
    const QRect ink = inkBox(renderFirstPage(pdf, tmp.path()));
    EXPECT_NEAR(ink.width(), 210 * kPtPerMm, 1.5);
    EXPECT_NEAR(ink.height(), 148 * kPtPerMm, 1.5);
}

// ---- a real print queue ----------------------------------------------------------------------

// The private print server of tests/output/cups-server.sh, stopped when this goes away.
class CupsServer {
public:
    ~CupsServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(30000))
                m_process.kill();
        }
    }
    // Starts it in dir with the queue; the socket, or an empty string with the reason in why.
    // skipped tells a server that cannot run here from one that failed.
    QString start(const QString& dir, const QString& queue, QString* why, bool* skipped) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(fs::test::sourceDir() + QStringLiteral("/tests/output/cups-server.sh"), {dir, queue});
        QString out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (std::chrono::steady_clock::now() < deadline) {
            m_process.waitForReadyRead(500);
            out += QString::fromUtf8(m_process.readAll());
            for (const QString& line : out.split(QLatin1Char('\n')))
                if (line.startsWith(QStringLiteral("ready ")))
                    return line.mid(6).trimmed();
            if (m_process.state() == QProcess::NotRunning) {
                *skipped = m_process.exitCode() == 77;
                *why = out.trimmed();
                return QString();
            }
        }
        *skipped = false;
        *why = QStringLiteral("no answer from the print server script: ") + out;
        return QString();
    }

private:
    QProcess m_process;
};

constexpr char kQueue[] = "FolioscribePdf";

// libcups keeps the server it first asked for: forget it, so that CUPS_SERVER counts even when an
// earlier test in this process has printed. Nothing to forget while libcups is not loaded.
void forgetCupsServer() {
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return;
    using SetServer = void (*)(const char*);
    if (auto set = reinterpret_cast<SetServer>(dlsym(cups, "cupsSetServer")))
        set(nullptr);
    dlclose(cups);
}

class PrintCupsTest : public PrintDialogTest {
protected:
    void SetUp() override {
        PrintDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Under the build folder, beside the test programs.
        work = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath() + QStringLiteral("/cups-XXXXXX"));
        ASSERT_TRUE(work->isValid());
        QString why;
        bool skipped = false;
        socket = server.start(work->path(), QString::fromLatin1(kQueue), &why, &skipped);
        if (socket.isEmpty()) {
            if (skipped)
                GTEST_SKIP() << "no private print server here: " << why.toStdString();
            FAIL() << why.toStdString();
        }
        // Qt's printer support asks the server named here.
        qputenv("CUPS_SERVER", socket.toLocal8Bit());
        forgetCupsServer();
    }
    void TearDown() override {
        qunsetenv("CUPS_SERVER");
        forgetCupsServer();
        PrintDialogTest::TearDown();
    }

    // The PDF files cups-pdf has finished (it writes them unreadable and opens them up at the end).
    QStringList finishedPdfs() const {
        QStringList done;
        const QDir out(work->path() + QStringLiteral("/out"));
        for (const QFileInfo& f : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            if (f.permissions() & QFile::ReadOwner)
                done << f.absoluteFilePath();
        return done;
    }
    bool queueEmpty() const {
        QProcess p;
        p.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket, QStringLiteral("-o"), QString::fromLatin1(kQueue)});
        return p.waitForFinished(60000) && p.exitCode() == 0 && p.readAllStandardOutput().trimmed().isEmpty();
    }

    std::unique_ptr<QTemporaryDir> work;
    CupsServer server;  // after work: stopped before its folder goes
    QString socket;
};

TEST_F(PrintCupsTest, TheDialogPrintsOneSheetOnTheChosenQueue) {
    // Qt's own printer list, as the program has it.
    auto dlg = std::make_unique<CDlg_Print>(texts);
    dlg->m_strImagePath = path(QStringLiteral("page.png"));
    dlg->OnInitDialog();
    const int queue = dlg->m_cbPrinter.findText(QString::fromLatin1(kQueue));
    ASSERT_GE(queue, 0) << "the queue is not among Qt's printers";
    dlg->m_cbPrinter.setCurrentIndex(queue);
    ASSERT_FALSE(dlg->PdfSelected());
    // A5 landscape, the picture fitted at the top: as wide as the sheet, a quarter as high.
    dlg->m_radLandscape.click();
    dlg->m_cbPaper.setCurrentIndex(dlg->m_cbPaper.findData(2));
    dlg->m_cbLayoutV.setCurrentIndex(0);
    dlg->m_choosePdfFile = [] {
        ADD_FAILURE() << "a printer was chosen, yet a PDF file was asked for";
        return QString();
    };
    dlg->setResult(-1);
    dlg->OnBnClickedConfirm();
    EXPECT_EQ(dlg->result(), fs::IDOK);

    ASSERT_TRUE(fs::test::waitUntil([&] { return !finishedPdfs().isEmpty() && queueEmpty(); },
                                    std::chrono::seconds(120)))
        << "cups-pdf wrote no PDF; see " << work->path().toStdString() << "/log";
    const QStringList pdfs = finishedPdfs();
    ASSERT_EQ(pdfs.size(), 1);
    // The paper is A5, standing: a printer takes a landscape sheet turned a quarter, the
    // sheet's top along the paper's left edge.
    // (The queue's A5 is in whole points: 421 x 595.)
    const auto sizes = printedPageSizes(pdfs[0]);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width(), 148 * kPtPerMm, 2);
    EXPECT_NEAR(sizes[0].height(), 210 * kPtPerMm, 2);
    const auto images = embeddedImages(pdfs[0]);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 800);
    EXPECT_EQ(images[0].height, 200);
    // 800 pixels over the sheet's 210 mm.
    EXPECT_NEAR(std::max(images[0].ppiX, images[0].ppiY), 800 / (210 / 25.4), 2);
    const QRect ink = inkBox(renderFirstPage(pdfs[0], work->path()));
    EXPECT_NEAR(ink.left(), 0, 1.5);
    EXPECT_NEAR(ink.top(), 0, 1.5);
    EXPECT_NEAR(ink.right() + 1, 210 * kPtPerMm / 4, 1.5);
    EXPECT_NEAR(ink.bottom() + 1, 210 * kPtPerMm, 1.5);
}

}  // namespace
