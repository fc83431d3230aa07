/*
 * Maps a document kind and an interface language name to a fixed relative file name, which
 * documentPath resolves through CPaths. A name that matches no branch, even an empty one, gets the
 * last return of its case, so a new language needs a branch only once it has its own file.
 */
#include "app/HelpDocuments.h"

#include "platform/Paths.h"

namespace fs::help {

QString documentFile(Document document, const QString& languageMode) {
    const QString simplified = QString::fromUtf16(u"中文");
    const QString traditional = QString::fromUtf16(u"繁体");
    switch (document) {
    case Document::Manual:
        if (languageMode == simplified)
            return QStringLiteral("doc/tavro/tavro_chi_sim.pdf");
        if (languageMode == traditional)
            return QStringLiteral("doc/tavro/tavro_chi_tra.pdf");
        if (languageMode == QLatin1String("Polish"))
            return QStringLiteral("doc/tavro/tavro_polish.pdf");
        return QStringLiteral("doc/tavro/tavro_eng.pdf");
    case Document::Faq:
        if (languageMode == simplified)
            return QStringLiteral("doc/FAQ/tavro_chi_sim_FAQ.pdf");
        if (languageMode == traditional)
            return QStringLiteral("doc/FAQ/tavro_chi_tra_FAQ.pdf");
        return QStringLiteral("doc/FAQ/tavro_chi_en_FAQ.pdf");
    case Document::ScanningHints: {
        // Lowering the case leaves Chinese characters as they are, so the test against simplified
        // still works, while "Polish" and "POLISH" both match. Traditional Chinese takes the
        // default picture.
        const QString lower = languageMode.toLower();
        if (lower == simplified)
            return QStringLiteral("doc/Attention cn.jpg");
        if (lower == QLatin1String("polish"))
            return QStringLiteral("doc/Attention po.jpg");
        return QStringLiteral("doc/Attention en.jpg");
    }
    case Document::QuickStart:
        return QString::fromUtf16(u"doc/TavroPagerro操作说明(概述-快速入门).pdf");
    }
    // Reached only by a value outside the enum; the result is a null string.
    return {};
}

QString documentPath(Document document, const QString& languageMode) {
    return CPaths::instance().resource(documentFile(document, languageMode));
}

}  // namespace fs::help
