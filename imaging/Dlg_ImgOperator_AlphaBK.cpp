/*
 * Runs the tool bar for flattening a curved page: curve dots are edited in the main window's image
 * preview, and flattening runs behind a modal waiting dialog. The dot tools and the hand form one
 * exclusive group, kept by UncheckTools and m_bHandActive. The combo supplies the one-page or
 * two-page choice, which the two flatten commands store in the page list's current page before
 * they start. Deleting all dots, automatic curves and flattening all finish through
 * OnBnClickedHand, which leaves curve editing. Positions come from skin picture sizes and the
 * label's text, so the text must be set before LayoutControls.
 */
#include "imaging/Dlg_ImgOperator_AlphaBK.h"

#include "app/Dlg_Waitting.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "app/WaittingMode.h"
#include "capture/Dlg_Camera.h"
#include "imaging/PageTypes.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

namespace {

// The combo's left margin and the width it is given.
constexpr int kComboLeft = 2;
constexpr int kComboWidth = 110;
constexpr int kComboHeight = 22;
// The check box's mark, and how far after the box its text starts.
constexpr int kCheckMark = 16;
constexpr int kTextAfterCheck = 20;
constexpr int kHandWidth = 40;

}  // namespace

CDlg_ImgOperator_AlphaBK::CDlg_ImgOperator_AlphaBK() : CEditToolBar(IDD, QSize(544, 39)) {
    m_bDraggable = true;
    const std::pair<QAbstractButton*, void (CDlg_ImgOperator_AlphaBK::*)()> commands[] = {
        {&m_btnDelAll, &CDlg_ImgOperator_AlphaBK::OnBnClickedDelAll},
        {&m_btnAddDot, &CDlg_ImgOperator_AlphaBK::OnBnClickedAddDot},
        {&m_btnDelDot, &CDlg_ImgOperator_AlphaBK::OnBnClickedDelDot},
        {&m_btnMoveDot, &CDlg_ImgOperator_AlphaBK::OnBnClickedMoveDot},
        {&m_btnAutoCurve, &CDlg_ImgOperator_AlphaBK::OnBnClickedAutoCurve},
        {&m_btnFlat, &CDlg_ImgOperator_AlphaBK::OnBnClickedFlat},
        {&m_btnHand, &CDlg_ImgOperator_AlphaBK::OnBnClickedHand},
        {&m_btnCancel, &CDlg_ImgOperator_AlphaBK::OnBnClickedCancel},
    };
    // Each lambda keeps its own copy of the member pointer, since the table is gone when the
    // constructor returns.
    for (const auto& [button, handler] : commands)
        QObject::connect(button, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
    // activated comes only from a user's choice, also when the same item is chosen again.
    // FillFlatModeCombo can therefore set the index without starting a flattening run.
    QObject::connect(&m_comboFlatMode, &QComboBox::activated, this,
                     [this] { OnCbnSelchangeFlatMode(); });
    // The check box is read by the flat command only.
    m_chkRemoveFinger.setFocusPolicy(Qt::NoFocus);
}

void CDlg_ImgOperator_AlphaBK::OnInitDialog() {
    fs::setButtonSkin(m_btnDelAll, u"curve\\RemoveAll");
    fs::setToolSkin(m_btnAddDot, u"curve\\add");
    fs::setToolSkin(m_btnDelDot, u"curve\\remove");
    fs::setToolSkin(m_btnMoveDot, u"curve\\move");
    fs::setButtonSkin(m_btnAutoCurve, u"curve\\curveAuto");
    fs::setButtonSkin(m_btnFlat, u"curve\\flat");
    fs::setToolSkin(m_btnHand, u"curve\\hand");
    fs::setButtonSkin(m_btnCancel, u"Cancel");
    for (FPictureCtrl& sep : m_sep)
        sep.SetImage(fs::skinFile(u"splitLine.png"));
    StylePlain(m_comboFlatMode);
    StylePlain(m_chkRemoveFinger);
    StylePlain(m_stRemoveFinger);
    ApplyLanguage();
    // Needed although ApplyLanguage has just run: that method lays out only when IsCreated() is
    // already true.
    LayoutControls();
    InitFrame({&m_btnDelAll, &m_btnAddDot, &m_btnDelDot, &m_btnMoveDot, &m_btnAutoCurve, &m_btnFlat,
               &m_btnHand, &m_btnCancel, &m_sep[0], &m_sep[1], &m_sep[2], &m_sep[3]});
    SetToolTips();
    LoadRemoveFingerCheck();
}

// Places the controls from left to right: place returns the right edge of what it placed, and the
// next x is counted from there. A control inserted in the chain therefore shifts all that follow
// it. The first separator starts at 2 + 110 + 5 = 117.
void CDlg_ImgOperator_AlphaBK::LayoutControls() {
    const QSize tool = SkinSize(fs::skinFile(u"curve\\add\\normal.png"));
    const QSize split = SkinSize(fs::skinFile(u"splitLine.png"));
    const QSize cancel = SkinSize(fs::skinFile(u"Cancel\\normal.png"));
    // Two pixels above and two below the tool picture; one picture's size serves for all the curve
    // tools.
    const int height = tool.height() + 4;
    const int top = 2;
    const int sepTop = (height - split.height()) / 2;
    const auto place = [&](QWidget& w, int x, QSize size, int y) {
        w.setGeometry(x, y, size.width(), size.height());
        return x + size.width();
    };
    m_comboFlatMode.setGeometry(kComboLeft, (height - kComboHeight) / 2, kComboWidth, kComboHeight);
    int x = place(m_sep[3], kComboLeft + kComboWidth + 5, split, sepTop);
    x = place(m_btnAutoCurve, x + 1, tool, top);
    x = place(m_btnDelAll, x, tool, top);
    x = place(m_sep[0], x + 1, split, sepTop);
    x = place(m_btnAddDot, x + 1, tool, top);
    x = place(m_btnDelDot, x + 1, tool, top);
    x = place(m_btnMoveDot, x + 1, tool, top);
    const int sepRight = place(m_sep[1], x + 1, split, sepTop);
    // The box and its text, then the flat button after the text.
    const int checkTop = (height - kCheckMark) / 2;
    // The box and its text are both measured from the separator's right edge: the box covers 5 to
    // 21 and the text starts at 25, which leaves 4 pixels between them.
    m_chkRemoveFinger.setGeometry(sepRight + 5, checkTop, kCheckMark, kCheckMark);
    const QSize text(m_stRemoveFinger.sizeHint().width(), kCheckMark);
    x = place(m_stRemoveFinger, sepRight + 5 + kTextAfterCheck, text, checkTop);
    x = place(m_btnFlat, x + 5, tool, top);
    x = place(m_sep[2], x + 2, split, sepTop);
    x = place(m_btnHand, x + 3, QSize(kHandWidth, tool.height()), top);
    x = place(m_btnCancel, x + 3, cancel, top);
    m_btnCancel.show();
    // Only the size is new. Keeping the top left corner leaves a bar the user has dragged where it
    // is when the language changes.
    const QRect old = geometry();
    fs::MoveWindow(*this, QRect(old.topLeft(), QSize(x + 3, height)));
}

void CDlg_ImgOperator_AlphaBK::FillFlatModeCombo() {
    CVorlenDlg* main = fs::mainWnd();
    m_comboFlatMode.clear();
    if (main) {
        const CLanguageTexts& t = main->m_config.m_texts;
        // The order of the two items matters: below, the page's stored type is used directly as
        // the item index and is not looked up through the item data.
        m_comboFlatMode.insertItem(0, t.m_strScanOperator_DoublePage, PaperType_Double);
        m_comboFlatMode.insertItem(1, t.m_strScanOperator_SinglePage, PaperType_Single);
    }
    // Index 0 also serves when there is no current page or its type is outside 0..2. Without a
    // main window the combo is empty, so even 0 fails the count test and nothing is selected.
    int index = 0;
    if (const CPageItem* page = main ? main->m_dlgFileList.GetCurItem() : nullptr) {
        if (page->m_nScanPaperType >= 0 && page->m_nScanPaperType <= 2)
            index = page->m_nScanPaperType;
    }
    // A page left as captured (2) selects nothing: the combo holds two items.
    m_comboFlatMode.setCurrentIndex(index < m_comboFlatMode.count() ? index : -1);
}

void CDlg_ImgOperator_AlphaBK::LoadRemoveFingerCheck() {
    const CVorlenDlg* main = fs::mainWnd();
    // The setting only gives the starting state. OnBnClickedFlat reads the box itself, so a later
    // tick counts for the next run without a change to the setting.
    m_chkRemoveFinger.setChecked(main && main->m_config.IsRemoveFinger());
}

void CDlg_ImgOperator_AlphaBK::ApplyLanguage() {
    FillFlatModeCombo();
    if (const CVorlenDlg* main = fs::mainWnd())
        m_stRemoveFinger.setText(main->m_config.m_texts.m_strSetting_LabelRemoveFinger);
    // The text's width places the flat button.
    if (IsCreated())
        LayoutControls();
}

std::vector<std::pair<QWidget*, QString>> CDlg_ImgOperator_AlphaBK::ToolTipTexts() const {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return {};
    const CLanguageTexts& t = main->m_config.m_texts;
    // The result holds non-const widget pointers, which a const method cannot take from its own
    // members without the cast.
    auto* self = const_cast<CDlg_ImgOperator_AlphaBK*>(this);
    return {
        {&self->m_btnDelAll, t.m_strTooltip_Curve_DelAllDot},
        {&self->m_btnAddDot, t.m_strTooltip_Curve_AddDot},
        {&self->m_btnDelDot, t.m_strTooltip_Curve_DelDot},
        {&self->m_btnMoveDot, t.m_strTooltip_Curve_MoveDot},
        {&self->m_btnAutoCurve, t.m_strTooltip_Curve_AutoFlat},
        {&self->m_btnFlat, t.m_strTooltip_Curve_FlatManual},
        {&self->m_btnHand, t.m_strTooltip_Curve_BackToFolivue},
        {&self->m_btnCancel, t.m_strTooltip_Cancel},
    };
}

void CDlg_ImgOperator_AlphaBK::EnableControls(bool bEnable) {
    for (FButtonBase* b : std::initializer_list<FButtonBase*>{
             &m_btnDelAll, &m_btnAddDot, &m_btnDelDot, &m_btnMoveDot, &m_btnAutoCurve, &m_btnFlat,
             &m_btnCancel, &m_btnHand})
        b->SetDisabled(!bEnable);
    m_comboFlatMode.setEnabled(bEnable);
    m_chkRemoveFinger.setEnabled(bEnable);
}

// Clears the whole group; each tool handler calls it first and then checks its own button, so one
// tool at most stays checked.
void CDlg_ImgOperator_AlphaBK::UncheckTools() {
    for (FRadioButton* tool : {&m_btnAddDot, &m_btnDelDot, &m_btnMoveDot, &m_btnHand})
        tool->SetCheck(false);
}

bool CDlg_ImgOperator_AlphaBK::ChosenFlatMode(int& itemData) const {
    const int index = m_comboFlatMode.currentIndex();
    // Nothing is selected for a page left as captured. itemData is then untouched, and both
    // flatten commands return without doing anything until the user chooses a mode.
    if (index < 0)
        return false;
    itemData = m_comboFlatMode.itemData(index).toInt();
    return true;
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedDelAll() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main || main->m_dlgCamera.IsSpecialModel())
        return;
    main->m_dlgImgPreview.RemoveCurve();
    OnBnClickedHand();
    // With the dots gone the flat command stays off until OnBnClickedAddDot or a finished
    // automatic run turns it on. OnBnClickedHand does not touch this button.
    m_btnFlat.SetDisabled(true);
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedAddDot() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    UncheckTools();
    m_btnAddDot.SetCheck(true);
    // The curve dots are not for the special camera models.
    if (main->m_dlgCamera.IsSpecialModel())
        return;
    main->m_dlgImgPreview.AddCurveDot();
    m_bHandActive = 0;
    // Flat becomes available as soon as the add tool is picked, before a dot is set; the delete
    // and move tools leave its state alone.
    m_btnFlat.SetDisabled(false);
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedDelDot() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    UncheckTools();
    m_btnDelDot.SetCheck(true);
    // The curve dots are not for the special camera models.
    if (main->m_dlgCamera.IsSpecialModel())
        return;
    main->m_dlgImgPreview.RemoveCurveDot();
    m_bHandActive = 0;
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedMoveDot() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    UncheckTools();
    m_btnMoveDot.SetCheck(true);
    // The curve dots are not for the special camera models.
    if (main->m_dlgCamera.IsSpecialModel())
        return;
    main->m_dlgImgPreview.MoveCurveDot();
    m_bHandActive = 0;
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedAutoCurve() {
    CVorlenDlg* main = fs::mainWnd();
    int itemData = 0;
    if (!main || !ChosenFlatMode(itemData))
        return;
    // Runs before the page test, so the controls are enabled even when there is no current page
    // and the method then returns.
    EnableControls(true);
    const bool twoPages = itemData == PaperType_Double;
    CPageItem* page = main->m_dlgFileList.GetCurItem();
    if (!page)
        return;
    // The choice is stored in two forms: a 0 or 1 flag, and the combo's own value, which
    // FillFlatModeCombo reads to select the item again.
    page->m_bPaperType = twoPages ? 1 : 0;
    page->m_nScanPaperType = itemData;
    {
        CDlg_Waitting wait(main);
        wait.SetWaittingMode(WMode_AutoCurve, twoPages ? 1 : 0, 1, 0, 0, 0);
        // Blocks until the waiting dialog ends. Its result is not looked at, so the bar goes back
        // to the hand and enables flat however the run ended.
        wait.DoModal();
    }
    OnBnClickedHand();
    m_btnFlat.SetDisabled(false);
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedFlat() {
    CVorlenDlg* main = fs::mainWnd();
    int itemData = 0;
    if (!main || !ChosenFlatMode(itemData))
        return;
    const bool twoPages = itemData == PaperType_Double;
    const bool removeFinger = m_chkRemoveFinger.isChecked();
    CPageItem* page = main->m_dlgFileList.GetCurItem();
    if (!page)
        return;
    // Only the flag is written here; m_nScanPaperType keeps its value, unlike in the automatic
    // run.
    page->m_bPaperType = twoPages ? 1 : 0;
    // Off during the run, so that a second flattening cannot be started from the button; it is
    // enabled again after the waiting dialog has closed.
    m_btnFlat.setEnabled(false);
    {
        CDlg_Waitting wait(main);
        wait.SetWaittingMode(WMode_ManualFlat, twoPages ? 1 : 0, removeFinger ? 1 : 0, 1,
                             page->m_bSeal, 0);
        wait.DoModal();
    }
    OnBnClickedHand();
    m_btnFlat.SetDisabled(false);
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedHand() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    // The common way out of dot editing: the flag, the checked button and the preview change
    // together, so other handlers call this method and do not repeat the steps.
    m_bHandActive = 1;
    UncheckTools();
    m_btnHand.SetCheck(true);
    main->m_dlgImgPreview.ExitCurve();
}

void CDlg_ImgOperator_AlphaBK::OnBnClickedCancel() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    main->ExitAssistMode();
    // Written after ExitAssistMode, so browsing is the final view mode whatever that call leaves
    // behind.
    main->m_nViewMode = ViewMode_Browse;
}

// Choosing a mode starts the automatic run at once, and that run also stores the choice in the
// page.
void CDlg_ImgOperator_AlphaBK::OnCbnSelchangeFlatMode() { OnBnClickedAutoCurve(); }
