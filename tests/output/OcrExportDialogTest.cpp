// The OCR export dialog: its language lists and their engine names, the formats and the default
// name, and what Start stores, refuses and runs.

#include "output/Dlg_OCRExport.h"

#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/zq/Ocr.h"
#include "tests/support/TestSupport.h"
#include "ui/MessageBox.h"
#include "ui/PathDialog.h"

#include <QDir>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A row number in this list is also a row of the dialog's combo box, and the tests below choose
// languages by that number: 6 for PortugueseStandard, 16 for Abkhaz, 158 for Zulu. Moving an entry
// therefore changes what those tests choose.
TEST(OcrExportRules, OtherLanguagesKeepTheirOrderAndEngineNames) {
    CLanguageTexts t;
    t.m_strSetting_chkTai = QStringLiteral("泰文");
    t.m_strSetting_chkPutaya = QStringLiteral("葡萄牙文");
    const auto list = fs::ocrOtherLanguages(t);
    // The size is asserted, not just expected, because entries up to 158 are read below and a
    // shorter list would be read past its end.
    ASSERT_EQ(list.size(), 159u);
    EXPECT_EQ(list[0].shown, "泰文");
    EXPECT_EQ(list[0].engine, "Thai");
    EXPECT_EQ(list[6].shown, "葡萄牙文");
    EXPECT_EQ(list[6].engine, "PortugueseStandard");
    EXPECT_EQ(list[15].engine, "Japanese");
    EXPECT_EQ(list[16].engine, "Abkhaz");
    EXPECT_EQ(list[16].shown, "Abkhaz");
    // Chinese is in this list as well as having radio buttons of its own.
    EXPECT_EQ(list[36].engine, "ChinesePRC");
    EXPECT_EQ(list[158].engine, "Zulu");
}

TEST(OcrExportRules, RadiosFormatsAndNames) {
    EXPECT_EQ(fs::ocrRadioLanguages(fs::IDC_RADIO_SIMPLECN_ENG), "English,ChinesePRC");
    EXPECT_EQ(fs::ocrRadioLanguages(fs::IDC_RADIO_COMPLEXCN_ENG), "English,ChineseTaiwan");
    EXPECT_EQ(fs::ocrRadioLanguages(fs::IDC_RADIO_SIMPLECN), "ChinesePRC");
    EXPECT_EQ(fs::ocrRadioLanguages(fs::IDC_RADIO_COMPLEXCN), "ChineseTaiwan");
    EXPECT_EQ(fs::ocrRadioLanguages(fs::IDC_RADIO_ENG), "English");
    // "Other" has no language of its own: the language then comes from the list, and an empty
    // answer tells the dialog apart from a real choice.
    EXPECT_EQ(fs::ocrRadioLanguages(fs::IDC_RADIO_OTHER), "");
    // These are the numbers kept in the fixture's saveType: its default 3 gives ".pdf", and the
    // tests that set 1 or choose 2 get the Excel and the text format.
    const std::pair<int, const char*> ext[] = {{0, ".doc"}, {1, ".xlsx"}, {2, ".txt"}, {3, ".pdf"}};
    for (const auto& [type, e] : ext)
        EXPECT_EQ(fs::ocrExtension(type), e);
    // Month, day, hour, minute and second all have one digit, so a name without zero padding would
    // show.
    const QDateTime at(QDate(2024, 3, 9), QTime(7, 5, 2));
    // The page index counts from zero and the name from one, padded to four digits: index 6 gives
    // 0007. An index of -1 gives an empty name, not number 0000.
    EXPECT_EQ(fs::ocrDefaultFileName("Image", 6, at), "Image0007_20240309_070502");
    EXPECT_EQ(fs::ocrDefaultFileName("Image", -1, at), "");
}

TEST(OcrExportRules, LanguagesWithoutRecognitionDataAreNamed) {
    // Installed by the project: English, both Chinese and every language the dialog names with a
    // text of its own, each under its tessdata name.
    EXPECT_EQ(fs::missingOcrLanguage("English,ChinesePRC"), "");
    EXPECT_EQ(fs::missingOcrLanguage("English,ChineseTaiwan"), "");
    // The pairs stand in the order of the dialog's list, since the loop compares pair i with list
    // entry i. The sixteen pairs cover entries 0 to 15, those before Abkhaz.
    const std::pair<const char*, const char*> named[] = {
        {"Thai", "tha"},     {"German", "deu"},    {"Russian", "rus"},   {"Greek", "ell"},
        {"Korean", "kor"},   {"Spanish", "spa"},   {"PortugueseStandard", "por"},
        {"Italian", "ita"},  {"Swedish", "swe"},   {"French", "fra"},    {"Indonesian", "ind"},
        {"Polish", "pol"},   {"Hungarian", "hun"}, {"Croatian", "hrv"},  {"Romanian", "ron"},
        {"Japanese", "jpn"}};
    const auto list = fs::ocrOtherLanguages(CLanguageTexts());
    for (std::size_t i = 0; i < std::size(named); ++i) {
        SCOPED_TRACE(named[i].first);
        EXPECT_EQ(list[i].engine, named[i].first);
        EXPECT_EQ(fs::ocr::tessLanguage(named[i].first), named[i].second);
        // An empty answer means that nothing is missing. English goes first so that the second
        // name of a list is looked at too.
        EXPECT_EQ(fs::missingOcrLanguage(QStringLiteral("English,") + named[i].first), "");
    }
    // No recognition data exists anywhere for these.
    EXPECT_EQ(fs::missingOcrLanguage("English,Abkhaz"), "Abkhaz");
    EXPECT_EQ(fs::missingOcrLanguage("Tun"), "Tun");
    // The first argument chooses the wording, and the engine name must appear in both.
    EXPECT_TRUE(fs::ocrLanguageMissingText("中文", "Zulu").contains("Zulu"));
    EXPECT_TRUE(fs::ocrLanguageMissingText("English", "Zulu").contains("\"Zulu\""));
}

// The context given to the dialog holds pointers to the fixture's members and callbacks that count
// or record. A test sets those members, drives the dialog through its handlers or widgets, and
// then reads back what the dialog stored.
class OcrExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        texts.Load(fs::test::resourceDir() + "/Language/English.xml");
        settings.m_strImageNamePrefix = QStringLiteral("Image");
        ctx.settings = &settings;
        ctx.texts = &texts;
        ctx.nOcrSaveType = &saveType;
        ctx.strOcrPath = &ocrPath;
        ctx.strOcrOutputFile = &outputFile;
        // The flag is read when the dialog asks, not here, so a test can clear it after the dialog
        // has been opened.
        ctx.hasCheckedPage = [this] { return checked; };
        ctx.currentPageIndex = [] { return 4; };
        ctx.saveSettings = [this] { ++saves; };
        // Nothing is exported here. The languages are copied at the moment of the call, which
        // shows that the dialog had stored them before it started the run.
        ctx.runExport = [this] {
            ++runs;
            languagesAtRun = settings.m_strExporOcrLanguage;
        };
        // This folder does not exist yet, so the dialog has to create it. Being inside the
        // temporary folder, it keeps the tests away from the real desktop.
        ctx.desktopDir = [this] { return tmp.filePath("Desktop"); };
        // With a fixed clock and page index 4 the default name is known beforehand:
        // Image0005_20240309_070502.
        ctx.now = [] { return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 2)); };
        // Each message box is recorded and answered with OK at once, so no test waits for a click.
        fs::setMessageBoxResponder([this](const fs::MessageBoxRequest& r) {
            boxes << r.text;
            return fs::IDOK;
        });
    }
    void TearDown() override {
        // Both hooks outlive the test. The responder captures this fixture and a chooser may
        // capture locals of the test body, so they must be removed before a later test could call
        // them.
        fs::setMessageBoxResponder({});
        fs::setFolderChooser({});
    }

    QTemporaryDir tmp;
    CLanguageTexts texts;
    CSettingValues settings;
    int saveType = 3;
    QString ocrPath, outputFile, languagesAtRun;
    bool checked = true;
    int saves = 0, runs = 0;
    QStringList boxes;
    fs::OcrExportContext ctx;
};

TEST_F(OcrExportDialog, OpensWithChineseAndEnglishTheLastFormatAndDefaults) {
    saveType = 1;
    CDlg_OCRExport dlg(ctx);
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.m_radioSimpleCnEng.GetCheck());
    EXPECT_FALSE(dlg.m_comboLan.isEnabled());
    EXPECT_EQ(dlg.m_editLan.text(), texts.m_strSetting_radioSimpleCnAndEng);
    // The settings held no language before. Opening the dialog stores the default, so Start has a
    // language even when no radio button is touched.
    EXPECT_EQ(settings.m_strExporOcrLanguage, "English,ChinesePRC");
    EXPECT_EQ(dlg.m_comboLan.count(), 159);
    EXPECT_EQ(dlg.m_comboLan.itemText(0), texts.m_strSetting_chkTai);
    EXPECT_TRUE(dlg.m_radioXls.GetCheck());
    EXPECT_FALSE(dlg.m_radioPdf.GetCheck());
    // No folder yet: the desktop's OCR folder, created and saved.
    const QString desktopOcr = tmp.filePath("Desktop") + "/OCR";
    EXPECT_EQ(dlg.m_editDir.text(), desktopOcr);
    EXPECT_TRUE(QDir(desktopOcr).exists());
    EXPECT_EQ(settings.m_strOCRSavePath, desktopOcr);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(dlg.m_editName.text(), "Image0005_20240309_070502");

    // A pending folder comes first.
    ocrPath = tmp.filePath("pending 文件夹");
    // The settings still hold the desktop folder saved by the first dialog, so this shows that the
    // pending folder wins over the saved one.
    CDlg_OCRExport again(ctx);
    again.OnInitDialog();
    EXPECT_EQ(again.m_editDir.text(), ocrPath);
    EXPECT_TRUE(QDir(ocrPath).exists());
}

TEST_F(OcrExportDialog, LanguageRadiosAndTheOtherList) {
    CDlg_OCRExport dlg(ctx);
    dlg.OnInitDialog();
    // The handler is called directly, without a click, so it has to move the check mark itself.
    dlg.OnLanguageRadio(fs::IDC_RADIO_COMPLEXCN);
    EXPECT_EQ(settings.m_strExporOcrLanguage, "ChineseTaiwan");
    EXPECT_EQ(dlg.m_editLan.text(), texts.m_strSetting_chkComplexCn);
    EXPECT_TRUE(dlg.m_radioComplexCn.GetCheck());
    EXPECT_FALSE(dlg.m_radioSimpleCnEng.GetCheck());
    // "Other" shows the list's entry but keeps the language until an entry is chosen.
    dlg.OnLanguageRadio(fs::IDC_RADIO_OTHER);
    EXPECT_TRUE(dlg.m_comboLan.isEnabled());
    EXPECT_EQ(dlg.m_editLan.text(), texts.m_strSetting_chkTai);
    EXPECT_EQ(settings.m_strExporOcrLanguage, "ChineseTaiwan");
    // Start at this point runs with the stored ChineseTaiwan, although the field shows the Thai
    // entry: only OnSelchangeComboLan stores a language from the list.
    dlg.OnBnClickedOk();
    EXPECT_EQ(languagesAtRun, "ChineseTaiwan");
    dlg.m_comboLan.setCurrentIndex(6);
    dlg.OnSelchangeComboLan();
    EXPECT_EQ(settings.m_strExporOcrLanguage, "PortugueseStandard");
    dlg.m_comboLan.setCurrentIndex(158);
    dlg.OnSelchangeComboLan();
    EXPECT_EQ(settings.m_strExporOcrLanguage, "Zulu");
    EXPECT_EQ(dlg.m_editLan.text(), "Zulu");
}

TEST_F(OcrExportDialog, AChangeOfFormatReplacesTheTypedName) {
    CDlg_OCRExport dlg(ctx);
    dlg.OnInitDialog();
    dlg.m_editName.setText("my book");
    dlg.OnFormatRadio(fs::OcrSaveType_Txt);
    EXPECT_EQ(saveType, 2);
    // The format is kept twice, as a number for the program and as text in the settings, and both
    // must change together.
    EXPECT_EQ(settings.m_strOcrSaveType, "2");
    EXPECT_TRUE(dlg.m_radioTxt.GetCheck());
    EXPECT_FALSE(dlg.m_radioPdf.GetCheck());
    EXPECT_EQ(dlg.m_editName.text(), "Image0005_20240309_070502");
}

TEST_F(OcrExportDialog, StartStoresTheChoicesAndRunsTheExport) {
    CDlg_OCRExport dlg(ctx);
    dlg.OnInitDialog();
    // Two levels are missing here, and Start has to create both.
    const QString folder = tmp.filePath("out 目录/新");
    dlg.m_editDir.setText(folder);
    dlg.m_editName.setText("report.pdf");  // the extension is always added
    dlg.OnBnClickedOk();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dlg.result(), fs::IDOK);
    EXPECT_EQ(outputFile, folder + "/report.pdf.pdf");
    EXPECT_EQ(settings.m_strExportSetting_ExportDirectory, folder);
    // This is a setting apart from the save type: saveType is 3 in this test, and "2" is expected
    // here all the same.
    EXPECT_EQ(settings.m_strExportSetting_ExportType, "2");
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OcrExportDialog, StartRefusesBeforeAnythingRuns) {
    // Each case spoils one thing in a freshly opened dialog that could otherwise start, and names
    // the one message expected for it.
    struct Case {
        const char* what;
        std::function<void(CDlg_OCRExport&)> set;
        std::function<QString()> told;
    };
    const Case cases[] = {
        {"no checked page", [this](CDlg_OCRExport&) { checked = false; },
         [this] { return texts.m_strMessageBox_NoProcessImageSelected; }},
        {"a language without data",
         [](CDlg_OCRExport& d) {
             // The language is stored through the same two steps a user takes: first "Other",
             // which enables the list, then an entry.
             d.OnLanguageRadio(fs::IDC_RADIO_OTHER);
             d.m_comboLan.setCurrentIndex(16);  // Abkhaz
             d.OnSelchangeComboLan();
         },
         [] { return fs::ocrLanguageMissingText("English", "Abkhaz"); }},
        {"an empty folder", [](CDlg_OCRExport& d) { d.m_editDir.clear(); },
         [this] { return texts.m_strTooltip_ChooseDstDir; }},
        {"a folder that is not a full path", [](CDlg_OCRExport& d) { d.m_editDir.setText("OCR results"); },
         [this] { return texts.m_strTooltip_ChooseDstDir; }},
        {"a document held open",
         [this](CDlg_OCRExport& d) {
             d.m_editDir.setText(tmp.path());
             d.m_editName.setText("held");
             // A folder that bears the document's name makes opening it for writing fail. The name
             // ends in .pdf because saveType is 3.
             QDir().mkpath(tmp.filePath("held.pdf"));  // cannot be opened for writing
         },
         [this] { return texts.m_strMessageBox_FileHasOpenYet; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        checked = true;
        boxes.clear();
        // Abkhaz, stored by an earlier case, would otherwise be offered again and could be refused
        // in place of the fault being tested.
        settings.m_strExporOcrLanguage.clear();  // the default language again
        CDlg_OCRExport dlg(ctx);
        dlg.OnInitDialog();
        c.set(dlg);
        dlg.OnBnClickedOk();
        // The counter is not reset between cases, so zero here also covers the cases before.
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(boxes, QStringList{c.told()});
        EXPECT_NE(dlg.result(), fs::IDOK);
    }
}

TEST_F(OcrExportDialog, ItIsTitledAndOffersTheLanguageAndFolderUsedLast) {
    // The radio button is a pointer to a member, because the choice is made in one dialog and
    // checked in another.
    struct Case {
        const char* what;
        std::function<void(CDlg_OCRExport&)> choose;
        FRadioButton CDlg_OCRExport::*radio;
        QString languages;
        QString shown;
    };
    const Case cases[] = {
        {"a radio", [](CDlg_OCRExport& d) { QTest::mouseClick(&d.m_radioComplexCn, Qt::LeftButton); },
         &CDlg_OCRExport::m_radioComplexCn, "ChineseTaiwan", texts.m_strSetting_chkComplexCn},
        {"an entry of the list",
         [](CDlg_OCRExport& d) {
             // The list is disabled until "Other" is chosen, and a disabled widget takes no
             // keyboard focus. From row 0 one press of Down reaches row 1, German.
             QTest::mouseClick(&d.m_radioOther, Qt::LeftButton);
             // The list's second entry, chosen with the keys.
             d.m_comboLan.setCurrentIndex(0);
             d.m_comboLan.setFocus();
             QTest::keyClick(&d.m_comboLan, Qt::Key_Down);
         },
         &CDlg_OCRExport::m_radioOther, "German", texts.m_strSetting_chkGerman},
        {"English alone", [](CDlg_OCRExport& d) { QTest::mouseClick(&d.m_radioEng, Qt::LeftButton); },
         &CDlg_OCRExport::m_radioEng, "English", texts.m_strSetting_chkEng},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder name differs in each case, so a folder remembered from the round before
        // cannot pass for this one.
        const QString typed = tmp.filePath(QStringLiteral("typed ") + QString::fromLatin1(c.what));
        {
            // The first dialog is destroyed at the end of this block, so its choices can reach the
            // next one only through the settings and the context.
            CDlg_OCRExport first(ctx);
            first.OnInitDialog();
            first.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
            EXPECT_EQ(first.m_stTitle.m_strLabel, QStringLiteral("Text recognition (OCR)"));
            c.choose(first);
            // The field already holds a default folder. Selecting it all lets the typed path
            // replace it instead of being added to it.
            first.m_editDir.selectAll();
            QTest::keyClicks(&first.m_editDir, typed);
            QTest::mouseClick(&first.m_btnStart, Qt::LeftButton);
            EXPECT_EQ(languagesAtRun, c.languages);
        }
        CDlg_OCRExport next(ctx);
        next.OnInitDialog();
        // Opening must keep the stored language and not put the default back.
        EXPECT_EQ(settings.m_strExporOcrLanguage, c.languages);
        EXPECT_TRUE((next.*c.radio).GetCheck());
        EXPECT_FALSE(next.m_radioSimpleCnEng.GetCheck());
        EXPECT_EQ(next.m_comboLan.isEnabled(), c.radio == &CDlg_OCRExport::m_radioOther);
        EXPECT_EQ(next.m_editLan.text(), c.shown);
        EXPECT_EQ(next.m_editDir.text(), typed);
        EXPECT_EQ(settings.m_strOCRSavePath, typed);
    }
}

TEST_F(OcrExportDialog, TheChosenFolderIsKept) {
    const QString chosen = tmp.filePath("chosen 目录");
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The chooser answers with the prepared folder and shows no window.
    fs::setFolderChooser([&](const fs::FolderRequest&) { return chosen; });
    CDlg_OCRExport dlg(ctx);
    dlg.OnInitDialog();
    // Opening the dialog can itself save the default folder, so only the difference is compared.
    const int savesBefore = saves;
    dlg.OnBnClickedDir();
    EXPECT_EQ(dlg.m_editDir.text(), chosen);
    EXPECT_EQ(ocrPath, chosen);
    EXPECT_EQ(settings.m_strOCRSavePath, chosen);
    EXPECT_EQ(saves, savesBefore + 1);
}

}  // namespace
