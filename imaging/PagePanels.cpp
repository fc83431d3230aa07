/*
 * Runs the side panels that preview an edit on the current page view: tone sliders, hole filling
 * and a watermark. CSidePanel creates a panel once, asks before saving, and closes it by putting
 * the view and the window layout back. Control changes go to the view named by CurViewHandle, and
 * a save passes through AskPanelSave and then SaveViewEdits. The watermark panel also keeps its
 * values in the shared settings: its handlers write there first and DrawWatermark reads them back.
 * Flags and signal blockers keep changes made by the program from being handled as the user's.
 */
#include "imaging/PagePanels.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "platform/folivue/FolivueEdit.h"
#include "platform/folivue/FolivueViews.h"
#include "ui/MessageBox.h"
#include "ui/Skin.h"

#include <QColorDialog>
#include <QIntValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const QColor kPanelBackground{0x46, 0x46, 0x46};

// Push buttons are left out here because InitPanelBackgroundDC gives each of them a style sheet of
// its own.
const QString kPanelStyle = QStringLiteral(
    "QLabel, QCheckBox, QRadioButton { color: #ffffff; background: transparent; }"
    "QLineEdit, QComboBox, QSpinBox { color: #ffffff; background-color: #3a3a3a;"
    " border: 1px solid #5f5f5f; border-radius: 2px; padding: 2px 4px; }"
    "QComboBox QAbstractItemView { color: #ffffff; background-color: #3a3a3a;"
    " selection-background-color: #2a8f4c; }"
    "QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px;"
    " border: 1px solid #d0d0d0; background-color: #3a3a3a; }"
    "QRadioButton::indicator { border-radius: 7px; }"
    "QCheckBox::indicator:checked, QRadioButton::indicator:checked { background-color: #2a8f4c; }");

// Rows of a panel: a label over its control, 10 pixels apart.
constexpr int kMargin = 16;
constexpr int kRow = 26;

// Null when there is no main window, so callers test the result and leave their labels as they
// are.
const CLanguageTexts* Texts() {
    const CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_config.m_texts : nullptr;
}

}  // namespace

// ---- common -------------------------------------------------------------------------------

CSidePanel::CSidePanel(int dialogId) : ChildPanel(dialogId, QSize(300, 600), kPanelBackground) {}

// Repeated calls do nothing, so the set-up in OnInitDialog runs once. ChildPanel::Create comes
// first because OnInitDialog lays out and fills the controls it expects to find ready.
void CSidePanel::Create(QWidget* parent) {
    if (IsCreated())
        return;
    ChildPanel::Create(parent);
    OnInitDialog();
}

void CSidePanel::InitPanelBackgroundDC() {
    setAutoFillBackground(false);
    setStyleSheet(kPanelStyle);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setStyleSheet(fs::plainButtonStyle());
}

// True when the user agrees to the save. Any answer other than IDCANCEL counts as agreement, and
// without a main window the answer is false, so nothing is saved unasked.
bool CSidePanel::AskPanelSave() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return false;
    const CLanguageTexts& t = main->m_config.m_texts;
    const QString text = fs::joinPhrase(t.m_strTooltip_Save, t.m_strTooltip_Image) + QStringLiteral("\\n") +
                         t.m_strMessageBox_Click_Tooltip + QStringLiteral("\\n") +
                         t.m_strMessageBox_CannotRestore;
    return fs::askUser(t.m_strMessageBox_Warning, text, true, 1, main) != fs::IDCANCEL;
}

bool CSidePanel::SaveViewEdits() {
    CVorlenDlg* main = fs::mainWnd();
    return main && main->SaveEditedImage();
}

// Hides the panel, then takes the view back to its source before the layout is restored. The
// leaveMode callback comes after both, and only when there is a current view, so a panel can end
// its own view mode there. With no view the work stops after the panel is hidden and marked
// closed.
void CSidePanel::ClosePanel(const std::function<void()>& leaveMode) {
    hide();
    m_bOpen = 0;
    const int h = CurViewHandle();
    if (!h)
        return;
    Folivue_BackToSrc(h);
    RestorePreviewLayout();
    if (leaveMode)
        leaveMode();
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_dlgBatchProcess.ShowWindow(fs::SW_SHOW);
}

// Returns 0 when there is no main window; callers take 0 as no view and skip their view calls.
int CSidePanel::CurViewHandle() {
    const CVorlenDlg* main = fs::mainWnd();
    return main ? main->m_dlgImgPreview.GetCurViewHandle() : 0;
}

// Brings back the main window's controls that a panel may have hidden, then the views that belong
// to the current mode. Browse mode also gets its tree panel again. The layout is computed after
// the views are chosen, because it has to arrange the final set.
void RestorePreviewLayout() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    CDlg_ImgPreview& preview = main->m_dlgImgPreview;
    preview.m_dlgAssist.m_bToolActive = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{&main->m_btnImageProcess, &main->m_stImageProcess,
                                                      &main->m_btnAssist, &main->m_stCorrectMode,
                                                      &main->m_btnStartScan, &main->m_stStartScan})
        w->show();
    if (main->m_nViewMode == ViewMode_Browse) {
        preview.SetViewsShown(false, true, true);
        main->RestoreTreePanel();
    } else if (main->m_nViewMode == ViewMode_SinglePage) {
        // Only the selected side is shown again; with any other selection the views stay as they
        // are.
        if (preview.GetSelView() == kImgViewLeft)
            preview.SetViewsShown(false, true, false);
        else if (preview.GetSelView() == kImgViewRight)
            preview.SetViewsShown(false, false, true);
    }
    main->LayoutFolivue();
    preview.ClearModified();
}

// ---- saturation, contrast, sharpness ------------------------------------------------------

CDlg_SaturationContrastSharpen::CDlg_SaturationContrastSharpen() : CSidePanel(IDD) {
    // Each slider leads to ApplyValues, which reads all three, so the view gets the complete set
    // of values whichever one moved.
    for (QSlider* s : {&m_sliderSaturation, &m_sliderContrast, &m_sliderSharpen})
        QObject::connect(s, &QSlider::valueChanged, this, [this] { ApplyValues(); });
    QObject::connect(&m_btnDefault, &QPushButton::clicked, this, [this] { OnBnClickedDefault(); });
    QObject::connect(&m_chkKeepVal, &QCheckBox::clicked, this, [this] { OnBnClickedKeepVal(); });
    QObject::connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    QObject::connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

void CDlg_SaturationContrastSharpen::OnInitDialog() {
    InitPanelBackgroundDC();
    for (QLabel* l : {&m_stSaturationValue, &m_stContrastValue, &m_stSharpenValue})
        l->setAlignment(Qt::AlignCenter);
    // The setting is text: 1 or more ticks the box, while empty or non-numeric text converts to 0
    // and leaves it clear.
    if (const CVorlenDlg* main = fs::mainWnd())
        m_chkKeepVal.setChecked(main->m_config.m_settings.m_strKeepVal_SaturationContrastSharpen.toInt() >= 1);
    // Positions run from 0 to 6 with 3 as neutral, standing for -3 to 3: position 5 is shown and
    // applied as 2.
    for (QSlider* s : {&m_sliderSaturation, &m_sliderContrast, &m_sliderSharpen}) {
        // Without the blocker, setting up the sliders would run ApplyValues and send values to the
        // view before the panel is in use.
        const QSignalBlocker quiet(s);
        s->setRange(0, 6);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(3);
    }
    ResetSliders();
    m_btnSave.setEnabled(false);
    m_btnDefault.setEnabled(false);
    ApplyLanguage();
    Layout();
    m_bOpen = 0;
}

// Each row is a label above a slider, with the value to the right of the slider. For a panel 300
// wide, w is 268, the slider takes 228, and the value label runs from 248 to 284, level with the
// right margin. The three buttons are then 84 wide with gaps of 8.
void CDlg_SaturationContrastSharpen::Layout() {
    const int w = width() - 2 * kMargin;
    int y = kMargin;
    const std::pair<QLabel*, std::pair<QSlider*, QLabel*>> rows[] = {
        {&m_stSaturation, {&m_sliderSaturation, &m_stSaturationValue}},
        {&m_stContrast, {&m_sliderContrast, &m_stContrastValue}},
        {&m_stSharpen, {&m_sliderSharpen, &m_stSharpenValue}},
    };
    for (const auto& [label, pair] : rows) {
        label->setGeometry(kMargin, y, w, kRow);
        y += kRow;
        pair.first->setGeometry(kMargin, y, w - 40, kRow);
        pair.second->setGeometry(kMargin + w - 36, y, 36, kRow);
        y += kRow + 12;
    }
    m_chkKeepVal.setGeometry(kMargin, y, w, kRow);
    y += kRow + 16;
    const int bw = (w - 2 * 8) / 3;
    m_btnDefault.setGeometry(kMargin, y, bw, 30);
    m_btnSave.setGeometry(kMargin + bw + 8, y, bw, 30);
    m_btnCancel.setGeometry(kMargin + 2 * (bw + 8), y, bw, 30);
}

void CDlg_SaturationContrastSharpen::ApplyLanguage() {
    const CLanguageTexts* t = Texts();
    if (!t)
        return;
    m_stSaturation.setText(t->m_strSetting_Saturation);
    m_stContrast.setText(t->m_strSetting_Contrast);
    m_stSharpen.setText(t->m_strSetting_Sharpen);
    m_chkKeepVal.setText(t->m_strSetting_KeepCurValue);
    m_btnSave.setText(t->m_strTooltip_Save);
    m_btnCancel.setText(t->m_strTooltip_Exit);
    m_btnDefault.setText(t->m_strSetting_DefaultValue);
}

// Puts the sliders and their labels to neutral without telling the view or changing the buttons,
// because the signals are blocked. A caller that wants the view to follow must call ApplyValues
// afterwards.
void CDlg_SaturationContrastSharpen::ResetSliders() {
    for (QSlider* s : {&m_sliderSaturation, &m_sliderContrast, &m_sliderSharpen}) {
        const QSignalBlocker quiet(s);
        s->setValue(3);
    }
    for (QLabel* l : {&m_stSaturationValue, &m_stContrastValue, &m_stSharpenValue})
        l->setText(QStringLiteral("0"));
}

// The one place where slider positions become values: it updates the labels, allows Save and
// Default only when something differs from neutral, and sends the three offsets to the view.
// Neutral values are sent too, which is how Default undoes a preview.
void CDlg_SaturationContrastSharpen::ApplyValues() {
    const int a = m_sliderSaturation.value(), b = m_sliderContrast.value(), c = m_sliderSharpen.value();
    m_stSaturationValue.setText(QString::number(a - 3));
    m_stContrastValue.setText(QString::number(b - 3));
    m_stSharpenValue.setText(QString::number(c - 3));
    const bool neutral = a == 3 && b == 3 && c == 3;
    m_btnSave.setEnabled(!neutral);
    m_btnDefault.setEnabled(!neutral);
    if (const int h = CurViewHandle())
        Folivue_SaturaionContrastSharpen(h, a - 3, b - 3, c - 3);
}

// Called for a new picture in the view. With the keep box ticked the sliders stay, so a saturation
// of 2 is applied to the new page as well; otherwise the page starts at neutral. A closed panel
// ignores the change.
void CDlg_SaturationContrastSharpen::OnImageChanged() {
    if (!m_bOpen)
        return;
    if (!m_chkKeepVal.isChecked())
        ResetSliders();
    ApplyValues();
}

void CDlg_SaturationContrastSharpen::OnBnClickedDefault() {
    ResetSliders();
    ApplyValues();
}

// Only the settings object is updated here; the configuration is not saved at this point.
void CDlg_SaturationContrastSharpen::OnBnClickedKeepVal() {
    if (CVorlenDlg* main = fs::mainWnd())
        main->m_config.m_settings.m_strKeepVal_SaturationContrastSharpen =
            QString::number(m_chkKeepVal.isChecked() ? 1 : 0);
}

void CDlg_SaturationContrastSharpen::OnBnClickedSave() {
    // A failed save has told the user why, and keeps the panel's values.
    if (!AskPanelSave() || !SaveViewEdits())
        return;
    // The view is not sent neutral values after the save, so ApplyValues does not run and the two
    // buttons have to be disabled by hand.
    ResetSliders();
    m_btnSave.setEnabled(false);
    m_btnDefault.setEnabled(false);
}

void CDlg_SaturationContrastSharpen::OnBnClickedCancel() { ClosePanel({}); }

// ---- hole filling -------------------------------------------------------------------------

CDlg_FillHole::CDlg_FillHole() : CSidePanel(IDD) {
    QObject::connect(&m_radDefault, &QRadioButton::clicked, this, [this] { OnBnClickedDefault(); });
    QObject::connect(&m_radManual, &QRadioButton::clicked, this, [this] { OnBnClickedManual(); });
    QObject::connect(&m_btnFill, &QPushButton::clicked, this, [this] { OnBnClickedFill(); });
    QObject::connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    QObject::connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

// Starts in the default mode, with the view set to process type 0 to match the radio button. The
// radius starts at 13 within 5 to 100 and stays hidden until the manual mode is chosen. The
// geometry is set once here, from the width the panel has at creation.
void CDlg_FillHole::OnInitDialog() {
    InitPanelBackgroundDC();
    m_radDefault.setChecked(true);
    if (const int h = CurViewHandle())
        Folivue_FillHole_ProcessType(h, 0);
    m_spinRadius.setRange(5, 100);
    m_spinRadius.setValue(13);
    ShowRadius(false);
    const int w = width() - 2 * kMargin;
    int y = kMargin;
    m_radDefault.setGeometry(kMargin, y, w, kRow);
    y += kRow + 6;
    m_radManual.setGeometry(kMargin, y, w, kRow);
    y += kRow + 6;
    m_stRadius.setGeometry(kMargin + 20, y, 110, kRow);
    m_spinRadius.setGeometry(kMargin + 134, y, 70, kRow);
    y += kRow + 20;
    const int bw = (w - 2 * 8) / 3;
    m_btnFill.setGeometry(kMargin, y, bw, 30);
    m_btnSave.setGeometry(kMargin + bw + 8, y, bw, 30);
    m_btnCancel.setGeometry(kMargin + 2 * (bw + 8), y, bw, 30);
    ApplyLanguage();
    m_bOpen = 0;
}

void CDlg_FillHole::ApplyLanguage() {
    const CLanguageTexts* t = Texts();
    if (!t)
        return;
    m_radDefault.setText(t->m_strSetting_FillHole_def);
    m_radManual.setText(t->m_strSetting_FillHole_other);
    m_stRadius.setText(t->m_strSetting_FillHole_banjing);
    m_btnFill.setText(t->m_strSetting_FillHole_fill);
    m_btnSave.setText(fs::joinPhrase(t->m_strTooltip_Save, t->m_strTooltip_Image));
    m_btnCancel.setText(t->m_strTooltip_Exit);
}

// The label and the spin box are switched together; hiding them does not change the radius value.
void CDlg_FillHole::ShowRadius(bool bShow) {
    m_stRadius.setVisible(bShow);
    m_spinRadius.setVisible(bShow);
}

// The radio buttons, the radius row and the view's process type must agree: type 0 goes with a
// hidden radius, and type 1, set by OnBnClickedManual, with a visible one.
void CDlg_FillHole::OnBnClickedDefault() {
    m_radDefault.setChecked(true);
    m_radManual.setChecked(false);
    ShowRadius(false);
    if (const int h = CurViewHandle())
        Folivue_FillHole_ProcessType(h, 0);
}

void CDlg_FillHole::OnBnClickedManual() {
    m_radDefault.setChecked(false);
    m_radManual.setChecked(true);
    ShowRadius(true);
    if (const int h = CurViewHandle())
        Folivue_FillHole_ProcessType(h, 1);
}

void CDlg_FillHole::OnBnClickedFill() {
    if (const int h = CurViewHandle()) {
        // The spin box value is passed in both modes, also while the radius row is hidden.
        Folivue_FillHole_Fill(h, m_spinRadius.value());
        // Marks the view as changed, since the fill alters the picture there and not yet the file.
        if (CVorlenDlg* main = fs::mainWnd())
            main->m_dlgImgPreview.SetModified();
    }
    m_btnSave.setEnabled(true);
}

// A refused question or a failed save returns early and leaves the button enabled, so the user can
// try again.
void CDlg_FillHole::OnBnClickedSave() {
    if (!AskPanelSave() || !SaveViewEdits())
        return;
    m_btnSave.setEnabled(false);
}

void CDlg_FillHole::OnBnClickedCancel() {
    // ClosePanel runs this only after it has found a current view; the handle is read again at
    // that moment.
    ClosePanel([] { Folivue_FillHole_Exit(CurViewHandle()); });
}

// ---- watermark ----------------------------------------------------------------------------

namespace {

constexpr int kMaxFontSize = 200;

// Gives direct access to the live settings, so a write through this pointer is seen by the next
// DrawWatermark.
CSettingValues* Settings() {
    CVorlenDlg* main = fs::mainWnd();
    return main ? &main->m_config.m_settings : nullptr;
}

}  // namespace

CDlg_WaterMark::CDlg_WaterMark() : CSidePanel(IDD) {
    // The list and the sliders also signal when the program sets them, so their handlers are held
    // back while m_bLoading is set. The text boxes use textEdited, which fires only on typing, and
    // need no such guard.
    QObject::connect(&m_comboType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bLoading)
            OnCbnSelchangeType();
    });
    QObject::connect(&m_editFontSize, &QLineEdit::textEdited, this, [this] { OnEnChangeFontSize(); });
    QObject::connect(&m_clrFont, &QPushButton::clicked, this, [this] { OnBnClickedColor(); });
    QObject::connect(&m_sliderAngle, &QSlider::valueChanged, this, [this] {
        if (!m_bLoading)
            OnAngleChanged();
    });
    QObject::connect(&m_sliderAlpha, &QSlider::valueChanged, this, [this] {
        if (!m_bLoading)
            OnAlphaChanged();
    });
    QObject::connect(&m_editText, &QLineEdit::textEdited, this, [this] { OnEnChangeText(); });
    QObject::connect(&m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
    QObject::connect(&m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    // The edit box is the validator's parent and deletes it. The range up to 9999 lets larger
    // numbers be typed, and OnEnChangeFontSize brings them down to kMaxFontSize.
    m_editFontSize.setValidator(new QIntValidator(0, 9999, &m_editFontSize));
}

void CDlg_WaterMark::OnInitDialog() {
    InitPanelBackgroundDC();
    // The ranges must be set before the stored values are loaded, because a slider limits a value
    // to the range it has at that time.
    m_sliderAngle.setRange(0, 360);
    m_sliderAlpha.setRange(0, 255);
    const int w = width() - 2 * kMargin;
    int y = kMargin;
    const std::pair<QLabel*, QWidget*> rows[] = {
        {&m_stType, &m_comboType},   {&m_stFontSize, &m_editFontSize}, {&m_stColor, &m_clrFont},
        {&m_stText, &m_editText},    {&m_stAngle, &m_sliderAngle},     {&m_stAlpha, &m_sliderAlpha},
    };
    for (const auto& [label, control] : rows) {
        label->setGeometry(kMargin, y, w, kRow);
        y += kRow;
        control->setGeometry(kMargin, y, control == &m_clrFont ? 60 : w, kRow);
        y += kRow + 10;
    }
    y += 6;
    const int bw = (w - 8) / 2;
    m_btnSave.setGeometry(kMargin, y, bw, 30);
    m_btnCancel.setGeometry(kMargin + bw + 8, y, bw, 30);
    // Must run before the settings are loaded: it fills the type list and leaves the first entry
    // chosen, and the stored type can only be selected once the entries exist.
    ApplyLanguage();
    // The settings into the controls.
    if (const CSettingValues* s = Settings()) {
        // Without this flag, setting the controls one by one would run their handlers, which write
        // back to the same settings being read.
        m_bLoading = true;
        // An index outside the list is brought into it, so 7 becomes 2 and -1 becomes 0; text that
        // is no number also gives 0.
        m_comboType.setCurrentIndex(std::clamp(s->m_strWaterMark_Type.toInt(), 0, 2));
        m_nFontSize = std::clamp(s->m_strWaterMark_FontSize.toInt(), 0, kMaxFontSize);
        m_editFontSize.setText(QString::number(m_nFontSize));
        PaintSwatch(static_cast<fs::COLORREF>(s->m_strWaterMark_FontColor.toUInt()));
        m_editText.setText(s->m_strWaterMark_ShowText);
        m_sliderAngle.setValue(s->m_strWaterMark_Angle.toInt());
        m_sliderAlpha.setValue(s->m_strWaterMark_Alpha.toInt());
        m_bLoading = false;
        // The type handler was held back during loading, so the rows to show are chosen here.
        ShowControlsByType(m_comboType.currentIndex());
    }
    m_bOpen = 0;
}

void CDlg_WaterMark::ApplyLanguage() {
    const CLanguageTexts* t = Texts();
    if (!t)
        return;
    m_stType.setText(t->m_strSetting_WaterMark_Type);
    m_stFontSize.setText(t->m_strSetting_WaterMark_FontSize);
    m_stColor.setText(t->m_strSetting_WaterMark_FontClr);
    m_stText.setText(t->m_strSetting_WaterMark_Text);
    m_stAngle.setText(t->m_strSetting_WaterMark_Angle);
    m_stAlpha.setText(t->m_strSetting_WaterMark_alpha);
    m_btnSave.setText(t->m_strTooltip_Save);
    m_btnCancel.setText(t->m_strTooltip_Exit);
    // The list anew, its first entry chosen; no type handler runs.
    m_bLoading = true;
    m_comboType.clear();
    m_comboType.addItems({t->m_strSetting_WaterMark_Type_None, t->m_strSetting_WaterMark_Type_CustomText,
                          t->m_strSetting_WaterMark_Type_Time});
    m_comboType.setCurrentIndex(0);
    m_bLoading = false;
}

// The colour is kept as a property of the button besides being painted, so that OnBnClickedColor
// can read back the exact number as its starting colour.
void CDlg_WaterMark::PaintSwatch(fs::COLORREF color) {
    m_clrFont.setProperty("colour", static_cast<uint>(color));
    m_clrFont.setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #ffffff; }")
                                .arg(fs::toQColor(color).name()));
}

// The type is the list index: 0 for none, 1 for custom text and 2 for time. Type 0 hides
// everything but the type list and the exit button, and the text row belongs to type 1 alone.
// Angle and alpha need both a type other than 0 and m_bAngleAlphaShown.
void CDlg_WaterMark::ShowControlsByType(int nType) {
    const bool any = nType != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{&m_stFontSize, &m_editFontSize, &m_stColor, &m_clrFont,
                                                      &m_btnSave})
        w->setVisible(any);
    for (QWidget* w : std::initializer_list<QWidget*>{&m_stAngle, &m_sliderAngle, &m_stAlpha, &m_sliderAlpha})
        w->setVisible(any && m_bAngleAlphaShown);
    m_stText.setVisible(nType == 1);
    m_editText.setVisible(nType == 1);
}

// The choice is remembered in the member, so a later change of type does not bring the hidden rows
// back.
void CDlg_WaterMark::ShowAngleAlphaControls(bool bShow) {
    m_bAngleAlphaShown = bShow;
    ShowControlsByType(m_comboType.currentIndex());
}

void CDlg_WaterMark::EnterWatermarkMode() {
    if (const int h = CurViewHandle())
        Folivue_Watermark_Entry(h);
}

void CDlg_WaterMark::ExitWatermarkMode() {
    if (const int h = CurViewHandle())
        Folivue_Watermark_Exit(h);
}

// Each showing starts with the time type, which also replaces the type stored in the settings. The
// panel must be marked open before this call, as DrawWatermark does nothing while m_bOpen is 0.
void CDlg_WaterMark::OnShown() {
    // The type's handler previews it.
    SelectType(2);
}

// The type chosen and its handler run once (the list's own signal would run it a second time).
void CDlg_WaterMark::SelectType(int type) {
    {
        const QSignalBlocker quiet(&m_comboType);
        m_comboType.setCurrentIndex(type);
    }
    OnCbnSelchangeType();
}

// Sends the whole watermark to the view again. The values come from the settings and not from the
// controls, so a handler must store its change before calling this. Nothing is drawn for a closed
// panel, without a view or settings, or while a save is in progress.
void CDlg_WaterMark::DrawWatermark() {
    const int h = CurViewHandle();
    const CSettingValues* s = Settings();
    if (!m_bOpen || !h || !s || m_bSaving)
        return;
    m_btnSave.setEnabled(true);
    QString text;
    if (m_editText.text().isEmpty())
        m_btnSave.setEnabled(false);
    else
        text = s->m_strWaterMark_ShowText;
    Folivue_Watermark_draw(h, s->m_strWaterMark_Type.toInt(), s->m_strWaterMark_FontSize.toInt(),
                           s->m_strWaterMark_FontColor.toUInt(), s->m_strWaterMark_Angle.toFloat(),
                           s->m_strWaterMark_Alpha.toInt(), text);
}

void CDlg_WaterMark::OnCbnSelchangeType() {
    const int type = m_comboType.currentIndex();
    // An index of -1 means that no entry is chosen, and it must not reach the settings.
    if (type < 0)
        return;
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_Type = QString::number(type);
    ShowControlsByType(type);
    DrawWatermark();
}

void CDlg_WaterMark::OnEnChangeFontSize() {
    m_nFontSize = m_editFontSize.text().toInt();
    // Typing 250 puts 200 in the box; setText does not raise textEdited, so this handler is not
    // entered again.
    if (m_nFontSize > kMaxFontSize) {
        m_nFontSize = kMaxFontSize;
        m_editFontSize.setText(QString::number(kMaxFontSize));
    }
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_FontSize = QString::number(m_nFontSize);
    // An emptied box reads as 0, as happens while a new size is being typed. The preview stays as
    // it was and Save is off until there is a size to draw with.
    if (m_nFontSize == 0) {
        m_btnSave.setEnabled(false);
        return;
    }
    m_btnSave.setEnabled(true);
    DrawWatermark();
}

void CDlg_WaterMark::OnBnClickedColor() {
    fs::COLORREF colour = m_clrFont.property("colour").toUInt();
    bool chosen = false;
    // When this function is set it takes the place of the colour dialog and reports whether a
    // colour was chosen.
    if (m_fnChooseColor) {
        chosen = m_fnChooseColor(colour);
    } else {
        const QColor c = QColorDialog::getColor(fs::toQColor(colour), this);
        // The dialog returns an invalid colour when it is cancelled, which leaves the swatch, the
        // setting and the preview unchanged.
        chosen = c.isValid();
        if (chosen)
            colour = fs::toColorRef(c);
    }
    if (!chosen)
        return;
    PaintSwatch(colour);
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_FontColor = QString::number(colour);
    DrawWatermark();
}

// The angle is stored as whole degrees in text before drawing, because DrawWatermark reads it from
// there.
void CDlg_WaterMark::OnAngleChanged() {
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_Angle = QString::number(m_sliderAngle.value());
    DrawWatermark();
}

void CDlg_WaterMark::OnAlphaChanged() {
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_Alpha = QString::number(m_sliderAlpha.value());
    DrawWatermark();
}

// The text is stored even when it is empty, but an empty one is not drawn: the last preview stays
// and Save is turned off.
void CDlg_WaterMark::OnEnChangeText() {
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_ShowText = m_editText.text();
    if (m_editText.text().isEmpty()) {
        m_btnSave.setEnabled(false);
        return;
    }
    m_btnSave.setEnabled(true);
    DrawWatermark();
}

// Burns the previewed watermark into the view's picture, saves the page, then returns the panel to
// angle 0 and type none. The order matters: the save writes what the view holds, so the drawing
// must be done before it. A refusal or a failure at any step returns with the chosen type and
// angle kept.
void CDlg_WaterMark::OnBnClickedSave() {
    if (!AskPanelSave())
        return;
    const int h = CurViewHandle();
    if (!h)
        return;
    // Nothing previewed, nothing burnt: the page is not written again.
    if (Folivue_Watermark_DoDraw(h) != 0)
        return;
    {
        // The saved page is shown again without a preview: the type chosen below gives it.
        const QScopedValueRollback<bool> hold(m_bSaving, true);
        // An early return here still restores m_bSaving, because the rollback object is destroyed
        // on the way out, so previews work again after a failed save.
        if (!SaveViewEdits())
            return;
    }
    m_btnSave.setEnabled(false);
    {
        // The blocker keeps OnAngleChanged from drawing the old type once more on the saved page;
        // the setting is therefore written by hand below.
        const QSignalBlocker quiet(&m_sliderAngle);
        m_sliderAngle.setValue(0);
    }
    if (CSettingValues* s = Settings())
        s->m_strWaterMark_Angle = QStringLiteral("0");
    // By now m_bSaving is back to its former value, so the draw that follows this choice is not
    // held back.
    SelectType(0);
}

// The watermark mode is left through the callback, after ClosePanel has taken the view back to its
// source and restored the layout.
void CDlg_WaterMark::OnBnClickedCancel() {
    ClosePanel([this] { ExitWatermarkMode(); });
}
