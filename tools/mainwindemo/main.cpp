// fs-mainwin-demo: the program's main window without the start-up picture, put into a view and a
// frame state by the same commands a user gives, for screenshots.
//   --home DIR          program folder (as the program takes it)
//   --language NAME     the language of the user interface (English, 中文, ...)
//   --library           a library of several categories and books in DIR/Library, a book selected
//   --browse            the main-page command: from the camera view to the browse view
//   --restore           the maximise/restore command: the 1100 x 700 window
//   --tree-hidden       the tree switch: the tree panel collapsed (browse view)
//   --menu              the context menu of the selected book, open
//   --edit-label        the label of the selected book being edited
//   --wizard folder|book  the library-folder or the create-book wizard, open

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QTreeWidgetItem>

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/AppConfig.h"
#include "config/TimestampName.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_SetOutputDir.h"
#include "platform/Fonts.h"
#include "platform/Paths.h"

namespace {

QString argValue(const QStringList& args, const QString& name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Config.xml with the language and, when asked, a library of several categories and books.
void prepareConfig(const QString& home, const QString& language, bool library) {
    CAppConfig config;
    config.Load(home + QStringLiteral("/Config.xml"));
    if (!language.isEmpty()) {
        config.m_settings.m_strLanguageMode = language;
        config.LoadLanguage(language);
    }
    if (library && !config.GetRoot()) {
        config.m_settings.m_strOutputDir = home + QStringLiteral("/Library");
        QDir().mkpath(config.m_settings.m_strOutputDir);
        QDateTime t(QDate(2024, 3, 7), QTime(9, 0));
        const auto key = [&t] {
            t = t.addSecs(1);
            return fs::NodeCreateKey(t);
        };
        CBookNode* root = config.CreateNode(config.m_texts.m_strMainDialog_RootName,
                                            NodeType_Root, nullptr, key());
        const std::pair<QString, QStringList> shelves[] = {
            {QStringLiteral("Letters"), {QStringLiteral("1921"), QStringLiteral("1922"),
                                         QStringLiteral("Correspondence with the parish council")}},
            {QStringLiteral("Parish Registers"), {QStringLiteral("Baptisms 1850-1870"),
                                                  QStringLiteral("Marriages")}},
            {QStringLiteral("古籍善本"), {QStringLiteral("史记 卷一"), QStringLiteral("诗经")}},
            {QStringLiteral("Maps"), {}},
        };
        for (const auto& [category, books] : shelves) {
            CBookNode* cat = config.CreateNode(category, NodeType_Category, root, key());
            for (const QString& book : books)
                config.CreateNode(book, NodeType_Book, cat, key());
        }
        const CBookNode* selected = root->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(1);
        config.m_settings.m_strlastSelNode = selected->m_strCreateTime;
    }
    config.SaveAll();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    fs::CPaths::setInstance(fs::CPaths::resolve(fs::CPaths::processInputs(args)));
    fs::installFontFallbacks();
    prepareConfig(fs::CPaths::instance().programDir(), argValue(args, QStringLiteral("--language")),
                  args.contains(QLatin1String("--library")));

    CVorlenDlg dlg;
    fs::setMainWnd(&dlg);
    QTimer::singleShot(0, &dlg, [&] {
        if (args.contains(QLatin1String("--browse")))
            dlg.OnCommand(CVorlenDlg::IDC_MAINHOME);
        if (args.contains(QLatin1String("--tree-hidden")))
            dlg.OnCommand(CVorlenDlg::IDC_TREESWITCH);
        if (args.contains(QLatin1String("--restore")))
            dlg.OnCommand(CVorlenDlg::IDC_MAXRESTORE);
        CDlg_tree& tree = dlg.m_dlgTree;
        const QList<QTreeWidgetItem*> selected = tree.m_tree.selectedItems();
        if (args.contains(QLatin1String("--edit-label")))
            tree.OnRenameNode();
        if (args.contains(QLatin1String("--menu")) && !selected.isEmpty()) {
            // Opened after the window has settled; exec keeps it open.
            QTimer::singleShot(300, &dlg, [&tree, item = selected.first()] {
                tree.OnNMRClick(tree.m_tree.visualItemRect(item).center());
            });
        }
        const QString wizard = argValue(args, QStringLiteral("--wizard"));
        QTimer::singleShot(300, &dlg, [wizard] {
            if (wizard == QLatin1String("folder")) {
                CDlg_SetOutputDir w;
                w.DoModal();
            } else if (wizard == QLatin1String("book")) {
                CDlg_CreateBookNode w;
                w.DoModal();
            }
        });
    });
    dlg.DoModal();
    fs::setMainWnd(nullptr);
    return 0;
}
