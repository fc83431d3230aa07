// The library-folder and create-book wizards, the names they propose, the scan command on an
// empty library, and what selecting a book does with a library written elsewhere.

#include "config/LanguageTexts.h"
#include "library/BookNames.h"
#include "library/Dlg_CreateBookNode.h"
#include "library/Dlg_SetOutputDir.h"
#include "library/Dlg_tree.h"
#include "tests/library/LibraryFixture.h"
#include "ui/PathDialog.h"

#include <QImage>
#include <QTest>

#include <array>
#include <functional>
#include <optional>

namespace {

using fs::test::foldersBelow;
using fs::test::nodeLines;
using fs::test::nodeLinesInFile;
using fs::test::readAll;
using fs::test::WhenModal;

// ---- the proposed names ----

TEST(BookNames, ProposalsFollowTheDefaultsAndAreAlwaysFree) {
    QTemporaryDir tmp;
    const QString lib = tmp.path();
    const CLanguageTexts none;  // the texts a language file has not set
    CBookTree tree;
    CBookNode* root = tree.NewNode("Books", NodeType_Root, nullptr, "");
    EXPECT_EQ(fs::DefaultCategoryName(none, nullptr, lib), "Default Category") << "no tree yet";
    EXPECT_EQ(fs::DefaultCategoryName(none, root, lib), "Default Category");
    CBookNode* dc1 = tree.NewNode("Default Category1", NodeType_Category, root, "");
    tree.NewNode("Default Category3", NodeType_Category, root, "");
    EXPECT_EQ(fs::DefaultCategoryName(none, root, lib), "Default Category2");

    CBookTree one;
    CBookNode* oneRoot = one.NewNode("Books", NodeType_Root, nullptr, "");
    one.NewNode("Default Category", NodeType_Category, oneRoot, "");
    EXPECT_EQ(fs::DefaultCategoryName(none, oneRoot, lib), "Default Category1")
        << "the base alone only while there is no category";
    // A name taken in another case, or by a folder on disk that no node has, is passed over.
    one.NewNode("default category1", NodeType_Book, oneRoot, "");
    ASSERT_TRUE(QDir().mkpath(lib + "/Books/Default Category2"));
    EXPECT_EQ(fs::DefaultCategoryName(none, oneRoot, lib), "Default Category3");

    EXPECT_EQ(fs::DefaultBookName(none, nullptr, lib), "Default Book");
    EXPECT_EQ(fs::DefaultBookName(none, dc1, lib), "Default Book");
    tree.NewNode("Default Book", NodeType_Book, dc1, "");
    EXPECT_EQ(fs::DefaultBookName(none, dc1, lib), "Default Book2");
    tree.NewNode("Default Book2", NodeType_Book, dc1, "");
    EXPECT_EQ(fs::DefaultBookName(none, dc1, lib), "Default Book3");

    // New child nodes: the book name under a category, the new-folder name under a book, then
    // numbered from 1.
    CBookNode* book = dc1->m_arrChildren.GetAt(0);
    EXPECT_EQ(fs::NewChildName(none, dc1, lib), "Default Book1");
    const QString newFolder = none.m_strWizard_AddNewFolder;
    EXPECT_EQ(fs::NewChildName(none, book, lib), newFolder);
    tree.NewNode(newFolder, NodeType_Book, book, "");
    EXPECT_EQ(fs::NewChildName(none, book, lib), newFolder + "1");
    EXPECT_EQ(fs::NewChildName(none, nullptr, lib), "");

    // Language texts are the bases; one that cannot name a folder gives way to the built-in one.
    CLanguageTexts texts;
    texts.m_strWizard_DefaultCategoryName = "分类";
    texts.m_strWizard_DefaultBookName = "a/b";
    EXPECT_EQ(fs::DefaultCategoryName(texts, nullptr, lib), "分类");
    EXPECT_EQ(fs::DefaultBookName(texts, nullptr, lib), "Default Book");
}

// ---- the wizards in the main window ----

struct Wizards : fs::test::LibraryWindowTest {
    void TearDown() override {
        fs::setFolderChooser({});
        LibraryWindowTest::TearDown();
    }
    // Answers the folder chooser with `folder` (empty: cancelled).
    void chooseFolder(const QString& folder) {
        fs::setFolderChooser([folder](const fs::FolderRequest&) { return folder; });
    }
};

// The scan command on an empty library: the folder wizard (a folder chosen, Confirm) and the
// create wizard (the proposed names, Create), clicked as a user does, leave the new book
// selected with its four folders in the chosen library folder.
TEST_F(Wizards, ScanOnAnEmptyLibraryWalksBothWizardsToASelectedBook) {
    start();
    ASSERT_TRUE(QDir().mkpath(lib));
    chooseFolder(lib);
    QString proposedFolder, category, book, tip;
    const auto folderWizard = WhenModal::on<CDlg_SetOutputDir>([&](CDlg_SetOutputDir& w) {
        w.m_btnBrowse.click();
        proposedFolder = w.m_editFolder.text();
        w.m_btnConfirm.click();
    });
    const auto bookWizard = WhenModal::on<CDlg_CreateBookNode>([&](CDlg_CreateBookNode& w) {
        category = w.m_editCategory.text();
        book = w.m_editBook.text();
        tip = w.m_stTip.m_strLabel;
        w.m_btnCreate.click();
    });
    dlg->OnCommand(CVorlenDlg::IDC_STARTSCAN);

    ASSERT_TRUE(folderWizard->acted());
    ASSERT_TRUE(bookWizard->acted());
    EXPECT_EQ(proposedFolder, lib + "/");
    const CLanguageTexts& t = config().m_texts;
    EXPECT_EQ(category, t.m_strWizard_DefaultCategoryName);
    EXPECT_EQ(book, t.m_strWizard_DefaultBookName);
    EXPECT_EQ(tip, t.m_strWizard_WizardTooltip_Welcome);

    const CBookNode* selected = tree().GetSelectedNode();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->m_nType, NodeType_Book);
    EXPECT_EQ(nodeLines(config().GetRoot()), (QStringList{t.m_strMainDialog_RootName,
                                                         "  " + category, "    " + book}));
    const QString folder = lib + "/" + t.m_strMainDialog_RootName + "/" + category + "/" + book;
    for (const char* sub : {"Source", "Source/KVThumbnail", "Processed", "Processed/KVThumbnail"})
        EXPECT_TRUE(QFileInfo(folder + "/" + sub).isDir()) << sub;
    EXPECT_EQ(tree().GetSourcePath(), folder + "/Source/");
    EXPECT_EQ(config().m_settings.m_strlastSelNode, selected->m_strCreateTime);
    const QByteArray file = readAll(configFile());
    EXPECT_TRUE(file.contains("<OutputDir>" + lib.toUtf8() + "/</OutputDir>"));
    EXPECT_EQ(nodeLinesInFile(configFile()), nodeLines(config().GetRoot()));
    // No camera here: the scan went on to the camera view, which says so.
    EXPECT_EQ(dlg->m_nViewMode, ViewMode_Camera);
}

TEST_F(Wizards, TheCreateWizardEndedWithoutCreateMakesNothing) {
    start();
    const std::function<void(CDlg_CreateBookNode&)> ends[] = {
        [](CDlg_CreateBookNode& w) { w.m_btnCancel.click(); },
        [](CDlg_CreateBookNode& w) { w.m_btnClose.click(); },
        [](CDlg_CreateBookNode& w) { w.close(); },
        [](CDlg_CreateBookNode& w) {
            // Enter and Escape end nothing; the close button does.
            QTest::keyClick(&w, Qt::Key_Return);
            QTest::keyClick(&w, Qt::Key_Escape);
            if (w.isVisible())
                w.m_btnClose.click();
        },
    };
    for (const auto& end : ends) {
        const auto act = WhenModal::on<CDlg_CreateBookNode>(end);
        CDlg_CreateBookNode wizard;
        EXPECT_EQ(wizard.DoModal(), fs::IDCANCEL);
        EXPECT_TRUE(act->acted());
    }
    EXPECT_EQ(config().GetRoot(), nullptr);
    EXPECT_EQ(tree().GetItemCount(), 0);
    EXPECT_TRUE(foldersBelow(config().GetOutputDir()).isEmpty());
}

TEST_F(Wizards, RefusedNamesKeepTheCreateWizardOpenAndLeaveNothingBehind) {
    start();
    config().m_settings.m_strOutputDir = lib;
    std::vector<int> states;
    const auto act = WhenModal::on<CDlg_CreateBookNode>([&](CDlg_CreateBookNode& w) {
        w.m_editCategory.setText("  ");
        w.m_btnCreate.click();
        states.push_back(w.isVisible());
        w.m_editCategory.setText("Letters");
        w.m_editBook.setText("Source");  // allowed under a category
        w.m_btnCreate.click();
    });
    CDlg_CreateBookNode wizard;
    EXPECT_EQ(wizard.DoModal(), fs::IDOK);
    ASSERT_TRUE(act->acted());
    EXPECT_EQ(states, std::vector<int>{1}) << "the refused name kept it open";
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.front().text.contains("empty")) << asked.front().text.toStdString();
    EXPECT_EQ(nodeLines(config().GetRoot()),
              (QStringList{config().m_texts.m_strMainDialog_RootName, "  Letters", "    Source"}));
    EXPECT_EQ(tree().GetSelectedNode()->m_strName, "Source");
}

TEST_F(Wizards, TheCreateWizardByWhatTheTreeHolds) {
    writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                "<Node name=\"Book\" type=\"2\" createTime=\"b\"/>\r\n"
                "</Node>\r\n</Node>\r\n");
    ASSERT_TRUE(QDir().mkpath(lib + "/Books/Letters/Book"));
    start();
    const CLanguageTexts& t = config().m_texts;
    struct Case {
        const char* select;  // item to select; null: none
        QString tip;
        bool categoryEnabled;
    } cases[] = {
        {nullptr, t.m_strWizard_WizardTooltip_Default, true},
        {"Books", t.m_strWizard_WizardTooltip_Root, true},
        {"Letters", t.m_strWizard_WizardTooltip_Category, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select ? c.select : "nothing");
        tree().m_tree.clearSelection();
        if (c.select)
            select(c.select);
        CDlg_CreateBookNode wizard;
        wizard.OnInitDialog();
        EXPECT_EQ(wizard.m_stTip.m_strLabel, c.tip);
        EXPECT_EQ(wizard.m_editCategory.isEnabled(), c.categoryEnabled);
        EXPECT_FALSE(wizard.m_spinNum.isVisibleTo(&wizard));
    }
    // A category selected: the book goes into it, under a name no sibling has.
    CDlg_CreateBookNode wizard;
    wizard.OnInitDialog();
    EXPECT_EQ(wizard.m_editCategory.text(), "Letters");
    EXPECT_EQ(wizard.m_editBook.text(), t.m_strWizard_DefaultBookName + "2");
    wizard.OnBnClickedCreate();
    EXPECT_EQ(wizard.result(), fs::IDOK);
    EXPECT_EQ(tree().GetSelectedParentText(), "Letters");
    EXPECT_EQ(tree().GetSelectedItemText(), t.m_strWizard_DefaultBookName + "2");
    EXPECT_TRUE(QFileInfo(lib + "/Books/Letters/" + t.m_strWizard_DefaultBookName + "2/Source").isDir());
}

TEST_F(Wizards, TheFolderWizardProposesAndStoresTheLibraryFolder) {
    start();
    const QString before = config().GetOutputDir();
    ASSERT_TRUE(QDir().mkpath(lib + "/Books"));  // a library of an older version
    CDlg_SetOutputDir wizard;
    wizard.m_fnNow = [] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 7)); };
    wizard.OnInitDialog();
    EXPECT_EQ(wizard.m_editFolder.text(), before);
    chooseFolder({});
    wizard.OnBnClickedBrowse();
    EXPECT_EQ(wizard.m_strOutputDir, before) << "a cancelled chooser changes nothing";
    chooseFolder(lib);
    wizard.OnBnClickedBrowse();
    EXPECT_EQ(wizard.m_strOutputDir, lib + "/2024-03-07 090507/");
    EXPECT_FALSE(QFileInfo::exists(lib + "/2024-03-07 090507")) << "nothing is made here";
    EXPECT_EQ(config().GetOutputDir(), before) << "only Confirm stores it";

    // The close button leaves the setting; Confirm stores and saves it.
    {
        const auto act = WhenModal::on<CDlg_SetOutputDir>([](CDlg_SetOutputDir& w) {
            w.m_btnBrowse.click();
            w.m_btnClose.click();
        });
        CDlg_SetOutputDir closed;
        EXPECT_EQ(closed.DoModal(), fs::IDCANCEL);
    }
    EXPECT_EQ(config().GetOutputDir(), before);
    wizard.OnBnClickedConfirm();
    EXPECT_EQ(wizard.result(), fs::IDOK);
    EXPECT_EQ(config().GetOutputDir(), lib + "/2024-03-07 090507/");
    EXPECT_TRUE(readAll(configFile()).contains("<OutputDir>" + lib.toUtf8() + "/2024-03-07 090507/</OutputDir>"));
}

// Another folder confirmed while a library exists: after the user agreed, a new, empty library
// begins; the old catalogue is kept beside Config.xml and its folders stay.
TEST_F(Wizards, AnotherFolderForAnExistingLibraryStartsANewOneAndKeepsTheOld) {
    writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                "<Node name=\"Letters\" type=\"1\" createTime=\"c\"/>\r\n</Node>\r\n");
    ASSERT_TRUE(QDir().mkpath(lib + "/Books/Letters"));
    start();
    const QString other = home.filePath("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    chooseFolder(other);
    CDlg_SetOutputDir wizard;
    wizard.OnInitDialog();
    wizard.OnBnClickedBrowse();
    answer = fs::IDCANCEL;
    wizard.OnBnClickedConfirm();
    EXPECT_EQ(config().GetOutputDir(), lib) << "the user said no";
    EXPECT_EQ(tree().GetItemCount(), 2);

    answer = fs::IDOK;
    wizard.OnBnClickedConfirm();
    EXPECT_EQ(wizard.result(), fs::IDOK);
    EXPECT_EQ(config().GetOutputDir(), other + "/");
    EXPECT_EQ(config().GetRoot(), nullptr);
    EXPECT_EQ(tree().GetItemCount(), 0);
    EXPECT_TRUE(nodeLinesInFile(configFile()).isEmpty());
    const QStringList kept = QDir(home.path()).entryList({"Config.xml.library-*"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(nodeLinesInFile(home.filePath(kept[0])), (QStringList{"Books", "  Letters"}));
    EXPECT_TRUE(QFileInfo(lib + "/Books/Letters").isDir());
}

// ---- selecting a book of a library written elsewhere ----

QByteArray bookWithPages(const QByteArray& pages) {
    return "<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
           "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
           "<Node name=\"1921\" type=\"2\" createTime=\"b\">\r\n" +
           pages + "</Node>\r\n</Node>\r\n</Node>\r\n";
}

QByteArray page(const char* name) {
    return QByteArray("<Node name=\"") + name +
           "\" type=\"3\" Seal=\"0\" PaperType=\"1\" ScanPaperType=\"0\" ColorMode=\"0\" "
           "ItemType=\"0\" ShenFenZhengType=\"1\"/>\r\n";
}

TEST_F(Wizards, ABookWhoseFolderIsMissingLoadsAndLosesNothing) {
    writeConfig(bookWithPages(page("a.jpg") + page("b.jpg")), "b");
    ASSERT_TRUE(QDir().mkpath(lib));  // the library is there, the book's folder is not
    start();
    const CBookNode* book = tree().GetSelectedNode();
    ASSERT_TRUE(book) << "lastSelNode selects the book";
    EXPECT_EQ(book->m_strName, "1921");
    EXPECT_EQ(book->m_arrItems.GetSize(), 2);
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 2);
    EXPECT_TRUE(foldersBelow(lib).isEmpty()) << "nothing made";
    dlg.reset();  // saves
    const QByteArray file = readAll(configFile());
    EXPECT_TRUE(file.contains("name=\"a.jpg\"") && file.contains("name=\"b.jpg\""));
}

TEST_F(Wizards, SelectingABookDropsPagesWithoutSourceButNeverTheirFiles) {
    writeConfig(bookWithPages(page("a.jpg") + page("b.jpg") + page("c.jpg")), "b");
    const QString source = lib + "/Books/Letters/1921/Source/";
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (const char* keep : {"a.jpg", "c.jpg"})
        ASSERT_TRUE(QDir().mkpath(source) && img.save(source + keep));
    ASSERT_TRUE(QDir().mkpath(source + "KVThumbnail"));
    ASSERT_TRUE(img.save(source + "KVThumbnail/b.jpg"));  // b's source is gone, its thumbnail not
    start();
    const CBookNode* book = tree().GetSelectedNode();
    ASSERT_TRUE(book);
    QStringList pages;
    for (const auto& p : book->m_arrItems)
        pages << p->m_strFileName;
    EXPECT_EQ(pages, (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_TRUE(QFileInfo::exists(source + "KVThumbnail/b.jpg")) << "no file is deleted";
    EXPECT_EQ(dlg->m_dlgFileList.GetCurItem(), book->m_arrItems.GetAt(1)) << "the last page";
    // The page view gets the last page; it was never flattened, so its captured picture is
    // what the views show.
    const std::array<QString, 3> paths = {QString(), QString(), source + "c.jpg"};
    EXPECT_EQ(dlg->m_dlgImgPreview.m_strImagePath, paths);
}

// A Source folder that cannot be reached is no proof that a page's file is gone: every page
// stays, in the list and in Config.xml, and the user hears once which folder it is.
TEST_F(Wizards, ABookWhoseSourceCannotBeReachedKeepsEveryPageAndSaysSoOnce) {
    const QString bookDir = lib + "/Books/Letters/1921/";
    const QString source = bookDir + "Source";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool closed;  // no rights on the folder while the book is shown
    } cases[] = {
        {"a link to a disk that is not mounted",
         [&] {
             ASSERT_TRUE(QDir(source).removeRecursively());
             ASSERT_TRUE(QFile::link(home.filePath("unmounted/Source"), source));
         },
         false},
        {"no Source folder at all", [&] { ASSERT_TRUE(QDir(source).removeRecursively()); }, false},
        // Last: it skips where permissions cannot be taken away.
        {"a folder without rights", [] {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(QDir(lib).removeRecursively() || !QFileInfo::exists(lib));
        asked.clear();
        writeConfig(bookWithPages(page("a.jpg") + page("b.jpg")), "b");
        ASSERT_TRUE(QDir().mkpath(source + "/KVThumbnail"));
        ASSERT_TRUE(fs::test::writeFile(source + "/a.jpg", "jpeg"));  // b.jpg is gone or unreadable
        k.arrange();
        {
            std::optional<fs::test::ClosedFolder> closed;
            if (k.closed) {
                closed.emplace(source);
                if (!closed->ok())
                    GTEST_SKIP() << "the folder is read whatever its permissions";
            }
            start();
            ASSERT_EQ(tree().GetSelectedNode()->m_strName, "1921");
            EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 2);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_TRUE(asked[0].text.contains(QDir::toNativeSeparators(source)))
                << asked[0].text.toStdString();
            select("Letters");
            select("1921");
            EXPECT_EQ(asked.size(), 1u) << "told once";
            EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 2);
        }
        dlg.reset();  // saves
        const QByteArray file = readAll(configFile());
        EXPECT_TRUE(file.contains("name=\"a.jpg\"") && file.contains("name=\"b.jpg\""));
    }
}

// A page whose file is a link to a disk not mounted is not known to be gone either; a page
// whose file is not there in a readable Source folder is.
TEST_F(Wizards, APageWhoseFileLinksToNowhereStaysAndAMissingOneGoes) {
    const QString source = lib + "/Books/Letters/1921/Source/";
    ASSERT_TRUE(QDir().mkpath(source + "KVThumbnail"));
    ASSERT_TRUE(fs::test::writeFile(source + "a.jpg", "jpeg"));
    ASSERT_TRUE(QFile::link(home.filePath("unmounted/b.jpg"), source + "b.jpg"));
    writeConfig(bookWithPages(page("a.jpg") + page("b.jpg") + page("c.jpg")), "b");
    start();
    QStringList pages;
    for (const auto& p : tree().GetSelectedNode()->m_arrItems)
        pages << p->m_strFileName;
    EXPECT_EQ(pages, (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_TRUE(asked.empty());
}

TEST_F(Wizards, TheSelectionRemembersTheNodeAndTheListsScrollPosition) {
    QByteArray pages;
    const QString source = lib + "/Books/Letters/1921/Source/";
    ASSERT_TRUE(QDir().mkpath(source));
    for (int i = 0; i < 30; ++i) {
        const QByteArray name = "p" + QByteArray::number(i) + ".jpg";
        pages += page(name.constData());
        ASSERT_TRUE(fs::test::writeFile(source + name, "jpeg"));
    }
    writeConfig(bookWithPages(pages), "missing-key");
    start();
    EXPECT_EQ(tree().GetSelectedNode(), nullptr) << "a key naming no node selects nothing";
    EXPECT_FALSE(dlg->m_btnStartScan.isHidden());
    EXPECT_FALSE(dlg->m_stStartScan.isHidden());

    // 30 rows of 20 pixels in a list 400 high scroll by up to 200.
    CBookNode* book = config().GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(0);
    book->m_nCurIndex = 150;
    dlg->m_dlgFileList.m_lbFileList.resize(240, 400);
    select("1921");
    EXPECT_EQ(config().m_settings.m_strlastSelNode, "b");
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 30);
    EXPECT_EQ(dlg->m_dlgFileList.m_lbFileList.GetScrollPos(), 150);
    EXPECT_EQ(dlg->m_dlgFileList.GetCurItem(), book->m_arrItems.GetAt(29)) << "the last page";

    select("Letters");
    EXPECT_EQ(config().m_settings.m_strlastSelNode, "c");
    EXPECT_EQ(dlg->m_dlgFileList.GetItemCount(), 0) << "a category shows no pages";
    select("1921");
    EXPECT_EQ(dlg->m_dlgFileList.m_lbFileList.GetScrollPos(), 150) << "restored";
}

}  // namespace
