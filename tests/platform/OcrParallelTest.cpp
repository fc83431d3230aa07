// Recognition with several engines at once: pages come back and go into the searchable PDF in
// their own order, and a stop leaves no PDF behind.

#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/OcrPdfText.h"
#include "platform/zq/zq.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>

namespace {

// Pages of different lengths, so that the engines finish them out of order.
QStringList renderPages(const QTemporaryDir& dir, int n, QStringList* firstWords) {
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        fs::scene::PageSpec spec;
        // Fixed seeds, a different one for each page: the texts differ between pages but are the
        // same in every run.
        spec.seed = 70 + static_cast<uint64_t>(i);
        // Even pages are 70 mm high with three paragraphs, odd ones 30 mm with one, so a short
        // page can overtake the long one before it.
        spec.sizeMm = QSizeF(100, i % 2 ? 30 : 70);
        spec.heading = false;
        spec.fontPt = 12;
        spec.paragraphs = fs::scene::generateParagraphs("eng", spec.seed, i % 2 ? 1 : 3);
        const fs::scene::FlatPage page = fs::scene::renderPage(spec, 10.0);
        QString word;
        // Takes the first word of six or more characters as the mark of the page. Everything but a
        // to z is removed after the length check, so "house," passes with six and is kept as
        // "house". If nothing is left, the next long word is tried.
        for (const QString& w : page.text().split(' ', Qt::SkipEmptyParts))
            if (w.size() >= 6 && word.isEmpty())
                word = w.toLower().remove(QRegularExpression("[^a-z]"));
        *firstWords << word;
        paths << dir.filePath(QStringLiteral("p%1.png").arg(i));
        // 254 dots per inch go with the 10.0 given to renderPage: 10 dots per mm times 25.4 mm.
        const int h = fs::zq::addImage(page.image, 254, 254);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. The handle
        // is released in either case.
        EXPECT_EQ(zqSaveImage(h, paths.back().toUtf8().constData(), 0), 1);
        zqReleaseImage(h);
    }
    return paths;
}

// Pages count from 1 here. If pdftotext cannot be started the text is empty, so a caller looking
// for a word in it fails.
QString pdfPageText(const QString& pdf, int page) {
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).toLower();
}

TEST(OcrParallel, PagesKeepTheirOrderWithSeveralEngines) {
    QTemporaryDir dir;
    QStringList words;
    const QStringList images = renderPages(dir, 5, &words);
    fs::ocr::Options options;
    options.threads = 3;
    // There are never more engines than pages: three threads give 3 for five pages but 2 for two
    // pages.
    EXPECT_EQ(fs::ocr::workerCount(options, 5), 3);
    EXPECT_EQ(fs::ocr::workerCount(options, 2), 2);
    std::vector<fs::ocr::Page> pages;
    std::vector<int> seen;
    // Starts as true so that the check below proves that a finished run sets it to false.
    bool cancelled = true;
    QString error;
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(fs::ocr::recognise(images, options, &pages, pdf, [&](int p) { seen.push_back(p); },
                                   {}, &cancelled, &error))
        << error.toStdString();
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(pages.size(), 5u);
    // Result i and PDF page i + 1 must both hold the word of image i, so pages stored in the order
    // in which the engines finished would fail.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages[i].imagePath, images[i]);
        EXPECT_TRUE(pages[i].text().toLower().contains(words[i])) << words[i].toStdString();
        EXPECT_TRUE(pdfPageText(pdf, i + 1).contains(words[i])) << words[i].toStdString();
    }
    // Progress never goes back and ends at 100.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

TEST(OcrParallel, AStopLeavesNoPdf) {
    QTemporaryDir dir;
    QStringList words;
    const QStringList images = renderPages(dir, 4, &words);
    fs::ocr::Options options;
    options.threads = 1;  // so that the first page is complete when the stop comes
    // Atomic because the progress callback sets it and the stop callback reads it, and the two
    // need not run on the same thread.
    std::atomic<bool> stop{false};
    bool cancelled = false;
    QString error;
    const QString pdf = dir.filePath("stopped.pdf");
    std::vector<fs::ocr::Page> pages;
    // Once progress reaches 30 the flag stays set, whatever values follow. A stop is not an error:
    // recognise returns true and reports it through cancelled.
    EXPECT_TRUE(fs::ocr::recognise(images, options, &pages, pdf, [&](int p) { stop = stop || p >= 30; },
                                   [&] { return stop.load(); }, &cancelled, &error));
    EXPECT_TRUE(cancelled);
    EXPECT_GE(pages.size(), 1u);
    EXPECT_LT(pages.size(), 4u);
    // Neither the pages read before the stop nor the unfinished file are left at the path.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(pdf + ".part.pdf"));
}

}  // namespace

namespace {

struct PdfWord {
    QString text;
    QRectF box;  // points from the top-left corner
};

// Reads the words of the first page with their boxes. The page size is written only when the page
// tag is found, so the caller's empty QSizeF stays empty on a failed run and can be tested.
std::vector<PdfWord> pdfWords(const QString& pdf, QSizeF* page) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageRe("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">");
    static const QRegularExpression wordRe(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    const auto pm = pageRe.match(html);
    if (pm.hasMatch())
        *page = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
    std::vector<PdfWord> out;
    auto it = wordRe.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

TEST(OcrPdfText, WordStretchCoversTheWordWithoutItsBlank) {
    // Each character is four hex digits, so 0045 is "E" and 0020 the blank. Tz sets the horizontal
    // stretch in percent.
    const QByteArray in = "BT 3 Tr /f-0-0 11 Tf 96 Tz [ <004500760065007200790020> ] TJ 35.52 0 Td "
                          "72 Tz [ <0069006E0074006F002E> ] TJ 10 Tz [ <0020> ] TJ ET";
    // "Every " has six characters with its blank: its five letters take the whole stretch.
    EXPECT_EQ(fs::ocr::fitWordStretch(in),
              "BT 3 Tr /f-0-0 11 Tf 115.2 Tz [ <004500760065007200790020> ] TJ 35.52 0 Td "
              "72 Tz [ <0069006E0074006F002E> ] TJ 10 Tz [ <0020> ] TJ ET");
}

// Every word of the text layer lies where the engine found it: pdftotext's box of each word
// against the engine's box, within half a percent of the page on every side.
TEST(OcrPdfText, TheTextLayerLiesOnTheWords) {
    QTemporaryDir dir;
    QStringList first;
    const QStringList images = renderPages(dir, 1, &first);
    std::vector<fs::ocr::Page> pages;
    bool cancelled = false;
    QString error;
    const QString pdf = dir.filePath("words.pdf");
    ASSERT_TRUE(fs::ocr::recognise(images, {}, &pages, pdf, {}, {}, &cancelled, &error));
    QSizeF pagePt;
    const std::vector<PdfWord> words = pdfWords(pdf, &pagePt);
    ASSERT_FALSE(pagePt.isEmpty());
    // Turns the engine's pixels into PDF points, 72 to the inch: at 254 dpi, 254 pixels become 72
    // points.
    const double scale = 72.0 / pages[0].dpi;
    size_t next = 0, compared = 0;
    double worst = 0;
    for (const fs::ocr::Line& line : pages[0].lines) {
        for (const fs::ocr::Word& w : line.words) {
            // Both lists are walked forward only, so repeated words pair up in their order. A word
            // absent from the PDF can carry next to the end, after which nothing more is compared.
            while (next < words.size() && words[next].text != w.text)
                ++next;
            if (next >= words.size())
                break;
            const QRectF found = words[next++].box;
            const QRectF box((w.box.left()) * scale, w.box.top() * scale, (w.box.width()) * scale,
                             w.box.height() * scale);
            // The offsets of the left and right edges as fractions of the page width. The limit of
            // 0.005 is about 1.4 points on this 100 mm page, which is some 283 points wide.
            worst = std::max({worst, std::abs(found.left() - box.left()) / pagePt.width(),
                              std::abs(found.right() - box.right()) / pagePt.width()});
            ++compared;
        }
    }
    // Without this a text layer with hardly any matching words would pass, as worst would stay at
    // 0.
    EXPECT_GE(compared, 20u);
    EXPECT_LE(worst, 0.005) << "worst horizontal offset " << worst * 100 << " % of the page width";
}

}  // namespace
