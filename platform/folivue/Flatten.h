#pragma once
// Flattening of a curved book page or spread into flat pages.
//
// The model: seen from above, a book's page bends about lines that run from its top edge to its
// bottom edge (the rulings). Once the picture is turned so that the spine stands upright, every
// ruling is an upright line of pixels, the page's top and bottom edges are two curves y = T(x)
// and y = B(x), and a point's height above the spine follows from how tall the page looks there
// (B - T grows as the page comes closer to the camera). Each page is remapped column by column:
// output column u takes the ruling at the arc length u along the curved page (undoing the
// foreshortening near the spine), and output row v the point a fraction v of the way from T to B.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace fs::folivue {

// The dots of the curve tool: for each page (one, or left and right of a spread) its top and
// bottom edge as dots in image pixels, each from the page's left end to its right end.
struct PageCurves {
    std::vector<cv::Point2f> top, bottom;
};
struct CurveDots {
    std::vector<PageCurves> pages;
};

// How wide a page's text looks at bands of columns: at each band's centre x (upright pixels)
// the log of the text's horizontal scale against the band of most text (0 there), from the
// rows' power spectra on a log frequency axis, where a change of scale is a shift; weight is
// the band's share of text (bands without text are left out). The bands reach halfWidth
// upright pixels to each side. Empty where not measured (pages from the curve tool's dots).
struct TextWidth {
    std::vector<double> x, logScale, weight;
    double halfWidth = 0;
};

// One page in the upright frame: its edges sampled at every whole x from x0 to x1.
struct PageEdges {
    int x0 = 0, x1 = 0;
    std::vector<float> top, bottom;  // index x - x0
    bool spineLeft = false;          // the page's spine is at x0 (right page of a spread)
    bool spineRight = false;         // the page's spine is at x1 (left page of a spread)
    float seen = 1;                  // the part of the two edges seen inside the picture
    bool shapeKnown = true;          // every column's edges were seen or follow from what was
    TextWidth text;                  // how wide its text looks across it

    float topAt(double x) const;
    float bottomAt(double x) const;
};

// Where the pages lie in a picture: the turn that makes the spine upright (about the
// picture's centre) and the pages' edges in that upright frame, left to right.
struct BookModel {
    cv::Size imageSize;
    double angleDeg = 0;  // the picture is turned by this much (counter-clockwise) to upright
    std::vector<PageEdges> pages;
    // The camera's focal length in pixels (its distance over the width it sees there), which
    // turns the pages' apparent heights into depth; 0: not known (a sensible one is assumed).
    // Found from how the text's width changes across the pages where they slope.
    double focal = 0;

    cv::Point2f toUpright(cv::Point2f p) const;
    cv::Point2f fromUpright(cv::Point2f p) const;
};

struct FlattenOptions {
    bool doublePage = true;
    bool removeFinger = false;
    bool removeEdge = false;
    bool evenLight = true;    // even out shadows and uneven light on the paper
};

// Finds the page (doublePage false) or the two pages of a spread in a BGR picture. False when
// no page is found.
// Pictures larger than a working size are searched on a smaller copy, so that the search costs
// the same for any camera; the model is for the picture given.
bool detectBook(const cv::Mat& bgr, bool doublePage, BookModel& model);

// The model that the curve tool's dots describe. False when the dots do not make pages (fewer
// than two dots on an edge, pages without width or height).
bool modelFromDots(const CurveDots& dots, cv::Size imageSize, BookModel& model);

// The curve tool's dots for a model: dotsPerEdge dots on each edge, closer together near the
// spine where the edge bends most.
CurveDots dotsFromModel(const BookModel& model, int dotsPerEdge = 12);

// One page of a picture as it comes out.
struct FlatResult {
    cv::Mat page;            // BGR
    bool flattened = true;   // false: the page's deskewed, unflattened part of the picture
    std::string why;         // why it was not flattened
};

// The flat pages of the model, left to right. A page whose flattening cannot be right (its
// size or shape against what the picture shows, part of it outside the picture) comes out
// unflattened instead, and says why; so does one whose flattening is in doubt (heights no open
// page shows, text wider in one part than in the rest, lines still bowed) and whose text lines
// come out no straighter than in the unflattened page.
std::vector<FlatResult> flattenPages(const cv::Mat& bgr, const BookModel& model,
                                     const FlattenOptions& options);

// Removes fingers that hold the page at its outer side: skin-coloured areas that reach into
// the page from that side are filled with the paper around them. outerLeft tells which side is
// the page's outer side. The number of areas filled.
int removeFingers(cv::Mat& page, bool outerLeft, bool outerRight);

// Cuts off the edges of the pages underneath that show along the page's sides (thin lines
// parallel to a border, running along most of it); the spine side is left as it is.
void trimStackEdges(cv::Mat& page, bool spineLeft, bool spineRight);

// Lifts the gutter's shadow along the spine side of a page (spineLeft or spineRight) to the
// brightness of the paper beyond it, column by column; ink keeps its darkness relative to the
// paper around it.
void evenGutter(cv::Mat& page, bool spineLeft, bool spineRight);

// Paints dark strips along the page's borders (the book's edge, the cover, the table) in the
// paper's colour.
void removeDarkEdges(cv::Mat& page);

// Evens out the light on a page: the paper takes one colour everywhere, ink keeps its
// darkness relative to the paper around it.
void evenLight(cv::Mat& page);

}  // namespace fs::folivue
