// The PDF layer: option lists, page sizes, images taken as they are or stored without loss, and
// a document that is either complete at its path or not there at all. Read back with poppler.

#include "platform/pdf/PdfLayer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace fs::pdf;

namespace {

// A program that can't start, runs over 60 seconds or exits with an error is recorded as a test
// failure, but the output so far is still returned and the caller goes on.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Widths and heights in points, in page order. The page range makes pdfinfo print a size line for
// each page instead of one for the document, and the expression picks the two numbers out of each.
std::vector<std::pair<double, double>> pageSizes(const QString& pdf) {
    const QString info = tool(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "999", pdf});
    std::vector<std::pair<double, double>> sizes;
    static const QRegularExpression re(QStringLiteral(R"(size:\s+([\d.]+) x ([\d.]+) pts)"));
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// A file that can't be opened gives the same empty result as an empty file.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeImage(const QString& path, int w, int h, double dpi, bool progressive = false) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(30, 140, 200));
    // The painter is a temporary that ends with this statement, so nothing is painting on the
    // image when it is saved.
    QPainter(&img).fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    // Dots per inch become whole dots per metre: 100 / 0.0254 is 3937.
    img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    QImageWriter writer(path);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(img);
}

class PdfLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The PDF gets a folder of its own, apart from the source pictures in tmp, so that
        // entries(out) shows just what the PDF layer leaves behind.
        out = tmp.path() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(out));
        pdf = out + QStringLiteral("/d.pdf");
        p.reset(PDF_new());
        ASSERT_TRUE(p);
        ASSERT_EQ(PDF_set_parameter(p.get(), "errorpolicy", "return"), 1);
    }
    // One page holding the image with these fit options; the result of fit_image.
    int onePage(const QString& image, double w, double h, const QString& fit) {
        // A document must have been begun. The checks are EXPECT because ASSERT can't be used in a
        // function that returns a value, so the later calls run even after a failed load.
        const int handle = PDF_load_image(p.get(), "auto", image, "");
        EXPECT_GT(handle, 0) << PDF_get_errmsg(p.get()).toStdString();
        EXPECT_EQ(PDF_begin_page_ext(p.get(), w, h, ""), 1);
        const int r = PDF_fit_image(p.get(), handle, 0, 0, fit);
        // The handle is closed before the document ends, so writing the picture must not depend on
        // it staying open.
        PDF_close_image(p.get(), handle);
        PDF_end_page_ext(p.get(), "");
        return r;
    }

    QTemporaryDir tmp;
    QString out, pdf;
    // Declared last and so destroyed first: an unfinished document is dropped while its folder
    // still exists.
    PdfPtr p;
};

TEST_F(PdfLayerTest, FitMethodsAndAdjustPageSizeThePages) {
    const QString jpg = tmp.path() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(writeImage(jpg, 200, 100, 100));  // 2 x 1 inches
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    // 200 pixels at 100 dpi are 2 inches, or 144 points.
    EXPECT_EQ(onePage(jpg, 0, 0, "adjustpage"), 1);                                    // 144 x 72
    // The 144 x 72 picture is scaled by the smaller of 100/144 and 100/72, which gives 100 x 50,
    // and the page shrinks to that rather than to the box.
    EXPECT_EQ(onePage(jpg, 0, 0, "boxsize {100 100} fitmethod meet adjustpage"), 1);   // 100 x 50
    // Here the picture is stretched to fill the box, so its 2:1 shape is given up and the page is
    // the box itself.
    EXPECT_EQ(onePage(jpg, 0, 0, "boxsize {30 90} fitmethod entire adjustpage true"), 1);
    EXPECT_EQ(onePage(jpg, 300, 400, ""), 1);                                          // as begun
    ASSERT_EQ(PDF_end_document(p.get(), ""), 1) << PDF_get_errmsg(p.get()).toStdString();
    const auto sizes = pageSizes(pdf);
    // Stops here on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(sizes.size(), 4u);
    const std::pair<double, double> want[] = {{144, 72}, {100, 50}, {30, 90}, {300, 400}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(sizes[std::size_t(i)].first, want[i].first, 0.01) << i;
        EXPECT_NEAR(sizes[std::size_t(i)].second, want[i].second, 0.01) << i;
    }
    EXPECT_EQ(entries(out), QStringList{"d.pdf"});
}

TEST_F(PdfLayerTest, WrongOptionsAndSizesAreRefusedWithAMessage) {
    const QString jpg = tmp.path() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(writeImage(jpg, 20, 10, 72));
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    // Each string fails for its own reason: an unknown option, one number for a box, a method
    // without a box, an unknown method, a page too large, a page too small, a box that isn't
    // numbers, and a brace left open.
    const char* bad[] = {"adjustpage scale 2", "boxsize {1} fitmethod entire", "fitmethod entire",
                         "boxsize {10 10} fitmethod clip", "boxsize {20000 10} fitmethod entire adjustpage",
                         "boxsize {1 1} fitmethod entire adjustpage", "boxsize {a b} fitmethod meet",
                         "boxsize {10 10"};
    for (const char* options : bad) {
        SCOPED_TRACE(options);
        const int handle = PDF_load_image(p.get(), "auto", jpg, "");
        // A page begun as 0 x 0 has no size until a fit with adjustpage gives it one.
        ASSERT_EQ(PDF_begin_page_ext(p.get(), 0, 0, ""), 1);
        EXPECT_EQ(PDF_fit_image(p.get(), handle, 0, 0, options), -1);
        EXPECT_FALSE(PDF_get_errmsg(p.get()).isEmpty());
        // The failed end must still leave the document ready for another page, as the next round
        // begins one.
        EXPECT_EQ(PDF_end_page_ext(p.get(), ""), -1);  // the page got no size
    }
    EXPECT_EQ(PDF_begin_page_ext(p.get(), 20000, 100, ""), -1);
    // The named type has to agree with the data: a JPEG isn't accepted as "png".
    EXPECT_EQ(PDF_load_image(p.get(), "png", jpg, ""), -1);
    EXPECT_EQ(PDF_load_image(p.get(), "auto", tmp.path() + "/none.jpg", ""), -1);
    EXPECT_EQ(PDF_set_parameter(p.get(), "errorpolicy", "exception"), -1);
    EXPECT_EQ(PDF_set_value(p.get(), "compress", 12), -1);
    EXPECT_EQ(PDF_set_info(p.get(), "Creator", QStringLiteral("书")), -1);
    EXPECT_EQ(PDF_close_image(p.get(), 999), -1);
}

TEST_F(PdfLayerTest, JpegDataGoesInAsItIsOtherImagesWithoutLoss) {
    const QString baseline = tmp.path() + QStringLiteral("/b.jpg");
    const QString progressive = tmp.path() + QStringLiteral("/p.jpg");
    const QString png = tmp.path() + QStringLiteral("/c.png");
    ASSERT_TRUE(writeImage(baseline, 64, 48, 300));
    ASSERT_TRUE(writeImage(progressive, 64, 48, 300, true));
    ASSERT_TRUE(writeImage(png, 64, 48, 300));
    ASSERT_EQ(PDF_set_value(p.get(), "compress", 6), 1);
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    for (const QString& image : {baseline, progressive, png})
        EXPECT_EQ(onePage(image, 0, 0, "adjustpage"), 1);
    ASSERT_EQ(PDF_end_document(p.get(), ""), 1);

    const QString x = tmp.path() + QStringLiteral("/x");
    QDir().mkpath(x);
    // With -all, pdfimages writes JPEG streams out untouched and the losslessly stored picture as
    // PNG, so the file extensions already tell how each one was embedded.
    tool(QStringLiteral("pdfimages"), {"-all", pdf, x + "/i"});
    const QStringList files = QDir(x).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files, (QStringList{"i-000.jpg", "i-001.jpg", "i-002.png"}));
    // Equal bytes, not just equal pixels, show that the JPEG was never encoded again.
    EXPECT_EQ(bytes(x + "/i-000.jpg"), bytes(baseline));
    EXPECT_EQ(bytes(x + "/i-001.jpg"), bytes(progressive));
    // Both are brought to one pixel format first, because QImage can treat equal pictures in
    // different formats as unequal.
    EXPECT_EQ(QImage(x + "/i-002.png").convertToFormat(QImage::Format_RGB32),
              QImage(png).convertToFormat(QImage::Format_RGB32));
}

TEST_F(PdfLayerTest, AnUnfinishedOrFailedDocumentLeavesNothing) {
    const QString jpg = tmp.path() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(writeImage(jpg, 20, 10, 72));

    // Deleted before its end.
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    EXPECT_EQ(onePage(jpg, 0, 0, "adjustpage"), 1);
    p.reset();
    // An empty folder rules out both a partial d.pdf and any helper file beside it.
    EXPECT_EQ(entries(out), QStringList{});

    // Without a page.
    p.reset(PDF_new());
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    EXPECT_EQ(PDF_end_document(p.get(), ""), -1);
    p.reset();
    EXPECT_EQ(entries(out), QStringList{});

    // An image that changed before the document was written.
    p.reset(PDF_new());
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    EXPECT_EQ(onePage(jpg, 0, 0, "adjustpage"), 1);
    // Same path, but now 30 pixels wide instead of 20. The page was laid out for the old picture,
    // so the end must notice the change and name the file.
    ASSERT_TRUE(writeImage(jpg, 30, 10, 72));
    EXPECT_EQ(PDF_end_document(p.get(), ""), -1);
    EXPECT_TRUE(PDF_get_errmsg(p.get()).contains(QLatin1String("a.jpg")));
    p.reset();
    EXPECT_EQ(entries(out), QStringList{});

    // A folder that does not exist.
    p.reset(PDF_new());
    // A missing folder is reported at the beginning, before any page is drawn.
    EXPECT_EQ(PDF_begin_document(p.get(), out + "/no/such/d.pdf", ""), -1);
}

// A disk that fills within the document's last bytes: the end fails, and the file at the path
// (an old one, or none) stays as it was with nothing left beside it.
TEST_F(PdfLayerTest, ADocumentCutWithinItsLastBytesIsNeverPutInPlace) {
    // A picture that does not compress away, so that the document spans several buffers.
    QImage noise(160, 120, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same picture, on each run.
    std::mt19937 rng(5);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, static_cast<QRgb>(rng()) | 0xff000000u);
    const QString png = tmp.path() + QStringLiteral("/noise.png");
    ASSERT_TRUE(noise.save(png));
    // Makes the whole document from a new PDF object, so it can be run repeatedly. It is true only
    // if every step up to the end succeeds.
    const auto write = [&] {
        p.reset(PDF_new());
        return PDF_begin_document(p.get(), pdf, "") == 1 && onePage(png, 0, 0, "adjustpage") == 1 &&
               PDF_end_document(p.get(), "") == 1;
    };
    // A null array stands for no file at the path, which differs from an existing empty file.
    for (const QByteArray& old : {QByteArray("the old file"), QByteArray()}) {
        SCOPED_TRACE(old.isNull() ? "no file before" : "an old file");
        EXPECT_EQ(fs::test::faultsWhenTheLastBufferFails(pdf, old, write), QStringList{});
    }
}

TEST_F(PdfLayerTest, WithoutOverwriteAnExistingFileStays) {
    const QString jpg = tmp.path() + QStringLiteral("/a.jpg");
    ASSERT_TRUE(writeImage(jpg, 20, 10, 72));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
    f.close();
    // The existing file doesn't stop the document from beginning; the refusal comes when it ends.
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, "overwrite false"), 1);
    EXPECT_EQ(onePage(jpg, 0, 0, "adjustpage"), 1);
    EXPECT_EQ(PDF_end_document(p.get(), ""), -1);
    EXPECT_EQ(bytes(pdf), QByteArray("mine"));
    EXPECT_EQ(entries(out), QStringList{"d.pdf"});

    p.reset(PDF_new());
    // Without the option the same steps replace the old file.
    ASSERT_EQ(PDF_begin_document(p.get(), pdf, ""), 1);
    EXPECT_EQ(onePage(jpg, 0, 0, "adjustpage"), 1);
    EXPECT_EQ(PDF_end_document(p.get(), ""), 1);
    EXPECT_TRUE(bytes(pdf).startsWith("%PDF-"));
}

}  // namespace
