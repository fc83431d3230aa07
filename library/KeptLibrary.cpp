/*
 * Puts the two messages around a change of the output folder on screen. Both functions only read
 * the configuration: the first returns the catalogue the user agreed to reopen and leaves the
 * opening to its caller, the second just informs.
 */
#include "library/KeptLibrary.h"

#include "ui/MessageBox.h"

#include <QDir>

namespace fs {

CAppConfig::KeptCatalogue askReopenKeptLibrary(const CAppConfig& config, const QString& chosen,
                                               QWidget* owner) {
    const CAppConfig::KeptCatalogue kept = config.KeptCatalogueOf(chosen);
    // The paths are cleaned before they are compared, so "/books/" and "/books" count as the same
    // folder. Choosing the folder already in use asks nothing.
    if (kept.file.isEmpty() || QDir::cleanPath(kept.outputDir) == QDir::cleanPath(config.GetOutputDir()))
        return {};
    const CLanguageTexts& t = config.m_texts;
    // Both paths go into one arg call, so a "%2" inside a folder's name is not taken for a
    // placeholder.
    const QString question =
        QStringLiteral("The folder %1 held a library before; its catalogue is kept as %2.\\n"
                       "OK opens that library again. Cancel starts a new, empty library.")
            .arg(QDir::toNativeSeparators(kept.outputDir), QDir::toNativeSeparators(kept.file));
    if (askUser(t.m_strMessageBox_Tooltip, question, true, 0, owner) != IDOK)
        return {};
    return kept;
}

void tellCatalogueKept(const CAppConfig& config, const QString& oldFolder, const QString& keptAs,
                       QWidget* owner) {
    if (keptAs.isEmpty())
        return;
    // The answer is ignored, as there is nothing to decide.
    askUser(config.m_texts.m_strMessageBox_Tooltip,
            QStringLiteral("The catalogue of the library in %1 is kept as %2.\\nChoose that folder "
                           "again as the output folder to open it.")
                .arg(QDir::toNativeSeparators(oldFolder), QDir::toNativeSeparators(keptAs)),
            false, 0, owner);
}

}  // namespace fs
