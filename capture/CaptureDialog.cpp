/*
 * Gives derived dialogs a common style, a modal start and access to the camera view and texts.
 * DoModal lets the derived class fill its controls before the event loop starts.
 */
#include "capture/CaptureDialog.h"

#include "app/DialogTexts.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/LanguageTexts.h"
#include "ui/FStatic.h"
#include "ui/Skin.h"
#include "ui/SkinText.h"

namespace {

const char* const kDarkControlsStyle =
    "QLineEdit { color: white; background: #2e2e2e; border: 1px solid #8c8c8c; padding: 2px; }"
    "QLineEdit:disabled { color: #d0d0d0; }"
    "QComboBox { color: white; background: #2e2e2e; border: 1px solid #8c8c8c; padding: 2px 6px; }"
    "QComboBox QAbstractItemView { color: white; background: #2e2e2e; selection-background-color: #505050; }"
    "QSlider::groove:horizontal { height: 4px; background: #8c8c8c; }"
    "QSlider::handle:horizontal { width: 12px; margin: -6px 0; background: #e0e0e0; border-radius: 3px; }"
    "QSlider::handle:horizontal:disabled { background: #8c8c8c; }";

}  // namespace

CCaptureDialog::CCaptureDialog(QWidget* parent, CDlg_Camera* camera)
    : CSkinnedDialog(parent, true), m_pCamera(camera) {
    setStyleSheet(fs::plainButtonStyle() + QString::fromLatin1(kDarkControlsStyle));
}

int CCaptureDialog::DoModal() {
    // Called here and not from the constructor, where a virtual call would not reach the derived
    // class.
    OnInitDialog();
    return exec();
}

// Looks the main window up on each call, so a dialog may be constructed before it exists. The
// result is null when neither a given camera nor a main window is there.
CDlg_Camera* CCaptureDialog::Camera() const {
    if (m_pCamera)
        return m_pCamera;
    CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_dlgCamera : nullptr;
}

const CLanguageTexts& CCaptureDialog::Texts() { return fs::mainWindowTexts(); }

void CCaptureDialog::InitLabel(FStatic& label, float points) {
    label.SetTextAlign(fs::DT_LEFT);
    label.SetTextColor(0xFFFFFF);
    label.SetTextFont(QStringLiteral("Tahoma"), points, false, false, false);
    // Mouse events pass to the widget beneath, so the dialog can still be dragged by its labels.
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
}
