#pragma once
// Synthetic camera pictures with known truth: a flat document, a curved double page, several
// documents on dark glass and a page being turned by a hand. The simulated camera plays them;
// tests use them to score deskew, flattening, OCR, barcodes and page-turn detection.
//
// Everything is deterministic for a given seed: the text on the pages comes from `seed`, the
// sensor noise from the noise seed passed to render(). Pictures are 8-bit BGR cv::Mat of any size
// (up to 5900 x 4400 and more). Text is rendered with Qt (DejaVu Serif for Latin text, WenQuanYi
// Micro Hei for Chinese), so a QGuiApplication must exist; rendering is safe on any thread.
//
// Coordinates: image pixels, x to the right, y down. Angles are in degrees, positive turning
// counter-clockwise as the picture is seen on screen.

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fs::scene {

// A barcode printed on a page. format is a ZXing format name ("QRCode", "Code128", "EAN13",
// "DataMatrix", "PDF417", "Aztec", "Code39", "Code93", "Codabar", "ITF", "EAN8", "UPCA", "UPCE").
struct BarcodeSpec {
    QString format;
    QString text;
    QRectF rectMm;  // where on the page, in millimetres from the page's top-left corner
};

// A picture printed on a page, drawn from its seed: a figure (a coloured chart or drawing on
// white), a photograph or a colour plate (a painting in strong colours).
enum class PictureKind { Figure, Photo, Plate };
struct PictureSpec {
    PictureKind kind = PictureKind::Photo;
    QRectF rectMm;      // from the page's top-left corner; may run past the page's edges (bleed)
    uint64_t seed = 1;
    bool dark = false;  // night, deep shadows or dark paint
};

// What a printed page carries.
struct PageSpec {
    QSizeF sizeMm{148, 210};          // A5 portrait by default
    QString language = "eng";         // "eng", "chi_sim" or "chi_tra": text and font
    double fontPt = 12;               // body text size in points
    bool heading = true;              // a bold heading line at the top
    int pageNumber = 0;               // printed centred in the footer when > 0
    QStringList paragraphs;           // the body text; empty: generated from the seed
    std::vector<BarcodeSpec> barcodes;  // body lines that would overlap a barcode are left out
    std::vector<PictureSpec> pictures;  // the same for pictures
    // Pictures laid out from the seed when `pictures` is empty: figures, photographs, full-page
    // and full-bleed plates, or a dark page with light print; some pages stay text only.
    bool illustrated = false;
    QColor paper{246, 244, 236};
    QColor ink{25, 25, 30};
    uint64_t seed = 1;                // for generated text
    QString fontFamily;               // empty: DejaVu Serif, or WenQuanYi Micro Hei for Chinese
    double margin = 0.12;             // left and right margins, parts of the page's width
    double lineSpacing = 0;           // body line pitch over the font size; 0: 1.55 (Chinese 1.7)
    int columns = 1;                  // body text in one or two columns
    int columnPictures = 0;           // blocks in the text columns (0 to 2), the text flowing around them
};

// One printed line of text, in pixels of the flat page image.
struct TextLine {
    QString text;
    QRectF box;
};

struct BarcodeMark {
    QString format;
    QString text;
    QRectF box;  // flat page pixels
};

// A page as printed: the picture with nothing of the camera in it, and its layout.
struct FlatPage {
    cv::Mat image;        // BGR
    double pxPerMm = 0;
    std::vector<TextLine> lines;  // heading, body lines and the footer, top to bottom
    std::vector<BarcodeMark> barcodes;
    std::vector<QRectF> pictures;  // flat page pixels, cut to the page

    // All line texts joined with '\n' (the words OCR should find).
    QString text() const;
};

// Renders a page at a resolution in pixels per millimetre.
FlatPage renderPage(const PageSpec& spec, double pxPerMm);

// The page as renderPage lays it out: for an illustrated page without pictures of its own, the
// pictures (and for a dark page the paper and ink) its seed chooses.
PageSpec laidOutPage(const PageSpec& spec);

// Camera and light: applied to every picture of a scene.
struct Lighting {
    double brightness = 1.0;        // overall gain
    double falloff = 0.18;          // darkening towards the corners away from the light, 0..1
    QPointF lightCentre{0.5, 0.4};  // brightest point, as fractions of width and height
    double noiseSigma = 2.5;        // sensor noise, grey levels
    double blurSigma = 0.0;         // defocus, pixels of a 1000-pixel-wide picture
    double gloss = 0.0;             // a glossy band of reflected light: how far it lifts to white
    double glossX = 0.6;            // where the band runs, as a fraction of the width
    double glossWidth = 0.04;       // its half-width, as a fraction of the width
};

enum class TurnPhase { None, Resting, HandApproaching, Turning, HandLeaving, Settled };

// The truth about one page in a picture.
struct PageTruth {
    int pageNumber = 0;
    FlatPage flat;
    // Closed outline in image pixels. Flat pages and documents: the four corners, clockwise from
    // the page's own top-left. Spread pages: the top edge from spine to outer edge, then the bottom
    // edge back from outer edge to spine.
    std::vector<QPointF> outline;
    // Spread pages: the top and bottom edges sampled from the spine to the outer edge.
    std::vector<QPointF> topEdge, bottomEdge;
    double angleDeg = 0;  // flat pages and documents: the page's rotation in the picture
    // Maps a point of the flat page image (pixels) to where it appears in the picture.
    std::function<QPointF(QPointF)> toImage;
};

struct SceneTruth {
    std::vector<PageTruth> pages;  // flat: 1; spread: left, right; glass: one per document
    QLineF spine;                  // spreads: the gutter, from its top end to its bottom end
    double focalPx = 0;            // spreads: the camera's distance over the width it sees, in
                                   // pixels (its height times the table's pixels per millimetre)
    std::vector<std::vector<QPointF>> hands;  // outlines of fingers or hands in the picture
    TurnPhase phase = TurnPhase::None;
    double turnAngleDeg = 0;       // page turn: 0 resting on the right, 180 landed on the left
    bool stable = true;            // nothing in the picture moves (no turning page, no moving hand)
};

struct Rendered {
    cv::Mat image;  // BGR
    SceneTruth truth;
};

// A scene renders pictures of any size; an animated scene has several frames.
class Scene {
public:
    virtual ~Scene() = default;
    virtual int frameCount() const { return 1; }
    virtual Rendered render(QSize size, int frame = 0, uint64_t noiseSeed = 1) const = 0;
};

// One flat page on the table.
struct FlatDocumentSpec {
    PageSpec page;
    double angleDeg = 0;
    double coverage = 0.85;          // the page's height (or width, if that fits less) on the picture
    QPointF centre{0.5, 0.5};        // fraction of the picture
    QColor background{38, 38, 42};
    Lighting lighting;
};

// An open book seen from above: two pages bulging up from the gutter.
struct SpreadSpec {
    PageSpec left, right;            // sizes are taken from left
    double curl = 0.12;              // height of the bulge as a fraction of the page width
    double rightCurl = -1;           // the right page's bulge when it differs (>= 0)
    double gutterRise = 0.1;         // how soon the pages rise from the gutter (part of the width)
    double outerDrop = 0.45;         // how far the bulge falls again towards the outer edge
    double outerLift = 0;            // the outer part of a page lifting off the block (part of
                                     // the width it rises at the outer edge)
    double coverage = 0.92;          // how much of the picture the spread fills (above 1: cut off)
    double tiltDeg = 0;              // the book turned on the table
    QPointF offset{0, 0};            // shift of the book on the table from under the camera,
                                     // as a fraction of the picture
    double cameraHeightMm = 400;     // distance of the camera from the table
    double pitchDeg = 0;             // the camera turned off vertical along the picture's height
    double rollDeg = 0;              // and along its width (the picture stays centred on what
                                     // the upright camera would see in its middle)
    double lensK1 = 0;               // radial lens distortion: the picture's corners move out
                                     // (> 0, pincushion) or in (< 0, barrel) by this part
    bool fingers = false;            // fingers holding both outer edges
    QColor table{38, 38, 42};
    QColor cover{70, 35, 30};
    Lighting lighting;
};

// Several documents on dark glass.
struct GlassDocument {
    PageSpec page;                   // sizeMm: the document's size
    QPointF centreMm;                // on the glass, from its top-left corner
    double angleDeg = 0;
};
struct GlassSpec {
    QSizeF glassMm{420, 315};        // the area the camera sees
    std::vector<GlassDocument> documents;
    QColor glass{22, 22, 26};
    bool shadows = true;
    Lighting lighting;
};

// A double page whose right page is turned over by a hand, as a sequence of frames. Turning in
// time with other hands, pauses and disturbances: TurnSequences.h.
struct PageTurnSpec {
    SpreadSpec spread;               // its left and right pages are the first spread
    int frames = 24;                 // resting, hand approaching, turning, hand leaving, settled
    bool hand = true;
};

std::unique_ptr<Scene> makeFlatDocument(const FlatDocumentSpec& spec);
std::unique_ptr<Scene> makeSpread(const SpreadSpec& spec);
std::unique_ptr<Scene> makeGlass(const GlassSpec& spec);
std::unique_ptr<Scene> makePageTurn(const PageTurnSpec& spec);

// Ready-made specs for the usual cases, varied by seed.
FlatDocumentSpec defaultFlatDocument(uint64_t seed, const QString& language = "eng");
SpreadSpec defaultSpread(uint64_t seed, const QString& language = "eng");
GlassSpec defaultGlass(uint64_t seed, int documents = 3);

// A ready-made scene by the name of its kind: "book" (an open book), "page" (one flat page) or
// "documents" (three documents on dark glass). Null for any other name.
std::unique_ptr<Scene> makeSceneOfKind(const QString& kind, uint64_t seed = 1);

// Applies light, defocus and noise to a picture in place (what every scene does last).
void applyLighting(cv::Mat& bgr, const Lighting& light, uint64_t noiseSeed);

// Generated text: sentences of common words (English) or characters (Chinese), for a seed.
QStringList generateParagraphs(const QString& language, uint64_t seed, int paragraphs);

}  // namespace fs::scene
