// OCR of rendered pages through the library's OCR calls, and the documents it writes.

#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/zq.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A page image with its text, written to dir.
QString renderedPage(const QTemporaryDir& dir, const QString& language, uint64_t seed,
                     QString* truth) {
    fs::scene::PageSpec spec;
    spec.language = language;
    spec.seed = seed;
    spec.sizeMm = QSizeF(100, 75);
    spec.fontPt = 11;
    spec.pageNumber = 3;
    fs::scene::FlatPage page = fs::scene::renderPage(spec, 10.0);  // 254 dpi
    fs::scene::Lighting light;
    fs::scene::applyLighting(page.image, light, seed);
    *truth = page.text();
    const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(language).arg(seed));
    const int h = fs::zq::addImage(page.image, 254, 254);
    EXPECT_EQ(zqSaveImage(h, path.toUtf8().constData(), 0), 1);
    zqReleaseImage(h);
    return path;
}

QStringList words(const QString& text) {
    QString t = text.toLower();
    t.replace(QRegularExpression(QStringLiteral("[^a-z0-9 \n]")), QStringLiteral(" "));
    return t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Share of the truth's words (or characters, for Chinese) that the recognised text contains.
double recall(const QString& truth, const QString& found, bool chinese) {
    if (chinese) {
        QMap<QChar, int> have;
        for (QChar c : found)
            ++have[c];
        int hit = 0, all = 0;
        for (QChar c : truth) {
            if (c.unicode() < 0x4E00 || c.unicode() > 0x9FFF)
                continue;
            ++all;
            if (have[c] > 0) {
                --have[c];
                ++hit;
            }
        }
        return all ? static_cast<double>(hit) / all : 0;
    }
    QMap<QString, int> have;
    for (const QString& w : words(found))
        ++have[w];
    int hit = 0, all = 0;
    for (const QString& w : words(truth)) {
        ++all;
        if (have[w] > 0) {
            --have[w];
            ++hit;
        }
    }
    return all ? static_cast<double>(hit) / all : 0;
}

struct Progress {
    std::atomic<int> calls{0};
    std::atomic<int> last{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> backwards{false};
    static void callback(int type, int percent, void* user) {
        auto* p = static_cast<Progress*>(user);
        if (type == ZQ_OCR_DONE) {
            p->done = true;
            return;
        }
        if (percent < p->last)
            p->backwards = true;
        p->last = percent;
        ++p->calls;
    }
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ZqOcr, RecognisesRenderedPagesInEnglishAndChinese) {
    QTemporaryDir dir;
    struct Case {
        QString tess, name;
        double minRecall;
    };
    const Case cases[] = {{"eng", "English", 0.85}, {"chi_sim", "ChinesePRC", 0.7}};
    ASSERT_EQ(zqInitOcr(), 0);
    for (const Case& c : cases) {
        QString truth;
        const QString image = renderedPage(dir, c.tess, 11, &truth);
        const QString out = dir.filePath(c.tess + ".txt");
        ASSERT_EQ(zqReleaseOcrImages(), 0);
        ASSERT_EQ(zqSetSaveOcrPath(out.toUtf8().constData()), 0);
        ASSERT_EQ(zqSetOcrLanguageName(c.name.toUtf8().constData()), 0) << zqGetOcrError().toStdString();
        ASSERT_EQ(zqAddOcrImage(image.toUtf8().constData()), 0);
        Progress progress;
        ASSERT_EQ(zqDiscernOcr(3, 0, 1, &Progress::callback, &progress), 0);
        EXPECT_EQ(zqWaitOcrDiscern(), 0);
        EXPECT_TRUE(progress.done);
        EXPECT_FALSE(progress.backwards);
        ASSERT_EQ(zqSaveOcr(nullptr, 0), 0) << zqGetOcrError().toStdString();
        const QString text = QString::fromUtf8(readAll(out));
        const double r = recall(truth, text, c.tess != "eng");
        EXPECT_GE(r, c.minRecall) << c.tess.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_EQ(zqDeinitOcr(), 0);
}

TEST(ZqOcr, WritesEveryDocumentKind) {
    QTemporaryDir dir;
    QString truth;
    const QString image = renderedPage(dir, "eng", 5, &truth);
    ASSERT_EQ(zqInitOcr(), 0);
    ASSERT_EQ(zqReleaseOcrImages(), 0);
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_EQ(zqSetSaveOcrPath(pdf.toUtf8().constData()), 0);
    ASSERT_EQ(zqSetOcrLanguageName("eng"), 0);
    ASSERT_EQ(zqAddOcrImage(image.toUtf8().constData()), 0);
    ASSERT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), 0);
    ASSERT_EQ(zqWaitOcrDiscern(), 0);
    ASSERT_EQ(zqSaveOcr(nullptr, 0), 0);
    // A searchable PDF: the picture with Tesseract's invisible text layer, complete.
    const QByteArray p = readAll(pdf);
    EXPECT_TRUE(p.startsWith("%PDF-"));
    EXPECT_TRUE(p.contains("GlyphLessFont"));
    EXPECT_TRUE(p.trimmed().endsWith("%%EOF"));
    EXPECT_FALSE(QFile::exists(pdf + ".part.pdf"));

    const QString doc = dir.filePath("out.doc"), docx = dir.filePath("out.docx");
    const QString xlsx = dir.filePath("out.xlsx"), txt = dir.filePath("out.txt");
    for (const QString& f : {doc, docx, xlsx, txt})
        ASSERT_EQ(zqSaveOcr(f.toUtf8().constData(), 0), 0) << f.toStdString();
    const QString firstWord = words(truth).value(2);
    const QByteArray rtf = readAll(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.toLower().contains(firstWord.toUtf8()));
    EXPECT_TRUE(readAll(docx).startsWith("PK\x03\x04"));
    EXPECT_TRUE(readAll(docx).contains("word/document.xml"));
    EXPECT_TRUE(readAll(xlsx).startsWith("PK\x03\x04"));
    EXPECT_TRUE(QString::fromUtf8(readAll(txt)).toLower().contains(firstWord));
    // Another PDF target reads the pages again.
    const QString pdf2 = dir.filePath("again.pdf");
    ASSERT_EQ(zqSaveOcr(pdf2.toUtf8().constData(), 0), 0);
    EXPECT_TRUE(readAll(pdf2).startsWith("%PDF-"));
    EXPECT_NE(zqSaveOcr(dir.filePath("out.odt").toUtf8().constData(), 0), 0);
    EXPECT_EQ(zqDeinitOcr(), 0);
}

TEST(ZqOcr, LanguagesAndErrors) {
    EXPECT_EQ(fs::ocr::tessLanguage("English"), "eng");
    EXPECT_EQ(fs::ocr::tessLanguage("ChinesePRC"), "chi_sim");
    EXPECT_EQ(fs::ocr::tessLanguage("ChineseTaiwan"), "chi_tra");
    EXPECT_EQ(fs::ocr::tessLanguage("German"), "deu");
    EXPECT_EQ(fs::ocr::tessLanguage("chi_sim"), "chi_sim");
    EXPECT_EQ(fs::ocr::tessLanguage("Klingon"), "");
    QString tess, error;
    ASSERT_TRUE(fs::ocr::resolveLanguages("English,ChinesePRC", &tess, &error));
    EXPECT_EQ(tess, "eng+chi_sim");
    EXPECT_GE(zqGetOcrLanguagesCount(), 3);
    char name[32];
    EXPECT_GT(zqGetOcrLanguageName(0, name, sizeof(name)), 0);

    // An unknown name and a language without installed data are clear errors.
    EXPECT_EQ(zqSetOcrLanguageName("Klingon"), -1);
    EXPECT_TRUE(zqGetOcrError().contains("Klingon"));
    const bool haveJapanese = fs::ocr::installedLanguages().contains("jpn");
    if (!haveJapanese) {
        EXPECT_EQ(zqSetOcrLanguageName("English,Japanese"), -1);
        EXPECT_TRUE(zqGetOcrError().contains("jpn.traineddata"));
    }
    EXPECT_EQ(zqAddOcrImage("/no/such/file.png"), -1);
    ASSERT_EQ(zqReleaseOcrImages(), 0);
    EXPECT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), -1);  // nothing to read
    EXPECT_EQ(zqWaitOcrDiscern(), -1);
    EXPECT_EQ(zqStopOcrDiscern(), 0);  // fine with nothing running
    EXPECT_NE(zqSaveOcr("/tmp/nothing.txt", 0), 0);
}

TEST(ZqOcr, StopEndsARunningRecognition) {
    QTemporaryDir dir;
    QString truth;
    ASSERT_EQ(zqInitOcr(), 0);
    ASSERT_EQ(zqReleaseOcrImages(), 0);
    ASSERT_EQ(zqSetOcrLanguageName("English"), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(zqAddOcrImage(renderedPage(dir, "eng", 20 + i, &truth).toUtf8().constData()), 0);
    const QString out = dir.filePath("stopped.txt");
    ASSERT_EQ(zqSetSaveOcrPath(out.toUtf8().constData()), 0);
    Progress progress;
    ASSERT_EQ(zqDiscernOcr(3, 0, 1, &Progress::callback, &progress), 0);
    EXPECT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), -1);  // one at a time
    EXPECT_EQ(zqStopOcrDiscern(), 0);
    EXPECT_EQ(zqWaitOcrDiscern(), 1);
    EXPECT_FALSE(progress.done);
    // The library can go on afterwards.
    ASSERT_EQ(zqReleaseOcrImages(), 0);
    ASSERT_EQ(zqAddOcrImage(renderedPage(dir, "eng", 30, &truth).toUtf8().constData()), 0);
    ASSERT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), 0);
    EXPECT_EQ(zqWaitOcrDiscern(), 0);
    EXPECT_EQ(zqSaveOcr(nullptr, 0), 0);
    EXPECT_EQ(zqDeinitOcr(), 0);
}

// Starts from several threads at once: exactly one recognition runs per round, the others are
// refused, and nothing ends the program.
TEST(ZqOcr, ConcurrentStartsRunOneRecognition) {
    QTemporaryDir dir;
    QString truth;
    ASSERT_EQ(zqInitOcr(), 0);
    ASSERT_EQ(zqReleaseOcrImages(), 0);
    ASSERT_EQ(zqSetOcrLanguageName("English"), 0);
    ASSERT_EQ(zqAddOcrImage(renderedPage(dir, "eng", 40, &truth).toUtf8().constData()), 0);
    constexpr int kThreads = 4;
    for (int round = 0; round < 4; ++round) {
        std::atomic<int> waiting{kThreads};
        std::atomic<int> started{0}, refused{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();  // all call at the same moment
                (zqDiscernOcr(3, 0, 1, nullptr, nullptr) == 0 ? started : refused)++;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(started, 1) << "round " << round;
        EXPECT_EQ(refused, kThreads - 1);
        zqStopOcrDiscern();
        const int result = zqWaitOcrDiscern();
        EXPECT_TRUE(result == 0 || result == 1) << result;
    }
    EXPECT_EQ(zqDeinitOcr(), 0);
}
