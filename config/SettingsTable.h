#pragma once
// The one table of the settings of Config.xml. Each row gives the storage form, the group and key
// in the file, the value after construction and the value of a newly written file, and the place
// of the element (or of its group) among the children of a new file's root. The member names are
// made from the same tokens as the keys, so names and keys cannot drift apart.
//
//   FS_ELEM(Key, constructed, newFile, newOrder)                      <Key>value</Key>
//   FS_CHILD(Group, Key, constructed, newFile, newOrder)              <Group><Key>value</Key></Group>
//   FS_ATTR(Group, Key, constructed, newFile, newOrder)               <Group Key="value"/>
//   FS_FLAG(Group, Child, Attr, constructed, newFile, newOrder)       <Group><Child Attr="0"/></Group>
//   FS_MEMORY(Key, constructed)                                        not stored in the file
//
// Members: m_str<Key>, m_str<Group>_<Key>, and for the flag the byte m_b<Group>_<Child>_<Attr>.
// newFile is a fixed text, or OutputDirRule (the library root computed by the configuration
// object) or DocumentsFolder (the user's Documents folder). Rows of one group share newOrder.
// Places 37 to 41 hold settings that older default files lack: every setting the program
// changes has an element to be saved into.
//
// Rows are in the order in which the members are declared.

#define FS_SETTINGS_TABLE(FS_ELEM, FS_CHILD, FS_ATTR, FS_FLAG, FS_MEMORY)                       \
    FS_ELEM(OutputImageFormat, "2", Fixed("2"), 2)                                              \
    FS_ELEM(FlatOutputFormat, "", Fixed("2"), 3)                                                \
    FS_ELEM(OutputDir, "", OutputDirRule, 28)                                                   \
    FS_ELEM(Log, "0", Fixed("0"), 10)                                                           \
    FS_ELEM(Threshold_FlatToBlackWhite, "51", Fixed("35"), 12)                                  \
    FS_ELEM(DPIX, "400", Fixed("400"), 13)                                                      \
    FS_ELEM(DPIY, "400", Fixed("400"), 14)                                                      \
    FS_ELEM(ImageNamePrefix, "Image", Fixed("Image"), 15)                                       \
    FS_ELEM(ResolutionIndex, "1", Fixed("0"), 20)                                               \
    FS_ELEM(ImageXuLie, "1", Fixed("1"), 21)                                                    \
    FS_ELEM(ImageQuality, "60", Fixed("95"), 22)                                                \
    FS_ELEM(PDFQuality, "6", Fixed("6"), 23)                                                    \
    FS_ELEM(KeepVal_SaturationContrastSharpen, "0", Fixed("0"), 24)                             \
    FS_FLAG(TooltipState, StartScan, hasClick, 0, Fixed("0"), 32)                               \
    FS_ELEM(LanguageMode, "English", Fixed("English"), 1)                                       \
    FS_ELEM(AutoFlat, "0", Fixed("1"), 4)                                                       \
    FS_ELEM(RemoveFinger, "1", Fixed("1"), 5)                                                   \
    FS_ELEM(RemoveEdge, "1", Fixed("1"), 6)                                                     \
    FS_ELEM(AddPageIndex, "0", Fixed("0"), 7)                                                   \
    FS_ELEM(SaveLeftPage, "1", Fixed("1"), 37)                                                  \
    FS_ELEM(SaveRightPage, "1", Fixed("1"), 38)                                                 \
    FS_ELEM(ColorPicture, "", Fixed("0"), 9)                                                    \
    FS_ELEM(DeskVal, "10", Fixed("0"), 8)                                                       \
    FS_ELEM(SaveImagePath, "123", Fixed(""), 16)                                                \
    FS_ELEM(SaveImageName, "", Fixed(""), 17)                                                   \
    FS_ELEM(SaveImageType, "0", Fixed(""), 18)                                                  \
    FS_CHILD(ExportSetting, ImageType_SourceCheck, "0", Fixed("0"), 31)                         \
    FS_CHILD(ExportSetting, ImageType_ProcessedCheck, "0", Fixed("1"), 31)                      \
    FS_CHILD(ExportSetting, SplitCheck, "1", Fixed("1"), 31)                                    \
    FS_CHILD(ExportSetting, ExportType, "1", Fixed("1"), 31)                                    \
    FS_CHILD(ExportSetting, Image, "0", Fixed("0"), 31)                                         \
    FS_CHILD(ExportSetting, ExportDirectory, "", Fixed(""), 31)                                 \
    FS_ELEM(OcrSaveType, "", Fixed("0"), 11)                                                    \
    FS_MEMORY(ExporOcrLanguage, "")                                                             \
    FS_ATTR(CameraTracker, ShowFlag, "0", Fixed("0"), 29)                                       \
    FS_ATTR(CameraTracker, Left, "0", Fixed("0"), 29)                                           \
    FS_ATTR(CameraTracker, Top, "0", Fixed("0"), 29)                                            \
    FS_ATTR(CameraTracker, Right, "0", Fixed("0"), 29)                                          \
    FS_ATTR(CameraTracker, Bottom, "0", Fixed("0"), 29)                                         \
    FS_CHILD(VideoRecord, Format, "", Fixed("AVI"), 33)                                         \
    FS_CHILD(VideoRecord, Size, "", Fixed("1080P"), 33)                                         \
    FS_CHILD(VideoRecord, FrameRate, "", Fixed("25"), 33)                                       \
    FS_CHILD(VideoRecord, CompressionRatio, "", Fixed("4"), 33)                                 \
    FS_CHILD(VideoRecord, SavePath, "", DocumentsFolder, 33)                                    \
    FS_ELEM(lastSelNode, "", Fixed(""), 34)                                                     \
    FS_ATTR(CameraSetting, ClrMode, "0", Fixed("0"), 30)                                        \
    FS_ATTR(CameraSetting, ScanType, "0", Fixed("0"), 30)                                       \
    FS_ATTR(CameraSetting, ImageProcessType, "2", Fixed("2"), 30)                               \
    FS_ATTR(CameraSetting, DeskewCrop, "0", Fixed("0"), 30)                                     \
    FS_ATTR(CameraSetting, MultiDeskewCrop, "0", Fixed("0"), 30)                                \
    FS_ATTR(WaterMark, Type, "", Fixed("0"), 36)                                                \
    FS_ATTR(WaterMark, FontSize, "", Fixed("60"), 36)                                           \
    FS_ATTR(WaterMark, FontColor, "", Fixed("255"), 36)                                         \
    FS_ATTR(WaterMark, ShowText, "", Fixed("vadiv"), 36)                                        \
    FS_ATTR(WaterMark, Angle, "", Fixed("0"), 36)                                               \
    FS_ATTR(WaterMark, Alpha, "", Fixed("0"), 36)                                               \
    FS_ATTR(WaterMark, x, "", Fixed("0"), 36)                                                   \
    FS_ATTR(WaterMark, y, "", Fixed("0"), 36)                                                   \
    FS_ELEM(OrderAdjust, "0", Fixed("0"), 35)                                                   \
    FS_ELEM(BlankPaperCheck, "0", Fixed("0"), 25)                                               \
    FS_ELEM(OcrElseOption, "", Fixed("0"), 26)                                                  \
    FS_ELEM(OcrLanguage, "", Fixed("3"), 27)                                                    \
    FS_ELEM(OCRSavePath, "", Fixed(""), 19)                                                     \
    FS_ELEM(GongWenOCR, "0", Fixed("0"), 39)                                                    \
    FS_ELEM(HWOCROptions, "0", Fixed("0"), 40)                                                  \
    FS_ELEM(HWProcessMode, "", Fixed(""), 41)
