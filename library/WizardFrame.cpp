/*
 * Builds the common look of the wizards in two stages. The constructor fixes the size and places
 * the controls, and InitFrame later paints the background, sets the texts and hands that
 * background to the controls, so it has to run before the dialog is shown. SetTip may change the
 * explanation at any time afterwards. The close button and a close request both end in
 * done(IDCANCEL).
 */
#include "library/WizardFrame.h"

#include "platform/WinCompat.h"
#include "ui/MessageBox.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QCloseEvent>

namespace fs {

// The size is fixed first because the positions below are computed from width(). At a width of 400
// the close button starts at 360 and the explanation is 316 wide, which leaves a margin of 20 on
// the right.
WizardFrame::WizardFrame(QSize size) : CSkinnedDialog(nullptr, true) {
    setFixedSize(size);
    setStyleSheet(plainButtonStyle() + EditStyle());
    // Mouse events pass through these controls to the dialog, so it can also be dragged by its
    // title and its explanation.
    for (QWidget* w : std::initializer_list<QWidget*>{&m_stTitle, &m_picTip, &m_stTip})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_btnClose.setGeometry(width() - 40, 0, 40, 25);
    m_stTitle.setGeometry(12, 0, width() / 2, 35);
    m_picTip.setGeometry(18, 48, 36, 36);
    m_stTip.setGeometry(64, 46, width() - 84, 58);
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(IDCANCEL); });
}

QString WizardFrame::EditStyle() {
    return QStringLiteral(
        "QLineEdit, QSpinBox { color: #ffffff; background-color: #3a3a3a; border: 1px solid #707070;"
        " border-radius: 2px; padding: 2px 5px; selection-background-color: #2f7dc8; }"
        "QLineEdit:focus, QSpinBox:focus { border-color: #3cc86a; }"
        "QLineEdit:disabled, QLineEdit:read-only { color: #d0d0d0; background-color: #4a4a4a; }");
}

void WizardFrame::InitFrame(const QString& title, const QString& fallbackTitle, const QString& tip) {
    buildSkinBackground(m_memDC, this, u"bg\\bg_small.png", 1, 33, 1, 31);
    setCloseSkin(m_btnClose);
    m_stTitle.SetText(title.isEmpty() ? fallbackTitle : title);
    m_stTitle.SetTextAlign(DT_LEFT);
    m_stTitle.SetTextColor(0xFFFFFF);
    m_stTitle.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_picTip.SetImage(skinFile(u"tooltip\\light.png"));
    m_picTip.SetDrawMode(1);
    m_stTip.SetTextAlign(DT_LEFT);
    m_stTip.SetTextColor(0xFFFFFF);
    m_stTip.SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
    m_stTip.SetMultiLine();
    SetTip(tip);
    ShareBackground({&m_btnClose, &m_stTitle, &m_picTip, &m_stTip});
}

void WizardFrame::SetTip(const QString& tip) {
    m_stTip.SetText(messageBoxLines(tip));
    m_stTip.update();
}

// The controls get the address of m_memDC, not a picture of their own, so they depend on this
// dialog's background.
void WizardFrame::ShareBackground(std::initializer_list<FCommonAPI*> controls) {
    for (FCommonAPI* c : controls)
        c->SetParentBkDC(&m_memDC);
}

void WizardFrame::closeEvent(QCloseEvent* e) {
    // The event is refused so that Qt does not close the window by its own route; done() ends the
    // dialog with the wanted result.
    e->ignore();
    done(IDCANCEL);
}

}  // namespace fs
