/*
 * Applies one operation to the checked pages of the file list. A click first makes sure that
 * something is checked, then a parameter dialog supplies the values, and RunBatchJob copies them
 * into a wait dialog that does the work. Around that job the views are emptied and refilled and
 * the configuration is saved. Printing leaves out the job and the saving: it collects the files of
 * the checked pages and hands them to the printer. The strip's own layout depends on its caption
 * texts, so a change of language lays it out again.
 */
#include "imaging/Dlg_BatchProcess.h"

#include "app/Dlg_Waitting.h"
#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "imaging/Dlg_BatchProcessDialogs.h"
#include "imaging/PageOperations.h"
#include "imaging/PageTypes.h"
#include "output/PrintJob.h"
#include "ui/MessageBox.h"
#include "ui/SkinImage.h"

#include <QFontMetrics>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// A COLORREF keeps red in its lowest byte and blue in the third. White and pure green read the
// same in either order, but another colour has to be written with red last.
constexpr fs::COLORREF kWhite = 0xFFFFFF;
constexpr fs::COLORREF kGreen = 0x00FF00;  // RGB(0, 255, 0)
// Space between the strip's pieces.
constexpr int kGap = 6;

// The colour-mode buttons of the main window, in their order on the window.
int colorModeButtonIndex(int mode) {
    // A mode without a button gives -1. RunBatchJob compares this result with each button's index,
    // so -1 leaves all five unchecked.
    switch (mode) {
    case kColorModeColor: return 0;
    case kColorModeGray: return 1;
    case kColorModeBW: return 2;
    case kColorModeRemoveBG: return 3;
    case kColorModeWhitePaperSeal: return 4;
    default: return -1;
    }
}

// The width a text button of the strip takes.
int textWidth(const FStatic_ColorMode& c) { return QFontMetrics(c.font()).horizontalAdvance(c.m_strLabel) + 8; }

}  // namespace

CDlg_BatchProcess::CDlg_BatchProcess() : ChildPanel(IDD, QSize(560, 30), QColor(83, 83, 83)) {
    for (std::size_t i = 0; i < m_btn.size(); ++i) {
        auto* b = new FStatic_withStateColor(this);  // a child: the strip deletes it
        b->SetNormalColor(kWhite);
        b->SetHoverColor(kGreen);
        b->SetTextAlign(1);
        b->SetTextFont(QStringLiteral("Tahoma"), 10, false, false, false);
        m_btn[i] = b;
    }
    // The enum values are the indices into m_btn, so the order of the enum, of the captions and of
    // the buttons on the strip must stay the same.
    connect(m_btn[kColorMode], &FStatic_withStateColor::clicked, this, [this] { OnBnClickedColorMode(); });
    connect(m_btn[kRotate], &FStatic_withStateColor::clicked, this, [this] { OnBnClickedRotate(); });
    connect(m_btn[kCrop], &FStatic_withStateColor::clicked, this, [this] { OnBnClickedCrop(); });
    connect(m_btn[kBDQ], &FStatic_withStateColor::clicked, this, [this] { OnBnClickedBDQ(); });
    connect(m_btn[kPrint], &FStatic_withStateColor::clicked, this, [this] { OnBnClickedPrint(); });
    m_picBatch.SetImage(fs::skinFile(u"BatchProcess.png"));
    m_picBatch.SetDrawMode(1);
    // The picture and the label let mouse events through to the strip beneath; only the five text
    // buttons react to clicks.
    m_picBatch.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stLabel.SetNormalColor(kWhite);
    m_stLabel.SetHoverColor(kWhite);
    m_stLabel.SetTextFont(QStringLiteral("Tahoma"), 11, true, false, false);
    m_stLabel.setAttribute(Qt::WA_TransparentForMouseEvents);
    m_choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dlg(&printer, window());
        // Selection and page range are not offered because the check marks in the file list
        // already decide what is printed.
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        // Printing into a PDF file stays offered: without a printer it is the only way.
        dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
        return dlg.exec() == QDialog::Accepted;
    };
}

void CDlg_BatchProcess::ApplyLanguage() {
    if (const CVorlenDlg* main = fs::mainWnd())
        ApplyLanguage(main->m_config.m_texts);
}

void CDlg_BatchProcess::ApplyLanguage(const CLanguageTexts& t) {
    m_stLabel.SetText(t.m_strSetting_BatchProcess);
    // The opening bracket belongs to the first button and the closing one to the last, so the five
    // captions read as one group. If the order of the buttons changes, the brackets have to move
    // with it.
    m_btn[kColorMode]->SetText(QStringLiteral("[") + t.m_strSetting_BatchProcess_ColorMode);
    m_btn[kRotate]->SetText(t.m_strSetting_BatchProcess_Rotate);
    m_btn[kCrop]->SetText(t.m_strSetting_BatchProcess_Crop);
    m_btn[kBDQ]->SetText(t.m_strSetting_BatchProcess_BDQ);
    m_btn[kPrint]->SetText(t.m_strSetting_BatchProcess_Print + QStringLiteral("]"));
    // The widths come from the texts, so the layout has to follow the last caption.
    Layout();
}

// Adds up the same steps as Layout without moving anything, so both must change together. With
// five buttons 40 wide and no label: 2 + 24 + 6 = 32, plus 5 * 46 = 262, less the gap after the
// last button gives 256.
int CDlg_BatchProcess::ContentWidth(bool withLabel) const {
    int x = 2 + 24 + kGap;
    if (withLabel)
        x += textWidth(m_stLabel) + kGap;
    for (const FStatic_withStateColor* b : m_btn)
        x += textWidth(*b) + kGap;
    return x - kGap;
}

void CDlg_BatchProcess::ShowLabel(bool bShow) {
    if (bShow == m_bShowLabel)
        return;
    m_bShowLabel = bShow;
    Layout();
}

void CDlg_BatchProcess::Layout() {
    // Picture, label and the five buttons from the left, each as wide as its text.
    const int h = TemplateSize().height();
    m_picBatch.setGeometry(2, (h - 24) / 2, 24, 24);
    int x = 2 + 24 + kGap;
    // Puts one piece at x and moves x past it, so the order of the calls is the order on the
    // strip. A hidden label is not placed and takes no room.
    const auto place = [&x, h](FStatic_ColorMode& c) {
        const int w = textWidth(c);
        c.setGeometry(x, 0, w, h);
        x += w + kGap;
        c.update();
    };
    m_stLabel.setVisible(m_bShowLabel);
    if (m_bShowLabel)
        place(m_stLabel);
    for (FStatic_withStateColor* b : m_btn)
        place(*b);
}

bool CDlg_BatchProcess::CheckItemsForProcess() {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return false;
    if (main->m_dlgFileList.m_lbFileList.HasCheckedItem())
        return true;
    const CLanguageTexts& t = main->m_config.m_texts;
    fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_NoProcessImageSelected, false, 0, main);
    return false;
}

// setUp fills in the wait dialog before it runs. A colorMode of 0 or more is also shown on the
// main window's mode buttons; -1 leaves them alone.
void CDlg_BatchProcess::RunBatchJob(const std::function<void(CDlg_Waitting&)>& setUp, int colorMode) {
    CVorlenDlg* main = fs::mainWnd();
    if (!main)
        return;
    // The views let go of the files the job replaces.
    main->m_dlgImgPreview.SetImage_Left({});
    main->m_dlgImgPreview.SetImage_Right({});
    // The current item is remembered before the job, because the views have just been emptied and
    // it is needed to fill them again. With no current item they stay empty.
    CPageItem* current = main->m_dlgFileList.GetCurItem();
    {
        // The inner block destroys the wait dialog before the page is shown again.
        auto wait = std::make_unique<CDlg_Waitting>(main);
        setUp(*wait);
        wait->m_nPageWorkers = 0;  // every core
        wait->DoModal();
    }
    if (current)
        main->m_dlgFileList.ShowItemInPreview(current);
    if (colorMode >= 0) {
        const int index = colorModeButtonIndex(colorMode);
        for (int i = 0; i < 5; ++i)
            main->m_stClrMode[i].SetCheck(i == index);
    }
    // The pages' colour modes and edits are part of the catalogue.
    main->m_config.SaveAll();
    main->m_dlgFileList.RedrawList();
}

// Checks for a checked page before the dialog is built, so the operator is not asked for values
// that could not be used. Null means no main window, no checked page or a cancelled dialog, and
// the callers treat the three alike: they do nothing.
template <class Dlg>
std::unique_ptr<Dlg> CDlg_BatchProcess::AskParameters() {
    const CVorlenDlg* main = fs::mainWnd();
    if (!main || !CheckItemsForProcess())
        return nullptr;
    auto dlg = std::make_unique<Dlg>(main->m_config.m_texts);
    if (dlg->DoModal() != fs::IDOK)
        return nullptr;
    return dlg;
}

void CDlg_BatchProcess::OnBnClickedColorMode() {
    if (const auto dlg = AskParameters<CDlg_BatchProcess_ClrMode>()) {
        const int mode = dlg->m_nClrMode;
        // Checked pages with edits are made anew too: asked once for all of them.
        CVorlenDlg* main = fs::mainWnd();
        // These are borrowed pointers, used only for the question below; the list keeps the pages.
        std::vector<const CPageItem*> checked;
        if (main && main->m_dlgFileList.m_lbFileList.m_pItems)
            for (const auto& page : *main->m_dlgFileList.m_lbFileList.m_pItems)
                if (page->m_bChecked)
                    checked.push_back(page.get());
        // The null test comes first, since the rest of the condition dereferences main. A refusal
        // returns before RunBatchJob, so the views and pages are untouched.
        if (!main || !fs::AskToDropEdits(*main, fs::PagesLosingEdits(*main, checked, mode)))
            return;
        RunBatchJob(
            [mode](CDlg_Waitting& w) {
                w.m_nWaittingMode = WMode_BatchColorMode;
                w.m_nJobParam = mode;
            },
            mode);
    }
}

void CDlg_BatchProcess::OnBnClickedRotate() {
    if (const auto dlg = AskParameters<CDlg_BatchProcess_Rotate>()) {
        // The operation is copied into the lambda, and the -1 says that a turn or mirror does not
        // change the colour mode.
        RunBatchJob(
            [op = dlg->m_nRotateOp](CDlg_Waitting& w) {
                w.m_nWaittingMode = WMode_BatchRotate;
                w.m_nRotateOp = op;
            },
            -1);
    }
}

void CDlg_BatchProcess::OnBnClickedCrop() {
    if (const auto dlg = AskParameters<CDlg_BatchProcess_Crop>()) {
        // The rectangle carries four margins, not corner positions, in the order left, top, right,
        // bottom. Left 5 and right 8 with nothing above or below is {5, 0, 8, 0}.
        const fs::WinRect margins{dlg->m_nLeft, dlg->m_nTop, dlg->m_nRight, dlg->m_nBottom};
        RunBatchJob(
            [margins, op = dlg->m_nMarginOp](CDlg_Waitting& w) {
                w.m_nWaittingMode = WMode_BatchCrop;
                w.m_rcMargins = margins;
                w.m_nMarginOp = op;
            },
            -1);
    }
}

void CDlg_BatchProcess::OnBnClickedBDQ() {
    if (const auto dlg = AskParameters<CDlg_BatchProcess_BDQ>()) {
        // Each value runs from -3 to 3, as the dialog takes 3 from its slider positions, with 0 as
        // the middle.
        RunBatchJob(
            [s = dlg->m_nSaturation, c = dlg->m_nContrast, sh = dlg->m_nSharpen](CDlg_Waitting& w) {
                w.m_nWaittingMode = WMode_BatchSCS;
                w.m_nSaturation = s;
                w.m_nContrast = c;
                w.m_nSharpness = sh;
            },
            -1);
    }
}

// Two paths are added per checked page, so three checked pages give six entries. The last argument
// chooses the half, true for left. Whether the files exist is not tested here.
QStringList CDlg_BatchProcess::CheckedPageHalves() const {
    QStringList files;
    const CVorlenDlg* main = fs::mainWnd();
    if (!main || !main->m_dlgFileList.m_lbFileList.m_pItems)
        return files;
    for (const auto& page : *main->m_dlgFileList.m_lbFileList.m_pItems) {
        if (!page->m_bChecked)
            continue;
        files << main->m_dlgFileList.GetItemFilePath(page.get(), false, true)
              << main->m_dlgFileList.GetItemFilePath(page.get(), false, false);
    }
    return files;
}

void CDlg_BatchProcess::OnBnClickedPrint() {
    if (!CheckItemsForProcess())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Calling an empty std::function would throw, so a missing chooser counts as cancelled. The
    // printer is created first because the chooser sets it up in place.
    if (!m_choosePrinter || !m_choosePrinter(printer))
        return;
    fs::print::printFilesOnA4(printer, CheckedPageHalves());
}
