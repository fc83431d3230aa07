#pragma once
// The frame the capture side's small dialogs share (stamp picture, video settings, image
// merge): caption-less and dragged by the body, the edits, lists and sliders drawn light on the
// dark background, and the camera view and texts of the main window (or those a test gives).

#include "ui/SkinnedDialog.h"

class CDlg_Camera;
class CLanguageTexts;
class FStatic;

class CCaptureDialog : public fs::CSkinnedDialog {
    Q_OBJECT
public:
    // Builds the window's state from the members, then runs it.
    int DoModal();
    virtual bool OnInitDialog() = 0;

protected:
    // camera: the view the dialog works on; null: the main window's camera view.
    CCaptureDialog(QWidget* parent, CDlg_Camera* camera);

    CDlg_Camera* Camera() const;
    // The main window's texts; the built-in ones without a main window.
    static const CLanguageTexts& Texts();
    // A label of white Tahoma text on the background, left aligned, letting clicks through.
    static void InitLabel(FStatic& label, float points);

private:
    CDlg_Camera* m_pCamera = nullptr;
};
