#pragma once
// The steps of the deskew engine, open to its tests. Callers use imaging/DeskewEngine.h.
//
// Every image here is an 8-bit single-channel, continuous cv::Mat of the reduced working size
// (grey picture or label buffer); a pixel's index is y * width + x.

#include "imaging/DeskewEngine.h"

#include <opencv2/core.hpp>

#include <span>

namespace fs::deskew {

// pi as the detectors use it, in single precision, and the fold limits of the angle.
constexpr float kPi = 3.1415925f;
constexpr float kQuarterPi = 0.78539815f;
constexpr float kHalfPi = 1.5707963f;
// pi in the conversion of image_rotate_crop's angle to degrees.
constexpr double kPiDegrees = 3.1415926;

// Working size: above kQuarterSizeLimit pixels on either side a quarter of each side, above
// kHalfSizeLimit half.
constexpr int kQuarterSizeLimit = 2047;
constexpr int kHalfSizeLimit = 1600;

// Brightening: mean adaptive threshold with this block size and constant.
constexpr int kBrightenBlock = 15;
constexpr double kBrightenConstant = -3;

// Otsu levels below which a picture holds no document (a level of 0 passes auto_rotate).
constexpr int kMinSingleThreshold = 15;
constexpr int kMinMultiThreshold = 25;

constexpr int kMarginBand = 8;                // columns or rows per band of findDarkMargins
constexpr long long kMarginStart = 16777215;  // band value the margin search starts from
constexpr int kCentroidNone = 65535;          // centroid when no pixel is bright
constexpr int kMinCornerDistance = 128;       // auto_rotate: corners at least this far apart
constexpr int kMinRegionPixels = 2304;        // multiAutoRotate: regions larger than 48 x 48
constexpr int kBoxMinStart = 65535;           // start of the box's minimum search

// Sides of the working copy: the first value that the detectors leave alone.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Reduction of a source of w x h pixels: factor 1, 2 or 4 and the reduced size.
struct WorkingSize {
    int factor = 1;
    cv::Size size;
};
WorkingSize workingSize(int w, int h);

// Within the outer quarter of each side, the darkest band of up to 8 columns (rows); a later band
// wins ties. right and bottom are the column and row W-1-i and H-1-i of the winning band.
Margins findDarkMargins(const cv::Mat& grey);

// Otsu's level of the grey picture: the greatest between-class variance, the lowest level winning
// ties; 0 for a picture of a single level.
int otsuThreshold(const cv::Mat& grey);

// Centroid of the pixels above t within [left, right) x [top, bottom). Returns 0, or
// DeskewEngine::kNotFound with seed (65535, 65535) when no pixel is bright.
int findBrightCentroid(const cv::Mat& grey, int t, const Margins& m, cv::Point& seed);

// Marks with 0 in labels (everything else 1) the region of pixels above t reached from the seed
// lines through row seed.y and column seed.x. area receives the region's bounding box. Returns 0,
// DeskewEngine::kNoSeed or DeskewEngine::kOutOfMemory.
int growSeedRegion(const cv::Mat& grey, int t, const Margins& m, cv::Point seed, cv::Mat& labels,
                   cv::Rect& area);

// Corners and skew angle of the region carrying value in labels. area: a rectangle holding every
// pixel of that value (the whole picture will do). Returns 0 or DeskewEngine::kOutOfMemory.
int findRegionCorners(const cv::Mat& labels, int value, const cv::Rect& area,
                      DeskewCorners& corners, float& angle);

// Minimum-area rectangle of the largest external contour of mask that keeps off the left, right
// and bottom edges of an image of imageSize. mask covers the image from offset on. Corners 0/1
// and 2/3 are opposite; the one with the larger x (y) of each pair is moved out by one pixel.
// Returns 0, or -1 with corners untouched when no contour qualifies.
int fitLargestContourRect(const cv::Mat& mask, cv::Point offset, cv::Size imageSize,
                          DeskewCorners& corners);

// Labels the separate regions of pixels above t within the margins; each region larger than
// 2304 pixels becomes a document (label count + 2) with its corners and angle, up to maxDocs.
// corners and angles must hold maxDocs entries. Returns 0 or DeskewEngine::kOutOfMemory.
int findDocumentRegions(const cv::Mat& grey, int t, const Margins& m, cv::Mat& labels, int maxDocs,
                        int& count, std::span<DeskewCorners> corners, std::span<float> angles);

// Drops every document whose upright bounds lie strictly inside another kept document's bounds;
// the others move down keeping their order, corners and angles together.
void removeNestedDocuments(std::span<DeskewCorners> corners, std::span<float> angles, int& count);

// The straightened canvas of a w x h picture rotated by angle.
cv::Size rotatedCanvasSize(int w, int h, float angle);

// The crop box of corners (in the pixels of a w x h picture) in the canvas rotated by angle:
// bounding box, or the inner box for mode DeskewEngine::kInnerBox.
WinRect rotatedBox(const DeskewCorners& corners, int w, int h, float angle, int mode);

// Sorts the corners by their polar angle around their centre, counter-clockwise with y up.
void sortCorners(DeskewCorners& corners);

}  // namespace fs::deskew
