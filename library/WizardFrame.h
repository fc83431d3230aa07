#pragma once
// The frame the library-folder and create-book wizards share: a caption-less skinned dialog
// (dragged by its body) on the small skinned background with a close button, a title, an
// explanation with its picture, plain buttons in the main window's colours. Enter and Escape end
// nothing; the close button and a close request end it with IDCANCEL.

#include "ui/FButton.h"
#include "ui/FCommonAPI.h"
#include "ui/FStatic.h"
#include "ui/Skin.h"
#include "ui/SkinnedDialog.h"

#include <QString>

namespace fs {

class WizardFrame : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kCloseId = 1004;
    static constexpr int kTitleId = 1005;
    static constexpr int kTipPictureId = 1009;
    static constexpr int kTipId = 1012;

    explicit WizardFrame(QSize size);

    // Background, close button, title (or `fallbackTitle` when empty) and explanation (each
    // backslash-n a line break).
    void InitFrame(const QString& title, const QString& fallbackTitle, const QString& tip);
    // Replaces the explanation.
    void SetTip(const QString& tip);

    FButton m_btnClose{this};
    FStatic m_stTitle{this};
    FPictureCtrl m_picTip{this};
    FStatic m_stTip{this};

protected:
    // The style of the plain edits on the dark background.
    static QString EditStyle();
    // Gives the skinned controls the background to paint under themselves.
    void ShareBackground(std::initializer_list<FCommonAPI*> controls);

    // A close request ends the wizard as its close button does.
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace fs
