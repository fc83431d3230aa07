// Recognition with Tesseract: one API per run, progress and cancel through its monitor.

#include "platform/FileReplace.h"
#include "platform/ImageConvert.h"
#include "platform/zq/Ocr.h"
#include "platform/zq/Images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace fs::ocr {

QString Page::text() const {
    QStringList parts;
    for (const Line& l : lines)
        parts << l.text;
    return parts.join(QLatin1Char('\n'));
}

QString tessdataDir() {
    const QString env = qEnvironmentVariable("TESSDATA_PREFIX");
    QStringList candidates;
    if (!env.isEmpty())
        candidates << env << env + QStringLiteral("/tessdata");
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
               << QStringLiteral("/usr/share/tessdata");
    for (const QString& c : candidates)
        if (QDir(c).exists() && !QDir(c).entryList({QStringLiteral("*.traineddata")}).isEmpty())
            return QDir(c).absolutePath();
    return {};
}

QStringList installedLanguages() {
    const QString dir = tessdataDir();
    if (dir.isEmpty())
        return {};
    QStringList out;
    for (const QString& f : QDir(dir).entryList({QStringLiteral("*.traineddata")}, QDir::Files,
                                               QDir::Name)) {
        const QString name = f.chopped(12);
        if (name != QLatin1String("osd") && name != QLatin1String("equ"))
            out << name;
    }
    return out;
}

QString tessLanguage(const QString& name) {
    static const QHash<QString, QString> names{
        {"english", "eng"},        {"chineseprc", "chi_sim"}, {"chinesesimplified", "chi_sim"},
        {"chinesetaiwan", "chi_tra"}, {"chinesetraditional", "chi_tra"},
        {"chinesehongkong", "chi_tra"}, {"german", "deu"},   {"french", "fra"},
        {"spanish", "spa"},        {"italian", "ita"},        {"portuguese", "por"},
        {"russian", "rus"},        {"japanese", "jpn"},       {"korean", "kor"},
        {"dutch", "nld"},          {"swedish", "swe"},        {"danish", "dan"},
        {"finnish", "fin"},        {"norwegian", "nor"},      {"polish", "pol"},
        {"czech", "ces"},          {"greek", "ell"},          {"turkish", "tur"},
        {"arabic", "ara"},         {"hebrew", "heb"},         {"thai", "tha"},
        {"vietnamese", "vie"},     {"hungarian", "hun"},      {"ukrainian", "ukr"},
    };
    const QString key = name.trimmed().toLower().remove(QLatin1Char(' '));
    if (key.isEmpty())
        return {};
    if (names.contains(key))
        return names.value(key);
    static const QRegularExpression tessName(QStringLiteral("^[a-z]{3}(_[a-z]+)*$"));
    return tessName.match(name.trimmed()).hasMatch() ? name.trimmed() : QString();
}

bool resolveLanguages(const QString& list, QString* tess, QString* error) {
    const QStringList installed = installedLanguages();
    QStringList out;
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[,+;]")),
                                          Qt::SkipEmptyParts)) {
        const QString t = tessLanguage(part);
        if (t.isEmpty()) {
            if (error)
                *error = QStringLiteral("Unknown OCR language \"%1\"").arg(part.trimmed());
            return false;
        }
        if (!installed.contains(t)) {
            if (error)
                *error = QStringLiteral("No recognition data for \"%1\" (%2.traineddata) in %3")
                             .arg(part.trimmed(), t, tessdataDir());
            return false;
        }
        if (!out.contains(t))
            out << t;
    }
    if (out.isEmpty()) {
        if (error)
            *error = QStringLiteral("No OCR language given");
        return false;
    }
    *tess = out.join(QLatin1Char('+'));
    return true;
}

DocFormat formatForPath(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == "txt")
        return DocFormat::Text;
    if (s == "pdf")
        return DocFormat::Pdf;
    if (s == "xlsx" || s == "xls")
        return DocFormat::Xlsx;
    if (s == "doc" || s == "rtf")
        return DocFormat::Rtf;
    if (s == "docx")
        return DocFormat::Docx;
    return DocFormat::Unknown;
}

namespace {

bool isCjk(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Tesseract puts spaces between Chinese characters; they are not part of the text.
QString tidy(QString s) {
    s = s.trimmed();
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char(' ') && i > 0 && i + 1 < s.size() && isCjk(s[i - 1]) &&
            isCjk(s[i + 1]))
            continue;
        out += s[i];
    }
    return out;
}

QString fromTess(char* text) {
    const QString s = QString::fromUtf8(text ? text : "");
    delete[] text;
    return s;
}

struct Monitor {
    tesseract::ETEXT_DESC desc;
    const Cancelled* cancel = nullptr;
    const Progress* progress = nullptr;
    int page = 0, pages = 1, last = -1;
};

bool cancelFunc(void* self, int) {
    auto* m = static_cast<Monitor*>(self);
    return m->cancel && *m->cancel && (*m->cancel)();
}

bool progressFunc(tesseract::ETEXT_DESC* desc, int, int, int, int) {
    auto* m = static_cast<Monitor*>(desc->cancel_this);
    const int pct = (m->page * 100 + std::clamp<int>(desc->progress, 0, 100)) / m->pages;
    if (pct != m->last && m->progress && *m->progress) {
        m->last = pct;
        (*m->progress)(std::min(pct, 99));
    }
    return true;
}

Pix* loadPix(const QString& path, int* dpi) {
    Pix* pix = pixRead(QFile::encodeName(path).constData());
    if (!pix) {
        // Formats Leptonica does not read: through our own reader.
        cv::Mat mat;
        double dx = 0, dy = 0;
        if (!fs::zq::readImageFile(path, &mat, &dx, &dy))
            return nullptr;
        const cv::Mat grey = fs::toGrey(mat);
        pix = pixCreate(grey.cols, grey.rows, 8);
        for (int y = 0; y < grey.rows; ++y) {
            l_uint32* line = pixGetData(pix) + y * pixGetWpl(pix);
            const uchar* src = grey.ptr<uchar>(y);
            for (int x = 0; x < grey.cols; ++x)
                SET_DATA_BYTE(line, x, src[x]);
        }
        pixSetResolution(pix, static_cast<l_int32>(dx), static_cast<l_int32>(dy));
    }
    l_int32 xres = 0, yres = 0;
    pixGetResolution(pix, &xres, &yres);
    if (xres < 50 || xres > 2400) {
        xres = 300;  // Tesseract's size heuristics and the PDF page size need a plausible value
        pixSetResolution(pix, xres, xres);
    }
    *dpi = xres;
    return pix;
}

}  // namespace

bool recognise(const QStringList& images, const Options& options, std::vector<Page>* pages,
               const QString& pdfPath, const Progress& progress, const Cancelled& cancel,
               bool* cancelled, QString* error) {
    if (cancelled)
        *cancelled = false;
    const QString dataDir = tessdataDir();
    if (dataDir.isEmpty()) {
        if (error)
            *error = QStringLiteral("No Tesseract data installed");
        return false;
    }
    tesseract::TessBaseAPI api;
    if (api.Init(QFile::encodeName(dataDir).constData(), options.languages.toUtf8().constData(),
                 tesseract::OEM_LSTM_ONLY) != 0) {
        if (error)
            *error = QStringLiteral("Tesseract could not load \"%1\"").arg(options.languages);
        return false;
    }
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(
        std::clamp(options.pageSegMode, 0, static_cast<int>(tesseract::PSM_COUNT) - 1)));

    // The searchable PDF is written beside the target and moved into place when complete.
    std::unique_ptr<tesseract::TessPDFRenderer> pdf;
    QString pdfBase;
    if (!pdfPath.isEmpty()) {
        pdfBase = pdfPath + QStringLiteral(".part");
        pdf = std::make_unique<tesseract::TessPDFRenderer>(
            QFile::encodeName(pdfBase).constData(), QFile::encodeName(dataDir).constData(), false);
        if (!pdf->BeginDocument("OCR")) {
            if (error)
                *error = QStringLiteral("Cannot write %1").arg(pdfPath);
            return false;
        }
    }

    Monitor mon;
    mon.desc.cancel = &cancelFunc;
    mon.desc.cancel_this = &mon;
    mon.desc.progress_callback2 = &progressFunc;
    mon.cancel = &cancel;
    mon.progress = &progress;
    mon.pages = std::max<int>(1, static_cast<int>(images.size()));
    if (progress)
        progress(0);

    bool ok = true;
    int read = 0;
    for (int i = 0; i < images.size(); ++i) {
        if (cancel && cancel()) {
            if (cancelled)
                *cancelled = true;
            break;
        }
        mon.page = i;
        int dpi = 0;
        Pix* pix = loadPix(images[i], &dpi);
        if (!pix) {
            if (error)
                *error = QStringLiteral("Cannot read %1").arg(images[i]);
            ok = false;
            break;
        }
        api.SetImage(pix);
        api.SetSourceResolution(dpi);
        api.SetInputName(QFile::encodeName(images[i]).constData());
        const int rc = api.Recognize(&mon.desc);
        if (rc != 0 || (cancel && cancel())) {
            pixDestroy(&pix);
            if (cancel && cancel()) {
                if (cancelled)
                    *cancelled = true;
                break;
            }
            if (error)
                *error = QStringLiteral("Recognition failed on %1").arg(images[i]);
            ok = false;
            break;
        }
        Page page;
        page.imagePath = images[i];
        page.size = QSize(pixGetWidth(pix), pixGetHeight(pix));
        page.dpi = dpi;
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                if (it->Empty(tesseract::RIL_TEXTLINE))
                    continue;
                Line line;
                line.text = tidy(fromTess(it->GetUTF8Text(tesseract::RIL_TEXTLINE)));
                int l, t, r, b;
                if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                    line.box = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
                do {
                    Word w;
                    w.text = fromTess(it->GetUTF8Text(tesseract::RIL_WORD)).trimmed();
                    w.confidence = it->Confidence(tesseract::RIL_WORD);
                    if (it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b))
                        w.box = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
                    if (!w.text.isEmpty())
                        line.words.push_back(w);
                } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
                         it->Next(tesseract::RIL_WORD));
                if (!line.text.isEmpty())
                    page.lines.push_back(std::move(line));
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        if (pdf && !pdf->AddImage(&api)) {
            if (error)
                *error = QStringLiteral("Cannot add %1 to the PDF").arg(images[i]);
            ok = false;
        }
        pixDestroy(&pix);
        ++read;
        if (pages)
            pages->push_back(std::move(page));
        if (!ok)
            break;
    }
    api.End();

    if (pdf) {
        const bool ended = pdf->EndDocument();
        pdf.reset();
        const QString written = pdfBase + QStringLiteral(".pdf");
        if (ok && ended && read > 0) {
            if (!fs::replaceWithFinished(written, pdfPath)) {
                if (error)
                    *error = QStringLiteral("Cannot write %1").arg(pdfPath);
                return false;
            }
        } else {
            QFile::remove(written);
            if (ok && !ended) {
                if (error)
                    *error = QStringLiteral("Cannot write %1").arg(pdfPath);
                ok = false;
            }
        }
    }
    if (ok && progress && !(cancelled && *cancelled))
        progress(100);
    return ok;
}

}  // namespace fs::ocr
