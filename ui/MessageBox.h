#pragma once
// CDlg_MessageBox: the program's own message box. Set m_strTitle and m_strText (a backslash
// followed by n becomes a line break), optionally clear m_bShowCancel (OK alone, centred) and set
// m_nIconType (0 information, 1 warning, other values no picture); DoModal returns IDOK or IDCANCEL
// (also for the close button). Enter, Escape and close requests do not end it.
//
// askUser does the same from any thread: the box runs on the GUI thread.

#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FStatic.h"
#include "ui/Skin.h"
#include "ui/SkinnedDialog.h"

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <functional>

namespace fs {

// The captions of the box's buttons. They come from the language texts (MessageBox MBConfirm and
// MBCancel); these are their built-in defaults.
struct MessageBoxTexts {
    QString confirm = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancel");
};
// Where every box takes its captions when it opens; without a source the defaults hold.
void setMessageBoxTextSource(std::function<MessageBoxTexts()> source);
MessageBoxTexts messageBoxTexts();

// What a box asks, for a responder that answers instead of the user (tests, scripted runs).
struct MessageBoxRequest {
    QString title;
    QString text;  // as given, before the line-break rule
    bool showCancel = true;
    int iconType = 0;
};
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
// While a responder is set, DoModal shows nothing and returns the responder's answer.
void setMessageBoxResponder(MessageBoxResponder responder);

// The box's text with each backslash-n pair turned into a line break.
QString messageBoxLines(const QString& text);
// A box's text with `more` on a line of its own below it; the text as it is when more is empty.
QString withLineBelow(const QString& text, const QString& more);

// Shows a box on the GUI thread and waits for the answer; safe from any thread.
int askUser(const QString& title, const QString& text, bool showCancel = true, int iconType = 0,
            QWidget* owner = nullptr);

}  // namespace fs

class CDlg_MessageBox : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    explicit CDlg_MessageBox(QWidget* parent = nullptr);
    ~CDlg_MessageBox() override;

    int DoModal();
    // The opening steps of DoModal (background, controls, layout) without the modal loop.
    void OnInitDialog();

    QString m_strText;
    QString m_strTitle;
    bool m_bShowCancel = true;
    int m_nIconType = 0;

    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    FPictureCtrl m_picLogo{this};
    FPictureCtrl m_picIcon{this};
    FStatic m_stText{this};
    QPushButton m_btnOK{this};
    QPushButton m_btnCancel{this};

    static constexpr int kCloseId = 1004;
    static constexpr int kOkId = 1006;
    static constexpr int kCancelId = 1007;

protected:
    void InitControls();
    void LayoutControls();
};
