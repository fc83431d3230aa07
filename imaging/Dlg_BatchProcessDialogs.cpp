/*
 * Asks for the parameters of the batch operations in small modal dialogs that share one frame. The
 * constructors create the controls and connect them, while DoModal calls OnInitDialog to add
 * skins, texts and starting values before the dialog runs. A choice or a change of value updates
 * the OK button. The result is left in public members, which the caller reads after DoModal has
 * returned fs::IDOK. In the radio dialogs the member is set at the click, in the margin and slider
 * dialogs when OK is pressed.
 */
#include "imaging/Dlg_BatchProcessDialogs.h"

#include "imaging/PageTypes.h"
#include "platform/WinCompat.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/SkinText.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The bottom band of the background holds OK and Cancel.
constexpr int kBottomBand = 60;
// Besides being the top band of the background, this is the origin from which the dialogs below
// measure the vertical positions of their controls.
constexpr int kTopBand = 33;

// White on the dark background, the arrows of a spin box included.
const char* const kDarkInputStyle =
    "QSpinBox { color: white; background: #2e2e2e; border: 1px solid #8c8c8c; padding: 2px; }"
    "QSpinBox::up-button, QSpinBox::down-button { width: 16px; background: #505050;"
    " border-left: 1px solid #8c8c8c; }"
    "QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: #646464; }"
    "QSpinBox::up-arrow { width: 0; height: 0; border-left: 4px solid transparent;"
    " border-right: 4px solid transparent; border-bottom: 5px solid white; }"
    "QSpinBox::down-arrow { width: 0; height: 0; border-left: 4px solid transparent;"
    " border-right: 4px solid transparent; border-top: 5px solid white; }"
    "QSlider::groove:horizontal { height: 4px; background: #8c8c8c; }"
    "QSlider::handle:horizontal { width: 12px; margin: -6px 0; background: #e0e0e0; "
    "border-radius: 3px; }";

}  // namespace

// ---- margin edit ----------------------------------------------------------------------------

CMarginSpin::CMarginSpin(QWidget* parent) : QSpinBox(parent) {
    // The range limits the arrows and setValue. Typed text passes through validate and
    // valueFromText instead, which have rules of their own.
    setRange(0, 100);
    setValue(0);
    setAccelerated(true);
}

// Replaces the range check of QSpinBox: anything made of digits is accepted, an empty field
// included, so the operator can clear it and type anew. A minus sign or a letter is refused at
// once. Numbers above 100 get through here and are capped elsewhere.
QValidator::State CMarginSpin::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (!c.isDigit())
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

// Only the first nine characters are read, which keeps the number small enough for the conversion
// however much is typed. \"250\" gives 100, \"007\" gives 7 and an empty text gives 0.
int CMarginSpin::valueFromText(const QString& text) const {
    bool ok = false;
    const long long v = text.left(9).toLongLong(&ok);
    return ok ? static_cast<int>(std::min<long long>(v, 100)) : 0;
}

// Reads the text and not value(), so the number that stands in the field counts, whatever the box
// has taken over so far.
int CMarginSpin::Margin() const { return valueFromText(lineEdit()->text()); }

// ---- the shared frame -----------------------------------------------------------------------

CBatchParamDialog::CBatchParamDialog(QSize size, const CLanguageTexts& texts, const QString& title)
    : CSkinnedDialog(nullptr, true), m_texts(texts) {
    setFixedSize(size);
    setStyleSheet(fs::plainButtonStyle() + QString::fromLatin1(kDarkInputStyle));
    m_picLogo.setGeometry(8, 5, 24, 24);
    m_stTitle.setGeometry(38, 4, size.width() - 90, 26);
    m_btnClose.setGeometry(size.width() - 40, 0, 40, 25);
    // Centres the 30 pixel high buttons in the bottom band: in a dialog 290 high, 290 - 60 + 15 =
    // 245. Across, they stand 10 pixels either side of the middle.
    const int y = size.height() - kBottomBand + (kBottomBand - 30) / 2;
    m_btnOK.setGeometry(size.width() / 2 - 110, y, 100, 30);
    m_btnCancel.setGeometry(size.width() / 2 + 10, y, 100, 30);
    for (QPushButton* b : {&m_btnOK, &m_btnCancel}) {
        // In a QDialog an automatic default button would be pressed by Enter. With this turned off
        // Enter presses neither button, and the margin dialog handles the key itself.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    m_stTitle.SetText(title);
    connect(&m_btnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(&m_btnCancel, &QPushButton::clicked, this, [this] { done(fs::IDCANCEL); });
    connect(&m_btnClose, &FButton::clicked, this, [this] { done(fs::IDCANCEL); });
}

// OnInitDialog is called from here and not from the constructor, where a virtual call would not
// reach the derived class. Calling exec() directly would show the dialog without its skins and
// captions.
int CBatchParamDialog::DoModal() {
    OnInitDialog();
    return exec();
}

// The derived dialogs call this first, because it builds m_memDC, the background that their labels
// and radio buttons are then given.
bool CBatchParamDialog::OnInitDialog() {
    fs::buildSkinBackground(m_memDC, this, u"bg\\bg_small_bigToolbar.png", 1, kTopBand, 1,
                            kBottomBand);
    fs::setCloseSkin(m_btnClose);
    m_picLogo.SetImage(fs::skinFile(u"logo.ico"));
    m_picLogo.SetDrawMode(0);
    initLabel(m_stTitle, m_stTitle.m_strLabel, 10, true);
    for (FCommonAPI* c : std::initializer_list<FCommonAPI*>{&m_btnClose, &m_picLogo})
        c->SetParentBkDC(&m_memDC);
    // An empty language text falls back to an English caption, so the button is not left blank.
    m_btnOK.setText(m_texts.m_strSetting_ButtonConfirm.isEmpty() ? QStringLiteral("OK")
                                                                 : m_texts.m_strSetting_ButtonConfirm);
    m_btnCancel.setText(m_texts.m_strWizard_ButtonCancel.isEmpty() ? QStringLiteral("Cancel")
                                                                   : m_texts.m_strWizard_ButtonCancel);
    return true;
}

// Shared look of the captions, white on the dark background. Mouse events pass through a label to
// the dialog beneath.
void CBatchParamDialog::initLabel(FStatic& label, const QString& text, int points, bool bold) {
    label.SetText(text);
    label.SetTextAlign(fs::DT_LEFT);
    label.SetTextColor(0xFFFFFF);
    label.SetTextFont(QStringLiteral("Tahoma"), static_cast<float>(points), bold, false, false);
    label.SetParentBkDC(&m_memDC);
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Runs twice for each dialog: from createRadios in the constructor with empty texts, which makes
// the buttons, and from OnInitDialog, which finds them there and only renews skin, text and
// background.
void CBatchParamDialog::placeRadios(std::array<FRadioButton*, 5>& radios,
                                    const std::array<QString, 5>& texts) {
    for (std::size_t i = 0; i < radios.size(); ++i) {
        if (!radios[i]) {
            radios[i] = new FRadioButton(this);  // a child: the dialog deletes it
            // The five rows start at y 49, 83, 117, 151 and 185. The last ends at 211, above the
            // bottom band that begins at 230 in a dialog 290 high. width() is already right here
            // because the base constructor has set the fixed size.
            radios[i]->setGeometry(48, kTopBand + 16 + static_cast<int>(i) * 34, width() - 96, 26);
        }
        fs::setRadioSkin(*radios[i]);
        radios[i]->setText(texts[i]);
        radios[i]->SetParentBkDC(&m_memDC);
    }
}

// Belongs in a constructor: the connections are made here and not in placeRadios, so the later
// call of placeRadios does not connect a button twice. Each button keeps its own copy of onClick
// and its index.
void CBatchParamDialog::createRadios(std::array<FRadioButton*, 5>& radios,
                                     const std::function<void(int)>& onClick) {
    placeRadios(radios, {});
    for (int i = 0; i < 5; ++i)
        connect(radios[static_cast<std::size_t>(i)], &FRadioButton::clicked, this,
                [onClick, i] { onClick(i); });
}

// Sets all five buttons itself, so exactly one is checked afterwards, and lets OK be pressed. An
// index outside 0 to 4 changes nothing and returns false, which keeps the callers from reading
// past their tables.
bool CBatchParamDialog::checkOnly(std::array<FRadioButton*, 5>& radios, int index) {
    if (index < 0 || index >= static_cast<int>(radios.size()))
        return false;
    for (int i = 0; i < static_cast<int>(radios.size()); ++i)
        radios[static_cast<std::size_t>(i)]->SetCheck(i == index);
    m_btnOK.setEnabled(true);
    return true;
}

// ---- colour mode ----------------------------------------------------------------------------

CDlg_BatchProcess_ClrMode::CDlg_BatchProcess_ClrMode(const CLanguageTexts& texts)
    : CBatchParamDialog(QSize(360, 290), texts, texts.m_strSetting_BatchProcess_ColorMode) {
    createRadios(m_radMode, [this](int i) { OnBnClickedRadio(i); });
}

bool CDlg_BatchProcess_ClrMode::OnInitDialog() {
    CBatchParamDialog::OnInitDialog();
    const CLanguageTexts& t = m_texts;
    placeRadios(m_radMode, {t.m_strScanOperator_ClrMode_clr, t.m_strScanOperator_ClrMode_gray,
                            t.m_strScanOperator_ClrMode_bw, t.m_strScanOperator_ClrMode_RemoveBG,
                            t.m_strScanOperator_ClrMode_WhitePaperSeal});
    // OK stays disabled until checkOnly has accepted a choice, so the dialog cannot return
    // fs::IDOK through it without a mode picked.
    m_btnOK.setEnabled(false);
    return true;
}

void CDlg_BatchProcess_ClrMode::OnBnClickedRadio(int index) {
    // The order must match the texts given to placeRadios above: index 3 is the button with the
    // RemoveBG text and yields kColorModeRemoveBG. Moving one without the other would apply a
    // different mode from the one shown.
    static constexpr int kModes[] = {kColorModeColor, kColorModeGray, kColorModeBW,
                                     kColorModeRemoveBG, kColorModeWhitePaperSeal};
    if (checkOnly(m_radMode, index))
        m_nClrMode = kModes[index];
}

// ---- turn or mirror -------------------------------------------------------------------------

CDlg_BatchProcess_Rotate::CDlg_BatchProcess_Rotate(const CLanguageTexts& texts)
    : CBatchParamDialog(QSize(360, 290), texts, texts.m_strSetting_BatchProcess_Rotate) {
    createRadios(m_radOp, [this](int i) { OnBnClickedRadio(i); });
}

bool CDlg_BatchProcess_Rotate::OnInitDialog() {
    CBatchParamDialog::OnInitDialog();
    const CLanguageTexts& t = m_texts;
    placeRadios(m_radOp, {t.m_strSetting_BatchProcess_Rotate_left90,
                          t.m_strSetting_BatchProcess_Rotate_right90,
                          t.m_strSetting_BatchProcess_Rotate_CZMirror,
                          t.m_strSetting_BatchProcess_Rotate_SPMirror,
                          t.m_strSetting_BatchProcess_Rotate_180});
    // Nothing is chosen at the start, and a click on a radio button enables OK again.
    m_btnOK.setEnabled(false);
    return true;
}

void CDlg_BatchProcess_Rotate::OnBnClickedRadio(int index) {
    // Pairs with the texts in OnInitDialog by position: the third text goes with kFlipVertical and
    // the fourth with kFlipHorizontal.
    static constexpr int kOps[] = {kRotateLeft90, kRotateRight90, kFlipVertical, kFlipHorizontal,
                                   kRotate180};
    if (checkOnly(m_radOp, index))
        m_nRotateOp = kOps[index];
}

// ---- margins --------------------------------------------------------------------------------

CDlg_BatchProcess_Crop::CDlg_BatchProcess_Crop(const CLanguageTexts& texts)
    : CBatchParamDialog(QSize(440, 330), texts, texts.m_strSetting_BatchProcess_Crop) {
    m_stProcessType.setGeometry(30, kTopBand + 12, 380, 22);
    for (int i = 0; i < 2; ++i) {
        auto* r = new FRadioButton(this);
        r->setGeometry(48 + i * 190, kTopBand + 40, 180, 26);
        connect(r, &FRadioButton::clicked, this, [this, i] { OnBnClickedMode(i); });
        m_radMode[static_cast<std::size_t>(i)] = r;
    }
    m_stMarginSetting.setGeometry(30, kTopBand + 82, 380, 22);
    for (int i = 0; i < 4; ++i) {
        // A grid of two columns and two rows: i % 2 picks the column and i / 2 the row. Index 3
        // lands at x 48 + 190 = 238 and y 33 + 112 + 42 = 187. The indices stand for left, right,
        // top and bottom throughout this class.
        const int x = 48 + (i % 2) * 190, y = kTopBand + 112 + (i / 2) * 42;
        auto* label = new FStatic(this);
        label->setGeometry(x, y, 80, 28);
        auto* spin = new CMarginSpin(this);
        spin->setGeometry(x + 84, y, 80, 28);
        // Follows the text, so clearing the field counts as a change too. The handler goes through
        // all four spin boxes, so no text may change before this loop has stored the last of them.
        connect(spin->Edit(), &QLineEdit::textChanged, this, [this, i] { OnEnChangeMargin(i); });
        m_stMargin[static_cast<std::size_t>(i)] = label;
        m_spinMargin[static_cast<std::size_t>(i)] = spin;
    }
}

bool CDlg_BatchProcess_Crop::OnInitDialog() {
    CBatchParamDialog::OnInitDialog();
    const CLanguageTexts& t = m_texts;
    initLabel(m_stProcessType, t.m_strSetting_BatchProcess_Crop_ProcessType);
    initLabel(m_stMarginSetting, t.m_strSetting_BatchProcess_Crop_MarginSetting);
    const QString names[] = {t.m_strSetting_BatchProcess_Crop_LeftMargin,
                             t.m_strSetting_BatchProcess_Crop_RightMargin,
                             t.m_strSetting_BatchProcess_Crop_TopMargin,
                             t.m_strSetting_BatchProcess_Crop_BottomMargin};
    for (std::size_t i = 0; i < 4; ++i) {
        initLabel(*m_stMargin[i], names[i]);
        // Setting a value can run OnEnChangeMargin and with it UpdateOkButton, so the state of OK
        // is settled after this loop.
        m_spinMargin[i]->setValue(0);
    }
    m_radMode[0]->setText(t.m_strSetting_BatchProcess_Crop_SetWhite);
    m_radMode[1]->setText(t.m_strSetting_BatchProcess_Crop_Remove);
    for (FRadioButton* r : m_radMode) {
        fs::setRadioSkin(*r);
        r->SetParentBkDC(&m_memDC);
    }
    m_btnOK.setEnabled(false);
    return true;
}

// Keeps the two buttons exclusive and records the operation at once. The margins may still be 0 at
// this point, so OK is left to UpdateOkButton.
void CDlg_BatchProcess_Crop::OnBnClickedMode(int index) {
    if (index < 0 || index > 1)
        return;
    m_radMode[0]->SetCheck(index == 0);
    m_radMode[1]->SetCheck(index == 1);
    m_nMarginOp = index == 0 ? kMarginSetWhite : kMarginRemove;
    UpdateOkButton();
}

// Caps the number while it is being typed, so the field shows what will be used: \"250\" turns
// into \"100\". An empty field does not convert and is left alone.
void CDlg_BatchProcess_Crop::OnEnChangeMargin(int index) {
    QLineEdit* edit = m_spinMargin[static_cast<std::size_t>(index)]->Edit();
    bool ok = false;
    const long long v = edit->text().left(9).toLongLong(&ok);
    if (ok && v > 100 && edit->text() != QStringLiteral("100")) {
        // setText emits textChanged and so enters this method again; that inner call finds 100,
        // which is not above the limit, and goes no deeper. The cursor is then put behind the last
        // digit.
        edit->setText(QStringLiteral("100"));
        edit->setCursorPosition(3);
    }
    UpdateOkButton();
}

// Both halves are needed: an operation without a margin would change nothing, and a margin without
// an operation says nothing about what to do with it. With the second mode checked and margins 0,
// 0, 5, 0 OK is enabled.
void CDlg_BatchProcess_Crop::UpdateOkButton() {
    const bool mode = m_radMode[0]->GetCheck() || m_radMode[1]->GetCheck();
    bool margin = false;
    for (const CMarginSpin* s : m_spinMargin)
        margin = margin || s->Margin() != 0;
    m_btnOK.setEnabled(mode && margin);
}

// Reached from the button and from Enter. Margin() limits each number to 0 to 100 again, so the
// result does not depend on the capping done during typing.
void CDlg_BatchProcess_Crop::OnOK() {
    m_nLeft = m_spinMargin[0]->Margin();
    m_nRight = m_spinMargin[1]->Margin();
    m_nTop = m_spinMargin[2]->Margin();
    m_nBottom = m_spinMargin[3]->Margin();
    done(fs::IDOK);
}

void CDlg_BatchProcess_Crop::keyPressEvent(QKeyEvent* e) {
    // Enter is the OK button (with what was typed), Escape is Cancel.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // With OK disabled the key is still accepted and goes no further, so Enter leaves an
        // incomplete dialog open.
        if (m_btnOK.isEnabled())
            OnOK();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        done(fs::IDCANCEL);
        e->accept();
        return;
    }
    CBatchParamDialog::keyPressEvent(e);
}

// ---- saturation, contrast, sharpness --------------------------------------------------------

CDlg_BatchProcess_BDQ::CDlg_BatchProcess_BDQ(const CLanguageTexts& texts)
    : CBatchParamDialog(QSize(440, 290), texts, texts.m_strSetting_BatchProcess_BDQ) {
    for (int i = 0; i < 3; ++i) {
        const int y = kTopBand + 22 + i * 50;
        auto* caption = new FStatic(this);
        caption->setGeometry(30, y, 110, 28);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setGeometry(146, y, 200, 28);
        // Seven positions with 3 in the middle stand for the values -3 to 3.
        slider->setRange(0, 6);
        slider->setPageStep(1);
        slider->setValue(3);
        auto* value = new FStatic(this);
        value->setGeometry(360, y, 50, 28);
        // Connected after setValue(3), which would otherwise run OnHScroll while the arrays it
        // goes through are only partly filled.
        connect(slider, &QSlider::valueChanged, this, [this] { OnHScroll(); });
        m_stCaption[static_cast<std::size_t>(i)] = caption;
        m_slider[static_cast<std::size_t>(i)] = slider;
        m_stValue[static_cast<std::size_t>(i)] = value;
    }
}

bool CDlg_BatchProcess_BDQ::OnInitDialog() {
    CBatchParamDialog::OnInitDialog();
    const CLanguageTexts& t = m_texts;
    const QString captions[] = {t.m_strSetting_Saturation, t.m_strSetting_Contrast,
                                t.m_strSetting_Sharpen};
    for (std::size_t i = 0; i < 3; ++i) {
        initLabel(*m_stCaption[i], captions[i]);
        m_slider[i]->setValue(3);
        initLabel(*m_stValue[i], QStringLiteral("0"));
    }
    m_btnOK.setEnabled(true);
    return true;
}

// Works out all three values whichever slider moved: position 5 is shown as 2 and position 0 as
// -3. When a move brings the last slider back to the middle, OK is disabled, since no change is
// left to apply.
void CDlg_BatchProcess_BDQ::OnHScroll() {
    bool any = false;
    for (std::size_t i = 0; i < 3; ++i) {
        const int v = m_slider[i]->value() - 3;
        m_stValue[i]->SetText(QString::number(v));
        m_stValue[i]->update();
        any = any || v != 0;
    }
    m_btnOK.setEnabled(any);
}

// Takes the values from the sliders with the same offset of 3 as the display, so the caller gets
// the numbers the operator saw.
void CDlg_BatchProcess_BDQ::OnOK() {
    m_nSaturation = m_slider[0]->value() - 3;
    m_nContrast = m_slider[1]->value() - 3;
    m_nSharpen = m_slider[2]->value() - 3;
    done(fs::IDOK);
}
