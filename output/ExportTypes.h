#pragma once
// The values of the ExportSetting group and what an image format writes.

#include <QString>

// ExportSetting/ExportType.
enum ExportType : int {
    ExportType_Image = 0,
    ExportType_Pdf = 1,
    ExportType_Ocr = 2,
};

// ExportSetting/Image.
enum ImageFormat : int {
    ImageFormat_Jpg = 0,
    ImageFormat_Png = 1,
    ImageFormat_Bmp = 2,
    ImageFormat_Raw = 3,
    ImageFormat_Tif = 4,
    ImageFormat_MultiTiff = 5,
};

namespace fs {

// A setting's decimal text as a number; a text that is not a number counts as 0.
int settingNumber(const QString& text);

// The format an Image value writes: any value outside 0..5 writes JPEG files.
ImageFormat imageFormatOf(int value);
// The format text: "jpg", "png", "bmp", "raw", "tif" or "TIFF"; for the numbered files it is
// also the extension.
QString imageFormatText(ImageFormat format);

}  // namespace fs
