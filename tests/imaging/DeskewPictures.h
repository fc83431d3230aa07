#pragma once
// Test pictures for the deskew engine: documents of known size and skew on the dark glass.

#include "imaging/DeskewEngine.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace fs::test {

struct PaperDoc {
    cv::Point2f centre;
    cv::Size2f size;    // width is the side the skew is measured on
    float degrees = 0;  // clockwise on the screen (y down), as cv::RotatedRect
    int level = 230;    // grey level of the paper
    bool lines = true;  // dark text lines across the paper
};

// A BGR picture of the glass at the given grey level with the documents on it.
cv::Mat glassPicture(cv::Size size, int background, const std::vector<PaperDoc>& docs);

// Paints one document into a picture (grey or BGR).
void drawDoc(cv::Mat& picture, const PaperDoc& doc);

// The document's true corners, in the engine's order: counter-clockwise on the screen by their
// angle around the centre, starting from the one nearest to the positive x axis.
DeskewCorners trueCorners(const PaperDoc& doc);

// The corners as "(x,y) " each, for failure messages.
std::string describe(const DeskewCorners& c);

// The document's skew as the engine reports it: radians, folded into +-45 degrees.
float foldedSkew(const PaperDoc& doc);

}  // namespace fs::test
