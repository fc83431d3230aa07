#pragma once
// What the OCR tests share: rendered pages with their text, file contents and a window that takes
// the result offer.

#include "platform/Messages.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace fs::test {

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small page of one paragraph in a language, saved as a PNG at 254 dpi; its text in *truth.
inline bool writeRenderedPage(const QString& path, const QString& language, uint64_t seed,
                              QString* truth) {
    scene::PageSpec spec;
    spec.language = language;
    spec.seed = seed;
    spec.sizeMm = QSizeF(100, 60);
    spec.fontPt = 12;
    spec.heading = false;
    spec.paragraphs = scene::generateParagraphs(language, seed, 1);
    scene::FlatPage page = scene::renderPage(spec, 10.0);
    *truth = page.text();
    const int h = zq::addImage(page.image, 254, 254);
    const bool ok = zqSaveImage(h, path.toUtf8().constData(), 0) == 1;
    zqReleaseImage(h);
    return ok;
}

// Keeps the paths of the result offers it receives.
class OfferWindow : public MessageWindow<QObject> {
public:
    QStringList offered;

protected:
    qintptr OnMessage(const Message& m) override {
        if (m.msg == WM_OpenResultFile)
            offered << m.payload.toString();
        return 0;
    }
};

}  // namespace fs::test
