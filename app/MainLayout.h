#pragma once
// The placement rules of the main window, as plain functions of sizes and rectangles: the start-up
// rectangles, the background pieces, the caption buttons, the page tool bar on the operator
// panel, the panels and the buttons attached to them. Rectangles are (left, top, right, bottom)
// in the main window's client coordinates, right and bottom outside; divisions truncate.

#include "platform/WinCompat.h"
#include "ui/SkinGeometry.h"

#include <QPoint>
#include <QSize>

#include <array>
#include <span>
#include <vector>

namespace fs::layout {

constexpr int kCaptionBand = 45;       // height of the caption band; panels start below it
constexpr int kBottomBand = 90;        // height of the bottom band
constexpr int kCorner = 90;            // background corner pieces
constexpr int kCameraSettingWidth = 245;
constexpr int kTreeLeft = 1;
constexpr int kCollapsedTreeRight = 3;  // a collapsed tree is 2 pixels wide
constexpr int kStartTreeWidth = 270;
constexpr int kPageListWidth = 290;
constexpr int kRestoreWidth = 1100;
constexpr int kRestoreHeight = 700;
constexpr int kSizingCorner = 10;      // the bottom-right corner that sizes the window
constexpr int kRoundCorner = 3;        // corner ellipse of the window region

// The window at start-up covers the work area exactly; restoring returns
// to 1100 x 700 pixels centred in the work area (its own left and top not added).
struct StartRects {
    WinRect window;
    WinRect restore;
};
StartRects startRects(const WinRect& workArea);

// The operator-panel picture, centred at the bottom over the bottom band.
WinRect operatorPanelRect(QSize client, QSize panel);

// The nine pieces of the background picture over the client area, in drawing order: corners,
// edges, centre. The last column and row of the client are not drawn.
std::vector<GridPiece> backgroundPieces(QSize image, QSize client);

// Caption buttons from the right edge: close, minimise, options, help, and the wider, lower FAQ
// text button. buttonWidth is the caption buttons' template width.
struct CaptionButtons {
    WinRect close;
    WinRect min;
    WinRect option;
    WinRect help;
    WinRect faq;
};
CaptionButtons captionButtons(const WinRect& client, int buttonWidth);

// Picture sizes that place the tool buttons.
struct ToolSizes {
    QSize fitFrame;         // FitFrame\normal.png
    QSize sourceImageSize;  // SourceImageSize\normal.png
    QSize rotate;           // rotate\left\normal.png (both rotate buttons)
    QSize prevImage;        // FrontAfterImage\FrontImage\normal.png
    QSize nextImage;        // FrontAfterImage\AfterImage\normal.png
    QSize print;            // print\normal.png
    QSize ocr;              // ocr\normal.png
    QSize assist;           // AutoFlat\normal.png
    QSize imageProcess;     // AssistFunction\manual\normal.png
    QSize startScan;        // StartScan\normal.png
    QSize mainHome;         // MainHome\normal.png
    QSize treeSwitch;       // switch\show.png
    int penWidth = 0;       // Pen\normal.png
};

struct EditToolButtons {
    WinRect curve;
    WinRect pen;
    WinRect rotateEx;
    WinRect crop;
};
// The four edit buttons left of the image-processing button: the curve button ends 20 pixels
// before it, the others 6 pixels apart.
EditToolButtons editToolButtons(const WinRect& imageProcess, int penWidth);

struct ToolButtons {
    WinRect fitFrame;
    WinRect sourceImageSize;
    WinRect rotateRight;
    WinRect rotateLeft;
    WinRect prevImage;
    WinRect nextImage;
    WinRect print;
    WinRect ocr;
    WinRect assist;
    WinRect correctModeLabel;
    WinRect imageProcess;
    WinRect imageProcessLabel;
    WinRect startScan;
    WinRect startScanLabel;
    WinRect mainHome;
    WinRect statusLabel;
    WinRect treeSwitch;
    EditToolButtons edit;
};
// The page tool bar on the operator panel (buttons 5 pixels apart, with wider gaps after the
// 1:1, rotate-left, next-page, OCR and assisted-processing buttons), the scan and main-page
// buttons in the bottom band at the right with their labels, the tree switch at the left.
ToolButtons toolButtons(const WinRect& client, const WinRect& operatorPanel, const ToolSizes& s);

// The page list: x from client width - 290 to client width - 1, y from 45 to client height - 91.
WinRect pageListRect(QSize client);
// The tree panel: from (1, 45), treeWidth wide (2 when collapsed), down to 90 pixels above the
// bottom.
WinRect treePanelRect(QSize client, int treeWidth, bool collapsed);
// Between the tree panel and the page list, 1 pixel from each, narrowed by the open side panels.
WinRect workArea(const WinRect& tree, const WinRect& pageList, std::span<const int> openSideWidths);

// The camera view right of the capture settings, above the zoom strip.
struct CameraPanels {
    WinRect camera;
    WinRect setting;
    WinRect zoom;
};
CameraPanels cameraPanels(const WinRect& work, int zoomHeight);
// A bar of the given size centred under the rectangle in a 90-pixel band (the capture tool bar
// under the zoom strip, the auto-scan strip under the camera view).
WinRect centredInBandUnder(const WinRect& above, QSize bar);
// The browse/camera switch centred on the top edge of the reference panel, just above it.
WinRect switchButtonRect(const WinRect& reference, QSize button);
// The show-right toggle at the page view's top-right corner, just above it; show-left left of it.
struct ShowModeChecks {
    WinRect left;
    WinRect right;
};
ShowModeChecks showModeChecks(const WinRect& pageView, QSize check);
// The batch strip in the caption band, reaching down to the band's bottom: centred 100 pixels left
// of centre (by its template width), but its content (contentWidth from its left) moved left to
// end before buttonsLeft (the first caption button), and never left of titleRight (where the
// caption's text ends). It reaches as far right as it is left of the right edge, but not under
// the caption buttons unless its content needs it.
WinRect batchPanelRect(QSize client, QSize strip, int contentWidth, int titleRight, int buttonsLeft);
// Top-left corners of the five colour-mode buttons, 10 pixels apart: centred, but moved left to
// end before rightLimit (the bottom band's buttons on the right), never left of leftLimit.
std::array<QPoint, 5> colorModeButtons(QSize client, QSize button, int leftLimit, int rightLimit);
// Where the colour-mode buttons may lie: kBandGap right of the tree switch and left of the first
// of the shown buttons and label texts at the bottom band's right (the main-page button, the scan
// button and their labels); up to kBandGap before the client's right edge without any.
struct BandLimits {
    int left = 0;
    int right = 0;
};
constexpr int kBandGap = 10;
BandLimits colorModeLimits(QSize client, const WinRect& treeSwitch, std::span<const WinRect> rightGroup);

// Whether a client point lies in the sizing corner.
bool inSizingCorner(QSize client, QPoint p);

}  // namespace fs::layout
