#pragma once
// The curve dots of a view as the operator edits them: where a new dot goes (which page, which
// edge), which dot lies under the mouse, moving and removing dots, and the smooth curve drawn
// through an edge's dots. Plain functions over CurveDots in picture pixels; the curve tool
// (CurveTool) calls them with the mouse mapped into the picture.

#include "platform/folivue/Flatten.h"

#include <QPainterPath>
#include <QPointF>
#include <QSize>

#include <vector>

namespace fs::folivue {

// One dot: its page, its edge (top or bottom) and its place on that edge.
struct DotRef {
    int page = -1;
    bool top = true;
    int index = -1;
    bool valid() const { return page >= 0 && index >= 0; }
    friend bool operator==(const DotRef&, const DotRef&) = default;
};

// The edge's dots (top or bottom of a page).
std::vector<cv::Point2f>& edgeDots(CurveDots& dots, const DotRef& ref);
const std::vector<cv::Point2f>& edgeDots(const CurveDots& dots, const DotRef& ref);
cv::Point2f dotAt(const CurveDots& dots, const DotRef& ref);
int dotCount(const CurveDots& dots);

// How many pages dots are placed for on a picture that has none yet: a picture wider than
// high shows a spread.
int defaultPageCount(QSize picture);

// Adds a dot at p (picture pixels) to the edge it belongs to and returns where it went:
//  - the page: on a spread, left or right of the spine (midway between the two pages' dots when
//    both have some, else the picture's middle);
//  - the edge: the nearer of the page's top and bottom curves at p's column; with one curve
//    only, that curve unless p lies more than a quarter of the picture's height from it; with
//    none, top in the upper half of the picture;
//  - its place: the edge's dots stay ordered from left to right.
// Dots without pages yet get defaultPageCount(picture) pages.
DotRef addDot(CurveDots& dots, QPointF p, QSize picture);

// The dot nearest to p within radius (picture pixels), or an invalid reference.
DotRef dotNear(const CurveDots& dots, QPointF p, double radius);

// Moves a dot to p and keeps its edge ordered from left to right; returns where it is now.
DotRef moveDot(CurveDots& dots, const DotRef& ref, QPointF p);

void removeDot(CurveDots& dots, const DotRef& ref);

// Every dot removed; the pages stay (so that new dots go to the same number of pages).
void clearDots(CurveDots& dots);

// The dots for flattening into `pages` pages (1 or 2): dots placed for two pages are joined
// into one, and of two pages' edges that do not meet, the one whose dot next to the spine lies
// deeper in the gutter lends it to the other. Pages without dots are dropped; dots of one page
// stay one page (they make no spread).
CurveDots dotsForPages(const CurveDots& dots, int pages);

// The smooth curve through an edge's dots, left to right, as the flattening follows it: a
// monotone cubic (no overshoot between two dots), each piece a cubic Bezier.
QPainterPath edgeCurve(std::vector<cv::Point2f> dots);

}  // namespace fs::folivue
