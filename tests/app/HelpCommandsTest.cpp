// The main window's help menu and documents, its language at run time, the OCR progress it
// takes, and the page numbers it stamps into flattened pages.

#include "app/HelpDocuments.h"
#include "app/Dlg_FeedbackAndSuggestions.h"
#include "app/Dlg_about.h"
#include "app/PageIndexStamp.h"
#include "app/WaitJob.h"
#include "platform/FileReplace.h"
#include "platform/Messages.h"
#include "platform/zq/Images.h"
#include "platform/zq/Log.h"
#include "platform/zq/zq.h"
#include "tests/library/LibraryFixture.h"
#include "ui/FStatic.h"

#include <QApplication>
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
#include <optional>
#include <set>

namespace {

using namespace std::chrono_literals;
using fs::help::Document;

// ---- where the documents lie ----

struct DocumentCase {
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
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(QStringLiteral("resource/").size());
}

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
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(HelpDocuments, EveryDocumentIsShippedAsAPdfWithTextInItsLanguage) {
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
            EXPECT_GE(pages.captured(1).toInt(), d == Document::Manual ? 3 : 1);
            const auto text = runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            ASSERT_TRUE(text.has_value());
            EXPECT_TRUE(text->contains(QStringLiteral("Folioscribe")));
            EXPECT_TRUE(text->contains(word, Qt::CaseInsensitive));
        }
    }
    // The quick start holds the three languages; the hints pictures are pictures.
    const QString quick = QDir(fs::test::resourceDir())
                              .filePath(fs::help::documentFile(Document::QuickStart, {}));
    const auto text = runTool(QStringLiteral("pdftotext"), {quick, QStringLiteral("-")});
    ASSERT_TRUE(text.has_value());
    for (const char16_t* word : {u"camera", u"摄像头", u"攝影機"})
        EXPECT_TRUE(text->contains(QString::fromUtf16(word), Qt::CaseInsensitive));
    for (const char16_t* language : {u"中文", u"English", u"Polish"}) {
        const QString file = QDir(fs::test::resourceDir())
                                 .filePath(fs::help::documentFile(Document::ScanningHints,
                                                                  QString::fromUtf16(language)));
        EXPECT_GE(QImage(file).width(), 600) << file.toStdString();
    }
}

// ---- the main window ----

class MainHelpTest : public fs::test::LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        fs::zq::setLogFile(home.filePath(QStringLiteral("zq.log")));
    }
    void TearDown() override {
        LibraryWindowTest::TearDown();
        fs::zq::setLogFile({});
    }
    // Sets the interface language as the options dialog does: the texts, then the window's.
    void switchLanguage(const QString& language) {
        config().m_settings.m_strLanguageMode = language;
        config().LoadLanguage(language);
        dlg->ApplyCaptionTexts();
        dlg->ApplyLanguage(false);
    }
    // Opens the help menu as a click on the help button does and, while it is open, runs `act`
    // on it (which may choose an entry).
    void withHelpMenu(const std::function<void(QMenu&)>& act) {
        bool acted = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || acted)
                return;
            acted = true;
            act(*menu);
            if (menu->isVisible())
                menu->close();
        });
        poll.start();
        QTest::mouseClick(&dlg->m_btnHelp, Qt::LeftButton);
        EXPECT_TRUE(acted);
    }
    void choose(QMenu& menu, const QString& text) {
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
        withHelpMenu([&](QMenu& menu) {
            for (const QAction* a : menu.actions())
                entries << (a->isSeparator() ? QStringLiteral("--") : a->text());
        });
        EXPECT_EQ(entries, (QStringList{t.m_strTreeMenu_ScanRequirement.trimmed(),
                                        t.m_strTreeMenu_OperatorDetail.trimmed(), "--",
                                        t.m_strMainDialog_QAndA.trimmed(),
                                        t.m_strTreeMenu_FeedbackAndSuggestions.trimmed(),
                                        t.m_strTreeMenu_TavroAbout.trimmed()}));
        for (const QString& e : entries)
            EXPECT_FALSE(e.isEmpty());
    }

    // Each document entry hands its file to the desktop.
    const QString language = QString::fromUtf16(u"中文");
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
    EXPECT_TRUE(opened.isEmpty() || opened.size() == 1);
}

TEST_F(MainHelpTest, TheFaqButtonAndTheQuickStartOpenTheLanguagesFiles) {
    writeConfig({});
    start();
    for (const char16_t* name : {u"English", u"中文", u"繁体", u"Polish"}) {
        const QString language = QString::fromUtf16(name);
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

TEST_F(MainHelpTest, TheFaqButtonStaysGreenUnderTheMouse) {
    writeConfig({});
    start();
    const FButton& faq = dlg->m_btnFAQ;
    ASSERT_FALSE(faq.m_pImgNormal.isNull());
    ASSERT_FALSE(faq.m_pImgHover.isNull());
    const auto centre = [](const QImage& img) {
        return img.pixelColor(img.width() / 2, img.height() / 2);
    };
    const QColor normal = centre(faq.m_pImgNormal);
    for (const QImage* img : {&faq.m_pImgHover, &faq.m_pImgDown}) {
        const QColor c = centre(*img);
        // Green and saturated like the button at rest, not the grey of a disabled plate.
        EXPECT_GT(c.hsvSaturation(), 100);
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
    out.texts.removeAll(QString());
    return out;
}

QSet<QString> languageFileTexts(const QString& language) {
    CLanguageTexts t;
    t.Load(fs::test::resourceDir() + QStringLiteral("/Language/") + language + QStringLiteral(".xml"));
    QSet<QString> out;
    for (const auto& row : fs::languageTextTable())
        out.insert(t.*row.text);
    return out;
}

// A shown text made of the file's texts: a group in brackets ("[Color Mode" ... "Print]"), or
// several texts joined by ", ".
bool madeOfFileTexts(const QSet<QString>& file, QString text) {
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
    const QString caption = config().m_texts.m_strMainDialog_Caption;
    for (const char16_t* name : {u"中文", u"繁体", u"English"}) {
        const QString language = QString::fromUtf16(name);
        SCOPED_TRACE(language.toStdString());
        switchLanguage(language);
        const QSet<QString> file = languageFileTexts(language);
        const ShownTexts shown = shownTexts(*dlg);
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
    ASSERT_LT(dlg->m_dlgTree.width(), 3);
    switchLanguage(QString::fromUtf16(u"中文"));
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
    EXPECT_NE(t->m_strTooltip_EntryBrownMode, t->m_strTooltip_EntryScanMode);
}

TEST_F(MainHelpTest, ALanguageWithoutAFileShowsTheEnglishTexts) {
    writeConfig({});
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
    EXPECT_FALSE(dlg->m_stClrMode[0].m_strLabel.isEmpty());
}

// ---- OCR progress ----

TEST_F(MainHelpTest, OcrProgressReachesTheWaitDialogsText) {
    writeConfig({});
    start();
    const struct {
        qintptr percent;
        QString shown;
    } cases[] = {
        {0, QStringLiteral("before")},
        {42, QStringLiteral("42%")},
        {99, QString::fromUtf16(u"文件保存中...")},
        {100, QStringLiteral("100%")},
    };
    for (const auto& c : cases) {
        fs::CWaitJob::SetStatusText(QStringLiteral("before"));
        ASSERT_TRUE(fs::PostMessage(dlg.get(), fs::WM_OcrPercent, 0, c.percent));
        QCoreApplication::sendPostedEvents(dlg.get());
        EXPECT_EQ(fs::CWaitJob::GetStatusText(), c.shown) << c.percent;
    }
    const QByteArray log = fs::test::readAll(home.filePath(QStringLiteral("zq.log")));
    EXPECT_TRUE(log.contains("(CVorlenDlg::OnMyMessage) OCR percent:99%")) << log.toStdString();
    EXPECT_FALSE(log.contains("OCR percent:0%"));
}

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
        select(QStringLiteral("Book"));
        thumbs = lib + QStringLiteral("/Books/Letters/Book/Processed/KVThumbnail/");
        QDir().mkpath(thumbs);
    }
    void TearDown() override {
        fs::setFileSync({});
        MainHelpTest::TearDown();
    }
    // A white page of the size as a file in the book's processed folder.
    QString page(const QString& name, QSize size) {
        const QString path = lib + QStringLiteral("/Books/Letters/Book/Processed/") + name;
        cv::Mat white(size.height(), size.width(), CV_8UC3, cv::Scalar(255, 255, 255));
        EXPECT_TRUE(fs::zq::writeImageFile(path, white, 300, 300));
        return path;
    }
    void thumbnails(int n) {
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
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST_F(PageNumberTest, TheCountOfThumbnailsComesFromTheSelectedBook) {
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
    for (const QSize size : {QSize(1200, 1600), QSize(400, 300), QSize(101, 101)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QString file = page(QStringLiteral("p_left.jpg"), size);
        ASSERT_TRUE(dlg->DrawIndexToImage(0, file, 99, false));
        const QImage stamped(file);
        ASSERT_EQ(stamped.size(), size);
        const QRect box = redBox(stamped);
        ASSERT_FALSE(box.isEmpty());
        // The digit "5", drawn from (width / 2 - 50, height - 80) in an 80-pixel font.
        EXPECT_GE(box.left(), size.width() / 2 - 50);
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
    const QByteArray before = fs::test::readAll(file);
    stampOn("0");
    EXPECT_FALSE(dlg->DrawIndexToImage(0, file, 0, false));
    stampOn("1");
    EXPECT_FALSE(dlg->DrawIndexToImage(0, QString(), 0, false));
    EXPECT_FALSE(dlg->DrawIndexToImage(0, file + QStringLiteral(".gone"), 0, false));
    EXPECT_EQ(fs::test::readAll(file), before);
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
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file is left";
}

TEST_F(PageNumberTest, AnImageHandleKeepsTheStampAndStaysTheCallers) {
    stampOn("1");
    thumbnails(2);
    cv::Mat white(600, 500, CV_8UC3, cv::Scalar(255, 255, 255));
    const int image = fs::zq::addImage(white.clone(), 300, 300);
    ASSERT_NE(image, 0);
    EXPECT_TRUE(dlg->DrawIndexToImage(image, QString(), 0, true));
    const QImage stamped = zqCreateDIB(image);
    const QRect box = redBox(stamped);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.left(), 500 / 2 - 50);
    EXPECT_GE(box.top(), 600 - 80);
    EXPECT_EQ(zqReleaseImage(image), 1) << "still the caller's";

    // With a file, the image is written there and released.
    const QString file = page(QStringLiteral("q_left.jpg"), QSize(500, 600));
    const int handed = fs::zq::addImage(white.clone(), 300, 300);
    EXPECT_TRUE(dlg->DrawIndexToImage(handed, file, 0, true));
    EXPECT_FALSE(redBox(QImage(file)).isEmpty());
    EXPECT_EQ(zqGetImageProperty(handed, 1), 0) << "released";
}

}  // namespace
