/*
 * Holds no objects or functions, just two lists in the form of macros that take another macro's
 * name and apply it to each entry. Including code defines a macro with the right parameters, hands
 * it to the list and gets one expansion per entry, so declarations, defaults and loading code can
 * all come from the same rows and stay in step. The lists put no separator between expansions, so
 * the macro passed in has to supply its own semicolon or comma. The two lists are tied by name:
 * each section used in a row of the text table also stands in the section list.
 */
#pragma once
// The one table of the user-interface texts: section, key and built-in default of each text (the
// 437 first, then those added later), in the order in which the members of CLanguageTexts are
// declared. A row
// FS_TEXT(Section, Key, "default") gives the member m_str<Section>_<Key>, filled from the element
// <Key> inside the element <Section> of a language file. An empty default leaves the text empty.
//
// The section names, in the order in which a loader compares them, are in FS_TEXT_SECTIONS.

#define FS_TEXT_SECTIONS(FS_SECTION)                                                              \
    FS_SECTION(MainDialog)                                                                        \
    FS_SECTION(Wizard)                                                                            \
    FS_SECTION(Setting)                                                                           \
    FS_SECTION(ExportSetting)                                                                     \
    FS_SECTION(CameraSetting)                                                                     \
    FS_SECTION(Tooltip)                                                                           \
    FS_SECTION(MessageBox)                                                                        \
    FS_SECTION(TreeMenu)                                                                          \
    FS_SECTION(ScanOperator)                                                                      \
    FS_SECTION(WaittingDlg)                                                                       \
    FS_SECTION(PrintSetting)                                                                      \
    FS_SECTION(AddStemple)                                                                        \
    FS_SECTION(FeedbackAndSuggestions)                                                            \
    FS_SECTION(OCR)

// A section's rows are not all adjacent: MainDialog, Tooltip, Setting and MessageBox return
// further down, so code must not take a change of section as its end. A key may recur across
// sections, as Caption does, but a repeated section and key pair would name one member twice.
// FS_TEXT(Tooltip, Tooltip_StopVideo, "") gives m_strTooltip_Tooltip_StopVideo. Apply # and ##
// directly to the parameters: with windows.h included, MessageBox is itself a macro and would
// expand when passed through another macro layer. Every row but the last needs its trailing
// backslash, and a // comment inside would swallow the rows after it.
#define FS_TEXT_TABLE(FS_TEXT) \
    FS_TEXT(MainDialog, Caption, "") \
    FS_TEXT(MainDialog, RootName, "") \
    FS_TEXT(MainDialog, Chapter, "") \
    FS_TEXT(MainDialog, AuxiliaryProcess, "") \
    FS_TEXT(MainDialog, ManualAdjust, "") \
    FS_TEXT(MainDialog, ProcessAfterFlat, "") \
    FS_TEXT(MainDialog, AutoFlat, "") \
    FS_TEXT(MainDialog, CompanyName, "") \
    FS_TEXT(MainDialog, Version, "") \
    FS_TEXT(MainDialog, CopyRight, "") \
    FS_TEXT(MainDialog, Startup_Folioscribe, "Quillet Scan.ver0.3") \
    FS_TEXT(MainDialog, Startup_Video, "Video display stand") \
    FS_TEXT(MainDialog, Startup_11Print, "") \
    FS_TEXT(Tooltip, StartScan, "") \
    FS_TEXT(Tooltip, MainMenu, "") \
    FS_TEXT(Tooltip, StartScan_ImageMerge, "") \
    FS_TEXT(Tooltip, StartScan_ImageMerge_AppendFile, "") \
    FS_TEXT(Tooltip, StartScan_AppendFile, "") \
    FS_TEXT(Tooltip, MainMenu_AppendFile, "") \
    FS_TEXT(Tooltip, IKnow, "") \
    FS_TEXT(Tooltip, ShowLeftImage, "show left image") \
    FS_TEXT(Tooltip, ShowRightImage, "") \
    FS_TEXT(Tooltip, HideLeftImage, "") \
    FS_TEXT(Tooltip, HideRightImage, "") \
    FS_TEXT(Tooltip, Option, "") \
    FS_TEXT(Tooltip, MinDlg, "") \
    FS_TEXT(Tooltip, MaxDlg, "") \
    FS_TEXT(Tooltip, CloseDlg, "") \
    FS_TEXT(Tooltip, FAQDlg, "") \
    FS_TEXT(Tooltip, USEHELPDlg, "") \
    FS_TEXT(Tooltip, LoadFiles, "") \
    FS_TEXT(Tooltip, LoadFilesSetting, "") \
    FS_TEXT(Tooltip, LoadDir, "") \
    FS_TEXT(Tooltip, Edit, "") \
    FS_TEXT(Tooltip, Edit_Cancel, "exit cancel") \
    FS_TEXT(Tooltip, ChooseAll, "") \
    FS_TEXT(Tooltip, ChooseNone, "") \
    FS_TEXT(Tooltip, RemoveSel, "") \
    FS_TEXT(Tooltip, FlatSel, "") \
    FS_TEXT(Tooltip, Export, "") \
    FS_TEXT(Tooltip, ExportPart, "") \
    FS_TEXT(Tooltip, ExportAll, "") \
    FS_TEXT(Tooltip, ShowTreeDlg, "") \
    FS_TEXT(Tooltip, HideTreeDlg, "") \
    FS_TEXT(Tooltip, Crop, "") \
    FS_TEXT(Tooltip, Pen, "") \
    FS_TEXT(Tooltip, Curve, "") \
    FS_TEXT(Tooltip, Source, "") \
    FS_TEXT(Tooltip, FitShow, "") \
    FS_TEXT(Tooltip, SourceSizeShow, "") \
    FS_TEXT(Tooltip, ZoomIn, "") \
    FS_TEXT(Tooltip, ZoomOut, "") \
    FS_TEXT(Tooltip, PreImage, "") \
    FS_TEXT(Tooltip, NextImage, "") \
    FS_TEXT(Tooltip, RotateRight90, "") \
    FS_TEXT(Tooltip, RotateLeft90, "") \
    FS_TEXT(Tooltip, DeleteImage, "") \
    FS_TEXT(Tooltip, SaveAs, "") \
    FS_TEXT(Tooltip, Redo, "") \
    FS_TEXT(Tooltip, Undo, "") \
    FS_TEXT(Tooltip, RotateManual, "rotate by manual") \
    FS_TEXT(Tooltip, Curve_AddDot, "") \
    FS_TEXT(Tooltip, Curve_DelDot, "") \
    FS_TEXT(Tooltip, Curve_FlatManual, "") \
    FS_TEXT(Tooltip, Curve_DelAllDot, "") \
    FS_TEXT(Tooltip, Curve_MoveDot, "") \
    FS_TEXT(Tooltip, Curve_AutoFlat, "") \
    FS_TEXT(Tooltip, Curve_BackToFolivue, "") \
    FS_TEXT(Tooltip, Pen_AI_Fill, "Inteligent fill") \
    FS_TEXT(Tooltip, WaterMark, "Watermark") \
    FS_TEXT(Tooltip, FillHole, "FillHole") \
    FS_TEXT(Tooltip, Pen_Rect, "rectangle") \
    FS_TEXT(Tooltip, Pen_Elllipse, "ellipse") \
    FS_TEXT(Tooltip, Pen_Brush, "brush") \
    FS_TEXT(Tooltip, Pen_ClrPicker, "color picker") \
    FS_TEXT(Tooltip, RotateManual_ToLeft, "rotate to left") \
    FS_TEXT(Tooltip, RotateManual_ToRight, "rotate to right") \
    FS_TEXT(Tooltip, EntryScanMode, "") \
    FS_TEXT(Tooltip, EntryBrownMode, "") \
    FS_TEXT(Tooltip, ScanOperator_Append, "") \
    FS_TEXT(Tooltip, ScanOperator_InsertFront, "") \
    FS_TEXT(Tooltip, ScanOperator_Replace, "") \
    FS_TEXT(Tooltip, ScanOperator_InsertAfter, "") \
    FS_TEXT(Tooltip, ScanOperator_SwitchToBrown, "") \
    FS_TEXT(Tooltip, SearchCamera, "") \
    FS_TEXT(Tooltip, Cancel, "Cancel and exit") \
    FS_TEXT(Tooltip, Save, "Save") \
    FS_TEXT(Tooltip, Image, "") \
    FS_TEXT(Tooltip, DoCrop, "Do crop") \
    FS_TEXT(Tooltip, Exit, "Exit") \
    FS_TEXT(Tooltip, Success, "Success") \
    FS_TEXT(Tooltip, Fail, "Fail") \
    FS_TEXT(Tooltip, ChooseDstDir, "Choose Dest Directory") \
    FS_TEXT(Tooltip, ManualAdjust, "") \
    FS_TEXT(Tooltip, AdjustAfterFlat, "") \
    FS_TEXT(Tooltip, AutoFlat, "") \
    FS_TEXT(Tooltip, SinglePage, "") \
    FS_TEXT(Tooltip, DoublePage, "") \
    FS_TEXT(Tooltip, ListView, "") \
    FS_TEXT(Tooltip, ThumbnailView, "") \
    FS_TEXT(Tooltip, StartScanEx, "") \
    FS_TEXT(Tooltip, EntryAssistProcessMode, "") \
    FS_TEXT(Tooltip, Print, "") \
    FS_TEXT(Tooltip, OCR, "") \
    FS_TEXT(Tooltip, ImageProcess, "") \
    FS_TEXT(Tooltip, ShiXiaoXiuZheng, "") \
    FS_TEXT(Tooltip, MoveToTop, "") \
    FS_TEXT(Tooltip, MoveUp, "") \
    FS_TEXT(Tooltip, MoveDown, "") \
    FS_TEXT(Tooltip, MoveToBottom, "") \
    FS_TEXT(Tooltip, OrderAdjust, "") \
    FS_TEXT(Tooltip, Tooltip_StopVideo, "") \
    FS_TEXT(Wizard, Caption, "") \
    FS_TEXT(Wizard, Caption_SetOutputDir, "") \
    FS_TEXT(Wizard, LabelCategoryName, "") \
    FS_TEXT(Wizard, LabelBookName, "") \
    FS_TEXT(Wizard, DefaultCategoryName, "") \
    FS_TEXT(Wizard, DefaultBookName, "") \
    FS_TEXT(Wizard, ButtonCreate, "") \
    FS_TEXT(Wizard, ButtonCancel, "") \
    FS_TEXT(Wizard, WizardTooltip_Default, "") \
    FS_TEXT(Wizard, WizardTooltip_Root, "") \
    FS_TEXT(Wizard, WizardTooltip_Category, "") \
    FS_TEXT(Wizard, WizardTooltip_Book, "") \
    FS_TEXT(Wizard, WizardTooltip_Welcome, "") \
    FS_TEXT(Wizard, WizardTooltip_SetOutputDir, "") \
    FS_TEXT(Wizard, Num, "Num") \
    FS_TEXT(Wizard, AddNewFolder, "新建文件夹") \
    FS_TEXT(Setting, Caption, "") \
    FS_TEXT(Setting, LabelLanguage, "") \
    FS_TEXT(Setting, LabelImageFormat, "") \
    FS_TEXT(Setting, LabelFlatFormat, "") \
    FS_TEXT(Setting, LabelOutputDir, "") \
    FS_TEXT(Setting, ImageFormat_Color, "") \
    FS_TEXT(Setting, ImageFormat_Gray, "") \
    FS_TEXT(Setting, ImageFormat_Black, "") \
    FS_TEXT(Setting, ButtonConfirm, "") \
    FS_TEXT(Setting, Load, "") \
    FS_TEXT(Setting, LabelCommon, "Common") \
    FS_TEXT(Setting, LabelFlat, "Flat") \
    FS_TEXT(Setting, LabelAutoFlat, "Auto Flat") \
    FS_TEXT(Setting, LabelRemoveFinger, "Remove Finger") \
    FS_TEXT(Setting, LabelRemoveEdge, "Remove Edge") \
    FS_TEXT(Setting, VideoFormat, "") \
    FS_TEXT(Setting, VideoSize, "") \
    FS_TEXT(Setting, FrameRate, "") \
    FS_TEXT(Setting, CompressRatio, "") \
    FS_TEXT(Setting, CompressRatioDesc_high, "") \
    FS_TEXT(Setting, CompressRatioDesc_highLess, "") \
    FS_TEXT(Setting, CompressRatioDesc_middle, "") \
    FS_TEXT(Setting, CompressRatioDesc_middleLess, "") \
    FS_TEXT(Setting, CompressRatioDesc_low, "") \
    FS_TEXT(Setting, SavePath, "") \
    FS_TEXT(Setting, StartVideo, "") \
    FS_TEXT(Setting, StopVideo, "") \
    FS_TEXT(Setting, DPISetting, "") \
    FS_TEXT(Setting, XDPI, "") \
    FS_TEXT(Setting, YDPI, "") \
    FS_TEXT(Setting, ImageNamePrefix, "") \
    FS_TEXT(Setting, Resolution, "") \
    FS_TEXT(Setting, BlankPaperCheck, "") \
    FS_TEXT(Setting, AutoRemoveBlankPaper, "") \
    FS_TEXT(MainDialog, AddPageIndexTitle, "") \
    FS_TEXT(MainDialog, AddPageIndex, "") \
    FS_TEXT(MainDialog, SaveLeftPage, "") \
    FS_TEXT(MainDialog, SaveRightPage, "") \
    FS_TEXT(MainDialog, ColorPicture, "") \
    FS_TEXT(MainDialog, QAndA, "") \
    FS_TEXT(MainDialog, FeedbackAndSuggestions, "") \
    FS_TEXT(Setting, Lbl_XuLie, "") \
    FS_TEXT(Setting, Lbl_XuLieShuoMing, "") \
    FS_TEXT(Setting, Lbl_ImageQuality, "") \
    FS_TEXT(Setting, Lbl_PDFQuality, "") \
    FS_TEXT(Setting, Lbl_RecordSetting, "") \
    FS_TEXT(Setting, ZX, "") \
    FS_TEXT(Setting, NX, "") \
    FS_TEXT(Setting, ImageQualityHigh, "") \
    FS_TEXT(Setting, ImageQualityMid, "") \
    FS_TEXT(Setting, ImageQualityLow, "") \
    FS_TEXT(Setting, PDFQualityHigh, "") \
    FS_TEXT(Setting, PDFQualityMid, "") \
    FS_TEXT(Setting, PDFQualityLow, "") \
    FS_TEXT(Setting, radioSimpleCnAndEng, "") \
    FS_TEXT(Setting, radioSimpleCn, "") \
    FS_TEXT(Setting, radioEn, "") \
    FS_TEXT(Setting, radioComplexCnAndEng, "") \
    FS_TEXT(Setting, radioOther, "") \
    FS_TEXT(Setting, chkEng, "") \
    FS_TEXT(Setting, chkSimpleCn, "") \
    FS_TEXT(Setting, chkComplexCn, "") \
    FS_TEXT(Setting, chkTai, "") \
    FS_TEXT(Setting, chkGerman, "") \
    FS_TEXT(Setting, chkRussian, "") \
    FS_TEXT(Setting, chkGreese, "") \
    FS_TEXT(Setting, chkCorean, "") \
    FS_TEXT(Setting, chkJapanese, "") \
    FS_TEXT(Setting, chkXibanya, "") \
    FS_TEXT(Setting, chkPutaya, "") \
    FS_TEXT(Setting, chkYidali, "") \
    FS_TEXT(Setting, chkRuishi, "") \
    FS_TEXT(Setting, chkFrench, "") \
    FS_TEXT(Setting, chkIndonesian, "") \
    FS_TEXT(Setting, chkPolish, "") \
    FS_TEXT(Setting, chkHungarian, "") \
    FS_TEXT(Setting, chkCroatia, "") \
    FS_TEXT(Setting, chkRomanian, "") \
    FS_TEXT(Setting, chkPortuguese, "") \
    FS_TEXT(Setting, ChooseOcrLan, "") \
    FS_TEXT(Setting, OcrAttention, "") \
    FS_TEXT(Setting, Saturation, "") \
    FS_TEXT(Setting, Contrast, "") \
    FS_TEXT(Setting, Sharpen, "") \
    FS_TEXT(Setting, KeepCurValue, "") \
    FS_TEXT(Setting, DefaultValue, "") \
    FS_TEXT(Setting, WaterMark_Type, "") \
    FS_TEXT(Setting, WaterMark_Type_None, "") \
    FS_TEXT(Setting, WaterMark_Type_CustomText, "") \
    FS_TEXT(Setting, WaterMark_Type_Time, "") \
    FS_TEXT(Setting, WaterMark_FontSize, "") \
    FS_TEXT(Setting, WaterMark_FontClr, "") \
    FS_TEXT(Setting, WaterMark_Text, "") \
    FS_TEXT(Setting, WaterMark_Angle, "") \
    FS_TEXT(Setting, WaterMark_alpha, "") \
    FS_TEXT(Setting, ImageMerge_jianju, "") \
    FS_TEXT(Setting, ImageMerge_shuiping, "") \
    FS_TEXT(Setting, ImageMerge_chuizhi, "") \
    FS_TEXT(Setting, FillHole_fill, "") \
    FS_TEXT(Setting, FillHole_def, "") \
    FS_TEXT(Setting, FillHole_other, "") \
    FS_TEXT(Setting, FillHole_banjing, "") \
    FS_TEXT(Setting, BatchProcess, "") \
    FS_TEXT(Setting, BatchProcess_ColorMode, "") \
    FS_TEXT(Setting, BatchProcess_Rotate, "") \
    FS_TEXT(Setting, BatchProcess_Print, "") \
    FS_TEXT(Setting, BatchProcess_Crop, "") \
    FS_TEXT(Setting, BatchProcess_BDQ, "") \
    FS_TEXT(Setting, BatchProcess_Rotate_left90, "") \
    FS_TEXT(Setting, BatchProcess_Rotate_right90, "") \
    FS_TEXT(Setting, BatchProcess_Rotate_CZMirror, "") \
    FS_TEXT(Setting, BatchProcess_Rotate_SPMirror, "") \
    FS_TEXT(Setting, BatchProcess_Rotate_180, "") \
    FS_TEXT(Setting, BatchProcess_Crop_ProcessType, "") \
    FS_TEXT(Setting, BatchProcess_Crop_MarginSetting, "") \
    FS_TEXT(Setting, BatchProcess_Crop_LeftMargin, "") \
    FS_TEXT(Setting, BatchProcess_Crop_RightMargin, "") \
    FS_TEXT(Setting, BatchProcess_Crop_TopMargin, "") \
    FS_TEXT(Setting, BatchProcess_Crop_BottomMargin, "") \
    FS_TEXT(Setting, BatchProcess_Crop_SetWhite, "") \
    FS_TEXT(Setting, BatchProcess_Crop_Remove, "") \
    FS_TEXT(Setting, TecSupport, "") \
    FS_TEXT(Setting, DeskValTitle, "裁边设置") \
    FS_TEXT(PrintSetting, PrintSetting_Printer, "") \
    FS_TEXT(PrintSetting, PrintSetting_PageSize, "") \
    FS_TEXT(PrintSetting, PrintSetting_PageOrient, "") \
    FS_TEXT(PrintSetting, PrintSetting_PageOrientH, "") \
    FS_TEXT(PrintSetting, PrintSetting_PageOrientV, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutH, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutV, "") \
    FS_TEXT(PrintSetting, PrintSetting_PrintRatio, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutH_Left, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutH_Center, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutH_Right, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutV_Top, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutV_Center, "") \
    FS_TEXT(PrintSetting, PrintSetting_LayoutV_Bottom, "") \
    FS_TEXT(PrintSetting, PrintSetting_PrintSrc, "") \
    FS_TEXT(PrintSetting, PrintSetting_PrintFitable, "") \
    FS_TEXT(PrintSetting, PrintSetting_PrintFill, "") \
    FS_TEXT(ExportSetting, Caption, "Export Setting") \
    FS_TEXT(ExportSetting, ImageType, "ImageType") \
    FS_TEXT(ExportSetting, ImageType_SourceCheck, "Source") \
    FS_TEXT(ExportSetting, ImageType_ProcessedCheck, "Processed") \
    FS_TEXT(ExportSetting, Split, "Split") \
    FS_TEXT(ExportSetting, SplitCheck, "Split processed image") \
    FS_TEXT(ExportSetting, ExportType, "ExportType") \
    FS_TEXT(ExportSetting, Image, "Image") \
    FS_TEXT(ExportSetting, ExportDirectory, "Export Directory") \
    FS_TEXT(ExportSetting, Export, "Export") \
    FS_TEXT(ExportSetting, SearchablePDF, "") \
    FS_TEXT(CameraSetting, Camera, "Camera") \
    FS_TEXT(CameraSetting, Auto, "Auto") \
    FS_TEXT(CameraSetting, Exposure, "Exposure") \
    FS_TEXT(CameraSetting, Focus, "Focus") \
    FS_TEXT(CameraSetting, CapDetailSetting, "Details") \
    FS_TEXT(CameraSetting, RealtimeVideo, "Realtime Video") \
    FS_TEXT(CameraSetting, ImageMerge_tooltip, "") \
    FS_TEXT(CameraSetting, AddStempel_tooltip, "") \
    FS_TEXT(CameraSetting, ImageMerge, "") \
    FS_TEXT(CameraSetting, AddStempel, "") \
    FS_TEXT(CameraSetting, DeskewAndCrop, "Deskew, Crop") \
    FS_TEXT(CameraSetting, MultiDeskewAndCrop, "MultiDeskew, Crop") \
    FS_TEXT(CameraSetting, StartAutoScan, "") \
    FS_TEXT(MessageBox, Remove_Caption, "Remove tooltip") \
    FS_TEXT(MessageBox, Remove_Tooltip, "are you sure to remove images that selected") \
    FS_TEXT(MessageBox, RemoveAll, "") \
    FS_TEXT(MessageBox, SetOutputDir, "") \
    FS_TEXT(MessageBox, Flat_Caption, "Flat tooltip") \
    FS_TEXT(MessageBox, Flat_Tooltip, "are you sure to flat images that selected") \
    FS_TEXT(MessageBox, MBConfirm, "OK") \
    FS_TEXT(MessageBox, MBCancel, "Cancel") \
    FS_TEXT(MessageBox, Click_Tooltip, "Click OK button to continue, or cancel") \
    FS_TEXT(MessageBox, CameraDetect, "No camera detected") \
    FS_TEXT(MessageBox, Warning, "Warning") \
    FS_TEXT(MainDialog, StartVideotip, "Please reduce the resolution below 500W") \
    FS_TEXT(MessageBox, Tooltip, "Tooltip") \
    FS_TEXT(MessageBox, Error, "Error") \
    FS_TEXT(MessageBox, NoImageSelected, "No Image Selected") \
    FS_TEXT(MessageBox, NoExportImageSelected, "") \
    FS_TEXT(MessageBox, BarcodeIdentificationFailure, "") \
    FS_TEXT(MessageBox, BarcodeRecognition, "") \
    FS_TEXT(MessageBox, InitBarcodeFailed, "") \
    FS_TEXT(MessageBox, NoProcessImageSelected, "") \
    FS_TEXT(MessageBox, FailToAutoGenCurveDot, "Fail to auto general curve dot") \
    FS_TEXT(MessageBox, OKOpenDirElseCancel, "Click ok to open dest directory or cancel") \
    FS_TEXT(MessageBox, OKOpenFileElseCancel, "Click ok to open dest file or cancel") \
    FS_TEXT(MessageBox, VideoSuccess, "") \
    FS_TEXT(MessageBox, ImageSave, "Do you want to save?") \
    FS_TEXT(MessageBox, FailToSave, "Fail to save") \
    FS_TEXT(MessageBox, SaveSuccess, "save successful") \
    FS_TEXT(MessageBox, InvalidImage, "Invalid image\nPlease choose a valid image") \
    FS_TEXT(MessageBox, RemoveAllImageUnderNode, "") \
    FS_TEXT(MessageBox, FailToRename, "Fail To Rename") \
    FS_TEXT(MessageBox, FailToImportDir, "Fail To Import dir") \
    FS_TEXT(MessageBox, SourceSave_Tooltip, "Whether to save changes to the source image ? ") \
    FS_TEXT(MessageBox, ProcessedSave_Tooltip, "Whether to save changes to the processed image ? ") \
    FS_TEXT(MessageBox, CannotRestore, "") \
    FS_TEXT(MessageBox, FirstImageYet, "") \
    FS_TEXT(MessageBox, LastImageYet, "") \
    FS_TEXT(MessageBox, Exit, "") \
    FS_TEXT(MessageBox, PagePropSetting, "") \
    FS_TEXT(MessageBox, FileHasOpenYet, "") \
    FS_TEXT(MessageBox, FlatFailTooltip, "") \
    FS_TEXT(MessageBox, VideoRecording, "") \
    FS_TEXT(MessageBox, OCRExportError, "") \
    FS_TEXT(MainDialog, HWHasDiffFileType, "") \
    FS_TEXT(MainDialog, HWHasCurExportType, "") \
    FS_TEXT(MainDialog, HWHasNoSameTypeFile, "") \
    FS_TEXT(MainDialog, HWIDCardTooltip, "") \
    FS_TEXT(TreeMenu, SetoutputDir, " 设置输出目录") \
    FS_TEXT(TreeMenu, CreateCategory, " 创建分类") \
    FS_TEXT(TreeMenu, OpenInIE, " 在资源管理器中打开") \
    FS_TEXT(TreeMenu, OpenInDir, "导入文件夹") \
    FS_TEXT(TreeMenu, CreateBook, " 创建书籍") \
    FS_TEXT(TreeMenu, Rename, " 重命名") \
    FS_TEXT(TreeMenu, Remove, " 删除") \
    FS_TEXT(TreeMenu, CreateSubNode, "创建子节点") \
    FS_TEXT(TreeMenu, ExportNode, "导出") \
    FS_TEXT(TreeMenu, SinglePage, "Single Page") \
    FS_TEXT(TreeMenu, DoublePage, "Double Page") \
    FS_TEXT(TreeMenu, KeepSource, "Keep Source") \
    FS_TEXT(TreeMenu, OptionSetting, "选项") \
    FS_TEXT(TreeMenu, OperatorHelp, "帮助") \
    FS_TEXT(TreeMenu, FeedbackAndSuggestions, "反馈建议") \
    FS_TEXT(TreeMenu, TavroAbout, "关于") \
    FS_TEXT(TreeMenu, QuickEntry, "快速入门") \
    FS_TEXT(TreeMenu, ScanRequirement, "扫描规范") \
    FS_TEXT(TreeMenu, OperatorDetail, "详细操作") \
    FS_TEXT(TreeMenu, MoveUp, "上移") \
    FS_TEXT(TreeMenu, MoveDown, "下移") \
    FS_TEXT(TreeMenu, OpenFileDir, "打开文件位置") \
    FS_TEXT(Tooltip, OpenLeftImgInIE, "") \
    FS_TEXT(Tooltip, OpenRightImgInIE, "") \
    FS_TEXT(Tooltip, DelLeftImage, "") \
    FS_TEXT(Tooltip, DelRightImage, "") \
    FS_TEXT(TreeMenu, ExportImage, "导出") \
    FS_TEXT(TreeMenu, ImportImage, "导入") \
    FS_TEXT(TreeMenu, ExportOcr, "OCR识别") \
    FS_TEXT(ScanOperator, Append, "") \
    FS_TEXT(ScanOperator, InsertFront, "") \
    FS_TEXT(ScanOperator, Replace, "") \
    FS_TEXT(ScanOperator, InsertAfter, "") \
    FS_TEXT(ScanOperator, SwitchToBrown, "") \
    FS_TEXT(ScanOperator, RotateVideo, "旋转视频") \
    FS_TEXT(ScanOperator, CropVideo, "裁剪视频") \
    FS_TEXT(ScanOperator, VideoSetting, "进入录像设置") \
    FS_TEXT(ScanOperator, StartVideo, "开始录像") \
    FS_TEXT(ScanOperator, StopVideo, "停止录像") \
    FS_TEXT(ScanOperator, Scan, "拍照") \
    FS_TEXT(ScanOperator, FlatDelBKPreview, "展平后图像去背景预览") \
    FS_TEXT(ScanOperator, DoublePage, "双页") \
    FS_TEXT(ScanOperator, SinglePage, "单页") \
    FS_TEXT(ScanOperator, ScanType, "扫描方式") \
    FS_TEXT(ScanOperator, ScanType_ForLoad, "导入方式") \
    FS_TEXT(ScanOperator, ScanMode, "扫描模式") \
    FS_TEXT(ScanOperator, ElseSetting, "其它") \
    FS_TEXT(ScanOperator, Seal, "印章加强") \
    FS_TEXT(ScanOperator, ClrMode, "") \
    FS_TEXT(ScanOperator, ClrMode_clr, "") \
    FS_TEXT(ScanOperator, ClrMode_gray, "") \
    FS_TEXT(ScanOperator, ClrMode_bw, "") \
    FS_TEXT(ScanOperator, ClrMode_RemoveBG, "") \
    FS_TEXT(ScanOperator, ClrMode_WhitePaperSeal, "") \
    FS_TEXT(ScanOperator, KeepSrc, "") \
    FS_TEXT(ScanOperator, ReFocus, "重新对焦") \
    FS_TEXT(ScanOperator, LblFlatpreviewShuoming, "") \
    FS_TEXT(ScanOperator, AutoScan_Exit, "") \
    FS_TEXT(ScanOperator, AutoScan_Ready, "") \
    FS_TEXT(ScanOperator, AutoScan_Scanning, "") \
    FS_TEXT(ScanOperator, AutoScan_DetecTurnPage, "") \
    FS_TEXT(ScanOperator, ScanModeCatelog_book, "") \
    FS_TEXT(ScanOperator, ScanModeCatelog_zhengjian, "") \
    FS_TEXT(ScanOperator, ScanModeCatelog_card, "") \
    FS_TEXT(ScanOperator, ScanModeCatelog_document, "") \
    FS_TEXT(WaittingDlg, Waitting, "请等待...") \
    FS_TEXT(WaittingDlg, Success, "成功") \
    FS_TEXT(WaittingDlg, Fail, "失败") \
    FS_TEXT(WaittingDlg, Cancel, "取消") \
    FS_TEXT(WaittingDlg, Exit, "退出...") \
    FS_TEXT(WaittingDlg, InitEngine, "初始化引擎...") \
    FS_TEXT(WaittingDlg, ExitEngine, "Exit Enging...") \
    FS_TEXT(WaittingDlg, Ocr, "开始识别") \
    FS_TEXT(MainDialog, HWOcrOptions_normal, "") \
    FS_TEXT(MainDialog, HWOcrOptions_document, "") \
    FS_TEXT(MainDialog, HWOcrOptions_businessCard, "") \
    FS_TEXT(MainDialog, HWOcrOptions_idCard, "") \
    FS_TEXT(MainDialog, HWLoadFileType, "") \
    FS_TEXT(AddStemple, AddStemple_CloseWindow, "") \
    FS_TEXT(AddStemple, AddStemple_CheckStempel0, "") \
    FS_TEXT(AddStemple, AddStemple_ImportStempel0, "") \
    FS_TEXT(AddStemple, AddStemple_DeleteStempel0, "") \
    FS_TEXT(AddStemple, AddStemple_StaticImgSize0, "") \
    FS_TEXT(AddStemple, AddStemple_AddOk, "") \
    FS_TEXT(FeedbackAndSuggestions, option, "") \
    FS_TEXT(FeedbackAndSuggestions, Input_FeedbackAndSuggestionsTip, "") \
    FS_TEXT(FeedbackAndSuggestions, Input_FeedbackAndSuggestions, "") \
    FS_TEXT(FeedbackAndSuggestions, Contact_InformationTip, "") \
    FS_TEXT(FeedbackAndSuggestions, Contact_Information, "") \
    FS_TEXT(FeedbackAndSuggestions, TextNum_Left, "") \
    FS_TEXT(FeedbackAndSuggestions, TextNum_Right, "") \
    FS_TEXT(FeedbackAndSuggestions, Confirm, "") \
    FS_TEXT(FeedbackAndSuggestions, Confirm_Success, "") \
    FS_TEXT(OCR, OCR_Current_language, "") \
    FS_TEXT(OCR, OCR_FileType, "") \
    FS_TEXT(OCR, OCR_FileDir, "") \
    FS_TEXT(OCR, OCR_FileName, "") \
    FS_TEXT(OCR, OCR_SelectDir, "") \
    FS_TEXT(OCR, OCR_StartOCR, "") \
    FS_TEXT(Setting, VideoCaption, "") \
    FS_TEXT(MessageBox, ColorModeDropsEdits, "") \
    FS_TEXT(MessageBox, ReplaceFile, "") \
    FS_TEXT(MessageBox, NothingWritten, "") \
    FS_TEXT(MessageBox, OCRExportFailed, "") \
    FS_TEXT(MessageBox, NoOCRDocument, "")
