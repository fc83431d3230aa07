/*
 * Computes where a picture or its grid pieces go, then paints them. DrawImage asks imagePlacement
 * for one target rectangle, while the nine-grid functions first build a list of source and
 * destination pairs that drawPieces paints in order. The piece builders do no checks of their own:
 * small pictures or targets can give empty or negative sizes, and drawPieces drops those.
 */
#include "ui/SkinGeometry.h"

#include "ui/SkinImage.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

QRect CenterRect(const QRect& src, int w, int h) {
    // The + 1 puts an odd spare pixel on the left or top: 5 wide in 10 gives (10 - 5 + 1) / 2 = 3,
    // leaving 2 on the right. imagePlacement has no + 1 and would give 2.
    const int left = (src.width() - w + 1) / 2 + src.left();
    const int top = (src.height() - h + 1) / 2 + src.top();
    return QRect(left, top, w, h);
}

double FitRect(int left, int top, int right, int bottom, int w, int h, QRect& out) {
    // Keeps the divisions below from dividing by zero.
    if (w <= 0 || h <= 0) {
        out = QRect(left, top, 0, 0);
        return 0.0;
    }
    const double boxW = right - left;
    const double boxH = bottom - top;
    // The tighter direction decides, and small pictures are enlarged too. A 200 x 200 picture in a
    // 100 x 50 box gets min(0.5, 0.25) = 0.25, so it is 50 x 50 at x = 25, y = 0.
    const double scale = std::min(boxW / w, boxH / h);
    const int fw = static_cast<int>(scale * w);
    const int fh = static_cast<int>(scale * h);
    const int x = static_cast<int>((boxW - fw) / 2.0 + left);
    const int y = static_cast<int>((boxH - fh) / 2.0 + top);
    out = QRect(x, y, fw, fh);
    return scale;
}

double FitRect(const QRect& box, int w, int h, QRect& out) {
    // QRect::right() is left + width - 1, so the exclusive edges are computed here instead.
    return FitRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height(), w,
                   h, out);
}

namespace fs {

QRect imagePlacement(const QRect& r, QSize picture, bool alwaysFit) {
    const int w = picture.width();
    const int h = picture.height();
    if (!alwaysFit && w < r.width() && h < r.height()) {
        const int top = r.top() + (r.height() - h) / 2;
        const int left = r.left() + (r.width() - w) / 2;
        return QRect(left, top, w, h);
    }
    QRect out;
    FitRect(r, w, h, out);
    return out;
}

std::vector<GridPiece> nineGridPieces(QSize image, QSize dest, int L, int T, int R, int B,
                                      bool drawCentre) {
    const int iw = image.width();
    const int ih = image.height();
    const int W = dest.width();
    const int H = dest.height();
    // Sources are given as (left, top, right, bottom), destinations as (x, y, width, height).
    auto src = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    // Corners come first, then the edge strips. The two lower corners are B x B squares, so the
    // bottom strip runs from B to W - B whatever L and R are. Corners keep their size; strips
    // stretch along one direction.
    std::vector<GridPiece> p = {
        {src(0, 0, L, T), QRect(0, 0, L, T)},
        {src(iw - R, 0, iw, T), QRect(W - R, 0, R, T)},
        {src(iw - B, ih - B, iw, ih), QRect(W - B, H - B, B, B)},
        {src(0, ih - B, B, ih), QRect(0, H - B, B, B)},
        {src(0, T, L, ih - B), QRect(0, T, L, H - (B + T))},
        {src(L, 0, iw - R - 1, T), QRect(L, 0, W - (L + R), T)},
        {src(iw - R, T, iw, ih - B), QRect(W - R, T, R, H - (B + T))},
        {src(B, ih - B, iw - B, ih), QRect(B, H - B, W - 2 * B, B)},
    };
    if (drawCentre)
        p.push_back({src(L, T, iw - R - 1, ih - B - 1), QRect(L, T, W - (L + R), H - (T + B))});
    return p;
}

std::vector<GridPiece> nineGrid1pxPieces(QSize image, const QRect& dest, bool drawCentre) {
    const int iw = image.width();
    const int ih = image.height();
    const int l = dest.left();
    const int t = dest.top();
    // For a target 100 wide at x = 0, rr and W are 98, so the right frame column is drawn at x =
    // 97. The height is used in full.
    const int rr = dest.left() + dest.width() - 2;
    const int W = rr - l;
    const int H = dest.height();
    std::vector<GridPiece> p = {
        {QRect(0, 0, 1, 1), QRect(l, t, 1, 1)},
        {QRect(iw - 1, 0, 1, 1), QRect(l + W - 1, t, 1, 1)},
        {QRect(iw - 1, ih - 1, 1, 1), QRect(l + W - 1, t + H - 1, 1, 1)},
        {QRect(0, ih - 1, 1, 1), QRect(l, t + H - 1, 1, 1)},
        {QRect(0, 1, 1, ih - 2), QRect(l, t + 1, 1, H - 2)},
        {QRect(1, 0, iw - 2, 1), QRect(l + 1, t, W - 2, 1)},
        {QRect(iw - 1, 1, 1, ih - 2), QRect(l + W - 1, t + 1, 1, H - 2)},
        {QRect(1, ih - 1, iw - 2, 1), QRect(l + 1, t + H - 1, W - 2, 1)},
    };
    if (drawCentre)
        p.push_back({QRect(1, 1, iw - 3, ih - 3), QRect(l + 1, t + 1, W - 2, H - 2)});
    return p;
}

void drawPieces(QPainter& dc, const QImage& img, const std::vector<GridPiece>& pieces) {
    if (img.isNull())
        return;
    const QRect bounds = img.rect();
    for (const GridPiece& piece : pieces) {
        // Only the source is clipped to the picture; what remains is stretched over the whole
        // destination piece.
        const QRect s = piece.source.intersected(bounds);
        if (s.width() <= 0 || s.height() <= 0 || piece.dest.width() <= 0 ||
            piece.dest.height() <= 0)
            continue;
        // Equal sizes are copied pixel for pixel, without resampling.
        if (s.size() == piece.dest.size()) {
            dc.drawImage(piece.dest.topLeft(), img, s);
        } else {
            const QImage part = img.copy(s).scaled(piece.dest.size(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
            dc.drawImage(piece.dest.topLeft(), part);
        }
    }
}

}  // namespace fs

void DrawImage(QPainter& dc, const QImage& img, const QRect& r, bool alwaysFit) {
    if (img.isNull())
        return;
    const QRect dest = fs::imagePlacement(r, img.size(), alwaysFit);
    // Fitting can truncate a side to 0: a 1000 x 1 picture in a 10 x 10 box has scale 0.01 and no
    // height.
    if (dest.width() <= 0 || dest.height() <= 0)
        return;
    // Saving the painter keeps the changed render hint from reaching the caller's later drawing.
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, dest.size() != img.size());
    dc.drawImage(QRectF(dest), img, QRectF(img.rect()));
    dc.restore();
}

void DrawImageFile(QPainter& dc, const QString& path, const QRect& r, bool alwaysFit) {
    // The file is read and decoded on every call, so for frequent repaints keep the QImage and
    // call DrawImage.
    DrawImage(dc, fs::loadSkinImage(path), r, alwaysFit);
}

void DrawImageNineGrid(QPainter& dc, const QImage& img, const QRect& dest, int left, int top,
                       int right, int bottom, bool drawCentre) {
    fs::drawPieces(dc, img,
                   fs::nineGridPieces(img.size(), dest.size(), left, top, right, bottom,
                                      drawCentre));
}

void DrawImageNineGrid1px(QPainter& dc, const QImage& img, const QRect& dest, int, int, int, int,
                          bool drawCentre) {
    fs::drawPieces(dc, img, fs::nineGrid1pxPieces(img.size(), dest, drawCentre));
}
