#pragma once
// The main window over a temporary program folder and library, as the tree panel and the wizards
// live in it: message boxes answered by the test and recorded, the desktop opener caught, the
// window in the browse view.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookTree.h"
#include "library/Dlg_tree.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace fs::test {

// A file written with the folders it needs.
inline bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeAll(path, data);
}

// Every folder below `root`, relative, sorted; links are listed with "@" and not followed.
inline QStringList foldersBelow(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            out << rel + "@";
        else if (info.isDir())
            out << rel;
    }
    out.sort();
    return out;
}

// The nodes of a tree, depth first, as "name" indented by two blanks per level.
inline QStringList nodeLines(const CBookNode* root) {
    QStringList out;
    std::function<void(const CBookNode*, int)> walk = [&](const CBookNode* n, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + n->m_strName;
        for (const auto& c : n->m_arrChildren)
            walk(c.get(), depth + 1);
    };
    if (root)
        walk(root, 0);
    return out;
}

// The same of the tree items.
inline QStringList itemLines(const QTreeWidgetItem* root) {
    QStringList out;
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* i, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + i->text(0);
        for (int k = 0; k < i->childCount(); ++k)
            walk(i->child(k), depth + 1);
    };
    if (root)
        walk(root, 0);
    return out;
}

// The tree as Config.xml holds it.
inline QStringList nodeLinesInFile(const QString& configFile) {
    CBookTree t;
    t.LoadTree(configFile);
    return nodeLines(t.GetRoot());
}

struct LibraryWindowTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // No desktop's file manager is reached from a test: there is no session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + home.filePath("no-bus")));
        lib = home.filePath(QStringLiteral("Lib"));
        fs::CPaths::setInstance(fs::CPaths(home.path(), fs::test::resourceDir()));
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
        previousOpener = fs::setFileOpener([this](const QString& p) {
            opened << p;
            return true;
        });
    }
    void TearDown() override {
        dlg.reset();
        fs::setMainWnd(nullptr);
        fs::setMessageBoxResponder({});
        fs::setFileOpener(previousOpener);
        fs::CPaths::setInstance(saved);
    }

    QString configFile() const { return home.filePath(QStringLiteral("Config.xml")); }

    // One field of every page of the first category's first book, as Config.xml holds them.
    QStringList pageFieldInFile(const std::function<QString(const CPageItem&)>& field) const {
        CBookTree t;
        t.LoadTree(configFile());
        QStringList out;
        const CBookNode* b = t.GetRoot()->m_arrChildren.at(0)->m_arrChildren.at(0).get();
        for (const auto& page : b->m_arrItems)
            out << field(*page);
        return out;
    }
    QStringList pagesInFile() const {
        return pageFieldInFile([](const CPageItem& p) { return p.m_strName; });
    }

    // A Config.xml that names the library folder (and holds `tree`, the Node elements).
    void writeConfig(const QByteArray& tree, const QByteArray& lastSel = {}) {
        const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n"
                                "<LanguageMode>English</LanguageMode>\r\n<OutputDir>" +
                                lib.toUtf8() + "</OutputDir>\r\n<lastSelNode>" + lastSel +
                                "</lastSelNode>\r\n" + tree + "</Setting>\r\n";
        ASSERT_TRUE(writeFile(configFile(), text));
    }

    // The window as the application starts it, shown, in the browse view.
    void start() {
        dlg = std::make_unique<CVorlenDlg>();
        dlg->m_fnWorkArea = [] { return QRect(0, 0, 1920, 1040); };
        const QString documents = home.filePath(QStringLiteral("Documents"));
        dlg->m_config.SetDocumentsFolderSource([documents] { return documents; });
        fs::setMainWnd(dlg.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
        dlg->OnCommand(CVorlenDlg::IDC_MAINHOME);
        QCoreApplication::processEvents();
    }

    CDlg_tree& tree() { return dlg->m_dlgTree; }
    CAppConfig& config() { return dlg->m_config; }
    QTreeWidgetItem* itemNamed(const QString& name) const {
        const auto found = dlg->m_dlgTree.m_tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void select(const QString& name) {
        QTreeWidgetItem* item = itemNamed(name);
        ASSERT_TRUE(item) << name.toStdString();
        dlg->m_dlgTree.SelectItem(item);
    }
    // The rename command on the selected item, the text typed over its label and Enter, as the
    // user does it; true once the item shows the text.
    bool renameByTyping(const QString& text) {
        dlg->m_dlgTree.OnCommand(CDlg_tree::ID_RENAMENODE);
        auto* editor = dlg->m_dlgTree.m_tree.viewport()->findChild<QLineEdit*>();
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return waitUntil([&] { return dlg->m_dlgTree.GetSelectedItemText() == text; });
    }
    QStringList askedTexts() const {
        QStringList out;
        for (const auto& r : asked)
            out << r.text;
        return out;
    }

    QTemporaryDir home;
    QString lib;
    fs::CPaths saved = fs::CPaths::instance();
    fs::FileOpener previousOpener;
    std::unique_ptr<CVorlenDlg> dlg;
    std::vector<fs::MessageBoxRequest> asked;
    QStringList opened;
    int answer = fs::IDOK;
};

}  // namespace fs::test
