// The options dialog: every settings-bound control writes its one setting when the dialog closes;
// Enter and Escape leave it open and nothing reaches Config.xml before it closes; number edits
// refuse or correct bad input and the prefix never carries a path; the language change re-labels
// the main window, its panels and tips at once and survives a restart; the library-folder change
// keeps the old catalogue and folders, with and without a folder "Books", and refuses a folder
// that cannot take the library; the camera group and the resolution restart rule per model group
// on the simulated camera.

#include "app/Dlg_Option.h"
#include "app/OptionRules.h"
#include "capture/CameraModels.h"
#include "capture/CaptureFlags.h"
#include "capture/Dlg_StartVideo.h"
#include "config/LanguageTexts.h"
#include "config/SettingValues.h"
#include "platform/WinCompat.h"
#include "platform/zq/SimCamera.h"
#include "platform/zq/zq.h"
#include "tests/library/LibraryFixture.h"
#include "ui/PathDialog.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

using fs::test::nodeLinesInFile;
using fs::test::readAll;
using namespace std::chrono_literals;

// Every stored setting of a Config.xml, by member name.
std::map<std::string, QString> settingsInFile(const QString& path) {
    // The file is loaded into a separate CSettingValues, so a test sees what really reached the
    // disk and not what the running program holds in memory.
    CSettingValues s;
    s.Load(path);
    std::map<std::string, QString> out;
    for (const fs::SettingInfo& row : fs::settingsTable()) {
        // Memory-only rows have no stored form, so a reading that included them would report on
        // the freshly built CSettingValues and not on the file.
        if (row.form == fs::SettingForm::MemoryOnly)
            continue;
        // A table row points either to a text member or to a numeric flag: a null row.text selects
        // the flag, which is turned into text so that both kinds can be compared in one map.
        out[row.member] = row.text ? s.*row.text : QString::number(s.*row.flag);
    }
    return out;
}

// The settings that differ between two readings, with their new values.
std::map<std::string, QString> changed(const std::map<std::string, QString>& before,
                                       const std::map<std::string, QString>& after) {
    std::map<std::string, QString> out;
    // Both maps must come from settingsInFile. That gives them the same keys, since the keys are
    // taken from the settings table; before.at would throw for a key that the first reading lacks.
    for (const auto& [key, value] : after)
        if (before.at(key) != value)
            out[key] = value;
    return out;
}

// Clears the edit and types the text key by key, as a user does.
void typeInto(QLineEdit& edit, const QString& text) {
    // clear() empties the edit before the first key arrives, so a handler on text changes also
    // meets the empty text. The keys are then sent one by one, which lets the edit refuse single
    // characters; setText would put the whole text in at once.
    edit.setFocus();
    edit.clear();
    QTest::keyClicks(&edit, text);
}

// A click on a control of the dialog.
template <class W>
std::function<void(CDlg_Option&)> click(W CDlg_Option::*control) {
    // The control is named by a pointer to member and not by a reference, so the action can stand
    // in a table before any dialog exists and is applied to whichever dialog is open when it runs.
    return [control](CDlg_Option& d) { QTest::mouseClick(&(d.*control), Qt::LeftButton); };
}

// Sends the focus-out event straight to the widget and returns once it has been handled. This does
// not depend on the window being active or on where the real focus is.
void loseFocus(QWidget& w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&w, &out);
}

// Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
// emitted by hand after the index is set. A missing entry fails the test, but the ASSERT returns
// from this helper only and the caller goes on.
void choose(QComboBox& combo, const QString& entry) {
    const int i = combo.findText(entry);
    ASSERT_GE(i, 0) << entry.toStdString();
    combo.setCurrentIndex(i);
    emit combo.activated(i);
}

// Reads the language file directly, so the expected labels come from the same source as the
// program's, yet do not pass through the dialog under test.
CLanguageTexts textsOf(const QString& language) {
    CLanguageTexts t;
    t.Load(fs::test::resourceDir() + "/Language/" + language + ".xml");
    return t;
}

// Adds one options dialog at a time to the library window fixture. The dialog works on the main
// window and its settings, so it has to be gone before either of them is taken down.
struct OptionDialog : fs::test::LibraryWindowTest {
    void TearDown() override {
        // The dialog goes first, while the main window that the base class takes down still
        // exists.
        option.reset();
        // The folder chooser is set for the whole program. An empty function takes the test's
        // answer away, so that it does not reach the next test.
        fs::setFolderChooser({});
        LibraryWindowTest::TearDown();
    }
    // The dialog as the options command opens it, shown.
    CDlg_Option& open() {
        // Replaces the dialog of an earlier call, so a reference returned before is no longer
        // valid after this line. The new dialog is built before the old one is destroyed; tests
        // that need the old one gone first call option.reset() themselves.
        option = std::make_unique<CDlg_Option>();
        option->OnInitDialog();
        // show() returns at once, unlike a modal run, so the test can work the controls and look
        // at the dialog step by step.
        option->show();
        QCoreApplication::processEvents();
        return *option;
    }
    // Answers every later folder request with this path, which the lambda holds as its own copy.
    // An empty path plays the part of a chooser that was cancelled.
    void chooseFolder(const QString& folder) {
        fs::setFolderChooser([folder](const fs::FolderRequest&) { return folder; });
    }
    // Owns the dialog that open() returns by reference. It stays alive after closing, so result()
    // and the visibility can still be checked.
    std::unique_ptr<CDlg_Option> option;
};

// ---- the settings-bound controls -------------------------------------------------------------

TEST_F(OptionDialog, EveryControlWritesItsOneSettingWhenTheDialogCloses) {
    start();
    struct Case {
        const char* control;
        std::function<void(CDlg_Option&)> act;
        const char* member;
        QString value;
    };
    // In an order in which every step changes its setting (a new Config.xml holds the defaults).
    const std::vector<Case> cases = {
        {"page order: right first", click(&CDlg_Option::m_radioRightFirst), "m_strImageXuLie", "2"},
        {"page order: left first", click(&CDlg_Option::m_radioLeftFirst), "m_strImageXuLie", "1"},
        {"image quality high", click(&CDlg_Option::m_radioImageHigh), "m_strImageQuality", "100"},
        {"image quality low", click(&CDlg_Option::m_radioImageLow), "m_strImageQuality", "10"},
        {"image quality standard", click(&CDlg_Option::m_radioImageMid), "m_strImageQuality", "95"},
        {"PDF quality high", click(&CDlg_Option::m_radioPdfHigh), "m_strPDFQuality", "9"},
        {"PDF quality low", click(&CDlg_Option::m_radioPdfLow), "m_strPDFQuality", "1"},
        {"PDF quality standard", click(&CDlg_Option::m_radioPdfMid), "m_strPDFQuality", "6"},
        {"remove finger", click(&CDlg_Option::m_chkRemoveFinger), "m_strRemoveFinger", "0"},
        {"remove edge", click(&CDlg_Option::m_chkRemoveEdge), "m_strRemoveEdge", "0"},
        {"remove blank pages", click(&CDlg_Option::m_chkBlankPage), "m_strBlankPaperCheck", "1"},
        {"colour picture", click(&CDlg_Option::m_chkColorPicture), "m_strColorPicture", "1"},
        {"save left page off", click(&CDlg_Option::m_chkSaveLeft), "m_strSaveLeftPage", "0"},
        {"save left page on", click(&CDlg_Option::m_chkSaveLeft), "m_strSaveLeftPage", "1"},
        {"save right page off", click(&CDlg_Option::m_chkSaveRight), "m_strSaveRightPage", "0"},
        {"DPI X", [](CDlg_Option& d) { typeInto(d.m_editDpiX, "300"); }, "m_strDPIX", "300"},
        {"DPI Y", [](CDlg_Option& d) { typeInto(d.m_editDpiY, "600"); }, "m_strDPIY", "600"},
        {"file-name prefix", [](CDlg_Option& d) { typeInto(d.m_editPrefix, "Scan"); }, "m_strImageNamePrefix", "Scan"},
        {"crop edge", [](CDlg_Option& d) { typeInto(d.m_editDeskVal, "25"); }, "m_strDeskVal", "25"},
        {"language", [](CDlg_Option& d) { choose(d.m_comboLanguage, "中文"); }, "m_strLanguageMode", "中文"},
        {"language back", [](CDlg_Option& d) { choose(d.m_comboLanguage, "English"); }, "m_strLanguageMode", "English"},
    };
    // The cases share one Config.xml, so each starts from what the one before stored. The order
    // matters for the pages: the left page is switched off and on again before the right one goes
    // off, because with both off the dialog would switch the other back on and two settings would
    // differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Read again in every round, so the difference covers this one open, act and close.
        const auto before = settingsInFile(configFile());
        CDlg_Option& d = open();
        c.act(d);
        QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
        EXPECT_EQ(d.result(), fs::IDOK);
        EXPECT_FALSE(d.isVisible());
        const auto diff = changed(before, settingsInFile(configFile()));
        // Comparing the whole map checks two things at once: the expected setting has its new
        // value, and no other stored setting changed along with it. A step that changed nothing
        // would give an empty map and fail as well.
        EXPECT_EQ(diff, (std::map<std::string, QString>{{c.member, c.value}}));
    }
    // No control in the table may bring up a message box on its way.
    EXPECT_TRUE(asked.empty());
}

// The capture tool bar's two hidden boxes follow the flattening and remove-finger settings: at
// start and again whenever the options dialog closes.
TEST_F(OptionDialog, ClosingSetsTheToolBarsFlatteningAndFingerBoxesFromTheSettings) {
    start();
    const CDlg_ScanOperator& bar = dlg->m_dlgScanOperator;
    EXPECT_EQ(bar.m_chkAutoFlat.GetCheck(), config().IsAutoFlat());
    EXPECT_EQ(bar.m_chkRemoveFinger.GetCheck(), config().IsRemoveFinger());
    EXPECT_FALSE(bar.m_chkAutoFlat.isVisible());
    EXPECT_FALSE(bar.m_chkRemoveFinger.isVisible());
    // Two rounds with opposite values, so at least one of them has to change each box; boxes that
    // merely kept their state from the start would fail.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Flattening is set in memory, past the dialog's controls, so the tool bar's box can pick
        // it up only from the settings when the dialog closes.
        config().SetAutoFlat(on);
        CDlg_Option& d = open();
        // A click toggles the box, so it is made only when the box does not show the wanted state
        // yet.
        if (d.m_chkRemoveFinger.GetCheck() != on)
            QTest::mouseClick(&d.m_chkRemoveFinger, Qt::LeftButton);
        ASSERT_EQ(config().IsRemoveFinger(), on);
        QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
        EXPECT_EQ(bar.m_chkAutoFlat.GetCheck(), on);
        EXPECT_EQ(bar.m_chkRemoveFinger.GetCheck(), on);
    }
}

TEST_F(OptionDialog, RadioGroupsShowTheirSettingAndAnUnknownValueChecksNone) {
    start();
    // 60 is none of the three values the quality buttons write (100, 95 and 10), so no button
    // matches it. The PDF quality 1 and the page order 2 do belong to a button and must check
    // exactly that one.
    config().m_settings.m_strImageQuality = "60";
    config().m_settings.m_strPDFQuality = "1";
    config().m_settings.m_strImageXuLie = "2";
    CDlg_Option& d = open();
    for (FRadioButton* r : {&d.m_radioImageHigh, &d.m_radioImageMid, &d.m_radioImageLow})
        EXPECT_FALSE(r->GetCheck());
    EXPECT_TRUE(d.m_radioPdfLow.GetCheck());
    EXPECT_FALSE(d.m_radioPdfHigh.GetCheck());
    EXPECT_TRUE(d.m_radioRightFirst.GetCheck());
    EXPECT_FALSE(d.m_radioLeftFirst.GetCheck());
    // Closing must not write a quality derived from the buttons: with none checked, the stored 60
    // would be lost.
    d.SaveAndClose();
    EXPECT_EQ(settingsInFile(configFile()).at("m_strImageQuality"), "60") << "unchanged unless clicked";
}

TEST_F(OptionDialog, TheRecordingSettingsSayWhatTheyAreInEachLanguage) {
    struct Case {
        const char* language;
        const char16_t* title;
    };
    const Case cases[] = {{"English", u"Recording Settings"}, {"中文", u"录像设置"}, {"繁体", u"錄影設定"}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Only the texts in memory are replaced, and before the dialog is opened; the language
        // setting itself stays as it was.
        config().m_texts = textsOf(QString::fromUtf8(c.language));
        CDlg_Option& d = open();
        QString title;
        // The closer has to be in place before the click. The recording settings run modally, so
        // the click does not return until something closes them.
        const auto closer = fs::test::WhenModal::on<CDlg_StartVideo>([&title](CDlg_StartVideo& v) {
            title = v.m_stTitle.m_strLabel;
            QTest::mouseClick(&v.m_btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(&d.m_btnVideo, Qt::LeftButton);
        // Without this check a click that opened nothing would show up only as an empty title.
        EXPECT_TRUE(closer->acted());
        EXPECT_EQ(title, QString::fromUtf16(c.title));
        option.reset();
    }
}

// Enter and Escape leave the dialog open; what it changed stays in memory until it closes; a
// close request from the window system closes and saves like the close button.
TEST_F(OptionDialog, EnterAndEscapeLeaveItOpenAndNothingIsWrittenBeforeItCloses) {
    start();
    // The raw bytes are compared and not the parsed settings, so a rewrite that kept the values
    // but changed the text would be noticed too.
    const QByteArray before = readAll(configFile());
    CDlg_Option& d = open();
    QTest::mouseClick(&d.m_radioImageHigh, Qt::LeftButton);
    typeInto(d.m_editDpiX, "500");
    EXPECT_EQ(config().m_settings.m_strImageQuality, "100") << "changed in memory at once";
    // A plain QDialog is rejected by Escape, and Enter can press its default button, so this
    // behaviour holds only as long as the dialog handles these keys itself. A result of 0 shows
    // that it has not been ended with IDOK.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&d, key);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.result(), 0);
    }
    EXPECT_EQ(readAll(configFile()), before);
    // close() sends a close event as the window system does, without touching the close button. It
    // must still end with IDOK and save both changes: the clicked quality and the typed DPI.
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), fs::IDOK);
    const auto after = settingsInFile(configFile());
    EXPECT_EQ(after.at("m_strImageQuality"), "100");
    EXPECT_EQ(after.at("m_strDPIX"), "500");
}

TEST_F(OptionDialog, UncheckingBothPagesKeepsTheOther) {
    start();
    // The right page is switched off before the dialog is built, which leaves the left page as the
    // last one on. Unchecking it must switch the right page on, in the box and in the setting, so
    // that a page remains to be saved.
    config().m_settings.m_strSaveRightPage = "0";
    CDlg_Option& d = open();
    ASSERT_TRUE(d.m_chkSaveLeft.GetCheck());
    ASSERT_FALSE(d.m_chkSaveRight.GetCheck());
    QTest::mouseClick(&d.m_chkSaveLeft, Qt::LeftButton);
    EXPECT_FALSE(d.m_chkSaveLeft.GetCheck());
    EXPECT_TRUE(d.m_chkSaveRight.GetCheck());
    EXPECT_EQ(config().m_settings.m_strSaveLeftPage, "0");
    EXPECT_EQ(config().m_settings.m_strSaveRightPage, "1");
}

// ---- bad input ---------------------------------------------------------------------------------

TEST_F(OptionDialog, NumberEditsRefuseLettersAndSignsAndCorrectOutOfRangeValues) {
    start();
    CDlg_Option& d = open();
    // One typed text with what the edit shows and what the setting holds afterwards. The member
    // pointers choose the edit and the setting, so one loop serves three edits.
    struct Case {
        const char* what;
        QLineEdit CDlg_Option::*edit;
        QString typed;
        bool leave;  // the edit loses the focus afterwards
        QString shown;
        QString CSettingValues::*setting;
        QString stored;
    };
    const std::vector<Case> cases = {
        {"letters", &CDlg_Option::m_editDpiX, "abc", true, "96", &CSettingValues::m_strDPIX, "96"},
        {"a sign", &CDlg_Option::m_editDpiY, "-300", false, "300", &CSettingValues::m_strDPIY, "300"},
        {"too high", &CDlg_Option::m_editDpiX, "2000", true, "1000", &CSettingValues::m_strDPIX, "1000"},
        {"too low", &CDlg_Option::m_editDpiY, "50", true, "96", &CSettingValues::m_strDPIY, "96"},
        {"huge", &CDlg_Option::m_editDpiX, "123456789", true, "1000", &CSettingValues::m_strDPIX, "1000"},
        {"inside", &CDlg_Option::m_editDpiX, "300", true, "300", &CSettingValues::m_strDPIX, "300"},
        {"crop edge too high", &CDlg_Option::m_editDeskVal, "150", false, "100", &CSettingValues::m_strDeskVal, "100"},
        {"crop edge letters", &CDlg_Option::m_editDeskVal, "x7y", false, "7", &CSettingValues::m_strDeskVal, "7"},
        {"crop edge signed", &CDlg_Option::m_editDeskVal, "-5", false, "5", &CSettingValues::m_strDeskVal, "5"},
    };
    // The cases run in one open dialog. DPI values are corrected to 96..1000 when the edit is
    // left: 2000 becomes 1000, 50 becomes 96, and abc leaves nothing, which becomes 96. While
    // typing they stay as they are, or the 3 of 300 would turn into 96 before the zeros came. The
    // crop edge is corrected at once: 150 shows 100 without the focus being lost.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit& edit = d.*c.edit;
        typeInto(edit, c.typed);
        if (c.leave)
            loseFocus(edit);
        EXPECT_EQ(edit.text(), c.shown);
        EXPECT_EQ(config().m_settings.*c.setting, c.stored);
    }
    // A value that arrives without typing is brought into the range all the same.
    d.m_editDeskVal.setText("-5");
    // Set in one go, the text is read as the number -5 and raised to the lower limit 0. Typed, the
    // minus sign is refused and the 5 stays, as in the signed case of the table.
    EXPECT_EQ(d.m_editDeskVal.text(), "0");
    EXPECT_EQ(config().m_settings.m_strDeskVal, "0");
}

TEST_F(OptionDialog, APrefixNeverCarriesAPathIntoAFileName) {
    start();
    CDlg_Option& d = open();
    // The typed text is a/b\c; both separators are refused as they come and the letters around
    // them close up to abc.
    typeInto(d.m_editPrefix, "a/b\\c");
    EXPECT_EQ(d.m_editPrefix.text(), "abc") << "separators are refused as typed";
    EXPECT_EQ(config().m_settings.m_strImageNamePrefix, "abc");
    for (const QString& text : {QString("../../x"), QString(".."), QString("..\\..\\Windows"),
                                QString("/etc/passwd")}) {
        // setText brings in a whole path that no key filter has seen, so the cleaning has to
        // happen on the changed text as well.
        d.m_editPrefix.setText(text);
        const QString stored = config().m_settings.m_strImageNamePrefix;
        EXPECT_FALSE(stored.contains('/') || stored.contains('\\') || stored.contains(".."))
            << text.toStdString() << " -> " << stored.toStdString();
        // Even a text made of dots alone, such as "..", must leave a usable prefix behind, since
        // an empty one is not accepted.
        EXPECT_FALSE(stored.isEmpty());
        // The file list must use the cleaned prefix straight away, while the dialog is still open,
        // because new image names are formed from it.
        EXPECT_EQ(dlg->m_dlgFileList.m_lbFileList.GetImageNamePrefix(), stored);
    }
}

// ---- language ----------------------------------------------------------------------------------

TEST_F(OptionDialog, TheLanguageListShowsTheLanguageFilesOnly) {
    QTemporaryDir folder;
    ASSERT_TRUE(fs::test::writeFile(folder.filePath("English.xml"), "<a/>"));
    ASSERT_TRUE(fs::test::writeFile(folder.filePath("Deutsch.xml"), "<a/>"));
    ASSERT_TRUE(fs::test::writeFile(folder.filePath(".Old.xml"), "<a/>"));
    ASSERT_TRUE(fs::test::writeFile(folder.filePath("notes.txt"), "x"));
    // A folder whose name ends in .xml: matching the name alone would list it as a language. The
    // dot file and the text file are the other two entries that must stay out, and the remaining
    // names come sorted and without their ending.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("x.xml")));
    EXPECT_EQ(fs::option::LanguageNames(folder.path()), (QStringList{"Deutsch", "English"}));

    start();
    CDlg_Option& d = open();
    QStringList shown;
    for (int i = 0; i < d.m_comboLanguage.count(); ++i)
        shown << d.m_comboLanguage.itemText(i);
    EXPECT_EQ(shown, (QStringList{"English", "中文", "繁体"}));
    EXPECT_EQ(d.m_comboLanguage.currentText(), "English");
}

TEST_F(OptionDialog, ALanguageChangeRelabelsTheWholeProgramAtOnceAndSurvivesARestart) {
    // A small library is needed so that the tree has a root item, whose label changes with the
    // language as well.
    writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                "<Node name=\"Letters\" type=\"1\" createTime=\"c\"/>\r\n</Node>\r\n");
    ASSERT_TRUE(QDir().mkpath(lib + "/Books/Letters"));
    // The settings carry over from round to round, so each round is a real change: English to 中文,
    // on to 繁体 and back to English.
    for (const QString& language : {QString("中文"), QString("繁体"), QString("English")}) {
        SCOPED_TRACE(language.toStdString());
        const CLanguageTexts t = textsOf(language);
        // If the language file failed to load, the texts would be empty and the comparisons below
        // could pass by matching nothing with nothing.
        ASSERT_FALSE(t.m_strMainDialog_Caption.isEmpty());
        start();
        CDlg_Option& d = open();
        choose(d.m_comboLanguage, language);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        // The dialog itself.
        EXPECT_EQ(d.m_stTitle.m_strLabel, t.m_strSetting_Caption.isEmpty() ? "Setting" : t.m_strSetting_Caption);
        // These labels are read from the dialog that is still open, so it has to re-label itself
        // in place and not just when it is next opened.
        EXPECT_EQ(d.m_stLanguage.m_strLabel, t.m_strSetting_LabelLanguage);
        EXPECT_EQ(d.m_radioPdfHigh.text(), t.m_strSetting_PDFQualityHigh);
        // The main window, its tips and panels.
        EXPECT_EQ(dlg->m_stTitle.m_strLabel, t.m_strMainDialog_Caption);
        EXPECT_EQ(dlg->m_toolTip.TextOf(&dlg->m_btnClose), t.m_strTooltip_CloseDlg);
        EXPECT_EQ(dlg->m_toolTip.TextOf(&dlg->m_btnOption), t.m_strTooltip_Option);
        EXPECT_EQ(dlg->m_dlgBatchProcess.m_stLabel.m_strLabel, t.m_strSetting_BatchProcess);
        EXPECT_EQ(dlg->m_dlgFileList.m_chkOrderAdjust.text(), t.m_strTooltip_OrderAdjust);
        // The root item shows the language's own name for the library and falls back to Books when
        // the language file has none.
        EXPECT_EQ(tree().RootItem()->text(0), t.m_strMainDialog_RootName.isEmpty() ? "Books" : t.m_strMainDialog_RootName);
        // Stored at once, and the next start comes up in it.
        EXPECT_TRUE(readAll(configFile()).contains("<LanguageMode>" + language.toUtf8() + "</LanguageMode>"));
        d.SaveAndClose();
        // The order of a restart: first the dialog, then the main window it works on, then the
        // program-wide pointer, which would otherwise lead to a deleted window. start() then
        // builds a new window that reads Config.xml again.
        option.reset();
        dlg.reset();
        fs::setMainWnd(nullptr);
        start();
        EXPECT_EQ(config().GetLanguageMode(), language);
        EXPECT_EQ(dlg->m_stTitle.m_strLabel, t.m_strMainDialog_Caption);
        EXPECT_EQ(dlg->m_toolTip.TextOf(&dlg->m_btnClose), t.m_strTooltip_CloseDlg);
        dlg.reset();
        fs::setMainWnd(nullptr);
    }
}

// ---- library folder ----------------------------------------------------------------------------

struct LibraryChange : OptionDialog {
    // Starts with a library of one book that is open in the file list and has one page on disk, so
    // a test can tell whether the catalogue, the selection or the files were touched.
    void SetUp() override {
        OptionDialog::SetUp();
        writeConfig("<Node name=\"Books\" type=\"0\" createTime=\"r\">\r\n"
                    "<Node name=\"Letters\" type=\"1\" createTime=\"c\">\r\n"
                    "<Node name=\"1921\" type=\"2\" createTime=\"b\"/>\r\n</Node>\r\n</Node>\r\n",
                    "b");
        ASSERT_TRUE(QDir().mkpath(lib + "/Books/Letters/1921/Source"));
        ASSERT_TRUE(fs::test::writeFile(lib + "/Books/Letters/1921/Source/p.jpg", "jpeg"));
        start();
        // The book's createTime is the "b" passed to writeConfig as its last argument. This makes
        // sure the window came up with that book open; otherwise the later checks for a closed or
        // restored book would prove nothing.
        ASSERT_EQ(dlg->m_dlgFileList.GetBookNode(), config().GetRoot()->m_arrChildren[0]->m_arrChildren[0].get());
    }
    void ExpectNewLibrary(bool books);
};

// The library-folder change, with the chosen folder holding a folder "Books" of an older
// library or not.
void LibraryChange::ExpectNewLibrary(bool books) {
    const QString other = home.filePath("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    if (books) {
        ASSERT_TRUE(QDir().mkpath(other + "/Books"));
    }
    // A folder without Books is taken as it is, with a slash at its end. One that has Books gets a
    // subfolder named after the time: 7 March 2024, 14:05:09 becomes "2024-03-07 140509", so the
    // older library's Books is not mixed with the new one.
    const QString root = books ? other + "/2024-03-07 140509/" : other + "/";
    chooseFolder(other);
    CDlg_Option& d = open();
    // The clock belongs to the dialog, so it is set after open() has made a new one and before the
    // click that may use it.
    d.m_fnNow = [] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); };
    QTest::mouseClick(&d.m_radioImageHigh, Qt::LeftButton);  // changed before the move
    // The log has to be on and point into the test's home before the move, because the move itself
    // writes the name of the kept catalogue there.
    dlg->m_log.SetEnable(true);  // as with the setting Log at 1
    dlg->m_log.SetLogFile(home.filePath("tavro.log"));
    QTest::mouseClick(&d.m_btnOutputDir, Qt::LeftButton);

    // The warning before the move and the notice after it. This is an ASSERT because asked[0] and
    // asked[1] are read below.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, config().m_texts.m_strMessageBox_SetOutputDir);
    EXPECT_EQ(asked[0].iconType, 1);
    EXPECT_FALSE(d.isVisible()) << "the change closes the dialog";
    EXPECT_EQ(d.result(), fs::IDOK);
    EXPECT_EQ(config().GetOutputDir(), root);
    // Books must not appear under the new root yet: the change sets the path, and a later start in
    // this folder would take an existing Books for an older library.
    EXPECT_FALSE(QFileInfo::exists(root + "Books")) << "no folder is made for the new library";
    // From here the program holds no library at all: the tree, the open book and the file list
    // must have let go of the old nodes too, since those belonged to the catalogue that was put
    // away.
    EXPECT_EQ(config().GetRoot(), nullptr);
    EXPECT_EQ(tree().m_tree.topLevelItemCount(), 0);
    EXPECT_EQ(dlg->m_dlgFileList.GetBookNode(), nullptr);
    EXPECT_EQ(dlg->m_dlgFileList.m_lbFileList.GetCount(), 0);
    EXPECT_EQ(dlg->m_bAskOutputDir, 0);
    EXPECT_TRUE(nodeLinesInFile(configFile()).isEmpty());
    EXPECT_EQ(settingsInFile(configFile()).at("m_strOutputDir"), root);
    EXPECT_EQ(config().m_settings.m_strImageQuality, "100") << "the dialog's earlier changes are kept";
    // The old catalogue beside Config.xml, and its folders as they were.
    const QStringList kept = QDir(home.path()).entryList({"Config.xml.library-*"});
    ASSERT_EQ(kept.size(), 1);
    // Two spaces stand for one level, so this checks that the kept file holds the full nesting
    // from the root to the book and not just the names.
    EXPECT_EQ(nodeLinesInFile(home.filePath(kept[0])), (QStringList{"Books", "  Letters", "    1921"}));
    EXPECT_TRUE(readAll(home.filePath("tavro.log")).contains(kept[0].toUtf8())) << "named in the log";
    // The user is told where, and how the old library comes back.
    EXPECT_FALSE(asked[1].showCancel);
    EXPECT_TRUE(asked[1].text.contains(QDir::toNativeSeparators(home.filePath(kept[0])))) << asked[1].text.toStdString();
    EXPECT_TRUE(asked[1].text.contains(QDir::toNativeSeparators(lib))) << asked[1].text.toStdString();
    // The old library is neither moved nor deleted: its page must still be readable at the old
    // path.
    EXPECT_EQ(readAll(lib + "/Books/Letters/1921/Source/p.jpg"), "jpeg");
    EXPECT_TRUE(QFileInfo(lib + "/Books/Letters/1921").isDir());
}

TEST_F(LibraryChange, APlainFolderBecomesTheNewLibrary) { ExpectNewLibrary(false); }

TEST_F(LibraryChange, AFolderWithAnOlderLibraryGetsADatedSubfolder) { ExpectNewLibrary(true); }

// The folder of a library left before offers it back: Cancel starts yet another library, OK
// opens the old one with its books and selection.
TEST_F(LibraryChange, ChoosingTheFolderOfALibraryLeftBeforeOffersItBack) {
    const QString other = home.filePath("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    chooseFolder(other);
    // The first move leaves lib for Other, which puts the catalogue of lib beside Config.xml. The
    // rounds below then go back to lib.
    QTest::mouseClick(&open().m_btnOutputDir, Qt::LeftButton);
    ASSERT_EQ(config().GetOutputDir(), other + "/");
    const QStringList kept = QDir(home.path()).entryList({"Config.xml.library-*"});
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = QDir::toNativeSeparators(home.filePath(kept[0]));
    // A catalogue kept later in the same second is named keptPath-2: that one is not this one.
    const QRegularExpression namesKept(QRegularExpression::escape(keptPath) + "(?![-0-9])");

    // Declining comes first on purpose: it must leave the kept catalogue in place, or the second
    // round would have nothing to offer.
    for (const int reopen : {fs::IDCANCEL, fs::IDOK}) {
        SCOPED_TRACE(reopen == fs::IDOK ? "opened again" : "declined");
        asked.clear();
        fs::setMessageBoxResponder([this, reopen, namesKept](const fs::MessageBoxRequest& r) {
            asked.push_back(r);
            // The round's answer goes to the box that names the kept catalogue; the warning and
            // any other notice get OK, so the move itself is not stopped by them.
            return r.text.contains(namesKept) ? reopen : fs::IDOK;
        });
        chooseFolder(lib);
        CDlg_Option& d = open();
        d.m_fnNow = [] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); };
        QTest::mouseClick(&d.m_btnOutputDir, Qt::LeftButton);
        // The offer is the second box, after the warning. More boxes may follow, so just the lower
        // bound is checked.
        ASSERT_GE(asked.size(), 2u);
        EXPECT_TRUE(asked[1].showCancel);
        EXPECT_TRUE(asked[1].text.contains(QDir::toNativeSeparators(lib))) << asked[1].text.toStdString();
        EXPECT_FALSE(d.isVisible());
        if (reopen == fs::IDCANCEL) {
            // Declining starts a new library in the same folder. lib still holds the old Books, so
            // the dated subfolder is used.
            EXPECT_EQ(config().GetOutputDir(), lib + "/2024-03-07 140509/");
            EXPECT_EQ(config().GetRoot(), nullptr);
            continue;
        }
        // The old path comes back as it was stored, without the slash that a newly chosen folder
        // gets at its end.
        EXPECT_EQ(config().GetOutputDir(), lib);
        EXPECT_EQ(fs::test::nodeLines(config().GetRoot()), (QStringList{"Books", "  Letters", "    1921"}));
        // The reopened catalogue must be in Config.xml as well as in memory, or the next start
        // would come up without it.
        EXPECT_EQ(nodeLinesInFile(configFile()), (QStringList{"Books", "  Letters", "    1921"}));
        EXPECT_EQ(settingsInFile(configFile()).at("m_strOutputDir"), lib);
        EXPECT_EQ(tree().GetItemCount(), 3);
        ASSERT_NE(tree().GetSelectedNode(), nullptr);
        EXPECT_EQ(tree().GetSelectedNode()->m_strName, "1921") << "the book selected when it was left";
        EXPECT_EQ(dlg->m_dlgFileList.GetBookNode(), tree().GetSelectedNode());
        EXPECT_EQ(readAll(lib + "/Books/Letters/1921/Source/p.jpg"), "jpeg");
    }

    // The folder of the library in use offers nothing back: its kept catalogue is older.
    asked.clear();
    // The responder of the last round is still in place and records these boxes too.
    chooseFolder(lib);
    QTest::mouseClick(&open().m_btnOutputDir, Qt::LeftButton);
    for (const fs::MessageBoxRequest& r : asked)
        EXPECT_FALSE(r.text.contains(namesKept)) << r.text.toStdString();
}

TEST_F(LibraryChange, ACancelledWarningOrChooserAndARefusedFolderChangeNothing) {
    const QByteArray before = readAll(configFile());
    const QString readOnly = home.filePath("ReadOnly");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    struct Case {
        const char* what;
        int answer;
        QString folder;
        int boxes;  // message boxes shown
    };
    // The rows stop the change one step later each time. A cancelled warning or an unusable choice
    // shows the warning alone; the read-only folder is refused in a second box that names it.
    for (const Case& c : {Case{"warning cancelled", fs::IDCANCEL, readOnly, 1},
                          Case{"chooser cancelled", fs::IDOK, QString(), 1},
                          // The chooser gives no folder that is not there.
                          Case{"missing folder", fs::IDOK, home.filePath("Gone"), 1},
                          Case{"read-only folder", fs::IDOK, readOnly, 2}}) {
        SCOPED_TRACE(c.what);
        // Made for the last row alone and destroyed at the end of that round, so the other rows
        // and the clean-up do not run under it.
        std::optional<fs::test::ReadOnlyFolder> guard;
        if (QString(c.what) == "read-only folder") {
            guard.emplace(readOnly);
            // An account with full rights can write to a folder marked read-only, and then there
            // is no refusal to test. The skip ends the test here, after the first three rows have
            // been checked.
            if (!guard->ok())
                GTEST_SKIP() << "this system lets every folder be written";
        }
        answer = c.answer;
        asked.clear();
        chooseFolder(c.folder);
        CDlg_Option& d = open();
        // The handler is called directly, and the dialog must remain open and usable after each of
        // these outcomes.
        d.OnBnClickedOutputDir();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(asked.size(), static_cast<size_t>(c.boxes));
        if (c.boxes == 2) {
            EXPECT_TRUE(asked[1].text.contains(QDir::toNativeSeparators(c.folder))) << asked[1].text.toStdString();
        }
        EXPECT_EQ(readAll(configFile()), before);
        EXPECT_EQ(config().GetOutputDir(), lib);
        ASSERT_NE(config().GetRoot(), nullptr);
        EXPECT_EQ(tree().m_tree.topLevelItemCount(), 1);
        EXPECT_NE(dlg->m_dlgFileList.GetBookNode(), nullptr);
        // The old catalogue must not be put aside before the new folder is accepted, so a refused
        // change leaves no kept file behind.
        EXPECT_TRUE(QDir(home.path()).entryList({"Config.xml.library-*"}).isEmpty());
        option.reset();
    }
}

// ---- camera --------------------------------------------------------------------------------------

TEST(OptionRules, TheRestartRuleFollowsTheModelGroup) {
    using fs::option::NeedCameraRestart;
    struct Case {
        const char* pid;
        int previous, next;
        bool restart;
    };
    // A restart is saved only if both indices are in the group's shared range. For 0105 that is 0
    // and 1, so 0 to 1 needs none while 1 to 2 and 2 to 0 do. Hex letters match in either case, as
    // 010a and 010A show. A camera of no group restarts even when the index stays the same.
    const Case cases[] = {
        // Group A: indices 0 and 1 start the camera alike.
        {"0105", 0, 1, false}, {"0109", 1, 0, false}, {"010D", 1, 1, false}, {"0110", 0, 0, false},
        {"0105", 1, 2, true},  {"0109", 2, 0, true},
        // Group B: indices 0 to 2.
        {"010a", 0, 2, false}, {"010A", 2, 1, false}, {"010a", 2, 3, true},
        // Any other camera.
        {"0102", 0, 1, true},  {"0101", 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedCameraRestart(c.pid, "2D3E", c.previous, c.next), c.restart)
            << c.pid << " " << c.previous << " -> " << c.next;
    // With a missing product or vendor id, or an unknown vendor, no group can be found, and the
    // answer falls to the side that restarts.
    EXPECT_TRUE(NeedCameraRestart("", "2d3e", 0, 0)) << "no camera ids";
    EXPECT_TRUE(NeedCameraRestart("0105", "", 0, 1));
    EXPECT_TRUE(NeedCameraRestart("0105", "2d3f", 0, 1)) << "another vendor";
}

// What the groups promise: the indices that need no restart start the camera the same way.
TEST(OptionRules, AGroupsSharedIndicesGiveTheSameStart) {
    std::set<fs::camera::RestartGroup> seen;
    for (const fs::camera::CameraModel& m : fs::camera::cameraModels()) {
        // The highest index that shares a start with index 0: 1 for group A, 2 for group B. Models
        // of neither group give -1 and are passed over.
        const int shared = m.restartGroup == fs::camera::RestartGroup::A   ? 1
                           : m.restartGroup == fs::camera::RestartGroup::B ? 2
                                                                           : -1;
        if (shared < 0)
            continue;
        seen.insert(m.restartGroup);
        // startIndices takes the ids as hex text. The product id is filled up to four digits, so
        // 0x105 becomes 0105.
        const QString vid = QString::number(m.vid, 16), pid = QString("%1").arg(m.pid, 4, 16, QChar('0'));
        // Index 0 is the reference. If another shared index led to a different preview or still
        // size, leaving out the restart would keep the camera running at the wrong size.
        const auto first = fs::camera::startIndices(m.devType, vid, pid, "0");
        for (int i = 1; i <= shared; ++i) {
            const auto other = fs::camera::startIndices(m.devType, vid, pid, QString::number(i));
            EXPECT_EQ(other.preview, first.preview) << pid.toStdString() << " index " << i;
            EXPECT_EQ(other.still, first.still) << pid.toStdString() << " index " << i;
        }
    }
    // Guards against a loop that checked nothing: without a model of each group, the promise above
    // would pass untested.
    EXPECT_EQ(seen.size(), 2u) << "both groups have models";
}

// The main window as it starts: in the camera view.
void startInCameraView(fs::test::LibraryWindowTest& t) {
    t.dlg = std::make_unique<CVorlenDlg>();
    // A fixed work area makes the window's layout independent of the screen the test runs on.
    t.dlg->m_fnWorkArea = [] { return QRect(0, 0, 1920, 1040); };
    const QString documents = t.home.filePath(QStringLiteral("Documents"));
    // Set before OnInitDialog, so that a default library folder is looked for in the test's own
    // home and not in the user's documents.
    t.dlg->m_config.SetDocumentsFolderSource([documents] { return documents; });
    // The program-wide main window has to be set before OnInitDialog, because code that runs there
    // may already ask for it.
    fs::setMainWnd(t.dlg.get());
    ASSERT_TRUE(t.dlg->OnInitDialog());
    t.dlg->show();
    ASSERT_EQ(t.dlg->m_bBrowseMode, 0);
}

struct CameraOptions : OptionDialog {
    // Only the cameras a test plugs.
    fs::test::SimulatedDevicesOnly devices;

    // The main window in the camera view with the simulated camera of the product id open.
    void startWith(uint16_t pid) {
        fs::zq::SimCameraConfig c;
        c.pid = pid;
        // Enough sizes for the resolution list to reach index 3, the highest that the steps below
        // choose.
        c.mjpegSizes = {{800, 600}, {720, 540}, {704, 528}, {672, 504}, {656, 492}, {640, 480}};
        c.yuyvSizes = {{640, 480}};
        c.stillSizes = {{1600, 1200}, {1200, 900}, {800, 600}, {640, 480}};
        // The camera is plugged before the main window starts, so the window finds it while it
        // comes up.
        fs::zq::SimulatedCameras::plug(c);
        startInCameraView(*this);
        // Replaces the camera view's waiting by nothing, so its pauses do not slow the test down.
        dlg->m_dlgCamera.m_fnSleep = [](std::chrono::milliseconds) {};
        // The camera is not yet open when the window has come up, so this waits for it; the long
        // limit is for slow machines and is not normally used up.
        ASSERT_TRUE(fs::test::waitUntil([&] { return dlg->m_dlgCamera.IsDevOpened(); }, 2min));
        ASSERT_EQ(dlg->m_bBrowseMode, 0);
    }
    // The main window closed and gone, the camera unplugged.
    void closeWithCamera() {
        // OnClose runs while the window and its camera view still exist. The devices are released
        // after the window is gone, and the simulated camera is unplugged last, when nothing uses
        // it any more. After this, startWith can be called again with another model.
        dlg->OnClose();
        dlg.reset();
        fs::setMainWnd(nullptr);
        zqUninitDevs();
        fs::zq::SimulatedCameras::unplugAll();
    }
};

// Keeps the camera restarts posted to the camera view.
class RestartSpy : public QObject {
public:
    // Watches the events sent to the target, which the spy does not own. Qt drops the filter when
    // the spy is destroyed, so a local spy counts for the length of its scope.
    explicit RestartSpy(QObject* target) { target->installEventFilter(this); }
    int restarts = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (const fs::Message* m = fs::messageOf(e); m && m->msg == fs::WM_RestartCamera)
            ++restarts;
        // Returning false passes the message on, so the restart is counted and still takes place.
        return false;
    }
};

TEST_F(CameraOptions, AResolutionChangeRestartsTheCameraOnlyWhenItsGroupNeedsIt) {
    struct Step {
        int from, to;
        bool restart;
    };
    const std::pair<uint16_t, std::vector<Step>> models[] = {
        {0x0105, {{0, 1, false}, {1, 0, false}, {1, 2, true}}},   // group A
        {0x010a, {{0, 2, false}, {2, 1, false}, {2, 3, true}}},   // group B
        {0x0102, {{0, 1, true}}},                                 // no group
    };
    for (const auto& [pid, steps] : models) {
        SCOPED_TRACE(pid);
        startWith(pid);
        for (const Step& s : steps) {
            SCOPED_TRACE(std::to_string(s.from) + " -> " + std::to_string(s.to));
            // The starting index is set in memory before the dialog opens, so the old index the
            // dialog compares with is s.from and no restart is caused by setting it up.
            config().m_settings.m_strResolutionIndex = QString::number(s.from);
            CDlg_Option& d = open();
            ASSERT_GT(d.m_comboResolution.count(), s.to);
            // Installed after the dialog is open, so the count covers the choice alone and not
            // messages from the opening.
            RestartSpy spy(&dlg->m_dlgCamera);
            d.m_comboResolution.setCurrentIndex(s.to);
            emit d.m_comboResolution.activated(s.to);
            // The restart is a posted message: until the event loop runs, the spy has seen
            // nothing.
            QCoreApplication::processEvents();
            EXPECT_EQ(spy.restarts, s.restart ? 1 : 0);
            EXPECT_EQ(config().m_settings.m_strResolutionIndex, QString::number(s.to));
            if (s.restart) {
                // Capturing waits for the first frame of the new size, then goes on.
                ASSERT_TRUE(fs::test::waitUntil([&] { return !m_bPhotographing && !dlg->m_bResolutionChanged; }, 2min));
            } else {
                // The flag that stops capturing must not have been raised at all; a restart would
                // raise it until the first frame of the new size.
                EXPECT_FALSE(m_bPhotographing) << "no restart: capturing never stops";
                EXPECT_EQ(dlg->m_bResolutionChanged, 0);
            }
            d.SaveAndClose();
            option.reset();
        }
        closeWithCamera();
    }
}

TEST_F(CameraOptions, TheCameraGroupDrivesExposureAndFocus) {
    startWith(0x0102);  // a preview-frame model: focus controls shown
    CDlg_Camera& cam = dlg->m_dlgCamera;
    // Manual exposure and automatic focus are set on the camera before the dialog opens, so the
    // two boxes differ and can only be right if they are read from the camera, each from its own
    // state.
    ASSERT_EQ(cam.SetAutoExposure(false), 0);
    ASSERT_EQ(cam.SetAutoFocus(true), 0);
    CDlg_Option& d = open();
    // isHidden tells whether the control itself was hidden, whatever its parents do, which is the
    // dialog's own decision for this camera.
    EXPECT_TRUE(d.m_stCameraStatus.isHidden());
    EXPECT_FALSE(d.m_sliderExposure.isHidden());
    EXPECT_FALSE(d.m_sliderFocus.isHidden());
    EXPECT_FALSE(d.m_chkAutoExposure.GetCheck());
    EXPECT_TRUE(d.m_chkAutoFocus.GetCheck());
    int lo = 0, hi = 0;
    ASSERT_TRUE(cam.GetExposureRange(lo, hi));
    EXPECT_EQ(d.m_sliderExposure.minimum(), lo);
    EXPECT_EQ(d.m_sliderExposure.maximum(), hi);
    EXPECT_EQ(d.m_sliderExposure.value(), cam.GetExposure());

    // Exposure goes to the camera while it is manual, never while automatic.
    d.m_sliderExposure.setValue(lo + 1);
    EXPECT_EQ(cam.GetExposure(), lo + 1);
    EXPECT_EQ(d.m_stExposureValue.m_strLabel, QString::number(lo + 1));
    QTest::mouseClick(&d.m_chkAutoExposure, Qt::LeftButton);
    EXPECT_TRUE(cam.IsAutoExposure());
    EXPECT_FALSE(d.m_sliderExposure.isEnabled());
    // setValue works on a disabled slider too, so this checks the handler itself: sending the
    // value would be wrong even though a user could not move the slider now.
    d.m_sliderExposure.setValue(lo + 3);
    EXPECT_TRUE(cam.IsAutoExposure()) << "nothing is sent while the exposure is automatic";
    // Focus goes to the camera whatever the automatic box shows.
    ASSERT_TRUE(cam.GetFocusRange(lo, hi));
    // The automatic box is still checked at this point, so the value reaches the camera although
    // the focus is automatic.
    d.m_sliderFocus.setValue(lo + 2);
    EXPECT_EQ(cam.GetFocus(), lo + 2);
    QTest::mouseClick(&d.m_chkAutoFocus, Qt::LeftButton);
    EXPECT_FALSE(cam.IsAutoFocus());
    EXPECT_TRUE(d.m_sliderFocus.isEnabled());
    // The video-recording entry opens the recording settings.
    EXPECT_FALSE(d.m_btnVideo.isHidden());
    // The recording settings open modally from the click, so the helper has to run the click
    // itself and report the class of the dialog that appeared.
    EXPECT_EQ(fs::test::modalOpenedBy([&] { QTest::mouseClick(&d.m_btnVideo, Qt::LeftButton); }),
              QStringLiteral("CDlg_StartVideo"));
    d.SaveAndClose();
    option.reset();

    // A device-still camera focuses itself: no focus controls.
    closeWithCamera();
    // The exposure slider stays for this model, but its value label is hidden along with the focus
    // controls.
    startWith(0x0108);  // type 4
    CDlg_Option& still = open();
    EXPECT_TRUE(still.m_sliderFocus.isHidden());
    EXPECT_TRUE(still.m_chkAutoFocus.isHidden());
    EXPECT_TRUE(still.m_stExposureValue.isHidden());
    EXPECT_FALSE(still.m_sliderExposure.isHidden());
}

TEST_F(OptionDialog, TheCameraGroupSaysWhenNoCameraIsThereAndIsHiddenInTheBrowseView) {
    // Nothing is plugged while this object is alive, so the result does not depend on a camera
    // attached to the test machine.
    fs::test::SimulatedDevicesOnly none;
    startInCameraView(*this);
    ASSERT_FALSE(dlg->m_dlgCamera.IsDevOpened());
    CDlg_Option& d = open();
    EXPECT_FALSE(d.m_stCameraStatus.isHidden());
    // The status text takes the place of the controls, while the group's heading stays and the
    // resolution list is left empty.
    EXPECT_EQ(d.m_stCameraStatus.m_strLabel, "No camera detected");
    EXPECT_FALSE(d.m_stCamera.isHidden());
    EXPECT_TRUE(d.m_sliderExposure.isHidden());
    EXPECT_TRUE(d.m_chkAutoFocus.isHidden());
    EXPECT_EQ(d.m_comboResolution.count(), 0);
    d.SaveAndClose();
    option.reset();

    // Switches the main window to the browse view. There the whole group goes, including the
    // heading and the status text that the camera view shows without a camera.
    dlg->OnCommand(CVorlenDlg::IDC_MAINHOME);
    ASSERT_NE(dlg->m_bBrowseMode, 0);
    CDlg_Option& browse = open();
    for (QWidget* w : std::initializer_list<QWidget*>{&browse.m_stCamera, &browse.m_stCameraStatus,
                                                      &browse.m_sliderExposure, &browse.m_sliderFocus,
                                                      &browse.m_btnDevProperty})
        EXPECT_TRUE(w->isHidden());
}

// ---- the opener ----------------------------------------------------------------------------------

TEST_F(OptionDialog, TheButtonTheCommandAndTheTreeMenuOpenTheDialogModally) {
    start();
    EXPECT_TRUE(dlg->m_dlgOption.isHidden()) << "the main window's own instance stays hidden";
    EXPECT_TRUE(dlg->m_btnOption.isEnabled());
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"button", [&] { QTest::mouseClick(&dlg->m_btnOption, Qt::LeftButton); }},
        {"command", [&] { dlg->OnCommand(CVorlenDlg::ID_OPTION); }},
        {"tree menu", [&] { tree().OnCommand(CDlg_tree::ID_OPTION); }},
    };
    for (const auto& [name, run] : openers) {
        SCOPED_TRACE(name);
        bool wasModal = false;
        // Set up before run(), because each opener blocks in the modal dialog until this closer
        // clicks the close button.
        const auto closer = fs::test::WhenModal::on<CDlg_Option>([&](CDlg_Option& d) {
            // Noted while the dialog is up, since afterwards it can no longer be asked.
            wasModal = d.isModal() && d.isVisible();
            QTest::mouseClick(&d.m_radioImageLow, Qt::LeftButton);
            QTest::mouseClick(&d.m_btnClose, Qt::LeftButton);
        });
        run();
        EXPECT_TRUE(closer->acted());
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(settingsInFile(configFile()).at("m_strImageQuality"), "10");
        // Put back to 95 and saved, so the next opener has to write 10 itself; a value left over
        // from the round before would hide an opener whose dialog stored nothing.
        config().m_settings.m_strImageQuality = "95";
        config().m_settings.Save();
    }
}

}  // namespace
