/*
 * Draws text labels, tab-like text buttons and colour swatches on top of FButtonBase. Each
 * DrawControl reads the label, colours and hover or check flags at paint time, so the setters here
 * store their values and call update(). SetTextFont also installs the font on the widget, and the
 * text drawing takes it from there through font().
 */
#include "ui/FStatic.h"

#include "ui/SkinText.h"

#include <QPainter>

namespace {

QFont labelFont(const QString& face, int points, bool bold, bool italic, bool underline,
                const QWidget* w) {
    return fs::makeFont(face, points, bold ? fs::FW_HEAVY : fs::FW_NORMAL, italic, underline, w);
}

}  // namespace

FStatic::FStatic(QWidget* parent) : FButtonBase(parent) {}

void FStatic::SetTextFont(const QString& face, float points, bool bold, bool italic,
                          bool underline) {
    // The cast drops the fraction: 10.9 points becomes 10.
    m_pFont = labelFont(face, static_cast<int>(points), bold, italic, underline, this);
    setFont(*m_pFont);
    update();
}

void FStatic::DrawControl(QPainter& dc, const QRect& rc) {
    dc.save();
    dc.setFont(font());
    dc.setPen(fs::toQColor(m_clrLabel));
    // Vertical centring and the ellipsis go with the single-line format; wrapped text gets
    // neither. m_nAlign is a DT_ flag and is combined with either.
    const unsigned format = m_bSingleLine
                                ? (fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_END_ELLIPSIS)
                                : fs::DT_WORDBREAK;
    fs::DrawText(dc, m_strLabel, rc, format | m_nAlign);
    dc.restore();
}

// FStatic_withStateColor inherits this constructor, so m_bRadio is set there too.
FStatic_ColorMode::FStatic_ColorMode(QWidget* parent) : FButtonBase(parent) { m_bRadio = true; }

void FStatic_ColorMode::SetTextFont(const QString& face, int points, bool bold, bool italic,
                                    bool underline) {
    m_pFont = labelFont(face, points, bold, italic, underline, this);
    setFont(*m_pFont);
    update();
}

void FStatic_ColorMode::DrawControl(QPainter& dc, const QRect& rc) {
    dc.save();
    dc.setFont(font());
    dc.setPen(fs::toQColor(fs::stateTextColor(m_bChecked, m_bHover, m_clrNormal, m_clrChecked,
                                          m_clrHover, m_clrCheckedHover)));
    fs::DrawText(dc, m_strLabel, rc,
                 fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_CENTER | fs::DT_END_ELLIPSIS);
    // QRect::bottom() is the last row inside, hence the + 1: for a 30-pixel high rc at 0 the bar
    // starts at 27 and covers rows 27 to 29. It uses m_clrCheckedHover whether hovered or not.
    if (m_bChecked)
        dc.fillRect(QRect(rc.left(), rc.bottom() + 1 - 3, rc.width(), 3),
                    fs::toQColor(m_clrCheckedHover));
    dc.restore();
}

// Ignores m_bChecked: a checked button keeps its hover or normal colour and gets no bar.
void FStatic_withStateColor::DrawControl(QPainter& dc, const QRect& rc) {
    dc.save();
    dc.setFont(font());
    dc.setPen(fs::toQColor(m_bHover ? m_clrHover : m_clrNormal));
    fs::DrawText(dc, m_strLabel, rc,
                 fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_CENTER | fs::DT_END_ELLIPSIS);
    dc.restore();
}

void FClr::SetColor(fs::COLORREF color, bool selected) {
    m_clrColor = color;
    m_bSelected = selected ? 1 : 0;
    update();
}

void FClr::DrawControl(QPainter& dc, const QRect& rc) {
    dc.fillRect(fs::swatchRect(rc, m_bHover, m_bSelected != 0), fs::toQColor(m_clrColor));
}

void FXinZhuang::SetColor(fs::COLORREF color, bool selected) {
    m_clrColor = color;
    m_bSelected = selected ? 1 : 0;
    update();
}

void FXinZhuang::DrawControl(QPainter& dc, const QRect& rc) {
    // The 4-pixel inset applies after the hover or selection growth, so the shape grows along with
    // its swatch.
    const QRect r = fs::swatchRect(rc, m_bHover, m_bSelected != 0).adjusted(4, 4, -4, -4);
    const QColor c = fs::toQColor(m_clrColor);
    // Any shape other than 1 is drawn as a rectangle. The ellipse changes hint, pen and brush, so
    // that branch alone saves the painter; without a pen no outline widens it.
    if (m_nShape == 1) {
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing);
        dc.setPen(Qt::NoPen);
        dc.setBrush(c);
        dc.drawEllipse(QRectF(r));
        dc.restore();
    } else {
        dc.fillRect(r, c);
    }
}
