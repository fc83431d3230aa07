// The page view's commands on the main window: stepping through the book, back to the file, the
// zoom commands, and saving a view's edits into the page.

#include "app/VorlenDlg.h"

#include "imaging/PageTypes.h"
#include "output/Dlg_Print.h"

#include <QFileInfo>

namespace {

void stepPage(CVorlenDlg& main, bool next) {
    for (int view : {kImgViewWhole, kImgViewLeft, kImgViewRight})
        main.m_dlgImgPreview.AskSaveView(view);
    if (next)
        main.m_dlgFileList.SelectNextItem();
    else
        main.m_dlgFileList.SelectPrevItem();
    // The saturation, contrast and sharpness panel follows the new page once it is built.
    if (main.m_nViewMode == ViewMode_Assist) {
        main.m_dlgImgPreview.ExitOperatorMode();
        main.m_dlgImgPreview.DrawSelFrame(true, false, false);
        main.m_dlgImgPreview.m_nSelView = kImgViewWhole;
        main.UpdateAssistCaption();
        // The assist strip starts curve mode on the new page once it is built.
    }
}

// A view command runs only while the selected view shows a file that exists.
void RunViewCommand(CVorlenDlg& main, void (CDlg_ImgPreview::*command)()) {
    if (main.CheckCurImageFile())
        (main.m_dlgImgPreview.*command)();
}

}  // namespace

void CVorlenDlg::OnBnClickedPrevImage() { stepPage(*this, false); }

void CVorlenDlg::OnBnClickedNextImage() { stepPage(*this, true); }

void CVorlenDlg::OnBnClickedSourceImage() {
    m_dlgImgPreview.ShowSrcImage();
    // The rotate bar's angle goes back to 0 here once the bar is built.
    m_dlgImgPreview.ClearModified();
}

void CVorlenDlg::OnBnClickedFitFrame() { RunViewCommand(*this, &CDlg_ImgPreview::FitableShow); }

void CVorlenDlg::OnBnClickedSourceImageSize() {
    RunViewCommand(*this, &CDlg_ImgPreview::SrcSizeShow);
}

void CVorlenDlg::OnBnClickedZoomIn() { RunViewCommand(*this, &CDlg_ImgPreview::ZoomIn); }

void CVorlenDlg::OnBnClickedZoomOut() { RunViewCommand(*this, &CDlg_ImgPreview::ZoomOut); }

void CVorlenDlg::OnBnClickedPrint() {
    if (!CheckCurImageFile())
        return;
    CDlg_Print dlg(m_config.m_texts);
    dlg.m_strImagePath = m_dlgImgPreview.GetCurImagePath();
    dlg.DoModal();
}

bool CVorlenDlg::SaveEditedImage() {
    const QImage image = m_dlgImgPreview.GetCurBitmap();
    if (image.isNull())
        return false;
    bool saved = false;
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

bool CVorlenDlg::CheckCurImageFile() const {
    const QString path = m_dlgImgPreview.GetCurImagePath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}
