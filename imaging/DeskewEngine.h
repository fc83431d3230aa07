#pragma once
// Deskew engine: finds documents lying on the dark glass of the document camera and cuts them out
// straightened.
//
//   fs::DeskewEngine engine;
//   float angle = 0;
//   fs::DeskewCorners corners{};
//   fs::WinRect box{};
//   if (engine.auto_rotate(picture, angle, corners, box, 0) == fs::DeskewEngine::kFound) {
//       cv::Mat page;
//       engine.image_rotate_crop(picture, page, angle, box);
//   }
//
// The engine keeps no state: make one on the stack, on any thread. The input picture is only
// read, so one picture may be searched from several threads at once. Detection works on a
// reduced grey copy (a quarter of each side above 2047 pixels, half above 1600); corners come
// back in the coordinates of the picture that was passed in. Nothing throws: every failure is a
// result code.

#include "platform/WinCompat.h"

#include <opencv2/core.hpp>

#include <array>
#include <span>

namespace fs {

// The four corners of one document, sorted counter-clockwise on the screen by their direction
// from the document's centre, starting from the direction pointing right (for an upright page:
// top-right, top-left, bottom-left, bottom-right). The right and bottom sides lie one pixel past
// the document's last pixels.
using DeskewCorners = std::array<cv::Point, 4>;

class DeskewEngine {
public:
    // Results of auto_rotate and multiAutoRotate.
    static constexpr int kFound = 0;
    static constexpr int kBadArgument = 1;
    static constexpr int kNotFound = 2;
    static constexpr int kNoSeed = 3;  // auto_rotate only: no seed pixel on the centre lines
    static constexpr int kOutOfMemory = -1;

    // Results of image_rotate_crop.
    static constexpr int kCropDone = 0;
    static constexpr int kCropBadArgument = 1;
    static constexpr int kCropOutOfMemory = 2;

    // The mode argument: kInnerBox gives the box between the second smallest and second largest
    // corner coordinates of the straightened document, any other value the bounding box. The
    // page ingest and the live view pass 0 to auto_rotate and 2 to multiAutoRotate.
    static constexpr int kInnerBox = 1;

    // multiAutoRotate reports at most this many documents; its arrays must hold at least as many.
    static constexpr int kMaxDocuments = 8;

    // Finds the one document on the glass. src: 8-bit, one channel (grey) or three (BGR); a BGRA
    // picture is refused (convert it first, e.g. fs::matFromImage gives BGR for opaque
    // pictures).
    // On kFound: angle = skew in radians within +-0.78539815 (pass it to image_rotate_crop to
    // straighten the page), corners = the document's corners in src's pixels, box = the
    // document's crop box (left, top, right, bottom) in the straightened canvas of
    // image_rotate_crop (it may reach a pixel past the canvas, which image_rotate_crop allows).
    // Returns kFound, kBadArgument (empty source, depth other than 8 bits, neither 1 nor 3
    // channels), kNotFound (no document, a picture of a single grey level, or two corners closer
    // than 128 pixels), kNoSeed or kOutOfMemory. Other results leave the outputs untouched.
    int auto_rotate(const cv::Mat& src, float& angle, DeskewCorners& corners, WinRect& box,
                    int mode) const;

    // Finds up to kMaxDocuments separate documents, in the order their first pixel is met
    // scanning rows from the top; a document lying inside another one's bounds is dropped.
    // flags, angles, corners and boxes must each hold at least kMaxDocuments entries. On kFound,
    // count = number of documents and entry i < count of each array describes document i (its
    // flag is set to 0; later entries are left as they were). Returns kFound, kBadArgument,
    // kNotFound or kOutOfMemory; count is 0 on every result but kFound.
    int multiAutoRotate(const cv::Mat& src, int& count, std::span<int> flags,
                        std::span<float> angles, std::span<DeskewCorners> corners,
                        std::span<WinRect> boxes, int mode) const;

    // Rotates src by angle (radians, positive = counter-clockwise on the screen) about its centre
    // into a canvas large enough to hold it (uncovered parts black) and cuts out the box
    // (left, top, right, bottom) of that canvas into dst, which gets the box's size and src's
    // type. The parts of a box reaching past the canvas's right or bottom edge are black.
    // Returns kCropDone, kCropBadArgument (empty source, left or top negative, right < left or
    // bottom < top; dst is then untouched) or kCropOutOfMemory.
    int image_rotate_crop(const cv::Mat& src, cv::Mat& dst, float angle, int left, int top,
                          int right, int bottom) const;
    int image_rotate_crop(const cv::Mat& src, cv::Mat& dst, float angle, const WinRect& box) const {
        return image_rotate_crop(src, dst, angle, box.left, box.top, box.right, box.bottom);
    }
};

}  // namespace fs
