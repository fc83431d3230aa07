#pragma once
// The four small dialogs the batch strip asks its parameters with: the colour mode, the turn or
// mirror, the margins and saturation/contrast/sharpness of the checked pages. Each is used as:
// construct with no parent, DoModal, read the value members when it returns IDOK.
//
// They share one frame (CBatchParamDialog): caption-less, the tool-bar background, the logo
// and the operation's name at the top left, a close button at the top right, OK and Cancel in
// the bottom band. Enter and Escape do nothing, except in the margin dialog.

#include "config/LanguageTexts.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "ui/SkinnedDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <array>
#include <functional>

// A margin edit: a number of 0..100 with up and down arrows. Any number can be typed; the
// dialog brings a larger one back to 100 while typing goes on.
class CMarginSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit CMarginSpin(QWidget* parent);
    QLineEdit* Edit() const { return lineEdit(); }
    // The number in the edit, 0..100 (0 for no number).
    int Margin() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

class CBatchParamDialog : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kOkId = 1007;
    static constexpr int kCancelId = 1008;
    static constexpr int kLogoId = 1009;
    static constexpr int kCloseId = 1010;

    int DoModal();
    // Builds the background and gives the controls their skins and texts (before the modal loop).
    virtual bool OnInitDialog();

    FButton m_btnClose{this};
    FPictureCtrl m_picLogo{this};
    FStatic m_stTitle{this};
    QPushButton m_btnOK{this};
    QPushButton m_btnCancel{this};

protected:
    CBatchParamDialog(QSize size, const CLanguageTexts& texts, const QString& title);
    // A white label on the background.
    void initLabel(FStatic& label, const QString& text, int points = 10, bool bold = false);
    // The five radios of the colour-mode and turn dialogs, one under the other.
    void placeRadios(std::array<FRadioButton*, 5>& radios, const std::array<QString, 5>& texts);
    // Makes the five radios; a click calls onClick with the radio's index.
    void createRadios(std::array<FRadioButton*, 5>& radios, const std::function<void(int)>& onClick);
    // Checks radio `index` alone and enables OK; false (nothing changed) for no such radio.
    bool checkOnly(std::array<FRadioButton*, 5>& radios, int index);
    virtual void OnOK() { done(fs::IDOK); }

    const CLanguageTexts& m_texts;
};

// The colour mode of the checked pages: m_nClrMode, an ImgColorMode; -1 until a radio is chosen.
class CDlg_BatchProcess_ClrMode : public CBatchParamDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 175;
    explicit CDlg_BatchProcess_ClrMode(const CLanguageTexts& texts);
    bool OnInitDialog() override;
    // A click on radio 0..4 (colour, grey, black and white, background removed, seal).
    void OnBnClickedRadio(int index);

    int m_nClrMode = -1;
    std::array<FRadioButton*, 5> m_radMode{};
};

// The turn or mirror: m_nRotateOp, a RotateOp; 0 until a radio is chosen.
class CDlg_BatchProcess_Rotate : public CBatchParamDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1056;
    explicit CDlg_BatchProcess_Rotate(const CLanguageTexts& texts);
    bool OnInitDialog() override;
    // A click on radio 0..4 (left 90, right 90, upside down, mirrored, 180).
    void OnBnClickedRadio(int index);

    int m_nRotateOp = 0;
    std::array<FRadioButton*, 5> m_radOp{};
};

// The margins: m_nMarginOp (MarginOp, 0 until chosen) and four widths in pixels (0..100).
class CDlg_BatchProcess_Crop : public CBatchParamDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 176;
    explicit CDlg_BatchProcess_Crop(const CLanguageTexts& texts);
    bool OnInitDialog() override;
    // A click on the white (0) or cut (1) radio.
    void OnBnClickedMode(int index);
    // An edit's text changed: more than 100 becomes 100; then OK follows the choices.
    void OnEnChangeMargin(int index);
    void UpdateOkButton();

    int m_nMarginOp = 0;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    std::array<FRadioButton*, 2> m_radMode{};
    // Left, right, top, bottom: a number edit with its up and down arrows.
    std::array<CMarginSpin*, 4> m_spinMargin{};

protected:
    void OnOK() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    FStatic m_stProcessType{this};
    FStatic m_stMarginSetting{this};
    std::array<FStatic*, 4> m_stMargin{};
};

// Saturation, contrast and sharpness, each -3..+3: three sliders of 0..6 starting in the middle.
class CDlg_BatchProcess_BDQ : public CBatchParamDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1057;
    explicit CDlg_BatchProcess_BDQ(const CLanguageTexts& texts);
    bool OnInitDialog() override;
    // A slider moved: the value labels follow; OK only when something would change.
    void OnHScroll();

    int m_nSaturation = 0;
    int m_nContrast = 0;
    int m_nSharpen = 0;
    std::array<QSlider*, 3> m_slider{};  // saturation, contrast, sharpness
    std::array<FStatic*, 3> m_stValue{};

protected:
    void OnOK() override;

private:
    std::array<FStatic*, 3> m_stCaption{};
};
