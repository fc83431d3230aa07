// Files of the imaging library and the OCR documents when the disk fills within their last
// buffer: the write fails, the old file stays as it was and nothing is left beside it.

#include "platform/FileReplace.h"
#include "platform/zq/Images.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/OcrPdfText.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/zq.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <random>

using fs::test::readAll;

namespace {

using fs::test::faultsWhenTheLastBufferFails;

cv::Mat noisePicture(int channels) {
    cv::Mat m(160, 220, CV_8UC(channels));
    cv::randu(m, 0, 256);
    return m;
}

// Recognised pages of words that do not compress away: three pages of 120 lines, or one of a
// few lines (a document smaller than the writers' buffers).
std::vector<fs::ocr::Page> manyLines(int pageCount = 3, int lines = 120) {
    std::mt19937 rng(7);
    std::vector<fs::ocr::Page> pages(static_cast<std::size_t>(pageCount));
    for (fs::ocr::Page& p : pages)
        for (int l = 0; l < lines; ++l) {
            QString text;
            for (int w = 0; w < 8; ++w) {
                for (int c = 0; c < 6; ++c)
                    text += QChar('a' + static_cast<int>(rng() % 26));
                text += QLatin1Char(' ');
            }
            p.lines.push_back({text.trimmed(), {}, {}});
        }
    return pages;
}

TEST(CheckedWrite, ImageFilesAndDocumentsFailWholeWhenTheirLastBufferCannotBeWritten) {
    QTemporaryDir dir;
    const cv::Mat colour = noisePicture(3), grey = noisePicture(1);
    const auto pages = manyLines(), page = manyLines(1, 100);
    const auto image = [&](const cv::Mat& m) {
        return [&m](const QString& path) { return fs::zq::writeImageFile(path, m, 300, 200); };
    };
    const auto document = [](const std::vector<fs::ocr::Page>& text, fs::ocr::DocFormat format) {
        return [&text, format](const QString& path) {
            return fs::ocr::writeDocument(text, path, format, nullptr);
        };
    };
    struct Case {
        QString file;
        std::function<bool(const QString&)> write;
    };
    const Case cases[] = {
        {"colour.jpg", image(colour)},
        {"colour.png", image(colour)},
        {"colour.bmp", image(colour)},
        {"colour.tif", image(colour)},
        {"grey.png", image(grey)},
        {"grey.tif", image(grey)},
        {"text.txt", document(pages, fs::ocr::DocFormat::Text)},
        {"text.doc", document(pages, fs::ocr::DocFormat::Rtf)},
        {"text.docx", document(pages, fs::ocr::DocFormat::Docx)},
        {"text.xlsx", document(pages, fs::ocr::DocFormat::Xlsx)},
        {"page.txt", document(page, fs::ocr::DocFormat::Text)},
        {"page.doc", document(page, fs::ocr::DocFormat::Rtf)},
        {"page.xlsx", document(page, fs::ocr::DocFormat::Xlsx)},
        {"bytes.bin", [](const QString& path) { return fs::WriteFileAtomically(path, QByteArray(40000, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString target = dir.filePath(c.file);
        EXPECT_EQ(faultsWhenTheLastBufferFails(target, "the old file", [&] { return c.write(target); }),
                  QStringList{});
    }
}

// A small page of text to recognise, written as page.png into dir; its path.
QString textPagePicture(const QTemporaryDir& dir, uint64_t seed) {
    fs::scene::PageSpec spec;
    spec.seed = seed;
    spec.sizeMm = QSizeF(80, 50);
    spec.fontPt = 12;
    const QString picture = dir.filePath("page.png");
    EXPECT_TRUE(fs::zq::writeImageFile(picture, fs::scene::renderPage(spec, 8.0).image, 200, 200));
    return picture;
}

// Tesseract's searchable PDF and its narrowed text: a PDF cut at its end is never put in place.
TEST(CheckedWrite, ASearchablePdfCutAtItsEndIsNeverPutInPlace) {
    QTemporaryDir dir;
    const QString picture = textPagePicture(dir, 3);
    const QString pdf = dir.filePath("out.pdf");
    const auto recognise = [&] {
        return fs::ocr::recognise({picture}, fs::ocr::Options{}, nullptr, pdf, {}, {}, nullptr, nullptr);
    };
    EXPECT_EQ(faultsWhenTheLastBufferFails(pdf, "the old file", recognise), QStringList{});

    // Narrowing the text of a finished PDF rewrites it whole or leaves it.
    ASSERT_TRUE(recognise());
    const QByteArray written = readAll(pdf);
    const auto narrow = [&] { return fs::ocr::fitTextToWords(pdf) == fs::ocr::FitResult::Fitted; };
    EXPECT_EQ(faultsWhenTheLastBufferFails(pdf, written, narrow), QStringList{});
}

// A document that cannot be written says why, in the system's words: here a file larger than
// the process may write, as a full disk stops it.
TEST(CheckedWrite, ADocumentThatCannotBeWrittenSaysWhy) {
    QTemporaryDir dir;
    const QString picture = textPagePicture(dir, 5);
    const auto pages = manyLines();
    struct Case {
        const char* file;
        std::function<bool(const QString&, QString*)> write;
    };
    const auto document = [&pages](fs::ocr::DocFormat format) {
        return [&pages, format](const QString& path, QString* why) {
            return fs::ocr::writeDocument(pages, path, format, why);
        };
    };
    const Case cases[] = {
        {"text.txt", document(fs::ocr::DocFormat::Text)},
        {"text.doc", document(fs::ocr::DocFormat::Rtf)},
        {"text.xlsx", document(fs::ocr::DocFormat::Xlsx)},
        {"page.pdf",
         [&picture](const QString& path, QString* why) {
             return fs::ocr::recognise({picture}, fs::ocr::Options{}, nullptr, path, {}, {}, nullptr, why);
         }},
    };
    const QString tooLarge = qt_error_string(EFBIG);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString target = dir.filePath(c.file);
        QString why;
        bool written = true;
        {
            fs::test::FileSizeLimit limit(2000);
            written = c.write(target, &why);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(why.contains(tooLarge)) << why.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
}

}  // namespace
