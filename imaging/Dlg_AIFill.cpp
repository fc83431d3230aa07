/*
 * Runs the tool bar for AI fill on the preview picture: fill, reset, save and cancel buttons with
 * a separator after the first. The work itself is done by the main window's preview and by
 * inherited helpers; the handlers here mainly keep the buttons in step with it. A successful fill
 * enables Save and Reset, and a completed save or a reset disables them again.
 */
#include "imaging/Dlg_AIFill.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "imaging/Dlg_RotateCrop.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

CDlg_AIFill::CDlg_AIFill() : CEditToolBar(IDD, QSize(200, 39)) {
    QObject::connect(&m_btnFill, &QAbstractButton::clicked, this, [this] { OnBnClickedFill(); });
    QObject::connect(&m_btnSave, &QAbstractButton::clicked, this, [this] { OnBnClickedSave(); });
    QObject::connect(&m_btnReset, &QAbstractButton::clicked, this, [this] { OnBnClickedReset(); });
    QObject::connect(&m_btnCancel, &QAbstractButton::clicked, this, [this] { OnBnClickedCancel(); });
}

void CDlg_AIFill::OnInitDialog() {
    const QSize button = SkinSize(fs::skinFile(u"IntelligentFill\\2\\normal.png"));
    const QRect old = geometry();
    fs::MoveWindow(*this, QRect(old.topLeft(), QSize(5 * button.width() + 14, button.height() + 11)));
    fs::setButtonSkin(m_btnFill, u"IntelligentFill\\1");
    fs::setButtonSkin(m_btnCancel, u"cancel");
    fs::setButtonSkin(m_btnSave, u"save");
    fs::setButtonSkin(m_btnReset, u"reset");
    m_sep.SetImage(fs::skinFile(u"splitLine.png"));
    InitFrame({&m_btnFill, &m_btnCancel, &m_btnSave, &m_btnReset, &m_sep});
    SetToolTips();
    // Must follow the resize above, because the controls are centred on the current height().
    LayoutControls();
}

void CDlg_AIFill::LayoutControls() {
    const QSize button = SkinSize(fs::skinFile(u"IntelligentFill\\1\\normal.png"));
    const QSize split = SkinSize(fs::skinFile(u"splitLine.png"));
    const int top = (height() - button.height()) / 2;
    m_btnFill.setGeometry(5, top, button.width(), button.height());
    const int fillRight = 5 + button.width();
    m_sep.setGeometry(fillRight + 5, (height() - split.height()) / 2, split.width(), split.height());
    // With buttons 40 pixels wide, Fill spans 5 to 45, the separator starts at 50 and the other
    // three start at 58, 101 and 144.
    int x = fillRight + 13;
    for (FButton* b : {&m_btnReset, &m_btnSave, &m_btnCancel}) {
        b->setGeometry(x, top, button.width(), button.height());
        x += button.width() + 3;
    }
}

std::vector<std::pair<QWidget*, QString>> CDlg_AIFill::ToolTipTexts() const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return {};
    const CLanguageTexts& t = main->m_config.m_texts;
    // The list takes non-const widget pointers, which a const method cannot get from its own
    // members without this cast.
    auto* self = const_cast<CDlg_AIFill*>(this);
    return {
        {&self->m_btnFill, t.m_strTooltip_Pen_AI_Fill},
        {&self->m_btnCancel, t.m_strTooltip_Cancel},
        {&self->m_btnSave, t.m_strTooltip_Save},
        {&self->m_btnReset, t.m_strTooltip_Source},
    };
}

void CDlg_AIFill::SetSaveResetEnabled(bool bEnable) {
    SetButtonsEnabled({&m_btnSave, &m_btnReset}, bEnable);
}

void CDlg_AIFill::OnBnClickedFill() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || !main->m_dlgImgPreview.IsAIFilling())
        return;
    // Only a result of 0 counts as a fill; after any other, the buttons and m_bHandActive stay as
    // they were.
    if (main->m_dlgImgPreview.DoAIFill() == 0) {
        m_bHandActive = 0;
        SetSaveResetEnabled(true);
    }
}

void CDlg_AIFill::OnBnClickedSave() {
    // On false, Save and Reset keep their state, so the user can try again.
    if (!AskAndSaveEdits())
        return;
    m_bHandActive = 0;
    SetSaveResetEnabled(false);
}

void CDlg_AIFill::OnBnClickedReset() {
    ResetView();
    m_bHandActive = 0;
    SetSaveResetEnabled(false);
}

void CDlg_AIFill::OnBnClickedCancel() {
    m_bHandActive = 0;
    CloseRotateCropBar(*this);
}
