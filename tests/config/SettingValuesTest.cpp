/*
 * Checks how settings get their values, from construction, from a newly written default file and
 * from existing files, and how saving puts them back. The kSettings table holds what is expected;
 * tests walk it through member pointers and compare it with fs::settingsTable(), with the bytes on
 * disk or with a loaded object. The load and save tests write a file in a temporary folder, call
 * Load and then often Save, which takes no path and so depends on an earlier successful Load.
 * Where a test must prove that nothing else changed, it compares a snapshot of all settings or the
 * whole file byte for byte.
 */
#include "config/SettingValues.h"
#include "config/XmlDoc.h"
#include "tests/config/ConfigTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

namespace {

// Markers for values of a new file that are not fixed texts.
const char* const kOutputDir = "<output dir>";
// Like the other markers, this is recognised by its address and not by its text, so table rows
// must name the constant itself.
const char* const kDocuments = "<documents>";
const char* const kConstructed = "<as constructed>";  // no element in an older default file
// For a setting that has no element in the file: Load leaves the member as it was and Save writes
// it nowhere.
const char* const kNotStored = "<not stored>";

// One row ties a member to its two defaults, which can differ: m_strImageQuality is "60" in a
// constructed object but "95" once a new file has been loaded.
struct Expected {
    // A pointer to member lets one loop read and write each text setting. The click flag is not a
    // QString, so it cannot be a row here and the tests check it separately.
    QString CSettingValues::*member;
    const char* name;
    const char* constructed;
    // Either the exact text in a new file or one of the markers above, which expectedNewValue
    // resolves.
    const char* newFile;
};

// Every text setting with its value after construction and its value in a new file.
const Expected kSettings[] = {
    {&CSettingValues::m_strOutputImageFormat, "m_strOutputImageFormat", "2", "2"},
    {&CSettingValues::m_strFlatOutputFormat, "m_strFlatOutputFormat", "", "2"},
    {&CSettingValues::m_strOutputDir, "m_strOutputDir", "", kOutputDir},
    {&CSettingValues::m_strLog, "m_strLog", "0", "0"},
    {&CSettingValues::m_strThreshold_FlatToBlackWhite, "m_strThreshold_FlatToBlackWhite", "51", "35"},
    {&CSettingValues::m_strDPIX, "m_strDPIX", "400", "400"},
    {&CSettingValues::m_strDPIY, "m_strDPIY", "400", "400"},
    {&CSettingValues::m_strImageNamePrefix, "m_strImageNamePrefix", "Image", "Image"},
    {&CSettingValues::m_strResolutionIndex, "m_strResolutionIndex", "1", "0"},
    {&CSettingValues::m_strImageXuLie, "m_strImageXuLie", "1", "1"},
    {&CSettingValues::m_strImageQuality, "m_strImageQuality", "60", "95"},
    {&CSettingValues::m_strPDFQuality, "m_strPDFQuality", "6", "6"},
    {&CSettingValues::m_strKeepVal_SaturationContrastSharpen, "m_strKeepVal_SaturationContrastSharpen", "0", "0"},
    {&CSettingValues::m_strLanguageMode, "m_strLanguageMode", "English", "English"},
    {&CSettingValues::m_strAutoFlat, "m_strAutoFlat", "0", "1"},
    {&CSettingValues::m_strRemoveFinger, "m_strRemoveFinger", "1", "1"},
    {&CSettingValues::m_strRemoveEdge, "m_strRemoveEdge", "1", "1"},
    {&CSettingValues::m_strAddPageIndex, "m_strAddPageIndex", "0", "0"},
    {&CSettingValues::m_strSaveLeftPage, "m_strSaveLeftPage", "1", kConstructed},
    {&CSettingValues::m_strSaveRightPage, "m_strSaveRightPage", "1", kConstructed},
    {&CSettingValues::m_strColorPicture, "m_strColorPicture", "", "0"},
    {&CSettingValues::m_strDeskVal, "m_strDeskVal", "10", "0"},
    {&CSettingValues::m_strSaveImagePath, "m_strSaveImagePath", "123", ""},
    {&CSettingValues::m_strSaveImageName, "m_strSaveImageName", "", ""},
    {&CSettingValues::m_strSaveImageType, "m_strSaveImageType", "0", ""},
    {&CSettingValues::m_strExportSetting_ImageType_SourceCheck, "m_strExportSetting_ImageType_SourceCheck", "0", "0"},
    {&CSettingValues::m_strExportSetting_ImageType_ProcessedCheck, "m_strExportSetting_ImageType_ProcessedCheck", "0", "1"},
    {&CSettingValues::m_strExportSetting_SplitCheck, "m_strExportSetting_SplitCheck", "1", "1"},
    {&CSettingValues::m_strExportSetting_ExportType, "m_strExportSetting_ExportType", "1", "1"},
    {&CSettingValues::m_strExportSetting_Image, "m_strExportSetting_Image", "0", "0"},
    {&CSettingValues::m_strExportSetting_ExportDirectory, "m_strExportSetting_ExportDirectory", "", ""},
    {&CSettingValues::m_strOcrSaveType, "m_strOcrSaveType", "", "0"},
    {&CSettingValues::m_strExporOcrLanguage, "m_strExporOcrLanguage", "", kNotStored},
    {&CSettingValues::m_strCameraTracker_ShowFlag, "m_strCameraTracker_ShowFlag", "0", "0"},
    {&CSettingValues::m_strCameraTracker_Left, "m_strCameraTracker_Left", "0", "0"},
    {&CSettingValues::m_strCameraTracker_Top, "m_strCameraTracker_Top", "0", "0"},
    {&CSettingValues::m_strCameraTracker_Right, "m_strCameraTracker_Right", "0", "0"},
    {&CSettingValues::m_strCameraTracker_Bottom, "m_strCameraTracker_Bottom", "0", "0"},
    {&CSettingValues::m_strVideoRecord_Format, "m_strVideoRecord_Format", "", "AVI"},
    {&CSettingValues::m_strVideoRecord_Size, "m_strVideoRecord_Size", "", "1080P"},
    {&CSettingValues::m_strVideoRecord_FrameRate, "m_strVideoRecord_FrameRate", "", "25"},
    {&CSettingValues::m_strVideoRecord_CompressionRatio, "m_strVideoRecord_CompressionRatio", "", "4"},
    {&CSettingValues::m_strVideoRecord_SavePath, "m_strVideoRecord_SavePath", "", kDocuments},
    {&CSettingValues::m_strlastSelNode, "m_strlastSelNode", "", ""},
    {&CSettingValues::m_strCameraSetting_ClrMode, "m_strCameraSetting_ClrMode", "0", "0"},
    {&CSettingValues::m_strCameraSetting_ScanType, "m_strCameraSetting_ScanType", "0", "0"},
    {&CSettingValues::m_strCameraSetting_ImageProcessType, "m_strCameraSetting_ImageProcessType", "2", "2"},
    {&CSettingValues::m_strCameraSetting_DeskewCrop, "m_strCameraSetting_DeskewCrop", "0", "0"},
    {&CSettingValues::m_strCameraSetting_MultiDeskewCrop, "m_strCameraSetting_MultiDeskewCrop", "0", "0"},
    {&CSettingValues::m_strWaterMark_Type, "m_strWaterMark_Type", "", "0"},
    {&CSettingValues::m_strWaterMark_FontSize, "m_strWaterMark_FontSize", "", "60"},
    {&CSettingValues::m_strWaterMark_FontColor, "m_strWaterMark_FontColor", "", "255"},
    {&CSettingValues::m_strWaterMark_ShowText, "m_strWaterMark_ShowText", "", "vadiv"},
    {&CSettingValues::m_strWaterMark_Angle, "m_strWaterMark_Angle", "", "0"},
    {&CSettingValues::m_strWaterMark_Alpha, "m_strWaterMark_Alpha", "", "0"},
    {&CSettingValues::m_strWaterMark_x, "m_strWaterMark_x", "", "0"},
    {&CSettingValues::m_strWaterMark_y, "m_strWaterMark_y", "", "0"},
    {&CSettingValues::m_strOrderAdjust, "m_strOrderAdjust", "0", "0"},
    {&CSettingValues::m_strBlankPaperCheck, "m_strBlankPaperCheck", "0", "0"},
    {&CSettingValues::m_strOcrElseOption, "m_strOcrElseOption", "", "0"},
    {&CSettingValues::m_strOcrLanguage, "m_strOcrLanguage", "", "3"},
    {&CSettingValues::m_strOCRSavePath, "m_strOCRSavePath", "", ""},
    {&CSettingValues::m_strGongWenOCR, "m_strGongWenOCR", "0", kConstructed},
    {&CSettingValues::m_strHWOCROptions, "m_strHWOCROptions", "0", kConstructed},
    {&CSettingValues::m_strHWProcessMode, "m_strHWProcessMode", "", kConstructed},
};

// These two paths only travel as text into the default file and back, so the expected bytes are
// the same whatever machine or temporary folder the test runs in.
const QString kOutput = "/home/reader/Documents/KVOutput";
const QString kDocs = "/home/reader/Documents";

// Gives the value a member should have after a freshly constructed object has loaded a new file.
// Both kConstructed and kNotStored end in the constructed value, but for different reasons: the
// first is written to the file with that value, the second is not in the file, so the object keeps
// what it had. A caller that starts from other values must handle kNotStored itself.
QString expectedNewValue(const Expected& e) {
    // Compares pointers. This works because the rows hold the very constant; a literal with equal
    // text is not guaranteed to have the same address.
    if (e.newFile == kOutputDir)
        return kOutput;
    if (e.newFile == kDocuments)
        return kDocs;
    if (e.newFile == kConstructed || e.newFile == kNotStored)
        return QString::fromLatin1(e.constructed);
    return QString::fromLatin1(e.newFile);
}

using fs::test::readAll;

// A separate void function because ASSERT_TRUE returns without a value and so cannot stand in one
// that returns a path. A failure ends only this function; the calling test is marked failed but
// goes on.
void writeAllChecked(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(fs::test::writeAll(path, bytes)) << path.toStdString();
}

// Turns an object into a map from member name to text, so that one comparison covers all settings
// and a failure shows names. It walks the program's own table, so a row added there is included
// without a change here.
std::map<std::string, QString> snapshot(const CSettingValues& v) {
    std::map<std::string, QString> m;
    // A row with no text member is taken to be a flag, and its number is turned into text: a flag
    // of 1 becomes "1".
    for (const auto& row : fs::settingsTable())
        m[row.member] = row.text ? v.*row.text : QString::number(v.*row.flag);
    // The path is not a row of the table but is added because it shows whether a load succeeded:
    // it stays empty after a failed one.
    m["m_strConfigFile"] = v.m_strConfigFile;
    return m;
}

// Each test gets its own fixture object and with it a new temporary folder, which is deleted when
// the test ends. Tests can therefore all use the name Config.xml.
class Settings : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name = "Config.xml") const { return QDir(dir.path()).filePath(name); }
    // Writes the body behind an XML declaration and returns the path. Tests that need exact bytes,
    // such as an empty file, call writeAllChecked instead.
    QString file(const QByteArray& body, const QString& name = "Config.xml") {
        const QString p = path(name);
        writeAllChecked(p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body);
        return p;
    }
    // A new default file as the configuration object writes it.
    QString writeDefault() {
        CXmlDoc doc;
        doc.SetDoc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        doc.AddElem("Setting");
        // Moves inside Setting so that the settings are added as its children; OutOfElem below
        // steps back out before the document is saved.
        doc.IntoElem();
        fs::writeDefaultSettings(doc, kOutput, kDocs);
        doc.OutOfElem();
        // EXPECT and not ASSERT, since this function returns a value. If saving fails, the test
        // goes on with a path that may have no file.
        EXPECT_TRUE(doc.Save(path()));
        return path();
    }
};

// Guards the defaults an object has when no file is loaded. They also matter later, because a
// setting missing from a file keeps this value.
TEST(SettingsTable, ValuesAfterConstruction) {
    const CSettingValues v;
    for (const Expected& e : kSettings)
        EXPECT_EQ(v.*e.member, QString::fromLatin1(e.constructed)) << e.name;
    EXPECT_EQ(v.m_bTooltipState_StartScan_hasClick, 0);
    EXPECT_TRUE(v.m_strConfigFile.isEmpty());
}

TEST(SettingsTable, RowsNameTheirMembers) {
    // One row per setting; its member name is the one the member is declared with.
    ASSERT_EQ(fs::settingsTable().size(), std::size(kSettings) + 1);
    // Together with the size check, exactly one row for each setting and exactly one flag row
    // account for the whole table, so an extra, missing or doubled row fails.
    for (const Expected& e : kSettings) {
        int found = 0;
        for (const auto& row : fs::settingsTable()) {
            if (row.text != e.member)
                continue;
            ++found;
            EXPECT_STREQ(row.member, e.name);
            EXPECT_STREQ(row.constructed, e.constructed) << e.name;
            // A grouped setting joins group and key with an underscore: "ExportSetting" and
            // "SplitCheck" give "ExportSetting_SplitCheck", hence m_strExportSetting_SplitCheck.
            // An ungrouped row has an empty group, not a null one, because the first character is
            // read here; "Log" then gives m_strLog.
            const QString key = *row.group ? QString("%1_%2").arg(row.group, row.key) : row.key;
            EXPECT_EQ("m_str" + key, QString::fromLatin1(e.name));
        }
        // Zero means the table lacks the setting, two or more that it would be handled twice.
        EXPECT_EQ(found, 1) << e.name;
    }
    int flags = 0;
    for (const auto& row : fs::settingsTable()) {
        if (row.form != fs::SettingForm::Flag)
            continue;
        ++flags;
        EXPECT_EQ(row.flag, &CSettingValues::m_bTooltipState_StartScan_hasClick);
        EXPECT_STREQ(row.member, "m_bTooltipState_StartScan_hasClick");
    }
    EXPECT_EQ(flags, 1);
}

TEST_F(Settings, NewFileHoldsEverySettingInOrderAndForm) {
    // The exact bytes fix the order, the CRLF line ends and the form of each group: ExportSetting
    // and VideoRecord use child elements, while CameraTracker, CameraSetting, WaterMark and
    // StartScan use attributes. Empty values are still written, as a start and an end tag.
    // ExporOcrLanguage does not appear, which matches its kNotStored row.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<Setting>\r\n"
        "<LanguageMode>English</LanguageMode>\r\n"
        "<OutputImageFormat>2</OutputImageFormat>\r\n"
        "<FlatOutputFormat>2</FlatOutputFormat>\r\n"
        "<AutoFlat>1</AutoFlat>\r\n"
        "<RemoveFinger>1</RemoveFinger>\r\n"
        "<RemoveEdge>1</RemoveEdge>\r\n"
        "<AddPageIndex>0</AddPageIndex>\r\n"
        "<DeskVal>0</DeskVal>\r\n"
        "<ColorPicture>0</ColorPicture>\r\n"
        "<Log>0</Log>\r\n"
        "<OcrSaveType>0</OcrSaveType>\r\n"
        "<Threshold_FlatToBlackWhite>35</Threshold_FlatToBlackWhite>\r\n"
        "<DPIX>400</DPIX>\r\n"
        "<DPIY>400</DPIY>\r\n"
        "<ImageNamePrefix>Image</ImageNamePrefix>\r\n"
        "<SaveImagePath></SaveImagePath>\r\n"
        "<SaveImageName></SaveImageName>\r\n"
        "<SaveImageType></SaveImageType>\r\n"
        "<OCRSavePath></OCRSavePath>\r\n"
        "<ResolutionIndex>0</ResolutionIndex>\r\n"
        "<ImageXuLie>1</ImageXuLie>\r\n"
        "<ImageQuality>95</ImageQuality>\r\n"
        "<PDFQuality>6</PDFQuality>\r\n"
        "<KeepVal_SaturationContrastSharpen>0</KeepVal_SaturationContrastSharpen>\r\n"
        "<BlankPaperCheck>0</BlankPaperCheck>\r\n"
        "<OcrElseOption>0</OcrElseOption>\r\n"
        "<OcrLanguage>3</OcrLanguage>\r\n"
        "<OutputDir>/home/reader/Documents/KVOutput</OutputDir>\r\n"
        "<CameraTracker ShowFlag=\"0\" Left=\"0\" Top=\"0\" Right=\"0\" Bottom=\"0\"/>\r\n"
        "<CameraSetting ClrMode=\"0\" ScanType=\"0\" ImageProcessType=\"2\" DeskewCrop=\"0\" "
        "MultiDeskewCrop=\"0\"/>\r\n"
        "<ExportSetting>\r\n"
        "<ImageType_SourceCheck>0</ImageType_SourceCheck>\r\n"
        "<ImageType_ProcessedCheck>1</ImageType_ProcessedCheck>\r\n"
        "<SplitCheck>1</SplitCheck>\r\n"
        "<ExportType>1</ExportType>\r\n"
        "<Image>0</Image>\r\n"
        "<ExportDirectory></ExportDirectory>\r\n"
        "</ExportSetting>\r\n"
        "<TooltipState>\r\n"
        "<StartScan hasClick=\"0\"/>\r\n"
        "</TooltipState>\r\n"
        "<VideoRecord>\r\n"
        "<Format>AVI</Format>\r\n"
        "<Size>1080P</Size>\r\n"
        "<FrameRate>25</FrameRate>\r\n"
        "<CompressionRatio>4</CompressionRatio>\r\n"
        "<SavePath>/home/reader/Documents</SavePath>\r\n"
        "</VideoRecord>\r\n"
        "<lastSelNode></lastSelNode>\r\n"
        "<OrderAdjust>0</OrderAdjust>\r\n"
        "<WaterMark Type=\"0\" FontSize=\"60\" FontColor=\"255\" ShowText=\"vadiv\" Angle=\"0\" "
        "Alpha=\"0\" x=\"0\" y=\"0\"/>\r\n"
        // Settings the program changes and saves, missing from older default files.
        "<SaveLeftPage>1</SaveLeftPage>\r\n"
        "<SaveRightPage>1</SaveRightPage>\r\n"
        "<GongWenOCR>0</GongWenOCR>\r\n"
        "<HWOCROptions>0</HWOCROptions>\r\n"
        "<HWProcessMode></HWProcessMode>\r\n"
        "</Setting>\r\n";
    EXPECT_EQ(readAll(writeDefault()).toStdString(), expected.toStdString());
}

// Covers the round trip in both directions: defaults from a new file into an object, then changed
// values through Save into a second object.
TEST_F(Settings, NewFileLoadsTheValuesOfANewFile) {
    CSettingValues v;
    // Values that differ from both defaults, so that a setting the file misses shows.
    for (const Expected& e : kSettings)
        v.*e.member = "stale";
    // Set to 1 because the new file holds hasClick="0"; a flag that was not read would stay at 1.
    v.m_bTooltipState_StartScan_hasClick = 1;
    v.Load(writeDefault());
    // The unstored setting must still be "stale", which proves that Load does not reset members it
    // finds no element for. In contrast m_strSaveLeftPage must go from "stale" to "1", the value
    // written for it.
    for (const Expected& e : kSettings)
        EXPECT_EQ(v.*e.member, e.newFile == kNotStored ? "stale" : expectedNewValue(e)) << e.name;
    EXPECT_EQ(v.m_bTooltipState_StartScan_hasClick, 0);
    // A successful Load records its path, and the Save below relies on it.
    EXPECT_EQ(v.m_strConfigFile, path());

    // Every setting that is stored is also saved: change all, save, and read them back.
    for (const Expected& e : kSettings)
        v.*e.member = QString("new %1").arg(e.name);
    v.m_bTooltipState_StartScan_hasClick = 1;
    v.Save();
    // A second object is needed, since v already holds the new values and would hide a setting
    // that was never written.
    CSettingValues back;
    back.Load(path());
    for (const Expected& e : kSettings) {
        // Here the unstored setting falls back to its constructed value, not to "stale", because
        // back was never filled with other values.
        if (e.newFile == kNotStored)
            EXPECT_EQ(back.*e.member, QString::fromLatin1(e.constructed)) << e.name;
        else
            EXPECT_EQ(back.*e.member, QString("new %1").arg(e.name)) << e.name;
    }
    EXPECT_EQ(back.m_bTooltipState_StartScan_hasClick, 1);
}

// The load rules: each file is loaded into an object with its values after construction; the
// listed members must then hold the listed values and every other member its constructed value.
struct SettingsLoadCase {
    // Shown by SCOPED_TRACE when a check fails, so it states the rule under test.
    const char* name;
    QByteArray body;
    // Only differences from a constructed object are listed; an empty list means that the file
    // must change no setting.
    std::vector<std::pair<std::string, QString>> expected;  // member name -> value
};

TEST_F(Settings, LoadRules) {
    // Some results are easy to misread. In the second case each tag has the wrong case or the
    // wrong parent, or is no stored setting, so nothing is taken over. Where WaterMark occurs
    // twice, the later one has no Type, so m_strWaterMark_Type goes to "1" and back to empty; that
    // equals its constructed value and is therefore not listed.
    const std::vector<SettingsLoadCase> cases = {
        {"any root name; elements, children, attributes and the flag",
         "<Config><Log>1</Log><ExportSetting><SplitCheck>0</SplitCheck><Other>x</Other>"
         "</ExportSetting><VideoRecord><Format>MP4</Format></VideoRecord>"
         "<CameraSetting ClrMode=\"3\" ScanType='1' ImageProcessType=\"0\" DeskewCrop=\"1\" "
         "MultiDeskewCrop=\"0\"/><TooltipState><StartScan hasClick=\"0\"/></TooltipState>"
         "</Config>",
         {{"m_strLog", "1"},
          {"m_strExportSetting_SplitCheck", "0"},
          {"m_strVideoRecord_Format", "MP4"},
          {"m_strCameraSetting_ClrMode", "3"},
          {"m_strCameraSetting_ScanType", "1"},
          {"m_strCameraSetting_ImageProcessType", "0"},
          {"m_strCameraSetting_DeskewCrop", "1"},
          {"m_strCameraSetting_MultiDeskewCrop", "0"},
          {"m_bTooltipState_StartScan_hasClick", "0"}}},
        {"tags are compared with case and only where they belong",
         "<Setting><log>1</log><ExportSetting><Log>1</Log><Format>AVI</Format></ExportSetting>"
         "<VideoRecord><SplitCheck>0</SplitCheck></VideoRecord><Other><Log>1</Log></Other>"
         "<ExporOcrLanguage>x</ExporOcrLanguage><ConfigFile>x</ConfigFile>"
         "<StartScan hasClick=\"1\"/></Setting>",
         {}},
        {"an attribute group reads every attribute, missing ones as empty",
         "<Setting><CameraTracker ShowFlag=\"1\"/></Setting>",
         {{"m_strCameraTracker_ShowFlag", "1"},
          {"m_strCameraTracker_Left", ""},
          {"m_strCameraTracker_Top", ""},
          {"m_strCameraTracker_Right", ""},
          {"m_strCameraTracker_Bottom", ""}}},
        {"hasClick is 0 only for the exact text 0",
         "<Setting><TooltipState><StartScan/></TooltipState></Setting>",
         {{"m_bTooltipState_StartScan_hasClick", "1"}}},
        {"hasClick 00 is 1",
         "<Setting><TooltipState><StartScan hasClick=\"00\"/></TooltipState></Setting>",
         {{"m_bTooltipState_StartScan_hasClick", "1"}}},
        {"the later of two occurrences wins",
         "<Setting><AutoFlat>1</AutoFlat><WaterMark Type=\"1\"/><AutoFlat>0</AutoFlat>"
         "<WaterMark FontSize=\"9\"/><TooltipState><StartScan hasClick=\"0\"/>"
         "<StartScan hasClick=\"1\"/></TooltipState></Setting>",
         {{"m_strAutoFlat", "0"},
          {"m_strWaterMark_FontSize", "9"},
          {"m_bTooltipState_StartScan_hasClick", "1"}}},
        {"values are kept as the document gives them",
         "<Setting><ImageNamePrefix> a &amp; b </ImageNamePrefix><DPIX/><DPIY>x1</DPIY>"
         "<WaterMark ShowText=\"&lt;&quot;&gt;\"/></Setting>",
         {{"m_strImageNamePrefix", " a & b "},
          {"m_strDPIX", ""},
          {"m_strDPIY", "x1"},
          {"m_strWaterMark_ShowText", "<\">"}}},
    };
    for (const SettingsLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a constructed object and overlays the listed members, so the unlisted ones
        // are checked too.
        auto expected = snapshot(CSettingValues());
        for (const auto& [member, value] : c.expected) {
            // Without this check a misspelt name would be added as a new key, and the failure
            // would appear as a difference between two long maps.
            ASSERT_TRUE(expected.count(member)) << member;
            expected[member] = value;
        }
        const QString p = file(c.body);
        // Set for each case, including those that change no setting: the file was readable, so its
        // path is recorded.
        expected["m_strConfigFile"] = p;
        CSettingValues v;
        v.Load(p);
        EXPECT_EQ(snapshot(v), expected);
    }
}

TEST_F(Settings, UnreadableFilesChangeNothingAndAreNeverWritten) {
    const auto constructed = snapshot(CSettingValues());
    // The last two files contain a Log of 1 while the constructed value is "0", so a reader that
    // took over values before finding the error would be caught by the snapshot.
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"empty file", ""},
        {"not well-formed", "<?xml version=\"1.0\"?>\r\n<Setting><Log>1</Log>"},
        {"two roots", "<Setting><Log>1</Log></Setting><Setting/>"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Written without the declaration that file() adds, since the empty file must have no
        // bytes at all.
        writeAllChecked(path(), bytes);
        CSettingValues v;
        v.Load(path());
        EXPECT_EQ(snapshot(v), constructed);
        // Changes a value first, so that a Save which did write would leave different bytes
        // behind.
        v.m_strLog = "1";
        v.Save();  // no load succeeded: nothing to write to
        EXPECT_EQ(readAll(path()), bytes);
    }
    // A missing file stays missing.
    CSettingValues v;
    v.Load(path("Missing.xml"));
    EXPECT_EQ(snapshot(v), constructed);
    v.Save();
    EXPECT_FALSE(QFileInfo::exists(path("Missing.xml")));
    // Config.xml is the last file the loop wrote. Nothing may have been created beside it by the
    // failed load or the save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"Config.xml"});
}

// Differs from the test above in that the first Load succeeds, so the object has a path to save
// to. Save must still leave the file alone when its present content cannot be parsed, or it would
// destroy what the user could repair by hand.
TEST_F(Settings, FileThatBecameUnreadableIsNotWritten) {
    const QString p = file("<Setting><Log>0</Log></Setting>");
    CSettingValues v;
    v.Load(p);
    // The end tag of the root is missing, so the document is not well-formed.
    const QByteArray broken = "<Setting><Log>0</Log>";
    writeAllChecked(p, broken);
    v.m_strLog = "1";
    v.Save();
    EXPECT_EQ(readAll(p), broken);
    // The refused save does not undo the change in memory.
    EXPECT_EQ(v.m_strLog, "1");
}

TEST_F(Settings, SaveChangesOnlyTheValuesAndKeepsEveryOtherByte) {
    // A file a user has edited: indentation, comments, other quoting, unknown elements, the
    // library tree, a missing group and an attribute group that lacks attributes.
    const QByteArray original =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- edited by hand -->\r\n"
        "<Setting version='2'>\r\n"
        "    <LanguageMode>English</LanguageMode>\r\n"
        "    <Log>0</Log>   <!-- logging -->\r\n"
        "\t<DPIX>400</DPIX>\n"
        "    <AutoFlat>1</AutoFlat>\r\n"
        "    <Unknown a=\"1\">keep &amp; me</Unknown>\r\n"
        "    <ExportSetting>\r\n"
        "        <SplitCheck>1</SplitCheck>\r\n"
        "        <Extra>x</Extra>\r\n"
        "    </ExportSetting>\r\n"
        "    <CameraTracker ShowFlag=\"0\" Left=\"10\" Top=\"20\" Right=\"30\" Bottom=\"40\"/>\r\n"
        "    <WaterMark Type=\"0\"/>\r\n"
        "    <TooltipState><StartScan hasClick=\"0\" seen=\"yes\"/></TooltipState>\r\n"
        "    <AutoFlat>1</AutoFlat>\r\n"
        "    <Node name=\"Books\" type=\"0\" createTime=\"20240101120000000\">\r\n"
        "<Node name=\"Log\" type=\"1\" createTime=\"20240101120000001\"/>\r\n"
        "</Node>\r\n"
        "</Setting>\r\n";
    const QString p = path();
    writeAllChecked(p, original);
    CSettingValues v;
    v.Load(p);
    // These stop the test early if loading failed, because the byte comparisons below would then
    // say little about saving.
    ASSERT_EQ(v.m_strCameraTracker_Left, "10");
    ASSERT_EQ(v.m_strWaterMark_FontSize, "");

    // Saving unchanged values gives the same bytes, apart from the attributes a group lacked.
    v.Save();
    // WaterMark has only Type, so Load read its other seven attributes as empty and Save writes
    // all of them back. Elements and groups that are missing altogether, such as DPIY and
    // VideoRecord, are not added.
    QByteArray same = original;
    same.replace("<WaterMark Type=\"0\"/>",
                 "<WaterMark Type=\"0\" FontSize=\"\" FontColor=\"\" ShowText=\"\" Angle=\"\" "
                 "Alpha=\"\" x=\"\" y=\"\"/>");
    EXPECT_EQ(readAll(p).toStdString(), same.toStdString());

    v.m_strLog = "1";
    v.m_strAutoFlat = "0";
    v.m_strExportSetting_SplitCheck = "0";
    v.m_strCameraTracker_Top = "25";
    v.m_strWaterMark_ShowText = "Draft & <copy>";
    v.m_bTooltipState_StartScan_hasClick = 1;
    v.m_strVideoRecord_Format = "MP4";  // no VideoRecord in the file: stays unsaved
    // This setting has no element of its own, so the new value must appear nowhere in the file.
    v.m_strExporOcrLanguage = "English";
    v.Save();
    // Builds on the result of the first save, because the empty ShowText replaced below exists
    // only since then.
    QByteArray changed = same;
    changed.replace("<Log>0</Log>", "<Log>1</Log>");
    // Load takes the later of two equal elements. If Save changed just the first, the next Load
    // would bring back the old "1".
    changed.replace("<AutoFlat>1</AutoFlat>", "<AutoFlat>0</AutoFlat>");  // both of them
    changed.replace("<SplitCheck>1</SplitCheck>", "<SplitCheck>0</SplitCheck>");
    changed.replace("Top=\"20\"", "Top=\"25\"");
    // Markup characters are escaped on the way out: & becomes &amp;, < becomes &lt; and > becomes
    // &gt;. The reload at the end checks that they come back unescaped.
    changed.replace("ShowText=\"\"", "ShowText=\"Draft &amp; &lt;copy&gt;\"");
    // The unknown attribute seen beside it must survive the change.
    changed.replace("hasClick=\"0\"", "hasClick=\"1\"");
    EXPECT_EQ(readAll(p).toStdString(), changed.toStdString());

    CSettingValues back;
    back.Load(p);
    EXPECT_EQ(back.m_strWaterMark_ShowText, "Draft & <copy>");
    EXPECT_EQ(back.m_strVideoRecord_Format, "");
    EXPECT_EQ(back.m_strExporOcrLanguage, "");
    EXPECT_EQ(back.m_bTooltipState_StartScan_hasClick, 1);
}

// The parser skips leading white space, takes one optional sign and then digits up to the first
// other character, so "  -12x" gives -12. Text with no digit in that place gives 0, as in "- 1",
// where a blank follows the sign. Values out of range are clamped to INT_MAX or INT_MIN; the
// twenty-digit cases exceed even 64 bits, so a wider integer alone would not be enough.
TEST(SettingNumbers, DecimalParseAndFormat) {
    const std::vector<std::pair<QString, int>> cases = {
        {"95", 95},    {"  -12x", -12}, {"+7", 7},      {"01", 1},
        {"", 0},       {"abc", 0},      {"- 1", 0},     {"\t\n 42", 42},
        {"2147483647", INT_MAX},        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},       {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(fs::decimalValue(text), value) << text.toStdString();
    EXPECT_EQ(fs::decimalText(-5), "-5");
    EXPECT_EQ(fs::decimalText(100), "100");
}

}  // namespace
