#pragma once
// The drawing base every skinned control and dialog shares.
//
// FMemDC is a dialog's background picture: built once over the client area and painted by the
// dialog. FCommonAPI is the mix-in of the skinned controls: it remembers that picture so a control
// can paint the piece lying under it first (the control looks transparent), and offers the
// picture placement functions. FBitmap_4State holds the four state pictures of a small element
// that a control draws itself.

#include "ui/SkinGeometry.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

// A picture over an area of a target window, in the target's coordinates.
class FMemDC {
public:
    FMemDC() = default;
    virtual ~FMemDC() = default;
    FMemDC(const FMemDC&) = delete;
    FMemDC& operator=(const FMemDC&) = delete;

    // Makes a new picture of rect's size (the target's client area when rect is empty), filled
    // with the windows' background colour. The previous picture is released.
    void Init(const QWidget* target, const QRect& rect = {});
    void Release();

    bool IsValid() const { return !m_bitmap.isNull(); }
    QImage& Bitmap() { return m_bitmap; }
    const QImage& Bitmap() const { return m_bitmap; }
    // Paints into the picture in the target's coordinates.
    void Draw(const std::function<void(QPainter&)>& paint);
    // Copies the picture to the target's painter at its own place.
    void BlitTo(QPainter& dc) const;

    QRect m_rect;  // the area of the target that the picture covers

private:
    QImage m_bitmap;
};

class FCommonAPI {
public:
    FCommonAPI() = default;
    virtual ~FCommonAPI() = default;

    // The parent dialog's background; the dialog outlives its controls' painting.
    void SetParentBkDC(const FMemDC* dc);
    // Paints the part of the parent's background under the control at the painter's (0, 0).
    // Nothing without a control, a parent or a parent background.
    void CopyParentBk(const QWidget* control, QPainter& dc) const;

    static QRect CenterRect(const QRect& src, int w, int h) { return ::CenterRect(src, w, h); }
    static double FitRect(int l, int t, int r, int b, int w, int h, QRect& out) {
        return ::FitRect(l, t, r, b, w, h, out);
    }
    static void DrawImage(QPainter& dc, const QImage& img, const QRect& r, bool alwaysFit) {
        ::DrawImage(dc, img, r, alwaysFit);
    }
    static void DrawImageFile(QPainter& dc, const QString& path, const QRect& r, bool alwaysFit) {
        ::DrawImageFile(dc, path, r, alwaysFit);
    }
    static void DrawImageNineGrid(QPainter& dc, const QImage& img, const QRect& dest, int l,
                                  int t, int r, int b, bool drawCentre) {
        ::DrawImageNineGrid(dc, img, dest, l, t, r, b, drawCentre);
    }
    static void DrawImageNineGrid1px(QPainter& dc, const QImage& img, const QRect& dest, int l,
                                     int t, int r, int b, bool drawCentre) {
        ::DrawImageNineGrid1px(dc, img, dest, l, t, r, b, drawCentre);
    }

    bool m_bParentBk = false;
    const FMemDC* m_pParentBkDC = nullptr;
};

// Four state pictures: normal, hover, down, disabled (null until loaded).
class FBitmap_4State : public FCommonAPI {
public:
    void LoadImages(const QString& normal, const QString& hover, const QString& down,
                    const QString& disabled);
    void FreeImages();

    QImage m_pNormal;
    QImage m_pHover;
    QImage m_pDown;
    QImage m_pDisabled;
};
