// fs-ocr-demo [--language English|中文|繁体] [--grab OUT.png]: the OCR export dialog in a language,
// as the main window opens it, over a plain window. With --grab the dialog is saved as a picture
// and the program ends; its Start runs nothing.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "output/Dlg_OCRExport.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();
    // Gives the argument after the first occurrence of name, or an empty string when name is
    // absent or is the last argument. The bound check keeps i + 1 inside the list.
    const auto option = [&](const QString& name) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    const QString language = option("--language").isEmpty() ? QStringLiteral("English") : option("--language");
    const QString grab = option("--grab");

    CLanguageTexts texts;
    texts.Load(fs::CPaths::instance().resource(QStringLiteral("Language/%1.xml").arg(language)));
    CSettingValues settings;
    settings.m_strLanguageMode = language;
    int saveType = 3;
    QString ocrPath = QDir::tempPath() + QStringLiteral("/Folioscribe OCR");
    QString outputFile;

    // The context points at the local variables above. They stay alive long enough because the
    // dialog is created and destroyed inside app.exec(), before main returns.
    fs::OcrExportContext ctx;
    ctx.settings = &settings;
    ctx.texts = &texts;
    ctx.nOcrSaveType = &saveType;
    ctx.strOcrPath = &ocrPath;
    ctx.strOcrOutputFile = &outputFile;
    ctx.hasCheckedPage = [] { return true; };
    ctx.currentPageIndex = [] { return 6; };
    ctx.saveSettings = [] {};
    ctx.runExport = [] {};
    ctx.now = [] { return QDateTime::currentDateTime(); };

    QWidget window;
    window.setWindowTitle(QStringLiteral("Folioscribe"));
    window.setStyleSheet(QStringLiteral("background:#2b2b2b; color:#cfcfcf;"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A window behind the OCR export dialog")), 0, Qt::AlignCenter);
    window.resize(1000, 700);
    if (grab.isEmpty())
        window.show();

    int rc = 0;
    // The dialog is opened from a timer so that it runs inside the event loop: a quit() called
    // before exec() would have no effect, and exec() would then go on waiting.
    QTimer::singleShot(100, &window, [&] {
        CDlg_OCRExport dlg(ctx, &window);
        if (!grab.isEmpty()) {
            // This branch prepares and shows the dialog itself instead of calling DoModal, takes
            // the picture at once and quits.
            dlg.OnInitDialog();
            dlg.show();
            rc = dlg.grab().save(grab) ? 0 : 1;
            app.quit();
            return;
        }
        dlg.DoModal();
        app.quit();
    });
    app.exec();
    // Set through the reference captured by the timer's function: 1 when the picture could not be
    // saved, otherwise 0, also when no picture was asked for.
    return rc;
}
