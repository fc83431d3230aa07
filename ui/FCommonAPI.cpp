/*
 * Keeps an off-screen picture of a window and lets controls copy their piece of it as a
 * background. Init makes the bitmap, Draw paints into it and BlitTo copies it out; a control given
 * the buffer through SetParentBkDC takes its part in CopyParentBk. FBitmap_4State separately holds
 * a set of state pictures.
 */
#include "ui/FCommonAPI.h"

#include "ui/SkinImage.h"
#include "ui/SkinPalette.h"

#include <QPainter>
#include <QWidget>

void FMemDC::Init(const QWidget* target, const QRect& rect) {
    Release();
    m_rect = rect;
    if (m_rect.isEmpty() && target)
        m_rect = target->rect();
    // The bitmap stays null here, which makes Draw and BlitTo do nothing.
    if (m_rect.width() <= 0 || m_rect.height() <= 0)
        return;
    m_bitmap = QImage(m_rect.size(), QImage::Format_ARGB32_Premultiplied);
    m_bitmap.fill(fs::kWindowBackground);
}

void FMemDC::Release() {
    m_bitmap = QImage();
    m_rect = QRect();
}

void FMemDC::Draw(const std::function<void(QPainter&)>& paint) {
    if (m_bitmap.isNull())
        return;
    QPainter p(&m_bitmap);
    // Lets paint use window coordinates even if the buffer covers just part of the window.
    p.translate(-m_rect.topLeft());
    paint(p);
}

void FMemDC::BlitTo(QPainter& dc) const {
    if (!m_bitmap.isNull())
        dc.drawImage(m_rect.topLeft(), m_bitmap);
}

void FCommonAPI::SetParentBkDC(const FMemDC* dc) {
    // Only the pointer is kept, so the buffer has to stay alive while the control can still paint.
    m_pParentBkDC = dc;
    m_bParentBk = true;
}

void FCommonAPI::CopyParentBk(const QWidget* control, QPainter& dc) const {
    if (!control || !m_bParentBk || !m_pParentBkDC || !m_pParentBkDC->IsValid())
        return;
    if (!control->parentWidget())
        return;
    // The control's rectangle in its parent's client coordinates, then in the picture's.
    const QRect inParent = control->geometry();
    // A control at (120, 40) over a buffer that starts at (100, 0) copies from (20, 40).
    const QRect source(inParent.topLeft() - m_pParentBkDC->m_rect.topLeft(), control->size());
    dc.drawImage(QPoint(0, 0), m_pParentBkDC->Bitmap(), source);
}

void FBitmap_4State::LoadImages(const QString& normal, const QString& hover, const QString& down,
                                const QString& disabled) {
    FreeImages();
    m_pNormal = fs::loadSkinImage(normal);
    m_pHover = fs::loadSkinImage(hover);
    m_pDown = fs::loadSkinImage(down);
    m_pDisabled = fs::loadSkinImage(disabled);
}

void FBitmap_4State::FreeImages() {
    m_pNormal = QImage();
    m_pHover = QImage();
    m_pDown = QImage();
    m_pDisabled = QImage();
}
