// The page view's commands on the main window: stepping through the book, back to the file, the
// zoom commands, saving a view as an image file, automatic flattening of the current page, and
// saving a view's edits into the page.

#include "app/VorlenDlg.h"

#include "app/Dlg_Waitting.h"
#include "app/WaitJobServices.h"
#include "app/WaittingMode.h"
#include "config/BookNode.h"
#include "imaging/PageTypes.h"
#include "ui/MessageBox.h"
#include "ui/SaveFileDialog.h"
#include "output/Dlg_Print.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace {

void stepPage(CVorlenDlg& main, bool next) {
    // The edits belong to the page being left, so all three views are asked before the selection
    // moves. Asked afterwards, they would already stand for another page.
    for (int view : {kImgViewWhole, kImgViewLeft, kImgViewRight})
        main.m_dlgImgPreview.AskSaveView(view);
    if (next)
        main.m_dlgFileList.SelectNextItem();
    else
        main.m_dlgFileList.SelectPrevItem();
    // The assist view starts each page afresh: the running edit mode ends, and frame and selection
    // go back to the whole page. The caption is updated only after m_nSelView has been set.
    if (main.m_nViewMode == ViewMode_Assist) {
        main.m_dlgImgPreview.ExitOperatorMode();
        main.m_dlgImgPreview.DrawSelFrame(true, false, false);
        main.m_dlgImgPreview.m_nSelView = kImgViewWhole;
        main.UpdateAssistCaption();
        // The curve dots start again on the new page.
        main.m_dlgImgPreview.m_dlgAssist.OnBnClickedCurve();
    }
}

// A view command runs only while the selected view shows a file that exists.
void RunViewCommand(CVorlenDlg& main, void (CDlg_ImgPreview::*command)()) {
    // Taking the command as a pointer to member lets fitting, original size and both zooms share
    // this one check.
    if (main.CheckCurImageFile())
        (main.m_dlgImgPreview.*command)();
}

}  // namespace

void CVorlenDlg::OnBnClickedPrevImage() { stepPage(*this, false); }

void CVorlenDlg::OnBnClickedNextImage() { stepPage(*this, true); }

// Once the view shows the file again, the rotation angle and the modified mark must go as well;
// otherwise they would describe edits that are no longer on screen.
void CVorlenDlg::OnBnClickedSourceImage() {
    m_dlgImgPreview.ShowSrcImage();
    m_dlgImgPreview.m_dlgRotate.ResetAngle();
    m_dlgImgPreview.ClearModified();
}

void CVorlenDlg::OnBnClickedFitFrame() { RunViewCommand(*this, &CDlg_ImgPreview::FitableShow); }

void CVorlenDlg::OnBnClickedSourceImageSize() {
    RunViewCommand(*this, &CDlg_ImgPreview::SrcSizeShow);
}

void CVorlenDlg::OnBnClickedZoomIn() { RunViewCommand(*this, &CDlg_ImgPreview::ZoomIn); }

void CVorlenDlg::OnBnClickedZoomOut() { RunViewCommand(*this, &CDlg_ImgPreview::ZoomOut); }

// Returns true only for the four arrow keys it has acted on, so the caller can pass other keys on.
// Left and up go back a page, right and down go forward.
bool CVorlenDlg::OnArrowKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        OnBnClickedPrevImage();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        OnBnClickedNextImage();
        return true;
    default:
        return false;
    }
}

void CVorlenDlg::OnBnClickedSaveAs() {
    const CLanguageTexts& t = m_config.m_texts;
    if (m_dlgImgPreview.GetSelView() == kImgViewNone) {
        fs::askUser(t.m_strMessageBox_Warning, t.m_strMessageBox_NoImageSelected, false, 0, this);
        return;
    }
    fs::SaveFileRequest request;
    request.owner = this;
    request.startPath = QStringLiteral("image");
    request.defaultSuffix = QStringLiteral("jpg");
    request.filter = QStringLiteral(
        "Image File (*.jpeg *.jpg *.png *.bmp);;Jpeg File (*.jpeg);;Jpg File (*.jpg);;"
        "Png File (*.png);;Bmp File (*.bmp)");
    const QString path = fs::chooseSaveFile(request);
    // An empty path means that no file was chosen; nothing is written and no message appears.
    if (path.isEmpty())
        return;
    QString title = t.m_strMessageBox_Tooltip;
    QString text;
    // The result picks the message: 0 is a failed save and 1 a successful one, both under the
    // ordinary title, while 2 is an invalid image and changes the title to the warning.
    switch (m_dlgImgPreview.SaveAs(path)) {
    case 0:
        text = t.m_strMessageBox_FailToSave;
        break;
    case 1:
        text = t.m_strMessageBox_SaveSuccess;
        break;
    case 2:
        title = t.m_strMessageBox_Warning;
        text = t.m_strMessageBox_InvalidImage;
        break;
    default:
        break;
    }
    fs::askUser(title, text, false, 0, this);
}

// True when an AutoFlat service has been set; StartAutoFlatJob starts nothing without it.
bool CVorlenDlg::IsAutoFlatAvailable() {
    return static_cast<bool>(fs::WaitJobServices::instance().AutoFlat);
}

void CVorlenDlg::OnBnClickedAutoFlat() { StartAutoFlatJob(); }

void CVorlenDlg::StartAutoFlatJob() {
    const CPageItem* page = m_dlgFileList.GetCurItem();
    // Ends silently when there is no current page, when the page is kept as captured, or when no
    // flattening service is set.
    if (!page || page->m_nScanPaperType == PaperType_KeepSrc || !IsAutoFlatAvailable())
        return;
    CDlg_Waitting wait(this);
    // The page's paper type and seal flag are handed over before DoModal, as the dialog runs the
    // job with them.
    wait.SetWaittingMode(WMode_AutoFlat, page->m_bPaperType, 1, 0, page->m_bSeal, 0);
    wait.DoModal();
}

// From the browse view, flattening takes two clicks: the first opens the assist view, the second
// starts the job. In other view modes the click does nothing.
void CVorlenDlg::OnBnClickedCorrectMode() {
    if (m_nViewMode == ViewMode_Browse)
        OnBnClickedAssist();
    else if (m_nViewMode == ViewMode_Assist)
        OnBnClickedAutoFlat();
}

void CVorlenDlg::OnBnClickedPrint() {
    if (!CheckCurImageFile())
        return;
    CDlg_Print dlg(m_config.m_texts);
    // The print dialog gets the path of the image file, not the bitmap held by the view.
    dlg.m_strImagePath = m_dlgImgPreview.GetCurImagePath();
    dlg.DoModal();
}

// Returns true only when the selected view's image has been written into the page. No image, no
// selected view or a failed save gives false and leaves the modified mark as it was.
bool CVorlenDlg::SaveEditedImage() {
    const QImage image = m_dlgImgPreview.GetCurBitmap();
    if (image.isNull())
        return false;
    bool saved = false;
    // The whole view is saved as the page's source image, the halves as its processed images,
    // where true stands for the left one.
    switch (m_dlgImgPreview.GetSelView()) {
    case kImgViewWhole:
        saved = m_dlgFileList.SaveEditedSourceImage(image);
        break;
    case kImgViewLeft:
        saved = m_dlgFileList.SaveEditedProcessedImage(image, true);
        break;
    case kImgViewRight:
        saved = m_dlgFileList.SaveEditedProcessedImage(image, false);
        break;
    default:
        break;
    }
    // A save that failed has been reported; the edits stay in the view.
    if (!saved)
        return false;
    m_dlgImgPreview.ClearModified();
    // Only the saved view reads its file again: the other views keep their unsaved edits.
    m_dlgImgPreview.ReloadCurView();
    return true;
}

// isFile() is false for a missing path and for a folder, so callers can rely on a file that
// existed at the moment of the check. Rotating, printing, the zoom commands and the edit tools all
// start with it.
bool CVorlenDlg::CheckCurImageFile() const {
    const QString path = m_dlgImgPreview.GetCurImagePath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}
