#pragma once
// The skinned button family: push buttons with one picture per state, toggle buttons, radio
// buttons and check boxes drawn from pictures, and picture controls.
//
// FButtonBase keeps the state (hover, pressed, checked, disabled), the caption settings and the
// mouse handling; each derived class only draws. The check mark is the control's own
// (GetCheck/SetCheck), not Qt's checkable state: a left press sets or toggles it, SetCheck
// changes it silently. A click is reported once through QAbstractButton::clicked.

#include "platform/WinCompat.h"
#include "ui/ButtonRules.h"
#include "ui/FCommonAPI.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>

class FButtonBase : public QAbstractButton, public FCommonAPI {
    Q_OBJECT
public:
    explicit FButtonBase(QWidget* parent = nullptr);
    ~FButtonBase() override;

    bool GetCheck() const { return m_bChecked; }
    // Sets the drawn check mark and repaints; notifies nobody.
    void SetCheck(bool checked);
    void SetText(const QString& text) { m_strText = text; }
    void SetFontSize(int points) { m_nFontSize = points; }
    void SetFontBold(bool bold) { m_bFontBold = bold; }
    void SetTextAlign(int code) { m_nTextAlign = code; }
    // Draws the control disabled and disables its window (or the reverse).
    void SetDisabled(bool disabled);

    // Draws the control over its copied background; the base draws nothing.
    virtual void DrawControl(QPainter& dc, const QRect& rc);

    bool m_bFocus = false;
    bool m_bPressed = false;
    bool m_bChecked = false;
    bool m_bRadio = false;
    bool m_bHover = false;
    bool m_bTracking = false;
    bool m_bDisabled = false;
    int m_nFontSize = 9;
    fs::COLORREF m_clrText = 0xFFFFFF;
    bool m_bFontBold = false;
    QString m_strFontName = QStringLiteral("tahoma");
    int m_nDrawMode = 0;
    QString m_strText;
    int m_nTextAlign = 1;

protected:
    // The caption m_strText in the caption font, colour and alignment, into r.
    void DrawCaption(QPainter& dc, const QRect& r, bool bottomLeftAllowed) const;

    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class FButton : public FButtonBase {
    Q_OBJECT
public:
    using FButtonBase::FButtonBase;

    // Pictures for the normal, hover, down and disabled states (full paths).
    void SetImages(const QString& normal, const QString& hover, const QString& down,
                   const QString& disabled);
    void LoadImages(const QString& normal, const QString& hover, const QString& down,
                    const QString& disabled);
    void FreeImages();

    void DrawControl(QPainter& dc, const QRect& rc) override;
    // The picture of the current state.
    virtual const QImage& StateImage() const;

    QImage m_pImgNormal;
    QImage m_pImgHover;
    QImage m_pImgDown;
    QImage m_pImgDisabled;

protected:
    const QImage& ImageOf(fs::PushImage which) const;
};

// A toggle button: while checked it shows the down picture.
class FButton_WithCheckState : public FButton {
    Q_OBJECT
public:
    using FButton::FButton;
    const QImage& StateImage() const override;
};

// One picture: draw mode 1 shows it at natural size at the top-left corner (fitted when larger).
class FPictureCtrl : public FButtonBase {
    Q_OBJECT
public:
    using FButtonBase::FButtonBase;

    void SetImage(const QString& path);
    void SetDrawMode(int mode) { m_nDrawMode = mode; }
    void DrawControl(QPainter& dc, const QRect& rc) override;

    QImage m_pImage;
};

// A radio button drawn from five pictures with its window text (text()) at the right; a click only
// sets the check.
class FRadioButton : public FButtonBase {
    Q_OBJECT
public:
    explicit FRadioButton(QWidget* parent = nullptr);

    // Pictures: unchecked, checked, unchecked hover, checked hover, disabled (full paths).
    void SetImages(const QString& unchecked, const QString& checked,
                   const QString& uncheckedHover, const QString& checkedHover,
                   const QString& disabled);
    void LoadImages(const QString& unchecked, const QString& checked,
                    const QString& uncheckedHover, const QString& checkedHover,
                    const QString& disabled);
    void FreeImages();

    void DrawControl(QPainter& dc, const QRect& rc) override;
    const QImage& StateImage() const;

    QImage m_pImgUnchecked;
    QImage m_pImgChecked;
    QImage m_pImgUncheckedHover;
    QImage m_pImgCheckedHover;
    QImage m_pImgDisabled;

protected:
    // Draws the state picture and returns where it went.
    QRect DrawPicture(QPainter& dc, const QRect& rc);
};

// As FRadioButton, but a click toggles the check.
class FCheckBox : public FRadioButton {
    Q_OBJECT
public:
    explicit FCheckBox(QWidget* parent = nullptr);
};

// As FRadioButton, with the caption m_strText drawn inside the picture (caption font, colour,
// alignment code 0 to 5) between four margins instead of the window text.
class FRadioButton_WithTextAlign : public FRadioButton {
    Q_OBJECT
public:
    using FRadioButton::FRadioButton;
    void DrawControl(QPainter& dc, const QRect& rc) override;

    int m_nTextMarginLeft = 0;
    int m_nTextMarginTop = 0;
    int m_nTextMarginRight = 0;
    int m_nTextMarginBottom = 0;
};
