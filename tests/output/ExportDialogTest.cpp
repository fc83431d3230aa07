// The export settings dialog and the two choice dialogs, driven offscreen.

#include "config/AppConfig.h"
#include "config/BookNode.h"
#include "output/Dlg_ExportChoice.h"
#include "output/ExportJob.h"
#include "output/ExportServices.h"
#include "platform/Paths.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"
#include "ui/ChooserStart.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fs;

namespace {

// Each test gets an empty temporary folder as its documents folder, a CAppConfig loaded from it,
// and message boxes answered in code, so no test waits for a user. Settings are checked twice
// over: config.m_settings is what memory holds, saved() is what reached the file.
class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        CPaths::setInstance(CPaths(tmp.path(), test::resourceDir()));
        // Set before Load, so that a documents folder asked for during loading already lies inside
        // tmp.
        config.SetDocumentsFolderSource([this] { return tmp.path(); });
        config.Load(tmp.path() + QStringLiteral("/Config.xml"));
        // tmp starts empty, so Load itself has to leave a Config.xml behind. saved() reads that
        // file in the tests.
        ASSERT_TRUE(QFileInfo::exists(tmp.path() + QStringLiteral("/Config.xml")));
        // Each request is recorded for the test to inspect and answered with OK at once. The
        // lambda holds this, so it must not outlive the fixture.
        setMessageBoxResponder([this](const MessageBoxRequest& r) {
            asked.push_back(r);
            return IDOK;
        });
    }
    // The responder, the chooser's home folder and the remembered folder are global to the
    // process. Left in place, the responder would point at a destroyed fixture and the folders
    // would leak into the next test.
    void TearDown() override {
        setMessageBoxResponder({});
        setChooserHomeFolder({});
        forgetChosenFolder();
    }

    // The settings as Config.xml holds them now.
    CSettingValues saved() const {
        // A new object is filled from disk on each call, so a value changed only in
        // config.m_settings does not show up here.
        CSettingValues s;
        s.Load(tmp.path() + QStringLiteral("/Config.xml"));
        return s;
    }
    // Both hooks append to one list, which lets a test check their order as well as that they ran.
    ExportDialogHooks recording() {
        return {[this] { calls << QStringLiteral("enable"); },
                [this] { calls << QStringLiteral("start"); }};
    }

    // Declared first and so destroyed last: the folder is still there while config goes away.
    QTemporaryDir tmp;
    CAppConfig config;
    std::vector<MessageBoxRequest> asked;
    QStringList calls;
};

TEST_F(ExportDialogTest, OpensWithTheSettingsAndSavesATypeAtOnce) {
    // Changed in memory only. The dialog is expected to start from these values, not from the
    // file.
    config.m_settings.m_strExportSetting_ExportType = QStringLiteral("0");
    config.m_settings.m_strExportSetting_Image = QStringLiteral("2");
    CDlg_Export dlg(nullptr, config, recording());
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.m_radType[0]->GetCheck());
    EXPECT_FALSE(dlg.m_radType[1]->GetCheck());
    // The stored format is an index into m_radFormat, so "2" checks the third button alone. The
    // dialog is never shown here, so isVisible() would be false for every button; isVisibleTo
    // tells whether a button would appear with the dialog.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dlg.m_radFormat[static_cast<std::size_t>(i)]->GetCheck(), i == 2);
        EXPECT_TRUE(dlg.m_radFormat[static_cast<std::size_t>(i)]->isVisibleTo(&dlg));
    }
    // Opening stores the recognition languages of its hidden list.
    EXPECT_EQ(config.m_settings.m_strExporOcrLanguage, QStringLiteral("English,ChinesePRC"));

    dlg.m_radType[1]->click();
    for (FRadioButton* r : dlg.m_radFormat)
        EXPECT_FALSE(r->isVisibleTo(&dlg));
    // The type is in memory and in the file straight after the click, before either closing button
    // is used.
    EXPECT_EQ(config.m_settings.m_strExportSetting_ExportType, QStringLiteral("1"));
    EXPECT_EQ(saved().m_strExportSetting_ExportType, QStringLiteral("1"));
    dlg.m_btnCancel.click();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    // Cancel does not take the type back, and the empty call list shows that it starts no export
    // either.
    EXPECT_EQ(saved().m_strExportSetting_ExportType, QStringLiteral("1"));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ExportDialogTest, ConfirmStoresTheFormatAndTheFolderThenStartsTheExport) {
    // Neither "exports" nor "new" exists yet, so Confirm has to create both levels.
    const QString folder = tmp.path() + QStringLiteral("/exports/new");
    config.m_settings.m_strExportSetting_ExportDirectory = QStringLiteral("  ") + folder;
    CDlg_Export dlg(nullptr, config, recording());
    dlg.OnInitDialog();
    dlg.m_radFormat[4]->click();
    EXPECT_EQ(config.m_settings.m_strExportSetting_Image, QStringLiteral("4"));
    // The click reached the settings in memory, but the file still holds "0".
    EXPECT_EQ(saved().m_strExportSetting_Image, QStringLiteral("0"));  // saved by Confirm
    dlg.m_btnConfirm.click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(calls, (QStringList{"enable", "start"}));
    EXPECT_EQ(saved().m_strExportSetting_Image, QStringLiteral("4"));
    // The stored path loses its two leading spaces and gains a closing slash: "
    // <tmp>/exports/new" becomes "<tmp>/exports/new/".
    EXPECT_EQ(saved().m_strExportSetting_ExportDirectory, folder + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ExportDialogTest, AFormatOutsideTheChoicesIsKept) {
    // The buttons cover 0 to 5, so "6" matches none of them. With nothing checked, Confirm must
    // leave the stored value alone instead of writing a button's index over it.
    config.m_settings.m_strExportSetting_Image = QStringLiteral("6");
    CDlg_Export dlg(nullptr, config, recording());
    dlg.OnInitDialog();
    for (FRadioButton* r : dlg.m_radFormat)
        EXPECT_FALSE(r->GetCheck());
    dlg.m_btnConfirm.click();
    EXPECT_EQ(saved().m_strExportSetting_Image, QStringLiteral("6"));
}

TEST_F(ExportDialogTest, APdfStoredByTheLastExportStandsForItsFolder) {
    // Only the path is made up; neither docs nor book.pdf is created. The dialog therefore has to
    // tell a document from a folder by its name, turning "<tmp>/docs/book.pdf" into "<tmp>/docs/".
    const QString pdf = tmp.path() + QStringLiteral("/docs/book.pdf");  // since moved away
    config.m_settings.m_strExportSetting_ExportDirectory = pdf;
    CDlg_Export dlg(nullptr, config, recording());
    dlg.OnInitDialog();
    dlg.m_btnConfirm.click();
    EXPECT_EQ(saved().m_strExportSetting_ExportDirectory, tmp.path() + QStringLiteral("/docs/"));
    EXPECT_FALSE(QFileInfo::exists(pdf));  // no folder of the document's name
}

TEST_F(ExportDialogTest, WithoutAFolderConfirmSaysSoAndExportsNothing) {
    CDlg_Export dlg(nullptr, config, recording());
    dlg.OnInitDialog();
    // Spaces alone count as no folder, just like an empty field.
    dlg.m_editFolder.setText(QStringLiteral("  "));
    dlg.m_btnConfirm.click();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    // An ASSERT, because the lines below read asked[0] and would run past the end of an empty
    // vector.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Error"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Output dir must not null."));
    EXPECT_FALSE(asked[0].showCancel);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(saved().m_strExportSetting_ExportDirectory, QString());
}

// Where the save question of the PDF export that Confirm starts opens: the folder of the last
// export, else the folder chosen last in this run, else the library; never the program's folder
// with Config.xml and the logs.
TEST_F(ExportDialogTest, TheSaveQuestionOpensWhereTheUserChoseLastElseInTheLibrary) {
    const QString library = tmp.path() + QStringLiteral("/Lib");
    // A space and non-ASCII letters in the name check that the path comes through the dialog and
    // the job unchanged.
    const QString chosen = tmp.path() + QStringLiteral("/chosen 目录");
    const QString docs = tmp.path() + QStringLiteral("/docs");
    // All three folders exist, so a missing folder cannot be what decides a case.
    for (const QString& f : {library, chosen, docs})
        ASSERT_TRUE(QDir().mkpath(f));
    setChooserHomeFolder([library] { return library; });
    struct Case {
        const char* what;
        QString exportDirectory;
        QString chosenBefore;
        QString opensIn;
    };
    // The cases rise in precedence. The last one also has a folder chosen in this run, which shows
    // that the last export's folder wins over it. The PDF itself is not on disk; only its folder
    // is.
    const Case cases[] = {
        {"nothing chosen yet", {}, {}, library},
        {"a folder chosen in this run", {}, chosen, chosen},
        {"the document of the last export", docs + QStringLiteral("/book.pdf"), chosen, docs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The remembered folder outlives an iteration, so it is cleared before each case sets its
        // own. The first case then passes an empty string, which has to count as nothing chosen.
        forgetChosenFolder();
        rememberChosenFolder(c.chosenBefore);
        config.m_settings.m_strExportSetting_ExportDirectory = c.exportDirectory;
        CDlg_Export dlg(nullptr, config, recording());
        dlg.OnInitDialog();
        dlg.m_radType[1]->click();
        dlg.m_btnConfirm.click();
        // In the first two cases no export folder is stored, and Confirm still has to succeed for
        // this type.
        ASSERT_EQ(dlg.result(), IDOK);

        // The export that Confirm starts asks where to save the PDF.
        BookSnapshot book;
        // One checked page gives the job something to export, so that it gets as far as the save
        // question.
        book.pages.resize(1);
        book.pages[0].bChecked = true;
        WaitJobServices services;
        services.SelectedBookPages = [&book] { return std::optional<BookSnapshot>(book); };
        CWaitJob job;
        job.m_pServices = &services;
        // Copied after Confirm, so the job works with what the dialog has just stored.
        job.m_settings = config.m_settings;
        ExportHooks hooks;
        QStringList startPaths;
        // The empty answer stands for a cancelled question. The job ends as Cancelled without
        // writing a PDF, and the start path is all that is kept.
        hooks.ChooseSaveFile = [&startPaths](const SaveFileRequest& r) {
            startPaths << r.startPath;
            return QString();
        };
        EXPECT_EQ(CExportJob(job, hooks).Export(false), JobOutcome::Cancelled);
        ASSERT_EQ(startPaths.size(), 1);
        // The start path includes a file name, so path() takes the folder part, and cleanPath
        // evens out slashes before the comparison.
        EXPECT_EQ(QDir::cleanPath(QFileInfo(startPaths[0]).path()), c.opensIn);
    }
}

TEST_F(ExportDialogTest, TheExportCommandResetsTheTypeToImagesBeforeTheDialog) {
    config.m_settings.m_strExportSetting_ExportType = QStringLiteral("1");
    // With "1" in the file as well, a "0" read while the dialog is open can only come from the
    // command's reset.
    config.m_settings.Save();
    QString typeWhileOpen;
    bool shown = false;
    // OpenExportSettings does not return until its dialog closes, so the checks run from a timer
    // that fires inside the dialog's own event loop.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<CDlg_Export*>(QApplication::activeModalWidget());
        // Until the dialog is the active modal widget, the callback does nothing and the timer
        // tries again.
        if (!dlg)
            return;
        poll.stop();
        shown = true;
        typeWhileOpen = saved().m_strExportSetting_ExportType;
        EXPECT_TRUE(dlg->m_radType[0]->GetCheck());
        // This click closes the dialog. Without it OpenExportSettings would never return and the
        // test would hang.
        dlg->m_btnConfirm.click();
    });
    poll.start();
    OpenExportSettings(config, recording());
    // Guards the checks inside the callback, which would be skipped silently if no dialog came up.
    EXPECT_TRUE(shown);
    EXPECT_EQ(typeWhileOpen, QStringLiteral("0"));
    EXPECT_EQ(calls, (QStringList{"enable", "start"}));
}

// ---- choice dialogs --------------------------------------------------------------------------

std::unique_ptr<CPageItem> page(int id, const char* file, bool checked) {
    auto p = std::make_unique<CPageItem>();
    p->m_nID = id;
    p->m_strFileName = QString::fromLatin1(file);
    // The page name is the file name without its last extension: "a.jpg" gives "a".
    p->m_strName = QFileInfo(p->m_strFileName).completeBaseName();
    p->m_bChecked = checked;
    return p;
}

TEST(ExportChoiceTest, ThePagesChosenBecomeTheCheckedPages) {
    CBookNode book(QStringLiteral("B"), NodeType_Book, nullptr, {});
    book.m_arrItems.push_back(page(1, "a.jpg", true));
    book.m_arrItems.push_back(page(2, "b.jpg", false));
    book.m_arrItems.push_back(page(3, "c.jpg", false));
    CLanguageTexts texts;
    {
        // The inner scope destroys the dialog before the book is examined, so the flags seen
        // afterwards are the book's own.
        CDlg_ExportPart dlg(nullptr, &book, texts);
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.m_tree.topLevelItemCount(), 3);
        EXPECT_EQ(dlg.m_tree.topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(dlg.m_tree.topLevelItem(1)->checkState(0), Qt::Unchecked);
        EXPECT_TRUE(dlg.m_tree.topLevelItem(2)->text(0).contains(QLatin1String("c.jpg")));
        dlg.m_tree.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg.m_tree.topLevelItem(2)->setCheckState(0, Qt::Checked);
        dlg.m_btnCancel.click();
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    EXPECT_EQ(book.m_arrItems[0]->m_bChecked, 1);  // Cancel changes nothing
    {
        // A second dialog on the same book starts from 1, 0, 0 again. The same two changes, now
        // confirmed, give 0, 0, 1.
        CDlg_ExportPart dlg(nullptr, &book, texts);
        dlg.OnInitDialog();
        dlg.m_tree.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg.m_tree.topLevelItem(2)->setCheckState(0, Qt::Checked);
        dlg.m_btnConfirm.click();
        EXPECT_EQ(dlg.result(), IDOK);
    }
    EXPECT_EQ((std::vector<int>{book.m_arrItems[0]->m_bChecked, book.m_arrItems[1]->m_bChecked,
                                book.m_arrItems[2]->m_bChecked}),
              (std::vector<int>{0, 0, 1}));
}

TEST(ExportChoiceTest, TheBooksChosenAreGivenInLibraryOrderWithTheirFolders) {
    CAppConfig tree;
    // The tree is Root with Cat (A, and B holding C) and Other (D). B is a book that has a book
    // inside it, so the dialog must offer both levels.
    CBookNode* root = tree.NewNode(QStringLiteral("Root"), NodeType_Root, nullptr, {});
    CBookNode* cat = tree.NewNode(QStringLiteral("Cat"), NodeType_Category, root, {});
    CBookNode* a = tree.NewNode(QStringLiteral("A"), NodeType_Book, cat, {});
    CBookNode* b = tree.NewNode(QStringLiteral("B"), NodeType_Book, cat, {});
    CBookNode* c = tree.NewNode(QStringLiteral("C"), NodeType_Book, b, {});
    CBookNode* other = tree.NewNode(QStringLiteral("Other"), NodeType_Category, root, {});
    CBookNode* d = tree.NewNode(QStringLiteral("D"), NodeType_Book, other, {});
    // D starts out chosen, as if from an earlier export, to show that Confirm also clears flags.
    d->m_bExportChecked = 1;
    a->m_arrItems.push_back(page(1, "p.jpg", false));

    CDlg_ExportBooks dlg(nullptr, root, QStringLiteral("/lib/"), CLanguageTexts());
    dlg.OnInitDialog();
    // The root gets no item of its own; its children are the top level, so item 0 is Cat and item
    // 1 is Other.
    QTreeWidgetItem* catItem = dlg.m_tree.topLevelItem(0);
    ASSERT_EQ(catItem->text(0), QStringLiteral("Cat"));
    EXPECT_FALSE(catItem->flags() & Qt::ItemIsUserCheckable);  // only books are chosen
    catItem->child(0)->setCheckState(0, Qt::Checked);            // A
    catItem->child(1)->child(0)->setCheckState(0, Qt::Checked);  // C, inside B
    EXPECT_EQ(dlg.m_tree.topLevelItem(1)->child(0)->checkState(0), Qt::Checked);  // D, as stored
    dlg.m_tree.topLevelItem(1)->child(0)->setCheckState(0, Qt::Unchecked);
    dlg.m_btnConfirm.click();

    // A reference into the dialog, usable only while dlg lives.
    const std::vector<ChosenBook>& chosen = dlg.Chosen();
    ASSERT_EQ(chosen.size(), 2u);
    // The relative path leaves out the root, while the processed folder includes it: "Cat/A"
    // against "/lib/Root/Cat/A/Processed/".
    EXPECT_EQ(chosen[0].strRelPath, QStringLiteral("Cat/A"));
    EXPECT_EQ(chosen[0].book.book, reinterpret_cast<quintptr>(a));
    EXPECT_EQ(chosen[0].book.strProcessedDir, QStringLiteral("/lib/Root/Cat/A/Processed/"));
    // The page of A is unchecked and still counted, so the snapshot takes pages whatever their
    // check state.
    EXPECT_EQ(chosen[0].book.pages.size(), 1u);
    EXPECT_EQ(chosen[1].strRelPath, QStringLiteral("Cat/B/C"));
    // Flags are written for each book by itself: B stays 0 although C inside it is chosen, and D
    // drops from 1 to 0.
    EXPECT_EQ((std::vector<int>{a->m_bExportChecked, b->m_bExportChecked, c->m_bExportChecked,
                                d->m_bExportChecked}),
              (std::vector<int>{1, 0, 1, 0}));
}

}  // namespace
