/*
 * Tests the class that holds the program's interface texts and loads them from XML language files
 * over built-in defaults. Two hand-written lists, the keys by section and the default texts, are
 * the yardstick for the table that ties a section and key to a member. The tests walk that table
 * through pointers to members, so a snapshot of an object maps member names to texts and whole
 * objects can be compared. The load tests write small files into a temporary folder and load them
 * into a new object. The last, parameterised test reads the shipped language files twice, once
 * element by element and once through Load, and compares both results with each other and with the
 * defaults.
 */
#include "config/LanguageTexts.h"
#include "config/XmlDoc.h"
#include "tests/config/ConfigTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringConverter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

using fs::languageTextTable;

// The keys by section, written down apart from the table the members are generated from,
// so that a misspelt or missing row shows.
struct SectionKeys {
    // The element name below the root. It is also the first part of the member's name: section OCR
    // with key OCR_StartOCR gives m_strOCR_OCR_StartOCR.
    const char* section;
    // One string for the whole section, built from adjacent literals that the language joins
    // without a separator. Each literal but the last therefore has to end in a blank; without it
    // the last key of one line and the first key of the next would melt into one.
    const char* keys;  // separated by blanks
};
// The order of the sections matters, since it is compared one by one with fs::languageSections().
// The order of the keys within a section does not. A key may appear in several sections, as
// Caption does, because section and key together name the member.
const SectionKeys kKeysBySection[] = {
        {"MainDialog",
         "Caption RootName Chapter AuxiliaryProcess ManualAdjust ProcessAfterFlat AutoFlat "
         "CompanyName Version CopyRight Startup_Folioscribe Startup_Video Startup_11Print "
         "AddPageIndexTitle AddPageIndex SaveLeftPage SaveRightPage ColorPicture QAndA "
         "FeedbackAndSuggestions StartVideotip HWHasDiffFileType HWHasCurExportType "
         "HWHasNoSameTypeFile HWIDCardTooltip HWOcrOptions_normal HWOcrOptions_document "
         "HWOcrOptions_businessCard HWOcrOptions_idCard HWLoadFileType"},
        {"Wizard",
         "Caption Caption_SetOutputDir LabelCategoryName LabelBookName DefaultCategoryName "
         "DefaultBookName ButtonCreate ButtonCancel WizardTooltip_Default WizardTooltip_Root "
         "WizardTooltip_Category WizardTooltip_Book WizardTooltip_Welcome "
         "WizardTooltip_SetOutputDir Num AddNewFolder"},
        {"Setting",
         "Caption LabelLanguage LabelImageFormat LabelFlatFormat LabelOutputDir "
         "ImageFormat_Color ImageFormat_Gray ImageFormat_Black ButtonConfirm Load LabelCommon "
         "LabelFlat LabelAutoFlat LabelRemoveFinger LabelRemoveEdge VideoFormat VideoSize "
         "FrameRate CompressRatio CompressRatioDesc_high CompressRatioDesc_highLess "
         "CompressRatioDesc_middle CompressRatioDesc_middleLess CompressRatioDesc_low SavePath "
         "StartVideo StopVideo DPISetting XDPI YDPI ImageNamePrefix Resolution BlankPaperCheck "
         "AutoRemoveBlankPaper Lbl_XuLie Lbl_XuLieShuoMing Lbl_ImageQuality Lbl_PDFQuality "
         "Lbl_RecordSetting ZX NX ImageQualityHigh ImageQualityMid ImageQualityLow "
         "PDFQualityHigh PDFQualityMid PDFQualityLow radioSimpleCnAndEng radioSimpleCn radioEn "
         "radioComplexCnAndEng radioOther chkEng chkSimpleCn chkComplexCn chkTai chkGerman "
         "chkRussian chkGreese chkCorean chkJapanese chkXibanya chkPutaya chkYidali chkRuishi "
         "chkFrench chkIndonesian chkPolish chkHungarian chkCroatia chkRomanian chkPortuguese "
         "ChooseOcrLan OcrAttention Saturation Contrast Sharpen KeepCurValue DefaultValue "
         "WaterMark_Type WaterMark_Type_None WaterMark_Type_CustomText WaterMark_Type_Time "
         "WaterMark_FontSize WaterMark_FontClr WaterMark_Text WaterMark_Angle WaterMark_alpha "
         "ImageMerge_jianju ImageMerge_shuiping ImageMerge_chuizhi FillHole_fill FillHole_def "
         "FillHole_other FillHole_banjing BatchProcess BatchProcess_ColorMode "
         "BatchProcess_Rotate BatchProcess_Print BatchProcess_Crop BatchProcess_BDQ "
         "BatchProcess_Rotate_left90 BatchProcess_Rotate_right90 BatchProcess_Rotate_CZMirror "
         "BatchProcess_Rotate_SPMirror BatchProcess_Rotate_180 BatchProcess_Crop_ProcessType "
         "BatchProcess_Crop_MarginSetting BatchProcess_Crop_LeftMargin "
         "BatchProcess_Crop_RightMargin BatchProcess_Crop_TopMargin "
         "BatchProcess_Crop_BottomMargin BatchProcess_Crop_SetWhite BatchProcess_Crop_Remove "
         "TecSupport DeskValTitle VideoCaption"},
        {"ExportSetting",
         "Caption ImageType ImageType_SourceCheck ImageType_ProcessedCheck Split SplitCheck "
         "ExportType Image ExportDirectory Export SearchablePDF"},
        {"CameraSetting",
         "Camera Auto Exposure Focus CapDetailSetting RealtimeVideo ImageMerge_tooltip "
         "AddStempel_tooltip ImageMerge AddStempel DeskewAndCrop MultiDeskewAndCrop "
         "StartAutoScan"},
        {"Tooltip",
         "StartScan MainMenu StartScan_ImageMerge StartScan_ImageMerge_AppendFile "
         "StartScan_AppendFile MainMenu_AppendFile IKnow ShowLeftImage ShowRightImage "
         "HideLeftImage HideRightImage Option MinDlg MaxDlg CloseDlg FAQDlg USEHELPDlg "
         "LoadFiles LoadFilesSetting LoadDir Edit Edit_Cancel ChooseAll ChooseNone RemoveSel "
         "FlatSel Export ExportPart ExportAll ShowTreeDlg HideTreeDlg Crop Pen Curve Source "
         "FitShow SourceSizeShow ZoomIn ZoomOut PreImage NextImage RotateRight90 RotateLeft90 "
         "DeleteImage SaveAs Redo Undo RotateManual Curve_AddDot Curve_DelDot Curve_FlatManual "
         "Curve_DelAllDot Curve_MoveDot Curve_AutoFlat Curve_BackToFolivue Pen_AI_Fill "
         "WaterMark FillHole Pen_Rect Pen_Elllipse Pen_Brush Pen_ClrPicker RotateManual_ToLeft "
         "RotateManual_ToRight EntryScanMode EntryBrownMode ScanOperator_Append "
         "ScanOperator_InsertFront ScanOperator_Replace ScanOperator_InsertAfter "
         "ScanOperator_SwitchToBrown SearchCamera Cancel Save Image DoCrop Exit Success Fail "
         "ChooseDstDir ManualAdjust AdjustAfterFlat AutoFlat SinglePage DoublePage ListView "
         "ThumbnailView StartScanEx EntryAssistProcessMode Print OCR ImageProcess "
         "ShiXiaoXiuZheng MoveToTop MoveUp MoveDown MoveToBottom OrderAdjust Tooltip_StopVideo "
         "OpenLeftImgInIE OpenRightImgInIE DelLeftImage DelRightImage"},
        {"MessageBox",
         "Remove_Caption Remove_Tooltip RemoveAll SetOutputDir Flat_Caption Flat_Tooltip "
         "MBConfirm MBCancel Click_Tooltip CameraDetect Warning Tooltip Error NoImageSelected "
         "NoExportImageSelected BarcodeIdentificationFailure BarcodeRecognition "
         "InitBarcodeFailed NoProcessImageSelected FailToAutoGenCurveDot OKOpenDirElseCancel "
         "OKOpenFileElseCancel VideoSuccess ImageSave FailToSave SaveSuccess InvalidImage "
         "RemoveAllImageUnderNode FailToRename FailToImportDir SourceSave_Tooltip "
         "ProcessedSave_Tooltip CannotRestore FirstImageYet LastImageYet Exit PagePropSetting "
         "FileHasOpenYet FlatFailTooltip VideoRecording OCRExportError ColorModeDropsEdits ReplaceFile "
         "NothingWritten OCRExportFailed NoOCRDocument"},
        {"TreeMenu",
         "SetoutputDir CreateCategory OpenInIE OpenInDir CreateBook Rename Remove "
         "CreateSubNode ExportNode SinglePage DoublePage KeepSource OptionSetting OperatorHelp "
         "FeedbackAndSuggestions TavroAbout QuickEntry ScanRequirement OperatorDetail MoveUp "
         "MoveDown OpenFileDir ExportImage ImportImage ExportOcr"},
        {"ScanOperator",
         "Append InsertFront Replace InsertAfter SwitchToBrown RotateVideo CropVideo "
         "VideoSetting StartVideo StopVideo Scan FlatDelBKPreview DoublePage SinglePage "
         "ScanType ScanType_ForLoad ScanMode ElseSetting Seal ClrMode ClrMode_clr ClrMode_gray "
         "ClrMode_bw ClrMode_RemoveBG ClrMode_WhitePaperSeal KeepSrc ReFocus "
         "LblFlatpreviewShuoming AutoScan_Exit AutoScan_Ready AutoScan_Scanning "
         "AutoScan_DetecTurnPage ScanModeCatelog_book ScanModeCatelog_zhengjian "
         "ScanModeCatelog_card ScanModeCatelog_document"},
        {"WaittingDlg",
         "Waitting Success Fail Cancel Exit InitEngine ExitEngine Ocr"},
        {"PrintSetting",
         "PrintSetting_Printer PrintSetting_PageSize PrintSetting_PageOrient "
         "PrintSetting_PageOrientH PrintSetting_PageOrientV PrintSetting_LayoutH "
         "PrintSetting_LayoutV PrintSetting_PrintRatio PrintSetting_LayoutH_Left "
         "PrintSetting_LayoutH_Center PrintSetting_LayoutH_Right PrintSetting_LayoutV_Top "
         "PrintSetting_LayoutV_Center PrintSetting_LayoutV_Bottom PrintSetting_PrintSrc "
         "PrintSetting_PrintFitable PrintSetting_PrintFill"},
        {"AddStemple",
         "AddStemple_CloseWindow AddStemple_CheckStempel0 AddStemple_ImportStempel0 "
         "AddStemple_DeleteStempel0 AddStemple_StaticImgSize0 AddStemple_AddOk"},
        {"FeedbackAndSuggestions",
         "option Input_FeedbackAndSuggestionsTip Input_FeedbackAndSuggestions "
         "Contact_InformationTip Contact_Information TextNum_Left TextNum_Right Confirm "
         "Confirm_Success"},
        {"OCR",
         "OCR_Current_language OCR_FileType OCR_FileDir OCR_FileName OCR_SelectDir "
         "OCR_StartOCR"},
};

// Flattens the list above into pairs of section and key, in the order written. Several blanks in a
// row do no harm, since empty parts are skipped. Duplicates are kept, so the count in
// EveryKeyFillsItsOwnMember is that of the words written above.
std::vector<std::pair<QString, QString>> independentKeys() {
    std::vector<std::pair<QString, QString>> all;
    for (const SectionKeys& s : kKeysBySection)
        for (const QString& key : QString::fromLatin1(s.keys).split(u' ', Qt::SkipEmptyParts))
            all.emplace_back(QString::fromLatin1(s.section), key);
    return all;
}

// The built-in defaults; every other text starts empty.
struct DefaultText {
    // A pointer to member, so one row can name a text without an object; it is applied to a
    // concrete object with the .* operator.
    QString CLanguageTexts::*member;
    // UTF-16 so that Chinese texts can stand in the same table as English ones; ends with a zero,
    // as QString::fromUtf16 needs when it is given no length.
    const char16_t* text;
};
// The texts are compared character for character, so their spelling and their leading and trailing
// blanks are part of what is expected. The order of the rows is free, but a member may be listed
// only once: the test compares the number of rows with the number of different members found.
const DefaultText kDefaults[] = {
        {&CLanguageTexts::m_strMainDialog_Startup_Folioscribe, u"Quillet Scan.ver0.3"},
        {&CLanguageTexts::m_strMainDialog_Startup_Video, u"Video display stand"},
        {&CLanguageTexts::m_strMainDialog_StartVideotip, u"Please reduce the resolution below 500W"},
        {&CLanguageTexts::m_strWizard_Num, u"Num"},
        {&CLanguageTexts::m_strWizard_AddNewFolder, u"新建文件夹"},
        {&CLanguageTexts::m_strSetting_LabelCommon, u"Common"},
        {&CLanguageTexts::m_strSetting_LabelFlat, u"Flat"},
        {&CLanguageTexts::m_strSetting_LabelAutoFlat, u"Auto Flat"},
        {&CLanguageTexts::m_strSetting_LabelRemoveFinger, u"Remove Finger"},
        {&CLanguageTexts::m_strSetting_LabelRemoveEdge, u"Remove Edge"},
        {&CLanguageTexts::m_strSetting_DeskValTitle, u"裁边设置"},
        {&CLanguageTexts::m_strExportSetting_Caption, u"Export Setting"},
        {&CLanguageTexts::m_strExportSetting_ImageType, u"ImageType"},
        {&CLanguageTexts::m_strExportSetting_ImageType_SourceCheck, u"Source"},
        {&CLanguageTexts::m_strExportSetting_ImageType_ProcessedCheck, u"Processed"},
        {&CLanguageTexts::m_strExportSetting_Split, u"Split"},
        {&CLanguageTexts::m_strExportSetting_SplitCheck, u"Split processed image"},
        {&CLanguageTexts::m_strExportSetting_ExportType, u"ExportType"},
        {&CLanguageTexts::m_strExportSetting_Image, u"Image"},
        {&CLanguageTexts::m_strExportSetting_ExportDirectory, u"Export Directory"},
        {&CLanguageTexts::m_strExportSetting_Export, u"Export"},
        {&CLanguageTexts::m_strCameraSetting_Camera, u"Camera"},
        {&CLanguageTexts::m_strCameraSetting_Auto, u"Auto"},
        {&CLanguageTexts::m_strCameraSetting_Exposure, u"Exposure"},
        {&CLanguageTexts::m_strCameraSetting_Focus, u"Focus"},
        {&CLanguageTexts::m_strCameraSetting_CapDetailSetting, u"Details"},
        {&CLanguageTexts::m_strCameraSetting_RealtimeVideo, u"Realtime Video"},
        {&CLanguageTexts::m_strCameraSetting_DeskewAndCrop, u"Deskew, Crop"},
        {&CLanguageTexts::m_strCameraSetting_MultiDeskewAndCrop, u"MultiDeskew, Crop"},
        {&CLanguageTexts::m_strTooltip_ShowLeftImage, u"show left image"},
        {&CLanguageTexts::m_strTooltip_Edit_Cancel, u"exit cancel"},
        {&CLanguageTexts::m_strTooltip_RotateManual, u"rotate by manual"},
        {&CLanguageTexts::m_strTooltip_Pen_AI_Fill, u"Inteligent fill"},
        {&CLanguageTexts::m_strTooltip_WaterMark, u"Watermark"},
        {&CLanguageTexts::m_strTooltip_FillHole, u"FillHole"},
        {&CLanguageTexts::m_strTooltip_Pen_Rect, u"rectangle"},
        {&CLanguageTexts::m_strTooltip_Pen_Elllipse, u"ellipse"},
        {&CLanguageTexts::m_strTooltip_Pen_Brush, u"brush"},
        {&CLanguageTexts::m_strTooltip_Pen_ClrPicker, u"color picker"},
        {&CLanguageTexts::m_strTooltip_RotateManual_ToLeft, u"rotate to left"},
        {&CLanguageTexts::m_strTooltip_RotateManual_ToRight, u"rotate to right"},
        {&CLanguageTexts::m_strTooltip_Cancel, u"Cancel and exit"},
        {&CLanguageTexts::m_strTooltip_Save, u"Save"},
        {&CLanguageTexts::m_strTooltip_DoCrop, u"Do crop"},
        {&CLanguageTexts::m_strTooltip_Exit, u"Exit"},
        {&CLanguageTexts::m_strTooltip_Success, u"Success"},
        {&CLanguageTexts::m_strTooltip_Fail, u"Fail"},
        {&CLanguageTexts::m_strTooltip_ChooseDstDir, u"Choose Dest Directory"},
        {&CLanguageTexts::m_strMessageBox_Remove_Caption, u"Remove tooltip"},
        {&CLanguageTexts::m_strMessageBox_Remove_Tooltip, u"are you sure to remove images that selected"},
        {&CLanguageTexts::m_strMessageBox_Flat_Caption, u"Flat tooltip"},
        {&CLanguageTexts::m_strMessageBox_Flat_Tooltip, u"are you sure to flat images that selected"},
        {&CLanguageTexts::m_strMessageBox_MBConfirm, u"OK"},
        {&CLanguageTexts::m_strMessageBox_MBCancel, u"Cancel"},
        {&CLanguageTexts::m_strMessageBox_Click_Tooltip, u"Click OK button to continue, or cancel"},
        {&CLanguageTexts::m_strMessageBox_CameraDetect, u"No camera detected"},
        {&CLanguageTexts::m_strMessageBox_Warning, u"Warning"},
        {&CLanguageTexts::m_strMessageBox_Tooltip, u"Tooltip"},
        {&CLanguageTexts::m_strMessageBox_Error, u"Error"},
        {&CLanguageTexts::m_strMessageBox_NoImageSelected, u"No Image Selected"},
        {&CLanguageTexts::m_strMessageBox_FailToAutoGenCurveDot, u"Fail to auto general curve dot"},
        {&CLanguageTexts::m_strMessageBox_OKOpenDirElseCancel, u"Click ok to open dest directory or cancel"},
        {&CLanguageTexts::m_strMessageBox_OKOpenFileElseCancel, u"Click ok to open dest file or cancel"},
        {&CLanguageTexts::m_strMessageBox_ImageSave, u"Do you want to save?"},
        {&CLanguageTexts::m_strMessageBox_FailToSave, u"Fail to save"},
        {&CLanguageTexts::m_strMessageBox_SaveSuccess, u"save successful"},
        {&CLanguageTexts::m_strMessageBox_InvalidImage, u"Invalid image\nPlease choose a valid image"},
        {&CLanguageTexts::m_strMessageBox_FailToRename, u"Fail To Rename"},
        {&CLanguageTexts::m_strMessageBox_FailToImportDir, u"Fail To Import dir"},
        {&CLanguageTexts::m_strMessageBox_SourceSave_Tooltip, u"Whether to save changes to the source image ? "},
        {&CLanguageTexts::m_strMessageBox_ProcessedSave_Tooltip, u"Whether to save changes to the processed image ? "},
        {&CLanguageTexts::m_strTreeMenu_SetoutputDir, u" 设置输出目录"},
        {&CLanguageTexts::m_strTreeMenu_CreateCategory, u" 创建分类"},
        {&CLanguageTexts::m_strTreeMenu_OpenInIE, u" 在资源管理器中打开"},
        {&CLanguageTexts::m_strTreeMenu_OpenInDir, u"导入文件夹"},
        {&CLanguageTexts::m_strTreeMenu_CreateBook, u" 创建书籍"},
        {&CLanguageTexts::m_strTreeMenu_Rename, u" 重命名"},
        {&CLanguageTexts::m_strTreeMenu_Remove, u" 删除"},
        {&CLanguageTexts::m_strTreeMenu_CreateSubNode, u"创建子节点"},
        {&CLanguageTexts::m_strTreeMenu_ExportNode, u"导出"},
        {&CLanguageTexts::m_strTreeMenu_SinglePage, u"Single Page"},
        {&CLanguageTexts::m_strTreeMenu_DoublePage, u"Double Page"},
        {&CLanguageTexts::m_strTreeMenu_KeepSource, u"Keep Source"},
        {&CLanguageTexts::m_strTreeMenu_OptionSetting, u"选项"},
        {&CLanguageTexts::m_strTreeMenu_OperatorHelp, u"帮助"},
        {&CLanguageTexts::m_strTreeMenu_FeedbackAndSuggestions, u"反馈建议"},
        {&CLanguageTexts::m_strTreeMenu_TavroAbout, u"关于"},
        {&CLanguageTexts::m_strTreeMenu_QuickEntry, u"快速入门"},
        {&CLanguageTexts::m_strTreeMenu_ScanRequirement, u"扫描规范"},
        {&CLanguageTexts::m_strTreeMenu_OperatorDetail, u"详细操作"},
        {&CLanguageTexts::m_strTreeMenu_MoveUp, u"上移"},
        {&CLanguageTexts::m_strTreeMenu_MoveDown, u"下移"},
        {&CLanguageTexts::m_strTreeMenu_OpenFileDir, u"打开文件位置"},
        {&CLanguageTexts::m_strTreeMenu_ExportImage, u"导出"},
        {&CLanguageTexts::m_strTreeMenu_ImportImage, u"导入"},
        {&CLanguageTexts::m_strTreeMenu_ExportOcr, u"OCR识别"},
        {&CLanguageTexts::m_strScanOperator_RotateVideo, u"旋转视频"},
        {&CLanguageTexts::m_strScanOperator_CropVideo, u"裁剪视频"},
        {&CLanguageTexts::m_strScanOperator_VideoSetting, u"进入录像设置"},
        {&CLanguageTexts::m_strScanOperator_StartVideo, u"开始录像"},
        {&CLanguageTexts::m_strScanOperator_StopVideo, u"停止录像"},
        {&CLanguageTexts::m_strScanOperator_Scan, u"拍照"},
        {&CLanguageTexts::m_strScanOperator_FlatDelBKPreview, u"展平后图像去背景预览"},
        {&CLanguageTexts::m_strScanOperator_DoublePage, u"双页"},
        {&CLanguageTexts::m_strScanOperator_SinglePage, u"单页"},
        {&CLanguageTexts::m_strScanOperator_ScanType, u"扫描方式"},
        {&CLanguageTexts::m_strScanOperator_ScanType_ForLoad, u"导入方式"},
        {&CLanguageTexts::m_strScanOperator_ScanMode, u"扫描模式"},
        {&CLanguageTexts::m_strScanOperator_ElseSetting, u"其它"},
        {&CLanguageTexts::m_strScanOperator_Seal, u"印章加强"},
        {&CLanguageTexts::m_strScanOperator_ReFocus, u"重新对焦"},
        {&CLanguageTexts::m_strWaittingDlg_Waitting, u"请等待..."},
        {&CLanguageTexts::m_strWaittingDlg_Success, u"成功"},
        {&CLanguageTexts::m_strWaittingDlg_Fail, u"失败"},
        {&CLanguageTexts::m_strWaittingDlg_Cancel, u"取消"},
        {&CLanguageTexts::m_strWaittingDlg_Exit, u"退出..."},
        {&CLanguageTexts::m_strWaittingDlg_InitEngine, u"初始化引擎..."},
        {&CLanguageTexts::m_strWaittingDlg_ExitEngine, u"Exit Enging..."},
        {&CLanguageTexts::m_strWaittingDlg_Ocr, u"开始识别"},
};

// Returns void because ASSERT_TRUE can only be used in a function without a result. A failure
// leaves this helper but not the calling test, which is marked as failed and runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(fs::test::writeAll(path, bytes)) << path.toStdString();
}

// Puts an XML declaration before the body and writes no byte order mark, so the encoding is stated
// by the declaration alone. The bodies given by the tests must not bring their own declaration.
QByteArray utf8File(const QString& body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body.toUtf8();
}

// Texts of every member by name, for comparing whole objects.
std::map<std::string, QString> snapshot(const CLanguageTexts& t) {
    // Keyed by name, since pointers to members can be compared for equality but have no order a
    // map could use. The names also make a difference between two maps readable in the failure
    // message.
    std::map<std::string, QString> m;
    // Only members with a row in the table are seen here. Two rows with the same member name would
    // share one entry; EveryKeyFillsItsOwnMember checks that all names differ.
    for (const auto& row : languageTextTable())
        m[row.member] = t.*row.text;
    return m;
}

// GoogleTest builds a new fixture for each test, so each one gets an empty folder of its own. The
// tests that need no files use other suite names, because TEST and TEST_F cannot be mixed in one
// suite.
class LanguageTexts : public ::testing::Test {
protected:
    // Deleted with all its content when the fixture goes, so the tests need no cleaning up.
    QTemporaryDir dir;
    // Only joins the names; nothing is created, which lets a test ask for a path where nothing
    // exists.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Writes the body as a UTF-8 document and returns its full path, ready for Load. Folders
    // within the name must exist already, since opening a file for writing does not create them.
    // An existing file of that name is replaced.
    QString file(const QString& name, const QString& body) {
        const QString p = path(name);
        writeFile(p, utf8File(body));
        return p;
    }
};

// Checks the defaults in both directions: each listed member has its listed text, and each member
// in the table that is not listed is empty. A default that is added, changed or dropped in the
// class therefore needs the same change in kDefaults.
TEST(LanguageTextsDefaults, BuiltInDefaultsAndEmptyTexts) {
    const CLanguageTexts t;
    std::set<std::string> withDefault;
    for (const DefaultText& d : kDefaults) {
        EXPECT_EQ(t.*d.member, QString::fromUtf16(d.text));
        // Looks for the row with the same pointer to member to get the name. A member without a
        // row adds nothing to the set, which the count below then shows.
        for (const auto& row : languageTextTable())
            if (row.text == d.member)
                withDefault.insert(row.member);
    }
    // The set is smaller than the list if a member is listed twice or has no row in the table.
    // Without this check such a mistake in kDefaults would pass unseen.
    EXPECT_EQ(withDefault.size(), std::size(kDefaults));
    // The other direction: a member with a default that kDefaults does not know fails here under
    // its own name.
    for (const auto& row : languageTextTable()) {
        if (!withDefault.count(row.member)) {
            EXPECT_TRUE((t.*row.text).isEmpty()) << row.member;
        }
    }
    // The texts that are easy to get wrong: a real line feed, leading blanks, the buttons.
    EXPECT_EQ(t.m_strMessageBox_InvalidImage,
              QString("Invalid image") + QChar(10) + "Please choose a valid image");
    // The blank before the first character belongs to the text. ShippedLanguageFile checks that
    // the language files keep it too.
    EXPECT_EQ(t.m_strTreeMenu_SetoutputDir, QString::fromUtf16(u" 设置输出目录"));
    EXPECT_EQ(t.m_strTreeMenu_Remove, QString::fromUtf16(u" 删除"));
    EXPECT_EQ(t.m_strTreeMenu_OpenInDir, QString::fromUtf16(u"导入文件夹"));
    EXPECT_EQ(t.m_strMessageBox_MBConfirm, "OK");
    EXPECT_EQ(t.m_strMessageBox_MBCancel, "Cancel");
    EXPECT_EQ(t.m_strMessageBox_SourceSave_Tooltip,
              "Whether to save changes to the source image ? ");
    EXPECT_TRUE(t.m_strMainDialog_Caption.isEmpty());
}

// Gives each key a text that is its own member's name and loads them all at once. A row that pairs
// a key with the wrong member then fails and shows the name of the key it really took, which a
// constant text for all keys could not do.
TEST_F(LanguageTexts, EveryKeyFillsItsOwnMember) {
    const auto keys = independentKeys();
    // Guards the hand-written list itself: a missing blank between two literals would lower the
    // number by one. When a key is added or removed, this number and the one for the different
    // member names below both change. It is an ASSERT because the rest of the test means little
    // with a damaged list.
    ASSERT_EQ(keys.size(), 443u);
    QString body = "<Language>\r\n";
    QSet<QString> listed;
    for (const auto& [section, key] : keys) {
        // The naming rule of the members, worked out here without the table: Wizard and Caption
        // give m_strWizard_Caption.
        const QString member = "m_str" + section + "_" + key;
        // Each key gets a section element of its own, so MainDialog, for instance, appears once
        // for each of its keys. The test thus also relies on Load reading all elements of a
        // repeated section, not just the first.
        body += "<" + section + "><" + key + ">" + member + "</" + key + "></" + section + ">\r\n";
        listed.insert(member);
    }
    body += "</Language>\r\n";
    CLanguageTexts t;
    t.Load(file("names.xml", body));

    // Equal sizes, together with the lookup of each row in the listed names and the count of
    // different row names, make the match complete: neither side can have a key that the other
    // lacks.
    EXPECT_EQ(languageTextTable().size(), keys.size());
    QSet<QString> rows;
    for (const auto& row : languageTextTable()) {
        const QString member = QString::fromLatin1(row.member);
        EXPECT_EQ(t.*row.text, member);
        EXPECT_TRUE(listed.contains(member)) << row.member;
        // A set drops repeated names, so two rows for one member would bring its size below 443.
        rows.insert(member);
    }
    EXPECT_EQ(rows.size(), 443);
    // A few by their names in code.
    EXPECT_EQ(t.m_strMainDialog_Caption, "m_strMainDialog_Caption");
    // Caption stands in several sections, so this line and the one before show that the section
    // takes part in choosing the member.
    EXPECT_EQ(t.m_strWizard_Caption, "m_strWizard_Caption");
    EXPECT_EQ(t.m_strTooltip_StartScan_AppendFile, "m_strTooltip_StartScan_AppendFile");
    EXPECT_EQ(t.m_strTreeMenu_TavroAbout, "m_strTreeMenu_TavroAbout");
    EXPECT_EQ(t.m_strOCR_OCR_StartOCR, "m_strOCR_OCR_StartOCR");

    // Turned into QString so that a mismatch prints as text and the characters are compared, not
    // the addresses.
    std::vector<QString> sections;
    for (const char* s : fs::languageSections())
        sections.push_back(QString::fromLatin1(s));
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists and
    // would run past the end of the shorter one.
    ASSERT_EQ(sections.size(), std::size(kKeysBySection));
    for (size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(sections[i], QString::fromLatin1(kKeysBySection[i].section));
}

// The load rules, one case per row: the files given are loaded in order into one object that
// starts with its defaults; the listed members must then hold the listed texts and every other
// member its default.
struct TextsLoadCase {
    // Put into the failure message through SCOPED_TRACE, so it should say which rule the case
    // shows.
    const char* name;
    std::vector<QString> bodies;  // each written as a UTF-8 file and loaded in turn
    // Only members that have a row in the table can be listed with effect, since the expected text
    // is entered under the name found there. An empty list means that loading must change nothing.
    std::vector<std::pair<QString CLanguageTexts::*, QString>> expected;
};

// Shows when a blank is put between the two parts: "Save" and "Image" need one. None is added if
// either side of the join is a Chinese character, if the first part already ends in a blank, or if
// one part is empty.
TEST(LanguageTextsJoin, TwoTextsMakeOnePhraseInTheirOwnScript) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
        const char16_t* phrase;
    };
    // The mixed rows matter most for the rule: in the fourth only the first part is Chinese, in
    // the fifth only the second, and both are joined without a blank.
    const Case cases[] = {
        {u"Save", u"Image", u"Save Image"},
        {u"保存", u"图像", u"保存图像"},
        {u"儲存", u"影像", u"儲存影像"},
        {u"保存", u"PDF", u"保存PDF"},
        {u"Save", u"图像", u"Save图像"},
        {u"Save ", u"Image", u"Save Image"},
        {u"Save", u"", u"Save"},
        {u"", u"Image", u"Image"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::joinPhrase(QString::fromUtf16(c.first), QString::fromUtf16(c.second)),
                  QString::fromUtf16(c.phrase))
            << QString::fromUtf16(c.phrase).toStdString();
}

// Compares the whole object after loading, not just the listed members, so a text that is changed
// by mistake anywhere in the table also fails the case.
TEST_F(LanguageTexts, LoadRules) {
    using T = CLanguageTexts;
    // Fills three texts in two sections. The second file of the case that uses it sets Warning
    // alone, so Error and the Caption of MainDialog show whether a later load wipes what it does
    // not mention.
    const QString full = "<L><MessageBox><Warning>Careful</Warning><Error>Oops</Error></MessageBox>"
                         "<MainDialog><Caption>Main</Caption></MainDialog></L>";
    // Where a case expects a change, the new text differs from the default. MBConfirm starts as
    // "OK", so an empty element must really clear it. In the broken file the unended Error becomes
    // empty instead of keeping its default "Error", while Warning before it is read as usual. The
    // text with \\n in the source holds a backslash and an n, and Load must leave them as two
    // characters.
    const std::vector<TextsLoadCase> cases = {
        {"one key changes one text",
         {"<L><MessageBox><Warning>W</Warning></MessageBox></L>"},
         {{&T::m_strMessageBox_Warning, "W"}}},
        {"a later file keeps the texts it lacks",
         {full, "<L><MessageBox><Warning>Second</Warning></MessageBox></L>"},
         {{&T::m_strMessageBox_Warning, "Second"},
          {&T::m_strMessageBox_Error, "Oops"},
          {&T::m_strMainDialog_Caption, "Main"}}},
        {"the root's name does not matter",
         {"<Anything a='1'><MessageBox><Warning>W</Warning></MessageBox></Anything>"},
         {{&T::m_strMessageBox_Warning, "W"}}},
        {"section names are compared with case",
         {"<L><messagebox><Warning>W</Warning></messagebox><MESSAGEBOX><Error>E</Error>"
          "</MESSAGEBOX></L>"},
         {}},
        {"key names are compared with case",
         {"<L><MessageBox><warning>W</warning></MessageBox></L>"},
         {}},
        {"a key belongs to its own section only",
         {"<L><Wizard><Caption>Wizard title</Caption><Warning>W</Warning></Wizard></L>"},
         {{&T::m_strWizard_Caption, "Wizard title"}}},
        {"sections and keys twice: the last one wins",
         {"<L><MessageBox><Warning>1</Warning><Error>E1</Error><Warning>2</Warning></MessageBox>"
          "<MessageBox><Error>E2</Error></MessageBox></L>"},
         {{&T::m_strMessageBox_Warning, "2"}, {&T::m_strMessageBox_Error, "E2"}}},
        {"an empty key empties its text",
         {"<L><MessageBox><MBConfirm></MBConfirm><MBCancel/></MessageBox></L>"},
         {{&T::m_strMessageBox_MBConfirm, ""}, {&T::m_strMessageBox_MBCancel, ""}}},
        {"texts are kept exactly",
         {"<L><MessageBox><Warning>  two\\nlines &amp; &lt;more&gt; </Warning>"
          "<Error>a\r\nb</Error></MessageBox></L>"},
         {{&T::m_strMessageBox_Warning, "  two\\nlines & <more> "},
          {&T::m_strMessageBox_Error, "a\r\nb"}}},
        {"a key with child elements gives what the document gives",
         {"<L><MessageBox><Warning><Error>inner</Error></Warning></MessageBox></L>"},
         {{&T::m_strMessageBox_Warning, ""}}},
        {"attributes and deeper elements are never read",
         {"<L Warning='x'><MessageBox Warning='y'><Tooltip Error='z'>T</Tooltip></MessageBox>"
          "<Other><MessageBox><Warning>deep</Warning></MessageBox></Other></L>"},
         {{&T::m_strMessageBox_Tooltip, "T"}}},
        {"option in OCR is passed over",
         {"<L><OCR><option>O</option><OCR_StartOCR>Go</OCR_StartOCR></OCR></L>"},
         {{&T::m_strOCR_OCR_StartOCR, "Go"}}},
        {"a file that is not well-formed gives what could be made out",
         {"<L><MessageBox><Warning>W</Warning><Error>E</MessageBox><Tooltip>T</Tooltip></L>"},
         {{&T::m_strMessageBox_Warning, "W"}, {&T::m_strMessageBox_Error, ""}}},
    };
    // The bodies of one case go into one object, while each case begins with a new one, so cases
    // do not influence each other and may be reordered.
    for (const TextsLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLanguageTexts t;
        // Taken before the first load, so it holds the defaults; the listed texts are then written
        // over it. The list of a case can therefore stay short.
        auto expected = snapshot(t);
        // Numbers the files within a case: two bodies become case0.xml and case1.xml. The next
        // case starts at 0 again and overwrites them.
        int i = 0;
        for (const QString& body : c.bodies)
            t.Load(file(QString("case%1.xml").arg(i++), body));
        // Finds the name belonging to the pointer to member, because the snapshot is keyed by
        // name.
        for (const auto& [member, text] : c.expected)
            for (const auto& row : languageTextTable())
                if (row.text == member)
                    expected[row.member] = text;
        // Comparing maps covers each member in the table at once, and a failure names the
        // differing ones.
        EXPECT_EQ(snapshot(t), expected);
    }
}

// Covers three ways of finding no document: a missing file, an empty path and a folder. In each
// case the object must keep the texts it has, which need not be the defaults.
TEST_F(LanguageTexts, NothingAtThePathChangesNothing) {
    CLanguageTexts t;
    t.m_strMessageBox_Warning = "kept";
    // Taken after Warning was set to "kept", which differs from its default "Warning". Both a
    // reset to the defaults and a clearing of the texts would thus be noticed.
    const auto before = snapshot(t);
    t.Load(path("Missing.xml"));
    t.Load(QString());
    EXPECT_EQ(snapshot(t), before);
    // A folder at the path is found but holds no document.
    QDir(dir.path()).mkdir("Folder.xml");
    // Opening by name alone is not enough here, since the path does exist; Load has to cope with
    // something that cannot be read as a file.
    t.Load(path("Folder.xml"));
    EXPECT_EQ(snapshot(t), before);
}

// The file lies under resource/Language/English.xml and is asked for as
// Resource/Language/english.xml, so a folder and the file name both differ in case. On a file
// system that ignores case the system itself finds it; on one that does not, Load has to do the
// matching.
TEST_F(LanguageTexts, FileNameAndFoldersMatchWithoutCase) {
    // Must come before the file is written, because writing it does not create its folders.
    QDir(dir.path()).mkpath("resource/Language");
    file("resource/Language/English.xml", "<L><MessageBox><Warning>W</Warning></MessageBox></L>");
    CLanguageTexts t;
    t.Load(path("Resource/Language/english.xml"));
    EXPECT_EQ(t.m_strMessageBox_Warning, "W");
}

// Loads the same document in four encodings and expects the same text each time. The Chinese word
// makes a wrongly chosen encoding visible, which plain ASCII text would not do in UTF-8 or
// GB18030.
TEST_F(LanguageTexts, EncodingsTheDocumentClassReads) {
    const QString body = QString::fromUtf16(u"<L><MessageBox><Warning>警告</Warning></MessageBox></L>");
    struct Enc {
        const char* name;
        QByteArray bytes;
    };
    // Makes a new encoder for each call, because an encoder keeps state and writes the byte order
    // mark only at the beginning. The documents made here have no XML declaration, so the mark is
    // the only statement of their encoding.
    auto encode = [&](QStringConverter::Encoding e, const QString& text) {
        QStringEncoder enc(e, QStringConverter::Flag::WriteBom);
        return QByteArray(enc(text));
    };
    // Chosen by name, as GB18030 is not among the encodings built into QStringConverter; whether
    // it is available depends on how Qt was built. If it is not, the encoder is invalid and the
    // bytes below stay empty.
    QStringEncoder gb("GB18030");
    const std::vector<Enc> encodings = {
        {"UTF-8 with BOM", encode(QStringConverter::Utf8, body)},
        {"UTF-16LE with BOM", encode(QStringConverter::Utf16LE, body)},
        {"UTF-16BE with BOM", encode(QStringConverter::Utf16BE, body)},
        {"GB18030 declared",
         gb.isValid() ? QByteArray(gb("<?xml version=\"1.0\" encoding=\"GB18030\"?>\r\n" + body))
                      : QByteArray()},
    };
    for (const Enc& e : encodings) {
        SCOPED_TRACE(e.name);
        // An encoding that Qt cannot produce fails the test here and is not passed over silently.
        // It also ends the loop, so the entries after it would not be tried.
        ASSERT_FALSE(e.bytes.isEmpty());
        // All encodings use the same path. Each write truncates the file first, so nothing of a
        // longer earlier version remains behind the new bytes.
        writeFile(path("enc.xml"), e.bytes);
        CLanguageTexts t;
        t.Load(path("enc.xml"));
        EXPECT_EQ(t.m_strMessageBox_Warning, QString::fromUtf16(u"警告"));
    }
}

// The language files shipped in resource/Language.
class ShippedLanguageFile : public ::testing::TestWithParam<const char16_t*> {};

// English texts that say in better words what the English built-in defaults say.
const std::set<std::string> kReworded = {
        "m_strMainDialog_StartVideotip",
        "m_strSetting_LabelFlat",
        "m_strSetting_LabelAutoFlat",
        "m_strSetting_LabelRemoveFinger",
        "m_strSetting_LabelRemoveEdge",
        "m_strExportSetting_Caption",
        "m_strExportSetting_ImageType",
        "m_strExportSetting_ExportType",
        "m_strExportSetting_ExportDirectory",
        "m_strCameraSetting_MultiDeskewAndCrop",
        "m_strTooltip_ShowLeftImage",
        "m_strTooltip_Edit_Cancel",
        "m_strTooltip_RotateManual",
        "m_strTooltip_Pen_AI_Fill",
        "m_strTooltip_FillHole",
        "m_strTooltip_Pen_Rect",
        "m_strTooltip_Pen_Elllipse",
        "m_strTooltip_Pen_Brush",
        "m_strTooltip_Pen_ClrPicker",
        "m_strTooltip_RotateManual_ToLeft",
        "m_strTooltip_RotateManual_ToRight",
        "m_strTooltip_DoCrop",
        "m_strTooltip_Fail",
        "m_strTooltip_ChooseDstDir",
        "m_strMessageBox_Remove_Caption",
        "m_strMessageBox_Remove_Tooltip",
        "m_strMessageBox_Flat_Caption",
        "m_strMessageBox_Flat_Tooltip",
        "m_strMessageBox_Click_Tooltip",
        "m_strMessageBox_Tooltip",
        "m_strMessageBox_NoImageSelected",
        "m_strMessageBox_FailToAutoGenCurveDot",
        "m_strMessageBox_OKOpenDirElseCancel",
        "m_strMessageBox_OKOpenFileElseCancel",
        "m_strMessageBox_FailToSave",
        "m_strMessageBox_SaveSuccess",
        "m_strMessageBox_FailToRename",
        "m_strMessageBox_FailToImportDir",
        "m_strMessageBox_SourceSave_Tooltip",
        "m_strMessageBox_ProcessedSave_Tooltip",
        "m_strWaittingDlg_ExitEngine",
};

// Runs once for each shipped language. It first checks the file's structure by walking through the
// document, then that Load gives the same texts, and last how those texts relate to the built-in
// defaults.
TEST_P(ShippedLanguageFile, CompleteWellFormedAndConsistent) {
    const QString name = QString::fromUtf16(GetParam());
    const QString p = QDir(fs::test::resourceDir()).filePath("Language/" + name + ".xml");
    // Ends the test early with the path in the message, so a wrong resource folder is not mistaken
    // for a damaged language file.
    ASSERT_TRUE(QFileInfo::exists(p)) << p.toStdString();

    const QByteArray bytes = fs::test::readAll(p);
    // Because the declaration must be the very first bytes, this also excludes a byte order mark
    // at the start of a shipped file.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(p)) << "not well-formed";
    // Every section and key once, nothing unknown, nothing below the keys.
    std::map<std::string, int> seen;
    // Keyed by section and key, as in "Wizard/Caption", since the key alone is not unique. If a
    // key stands twice, the later text replaces the earlier one, as it does in Load.
    std::map<std::string, QString> texts;
    std::set<std::string> known;
    // All pairs the program can read. The walk reports elements outside this set, and the loop
    // after it reports members of the set that the file lacks.
    for (const auto& row : languageTextTable())
        known.insert(std::string(row.section) + "/" + row.key);
    // The walk starts at the beginning: the first FindElem goes to the root, whose name is not
    // checked, and IntoElem makes the following calls find the sections below it.
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElem());
    doc.IntoElem();
    // Each FindElem moves on to the next element of the current level and ends the loop when there
    // is none. Each IntoElem must be paired with an OutOfElem; otherwise the next search would go
    // on at the wrong level and skip the remaining keys or sections.
    while (doc.FindElem()) {
        const QString section = doc.GetTagName();
        doc.IntoElem();
        while (doc.FindElem()) {
            const std::string id = (section + "/" + doc.GetTagName()).toStdString();
            EXPECT_TRUE(known.count(id)) << "unknown key " << id;
            ++seen[id];
            texts[id] = doc.GetData();
            // Steps into the key and looks for a child. Keys may hold only text, and the LoadRules
            // case with a nested element shows that such a key would load as empty. The OutOfElem
            // that follows returns to the key, so the search goes on with its next neighbour.
            EXPECT_FALSE(doc.IntoElem() && doc.FindElem()) << "element below " << id;
            doc.OutOfElem();
        }
        doc.OutOfElem();
    }
    for (const std::string& id : known) {
        // Looking up an absent id creates a count of 0, so a missing key fails with 0 and a
        // repeated one with 2 or more.
        EXPECT_EQ(seen[id], 1) << id;
        // A missing key also fails here, as its text is created empty by the lookup.
        EXPECT_FALSE(texts[id].isEmpty()) << "empty text " << id;
        // Neither a line feed nor a carriage return may stand in a text. A break is written as a
        // backslash followed by n, which Load hands on unchanged as two characters.
        EXPECT_FALSE(texts[id].contains(QChar(10)) || texts[id].contains(QChar(13)))
            << "a line break must be written as \\n: " << id;
    }

    // Loaded over the defaults, the file sets every text.
    CLanguageTexts t;
    // The object starts with the defaults, so a text that Load fails to set would keep its default
    // and differ from the text the walk has found, unless the two happen to be equal.
    t.Load(p);
    for (const auto& row : languageTextTable())
        EXPECT_EQ(t.*row.text, texts[std::string(row.section) + "/" + row.key]) << row.member;

    // The built-in defaults: the Chinese ones are the 中文 texts, the English ones the English
    // texts unless reworded. The leading blanks of the menu entries stay in every language.
    for (const auto& row : languageTextTable()) {
        // Taken from the table and not from kDefaults, so it is UTF-8 here. Members without a
        // default have nothing to be compared with and are left out.
        const QString def = QString::fromUtf8(row.defaultText);
        if (def.isEmpty())
            continue;
        // The block of common Chinese characters in Unicode begins at 4E00, far above Latin
        // letters and digits. One such character is enough: "OCR识别" counts as Chinese in spite of
        // its first three letters.
        const bool chinese = std::any_of(def.begin(), def.end(),
                                         [](QChar c) { return c.unicode() >= 0x4E00; });
        const QString text = t.*row.text;
        // Checked for all languages, also where the text itself is translated: " 删除" begins with a
        // blank, so the English entry for Remove has to begin with one as well.
        if (def.startsWith(u' ')) {
            EXPECT_TRUE(text.startsWith(u' ')) << row.member;
        }
        // Only the simplified Chinese file has to repeat the Chinese defaults exactly. For the
        // traditional one, neither this comparison nor the English one applies.
        if (name == QString::fromUtf16(u"中文") && chinese) {
            EXPECT_EQ(text, def) << row.member;
        }
        // A default with Chinese characters is skipped, since the English file must translate it.
        // An English text that departs from its default on purpose has to be entered in kReworded,
        // or it fails here.
        if (name == "English" && !chinese && !kReworded.count(row.member)) {
            // The default of InvalidImage holds a real line feed, while the file holds a backslash
            // and an n, so the pair is turned into a line feed before comparing. The replacement
            // works on a copy because replace changes the string in place and text is const.
            EXPECT_EQ(QString(text).replace("\\n", "\n"), def) << row.member;
        }
    }
}

// The values are the names of the language files without their extension. Adding a language means
// adding its name here and giving it a test name in the function below.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguageFile,
                         ::testing::Values(u"English", u"中文", u"繁体"),
                         [](const auto& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // test names and wants each one to be different, so the Chinese file
                             // names are replaced. Any value other than the first two becomes
                             // "Traditional"; a fourth language therefore needs a branch of its
                             // own, or two tests would share a name.
                             const QString n = QString::fromUtf16(info.param);
                             return n == "English" ? std::string("English")
                                    : n == QString::fromUtf16(u"中文") ? std::string("Simplified")
                                                                        : std::string("Traditional");
                         });

}  // namespace
