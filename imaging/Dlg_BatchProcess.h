#pragma once
// CDlg_BatchProcess: the narrow strip in the caption band of the browse view with which the
// operator applies one operation to every checked page of the current book: colour mode, turn
// or mirror, margins, saturation/contrast/sharpness (each asks its parameters in a small dialog
// and runs behind the wait dialog), and printing the checked pages' processed halves on A4
// sheets.

#include "ui/ChildPanel.h"
#include "ui/FButton.h"
#include "ui/FStatic.h"

#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class CLanguageTexts;
class QPrinter;

class CDlg_BatchProcess : public fs::ChildPanel {
public:
    static constexpr int IDD = 174;
    // The text buttons, in their order on the strip.
    enum Button { kColorMode, kRotate, kCrop, kBDQ, kPrint };
    static constexpr int kButtonIds[5] = {1002, 1003, 1004, 1005, 1006};
    static constexpr int kPictureId = 1007;
    static constexpr int kLabelId = 1008;

    CDlg_BatchProcess();

    // The seven captions from the main window's texts (or the given ones), laid out anew.
    void ApplyLanguage();
    void ApplyLanguage(const CLanguageTexts& texts);

    // The width its picture, label and buttons take from its left edge: with the label, or as it
    // is laid out now.
    int ContentWidth(bool withLabel) const;
    int ContentWidth() const { return ContentWidth(m_bShowLabel); }
    // The label "Batch processing" is left out where the strip has no room for it; the picture
    // and the five buttons stay.
    void ShowLabel(bool bShow);

    void OnBnClickedColorMode();
    void OnBnClickedRotate();
    void OnBnClickedCrop();
    void OnBnClickedBDQ();
    void OnBnClickedPrint();

    // Asks for the printer of the batch print and sets it up; false when the operator cancelled.
    // The system's print dialog unless replaced.
    std::function<bool(QPrinter&)> m_choosePrinter;

    FPictureCtrl m_picBatch{this};
    FStatic_withStateColor m_stLabel{this};
    std::array<FStatic_withStateColor*, 5> m_btn{};

private:
    bool m_bShowLabel = true;
    void Layout();
    // True when a page of the current book is checked; else the operator is told.
    bool CheckItemsForProcess();
    // The parameter dialog Dlg after OK when a page is checked; else nothing.
    template <class Dlg>
    std::unique_ptr<Dlg> AskParameters();
    // Runs a batch mode behind the wait dialog and shows the page that was current before.
    void RunBatchJob(const std::function<void(class CDlg_Waitting&)>& setUp, int colorMode);
    // The processed halves of the checked pages, left before right, page by page.
    QStringList CheckedPageHalves() const;
};
