/*
 * Computes placements by plain arithmetic on the arguments, keeping no state between calls.
 * Results feed later calls: the operator panel's rectangle anchors the tool buttons, the tree and
 * page-list rectangles bound the work area, and the tree switch bounds the colour-mode buttons.
 * Within a chain each rectangle is derived from one set before it, so the order of assignments
 * matters and changing one size or gap shifts what follows.
 */
#include "app/MainLayout.h"

#include <algorithm>
#include <cmath>

namespace fs::layout {

namespace {

WinRect sized(int left, int top, QSize s) { return {left, top, left + s.width(), top + s.height()}; }

// The next button 5 pixels after prev, at prev's top, at the picture's size.
WinRect after(const WinRect& prev, QSize s) { return sized(prev.right + 5, prev.top, s); }

// Works on a copy, so the stored button keeps its size and only the next gap grows:
// after(widened(r, 10), s) starts 15 pixels past r.
WinRect widened(WinRect r, int by) {
    r.right += by;
    return r;
}

}  // namespace

StartRects startRects(const WinRect& workArea) {
    // A 1920 x 1040 work area gives (410, 170); one narrower than 1100 gives a negative x.
    const int x = (workArea.Width() - kRestoreWidth) / 2;
    const int y = (workArea.Height() - kRestoreHeight) / 2;
    StartRects r;
    r.restore = {x, y, x + kRestoreWidth, y + kRestoreHeight};
    r.window = workArea;
    return r;
}

WinRect operatorPanelRect(QSize client, QSize panel) {
    const int left = (client.width() - panel.width()) / 2;
    // The height used here is the caption band's 45, so changing kCaptionBand moves this panel
    // too. A 60-pixel panel in a client 1000 high gets top 1000 - 52 - 15 = 933.
    const int top = client.height() - (panel.height() + kCaptionBand) / 2 - 15;
    return sized(left, top, panel);
}

std::vector<GridPiece> backgroundPieces(QSize image, QSize client) {
    const int W = image.width();
    const int H = image.height();
    const int cw = client.width() - 1;
    const int ch = client.height() - 1;
    const int T = kCaptionBand;
    const int C = kCorner;
    // Each piece pairs an area of the picture with its place in the client. The order shows: the
    // top edge covers x from 1 to cw - 2 and so overlays the top-right corner except for its last
    // column.
    return {
        {QRect(0, 0, 1, 75), QRect(0, 0, 1, T)},                                 // top-left
        {QRect(W - C, 0, C, T), QRect(cw - C, 0, C, T)},                         // top-right
        {QRect(W - C, H - C, C, C), QRect(cw - C, ch - C, C, C)},                // bottom-right
        {QRect(0, H - C, C, C), QRect(0, ch - C, C, C)},                         // bottom-left
        {QRect(0, T, 1, H - T - C), QRect(0, T, 1, ch - T - C)},                 // left edge
        {QRect(1, 0, W - 2, T), QRect(1, 0, cw - 2, T)},                         // top edge
        {QRect(W - 1, T, 1, H - T - C), QRect(cw - 1, T, 1, ch - T - C)},        // right edge
        {QRect(C, H - C, W - 2 * C, C), QRect(C, ch - C, cw - 2 * C, C)},        // bottom edge
        {QRect(1, T, W - 3, H - T - C - 1), QRect(1, T, cw - 2, ch - T - C)},    // centre
    };
}

CaptionButtons captionButtons(const WinRect& client, int w) {
    const int R = client.right;
    const int T = client.top;
    CaptionButtons c;
    // The close button is 52 wide whatever w is. With R = 1100 and w = 40 the left edges run 1048,
    // 1008, 968, 928 and 808.
    c.close = {R - 52, T, R, T + 30};
    c.min = {c.close.left - w, T, c.close.left, T + 30};
    c.option = {c.min.left - w, T, c.min.left, T + 30};
    c.help = {c.option.left - w, T, c.option.left, T + 30};
    c.faq = {c.help.left - w - 80, T + 5, c.help.left, T + 35};
    return c;
}

EditToolButtons editToolButtons(const WinRect& r, int w) {
    EditToolButtons e;
    // Placed from right to left. With r.left = 600 and w = 30, curve spans 550 to 580, pen 514 to
    // 544, rotateEx 478 to 508 and crop 442 to 472.
    e.curve = {r.left - 20 - w, r.top, r.left - 20, r.bottom};
    e.pen = {e.curve.left - 6 - w, r.top, e.curve.left - 6, r.bottom};
    e.rotateEx = {e.pen.left - 6 - w, r.top, e.pen.left - 6, r.bottom};
    e.crop = {e.rotateEx.left - 6 - w, r.top, e.rotateEx.left - 6, r.bottom};
    return e;
}

ToolButtons toolButtons(const WinRect& rc, const WinRect& op, const ToolSizes& s) {
    ToolButtons t;
    t.fitFrame = sized(op.left + 8, op.top + 23, s.fitFrame);
    t.sourceImageSize = after(t.fitFrame, s.sourceImageSize);
    t.rotateRight = after(widened(t.sourceImageSize, 10), s.rotate);
    t.rotateLeft = after(t.rotateRight, s.rotate);
    t.prevImage = after(widened(t.rotateLeft, 10), s.prevImage);
    t.nextImage = after(t.prevImage, s.nextImage);
    t.print = after(widened(t.nextImage, 10), s.print);
    t.ocr = after(t.print, s.ocr);
    t.assist = after(widened(t.ocr, 60), s.assist);
    const WinRect& a = t.assist;
    t.correctModeLabel = {a.left - 45, a.bottom, a.right + 45, a.bottom + 20};
    t.imageProcess = after(widened(a, 100), s.imageProcess);
    const WinRect& b = t.imageProcess;
    t.imageProcessLabel = {b.left - 60, b.bottom, b.right + 70, b.bottom + 20};

    // The picture's width serves as the height too, so the button is square. For rc.bottom = 700
    // and a width of 70, top is 610 and bottom 680, which leaves the label the last 20 rows.
    const int scan = s.startScan.width();
    t.startScan.right = rc.right - 100;
    t.startScan.left = t.startScan.right - scan;
    t.startScan.top = rc.bottom - kBottomBand + (kBottomBand - scan) / 2 - 10;
    t.startScan.bottom = t.startScan.top + scan;
    t.startScanLabel = {t.startScan.left - 45, t.startScan.bottom, t.startScan.right + 45,
                        t.startScan.bottom + 20};

    const int home = s.mainHome.width();
    // Needs startScan already set. Of the 50 pixels between the buttons, startScanLabel takes 45.
    t.mainHome.right = rc.right - 100 - t.startScan.Width() - 50;
    t.mainHome.left = t.mainHome.right - home;
    t.mainHome.top = rc.bottom - kBottomBand + (kBottomBand - home) / 2 - 10;
    t.mainHome.bottom = t.mainHome.top + home;
    // Width() and Height() stand in for the right and bottom edges here and below, which holds for
    // a client rectangle starting at (0, 0).
    t.statusLabel.left = rc.Width() - 290;
    t.statusLabel.right = t.statusLabel.left + 150;
    t.statusLabel.top = t.mainHome.bottom + 5;
    t.statusLabel.bottom = t.statusLabel.top + 25;

    t.treeSwitch.left = rc.left + 3;
    t.treeSwitch.right = t.treeSwitch.left + s.treeSwitch.width();
    t.treeSwitch.top = rc.Height() - (s.treeSwitch.height() + kBottomBand) / 2 - 1;
    t.treeSwitch.bottom = t.treeSwitch.top + s.treeSwitch.height();

    t.edit = editToolButtons(t.imageProcess, s.penWidth);
    return t;
}

WinRect pageListRect(QSize client) {
    return {client.width() - kPageListWidth, kCaptionBand, client.width() - 1,
            client.height() - 91};
}

WinRect treePanelRect(QSize client, int treeWidth, bool collapsed) {
    WinRect r{kTreeLeft, kCaptionBand, kTreeLeft + treeWidth, client.height() - kBottomBand};
    if (collapsed)
        r.right = kCollapsedTreeRight;
    return r;
}

WinRect workArea(const WinRect& tree, const WinRect& pageList, std::span<const int> openSideWidths) {
    // Top and bottom come from the page list, so the area ends one row above the tree panel.
    // Nothing is clamped: side panels wider than the room put right before left.
    WinRect w{tree.right + 1, pageList.top, pageList.left - 1, pageList.bottom};
    for (int width : openSideWidths)
        w.right -= width;
    return w;
}

CameraPanels cameraPanels(const WinRect& W, int zoomHeight) {
    CameraPanels c;
    c.camera = {W.left + kCameraSettingWidth, W.top, W.right, W.bottom - zoomHeight};
    c.setting = {W.left, W.top, W.left + kCameraSettingWidth, W.bottom};
    c.zoom = {W.left + kCameraSettingWidth, c.camera.bottom, W.right, W.bottom};
    return c;
}

WinRect centredInBandUnder(const WinRect& above, QSize bar) {
    const int left = above.left + (above.Width() - bar.width()) / 2;
    // A bar taller than the band gives a negative offset and overlaps the rectangle above: height
    // 100 starts 5 pixels inside it.
    const int top = above.bottom + (kBottomBand - bar.height()) / 2;
    return sized(left, top, bar);
}

WinRect switchButtonRect(const WinRect& r, QSize button) {
    WinRect s;
    s.left = r.left + (r.Width() - button.width()) / 2;
    s.right = s.left + button.width();
    s.bottom = r.top - 1;
    s.top = s.bottom - button.height();
    return s;
}

ShowModeChecks showModeChecks(const WinRect& r, QSize check) {
    const int w = check.width();
    const int h = check.height();
    ShowModeChecks c;
    c.right = {r.right - w, r.top - 1 - h, r.right, r.top - 1};
    c.left = {c.right.left - w, c.right.top, c.right.left, c.right.bottom};
    return c;
}

WinRect batchPanelRect(QSize client, QSize strip, int contentWidth, int titleRight, int buttonsLeft) {
    int x = static_cast<int>((client.width() - strip.width()) / 2.0 - 100.0);
    // The title limit is applied last, so it wins when the room is too small for both. With client
    // 1100, strip 400, content 300, titleRight 200 and buttonsLeft 928, x is 250 and right is 850.
    x = std::max(std::min(x, buttonsLeft - contentWidth), titleRight);
    const int y = (kCaptionBand - strip.height()) / 2;
    const int right = std::max(x + contentWidth, std::min(client.width() - x, buttonsLeft));
    return {x, y, right, kCaptionBand};
}

std::array<QPoint, 5> colorModeButtons(QSize client, QSize button, int leftLimit, int rightLimit) {
    const int w = button.width();
    const int total = 5 * w + 4 * 10;
    // leftLimit is applied last and wins if the limits conflict. Buttons 40 wide need 240 pixels
    // in all, so a rightLimit of 500 keeps x0 at 260 or less.
    const int x0 = std::max(std::min((client.width() - 5 * w - 20) / 2, rightLimit - total), leftLimit);
    const int y = (client.height() - 120) + 45 - button.height() / 2;
    std::array<QPoint, 5> p;
    for (int i = 0; i < 5; ++i)
        p[static_cast<std::size_t>(i)] = QPoint(x0 + i * (w + 10), y);
    return p;
}

BandLimits colorModeLimits(QSize client, const WinRect& treeSwitch, std::span<const WinRect> rightGroup) {
    BandLimits b;
    b.left = treeSwitch.right + kBandGap;
    b.right = client.width();
    for (const WinRect& r : rightGroup)
        b.right = std::min(b.right, r.left);
    // Taken off once, after the minimum is found, so the gap also applies when rightGroup is
    // empty.
    b.right -= kBandGap;
    return b;
}

bool inSizingCorner(QSize client, QPoint p) {
    // There is no upper bound, so points past the right or bottom edge count as well.
    return p.x() >= client.width() - kSizingCorner && p.y() >= client.height() - kSizingCorner;
}

}  // namespace fs::layout
