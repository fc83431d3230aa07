#pragma once
// CDlg_FeedbackAndSuggestions: the feedback form of the help menu. The user types a suggestion of
// up to 300 characters and a contact of up to 100; each empty field shows a grey hint while it
// does not have the focus, and a counter tells how many characters (or, in languages written with
// blanks, words) are still allowed. Submitting closes the form and thanks the user. What was typed
// is neither stored nor sent anywhere: the form keeps nothing once it is closed.
//
// Enter submits, Escape closes; the close button closes.

#include "ui/FButton.h"
#include "ui/FStatic.h"
#include "ui/SkinnedDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdint>

class CLanguageTexts;

class CDlg_FeedbackAndSuggestions : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 212;
    static constexpr int IDC_TITLE = 1157;
    static constexpr int IDC_CLOSE = 1160;
    static constexpr int IDC_COUNT = 1161;
    static constexpr int IDC_FEEDBACK = 1010;
    static constexpr int IDC_CONTACT = 1163;
    static constexpr int IDC_SUBMIT = 1164;
    static constexpr int kFeedbackLimit = 300;
    static constexpr int kContactLimit = 100;
    static constexpr int kHintTimer = 1;
    static constexpr int kHintPeriodMs = 50;
    static constexpr int kSubmitDelayMs = 500;
    // The hint text's colour (RGB 0xB4, 0xB4, 0xB4) and the counter's.
    static constexpr fs::COLORREF kHintColor = 0xB4B4B4;
    static constexpr fs::COLORREF kCountColor = fs::RGB(0x00, 0x80, 0xFF);

    // texts: the language texts (the hint is rewritten in them); null takes the main window's.
    // languageMode: the interface language's name; empty takes the main window's setting.
    explicit CDlg_FeedbackAndSuggestions(QWidget* parent = nullptr, CLanguageTexts* texts = nullptr,
                                         const QString& languageMode = QString());

    // Runs the form; after a submit, shows the thank-you message once the form is gone.
    int DoModal();
    bool OnInitDialog();
    void DrawBackground();
    void InitControls();
    void OnTimer(int id);
    void OnEnChangeFeedback();
    void OnBnClickedSubmit();
    // A left press at a screen position: which field becomes active (the hint goes).
    void OnLButtonDown(const QPoint& globalPos);

    // The counter line as one phrase: the text before, the number and the text after, a blank
    // apart, about the counter's place.
    void LayoutCounterLine();

    // How many times ch occurs in text.
    static int CountChar(const QString& text, QChar ch);
    // The counter's value for a feedback text: characters, or words where words are separated by
    // blanks (every language but the two Chinese ones).
    static int UsedUnits(const QString& text, const QString& languageMode);

    QString FeedbackText() const { return m_editFeedback.toPlainText(); }
    bool Submitted() const { return m_bSubmitted; }
    // The delay between the submit and the form's closing (tests set 0).
    int m_nSubmitDelayMs = kSubmitDelayMs;

    FStatic m_stTitle{this};
    FButton m_btnClose{this};
    QLabel m_stCount{this};
    QPlainTextEdit m_editFeedback{this};
    QLineEdit m_editContact{this};
    FButton m_btnSubmit{this};
    QLabel m_stFeedbackLabel{this};
    QLabel m_stContactLabel{this};
    QLabel m_stCountLeft{this};
    QLabel m_stCountRight{this};
    std::uint8_t m_bFeedbackActive = 0;
    std::uint8_t m_bContactActive = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Text put in or taken out by the form itself, not by the user.
    void SetFeedbackText(const QString& text);
    void SetContactText(const QString& text);
    // The fields' colours: the hint grey on white while the field shows its hint and is not active.
    void UpdateFieldColors();
    void ShowThanks();

    CLanguageTexts& m_texts;
    QString m_strLanguageMode;
    int m_nTimerId = 0;
    bool m_bSettingText = false;
    bool m_bSubmitted = false;
    bool m_bClosing = false;
};
