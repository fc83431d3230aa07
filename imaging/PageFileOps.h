#pragma once
// The operations that change a page's files after the page was made: turning and mirroring,
// cutting or whitening margins, saturation/contrast/sharpness and the colour mode. Plain
// functions, safe on any thread: no widget, no book model.
//
// A page operation writes every file it changes together with the thumbnails as one step (all
// or nothing, through temporary files renamed into place), so that a page is never left half
// old and half new. A file the page does not have is left out; a file that is there but cannot
// be read, changed or written fails the whole page, which then keeps all its files as they were.

#include "imaging/PageTypes.h"

#include <QString>
#include <opencv2/core.hpp>

class CSettingValues;

namespace fs {

struct PageSnapshot;

// The files of one page, as the page list names them.
struct PageFiles {
    QString left, right, whole;               // Processed/<name>_left<ext>, _right, <name><ext>
    QString sourceLeft, sourceRight, source;  // Source/<name>_left<ext>, _right, <name><ext>
};
// From the book's folder and the page's name and bare file name (the name falls back to the
// file name's); all empty without a folder or a name.
PageFiles pageFilesOf(const QString& bookDir, const QString& name, const QString& fileName);
PageFiles pageFilesOf(const PageSnapshot& page);
// The thumbnail of a page file: the KVThumbnail folder beside it, the same file name.
QString thumbnailPathOf(const QString& file);

// What the colour-mode change takes from the settings.
struct PageOpSettings {
    int nBwBlock = 51;  // the black-and-white block
    int nDpiX = 96;     // the resolution written into the new halves, unless both are 96
    int nDpiY = 96;
};
PageOpSettings pageOpSettingsFrom(const CSettingValues& settings);

// ---- on images ----

// Turns or mirrors (RotateOp); a quarter turn moves pixels exactly, nothing is resampled. False
// for an empty image or an unknown operation.
bool transformImage(const cv::Mat& src, cv::Mat& dst, int rotateOp);
// Swaps the resolution's x and y when the operation is a quarter turn.
void transformResolution(int rotateOp, double& dpiX, double& dpiY);
// Cuts off (kMarginRemove) or paints white (kMarginSetWhite) the four margins: 0, or -1 when the
// margins leave no image, a margin is negative or the mode is unknown.
int cropMargins(const cv::Mat& src, cv::Mat& dst, int marginOp, int left, int right, int top,
                int bottom);
// An ImgColorMode of a colour picture: grey and black and white give one channel, the others
// three; colour is the picture itself. False for an unknown mode or a failed conversion.
bool convertColorMode(const cv::Mat& src, cv::Mat& dst, int mode, int bwBlock);
// A thumbnail of the image (fs::thumbnailSize).
cv::Mat thumbnailOf(const cv::Mat& img);

// ---- on files ----

// Cuts or whitens the margins of one image file in place: 0, or -1 when it cannot be read, the
// margins leave no image, the mode is unknown or it cannot be written; the file then stays.
int CropMarginsOfFile(const QString& path, int marginOp, int left, int right, int top, int bottom);

// The page operations; true when the page is done (or has none of the files the operation
// changes), false when it failed and kept its files.
bool RotatePageFiles(const PageFiles& page, int rotateOp);
bool CropPageMarginFiles(const PageFiles& page, int marginOp, int left, int right, int top,
                         int bottom);
bool AdjustPageFiles(const PageFiles& page, int saturation, int contrast, int sharpness);
// The processed halves and whole picture made anew from the source side's copies in the
// colour mode; a processed file without a source-side copy stays as it is. Fails when the page
// has no source-side copy at all.
bool ChangeColorModeFiles(const PageFiles& page, int mode, const PageOpSettings& settings);

}  // namespace fs
