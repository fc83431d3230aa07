// The help documents name the program's controls as the program shows them: every name set in
// bold in a document's text is the label or the tip of a control that the window, its menus or
// the dialogs its buttons open show in that document's language.

#include "app/Dlg_Option.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"
#include "tests/library/LibraryFixture.h"
#include "ui/FButton.h"
#include "ui/FListBox.h"
#include "ui/ListLayout.h"
#include "ui/FStatic.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

using fs::test::WhenModal;

// The text sources of the documents, by the language the program shows them in.
const std::map<QString, QString> kDocumentLanguages = {
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("zh_CN"), QString::fromUtf16(u"中文")},
    {QStringLiteral("zh_TW"), QString::fromUtf16(u"繁体")},
};

// Each name set in bold (**...**), with the file it is in.
std::vector<std::pair<QString, QString>> boldNames(const QString& folder) {
    std::vector<std::pair<QString, QString>> out;
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    QDirIterator files(folder, {QStringLiteral("*.md")}, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString text = QString::fromUtf8(fs::test::readAll(file));
        for (auto m = bold.globalMatch(text); m.hasNext();)
            out.emplace_back(QFileInfo(file).fileName(), m.next().captured(1).simplified());
    }
    return out;
}

// What a control says: its label, and its tip.
void addShown(QWidget& top, QSet<QString>& out) {
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(&top);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(&top) && w != &top)
            continue;
        QStringList texts{w->toolTip()};
        if (auto* s = qobject_cast<FStatic*>(w))
            texts << s->m_strLabel;
        else if (auto* c = qobject_cast<FStatic_ColorMode*>(w))
            texts << c->m_strLabel;
        if (auto* b = qobject_cast<FButtonBase*>(w))
            texts << b->m_strText;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        for (const QString& t : texts)
            if (!t.simplified().isEmpty())
                out.insert(t.simplified());
    }
}

void addEntries(const QMenu* menu, QSet<QString>& out) {
    if (!menu)
        return;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            out.insert(a->text().simplified());
}

struct HelpDocumentNames : fs::test::LibraryWindowTest {
    // A book with a flattened spread and a single page, its files on disk.
    void startWithPages() {
        const QString book = lib + QStringLiteral("/Books/Letters/Book/");
        QImage page(300, 400, QImage::Format_RGB32);
        page.fill(Qt::white);
        for (const char* f : {"Source/a.jpg", "Source/a_left.jpg", "Source/a_right.jpg", "Processed/a_left.jpg",
                              "Processed/a_right.jpg", "Source/b.jpg", "Processed/b_left.jpg"}) {
            QDir().mkpath(QFileInfo(book + f).path() + QStringLiteral("/KVThumbnail"));
            ASSERT_TRUE(page.save(book + f));
        }
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                    "<Node name=\"Book\" type=\"2\" createTime=\"b\">\r\n"
                    "<Node name=\"a.jpg\" type=\"3\" Seal=\"0\" PaperType=\"1\" ScanPaperType=\"0\" ColorMode=\"0\" "
                    "ItemType=\"0\" ShenFenZhengType=\"1\"/>\r\n"
                    "<Node name=\"b.jpg\" type=\"3\" Seal=\"0\" PaperType=\"0\" ScanPaperType=\"1\" ColorMode=\"0\" "
                    "ItemType=\"0\" ShenFenZhengType=\"1\"/>\r\n"
                    "</Node>\r\n</Node>\r\n</Node>\r\n",
                    "b");
        start();
        ASSERT_EQ(dlg->m_dlgFileList.GetItemCount(), 2);
    }
    void switchLanguage(const QString& language) {
        config().m_settings.m_strLanguageMode = language;
        config().LoadLanguage(language);
        dlg->ApplyCaptionTexts();
        dlg->ApplyLanguage(false);
    }
    // Runs `act`, which opens a pop-up menu, and takes its entries.
    void addPopup(const char* what, const std::function<void()>& act, QSet<QString>& out) {
        SCOPED_TRACE(what);
        bool taken = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || taken)
                return;
            taken = true;
            addEntries(menu, out);
            menu->close();
        });
        poll.start();
        act();
        // Some menus come from a posted message.
        EXPECT_TRUE(fs::test::waitUntil([&] { return taken; }));
    }
    // Runs `act`, which opens a modal dialog, and takes what the dialog shows.
    void addDialog(const char* what, const std::function<void()>& act, QSet<QString>& out) {
        SCOPED_TRACE(what);
        WhenModal take([&out](QWidget* w) {
            addShown(*w, out);
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(fs::IDCANCEL);
            return true;
        });
        act();
        EXPECT_TRUE(take.acted());
    }
    // A right click on a tree item, as the window system reports it to the tree.
    void rightClick(QTreeWidgetItem* item) {
        QWidget* viewport = tree().m_tree.viewport();
        const QPoint at = tree().m_tree.visualItemRect(item).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &menu);
    }
    void rightClickRow(int row) {
        FListBox& box = dlg->m_dlgFileList.m_lbFileList;
        const QPoint at = box.Layout().Parts(row, box.m_bThumbnailMode != 0).text.center();
        QTest::mouseClick(&box, Qt::RightButton, {}, at);
    }

    // Everything the program shows in the language: both views, the menus of the help button,
    // the tree and the page list, and the dialogs of the buttons the documents talk about.
    QSet<QString> shownIn(const QString& language) {
        switchLanguage(language);
        QSet<QString> out;
        CDlg_FileList& list = dlg->m_dlgFileList;
        addPopup("help menu", [&] { QTest::mouseClick(&dlg->m_btnHelp, Qt::LeftButton); }, out);
        addPopup("library menu", [&] { rightClick(tree().m_tree.topLevelItem(0)); }, out);
        addPopup("book menu", [&] { rightClick(itemNamed(QStringLiteral("Book"))); }, out);
        addPopup("page menu", [&] { rightClickRow(0); }, out);
        // The pages checked, as the dialogs below want them.
        if (!list.m_lbFileList.HasCheckedItem())
            QTest::mouseClick(&list.m_btnCheckAll, Qt::LeftButton);
        addShown(*dlg, out);
        QTest::mouseClick(&dlg->m_btnImageProcess, Qt::LeftButton);
        addShown(*dlg, out);
        QTest::mouseClick(&dlg->m_btnImageProcess, Qt::LeftButton);
        addDialog("export", [&] { QTest::mouseClick(&list.m_btnExport, Qt::LeftButton); }, out);
        addDialog("ocr", [&] { QTest::mouseClick(&dlg->m_btnOcr, Qt::LeftButton); }, out);
        addDialog("print", [&] { QTest::mouseClick(&dlg->m_btnPrint, Qt::LeftButton); }, out);
        addDialog("settings", [&] { QTest::mouseClick(&dlg->m_btnOption, Qt::LeftButton); }, out);
        // The camera view, as its button shows it.
        dlg->OnCommand(CVorlenDlg::IDC_CLOSE);
        EXPECT_EQ(dlg->m_bBrowseMode, 0);
        addShown(*dlg, out);
        dlg->OnCommand(CVorlenDlg::IDC_MAINHOME);
        return out;
    }
};

TEST_F(HelpDocumentNames, EveryNameInBoldIsAControlTheProgramShows) {
    startWithPages();
    const QString sources = fs::test::sourceDir() + QStringLiteral("/tools/docgen/text/");
    for (const auto& [folder, language] : kDocumentLanguages) {
        SCOPED_TRACE(folder.toStdString());
        const QSet<QString> shown = shownIn(language);
        const auto names = boldNames(sources + folder);
        EXPECT_GE(names.size(), 10u) << "the documents name the controls they talk about";
        for (const auto& [file, name] : names)
            EXPECT_TRUE(shown.contains(name)) << file.toStdString() << ": " << name.toStdString();
    }
}

}  // namespace
