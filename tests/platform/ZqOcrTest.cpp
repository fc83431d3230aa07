// OCR of rendered pages through the library's OCR calls, and the documents it writes.

#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/zq.h"
#include "tests/config/ConfigTestUtil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using fs::test::readAll;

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
    // Ten pixels to the millimetre times 25.4 millimetres to the inch gives 254 dpi, so the 100 by
    // 75 mm page comes out at 1000 by 750 pixels. The same 254 goes to addImage below; changing
    // one without the other would store a wrong resolution in the file.
    fs::scene::FlatPage page = fs::scene::renderPage(spec, 10.0);  // 254 dpi
    fs::scene::Lighting light;
    fs::scene::applyLighting(page.image, light, seed);
    *truth = page.text();
    // Language and seed together make the name, so a second call with the same pair in one folder
    // replaces the first image. Tests that need several pages vary the seed.
    const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(language).arg(seed));
    const int h = fs::zq::addImage(page.image, 254, 254);
    // This has to be EXPECT and not ASSERT: ASSERT returns without a value, which does not compile
    // in a function that returns a QString. A failed save is recorded and the handle is still
    // released.
    EXPECT_EQ(zqSaveImage(h, path.toUtf8().constData(), 0), 1);
    zqReleaseImage(h);
    return path;
}

// Turns what is not a letter a to z, a digit, a blank or a line break into a blank before
// splitting, so "don't" gives "don" and "t". Accented letters split a word as well, so this fits
// English text.
QStringList words(const QString& text) {
    QString t = text.toLower();
    t.replace(QRegularExpression(QStringLiteral("[^a-z0-9 \n]")), QStringLiteral(" "));
    return t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Share of the truth's words (or characters, for Chinese) that the recognised text contains.
double recall(const QString& truth, const QString& found, bool chinese) {
    // Matches are counted as a multiset: a character found once can be used up once. Order and
    // surplus characters in the found text cost nothing.
    if (chinese) {
        QMap<QChar, int> have;
        for (QChar c : found)
            ++have[c];
        int hit = 0, all = 0;
        for (QChar c : truth) {
            // The share is taken over code points 4E00 to 9FFF, the basic block of CJK ideographs.
            // Digits, Latin letters and punctuation of the truth count neither as hits nor as
            // misses.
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
    // The same count by words. With truth "the cat the dog" and found "the dog", the first "the"
    // and "dog" hit, the second "the" finds its count used up and "cat" is missing: 2 of 4, so
    // 0.5.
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
    // A truth without words gives 0 instead of a division by zero, and so fails a caller's lower
    // bound.
    return all ? static_cast<double>(hit) / all : 0;
}

// Records what a recognition reports. The members are atomic because reports can come from another
// thread than the test's. The object has to live until zqWaitOcrDiscern has returned, since the
// callback reaches it through a plain pointer.
struct Progress {
    std::atomic<int> calls{0};
    // Starts below zero so that a first report of 0 percent does not look like a step back.
    std::atomic<int> last{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> backwards{false};
    static void callback(int type, int percent, void* user) {
        auto* p = static_cast<Progress*>(user);
        // The final report leaves before the percentage is looked at, so it changes neither last
        // nor calls.
        if (type == ZQ_OCR_DONE) {
            p->done = true;
            return;
        }
        // Repeating a percentage is allowed; a lower one sets the flag, which then stays set.
        if (percent < p->last)
            p->backwards = true;
        p->last = percent;
        ++p->calls;
    }
};

}  // namespace

TEST(ZqOcr, RecognisesRenderedPagesInEnglishAndChinese) {
    QTemporaryDir dir;
    struct Case {
        // tess picks the language that is rendered and names the files, name is what the library
        // is asked to read.
        QString tess, name;
        double minRecall;
    };
    const Case cases[] = {{"eng", "English", 0.85}, {"chi_sim", "ChinesePRC", 0.7}};
    ASSERT_EQ(zqInitOcr(), 0);
    for (const Case& c : cases) {
        QString truth;
        const QString image = renderedPage(dir, c.tess, 11, &truth);
        const QString out = dir.filePath(c.tess + ".txt");
        // Empties the image list, so that the second round reads its own page and not the first
        // one's as well.
        ASSERT_EQ(zqReleaseOcrImages(), 0);
        // This is the target that zqSaveOcr(nullptr, 0) writes to further down.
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

// Text in two more scripts, drawn at 300 dpi: German with its umlauts and sharp s, Japanese in
// kana and kanji. Each is read with its own language's data.
TEST(ZqOcr, RecognisesGermanAndJapaneseText) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString font;
        QStringList lines;
        double minRecall;
    };
    const Case cases[] = {
        {"German", QStringLiteral("DejaVu Sans"),
         {QStringLiteral("Die Würde des Menschen ist unantastbar."),
          QStringLiteral("Sie zu achten und zu schützen ist Verpflichtung"),
          QStringLiteral("aller staatlichen Gewalt. Größe, Übung, Äpfel"),
          QStringLiteral("und Straße gehören zu den Wörtern dieser Seite.")},
         0.9},
        {"Japanese", QStringLiteral("WenQuanYi Micro Hei"),
         {QStringLiteral("吾輩は猫である。名前はまだ無い。"), QStringLiteral("どこで生れたかとんと見当がつかぬ。"),
          QStringLiteral("何でも薄暗いじめじめした所で"), QStringLiteral("ニャーニャー泣いていた事だけは記憶している。")},
         0.8},
    };
    // The letters of a text, lower case, without blanks and punctuation, one entry each (a word
    // each for a language that writes blanks).
    const auto tokens = [](const QString& text, bool words) {
        QStringList out;
        QString word;
        // The added blank ends the last word; without it a text that stops on a letter would lose
        // that word.
        for (const QChar c : text.toLower() + QLatin1Char(' ')) {
            if (c.isLetterOrNumber()) {
                if (words)
                    word += c;
                else
                    out << QString(c);
            } else if (words && !word.isEmpty() && (c.isSpace() || c.isPunct())) {
                // Blanks and punctuation end a word, while a symbol such as "+" is skipped without
                // ending it, so "a+b" gives "ab".
                out << word;
                word.clear();
            }
        }
        return out;
    };
    ASSERT_EQ(zqInitOcr(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage page(2400, 900, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is saved.
            QPainter p(&page);
            QFont font(c.font);
            font.setPixelSize(56);  // 13.5 points at 300 dpi
            p.setFont(font);
            p.setPen(QColor(20, 20, 20));
            for (int i = 0; i < c.lines.size(); ++i)
                p.drawText(QPoint(120, 180 + i * 160), c.lines[i]);
        }
        // 11811 dots per metre times 0.0254 is 300 dpi, the resolution the font size is worked out
        // for.
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        const QString image = dir.filePath(QString::fromLatin1(c.name) + ".png");
        ASSERT_TRUE(page.save(image));
        const QString out = dir.filePath(QString::fromLatin1(c.name) + ".txt");
        ASSERT_EQ(zqReleaseOcrImages(), 0);
        ASSERT_EQ(zqSetSaveOcrPath(out.toUtf8().constData()), 0);
        ASSERT_EQ(zqSetOcrLanguageName(c.name), 0) << zqGetOcrError().toStdString();
        ASSERT_EQ(zqAddOcrImage(image.toUtf8().constData()), 0);
        ASSERT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), 0);
        ASSERT_EQ(zqWaitOcrDiscern(), 0);
        ASSERT_EQ(zqSaveOcr(nullptr, 0), 0) << zqGetOcrError().toStdString();
        const QString text = QString::fromUtf8(readAll(out));
        const bool words = QLatin1String(c.name) == QLatin1String("German");
        QMap<QString, int> have;
        for (const QString& t : tokens(text, words))
            ++have[t];
        int hit = 0, all = 0;
        // Joined with a blank, so that the last word of one line and the first of the next stay
        // apart when the text is split into words.
        for (const QString& t : tokens(c.lines.join(QLatin1Char(' ')), words)) {
            ++all;
            if (have[t] > 0) {
                --have[t];
                ++hit;
            }
        }
        // The German text has 28 words. 26 hits give 0.93 and pass the bound of 0.9, 25 give 0.89
        // and fail, so two words may be misread.
        EXPECT_GE(static_cast<double>(hit) / all, c.minRecall) << text.toStdString();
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
    // %%EOF is the closing mark of a PDF, so a file cut short fails here; trimmed() drops a line
    // break after it.
    EXPECT_TRUE(p.trimmed().endsWith("%%EOF"));
    // No temporary file may be left beside the finished document.
    EXPECT_FALSE(QFile::exists(pdf + ".part.pdf"));

    const QString doc = dir.filePath("out.doc"), docx = dir.filePath("out.docx");
    const QString xlsx = dir.filePath("out.xlsx"), txt = dir.filePath("out.txt");
    // One recognition serves the four files: the extension picks the kind and nothing is
    // recognised again between the calls.
    for (const QString& f : {doc, docx, xlsx, txt})
        ASSERT_EQ(zqSaveOcr(f.toUtf8().constData(), 0), 0) << f.toStdString();
    // Index 2 is the third word of the page. It is lower case, so the documents are lowered before
    // the search.
    const QString firstWord = words(truth).value(2);
    const QByteArray rtf = readAll(doc);
    // The .doc file holds RTF text, which is why the word can be looked up in its raw bytes.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.toLower().contains(firstWord.toUtf8()));
    EXPECT_TRUE(readAll(docx).startsWith("PK\x03\x04"));
    // A ZIP archive keeps its entry names uncompressed, so the name can be found without
    // unpacking.
    EXPECT_TRUE(readAll(docx).contains("word/document.xml"));
    EXPECT_TRUE(readAll(xlsx).startsWith("PK\x03\x04"));
    EXPECT_TRUE(QString::fromUtf8(readAll(txt)).toLower().contains(firstWord));
    // Another PDF target reads the pages again.
    const QString pdf2 = dir.filePath("again.pdf");
    ASSERT_EQ(zqSaveOcr(pdf2.toUtf8().constData(), 0), 0);
    EXPECT_TRUE(readAll(pdf2).startsWith("%PDF-"));
    // An extension that stands for no known kind is refused.
    EXPECT_NE(zqSaveOcr(dir.filePath("out.odt").toUtf8().constData(), 0), 0);
    EXPECT_EQ(zqDeinitOcr(), 0);
}

TEST(ZqOcr, LanguagesAndErrors) {
    EXPECT_EQ(fs::ocr::tessLanguage("English"), "eng");
    EXPECT_EQ(fs::ocr::tessLanguage("ChinesePRC"), "chi_sim");
    EXPECT_EQ(fs::ocr::tessLanguage("ChineseTaiwan"), "chi_tra");
    EXPECT_EQ(fs::ocr::tessLanguage("German"), "deu");
    // A Tesseract code passes through unchanged, so callers may give either form; an unknown name
    // gives an empty string.
    EXPECT_EQ(fs::ocr::tessLanguage("chi_sim"), "chi_sim");
    EXPECT_EQ(fs::ocr::tessLanguage("Klingon"), "");
    QString tess, error;
    // A comma-separated list of names becomes Tesseract's own form, joined with plus signs.
    ASSERT_TRUE(fs::ocr::resolveLanguages("English,ChinesePRC", &tess, &error));
    EXPECT_EQ(tess, "eng+chi_sim");
    EXPECT_GE(zqGetOcrLanguagesCount(), 3);
    char name[32];
    EXPECT_GT(zqGetOcrLanguageName(0, name, sizeof(name)), 0);

    // An unknown name and a language without installed data are clear errors: here a data
    // folder that holds English only.
    EXPECT_EQ(zqSetOcrLanguageName("Klingon"), -1);
    EXPECT_TRUE(zqGetOcrError().contains("Klingon"));
    {
        QTemporaryDir englishOnly;
        ASSERT_TRUE(QFile::link(fs::ocr::tessdataDir() + "/eng.traineddata", englishOnly.filePath("eng.traineddata")));
        // The variable belongs to the whole process. It is put back below because the folder it
        // points to goes away with this block, and later tests need the installed data.
        const QByteArray previous = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(englishOnly.path()));
        // One missing language makes the whole list fail, although English is there. The call
        // after it shows that the same folder serves English alone.
        EXPECT_EQ(zqSetOcrLanguageName("English,Japanese"), -1);
        EXPECT_TRUE(zqGetOcrError().contains("jpn.traineddata")) << zqGetOcrError().toStdString();
        EXPECT_EQ(zqSetOcrLanguageName("English"), 0);
        if (previous.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", previous);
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
    // Three pages give the recognition enough work to be still running when the stop comes.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(zqAddOcrImage(renderedPage(dir, "eng", 20 + i, &truth).toUtf8().constData()), 0);
    const QString out = dir.filePath("stopped.txt");
    ASSERT_EQ(zqSetSaveOcrPath(out.toUtf8().constData()), 0);
    Progress progress;
    ASSERT_EQ(zqDiscernOcr(3, 0, 1, &Progress::callback, &progress), 0);
    EXPECT_EQ(zqDiscernOcr(3, 0, 1, nullptr, nullptr), -1);  // one at a time
    EXPECT_EQ(zqStopOcrDiscern(), 0);
    // The wait tells the outcomes apart: 0 for a run that finished, 1 for one that was stopped, -1
    // when there is none to wait for.
    EXPECT_EQ(zqWaitOcrDiscern(), 1);
    // A stopped run does not send the final report.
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
                // A barrier: the count starts at four, each thread takes one off and spins until
                // it reads zero, so that no thread starts long before the others.
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();  // all call at the same moment
                (zqDiscernOcr(3, 0, 1, nullptr, nullptr) == 0 ? started : refused)++;
            });
        // The threads use the counters of this round by reference, so they have to be joined
        // before the counters are read or go out of scope.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(started, 1) << "round " << round;
        EXPECT_EQ(refused, kThreads - 1);
        zqStopOcrDiscern();
        // Without this wait the run of this round could still be active and the next round would
        // see four refusals. The stop may come before or after the run ends, hence both results
        // are accepted.
        const int result = zqWaitOcrDiscern();
        EXPECT_TRUE(result == 0 || result == 1) << result;
    }
    EXPECT_EQ(zqDeinitOcr(), 0);
}
