// The configuration object and Config.xml: the default file, loading, saving, the tree in the
// file, and what happens to files that cannot be read or written.

#include "config/AppConfig.h"
#include "config/XmlDoc.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/zq/Log.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using fs::test::readAll;
using fs::test::writeAll;

// The clock that make() hands to the configuration, so stamps derived from it can be written out
// literally: 2024-03-07 21:05:07.042 appears in folder and file names as 20240307210507, without
// the milliseconds.
const QDateTime kNow(QDate(2024, 3, 7), QTime(21, 5, 7, 42));

// One string per direct child, as name:type:createTime, for instance "Twin:2:first". The creation
// time is included because siblings may share a name and type, and it is then what tells them
// apart. The node must not be null.
QStringList childNames(const CBookNode* n) {
    QStringList out;
    for (const auto& c : n->m_arrChildren)
        out << QString("%1:%2:%3").arg(c->m_strName).arg(c->m_nType).arg(c->m_strCreateTime);
    return out;
}

// One string per page, as file name, '#' and ID, for instance "b.jpg#1". With the ID in the string
// a comparison checks the numbering as well as the order, so a gap left by a skipped page would
// show.
QStringList pageNames(const CBookNode* n) {
    QStringList out;
    for (const auto& p : n->m_arrItems)
        out << QString("%1#%2").arg(p->m_strFileName).arg(p->m_nID);
    return out;
}

// The nodes depth first, two blanks per level.
QStringList treeLines(const CBookNode* node, int depth = 0) {
    QStringList out;
    // A configuration without a tree has a null root; it gives an empty list, so callers can pass
    // GetRoot() unchecked.
    if (!node)
        return out;
    out << QString(depth * 2, QLatin1Char(' ')) + node->m_strName;
    for (const auto& c : node->m_arrChildren)
        out << treeLines(c.get(), depth + 1);
    return out;
}

// Reads the file through a tree of its own, so the result shows what is on disk, whatever a
// configuration object still holds in memory.
QStringList treeLinesInFile(const QString& path) {
    CBookTree t;
    t.LoadTree(path);
    return treeLines(t.GetRoot());
}

// Gives each test a fresh temporary folder with its own program, Documents and library paths.
// Tests get their object from make() or load(), and whatever that object tells the user is
// collected in told, in order.
struct Config : ::testing::Test {
    QTemporaryDir tmp;
    QString home;     // the program folder, which holds Config.xml
    QString docs;     // the user's Documents folder
    QString lib;      // a library folder
    QString file;     // Config.xml
    QStringList told; // what the user was told
    // Copied while the fixture is constructed, before SetUp replaces the instance that the whole
    // process shares. TearDown puts it back, so later tests do not see paths into a deleted
    // temporary folder.
    fs::CPaths saved = fs::CPaths::instance();

    void SetUp() override {
        home = tmp.path() + "/home";
        docs = tmp.path() + "/Documents";
        lib = tmp.path() + "/Lib";
        file = home + "/Config.xml";
        QDir().mkpath(home);
        QDir().mkpath(docs);
        // The program folder moves into the temporary folder while the resource folder stays the
        // shipped one: Config.xml is written here, yet the language files are still found.
        fs::CPaths::setInstance(fs::CPaths(home, fs::test::resourceDir()));
    }
    void TearDown() override { fs::CPaths::setInstance(saved); }

    // An object with nothing loaded yet. The three hooks have to be set before Load, because
    // loading may already need the Documents folder for the default library, the clock for a stamp
    // and the notifier for a message. They capture the fixture, so the object must not outlive it.
    std::unique_ptr<CAppConfig> make() {
        auto c = std::make_unique<CAppConfig>();
        c->SetDocumentsFolderSource([this] { return docs; });
        c->SetClock([] { return kNow; });
        c->SetNotifier([this](const QString& m) { told << m; });
        return c;
    }
    // Loading creates the file with its defaults when there is none. The returned object saves
    // again when it is destroyed, so a test that compares the file has to mind whether the object
    // is still alive; many use an inner block for this.
    std::unique_ptr<CAppConfig> load() {
        auto c = make();
        c->Load(file);
        return c;
    }
    // A fixture with its placeholders filled in, as Config.xml.
    void install(const char* fixture) {
        // A failed assertion here returns from install() and not from the calling test, which goes
        // on with the failure recorded. The check for an empty text catches a misspelt fixture
        // name.
        QByteArray text = readAll(fs::test::fixture(QString("config/fixtures/") + fixture));
        ASSERT_FALSE(text.isEmpty()) << fixture;
        text.replace("@LIB@", lib.toUtf8());
        ASSERT_TRUE(writeAll(file, text));
    }
    // The golden files may name the Documents folder too, since the default library path is built
    // from it. Both placeholders are filled in at run time because the temporary folder has a
    // different name in each run.
    QByteArray expected(const char* fixture) const {
        QByteArray text = readAll(fs::test::fixture(QString("config/fixtures/") + fixture));
        text.replace("@LIB@", lib.toUtf8()).replace("@DOCS@", docs.toUtf8());
        return text;
    }
    // Names beginning with a dot count as hidden on Unix, so the Hidden filter is needed for
    // ".Config.xml*" to match. A result of just "Config.xml" shows that a save left no temporary
    // file and that nothing was kept aside.
    QStringList filesBeside() const {
        return QDir(home).entryList({"Config.xml*", ".Config.xml*"}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(Config, ANewFileHoldsEverySettingWithItsDefault) {
    {
        auto c = load();
        EXPECT_EQ(c->GetOutputDir(), docs + "/KVOutput");
        EXPECT_EQ(c->GetLanguageMode(), "English");
        EXPECT_EQ(c->m_settings.m_strConfigFile, file);
        EXPECT_EQ(c->GetRoot(), nullptr);
        EXPECT_TRUE(told.isEmpty());
    }
    // Compared after the object is gone, so the golden file covers the created file together with
    // whatever the save on destruction did to it.
    EXPECT_EQ(readAll(file), expected("Config-default.golden.xml"));
    EXPECT_TRUE(QFileInfo(home + "/KVOutput").isDir());
    EXPECT_FALSE(QFileInfo::exists(docs + "/KVOutput")) << "the library folder is made later";
}

TEST_F(Config, ANewLibraryGoesBesideAnOlderOne) {
    // With KVOutput/Books already there, the default moves one level down into a folder named
    // after the clock, 20240307210507, and ends in '/'. Where no KVOutput exists, as directly
    // under the temporary folder below, the plain KVOutput path without a final '/' is the answer.
    // The folder passed in may end in '/' or not.
    ASSERT_TRUE(QDir().mkpath(docs + "/KVOutput/Books"));
    auto c = load();
    EXPECT_EQ(c->GetOutputDir(), docs + "/KVOutput/20240307210507/");
    EXPECT_EQ(CAppConfig::DefaultOutputDir(docs + "/", kNow), docs + "/KVOutput/20240307210507/");
    EXPECT_EQ(CAppConfig::DefaultOutputDir(tmp.path(), kNow), tmp.path() + "/KVOutput");
}

TEST_F(Config, TheLanguageTheSettingsNameIsLoaded) {
    auto c = load();
    // The shipped English file gives the main window's caption.
    CXmlDoc lang;
    ASSERT_TRUE(lang.Load(fs::test::resourceDir() + "/Language/English.xml"));
    lang.ResetPos();
    // Each IntoElem steps down to the children of the element just found, so the chain has to run
    // in this order: the document element, then MainDialog, then Caption.
    ASSERT_TRUE(lang.FindElem() && lang.IntoElem() && lang.FindElem("MainDialog") &&
                lang.IntoElem() && lang.FindElem("Caption"));
    // Without this check two empty texts would compare equal, and the test would pass with no
    // language loaded.
    EXPECT_FALSE(lang.GetData().isEmpty());
    EXPECT_EQ(c->m_texts.m_strMainDialog_Caption, lang.GetData());
}

TEST_F(Config, ALanguageWithoutItsFileGetsTheEnglishTextsAndKeepsItsName) {
    // The log goes to a file of this test so that the names of the missing language files can be
    // looked up in it. It is set before the load, which already looks for Chinese.xml, and is
    // released again before the file is read.
    const QString log = tmp.path() + "/zq.log";
    fs::zq::setLogFile(log);
    install("Config-twins.xml");
    ASSERT_TRUE(writeAll(file, readAll(file).replace("<LanguageMode>English",
                                                     "<LanguageMode>Chinese")));
    CLanguageTexts english;
    english.Load(fs::test::resourceDir() + "/Language/English.xml");
    {
        auto c = load();
        EXPECT_EQ(c->GetLanguageMode(), "Chinese");
        // The table holds a member pointer per text, so the comparison also covers texts added to
        // the table later, and a failure names the member.
        for (const auto& row : fs::languageTextTable())
            EXPECT_EQ(c->m_texts.*row.text, english.*row.text) << row.member;
        // The language's own file is taken when it is there (any case of its name).
        EXPECT_TRUE(c->LoadLanguage(QString::fromUtf16(u"中文")));
        EXPECT_EQ(c->m_texts.m_strMainDialog_QAndA, QString::fromUtf16(u"常见问题"));
        EXPECT_TRUE(c->LoadLanguage("english"));
        EXPECT_EQ(c->m_texts.m_strMainDialog_QAndA, english.m_strMainDialog_QAndA);
        // A change to a language without a file goes back to English, not to what was there.
        EXPECT_TRUE(c->LoadLanguage(QString::fromUtf16(u"繁体")));
        EXPECT_FALSE(c->LoadLanguage("Klingon"));
        EXPECT_EQ(c->m_texts.m_strMainDialog_QAndA, english.m_strMainDialog_QAndA);
    }
    fs::zq::setLogFile({});
    // The file is read after the object has saved on destruction. The name Chinese survives both
    // the fallback to the English texts and the LoadLanguage calls in between, so loading texts
    // does not change the language setting.
    EXPECT_TRUE(readAll(file).contains("<LanguageMode>Chinese</LanguageMode>"));
    const QByteArray logged = readAll(log);
    EXPECT_TRUE(logged.contains("Language/Chinese.xml")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("Language/Klingon.xml")) << logged.toStdString();
}

TEST_F(Config, AnExistingFileIsNotWrittenOverButKVOutputIsMade) {
    install("Config-twins.xml");
    const QByteArray before = readAll(file);
    // For a file that exists the result is 0, the success value; a file that could not be created
    // gives -1. The temporary object is destroyed at the end of this statement, so the comparison
    // that follows would also notice a save by its destructor.
    EXPECT_EQ(make()->CreateDefaultConfig(file), 0);
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(QFileInfo(home + "/KVOutput").isDir());
}

// Two properties are checked: loading and saving the fixture gives the golden file, and loading
// and saving the golden file gives the same bytes again. A writer that altered its own output a
// little each time would pass the first check and fail the second.
TEST_F(Config, RoundTripGivesTheGoldenFileAndThenItself) {
    install("Config-library.xml");
    {
        auto c = load();
        ASSERT_TRUE(c->GetRoot());
        EXPECT_EQ(c->GetRoot()->m_strName, "我的书库") << "the first Node of type 0";
        EXPECT_EQ(pageNames(c->GetRoot()), QStringList{"loose.jpg#0"});
        const CBookNode* history = c->GetRoot()->m_arrChildren.GetAt(0);
        ASSERT_TRUE(history);
        // "Untyped" reads as type 0, the type of a root, but stays an ordinary child of its
        // category. The "&" in the last name shows that markup in names is decoded on reading.
        EXPECT_EQ(childNames(history),
                  (QStringList{"Volume 1:2:2024-03-07 21:05:09_000", "Volume 2:2:2024-03-07 21:06:00_000",
                               "Untyped:0:u", "Volume 3 & more:2:2024-03-07 21:07:00_000"}));
        const CBookNode* v1 = history->m_arrChildren.GetAt(0);
        // The IDs follow the order of the rows in the file, starting at 0 in each book.
        EXPECT_EQ(pageNames(v1), (QStringList{"20240307_210510_001.jpg#0", "20240307_210511_002.jpg#1",
                                              "20240307_210512_003.png#2"}));
        const CPageItem* p = v1->m_arrItems.GetAt(0);
        // The page's name is its file name without the extension, and its book name is that of the
        // node it lies under; both are derived on loading.
        EXPECT_EQ(p->m_strName, "20240307_210510_001");
        EXPECT_EQ(p->m_strBookName, "Volume 1");
        EXPECT_EQ(p->m_bPaperType, 1) << "any non-zero value is 1";
        EXPECT_EQ(p->m_bSeal, 1);
        EXPECT_EQ(p->m_nScanPaperType, 2);
        EXPECT_EQ(p->m_nColorMode, 3);
        EXPECT_EQ(v1->m_arrItems.GetAt(1)->m_nItemType, 4);
        EXPECT_EQ(v1->m_arrItems.GetAt(1)->m_nShenFenZhengType, 0);
        c->SaveAll();
    }
    const QByteArray golden = expected("Config-library.golden.xml");
    EXPECT_EQ(readAll(file), golden);
    {
        auto again = load();  // destroyed: saves once more
    }
    EXPECT_EQ(readAll(file), golden);
    EXPECT_EQ(filesBeside(), QStringList{"Config.xml"});
}

TEST_F(Config, AFileEditedByHandKeepsItsLayout) {
    install("Config-handedited.xml");
    {
        auto c = load();
        ASSERT_TRUE(c->GetRoot());
        CBookNode* book = c->GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(0);
        ASSERT_TRUE(book);
        // One page and one setting change, so a save that reformatted the rest of the file would
        // differ from the golden file in more than these two places.
        c->AddImage("b.jpg", book, "Book", 1, 0, 0, 0, 0);
        c->m_settings.m_strDPIX = "600";
        c->SaveAll();
    }
    EXPECT_EQ(readAll(file), expected("Config-handedited.golden.xml"));
}

TEST_F(Config, SaveAllWritesWhatSavingTheTreeThenTheSettingsWrote) {
    for (const char* fixture : {"Config-handedited.xml", "Config-library.xml", "Config-twins.xml"}) {
        SCOPED_TRACE(fixture);
        install(fixture);
        // Both ways of saving start from these bytes. The first one changes the file, so it is put
        // back before SaveAll runs; otherwise SaveAll would only have to leave a finished file
        // alone.
        const QByteArray original = readAll(file);
        auto c = load();
        ASSERT_TRUE(c->GetRoot());
        // Pages, a node and settings in every form changed in memory.
        CBookNode* category = c->GetRoot()->m_arrChildren.GetAt(0);
        ASSERT_TRUE(category);
        CBookNode* book = c->NewNode("Added & <new>", NodeType_Book, category, "t");
        c->AddImage("one.jpg", book, "Added & <new>", 1, 0, 0, 2, 1);
        c->InsertImage("two.png", book, 0, "Added & <new>", 0, 1, 0, 0, 3);
        // Each text setting gets a value with its own member name in it, so two rows written in
        // each other's place would show. The non-ASCII character and the markup characters
        // exercise the encoding and the escaping. Rows that are memory only keep their value.
        for (const fs::SettingInfo& row : fs::settingsTable()) {
            if (row.form == fs::SettingForm::Flag)
                c->m_settings.*row.flag = 0;
            else if (row.form != fs::SettingForm::MemoryOnly)
                c->m_settings.*row.text = QString("中<%1>&").arg(row.member);
        }

        ASSERT_TRUE(c->SaveTree());
        c->m_settings.Save();
        const QByteArray twoSteps = readAll(file);
        // Guards the comparison below: if neither way wrote anything, the two results would be
        // equal as well.
        ASSERT_NE(twoSteps, original);

        ASSERT_TRUE(writeAll(file, original));
        c->SaveAll();
        EXPECT_EQ(readAll(file), twoSteps);
        EXPECT_EQ(filesBeside(), QStringList{"Config.xml"});
        // The object saves once more when it goes out of scope at the end of the round. A tree
        // without a root is not written, and with the settings' file name emptied too, that last
        // save has nothing to put into Config.xml.
        c->DeleteRoot();  // nothing more is saved from this fixture
        c->m_settings.m_strConfigFile.clear();
    }
}

TEST_F(Config, AnInterruptedSaveLeavesThePreviousFileWhole) {
    install("Config-library.xml");
    auto c = load();
    // Brings the fixture into the form the program writes, so that the later comparisons start
    // from the program's own output.
    c->SaveAll();
    const QByteArray before = readAll(file);
    CBookNode* book = c->GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(1);
    // A page row takes roughly 120 bytes, so 2000 pages add about 240,000. That is far above the
    // 4096 bytes of room given below, and above the 100,000 bytes of growth expected once the save
    // succeeds.
    for (int i = 0; i < 2000; ++i)
        c->AddImage(QString("page%1.jpg").arg(i), book, "Volume 2", 1, 0, 0, 0, 0);
    {
        // The limit leaves room for the old size and 4096 bytes more, so writing can begin and
        // then breaks off partway. It ends with this block, which is what lets the later SaveAll
        // succeed.
        fs::test::FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 4096);
        EXPECT_FALSE(c->SaveAll());
    }
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(filesBeside(), QStringList{"Config.xml"}) << "no temporary file is left";
    EXPECT_TRUE(c->SaveAll());  // with room again the save goes through
    EXPECT_GT(readAll(file).size(), before.size() + 100000);
}

// The catalogue a configuration holds: its nodes depth first, each with its pages.
QStringList catalogue(const CBookNode* node, int depth = 0) {
    QStringList out;
    if (!node)
        return out;
    // The pages go on the same line as their node, so a lost page changes the list just as a lost
    // node does. A node without pages ends in a single blank.
    out << QString(depth * 2, QLatin1Char(' ')) + node->m_strName + " " + pageNames(node).join(",");
    for (const auto& c : node->m_arrChildren)
        out << catalogue(c.get(), depth + 1);
    return out;
}

// A save of Config.xml stopped after any of its calls, as by a crash, leaves the next start the
// old catalogue or the new one, never a new, empty library in its place, and nothing beside it.
TEST_F(Config, ASaveStoppedAfterAnyCallLeavesTheNextStartTheOldCatalogueOrTheNew) {
    install("Config-library.xml");
    const QByteArray original = readAll(file);
    // The temporary object lives until the end of the statement, long enough for the names to be
    // copied out of its tree. The file may then be saved again by its destructor, so the bytes for
    // the rounds were read before this.
    const QStringList before = catalogue(load()->GetRoot());
    ASSERT_GT(before.size(), 2);
    QStringList after;
    // The replacement reports success without syncing anything. It does not belong to one object,
    // so the previous function has to be put back after the loop for the tests that follow.
    const fs::FileSync previous = fs::setFileSync([](int) { return true; });
    // Round n lets n file calls through: 0 stops at the first call, 1 at the second, and so on.
    // The loop needs no fixed end, because the first round in which the save finishes before its
    // limit leaves through the break. New file calls in the save are therefore covered without a
    // change here.
    for (int calls = 0;; ++calls) {
        SCOPED_TRACE("stopped after " + std::to_string(calls) + " calls");
        ASSERT_TRUE(writeAll(file, original));
        auto c = load();
        CBookNode* book = c->GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(1);
        c->AddImage("added.jpg", book, "Volume 2", 1, 0, 0, 0, 0);
        after = catalogue(c->GetRoot());
        bool stopped = false;
        {
            // Only the save runs under the limit. It ends with this block, so that the next start
            // below works with ordinary file calls.
            fs::test::StoppedFileCalls stop(calls);
            c->SaveAll();
            stopped = stop.stopped();
        }
        // A crashed program would not run its destructor's save. The root and the settings' file
        // name are therefore cleared before the object is destroyed; otherwise it could complete
        // the stopped save and hide a damaged state.
        c->DeleteRoot();  // nothing more is saved from this one
        c->m_settings.m_strConfigFile.clear();
        c.reset();
        // This plays the next start of the program. If Config.xml were missing, loading would
        // create one with an empty library, and its catalogue would match neither list.
        const QStringList next = catalogue(load()->GetRoot());
        EXPECT_TRUE(next == before || next == after) << next.join("\n").toStdString();
        // Listed after that next start, so a leftover that the start itself clears away is
        // accepted. The KVOutput folder does not appear, because the filter takes files only.
        EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.xml"});
        // A save that was not stopped has no excuse for the old catalogue: it must give the new
        // one.
        if (!stopped) {
            EXPECT_EQ(next, after);
            break;
        }
    }
    fs::setFileSync(previous);
}

// The nodes of the tree in a Config.xml, depth first.
QStringList nodesInFile(const QString& path) {
    CBookTree t;
    t.LoadTree(path);
    QStringList all;
    // A std::function because the lambda calls itself by name. Unlike treeLines the result has no
    // indentation, so it shows the order of the nodes but not their depth.
    std::function<void(const CBookNode*)> walk = [&](const CBookNode* n) {
        all << n->m_strName;
        for (const auto& ch : n->m_arrChildren)
            walk(ch.get());
    };
    if (t.GetRoot())
        walk(t.GetRoot());
    return all;
}

TEST_F(Config, SavesThatFailInAReadOnlyFolderAreToldOnceAndALaterSaveWritesEverything) {
    install("Config-twins.xml");
    auto c = load();
    CBookNode* category = c->GetRoot()->m_arrChildren.GetAt(0);
    ASSERT_TRUE(category);
    const QByteArray before = readAll(file);
    {
        fs::test::ReadOnlyFolder readOnly(home);
        if (!readOnly.ok())
            GTEST_SKIP() << "no way to make a folder read-only here";
        // A node change saves at once: the save fails, the user hears of it once.
        ASSERT_TRUE(c->AddNode("First", NodeType_Book, category, "f"));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(file))) << told[0].toStdString();
        // AddNode returns the node although its save fails: the change stays in memory, and that
        // is what the later save writes. The number of messages stays at one through AddNode,
        // SaveAll and the settings' own Save.
        ASSERT_TRUE(c->AddNode("Second", NodeType_Book, category, "s"));
        c->m_settings.m_strLanguageMode = "Deutsch";
        EXPECT_FALSE(c->SaveAll());
        EXPECT_FALSE(c->m_settings.Save());
        EXPECT_EQ(told.size(), 1) << "once, not at every save";
        EXPECT_EQ(readAll(file), before);
    }
    // Everything kept in memory reaches the file with the next save.
    EXPECT_TRUE(c->SaveAll());
    EXPECT_EQ(nodesInFile(file), (QStringList{"Library", "Category", "Twin", "Twin", "First", "Second"}));
    EXPECT_TRUE(readAll(file).contains("<LanguageMode>Deutsch</LanguageMode>"));
    EXPECT_EQ(filesBeside(), QStringList{"Config.xml"});

    // After a save that worked, a new failure is told again.
    {
        // The successful save in between ended the silence, so the same failure counts as news
        // again and the total goes from one to two.
        fs::test::ReadOnlyFolder readOnly(home);
        ASSERT_TRUE(readOnly.ok());
        EXPECT_FALSE(c->SaveAll());
        EXPECT_EQ(told.size(), 2);
    }
}

TEST_F(Config, AFileThatCouldNotBeCreatedIsCreatedByALaterSave) {
    // Declared outside the block so that the same object outlives the read-only state of the
    // folder and can save once writing works again.
    std::unique_ptr<CAppConfig> c;
    {
        fs::test::ReadOnlyFolder readOnly(home);
        if (!readOnly.ok())
            GTEST_SKIP() << "no way to make a folder read-only here";
        EXPECT_EQ(make()->CreateDefaultConfig(file), -1) << "a file not written is no success";
        // The failed CreateDefaultConfig may have told the user as well; emptying the list leaves
        // only the messages of the load to be counted.
        told.clear();
        c = load();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains("could not be written")) << told[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
        // The value equals that of fresh settings and is not Documents/KVOutput, which a
        // successful creation would have given.
        EXPECT_EQ(c->GetOutputDir(), CSettingValues().m_strOutputDir) << "nothing was read";

        // CreateNode makes folders below the output folder, so that has to be a place that can be
        // written while the program folder cannot.
        c->m_settings.m_strOutputDir = lib;
        ASSERT_TRUE(QDir().mkpath(lib));
        CBookNode* root = c->CreateNode("Library", NodeType_Root, nullptr, "r");
        ASSERT_TRUE(c->CreateNode("Category", NodeType_Category, root, "c"));
        EXPECT_FALSE(c->SaveAll());
        EXPECT_EQ(told.size(), 1) << "the user knows already";
    }
    EXPECT_TRUE(c->SaveAll());
    EXPECT_EQ(nodesInFile(file), (QStringList{"Library", "Category"}));
    EXPECT_TRUE(readAll(file).contains("<OutputDir>" + lib.toUtf8() + "</OutputDir>"));
    EXPECT_EQ(told.size(), 1);
}

// Loads Config.xml (args: program folder, documents folder), adds pages, saves on a full disk,
// then with room; prints what each save returned and how often the user was told.
FS_TEST_CHILD(fullDiskSave) {
    // This runs in a process of its own, which has nothing of the fixture but the two folders
    // passed as arguments, so the paths and hooks are set up again here.
    fs::CPaths::setInstance(fs::CPaths(args.value(0), fs::test::resourceDir()));
    QStringList told;
    CAppConfig c;
    c.SetDocumentsFolderSource([&args] { return args.value(1); });
    c.SetNotifier([&told](const QString& m) { told << m; });
    c.Load(args.value(0) + "/Config.xml");
    CBookNode* book = c.GetRoot() ? c.GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(1) : nullptr;
    // A separate exit code lets the parent tell a fixture that did not load as expected from a
    // save that went wrong.
    if (!book)
        return 2;
    const qint64 size = QFileInfo(args.value(0) + "/Config.xml").size();
    const auto toldAtLoad = told.size();  // the pages the fixture names wrongly
    for (int i = 0; i < 2000; ++i)
        c.AddImage(QString("page%1.jpg").arg(i), book, book->m_strName, 1, 0, 0, 0, 0);
    bool first = false;
    bool second = false;
    {
        fs::test::FileSizeLimit limit(static_cast<rlim_t>(size) + 4096);
        // The second attempt is there for the message and not for the file: it fails in the same
        // way but must not tell the user again. The count is taken before the save with room.
        first = c.SaveAll();
        second = c.SaveAll();
    }
    const int toldOnFullDisk = static_cast<int>(told.size() - toldAtLoad);
    const bool third = c.SaveAll();
    std::printf("full=%d,%d room=%d told=%d\n", first, second, third, toldOnFullDisk);
    // Standard output goes to a pipe here and is therefore buffered, so the line is pushed out at
    // once.
    std::fflush(stdout);
    c.SetNotifier({});
    return 0;
}

TEST_F(Config, SavesOnAFullDiskFailAreToldOnceAndSucceedWithRoomAgain) {
    install("Config-library.xml");
    const QByteArray before = readAll(file);
    QProcess child;
    child.start(fs::test::childProgram(), fs::test::childArguments("fullDiskSave", {home, docs}));
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    // Read as: both saves on the full disk returned false, the one with room returned true, and
    // the user was told once for the two failures.
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "full=0,0 room=1 told=1");
    const QByteArray after = readAll(file);
    EXPECT_GT(after.size(), before.size() + 100000);
    // The pages are numbered from 0, so page1999 is the last of the 2000; its presence shows that
    // the tree was written to its end.
    EXPECT_TRUE(after.contains("name=\"page1999.jpg\""));
    EXPECT_EQ(filesBeside(), QStringList{"Config.xml"});
}

TEST_F(Config, RemovingOneOfTwoSameNamedSiblingsRemovesThatOne) {
    install("Config-twins.xml");
    {
        auto c = load();
        CBookNode* category = c->GetRoot()->m_arrChildren.GetAt(0);
        // The twins differ only in their creation time. The removal below is given a node pointer,
        // and the checks make sure that this very node went and not the first one with the same
        // name.
        ASSERT_EQ(childNames(category), (QStringList{"Twin:2:first", "Twin:2:second"}));
        // Folders are named after the nodes, so both twins share this one. Removing the second
        // twin with its folder would take the first twin's page along, hence the file placed here
        // as a witness.
        ASSERT_TRUE(QDir().mkpath(lib + "/Library/Category/Twin/Source"));
        ASSERT_TRUE(writeAll(lib + "/Library/Category/Twin/Source/a.jpg", "a"));
        c->RemoveNodeAndFolder(category->m_arrChildren.GetAt(1), category);
        EXPECT_EQ(childNames(category), QStringList{"Twin:2:first"});
        EXPECT_EQ(pageNames(category->m_arrChildren.GetAt(0)), QStringList{"a.jpg#0"});
        EXPECT_EQ(readAll(lib + "/Library/Category/Twin/Source/a.jpg"), "a")
            << "the folder the first twin still uses stays";
    }
    // Saved at once, and as the remaining twin.
    const QByteArray text = readAll(file);
    EXPECT_TRUE(text.contains("createTime=\"first\""));
    EXPECT_FALSE(text.contains("createTime=\"second\""));
    EXPECT_FALSE(text.contains("b.jpg"));
}

TEST_F(Config, NodeChangesAreSavedAtOnce) {
    auto c = load();
    ASSERT_TRUE(QDir().mkpath(lib));
    // CreateNode makes the folders of a node below this path, down to Processed/KVThumbnail for a
    // book, so it has to point at an existing folder first.
    c->m_settings.m_strOutputDir = lib;
    CBookNode* root = c->CreateNode("Library", NodeType_Root, nullptr, "r");
    CBookNode* cat = c->CreateNode("Category", NodeType_Category, root, "c");
    CBookNode* book = c->CreateNode("Book", NodeType_Book, cat, "b");
    ASSERT_TRUE(root && cat && book);
    EXPECT_TRUE(QFileInfo(lib + "/Library/Category/Book/Processed/KVThumbnail").isDir());
    // The object stays alive and SaveAll is not called, so what is read back can only have been
    // written by the change itself.
    auto onDisk = [this] { return nodesInFile(file); };
    EXPECT_EQ(onDisk(), (QStringList{"Library", "Category", "Book"}));
    EXPECT_TRUE(c->RenameNode(book, "Renamed"));
    EXPECT_EQ(onDisk(), (QStringList{"Library", "Category", "Renamed"}));
    c->RemoveNode(book, cat, lib, 0);
    EXPECT_EQ(onDisk(), (QStringList{"Library", "Category"}));
}

TEST_F(Config, AnUnreadableFileIsKeptAsideAndTheUserToldOnce) {
    // The text breaks off in the middle of an end tag, so it cannot be parsed as XML, although the
    // path inside looks complete.
    const QByteArray broken = "<?xml version=\"1.0\"?>\r\n<Setting>\r\n<OutputDir>/x</Output";
    ASSERT_TRUE(writeAll(file, broken));
    {
        auto c = load();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains("Config.xml.bad-20240307210507")) << told[0].toStdString();
        EXPECT_EQ(readAll(file + ".bad-20240307210507"), broken);
        // A new file with the defaults is in place, and later saves reach it.
        EXPECT_EQ(c->GetOutputDir(), docs + "/KVOutput");
        c->m_settings.m_strDPIX = "300";
        c->m_settings.Save();
    }
    EXPECT_TRUE(readAll(file).contains("<DPIX>300</DPIX>"));
    EXPECT_EQ(told.size(), 1);

    // Another bad file in the same second is kept under a name of its own.
    ASSERT_TRUE(writeAll(file, ""));
    // An empty file counts as unreadable too. The fixed clock gives the same stamp as before, so
    // the second file gets the suffix "-2" and the first one kept is not overwritten.
    load();
    EXPECT_EQ(readAll(file + ".bad-20240307210507-2"), "");
    EXPECT_EQ(readAll(file + ".bad-20240307210507"), broken);
    EXPECT_EQ(told.size(), 2);
}

// A Config.xml whose library root holds `levels` books, each inside the one before.
QByteArray nestedLibrary(int levels) {
    // The DPIX of 72 differs from the default of 400, so a test can tell whether the settings of
    // this file were taken over or refused with it.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n<DPIX>72</DPIX>\r\n"
                      "<Node name=\"Library\" type=\"0\" createTime=\"r\">\r\n";
    text.reserve(text.size() + levels * 40);
    for (int i = 0; i < levels; ++i)
        text += "<Node name=\"b\" type=\"2\" createTime=\"k\">\r\n";
    // The page sits in the innermost book. Pages are kept apart from child nodes, so it does not
    // add a level: nestedLibrary(3) has three levels below the root.
    text += "<Node name=\"p.jpg\" type=\"3\"/>\r\n";
    for (int i = 0; i < levels; ++i)
        text += "</Node>\r\n";
    text += "</Node>\r\n</Setting>\r\n";
    return text;
}

// Counts the steps from a node down its first children; a null node or one without children gives
// 0. It is a loop, so deep trees cost no stack here.
int deepestLevel(const CBookNode* node) {
    int deepest = 0;
    for (const CBookNode* n = node; n && !n->m_arrChildren.empty(); n = n->m_arrChildren.GetAt(0))
        ++deepest;
    return deepest;
}

TEST_F(Config, ATreeNestedDeeperThanAnyLibraryIsKeptAsideLikeAnUnreadableFile) {
    // The first two cases lie on either side of the limit, so a check that is off by one fails in
    // one of them. The last case is deep enough that code descending recursively without a limit
    // would be likely to run out of stack.
    struct Case {
        const char* what;
        int levels;
        bool refused;
    } cases[] = {
        {"as deep as a tree may be", CBookTree::kMaxNodeDepth, false},
        {"one level deeper", CBookTree::kMaxNodeDepth + 1, true},
        {"a hundred thousand levels", 100000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Config.xml and any file kept aside in an earlier round are removed. With the fixed
        // clock, a leftover .bad file would otherwise push the next one to the suffix "-2" and the
        // names expected below would not match.
        for (const QString& f : QDir(home).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(home + "/" + f);
        told.clear();
        const QByteArray text = nestedLibrary(k.levels);
        ASSERT_TRUE(writeAll(file, text));
        auto c = load();
        if (!k.refused) {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(deepestLevel(c->GetRoot()), k.levels);
            EXPECT_EQ(c->m_settings.m_strDPIX, "72");
            // What was read is written and read again whole.
            ASSERT_TRUE(c->SaveAll());
            CBookTree again;
            // Checks that a tree at the limit is also written in a form the reader accepts; if the
            // writer and the reader counted levels differently, the program could save a file it
            // would refuse at the next start.
            ASSERT_TRUE(again.LoadTree(file));
            EXPECT_EQ(deepestLevel(again.GetRoot()), k.levels);
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains("Config.xml.bad-20240307210507")) << told[0].toStdString();
        EXPECT_EQ(readAll(file + ".bad-20240307210507"), text) << "kept as it was";
        EXPECT_EQ(c->GetRoot(), nullptr);
        EXPECT_EQ(c->m_settings.m_strDPIX, "400") << "nothing of the refused file is used";
        // The new file takes the next saves.
        ASSERT_TRUE(c->AddNode("New", NodeType_Root, nullptr, "n"));
        EXPECT_EQ(nodesInFile(file), QStringList{"New"});
        CBookTree t;
        // The tree class refuses the file by itself as well, and it keeps neither a root nor the
        // file name, so a later SaveTree has no file to write to.
        EXPECT_FALSE(t.LoadTree(file + ".bad-20240307210507"));
        EXPECT_EQ(t.GetRoot(), nullptr);
        EXPECT_EQ(t.GetTreeFile(), "");
    }
}

TEST_F(Config, PagesThatWouldNameTheBooksFoldersAreLeftOutAndTheUserTold) {
    // KVThumbnail and Source are folders inside a book. The lower-case "source" shows that case is
    // ignored, and "KVThumbnail.jpg" that the whole name has to match and not just its beginning.
    QByteArray pages;
    for (const char* name : {"a.jpg", "KVThumbnail", "b.jpg", "source", "KVThumbnail.jpg"})
        pages += QByteArray("<Node name=\"") + name + "\" type=\"3\"/>\r\n";
    ASSERT_TRUE(writeAll(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n"
                               "<Node name=\"Library\" type=\"0\" createTime=\"r\">\r\n"
                               "<Node name=\"Book\" type=\"2\" createTime=\"b\">\r\n" +
                                   pages + "</Node>\r\n</Node>\r\n</Setting>\r\n"));
    auto c = load();
    const CBookNode* book = c->GetRoot()->m_arrChildren.GetAt(0);
    // The IDs are given after the rows are left out: b.jpg stands third in the file but becomes
    // number 1.
    EXPECT_EQ(pageNames(book), (QStringList{"a.jpg#0", "b.jpg#1", "KVThumbnail.jpg#2"}));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].endsWith("were left out:\nBook: KVThumbnail\nBook: source")) << told[0].toStdString();
}

TEST_F(Config, AnUnreadableFileThatCannotBeKeptAsideIsNeverWritten) {
    // The DPIX element is complete and stands before the break, so a reader that used what it had
    // understood so far would show 72 instead of the default.
    const QByteArray broken = "<?xml version=\"1.0\"?>\r\n<Setting>\r\n<DPIX>72</DPIX>\r\n<Node name=";
    ASSERT_TRUE(writeAll(file, broken));
    QStringList moves;
    {
        auto c = make();
        // The mover refuses each move and records it. The list checked below holds a single entry,
        // so a failed move is not tried again under another name.
        c->SetFileMover([&moves](const QString& from, const QString& to) {
            moves << from + " -> " + to;
            return false;
        });
        c->Load(file);
        EXPECT_EQ(moves, QStringList{file + " -> " + file + ".bad-20240307210507"});
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], "The configuration file " + QDir::toNativeSeparators(file) +
                               " could not be read, and it could not be replaced. The program "
                               "runs with the default settings, and changes will not be saved.");
        EXPECT_EQ(c->m_settings.m_strDPIX, CSettingValues().m_strDPIX) << "nothing was read";
        EXPECT_EQ(c->GetRoot(), nullptr);

        // Every way of saving leaves the file as it was.
        c->m_settings.m_strDPIX = "300";
        c->SaveAll();
        c->m_settings.Save();
        ASSERT_TRUE(c->AddNode("New", NodeType_Root, nullptr, "n"));  // saves at once
        EXPECT_FALSE(c->SaveTree());
        EXPECT_EQ(readAll(file), broken);
    }
    EXPECT_EQ(readAll(file), broken) << "nor does the save on destruction";
    EXPECT_EQ(filesBeside(), QStringList{"Config.xml"});
    EXPECT_EQ(told.size(), 1);
}

TEST_F(Config, TheTreeInTheFile) {
    install("Config-twins.xml");
    auto c = load();
    // Without a root nothing is written: the file keeps its tree.
    const QByteArray before = readAll(file);
    // Removing the root in memory is not taken as a wish to empty the file; ClearTreeInFile exists
    // for that.
    c->DeleteRoot();
    EXPECT_FALSE(c->SaveTree());
    EXPECT_EQ(readAll(file), before);

    // A file without a tree: the first save with a root appends one.
    install("Config-twins.xml");
    auto d = load();
    EXPECT_TRUE(d->ClearTreeInFile());
    EXPECT_FALSE(readAll(file).contains("<Node"));
    // This object lives to the end of the test and saves when destroyed. Without its root it
    // cannot write the old tree back.
    d->DeleteRoot();
    auto e = load();
    EXPECT_EQ(e->GetRoot(), nullptr);
    // A file that was read but holds no tree still counts as the tree's file, which lets the next
    // save append one. A file that could not be read leaves the name empty, and then even a tree
    // with a root is not saved.
    EXPECT_EQ(e->GetTreeFile(), file);
    ASSERT_TRUE(e->AddNode("New", NodeType_Root, nullptr, "n"));
    EXPECT_TRUE(readAll(file).contains("<Node name=\"New\" type=\"0\" createTime=\"n\"/>\r\n</Setting>"));

    // A file that cannot be read: no tree, and no later save writes to it.
    CBookTree t;
    EXPECT_FALSE(t.LoadTree(home + "/missing.xml"));
    EXPECT_EQ(t.GetTreeFile(), "");
    t.NewNode("R", NodeType_Root, nullptr, "");
    EXPECT_FALSE(t.SaveTree());
}

TEST_F(Config, DestroyingTheObjectSavesEvenWithoutChanges) {
    install("Config-twins.xml");
    {
        auto c = load();
        // The file is changed behind the object's back. If the destructor saved only after changes
        // of its own, the foreign value would still be there afterwards.
        ASSERT_TRUE(writeAll(file, readAll(file).replace("<LanguageMode>English", "<LanguageMode>中文")));
    }
    // The destructor wrote the settings of memory back.
    EXPECT_TRUE(readAll(file).contains("<LanguageMode>English</LanguageMode>"));
}

// A library left for another folder keeps its catalogue aside; the newest one kept for a
// folder opens that library again with its books and its last selection.
TEST_F(Config, ALibraryLeftForAnotherFolderComesBackWithItsBooks) {
    const QString a = tmp.path() + "/A/", b = tmp.path() + "/B/", c = tmp.path() + "/C/";
    auto cfg = make();
    int tick = 0;  // every catalogue kept aside gets a time of its own
    cfg->SetClock([&tick] { return kNow.addSecs(tick++); });
    cfg->Load(file);
    cfg->m_settings.m_strOutputDir = a;
    CBookNode* root = cfg->NewNode("Books", NodeType_Root, nullptr, "r");
    cfg->NewNode("Letters", NodeType_Category, root, "c");
    // The selection is recorded by the creation time of a node; "c" is the category Letters made
    // just above.
    cfg->m_settings.m_strlastSelNode = "c";
    ASSERT_TRUE(cfg->SaveAll());

    QString keptA, keptB;
    // Keeps the catalogue of A in a file beside Config.xml, hands back its name, and makes B the
    // library in use. A now has a kept catalogue while B has none, which the next checks confirm.
    ASSERT_TRUE(cfg->StartNewLibrary(b, &keptA));
    EXPECT_TRUE(cfg->KeptCatalogueOf(b).file.isEmpty()) << "the library in use is kept nowhere";
    EXPECT_EQ(cfg->KeptCatalogueOf(a).file, keptA);
    EXPECT_EQ(cfg->KeptCatalogueOf(tmp.path() + "/A").file, keptA) << "with or without the last '/'";
    EXPECT_EQ(cfg->KeptCatalogueOf(a).outputDir, a);
    cfg->NewNode("Maps", NodeType_Root, nullptr, "m");
    cfg->m_settings.m_strlastSelNode = "m";

    // Back to A: B is kept aside in turn.
    ASSERT_TRUE(cfg->ReopenLibrary(keptA, &keptB));
    EXPECT_EQ(cfg->GetOutputDir(), a);
    EXPECT_EQ(treeLines(cfg->GetRoot()), (QStringList{"Books", "  Letters"}));
    EXPECT_EQ(cfg->m_settings.m_strlastSelNode, "c");
    // The reopened library is in Config.xml already, without a save asked for here, so a program
    // ending at this point would start with A again.
    EXPECT_EQ(treeLinesInFile(file), (QStringList{"Books", "  Letters"}));
    EXPECT_TRUE(readAll(file).contains("<OutputDir>" + a.toUtf8() + "</OutputDir>"));
    EXPECT_TRUE(QFileInfo(keptA).isFile()) << "the kept catalogue stays";
    EXPECT_EQ(cfg->KeptCatalogueOf(b).file, keptB);

    // A's later state, kept when leaving it again, is the one that comes back; an unreadable
    // file of a later name is passed over.
    cfg->NewNode("Later", NodeType_Category, cfg->GetRoot(), "l");
    QString keptA2;
    ASSERT_TRUE(cfg->StartNewLibrary(c, &keptA2));
    ASSERT_NE(keptA2, keptA);
    // The year 2999 places this name after any stamp of the test's clock, so a search going by
    // names alone would choose it. Its text breaks off, so it cannot be read, and the newest
    // readable file must win.
    ASSERT_TRUE(writeAll(file + ".library-29991231235959", "<Setting><OutputDir>"));
    EXPECT_EQ(cfg->KeptCatalogueOf(a).file, keptA2);
    ASSERT_TRUE(cfg->ReopenLibrary(cfg->KeptCatalogueOf(a).file));
    EXPECT_EQ(treeLines(cfg->GetRoot()), (QStringList{"Books", "  Letters", "  Later"}));
    // Passing over the unreadable file happens silently; the user hears of it only when a
    // reopening fails, as in the next step.
    EXPECT_TRUE(told.isEmpty()) << told.join("|").toStdString();

    // A kept file that cannot be read changes nothing, and says so.
    const QByteArray before = readAll(file);
    EXPECT_FALSE(cfg->ReopenLibrary(home + "/Config.xml.library-gone"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(cfg->GetOutputDir(), a);
    EXPECT_EQ(treeLines(cfg->GetRoot()), (QStringList{"Books", "  Letters", "  Later"}));
}

// Switches and numbers are kept as text and read by their leading number: blanks and a sign may
// come first, and reading stops at the first other character. A switch is on only for exactly 1,
// so "1x" is on, while "2" is off and "x1" reads as 0.
TEST(ConfigValues, SwitchesAndNumbers) {
    CAppConfig c;
    struct Case {
        const char* text;
        bool on;
    } cases[] = {{"1", true}, {"01", true}, {" +1", true}, {"1x", true},
                 {"2", false}, {"", false}, {"0", false}, {"x1", false}};
    for (const Case& k : cases) {
        c.m_settings.m_strAutoFlat = k.text;
        c.m_settings.m_strRemoveFinger = k.text;
        EXPECT_EQ(c.IsAutoFlat(), k.on) << k.text;
        EXPECT_EQ(c.IsRemoveFinger(), k.on) << k.text;
    }
    c.SetAutoFlat(true);
    EXPECT_EQ(c.m_settings.m_strAutoFlat, "1");
    c.SetRemoveFinger(false);
    EXPECT_EQ(c.m_settings.m_strRemoveFinger, "0");
    // A negative number is stored and read back unchanged; the setter does not restrict the range.
    c.SetOutputImageFormat(-3);
    EXPECT_EQ(c.m_settings.m_strOutputImageFormat, "-3");
    EXPECT_EQ(c.GetOutputImageFormat(), -3);
    c.m_settings.m_strFlatOutputFormat = " 12abc";
    EXPECT_EQ(c.GetFlatOutputFormat(), 12);
    c.SetFlatOutputFormat(1);
    EXPECT_EQ(c.m_settings.m_strFlatOutputFormat, "1");
    c.SetLanguageMode("中文");
    EXPECT_EQ(c.GetLanguageMode(), "中文");
}

TEST(ConfigValues, IsDirectoryExist) {
    QTemporaryDir tmp;
    ASSERT_TRUE(writeAll(tmp.path() + "/file", "x"));
    // The folder is found with or without a final '/'; a plain file, a missing path and an empty
    // one all give false.
    EXPECT_TRUE(IsDirectoryExist(tmp.path()));
    EXPECT_TRUE(IsDirectoryExist(tmp.path() + "/"));
    EXPECT_FALSE(IsDirectoryExist(tmp.path() + "/file"));
    EXPECT_FALSE(IsDirectoryExist(tmp.path() + "/missing"));
    EXPECT_FALSE(IsDirectoryExist(""));
}

}  // namespace

// A save keeps the file in memory and writes the tree as text: the file it writes is the one the
// document itself would write, nested books, pages and names with markup included, and a change
// of the file's settings part made by another save is kept.
TEST_F(Config, TheTreeWrittenAsTextIsTheTreeTheDocumentWrites) {
    auto c = load();
    CBookNode* root = c->NewNode("Books", NodeType_Root, nullptr, "t0");
    CBookNode* cat = c->NewNode("A & B's", NodeType_Category, root, "t1");
    CBookNode* book = c->NewNode("1921 & more", NodeType_Book, cat, "t2");
    c->NewNode("empty", NodeType_Book, cat, "t3");
    // The names carry an apostrophe and an ampersand because the text writer has to escape them
    // just as the document does. The images are given with their full path, yet the page keeps the
    // file name alone, as the reload below shows.
    for (const char* name : {"p1.jpg", "a'b.jpg", "x&y.jpg"})
        ASSERT_TRUE(c->AddImage(lib + "/" + name, book, "b", 1, 0, 0, 2, 3));
    c->m_settings.m_strDPIX = "301";
    ASSERT_TRUE(c->SaveAll());
    const QByteArray fast = readAll(file);
    // The document's own way, over the same file.
    ASSERT_TRUE(c->SaveTree());
    EXPECT_EQ(readAll(file), fast);
    EXPECT_TRUE(fast.contains("<DPIX>301</DPIX>"));

    // A page more, and a setting saved on its own in between: both reach the file.
    ASSERT_TRUE(c->AddImage(lib + "/p4.jpg", book, "b", 0, 0, 0, 2, 0));
    // The settings save changes the file between two uses of SaveAll. If SaveAll wrote from its
    // memory of the file without noticing, DPIY would fall back to its former value.
    c->m_settings.m_strDPIY = "302";
    ASSERT_TRUE(c->m_settings.Save());
    ASSERT_TRUE(c->SaveAll());
    auto again = load();
    const CBookNode* b = again->GetRoot()->m_arrChildren.at(0)->m_arrChildren.at(0).get();
    EXPECT_EQ(pageNames(b), (QStringList{"p1.jpg#0", "a'b.jpg#1", "x&y.jpg#2", "p4.jpg#3"}));
    EXPECT_EQ(again->m_settings.m_strDPIX, "301");
    EXPECT_EQ(again->m_settings.m_strDPIY, "302");
}

// A page whose processed files hold edits says so in its row; other rows, and the rows of files
// written before the record existed, read as pages without edits.
TEST_F(Config, APagesEditsAreRecordedInItsRowOnlyWhenItHasThem) {
    auto c = load();
    CBookNode* root = c->NewNode("Books", NodeType_Root, nullptr, "t0");
    CBookNode* book = c->NewNode("Book", NodeType_Book, c->NewNode("Cat", NodeType_Category, root, "t1"), "t2");
    for (const char* name : {"plain.jpg", "edited.jpg"})
        ASSERT_TRUE(c->AddImage(lib + "/" + name, book, "Book", 1, 0, 0, 0, 0));
    book->m_arrItems[1]->m_bEdited = 1;
    ASSERT_TRUE(c->SaveAll());
    const QByteArray text = readAll(file);
    EXPECT_TRUE(text.contains("<Node name=\"edited.jpg\" type=\"3\" Seal=\"0\" PaperType=\"1\" ScanPaperType=\"0\" "
                              "ColorMode=\"0\" ItemType=\"0\" ShenFenZhengType=\"1\" Edited=\"1\"/>"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("<Node name=\"plain.jpg\" type=\"3\" Seal=\"0\" PaperType=\"1\" ScanPaperType=\"0\" "
                              "ColorMode=\"0\" ItemType=\"0\" ShenFenZhengType=\"1\"/>"))
        << text.toStdString();
    // The document's own writer agrees.
    ASSERT_TRUE(c->SaveTree());
    EXPECT_EQ(readAll(file), text);
    // Lists each page as its file name and edit mark, for instance "edited.jpg=1".
    const auto edits = [](const CBookNode* b) {
        QStringList out;
        for (const auto& p : b->m_arrItems)
            out << p->m_strFileName + "=" + QString::number(p->m_bEdited);
        return out;
    };
    auto again = load();
    const CBookNode* loaded = again->GetRoot()->m_arrChildren.at(0)->m_arrChildren.at(0).get();
    EXPECT_EQ(edits(loaded), (QStringList{"plain.jpg=0", "edited.jpg=1"}));
    // Both objects save when destroyed, so they have to go before the file is rewritten by hand;
    // otherwise one of them could replace the prepared rows at the end of the test.
    again.reset();
    c.reset();
    // A row written before: no record, no edits known; any other number than 0 counts as edited.
    ASSERT_TRUE(writeAll(file, QByteArray(text).replace(" Edited=\"1\"", "").replace(
                                   "name=\"plain.jpg\" type=\"3\"", "name=\"plain.jpg\" Edited=\"7\" type=\"3\"")));
    auto old = load();
    EXPECT_EQ(edits(old->GetRoot()->m_arrChildren.at(0)->m_arrChildren.at(0).get()),
              (QStringList{"plain.jpg=1", "edited.jpg=0"}));
}

namespace {

// What the file would hold when written whole through the document: the tree, then the settings.
QByteArray fullSave(CAppConfig& c, const QString& file) {
    // The bytes written by SaveAll are remembered and put back at the end, so the next round
    // builds on SaveAll's own output and not on that of the full save.
    const QByteArray saved = readAll(file);
    const bool tree = c.SaveTree();
    const bool settings = c.m_settings.Save();
    const QByteArray full = readAll(file);
    writeAll(file, saved);
    // If either part fails, a readable text is returned instead of the file, so the caller's
    // comparison fails and shows why.
    return tree && settings ? full : QByteArray("the full save failed");
}

}  // namespace

// SaveAll keeps the text of unchanged books from save to save: after every kind of change the
// file is, byte for byte, the one a full save writes.
TEST_F(Config, EverySaveAfterAChangeWritesWhatAFullSaveWrites) {
    install("Config-library.xml");
    auto c = load();
    ASSERT_TRUE(c->GetRoot());
    CBookNode* history = c->GetRoot()->m_arrChildren.GetAt(0);
    ASSERT_TRUE(history);
    CBookNode* volume1 = history->m_arrChildren.GetAt(0);
    // The swap below uses the pages at 0 and 2, so the book needs at least three.
    ASSERT_TRUE(volume1 && volume1->m_arrItems.size() >= 3);
    // Filled in by one change and used by later ones, up to the one that removes the book; after
    // that it points to a deleted node and must not be used again.
    CBookNode* added = nullptr;
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes run in this order on the same tree and build on each other. Volume 1 starts with
    // 3 pages, has 5 after the two additions, 4 after the removal and 3 after the move, is then
    // emptied, and ends with the single page last.jpg. A change put in between has to respect
    // these numbers.
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"a page added", [&] { c->AddImage(lib + "/new 1.jpg", volume1, "Volume 1", 1, 0, 0, 2, 1); }},
        {"a page inserted at the front", [&] { c->InsertImage("front & <x>.jpg", volume1, 0, "v", 0, 1, 0, 0, 3); }},
        {"a book added with pages",
         [&] {
             added = c->NewNode("Added \"book\"", NodeType_Book, history, "t9");
             for (int i = 0; i < 3; ++i)
                 c->AddImage(QString("added%1.jpg").arg(i), added, "a", 1, 0, 0, 0, 0);
         }},
        {"two pages swapped", [&] { std::swap(volume1->m_arrItems[0], volume1->m_arrItems[2]); }},
        {"a page removed", [&] { CBookTree::RemoveItemAt(1, volume1->m_arrItems); }},
        {"a page's colour mode changed", [&] { volume1->m_arrItems[0]->m_nColorMode = 4; }},
        {"a page's seal changed", [&] { volume1->m_arrItems[1]->m_bSeal = 1; }},
        {"a page's edits recorded", [&] { volume1->m_arrItems[1]->m_bEdited = 1; }},
        {"a page's edits gone", [&] { volume1->m_arrItems[1]->m_bEdited = 0; }},
        {"a page's file renamed", [&] { volume1->m_arrItems[0]->m_strFileName = "renamed.jpg"; }},
        {"a page moved to another book",
         [&] {
             // RemoveItemAt hands over the ownership of the page. Two books change here without
             // any page being altered, so the kept text of both has to be renewed.
             auto page = CBookTree::RemoveItemAt(0, volume1->m_arrItems);
             added->m_arrItems.push_back(std::move(page));
         }},
        {"a book renamed", [&] { ASSERT_TRUE(c->RenameNode(added, "Renamed book")); }},
        {"a book emptied", [&] { volume1->m_arrItems.clear(); }},
        {"a book removed", [&] { c->RemoveNode(added, history, QString(), 0); }},
        {"a book removed and another made in its place",
         [&] {
             // The new node may be given the memory of the book just removed, so text remembered
             // by the address of a node alone could be mistaken for this one's.
             CBookNode* again = c->NewNode("Again", NodeType_Book, history, "t10");
             c->AddImage("again.jpg", again, "Again", 0, 0, 0, 1, 0);
         }},
        {"a setting changed", [&] { c->m_settings.m_strOutputImageFormat = "3"; }},
        {"a setting and a page changed",
         [&] {
             c->m_settings.m_strLanguageMode = "中文";
             c->AddImage("last.jpg", volume1, "Volume 1", 1, 0, 0, 0, 0);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        ASSERT_TRUE(c->SaveAll());
        // The two arguments may be evaluated in either order: fullSave puts the file back before
        // it returns, so readAll sees the output of SaveAll in both cases. As QString the Chinese
        // names stay readable in a failure message.
        EXPECT_EQ(QString::fromUtf8(readAll(file)), QString::fromUtf8(fullSave(*c, file)));
        EXPECT_EQ(filesBeside(), QStringList{"Config.xml"});
    }
    // And what was saved loads back as the tree in memory.
    const QByteArray last = readAll(file);
    auto again = load();
    EXPECT_EQ(pageNames(again->GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(0)),
              pageNames(volume1));
    EXPECT_EQ(again->m_settings.m_strOutputImageFormat, "3");
    EXPECT_EQ(again->m_settings.m_strLanguageMode, "中文");
    again->SetNodesChangedHandler({});
    // Loading the file a second time must not change it, even while the first object is still
    // alive.
    EXPECT_EQ(readAll(file), last);
}

// A save that fails leaves the file as it was; the next save writes every change since the last
// save that went through, including those of the failed one.
TEST_F(Config, ASaveAfterAFailedSaveWritesEverything) {
    install("Config-library.xml");
    auto c = load();
    CBookNode* volume1 = c->GetRoot()->m_arrChildren.GetAt(0)->m_arrChildren.GetAt(0);
    ASSERT_TRUE(volume1);
    ASSERT_TRUE(c->SaveAll());
    const QByteArray before = readAll(file);

    // Loading this fixture may already have told the user something, so the check below counts
    // from here.
    const qsizetype toldBefore = told.size();
    c->AddImage("during the failure.jpg", volume1, "Volume 1", 1, 0, 0, 0, 0);
    c->m_settings.m_strOutputImageFormat = "3";
    {
        // A failing sync makes the save fail near its end, when the data has been written but is
        // not known to be on disk. The old function is put back straight after, or the next save
        // would fail too.
        const fs::FileSync previous = fs::setFileSync([](int) { return false; });
        EXPECT_FALSE(c->SaveAll());
        fs::setFileSync(previous);
    }
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(filesBeside(), QStringList{"Config.xml"}) << "no temporary file is left";
    EXPECT_EQ(told.size(), toldBefore + 1);

    c->AddImage("after the failure.jpg", volume1, "Volume 1", 0, 0, 0, 1, 2);
    ASSERT_TRUE(c->SaveAll());
    const QByteArray after = readAll(file);
    // SaveAll reuses the text of unchanged books. Had the failed save marked its text as written,
    // the first added page or the setting would be missing here, while the full save has both.
    EXPECT_EQ(QString::fromUtf8(after), QString::fromUtf8(fullSave(*c, file)));
    EXPECT_TRUE(after.contains("during the failure.jpg"));
    EXPECT_TRUE(after.contains("after the failure.jpg"));
    EXPECT_TRUE(after.contains("<OutputImageFormat>3</OutputImageFormat>"));
}
