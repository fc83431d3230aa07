#pragma once
// Skinned labels and swatches. They share the button base (hover, check, copied background) and
// each draws its own text or colour.

#include "ui/FButton.h"

#include <QFont>

#include <cstdint>
#include <optional>

// A text label: m_strLabel in the window's font and m_clrLabel, on one line with an ellipsis or
// word-wrapped (SetMultiLine).
class FStatic : public FButtonBase {
    Q_OBJECT
public:
    explicit FStatic(QWidget* parent = nullptr);

    void SetText(const QString& text) { m_strLabel = text; }
    void SetTextColor(fs::COLORREF color) { m_clrLabel = color; }
    void SetTextAlign(unsigned align) { m_nAlign = align; }
    void SetMultiLine() { m_bSingleLine = 0; }
    // Makes the label's font: the size is cut to whole points; bold is the heaviest weight.
    void SetTextFont(const QString& face, float points, bool bold, bool italic, bool underline);

    void DrawControl(QPainter& dc, const QRect& rc) override;

    QString m_strLabel = QStringLiteral("FStatic");
    std::optional<QFont> m_pFont;
    fs::COLORREF m_clrLabel = 0;
    unsigned m_nAlign = 1;  // DT_CENTER
    uint8_t m_bSingleLine = 1;
};

// A tab-like text button: a click sets the check; the checked one gets a 3-pixel bar under it.
class FStatic_ColorMode : public FButtonBase {
    Q_OBJECT
public:
    explicit FStatic_ColorMode(QWidget* parent = nullptr);

    void SetText(const QString& text) { m_strLabel = text; }
    void SetTextFont(const QString& face, int points, bool bold, bool italic, bool underline);
    void SetNormalColor(fs::COLORREF c) { m_clrNormal = c; }
    void SetHoverColor(fs::COLORREF c) { m_clrHover = c; }

    void DrawControl(QPainter& dc, const QRect& rc) override;

    QString m_strLabel = QStringLiteral("FStatic");
    std::optional<QFont> m_pFont;
    fs::COLORREF m_clrNormal = 0x808080;
    fs::COLORREF m_clrChecked = 0x00FF00;
    fs::COLORREF m_clrHover = 0x000000;
    fs::COLORREF m_clrCheckedHover = 0x00FF00;
};

// A text button whose colour follows the hover only.
class FStatic_withStateColor : public FStatic_ColorMode {
    Q_OBJECT
public:
    using FStatic_ColorMode::FStatic_ColorMode;
    void DrawControl(QPainter& dc, const QRect& rc) override;
};

// A colour swatch; selected or hovered it is drawn one pixel larger all round.
class FClr : public FButtonBase {
    Q_OBJECT
public:
    using FButtonBase::FButtonBase;

    void SetColor(fs::COLORREF color, bool selected);
    fs::COLORREF GetColor() const { return m_clrColor; }
    void DrawControl(QPainter& dc, const QRect& rc) override;

    uint8_t m_bSelected = 0;
    fs::COLORREF m_clrColor = 255;
};

// A shape swatch: a filled ellipse (shape 1) or rectangle in a colour.
class FXinZhuang : public FButtonBase {
    Q_OBJECT
public:
    using FButtonBase::FButtonBase;

    void SetShape(int shape) { m_nShape = shape; }
    void SetColor(fs::COLORREF color, bool selected);
    fs::COLORREF GetColor() const { return m_clrColor; }
    void DrawControl(QPainter& dc, const QRect& rc) override;

    int m_nShape = 0;
    uint8_t m_bSelected = 0;
    fs::COLORREF m_clrColor = 255;
};
