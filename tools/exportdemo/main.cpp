// fs-export-demo [--language NAME] [--type 0|1] [--books]: the export settings dialog (or, with
// --books, the book choice of the node export) in a language of the resource folder, on a
// configuration of its own in a temporary folder. For screenshots; it writes nothing else.

#include <QApplication>
#include <QTemporaryDir>

#include "config/AppConfig.h"
#include "output/Dlg_ExportChoice.h"
#include "output/Dlg_Export.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    QTemporaryDir home;
    const fs::CPaths resolved = fs::CPaths::resolve(fs::CPaths::processInputs(args));
    fs::CPaths::setInstance(fs::CPaths(home.path(), resolved.resourceDir()));
    fs::installFontFallbacks();

    const auto value = [&args](const char* option, const QString& fallback) {
        const int i = args.indexOf(QLatin1String(option));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    CAppConfig config;
    config.SetDocumentsFolderSource([&home] { return home.path(); });
    config.Load(home.path() + QStringLiteral("/Config.xml"));
    config.LoadLanguage(value("--language", QStringLiteral("English")));
    config.m_settings.m_strExportSetting_ExportType = value("--type", QStringLiteral("0"));
    config.m_settings.m_strExportSetting_Image = QStringLiteral("5");

    if (args.contains(QLatin1String("--books"))) {
        CBookNode* root = config.NewNode(QStringLiteral("Library"), NodeType_Root, nullptr, {});
        for (const char* category : {"Letters", "Maps"}) {
            CBookNode* c = config.NewNode(QString::fromUtf8(category), NodeType_Category, root, {});
            for (int i = 1; i <= 3; ++i)
                config.NewNode(QStringLiteral("%1 %2").arg(QString::fromUtf8(category)).arg(1920 + i),
                               NodeType_Book, c, {})
                    ->m_bExportChecked = i == 2;
        }
        CDlg_ExportBooks dlg(nullptr, root, home.path(), config.m_texts);
        dlg.DoModal();
        return 0;
    }
    CDlg_Export dlg(nullptr, config, {});
    dlg.DoModal();
    return 0;
}
