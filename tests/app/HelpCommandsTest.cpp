// The main window's help menu and documents (and the names the documents give its controls), its
// language at run time, the OCR progress it takes, and the page numbers it stamps into flattened
// pages.

#include "app/Dlg_FeedbackAndSuggestions.h"
#include "app/Dlg_Option.h"
#include "app/Dlg_about.h"
#include "app/HelpDocuments.h"
#include "app/PageIndexStamp.h"
#include "app/WaitJob.h"
#include "capture/Dlg_Camera.h"
#include "library/Dlg_FileList.h"
#include "library/Dlg_tree.h"
#include "platform/FileReplace.h"
#include "platform/Messages.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "platform/zq/zq.h"
#include "tests/library/LibraryFixture.h"
#include "ui/FButton.h"
#include "ui/FListBox.h"
#include "ui/FStatic.h"
#include "ui/ListLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDirIterator>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace std::chrono_literals;
using fs::help::Document;

// ---- where the documents lie ----

struct DocumentCase {
    // The language names, like the hints paths, are UTF-16 and are read with fromUtf16. The manual
    // and FAQ paths are plain narrow strings read with fromLatin1, so a path with Chinese
    // characters in either of those two columns would need the other type.
    const char16_t* language;
    const char* manual;
    const char* faq;
    const char16_t* hints;
};

// The folder names and file names as the program's resource folder holds them.
const DocumentCase kDocumentCases[] = {
    {u"中文", "resource\\doc\\tavro\\tavro_chi_sim.pdf", "resource\\doc\\FAQ\\tavro_chi_sim_FAQ.pdf",
     u"resource\\doc\\Attention cn.jpg"},
    {u"繁体", "resource\\doc\\tavro\\tavro_chi_tra.pdf", "resource\\doc\\FAQ\\tavro_chi_tra_FAQ.pdf",
     u"resource\\doc\\Attention en.jpg"},
    {u"Polish", "resource\\doc\\tavro\\tavro_polish.pdf", "resource\\doc\\FAQ\\tavro_chi_en_FAQ.pdf",
     u"resource\\doc\\Attention po.jpg"},
    // Only the hints picture goes by the name in lower case.
    {u"polish", "resource\\doc\\tavro\\tavro_eng.pdf", "resource\\doc\\FAQ\\tavro_chi_en_FAQ.pdf",
     u"resource\\doc\\Attention po.jpg"},
    {u"POLISH", "resource\\doc\\tavro\\tavro_eng.pdf", "resource\\doc\\FAQ\\tavro_chi_en_FAQ.pdf",
     u"resource\\doc\\Attention po.jpg"},
    {u"English", "resource\\doc\\tavro\\tavro_eng.pdf", "resource\\doc\\FAQ\\tavro_chi_en_FAQ.pdf",
     u"resource\\doc\\Attention en.jpg"},
    {u"Deutsch", "resource\\doc\\tavro\\tavro_eng.pdf", "resource\\doc\\FAQ\\tavro_chi_en_FAQ.pdf",
     u"resource\\doc\\Attention en.jpg"},
    {u"", "resource\\doc\\tavro\\tavro_eng.pdf", "resource\\doc\\FAQ\\tavro_chi_en_FAQ.pdf",
     u"resource\\doc\\Attention en.jpg"},
};

// A path of the table in the form the program builds it: below the resource folder, '/'.
QString belowResource(const QString& tablePath) {
    QString p = tablePath;
    // The backslashes go first because the prefix is then cut by its length of nine characters,
    // without a look at what it holds. So "resource\doc\Attention cn.jpg" becomes "doc/Attention
    // cn.jpg", and a table path that did not start with the resource folder would lose its first
    // nine characters all the same.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(QStringLiteral("resource/").size());
}

// Compares path strings and opens no file, so the rows can hold names that have no language file,
// such as Deutsch or the empty name; both are expected to fall back to the English manual. The
// quick start has no column in the table because its one path is expected for each language.
TEST(HelpDocuments, EachLanguageNameHasItsFiles) {
    const QString quickStart =
        belowResource(QString::fromUtf16(u"resource\\doc\\TavroPagerro操作说明(概述-快速入门).pdf"));
    for (const DocumentCase& c : kDocumentCases) {
        const QString language = QString::fromUtf16(c.language);
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(fs::help::documentFile(Document::Manual, language),
                  belowResource(QString::fromLatin1(c.manual)));
        EXPECT_EQ(fs::help::documentFile(Document::Faq, language),
                  belowResource(QString::fromLatin1(c.faq)));
        EXPECT_EQ(fs::help::documentFile(Document::ScanningHints, language),
                  belowResource(QString::fromUtf16(c.hints)));
        EXPECT_EQ(fs::help::documentFile(Document::QuickStart, language), quickStart);
    }
}

// ---- the shipped documents ----

// Runs a poppler tool on a file; its standard output, or nothing when it failed.
std::optional<QString> runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    // A tool that cannot be started, runs longer than two minutes, crashes or exits with an error
    // gives nullopt. Callers can so tell a failed run from a document that merely has no text,
    // which gives an empty string.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(HelpDocuments, EveryDocumentIsShippedAsAPdfWithTextInItsLanguage) {
    // Both tools are looked up before anything is checked, so a machine without them reports a
    // skipped test instead of documents that seem to be broken.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Language {
        const char16_t* name;
        const char16_t* word;  // a word each of its documents uses, in its script
    };
    // Polish has the English documents under its own manual's name.
    const Language languages[] = {
        {u"English", u"camera"}, {u"Polish", u"camera"}, {u"中文", u"摄像头"}, {u"繁体", u"攝影機"}};
    for (const Language& l : languages) {
        const QString language = QString::fromUtf16(l.name);
        const QString word = QString::fromUtf16(l.word);
        for (Document d : {Document::Manual, Document::Faq}) {
            const QString file = QDir(fs::test::resourceDir())
                                     .filePath(fs::help::documentFile(d, language));
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo(file).isFile());
            const auto info = runTool(QStringLiteral("pdfinfo"), {file});
            ASSERT_TRUE(info.has_value());
            const QRegularExpressionMatch pages =
                QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
            ASSERT_TRUE(pages.hasMatch());
            // The page count is taken from the "Pages:" line that pdfinfo prints. A manual must
            // have at least three pages and an FAQ at least one, which catches a document that was
            // generated nearly empty.
            EXPECT_GE(pages.captured(1).toInt(), d == Document::Manual ? 3 : 1);
            // The "-" stands for the output file and makes pdftotext write to standard output,
            // which is where runTool collects the text.
            const auto text = runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            ASSERT_TRUE(text.has_value());
            EXPECT_TRUE(text->contains(QStringLiteral("Folioscribe")));
            EXPECT_TRUE(text->contains(word, Qt::CaseInsensitive));
            EXPECT_FALSE(text->contains(QStringLiteral("**"))) << "markup printed as text";
        }
    }
    // The quick start holds the three languages; the hints pictures are pictures.
    const QString quick = QDir(fs::test::resourceDir())
                              .filePath(fs::help::documentFile(Document::QuickStart, {}));
    const auto text = runTool(QStringLiteral("pdftotext"), {quick, QStringLiteral("-")});
    ASSERT_TRUE(text.has_value());
    for (const char16_t* word : {u"camera", u"摄像头", u"攝影機"})
        EXPECT_TRUE(text->contains(QString::fromUtf16(word), Qt::CaseInsensitive));
    EXPECT_FALSE(text->contains(QStringLiteral("**"))) << "markup printed as text";
    for (const char16_t* language : {u"中文", u"English", u"Polish"}) {
        const QString file = QDir(fs::test::resourceDir())
                                 .filePath(fs::help::documentFile(Document::ScanningHints,
                                                                  QString::fromUtf16(language)));
        // A picture that is missing or cannot be decoded loads as a null QImage with width 0, so
        // this one comparison checks presence, format and size together.
        EXPECT_GE(QImage(file).width(), 600) << file.toStdString();
    }
}

// ---- the main window ----

class MainHelpTest : public fs::test::LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        // The log lies in the test's own folder, where the page number tests read it back to see
        // what was written. TearDown takes the setting away again after the window's own teardown,
        // so the next test does not write to this path.
        fs::zq::setLogFile(home.filePath(QStringLiteral("zq.log")));
    }
    void TearDown() override {
        LibraryWindowTest::TearDown();
        fs::zq::setLogFile({});
    }
    // Sets the interface language as the options dialog does: the texts, then the window's.
    void switchLanguage(const QString& language) {
        // The setting and the texts are separate: the document paths follow the setting, while
        // labels and tips come from the loaded texts. The texts must be loaded before the two
        // Apply calls, which put them into the window.
        config().m_settings.m_strLanguageMode = language;
        config().LoadLanguage(language);
        dlg->ApplyCaptionTexts();
        dlg->ApplyLanguage(false);
    }
    // Runs `open`, which opens a pop-up menu, and while the menu is open runs `act` on it (which
    // may choose an entry). Some menus come from a posted message.
    void withPopup(const std::function<void()>& open, const std::function<void(QMenu&)>& act) {
        // The timer has to run before the menu is opened, because a menu that runs its own event
        // loop keeps open() from returning until it closes. A menu that comes from a posted
        // message appears after open() has returned, and the wait at the end covers that case.
        bool acted = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || acted)
                return;
            // Set before act runs, not after: choosing an entry may open a modal dialog whose
            // event loop lets the timer tick again, and act would then be entered a second time.
            acted = true;
            act(*menu);
            if (menu->isVisible())
                menu->close();
        });
        poll.start();
        open();
        EXPECT_TRUE(fs::test::waitUntil([&] { return acted; }));
    }
    // The help menu, as a click on the help button opens it.
    void withHelpMenu(const std::function<void(QMenu&)>& act) {
        withPopup([this] { QTest::mouseClick(&dlg->m_btnHelp, Qt::LeftButton); }, act);
    }
    void choose(QMenu& menu, const QString& text) {
        // The entry is clicked at the centre of its rectangle, so the menu handles it as a user's
        // choice. The comparison is exact, which is why callers pass trimmed texts. When nothing
        // matches, the failure is recorded and the menu stays open for withPopup to close.
        for (QAction* a : menu.actions()) {
            if (a->text() == text) {
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(a).center());
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
};

TEST_F(MainHelpTest, TheHelpMenuOffersItsEntriesInTheLanguageAndRunsThem) {
    writeConfig({});
    start();
    for (const char16_t* language : {u"English", u"中文"}) {
        switchLanguage(QString::fromUtf16(language));
        const CLanguageTexts& t = config().m_texts;
        QStringList entries;
        // Separators are recorded as "--", so the comparison below fixes the grouping as well as
        // the order: two entries, a separator, then three more.
        withHelpMenu([&](QMenu& menu) {
            for (const QAction* a : menu.actions())
                entries << (a->isSeparator() ? QStringLiteral("--") : a->text());
        });
        EXPECT_EQ(entries, (QStringList{t.m_strTreeMenu_ScanRequirement.trimmed(),
                                        t.m_strTreeMenu_OperatorDetail.trimmed(), "--",
                                        t.m_strMainDialog_QAndA.trimmed(),
                                        t.m_strTreeMenu_FeedbackAndSuggestions.trimmed(),
                                        t.m_strTreeMenu_TavroAbout.trimmed()}));
        // An entry whose text is missing from the language would be empty on both sides of the
        // comparison above and pass it, so emptiness is checked on its own.
        for (const QString& e : entries)
            EXPECT_FALSE(e.isEmpty());
    }

    // Each document entry hands its file to the desktop.
    const QString language = QString::fromUtf16(u"中文");
    // The loop above ends with Chinese, so the entry texts copied here are the Chinese ones and
    // the expected paths are built for the same language. A changed order of languages above would
    // have to be followed here.
    const struct {
        QString entry;
        Document document;
    } documents[] = {
        {config().m_texts.m_strTreeMenu_ScanRequirement.trimmed(), Document::ScanningHints},
        {config().m_texts.m_strTreeMenu_OperatorDetail.trimmed(), Document::Manual},
        {config().m_texts.m_strMainDialog_QAndA.trimmed(), Document::Faq},
    };
    for (const auto& d : documents) {
        opened.clear();
        withHelpMenu([&](QMenu& menu) { choose(menu, d.entry); });
        EXPECT_EQ(opened, QStringList{fs::help::documentPath(d.document, language)});
    }

    // About and feedback open as modal dialogs with the window's texts.
    auto about = fs::test::WhenModal::on<CDlg_about>([this](CDlg_about& box) {
        EXPECT_TRUE(box.m_stText.m_strLabel.startsWith(config().m_texts.m_strMainDialog_Caption));
        box.m_btnClose.click();
    });
    // The handler for the dialog is set up before the menu is opened, because a modal dialog holds
    // up the menu choice until something closes it. The handler checks the text and then clicks
    // the close button.
    withHelpMenu([&](QMenu& menu) { choose(menu, config().m_texts.m_strTreeMenu_TavroAbout.trimmed()); });
    EXPECT_TRUE(about->acted());
    auto feedback = fs::test::WhenModal::on<CDlg_FeedbackAndSuggestions>(
        [this](CDlg_FeedbackAndSuggestions& form) {
            EXPECT_EQ(form.m_stCountRight.text(),
                      config().m_texts.m_strFeedbackAndSuggestions_TextNum_Right);
            form.m_btnClose.click();
        });
    withHelpMenu([&](QMenu& menu) {
        choose(menu, config().m_texts.m_strTreeMenu_FeedbackAndSuggestions.trimmed());
    });
    EXPECT_TRUE(feedback->acted());
    // The list may still hold the FAQ path from the last round of the loop above. A second path
    // would mean that About or feedback had also handed a file to the desktop.
    EXPECT_TRUE(opened.isEmpty() || opened.size() == 1);
}

TEST_F(MainHelpTest, TheFaqButtonAndTheQuickStartOpenTheLanguagesFiles) {
    writeConfig({});
    start();
    for (const char16_t* name : {u"English", u"中文", u"繁体", u"Polish"}) {
        const QString language = QString::fromUtf16(name);
        // Only the setting changes here; no texts are loaded and no labels applied. The files must
        // therefore be picked from the setting at the moment of the click, not from anything
        // stored at the last language switch.
        config().m_settings.m_strLanguageMode = language;
        opened.clear();
        QTest::mouseClick(&dlg->m_btnFAQ, Qt::LeftButton);
        dlg->OnCommand(CVorlenDlg::ID_OPENQUICKSTART);
        EXPECT_EQ(opened, (QStringList{fs::help::documentPath(Document::Faq, language),
                                       fs::help::documentPath(Document::QuickStart, language)}));
        for (const QString& path : opened)
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
}

// A document nothing on the desktop opens is named to the user with its path; one that opens
// shows no box.
TEST_F(MainHelpTest, ADocumentTheDesktopCannotOpenIsShownWithItsPath) {
    writeConfig({});
    start();
    const QString language = config().m_settings.m_strLanguageMode;
    bool opens = false;
    // The opener holds `opens` by reference, so the loop below can switch between a desktop that
    // opens the file and one that refuses it without installing another opener.
    fs::setFileOpener([&](const QString& p) {
        opened << p;
        return opens;
    });
    const struct {
        const char* what;
        std::function<void()> act;
        Document document;
    } cases[] = {
        {"FAQ button", [&] { QTest::mouseClick(&dlg->m_btnFAQ, Qt::LeftButton); }, Document::Faq},
        {"user guide entry",
         [&] { withHelpMenu([&](QMenu& menu) { choose(menu, config().m_texts.m_strTreeMenu_OperatorDetail.trimmed()); }); },
         Document::Manual},
        {"scanning guidelines entry",
         [&] { withHelpMenu([&](QMenu& menu) { choose(menu, config().m_texts.m_strTreeMenu_ScanRequirement.trimmed()); }); },
         Document::ScanningHints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = fs::help::documentPath(c.document, language);
        // Each way to a document runs twice, first refused and then opened. Both lists are cleared
        // before each run, so the expected single path and single message belong to that run
        // alone.
        for (const bool works : {false, true}) {
            opens = works;
            asked.clear();
            opened.clear();
            c.act();
            EXPECT_EQ(opened, QStringList{path});
            if (works) {
                EXPECT_TRUE(asked.empty());
                continue;
            }
            ASSERT_EQ(asked.size(), 1u);
            // The message must show the path with the platform's separators, so the expected path
            // is converted in the same way before it is searched for.
            EXPECT_TRUE(asked[0].text.contains(QDir::toNativeSeparators(path))) << asked[0].text.toStdString();
            EXPECT_FALSE(asked[0].showCancel);
        }
    }
}

// Without a camera the camera view shows the help picture of the interface language: the
// accent-coloured heading of the picture, a different picture per language.
TEST_F(MainHelpTest, TheNoDeviceScreenShowsTheHelpPictureOfTheLanguage) {
    writeConfig({});
    start();
    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);
    ASSERT_EQ(dlg->m_bBrowseMode, 0);
    CDlg_Camera& camera = dlg->m_dlgCamera;
    ASSERT_FALSE(camera.m_bDevPresent);
    // These two checks keep the rectangle below from being empty or negative. A camera view of
    // 1220 by 830, for example, leaves an area of 400 by 600 pixels starting at (450, 150).
    ASSERT_GT(camera.width(), 820);
    ASSERT_GT(camera.height(), 230);
    const QRect help(450, 150, camera.width() - 820, camera.height() - 230);
    QImage previous;
    for (const char16_t* name : {u"English", u"中文", u"繁体"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        switchLanguage(QString::fromUtf16(name));
        const QImage shown = camera.grab().toImage().copy(help);
        int accent = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // Counts pixels near the accent colour with room for smoothing and compression:
                // red from 21 to 99, green above 160 and blue from 57 to 155. White paper fails on
                // red and black text fails on green, so neither adds to the count.
                accent += std::abs(c.red() - 0x3c) < 40 && c.green() > 160 && std::abs(c.blue() - 0x6a) < 50;
            }
        EXPECT_GT(accent, 200) << "the picture's heading";
        // Each picture is compared with the one shown just before it. In the first round that is a
        // null image, so the comparison starts to tell something with the second language.
        EXPECT_NE(shown, previous);
        previous = shown;
    }
}

TEST_F(MainHelpTest, TheFaqButtonStaysGreenUnderTheMouse) {
    writeConfig({});
    start();
    const FButton& faq = dlg->m_btnFAQ;
    ASSERT_FALSE(faq.m_pImgNormal.isNull());
    ASSERT_FALSE(faq.m_pImgHover.isNull());
    // One pixel from the middle stands for the whole plate, which is enough to tell a green button
    // from a grey one.
    const auto centre = [](const QImage& img) {
        return img.pixelColor(img.width() / 2, img.height() / 2);
    };
    const QColor normal = centre(faq.m_pImgNormal);
    for (const QImage* img : {&faq.m_pImgHover, &faq.m_pImgDown}) {
        const QColor c = centre(*img);
        // Green and saturated like the button at rest, not the grey of a disabled plate.
        EXPECT_GT(c.hsvSaturation(), 100);
        // The hues are compared as plain degrees without wrapping at 360. That works for a green,
        // which lies far from the point where the scale starts again; a reddish button would need
        // another comparison.
        EXPECT_NEAR(c.hsvHue(), normal.hsvHue(), 20);
        EXPECT_GE(c.lightness(), normal.lightness());
    }
}

// Every text the user can see in the window and every tooltip it registered.
struct ShownTexts {
    QStringList texts;
    QStringList tips;
};

ShownTexts shownTexts(CVorlenDlg& d) {
    ShownTexts out;
    out.texts << d.windowTitle();
    // Tips are collected before the visibility check, so a registered control that is hidden in
    // the present view still has its tip tested. Labels count only for controls that are visible
    // within the window.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (d.m_toolTip.IsRegistered(w))
            out.tips << w->toolTip();
        if (!w->isVisibleTo(&d))
            continue;
        if (auto* s = qobject_cast<FStatic*>(w))
            out.texts << s->m_strLabel;
        else if (auto* c = qobject_cast<FStatic_ColorMode*>(w))
            out.texts << c->m_strLabel;
        else if (auto* b = qobject_cast<FButtonBase*>(w))
            out.texts << b->m_strText;
        else if (auto* l = qobject_cast<QLabel*>(w))
            out.texts << l->text();
    }
    // Controls without a label are dropped here, because an empty string is no text of the
    // language file. Empty tips are kept on purpose and make the language switch test fail.
    out.texts.removeAll(QString());
    return out;
}

QSet<QString> languageFileTexts(const QString& language) {
    CLanguageTexts t;
    // The file is loaded into a separate object instead of asking the window's configuration, so
    // the expected texts do not depend on the language switch under test. The table gives a
    // pointer to each text member, and a set is enough because only membership is asked.
    t.Load(fs::test::resourceDir() + QStringLiteral("/Language/") + language + QStringLiteral(".xml"));
    QSet<QString> out;
    for (const auto& row : fs::languageTextTable())
        out.insert(t.*row.text);
    return out;
}

// A shown text made of the file's texts: a group in brackets ("[Color Mode" ... "Print]"), or
// several texts joined by ", ".
bool madeOfFileTexts(const QSet<QString>& file, QString text) {
    // The whole text is tried first, since a text of the file may itself contain a comma or a
    // bracket. After that at most one bracket is taken from each end and every part must be known:
    // "A, B" fails as soon as B is not in the file, even when A is.
    if (file.contains(text))
        return true;
    if (text.startsWith(QLatin1Char('[')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char(']')))
        text.chop(1);
    const QStringList parts = text.split(QStringLiteral(", "));
    return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return file.contains(p); });
}

TEST_F(MainHelpTest, ALanguageSwitchChangesEveryShownTextAndTooltip) {
    writeConfig({});
    start();
    // Kept as a copy, because the switches below overwrite the configuration's texts. The last
    // language of the loop is English, so the caption from the start must be back at the end.
    const QString caption = config().m_texts.m_strMainDialog_Caption;
    for (const char16_t* name : {u"中文", u"繁体", u"English"}) {
        const QString language = QString::fromUtf16(name);
        SCOPED_TRACE(language.toStdString());
        switchLanguage(language);
        const QSet<QString> file = languageFileTexts(language);
        const ShownTexts shown = shownTexts(*dlg);
        // Without a lower limit the loop over the tips would pass for a window that registered
        // none of them.
        EXPECT_GE(shown.tips.size(), 30);
        for (const QString& tip : shown.tips) {
            EXPECT_FALSE(tip.isEmpty());
            EXPECT_TRUE(madeOfFileTexts(file, tip)) << "tooltip " << tip.toStdString();
        }
        for (const QString& text : shown.texts)
            EXPECT_TRUE(madeOfFileTexts(file, text)) << "text " << text.toStdString();
        EXPECT_EQ(dlg->m_btnFAQ.toolTip(), config().m_texts.m_strMainDialog_QAndA);
        EXPECT_EQ(dlg->windowTitle(), config().m_texts.m_strMainDialog_Caption);
    }
    EXPECT_EQ(dlg->windowTitle(), caption);
}

TEST_F(MainHelpTest, TipsThatFollowTheWindowsStateStayTrueAfterALanguageSwitch) {
    writeConfig({});
    start();
    // Browse view, tree collapsed by the user.
    dlg->OnCommand(CVorlenDlg::IDC_TREESWITCH);
    // A collapsed tree keeps a width of at most two pixels, so the test asks for less than 3
    // instead of asking whether the tree is hidden.
    ASSERT_LT(dlg->m_dlgTree.width(), 3);
    switchLanguage(QString::fromUtf16(u"中文"));
    // This points into the configuration and is read again after the second switch, where it gives
    // the texts of that language. It relies on a language being loaded into the same object rather
    // than into a new one.
    const CLanguageTexts* t = &config().m_texts;
    EXPECT_EQ(dlg->m_btnTreeSwitch.toolTip(), t->m_strTooltip_ShowTreeDlg);
    EXPECT_EQ(dlg->m_btnSwitchBrownAndCamera.toolTip(), t->m_strTooltip_EntryScanMode);
    EXPECT_EQ(dlg->m_btnStartScan.toolTip(), t->m_strTooltip_StartScan);
    // Camera view.
    dlg->OnCommand(CVorlenDlg::IDC_CLOSE);
    ASSERT_EQ(dlg->m_bBrowseMode, 0);
    switchLanguage(QString::fromUtf16(u"繁体"));
    EXPECT_EQ(dlg->m_btnStartScan.toolTip(), t->m_strTooltip_StartScan_AppendFile);
    EXPECT_EQ(dlg->m_btnSwitchBrownAndCamera.toolTip(), t->m_strTooltip_EntryBrownMode);
    // If the language had the same words for both modes, the tip check above would pass with the
    // tip of the wrong view.
    EXPECT_NE(t->m_strTooltip_EntryBrownMode, t->m_strTooltip_EntryScanMode);
}

TEST_F(MainHelpTest, ALanguageWithoutAFileShowsTheEnglishTexts) {
    writeConfig({});
    // The file is changed between writing and start(), so the window starts with this language and
    // no switch takes place. Should the replaced text not be found, the file would stay English
    // and the check of the setting after the start would fail.
    ASSERT_TRUE(fs::test::writeAll(configFile(), fs::test::readAll(configFile())
                                                     .replace("<LanguageMode>English",
                                                              "<LanguageMode>Chinese")));
    start();
    EXPECT_EQ(config().m_settings.m_strLanguageMode, QStringLiteral("Chinese"));
    const QSet<QString> english = languageFileTexts(QStringLiteral("English"));
    const ShownTexts shown = shownTexts(*dlg);
    for (const QString& tip : shown.tips)
        EXPECT_TRUE(madeOfFileTexts(english, tip)) << tip.toStdString();
    for (const QString& text : shown.texts)
        EXPECT_TRUE(madeOfFileTexts(english, text)) << text.toStdString();
    // shownTexts leaves out empty labels, so a colour mode label that got no text at all would
    // slip through the loops above; it is checked here by itself.
    EXPECT_FALSE(dlg->m_stClrMode[0].m_strLabel.isEmpty());
}

// ---- the names the documents use ----

// The help documents name the program's controls as the program shows them: every name set in
// bold in a document's text is the label or the tip of a control that the window, its menus or
// the dialogs its buttons open show in that document's language.

// The text sources of the documents, by the language the program shows them in.
const std::map<QString, QString> kDocumentLanguages = {
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("zh_CN"), QString::fromUtf16(u"中文")},
    {QStringLiteral("zh_TW"), QString::fromUtf16(u"繁体")},
};

// Each name set in bold (**...**), with the file it is in.
std::vector<std::pair<QString, QString>> boldNames(const QString& folder) {
    std::vector<std::pair<QString, QString>> out;
    // A name may not contain an asterisk but may run over a line break. The call to simplified()
    // turns such a break into one space, as addShown does with the program's texts, so a name
    // wrapped in the source still matches its label.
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
    // findChildren leaves out the widget it is called on, so the top one is added by hand. It also
    // passes the visibility check below without a condition, which keeps its own tip in the
    // result.
    widgets.prepend(&top);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(&top) && w != &top)
            continue;
        QStringList texts{w->toolTip()};
        if (auto* s = qobject_cast<FStatic*>(w))
            texts << s->m_strLabel;
        else if (auto* c = qobject_cast<FStatic_ColorMode*>(w))
            texts << c->m_strLabel;
        // These checks are separate, not one chain, because a widget can belong to several of the
        // classes and each may hold a different text. What is collected twice does no harm in a
        // set.
        if (auto* b = qobject_cast<FButtonBase*>(w))
            texts << b->m_strText;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        // All entries of a combo box count as shown, not just the selected one, since a document
        // may name a choice that the user first has to pick.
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
    // Entries that are hidden at the moment are left out. The text of an entry with a submenu is
    // taken, but the submenu itself is not entered.
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            out.insert(a->text().simplified());
}

// Gathers the texts of the program in one language by working it like a user: opening menus,
// clicking buttons and reading each dialog before cancelling it. The pages exist so that these
// menus and dialogs have something to work on.
class HelpDocumentNames : public MainHelpTest {
protected:
    // A book with a flattened spread and a single page, its files on disk.
    void startWithPages() {
        const QString book = lib + QStringLiteral("/Books/Letters/Book/");
        QImage page(300, 400, QImage::Format_RGB32);
        page.fill(Qt::white);
        // Page a has a left and a right half in both folders, while b has one processed picture,
        // named as a left half. Each is one node in the tree below, so the list must show two rows
        // and not one for each file.
        for (const char* f : {"Source/a.jpg", "Source/a_left.jpg", "Source/a_right.jpg", "Processed/a_left.jpg",
                              "Processed/a_right.jpg", "Source/b.jpg", "Processed/b_left.jpg"}) {
            // Creating the thumbnail folder also creates the Source or Processed folder above it.
            // Without this the first save into a new folder would fail.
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
    // Runs `open`, which opens a pop-up menu, and takes its entries.
    void addPopup(const char* what, const std::function<void()>& open, QSet<QString>& out) {
        SCOPED_TRACE(what);
        withPopup(open, [&out](QMenu& menu) { addEntries(&menu, out); });
    }
    // Runs `act`, which opens a modal dialog, and takes what the dialog shows.
    void addDialog(const char* what, const std::function<void()>& act, QSet<QString>& out) {
        SCOPED_TRACE(what);
        // The watcher has to exist before act runs, because the click that opens the dialog does
        // not return while the dialog is open. Ending it with IDCANCEL after its texts are read
        // lets the click return without an export, OCR run or print being confirmed.
        fs::test::WhenModal take([&out](QWidget* w) {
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
        // The item's rectangle is in the coordinates of the viewport, so the event goes there and
        // not to the tree widget around it. An item below a collapsed parent has no rectangle, so
        // its parents must be expanded.
        const QPoint at = tree().m_tree.visualItemRect(item).center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &menu);
    }
    void rightClickRow(int row) {
        FListBox& box = dlg->m_dlgFileList.m_lbFileList;
        // The rows are parts of one widget, so a row is reached by its position. The layout is
        // asked with the list's present mode, since the text part of a row depends on whether
        // thumbnails are shown.
        const QPoint at = box.Layout().Parts(row, box.m_bThumbnailMode != 0).text.center();
        QTest::mouseClick(&box, Qt::RightButton, {}, at);
    }

    // Everything the program shows in the language: both views, the menus of the help button,
    // the tree and the page list, and the dialogs of the buttons the documents talk about.
    QSet<QString> shownIn(const QString& language) {
        switchLanguage(language);
        QSet<QString> out;
        // The order matters: the menus come first, then the pages are checked for the dialogs, and
        // the camera view comes last. Results from all steps go into one set, so it does not show
        // in which place a text was found.
        CDlg_FileList& list = dlg->m_dlgFileList;
        addPopup("help menu", [&] { QTest::mouseClick(&dlg->m_btnHelp, Qt::LeftButton); }, out);
        addPopup("library menu", [&] { rightClick(tree().m_tree.topLevelItem(0)); }, out);
        addPopup("book menu", [&] { rightClick(itemNamed(QStringLiteral("Book"))); }, out);
        addPopup("page menu", [&] { rightClickRow(0); }, out);
        // The pages checked, as the dialogs below want them.
        if (!list.m_lbFileList.HasCheckedItem())
            QTest::mouseClick(&list.m_btnCheckAll, Qt::LeftButton);
        addShown(*dlg, out);
        // The first click changes what the window shows so that the new controls can be read, and
        // the second puts it back before the dialogs are opened.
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
        // Back to the browse view, because the next language starts with the page list and its
        // menus again in the same window.
        dlg->OnCommand(CVorlenDlg::IDC_MAINHOME);
        return out;
    }
};

TEST_F(HelpDocumentNames, EveryNameInBoldIsAControlTheProgramShows) {
    startWithPages();
    // The names are read from the text sources and not from the PDFs, where the bold marks are
    // gone. The folder is named by the document language, and the map gives the language the
    // program has to show for it.
    const QString sources = fs::test::sourceDir() + QStringLiteral("/tools/docgen/text/");
    for (const auto& [folder, language] : kDocumentLanguages) {
        SCOPED_TRACE(folder.toStdString());
        const QSet<QString> shown = shownIn(language);
        const auto names = boldNames(sources + folder);
        // Counts every occurrence, repeated names included. It also makes the test fail when the
        // folder is missing or holds no text files, where the loop below would have nothing to
        // check.
        EXPECT_GE(names.size(), 10u) << "the documents name the controls they talk about";
        for (const auto& [file, name] : names)
            EXPECT_TRUE(shown.contains(name)) << file.toStdString() << ": " << name.toStdString();
    }
}

// ---- OCR progress ----

// ---- page numbers ----

class PageNumberTest : public MainHelpTest {
protected:
    void SetUp() override {
        MainHelpTest::SetUp();
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                    "<Node name=\"Book\" type=\"2\" createTime=\"b\"/>\r\n"
                    "</Node>\r\n</Node>\r\n");
        start();
        // The thumbnails are counted for the selected book, so the selection must be in place
        // before a test counts or stamps anything. The folder is created empty, and each test adds
        // the number of files it needs.
        select(QStringLiteral("Book"));
        thumbs = lib + QStringLiteral("/Books/Letters/Book/Processed/KVThumbnail/");
        QDir().mkpath(thumbs);
    }
    void TearDown() override {
        // One test replaces this function by one that fails. Resetting it here, before the
        // window's teardown, keeps the failure out of later saves even when that test stops early.
        fs::setFileSync({});
        MainHelpTest::TearDown();
    }
    // A white page of the size as a file in the book's processed folder.
    QString page(const QString& name, QSize size) {
        const QString path = lib + QStringLiteral("/Books/Letters/Book/Processed/") + name;
        // A cv::Mat takes rows before columns, so the height comes first. Swapped values would
        // still give a valid page, but the size check after stamping would fail for pages that are
        // not square.
        cv::Mat white(size.height(), size.width(), CV_8UC3, cv::Scalar(255, 255, 255));
        EXPECT_TRUE(fs::zq::writeImageFile(path, white, 300, 300));
        return path;
    }
    void thumbnails(int n) {
        // The files hold a single byte and are no pictures, which is enough because the tests
        // depend on how many there are.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(fs::test::writeFile(thumbs + QStringLiteral("t%1.jpg").arg(i), "x"));
    }
    void stampOn(const char* value) { config().m_settings.m_strAddPageIndex = value; }

    QString thumbs;
};

// The box around the red pixels of a picture; empty when there are none.
QRect redBox(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The limits leave room for JPEG noise and smoothed edges: pure red counts, while
            // white fails on green and blue, and a pale pink edge pixel is left out. The box can
            // therefore be slightly smaller than the drawn digit.
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST_F(PageNumberTest, TheCountOfThumbnailsComesFromTheSelectedBook) {
    // With true the result is the number of files, and with false it is one more, the number for a
    // page still to come. The first argument is 0 here and 7 further down, and the expected counts
    // do not depend on it.
    EXPECT_EQ(dlg->CountThumbnailFiles(0, true), 0);
    EXPECT_EQ(dlg->CountThumbnailFiles(0, false), 1);
    thumbnails(4);
    // Sub-folders and files being written (hidden) are no thumbnails.
    QDir().mkpath(thumbs + QStringLiteral("sub"));
    ASSERT_TRUE(fs::test::writeFile(thumbs + QStringLiteral(".~1~t9.jpg"), "x"));
    EXPECT_EQ(dlg->CountThumbnailFiles(7, true), 4);
    EXPECT_EQ(dlg->CountThumbnailFiles(7, false), 5);
    // Without a folder the count starts at nothing.
    QDir(thumbs).removeRecursively();
    EXPECT_EQ(dlg->CountThumbnailFiles(0, false), 1);
}

TEST_F(PageNumberTest, TheNumberSitsBelowTheMiddleAtItsSize) {
    stampOn("1");
    thumbnails(4);
    // The last size is the smallest that gets a number, since a side of 100 is refused in the next
    // test. There the digit's cell starts at x = 50 - 50 = 0 and y = 101 - 80 = 21, so it still
    // fits into the page.
    for (const QSize size : {QSize(1200, 1600), QSize(400, 300), QSize(101, 101)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QString file = page(QStringLiteral("p_left.jpg"), size);
        // Image 0 means that the page is read from the file and saved back to it. The 99 must not
        // appear as the number: four thumbnails and false give 4 + 1 = 5.
        ASSERT_TRUE(dlg->DrawIndexToImage(0, file, 99, false));
        const QImage stamped(file);
        ASSERT_EQ(stamped.size(), size);
        const QRect box = redBox(stamped);
        ASSERT_FALSE(box.isEmpty());
        // The digit "5", drawn from (width / 2 - 50, height - 80) in an 80-pixel font.
        EXPECT_GE(box.left(), size.width() / 2 - 50);
        // A digit does not begin right at the edge of its cell, so 12 pixels are allowed for. On
        // the page 1200 wide, the red must start between x = 550 and x = 562, and no higher than y
        // = 1520.
        EXPECT_LE(box.left(), size.width() / 2 - 50 + 12);
        EXPECT_GE(box.top(), size.height() - 80);
        EXPECT_LE(box.bottom(), size.height() - 1);
        EXPECT_GE(box.height(), 40) << "the number is about 80 pixels high with its cell";
        EXPECT_LE(box.width(), 60) << "one digit";
    }
    const QByteArray log = fs::test::readAll(home.filePath(QStringLiteral("zq.log")));
    EXPECT_TRUE(log.contains("(CVorlenDlg::DrawIndexToImage) DrawIndexToImage image nWidth:1200 "
                             "nHeight:1600"));
}

TEST_F(PageNumberTest, NothingIsStampedWhenOffTooSmallMissingOrNotSaved) {
    thumbnails(1);
    const QString file = page(QStringLiteral("p_left.jpg"), QSize(800, 1000));
    // The bytes of the file are kept, not its pixels, so a page that was saved again without a
    // visible change would also be noticed.
    const QByteArray before = fs::test::readAll(file);
    stampOn("0");
    EXPECT_FALSE(dlg->DrawIndexToImage(0, file, 0, false));
    stampOn("1");
    EXPECT_FALSE(dlg->DrawIndexToImage(0, QString(), 0, false));
    EXPECT_FALSE(dlg->DrawIndexToImage(0, file + QStringLiteral(".gone"), 0, false));
    EXPECT_EQ(fs::test::readAll(file), before);
    // One short side is enough to refuse the page, however long the other is, so both directions
    // are tried. The limit itself, 100 pixels, still counts as too small.
    for (const QSize small : {QSize(100, 2000), QSize(2000, 100)}) {
        const QString s = page(QStringLiteral("small.jpg"), small);
        const QByteArray smallBefore = fs::test::readAll(s);
        EXPECT_FALSE(dlg->DrawIndexToImage(0, s, 0, false));
        EXPECT_EQ(fs::test::readAll(s), smallBefore);
    }
    // A save that fails leaves the page as it was and says so.
    fs::setFileSync([](int) { return false; });
    EXPECT_FALSE(dlg->DrawIndexToImage(0, file, 0, false));
    fs::setFileSync({});
    EXPECT_EQ(fs::test::readAll(file), before);
    EXPECT_TRUE(redBox(QImage(file)).isEmpty());
    // The two files are p_left.jpg and small.jpg; the thumbnail folder is not counted. Hidden
    // files are included because a file being written has a hidden name, and a leftover one would
    // make three.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file is left";
}

TEST_F(PageNumberTest, AnImageHandleKeepsTheStampAndStaysTheCallers) {
    stampOn("1");
    thumbnails(2);
    cv::Mat white(600, 500, CV_8UC3, cv::Scalar(255, 255, 255));
    // A copy is handed over because a cv::Mat shares its pixels. The number drawn into the image
    // would otherwise also appear in `white`, which is used again for the second image.
    const int image = fs::zq::addImage(white.clone(), 300, 300);
    ASSERT_NE(image, 0);
    EXPECT_TRUE(dlg->DrawIndexToImage(image, QString(), 0, true));
    const QImage stamped = zqCreateDIB(image);
    const QRect box = redBox(stamped);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.left(), 500 / 2 - 50);
    EXPECT_GE(box.top(), 600 - 80);
    // The release succeeds, which shows that the call with an empty path left the image in place.
    // The caller has to release it in this case.
    EXPECT_EQ(zqReleaseImage(image), 1) << "still the caller's";

    // With a file, the image is written there and released.
    const QString file = page(QStringLiteral("q_left.jpg"), QSize(500, 600));
    const int handed = fs::zq::addImage(white.clone(), 300, 300);
    EXPECT_TRUE(dlg->DrawIndexToImage(handed, file, 0, true));
    // The file was written as a plain white page just before, so red pixels in it can only come
    // from the image that was handed over.
    EXPECT_FALSE(redBox(QImage(file)).isEmpty());
    // A released handle has no width any more, so the property reads 0. After a call with both an
    // image and a path, the caller must not use or release the handle again.
    EXPECT_EQ(zqGetImageProperty(handed, 1), 0) << "released";
}

}  // namespace
