/*
 * Draws the skinned controls and keeps their state. Event handlers in FButtonBase update the flags
 * and pass the event on to QAbstractButton, which emits clicked. On a repaint, paintEvent copies
 * the parent's background and calls the virtual DrawControl, where the derived class chooses and
 * places its picture by the rules in ButtonRules. Pictures have to be loaded before a control has
 * one to show; a missing one is skipped while drawing.
 */
#include "ui/FButton.h"

#include "ui/ButtonRules.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// ---- FButtonBase -------------------------------------------------------------------------

FButtonBase::FButtonBase(QWidget* parent) : QAbstractButton(parent) {
    // Without tracking, moves arrive only while a mouse button is held, and hover would not show.
    setMouseTracking(true);
    // Qt paints no background first; the backdrop comes from CopyParentBk in paintEvent.
    setAttribute(Qt::WA_NoSystemBackground);
}

FButtonBase::~FButtonBase() = default;

void FButtonBase::SetCheck(bool checked) {
    m_bChecked = checked;
    update();
}

void FButtonBase::SetDisabled(bool disabled) {
    // Drawing reads m_bDisabled, not isEnabled, so a plain setEnabled call would block clicks
    // without choosing the disabled picture.
    m_bDisabled = disabled;
    setEnabled(!disabled);
    update();
}

void FButtonBase::DrawControl(QPainter&, const QRect&) {}

void FButtonBase::DrawCaption(QPainter& dc, const QRect& r, bool bottomLeftAllowed) const {
    if (m_strText.isEmpty())
        return;
    dc.save();
    dc.setFont(fs::makeFont(m_strFontName, m_nFontSize, m_bFontBold ? fs::FW_BOLD : fs::FW_NORMAL,
                            false, false, this));
    dc.setPen(fs::toQColor(m_clrText));
    fs::DrawText(dc, m_strText, r, fs::captionFormat(m_nTextAlign, bottomLeftAllowed));
    dc.restore();
}

void FButtonBase::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    // Has to come before DrawControl, or the background would cover the picture.
    CopyParentBk(this, dc);
    DrawControl(dc, rect());
}

void FButtonBase::mouseMoveEvent(QMouseEvent* e) {
    // The first move after entering starts the hover; later moves find m_bTracking set and ask for
    // no repaint until leaveEvent clears it.
    if (!m_bTracking) {
        m_bTracking = true;
        if (!m_bHover) {
            m_bHover = true;
            update();
        }
    }
    QAbstractButton::mouseMoveEvent(e);
}

void FButtonBase::leaveEvent(QEvent* e) {
    m_bTracking = false;
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void FButtonBase::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_bPressed = true;
        // The mark changes on the press, so a slot on clicked, which comes with the release,
        // already reads the new value from GetCheck.
        m_bChecked = fs::checkAfterPress(m_bChecked, m_bRadio);
        update();
    }
    QAbstractButton::mousePressEvent(e);
}

void FButtonBase::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_bPressed) {
        // Cleared before the base call, because clicked is emitted inside it and its slots then
        // find the button up.
        m_bPressed = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void FButtonBase::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double click is an ordinary press for the button (it still clicks on
    // release) but does not touch the check mark.
    QAbstractButton::mousePressEvent(e);
}

// Auto-repeat is left out so that holding the space bar down changes the mark once. The mark is
// set before the base call, so slots run from there see it.
void FButtonBase::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape belong to no skinned control; the space bar clicks like the mouse.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
        m_bChecked = fs::checkAfterPress(m_bChecked, m_bRadio);
    QAbstractButton::keyPressEvent(e);
}

void FButtonBase::focusInEvent(QFocusEvent* e) {
    QAbstractButton::focusInEvent(e);
    m_bFocus = true;
    update();
}

void FButtonBase::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    m_bFocus = false;
    update();
}

// ---- FButton ------------------------------------------------------------------------------

void FButton::SetImages(const QString& normal, const QString& hover, const QString& down,
                        const QString& disabled) {
    LoadImages(normal, hover, down, disabled);
}

void FButton::LoadImages(const QString& normal, const QString& hover, const QString& down,
                         const QString& disabled) {
    FreeImages();
    m_pImgNormal = fs::loadSkinImage(normal);
    m_pImgHover = fs::loadSkinImage(hover);
    m_pImgDown = fs::loadSkinImage(down);
    m_pImgDisabled = fs::loadSkinImage(disabled);
}

void FButton::FreeImages() {
    m_pImgNormal = QImage();
    m_pImgHover = QImage();
    m_pImgDown = QImage();
    m_pImgDisabled = QImage();
}

// Returns the member itself, not a copy: DrawControl compares its address to learn whether the
// disabled picture was chosen.
const QImage& FButton::ImageOf(fs::PushImage which) const {
    switch (which) {
    case fs::PushImage::Hover:
        return m_pImgHover;
    case fs::PushImage::Down:
        return m_pImgDown;
    case fs::PushImage::Disabled:
        return m_pImgDisabled;
    case fs::PushImage::Normal:
        break;
    }
    return m_pImgNormal;
}

const QImage& FButton::StateImage() const {
    return ImageOf(fs::pushImageFor(m_bPressed, m_bHover, m_bDisabled));
}

void FButton::DrawControl(QPainter& dc, const QRect& rc) {
    const QImage& img = StateImage();
    // With no picture loaded the size is 0 by 0; outside draw mode 1 r is still the whole client,
    // so the caption is drawn alone.
    const QRect r = fs::buttonPictureRect(rc, img.size(), m_nDrawMode);
    // A button whose disabled picture is its normal one would look clickable: it is dimmed.
    const bool dim = m_bDisabled && &img == &m_pImgDisabled && m_pImgDisabled == m_pImgNormal;
    dc.save();
    // The opacity also covers the caption, until restore. A checked FButton_WithCheckState shows
    // its down picture even when disabled, so the address test fails and it keeps full opacity.
    if (dim)
        dc.setOpacity(0.4);
    if (!img.isNull() && r.width() > 0 && r.height() > 0) {
        dc.setRenderHint(QPainter::SmoothPixmapTransform, r.size() != img.size());
        dc.drawImage(r, img);
    }
    DrawCaption(dc, r, false);
    dc.restore();
}

// Overrides the virtual that FButton::DrawControl calls, so placement and drawing are inherited
// and only the choice of picture changes.
const QImage& FButton_WithCheckState::StateImage() const {
    return ImageOf(fs::checkStateImageFor(m_bPressed, m_bHover, m_bDisabled, m_bChecked));
}

// ---- FPictureCtrl -------------------------------------------------------------------------

void FPictureCtrl::SetImage(const QString& path) { m_pImage = fs::loadSkinImage(path); }

void FPictureCtrl::DrawControl(QPainter& dc, const QRect& rc) {
    if (m_pImage.isNull())
        return;
    const QRect r = fs::pictureCtrlRect(rc, m_pImage.size(), m_nDrawMode);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, r.size() != m_pImage.size());
    dc.drawImage(r, m_pImage);
    dc.restore();
}

// ---- FRadioButton and family --------------------------------------------------------------

FRadioButton::FRadioButton(QWidget* parent) : FButtonBase(parent) { m_bRadio = true; }

void FRadioButton::SetImages(const QString& unchecked, const QString& checked,
                             const QString& uncheckedHover, const QString& checkedHover,
                             const QString& disabled) {
    LoadImages(unchecked, checked, uncheckedHover, checkedHover, disabled);
}

void FRadioButton::LoadImages(const QString& unchecked, const QString& checked,
                              const QString& uncheckedHover, const QString& checkedHover,
                              const QString& disabled) {
    FreeImages();
    m_pImgUnchecked = fs::loadSkinImage(unchecked);
    m_pImgChecked = fs::loadSkinImage(checked);
    m_pImgUncheckedHover = fs::loadSkinImage(uncheckedHover);
    m_pImgCheckedHover = fs::loadSkinImage(checkedHover);
    m_pImgDisabled = fs::loadSkinImage(disabled);
}

void FRadioButton::FreeImages() {
    m_pImgUnchecked = QImage();
    m_pImgChecked = QImage();
    m_pImgUncheckedHover = QImage();
    m_pImgCheckedHover = QImage();
    m_pImgDisabled = QImage();
}

const QImage& FRadioButton::StateImage() const {
    switch (fs::radioImageFor(m_bChecked, m_bHover, m_bDisabled)) {
    case fs::RadioImage::Checked:
        return m_pImgChecked;
    case fs::RadioImage::UncheckedHover:
        return m_pImgUncheckedHover;
    case fs::RadioImage::CheckedHover:
        return m_pImgCheckedHover;
    case fs::RadioImage::Disabled:
        return m_pImgDisabled;
    case fs::RadioImage::Unchecked:
        break;
    }
    return m_pImgUnchecked;
}

QRect FRadioButton::DrawPicture(QPainter& dc, const QRect& rc) {
    const QImage& img = StateImage();
    // A picture that is not loaded gives a rectangle of width 0, so the caller can still work out
    // where the text starts.
    const QRect r = fs::radioPictureRect(rc, img.size());
    if (!img.isNull())
        dc.drawImage(r.topLeft(), img);
    return r;
}

void FRadioButton::DrawControl(QPainter& dc, const QRect& rc) {
    const QRect pic = DrawPicture(dc, rc);
    const QString caption = text();
    if (caption.isEmpty())
        return;
    // The text starts 4 pixels after the picture and runs to the client's edge. QRect::right() is
    // left plus width less one, hence the + 1: a client 120 wide from 0 with a 16 wide picture
    // gives a start of 20 and a width of 119 + 1 - 20 = 100.
    const QRect textRect(rc.left() + pic.width() + 4, rc.top(),
                         rc.right() + 1 - (rc.left() + pic.width() + 4), rc.height());
    dc.save();
    dc.setFont(font());
    dc.setPen(QColor(Qt::white));
    fs::DrawText(dc, caption, textRect, fs::DT_SINGLELINE | fs::DT_VCENTER | fs::DT_END_ELLIPSIS);
    dc.restore();
}

// Runs after the FRadioButton constructor has set m_bRadio, so false is what remains and
// checkAfterPress toggles.
FCheckBox::FCheckBox(QWidget* parent) : FRadioButton(parent) { m_bRadio = false; }

void FRadioButton_WithTextAlign::DrawControl(QPainter& dc, const QRect& rc) {
    const QRect pic = DrawPicture(dc, rc);
    // Margins are taken from the picture's rectangle, not the client's: an 80 wide picture with
    // side margins 10 and 6 leaves 64 for the caption.
    const QRect inner(pic.left() + m_nTextMarginLeft, pic.top() + m_nTextMarginTop,
                      pic.width() - m_nTextMarginLeft - m_nTextMarginRight,
                      pic.height() - m_nTextMarginTop - m_nTextMarginBottom);
    DrawCaption(dc, inner, true);
}
