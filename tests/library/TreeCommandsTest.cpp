// The tree panel's commands on a library on disk: after each one, failed or not, the folders, the
// model, the tree items and Config.xml agree.

#include "library/Dlg_tree.h"
#include "tests/library/LibraryFixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <unistd.h>

namespace {

using fs::test::foldersBelow;
using fs::test::itemLines;
using fs::test::nodeLines;
using fs::test::nodeLinesInFile;

// A book's folder with its four folders.
QStringList bookDirs(const QString& book) {
    // Paths are relative to the library folder, as foldersBelow lists them. The same list serves
    // when a book comes and when it goes, so a book that left one of its five folders behind would
    // fail the comparison. The order here is free, since the expected list is sorted before use.
    return {book, book + "/Processed", book + "/Processed/KVThumbnail", book + "/Source",
            book + "/Source/KVThumbnail"};
}

// Starts from a catalogue with a root node "Books" and an empty library folder: the root's own
// folder is not there yet and comes with the first category.
struct TreeCommands : fs::test::LibraryWindowTest {
    QString outside;  // a folder beside the library

    void SetUp() override {
        // The base sets up home first, because the path of the folder outside is derived from it.
        LibraryWindowTest::SetUp();
        outside = home.filePath("Outside");
        ASSERT_TRUE(QDir().mkpath(lib));
        ASSERT_TRUE(fs::test::writeFile(outside + "/keep.jpg", "keep"));
        // The catalogue has to be written before start(), which opens the window on it. The second
        // argument is the key of the node selected last, here the root's.
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\"/>\r\n", "r");
        start();
    }

    // Selects the item at a path of item texts from the root ("Books/Category/Book").
    void selectPath(const QString& path) {
        // A path is needed because one text can name several items: after two commands there is a
        // "Book" under both Category and Category1.
        const QStringList names = path.split('/');
        QTreeWidgetItem* item = tree().RootItem();
        ASSERT_TRUE(item && item->text(0) == names[0]);
        for (int i = 1; i < names.size(); ++i) {
            QTreeWidgetItem* next = nullptr;
            for (int k = 0; item && k < item->childCount() && !next; ++k)
                if (item->child(k)->text(0) == names[i])
                    next = item->child(k);
            // ASSERT leaves just this helper, not the calling step, so the trace and the path in
            // the message tell where a selection went wrong.
            ASSERT_TRUE(next) << path.toStdString();
            item = next;
        }
        tree().SelectItem(item);
        // Confirms that the tree took the selection, since the commands work on the selected node.
        ASSERT_EQ(tree().GetSelectedItemText(), names.last());
    }
};

// One command and the difference it makes. Expected states are not written out in full: the loop
// keeps running lists and applies these differences to them.
struct Step {
    const char* what;
    // Gets the fixture as an argument, as the lambdas in the table capture no this.
    std::function<void(TreeCommands&)> act;
    // Removal matches whole strings, so a deleted folder's subfolders must be listed too.
    QStringList addDirs, removeDirs;     // the folders that come and go
    // Edits the running list by index, two spaces of indent per level. Left empty, it means that
    // the model must stay as it was.
    std::function<void(QStringList&)> nodes;  // the change of the node lines
    // With null, a question containing "cannot be undone" is still accepted, as a delete asks
    // before it acts.
    const char* told;                     // part of what the user is told; null: nothing
};

// The steps form one story: each works on the disk and tree the steps before it left, and the
// indexes in the node changes count on that. Moving, adding or dropping a step means checking the
// later ones.
TEST_F(TreeCommands, EveryCommandLeavesModelFoldersItemsAndConfigXmlAgreeing) {
    const QString rootItem = "Books";
    // The target comes first, then the place of the link, as in symlink itself.
    const auto link = [](const QString& to, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
    };
    const Step steps[] = {
        {"new category and book",
         [](TreeCommands& t) {
             t.select("Books");
             t.tree().OnCommand(CDlg_tree::ID_NEWCATEGORYANDBOOK);
         },
         QStringList{"Books", "Books/Category"} + bookDirs("Books/Category/Book"), {},
         [](QStringList& n) { n << "  Category" << "    Book"; }, nullptr},
        {"another new category and book",
         [](TreeCommands& t) {
             t.select("Books");
             t.tree().OnCommand(CDlg_tree::ID_NEWCATEGORYANDBOOK);
         },
         QStringList{"Books/Category1"} + bookDirs("Books/Category1/Book"), {},
         [](QStringList& n) { n << "  Category1" << "    Book"; }, nullptr},
        {"new child node of a category, its label edited",
         [](TreeCommands& t) {
             t.selectPath("Books/Category");
             t.tree().OnCommand(CDlg_tree::ID_NEWCHILDNODE);
             // The selection has to move from Category to the new node, or the editor would rename
             // the category.
             EXPECT_EQ(t.tree().GetSelectedItemText(), "Book1") << "the label edited is the new node's";
             // Qt makes an item's editor a child of the view's viewport, so it can be found there.
             auto* editor = t.tree().m_tree.viewport()->findChild<QLineEdit*>();
             ASSERT_TRUE(editor) << "label editing starts at once";
             EXPECT_EQ(editor->text(), "Book1");
             // Escape ends the editing and leaves the proposed name, so the node is expected as
             // "Book1".
             QTest::keyClick(editor, Qt::Key_Escape);
         },
         bookDirs("Books/Category/Book1"), {},
         [](QStringList& n) { n.insert(3, "    Book1"); }, nullptr},
        {"rename by label",
         [](TreeCommands& t) {
             t.selectPath("Books/Category/Book1");
             t.tree().OnTvnEndlabeledit("Volume 1", false);
         },
         bookDirs("Books/Category/Volume 1"), bookDirs("Books/Category/Book1"),
         [](QStringList& n) { n[3] = "    Volume 1"; }, nullptr},
        {"rename to a name a sibling has (in another case)",
         [](TreeCommands& t) {
             t.selectPath("Books/Category/Volume 1");
             // "BOOK" and "Book" can be two folders on a case-sensitive disk, so a look at the
             // folders alone would not refuse this; the siblings' names have to be compared
             // without regard to case.
             t.tree().OnTvnEndlabeledit("BOOK", false);
         },
         {}, {}, {}, "exists already here"},
        {"rename onto a folder that exists",
         [](TreeCommands& t) {
             // Made by the test, not by a command: a folder that no node has. It stays in the
             // expected folders from here on, but not in the node lines.
             ASSERT_TRUE(QDir().mkpath(t.lib + "/Books/Category/Stray"));
             t.selectPath("Books/Category/Volume 1");
             t.tree().OnTvnEndlabeledit("Stray", false);
         },
         {"Books/Category/Stray"}, {}, {}, "exists already"},
        {"new child node whose folder exists",
         [](TreeCommands& t) {
             t.selectPath("Books/Category");
             // Called directly because the menu command takes no name, and this case needs one
             // that is taken on disk but by no node.
             t.tree().AddChildNode("Stray", true);
         },
         {}, {}, {}, "exists already"},
        {"new child node in a folder that cannot be written",
         [](TreeCommands& t) {
             // Lives until the lambda returns, so the comparison after the step runs with the
             // guard gone.
             fs::test::ReadOnlyFolder readOnly(t.lib + "/Books/Category1");
             ASSERT_TRUE(readOnly.ok());
             t.selectPath("Books/Category1");
             t.tree().AddChildNode("Locked", true);
         },
         {}, {}, {}, "could not be created"},
        {"delete a book with a link inside that points outside",
         [&link](TreeCommands& t) {
             // The delete must remove the link itself and not follow it; keep.jpg behind it is
             // looked for after the last step. The link comes and goes within this step, so it is
             // in neither folder list.
             link(t.outside, t.lib + "/Books/Category/Book/Source/elsewhere");
             t.selectPath("Books/Category/Book");
             t.tree().OnCommand(CDlg_tree::ID_DELETENODE);
         },
         {}, bookDirs("Books/Category/Book"),
         [](QStringList& n) { n.removeAt(2); }, nullptr},
        {"new child node under a category reached through a link",
         [&link](TreeCommands& t) {
             // The real folder must go first, as symlink fails where the name exists. The model is
             // not told: its nodes Category1 and Book stay, now with a link in the folder's place.
             ASSERT_TRUE(QDir(t.lib + "/Books/Category1").removeRecursively());
             // A folder with the same name as the node's book, so that work done through the link
             // would find something to change.
             ASSERT_TRUE(QDir().mkpath(t.outside + "/Linked/Book"));
             link(t.outside + "/Linked", t.lib + "/Books/Category1");
             t.selectPath("Books/Category1");
             t.tree().AddChildNode("Inner", true);
         },
         {"Books/Category1@"}, QStringList{"Books/Category1"} + bookDirs("Books/Category1/Book"),
         {}, "symbolic link"},
        {"delete a category reached through a link: the link stays, the user hears of it",
         [](TreeCommands& t) {
             // Node and disk part here: the two node lines go (index 3 twice, as the second moves
             // up when the first is removed), while "Books/Category1@" stays in the expected
             // folders.
             t.selectPath("Books/Category1");
             t.tree().OnCommand(CDlg_tree::ID_DELETENODE);
         },
         {}, {}, [](QStringList& n) { n.removeAt(3); n.removeAt(3); }, "could not be deleted"},
        {"delete, cancelled",
         [](TreeCommands& t) {
             t.answer = fs::IDCANCEL;
             t.selectPath("Books/Category");
             t.tree().OnCommand(CDlg_tree::ID_DELETENODE);
             // Set back at once, or the next step's delete would be cancelled as well.
             t.answer = fs::IDOK;
         },
         {}, {}, {}, "This cannot be undone."},
        {"delete a category",
         [](TreeCommands& t) {
             t.selectPath("Books/Category");
             t.tree().OnCommand(CDlg_tree::ID_DELETENODE);
         },
         {}, QStringList{"Books/Category", "Books/Category/Stray"} + bookDirs("Books/Category/Volume 1"),
         [](QStringList& n) { n = QStringList{"Books"}; }, nullptr},
    };

    // Both lists run through all steps: no folders at first, and the root alone as node.
    QStringList dirs;
    QStringList nodes{rootItem};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Messages of the step before must not count for this one.
        asked.clear();
        s.act(*this);
        // Lets work that the command left in the event loop run before anything is compared.
        QCoreApplication::processEvents();
        dirs += s.addDirs;
        for (const QString& d : s.removeDirs)
            dirs.removeAll(d);
        // The expected list is compared in sorted order, so the steps can add folders in whatever
        // order reads best.
        dirs.sort();
        if (s.nodes)
            s.nodes(nodes);
        EXPECT_EQ(foldersBelow(lib), dirs);
        EXPECT_EQ(nodeLines(config().GetRoot()), nodes);
        EXPECT_EQ(itemLines(tree().RootItem()), nodes);
        EXPECT_EQ(nodeLinesInFile(configFile()), nodes) << "saved after every command";
        if (s.told) {
            // Guards back(), which needs at least one message. The last one is what counts, so a
            // refusal that follows a question is the text checked.
            ASSERT_FALSE(asked.empty());
            EXPECT_TRUE(asked.back().text.contains(s.told)) << asked.back().text.toStdString();
        } else {
            EXPECT_TRUE(asked.empty() || asked.back().text.contains("cannot be undone"))
                << asked.back().text.toStdString();
        }
    }
    EXPECT_EQ(fs::test::readAll(outside + "/keep.jpg"), "keep") << "nothing outside was touched";
    EXPECT_TRUE(QFileInfo(outside + "/Linked/Book").isDir());
}

// Two categories and books made at 12:00:00.999: the book's key carries 1000 milliseconds.
TEST_F(TreeCommands, ANewCategoryAndBookHaveKeysOneMillisecondApart) {
    // A fixed clock just below the full second: the book's key is the category's plus one, and the
    // suffix runs on from _999 to _1000 instead of carrying into 12:00:01. The keys must differ
    // because the saved selection names its node by key.
    tree().m_fnNow = [] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 999)); };
    select("Books");
    tree().OnCommand(CDlg_tree::ID_NEWCATEGORYANDBOOK);
    const CBookNode* book = tree().GetSelectedNode();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->m_nType, NodeType_Book);
    EXPECT_EQ(book->m_strCreateTime, "2024-05-01 12:00:00_1000");
    EXPECT_EQ(book->m_pParent->m_strCreateTime, "2024-05-01 12:00:00_999");
    EXPECT_EQ(config().m_settings.m_strlastSelNode, book->m_strCreateTime);
    EXPECT_TRUE(itemNamed("Category")->isExpanded());
    EXPECT_TRUE(tree().RootItem()->isExpanded());
}

// Which commands each node offers.
TEST_F(TreeCommands, ContextMenusByNodeType) {
    select("Books");
    tree().OnCommand(CDlg_tree::ID_NEWCATEGORYANDBOOK);
    const CBookNode* root = config().GetRoot();
    const CBookNode* category = root->m_arrChildren.GetAt(0);
    using T = CDlg_tree;
    // The root offers no rename, delete or import.
    EXPECT_EQ(T::MenuCommands(root), (std::vector<int>{T::ID_NEWCATEGORYANDBOOK, T::ID_OPENFOLDER}));
    // A 0 stands for a separator; the five other entries match the five texts compared below, in
    // this order.
    const std::vector<int> node = {T::ID_NEWCHILDNODE, 0, T::ID_RENAMENODE, T::ID_DELETENODE, 0,
                                   T::ID_OPENFOLDER, 0, T::ID_IMPORTFOLDER};
    EXPECT_EQ(T::MenuCommands(category), node);
    EXPECT_EQ(T::MenuCommands(category->m_arrChildren.GetAt(0)), node);
    EXPECT_TRUE(T::MenuCommands(nullptr).empty());

    const auto menu = tree().BuildContextMenu(category);
    ASSERT_TRUE(menu);
    QStringList texts;
    // A disabled entry gets " (off)" and so fails the comparison: all five must be enabled.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text() + (a->isEnabled() ? "" : " (off)");
    const CLanguageTexts& t = config().m_texts;
    // The menu shows the texts without surrounding blanks. By position, m_strTreeMenu_OpenInIE
    // labels ID_OPENFOLDER and m_strTreeMenu_OpenInDir labels ID_IMPORTFOLDER.
    EXPECT_EQ(texts, (QStringList{t.m_strTreeMenu_CreateSubNode.trimmed(), t.m_strTreeMenu_Rename.trimmed(),
                                  t.m_strTreeMenu_Remove.trimmed(), t.m_strTreeMenu_OpenInIE.trimmed(),
                                  t.m_strTreeMenu_OpenInDir.trimmed()}));
    // A right click on no item opens nothing and selects nothing else.
    const CBookNode* before = tree().GetSelectedNode();
    // Two pixels above the viewport's lower edge, below the tree's three rows.
    tree().OnNMRClick(QPoint(5, tree().m_tree.viewport()->height() - 2));
    EXPECT_EQ(tree().GetSelectedNode(), before);
}

// A real label edit: typed into the editor, ended with Enter; the folder moves with the name.
TEST_F(TreeCommands, RenamingByTypingIntoTheLabel) {
    select("Books");
    tree().OnCommand(CDlg_tree::ID_NEWCATEGORYANDBOOK);
    // Works on the new book, which the command left selected.
    ASSERT_TRUE(renameByTyping("Letters 1921"));
    EXPECT_EQ(tree().GetSelectedNode()->m_strName, "Letters 1921");
    EXPECT_TRUE(QFileInfo(lib + "/Books/Category/Letters 1921/Source").isDir());
    EXPECT_FALSE(QFileInfo::exists(lib + "/Books/Category/Book"));
    EXPECT_TRUE(fs::test::readAll(configFile()).contains("name=\"Letters 1921\""));
    EXPECT_FALSE(dlg->isHidden()) << "Enter closed nothing";

    // Escape cancels: nothing changes, and nothing closes.
    tree().OnCommand(CDlg_tree::ID_RENAMENODE);
    auto* editor = tree().m_tree.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree().GetSelectedItemText(), "Letters 1921");
    // The editor is closed, so these keys reach the tree itself, and the window must stay open on
    // them too.
    QTest::keyClick(&tree().m_tree, Qt::Key_Escape);
    QTest::keyClick(&tree().m_tree, Qt::Key_Return);
    EXPECT_FALSE(dlg->isHidden());
}

// The file manager is asked for the node's folder (here, with no session bus, the desktop).
TEST_F(TreeCommands, OpenInTheFileManagerShowsTheNodesFolder) {
    select("Books");
    tree().OnCommand(CDlg_tree::ID_NEWCATEGORYANDBOOK);
    tree().OnCommand(CDlg_tree::ID_OPENFOLDER);
    // The request reaches the desktop some time after the command returns, so the test waits for
    // it.
    ASSERT_TRUE(fs::test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{lib + "/Books/Category/Book/"});
    EXPECT_EQ(tree().GetSourcePath(), lib + "/Books/Category/Book/Source/");
    EXPECT_EQ(tree().GetProcessedPath(), lib + "/Books/Category/Book/Processed/");
}

TEST_F(TreeCommands, TheRootItemFollowsTheLanguageTheRootNodeKeepsItsName) {
    // The item's text is for display, while the node's name is also the folder's name on disk; a
    // change of language must not touch it.
    config().m_texts.m_strMainDialog_RootName = "书库";
    tree().UpdateRootItemText();
    EXPECT_EQ(tree().RootItem()->text(0), "书库");
    // Without a language text the item falls back to the node's name.
    config().m_texts.m_strMainDialog_RootName.clear();
    tree().UpdateRootItemText();
    EXPECT_EQ(tree().RootItem()->text(0), "Books");
    EXPECT_EQ(config().GetRoot()->m_strName, "Books");
}

// Dragging the strip at the panel's right edge sets the tree's width.
TEST_F(TreeCommands, TheSplitterSetsTheTreeWidth) {
    CDlg_tree& panel = tree();
    const int y = panel.height() / 2;
    // Two pixels inside the right edge, on the strip and not on the tree.
    const int x = panel.width() - 2;
    // A move with no button down: the panel finds the strip under the mouse and shows it by the
    // cursor.
    QTest::mouseMove(&panel, QPoint(x, y));
    EXPECT_EQ(panel.m_nHitTest, CDlg_tree::kHitRightBorder);
    EXPECT_EQ(panel.cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(&panel, QPoint(x + 60, y));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(x + 60, y));
    // The edge goes to where the mouse is, not by the distance dragged: a panel 240 wide is
    // gripped at 238 and ends 298 wide, 58 more and not 60.
    EXPECT_EQ(panel.width(), x + 60);
    EXPECT_EQ(dlg->m_nTreeWidth, x + 60);
    EXPECT_EQ(panel.m_tree.width(), panel.width() - CDlg_tree::kSplitterWidth);
    // The drag flag is global, so it must be down again after the release.
    EXPECT_EQ(g_bTreeSplitterDrag, 0);
}

}  // namespace
