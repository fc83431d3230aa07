/*
 * Runs the rotate and crop bars and holds the save, reset and close steps that the pen bar shares
 * with them. The bars change no picture themselves: their buttons call CDlg_ImgPreview, which acts
 * when the selected view is in the matching mode. The rotate bar adds its steps up to one angle
 * and sends the sum each time. An edit enables save and reset, and a successful save or a reset
 * disables them again. Cancel goes through CloseRotateCropBar, which deals with unsaved views
 * before it leaves the mode.
 */
#include "imaging/Dlg_RotateCrop.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "imaging/PageTypes.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

#include <QRegularExpressionValidator>

#include <cmath>

namespace {

// The edit and the two arrow buttons on the rotate bar's left.
constexpr QRect kStepEdit{5, 0, 44, 24};
constexpr int kArrowWidth = 26;

}  // namespace

// Returns true only when the page has been saved. A cancelled question, a failed save and a
// missing main window all give false, and callers then leave their buttons and angle alone.
bool AskAndSaveEdits() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return false;
    const CLanguageTexts& t = main->m_config.m_texts;
    if (fs::askUser(t.m_strMessageBox_Tooltip,
                    t.m_strMessageBox_ImageSave + QStringLiteral("\\n") + t.m_strMessageBox_CannotRestore,
                    true, 0, main) == fs::IDCANCEL)
        return false;
    // A failed save has told the user why.
    if (!main->SaveEditedImage())
        return false;
    fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_SaveSuccess, false, 0, main);
    return true;
}

// Has the main window bring back the source image and then clears the modified mark, in that
// order. It does not know which bar called it, so each caller turns off its own save and reset
// buttons.
void ResetView() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->OnBnClickedSourceImage();
    main->m_dlgImgPreview.ClearModified();
}

void SetButtonsEnabled(std::initializer_list<FButton*> buttons, bool bEnable) {
    for (FButton* b : buttons) {
        // SetDisabled has the opposite sense of bEnable, hence the negation.
        b->SetDisabled(!bEnable);
        b->update();
    }
}

// Serves as cancel for the pen bar too, not just for rotate and crop. Without a main window the
// bar stays open.
void CloseRotateCropBar(QWidget& bar) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_ImgPreview& preview = main->m_dlgImgPreview;
    // All three views are asked about, not just the selected one, and this happens before
    // ExitOperatorMode, while the views are still in their edit mode.
    for (int view : {kImgViewWhole, kImgViewLeft, kImgViewRight})
        preview.AskSaveView(view);
    bar.hide();
    preview.ExitOperatorMode();
    // Brings back the assist bar that gave way to the edit bar. With no view selected this call
    // does nothing.
    preview.ShowAssistToolbar(true);
    main->m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
    preview.m_dlgAssist.m_bToolActive = 0;
}

// ---- rotate bar ---------------------------------------------------------------------------

CDlg_Rotate::CDlg_Rotate() : CEditToolBar(IDD, QSize(229, 39)) {
    QObject::connect(&m_btnLeft, &QPushButton::clicked, this, [this] { OnBnClickedLeft(); });
    QObject::connect(&m_btnRight, &QPushButton::clicked, this, [this] { OnBnClickedRight(); });
    QObject::connect(&m_btnSave, &QAbstractButton::clicked, this, [this] { OnBnClickedSave(); });
    QObject::connect(&m_btnReset, &QAbstractButton::clicked, this, [this] { OnBnClickedReset(); });
    QObject::connect(&m_btnCancel, &QAbstractButton::clicked, this, [this] { CloseRotateCropBar(*this); });
    // Digits only, as the step is typed.
    m_editStep.setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &m_editStep));
    // The arrows take no focus, so the caret stays in the step field while they are clicked.
    m_btnLeft.setFocusPolicy(Qt::NoFocus);
    m_btnRight.setFocusPolicy(Qt::NoFocus);
}

void CDlg_Rotate::OnInitDialog() {
    const QSize tool = SkinSize(fs::skinFile(u"curve\\add\\normal.png"));
    const QRect old = geometry();
    // The size follows the skin: with a tool picture of 28 by 28 it is 8 * 28 + 5 = 229 by 28 + 11
    // = 39, the same as the size given in the constructor. This must come before LayoutControls,
    // which works from the bar's width and height.
    fs::MoveWindow(*this, QRect(old.topLeft(), QSize(8 * tool.width() + 5, tool.height() + 11)));
    m_editStep.setText(QStringLiteral("1"));
    StylePlain(m_editStep);
    StylePlain(m_btnLeft);
    StylePlain(m_btnRight);
    fs::setButtonSkin(m_btnSave, u"save");
    fs::setButtonSkin(m_btnCancel, u"cancel");
    fs::setButtonSkin(m_btnReset, u"reset");
    m_sep.SetImage(fs::skinFile(u"splitLine.png"));
    InitFrame({&m_btnSave, &m_btnCancel, &m_btnReset, &m_sep});
    SetToolTips();
    LayoutControls();
}

void CDlg_Rotate::LayoutControls() {
    const QSize button = SkinSize(fs::skinFile(u"Crop\\normal2.png"));
    const QSize split = SkinSize(fs::skinFile(u"splitLine.png"));
    const int top = (height() - button.height()) / 2;
    int right = width() - 5;
    // Placed from the right edge inwards, so the list runs backwards from what is seen. In a bar
    // 229 wide with buttons 28 wide, cancel starts at 196, save at 163 and reset at 130, and the
    // separator ends at 125.
    for (FButton* b : {&m_btnCancel, &m_btnSave, &m_btnReset}) {
        b->setGeometry(right - button.width(), top, button.width(), button.height());
        right -= button.width() + 5;
    }
    m_sep.setGeometry(right - split.width(), (height() - split.height()) / 2, split.width(),
                      split.height());
    const int rowTop = (height() - kStepEdit.height()) / 2;
    m_editStep.setGeometry(kStepEdit.left(), rowTop, kStepEdit.width(), kStepEdit.height());
    // QRect::right is the last pixel inside, here 5 + 44 - 1 = 48. The left arrow therefore starts
    // at 54 and the right one at 54 + 26 + 4 = 84, ending before 110.
    m_btnLeft.setGeometry(kStepEdit.right() + 6, rowTop, kArrowWidth, kStepEdit.height());
    m_btnRight.setGeometry(kStepEdit.right() + 6 + kArrowWidth + 4, rowTop, kArrowWidth,
                           kStepEdit.height());
}

// The texts are looked up on every call, so UpdateToolTips picks up a changed language. The cast
// is needed because the list holds non-const pointers. The step field has no tip.
std::vector<std::pair<QWidget*, QString>> CDlg_Rotate::ToolTipTexts() const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return {};
    const CLanguageTexts& t = main->m_config.m_texts;
    auto* self = const_cast<CDlg_Rotate*>(this);
    return {
        {&self->m_btnLeft, t.m_strTooltip_RotateManual_ToLeft},
        {&self->m_btnRight, t.m_strTooltip_RotateManual_ToRight},
        {&self->m_btnSave, t.m_strTooltip_Save},
        {&self->m_btnCancel, t.m_strTooltip_Cancel},
        {&self->m_btnReset, t.m_strTooltip_Source},
    };
}

void CDlg_Rotate::SetSaveResetEnabled(bool bEnable) {
    SetButtonsEnabled({&m_btnSave, &m_btnReset}, bEnable);
}

// An empty field does not convert to a number and counts as a step of 0, which leaves the angle
// where it is.
float CDlg_Rotate::Step() const {
    bool ok = false;
    const double step = m_editStep.text().toDouble(&ok);
    return ok ? static_cast<float>(std::abs(step)) : 0.0f;
}

// m_fAngle is the whole turn since the last ResetAngle, and the view gets that sum, not the step.
// With a step of 5, right, right, left sends 5, 10 and 5.
void CDlg_Rotate::RotateBy(float step) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    m_fAngle += step;
    if (m_fAngle == 0.0f)
        m_fAngle = 0.0f;  // never -0
    main->m_dlgImgPreview.Rotate(m_fAngle);
    SetSaveResetEnabled(true);
}

// Left is the negative direction and right the positive one; Step itself gives no sign.
void CDlg_Rotate::OnBnClickedLeft() { RotateBy(-Step()); }

void CDlg_Rotate::OnBnClickedRight() { RotateBy(Step()); }

void CDlg_Rotate::OnBnClickedSave() {
    if (!AskAndSaveEdits())
        return;
    SetSaveResetEnabled(false);
    // The file holds the turn now: the next step turns it from there.
    ResetAngle();
}

void CDlg_Rotate::OnBnClickedReset() {
    ResetView();
    SetSaveResetEnabled(false);
}

// ---- crop bar -----------------------------------------------------------------------------

CDlg_Crop::CDlg_Crop() : CEditToolBar(IDD, QSize(141, 39)) {
    // Crop, save and reset have handlers of their own, while cancel goes straight to the shared
    // closing function, as on the rotate bar.
    QObject::connect(&m_btnCrop, &QAbstractButton::clicked, this, [this] { OnBnClickedCrop(); });
    QObject::connect(&m_btnSave, &QAbstractButton::clicked, this, [this] { OnBnClickedSave(); });
    QObject::connect(&m_btnReset, &QAbstractButton::clicked, this, [this] { OnBnClickedReset(); });
    QObject::connect(&m_btnCancel, &QAbstractButton::clicked, this, [this] { CloseRotateCropBar(*this); });
}

void CDlg_Crop::OnInitDialog() {
    const QSize button = SkinSize(fs::skinFile(u"crop\\normal2.png"));
    const QRect old = geometry();
    // With a button picture of 28 by 28 this gives 5 * 28 + 1 = 141 by 39, again the constructor's
    // size. The layout at the end of this method depends on the new height.
    fs::MoveWindow(*this, QRect(old.topLeft(), QSize(5 * button.width() + 1, button.height() + 11)));
    fs::setButtonSkin(m_btnCrop, u"Crop");
    fs::setButtonSkin(m_btnCancel, u"cancel");
    fs::setButtonSkin(m_btnSave, u"save");
    fs::setButtonSkin(m_btnReset, u"reset");
    m_sep.SetImage(fs::skinFile(u"splitLine.png"));
    InitFrame({&m_btnCrop, &m_btnCancel, &m_btnSave, &m_btnReset, &m_sep});
    SetToolTips();
    LayoutControls();
}

void CDlg_Crop::LayoutControls() {
    const QSize button = SkinSize(fs::skinFile(u"crop\\normal2.png"));
    const QSize split = SkinSize(fs::skinFile(u"splitLine.png"));
    const int top = (height() - button.height()) / 2;
    m_btnCrop.setGeometry(5, top, button.width(), button.height());
    int x = 5 + button.width() + 5;
    m_sep.setGeometry(x, (height() - split.height()) / 2, split.width(), split.height());
    x += split.width() + 5;
    // Runs from left to right, so this list is the reverse of the rotate bar's, yet the buttons
    // appear in the same order. With buttons 28 wide and a separator 2 wide, the separator is at
    // 38, reset at 45, save at 78 and cancel at 111, ending before 139.
    for (FButton* b : {&m_btnReset, &m_btnSave, &m_btnCancel}) {
        b->setGeometry(x, top, button.width(), button.height());
        x += button.width() + 5;
    }
}

// Like the other bars, it gives an empty list when there is no main window to take the texts from.
std::vector<std::pair<QWidget*, QString>> CDlg_Crop::ToolTipTexts() const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return {};
    const CLanguageTexts& t = main->m_config.m_texts;
    auto* self = const_cast<CDlg_Crop*>(this);
    return {
        {&self->m_btnCrop, t.m_strTooltip_Crop},
        {&self->m_btnCancel, t.m_strTooltip_Cancel},
        {&self->m_btnSave, t.m_strTooltip_Save},
        {&self->m_btnReset, t.m_strTooltip_Source},
    };
}

void CDlg_Crop::SetSaveResetEnabled(bool bEnable) {
    SetButtonsEnabled({&m_btnSave, &m_btnReset}, bEnable);
}

// EntryCropMode turns save and reset off on entering, and this press turns them on.
void CDlg_Crop::OnBnClickedCrop() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->m_dlgImgPreview.DoCrop();
    SetSaveResetEnabled(true);
}

// The buttons go off only after a successful save; after a cancel or a failure they stay on, so
// the crop can still be saved or reset.
void CDlg_Crop::OnBnClickedSave() {
    if (AskAndSaveEdits())
        SetSaveResetEnabled(false);
}

// Reset leaves nothing to save, so both buttons go off until the next press of the crop button.
void CDlg_Crop::OnBnClickedReset() {
    ResetView();
    SetSaveResetEnabled(false);
}
