// The page list's pages in the page view: a page's files, showing it, stepping through the book
// and writing edited pictures back into the page.

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "config/BookTree.h"
#include "imaging/PageTypes.h"
#include "library/Dlg_FileList.h"
#include "platform/folivue/Picture.h"
#include "ui/MessageBox.h"

#include <QImage>

fs::preview::PageImages CDlg_FileList::PageImagesOf(const CPageItem* item) const {
    fs::preview::PageImages p;
    if (!item)
        return p;
    p.source = GetItemFilePath(item, true, true);
    p.left = GetItemFilePath(item, false, true);
    p.right = GetItemFilePath(item, false, false);
    p.spread = item->m_nScanPaperType == PaperType_Double;
    return p;
}

int CDlg_FileList::ShowItemInPreview(CPageItem* item) {
    CVorlenDlg* main = fs::mainWnd();
    if (!item || !main)
        return 0;
    // The pages a step away are read ahead, the next two in reading order.
    const int row = m_lbFileList.GetItemIndex(item);
    std::vector<fs::preview::PageImages> neighbours;
    for (int r : {row + 1, row - 1, row + 2})
        if (const CPageItem* n = m_lbFileList.GetItem(r))
            neighbours.push_back(PageImagesOf(n));
    main->m_dlgImgPreview.ShowPage(PageImagesOf(item), neighbours);
    return 1;
}

bool CDlg_FileList::WriteEditedImage(const QImage& image, const QString& path) {
    CVorlenDlg* main = fs::mainWnd();
    CPageItem* page = GetCurItem();
    if (!main || !page)
        return false;
    const int row = m_lbFileList.GetItemIndex(page);
    // The file keeps its own format and the picture's resolution; an old file stays until the
    // new one is complete.
    if (!fs::folivue::writePicture(path, image)) {
        const CLanguageTexts& t = main->m_config.m_texts;
        fs::askUser(t.m_strMessageBox_Tooltip, t.m_strMessageBox_FailToSave, false, 0, main);
        return false;
    }
    CBookTree::CreateThumbnail(path);
    m_lbFileList.SetCurSel(row);
    m_lbFileList.update();
    main->m_config.SaveAll();
    return true;
}

// The view keeps showing the edited picture until the file is written; a failed write leaves
// the edits in it.
bool CDlg_FileList::SaveEditedSourceImage(const QImage& image) {
    const CPageItem* page = GetCurItem();
    if (!page || image.isNull() || m_lbFileList.m_strBookFolder.isEmpty())
        return false;
    return WriteEditedImage(image, GetItemFilePath(page, true, true));
}

bool CDlg_FileList::SaveEditedProcessedImage(const QImage& image, bool bLeft) {
    const CPageItem* page = GetCurItem();
    if (!page || image.isNull() || m_lbFileList.m_strBookFolder.isEmpty())
        return false;
    return WriteEditedImage(image, GetItemFilePath(page, false, bLeft));
}

void CDlg_FileList::SelectPrevItem() { StepItem(false); }

void CDlg_FileList::SelectNextItem() { StepItem(true); }

void CDlg_FileList::StepItem(bool bNext) {
    CPageItem* page = bNext ? m_lbFileList.SelectNext() : m_lbFileList.SelectPrev();
    if (!page)
        return;
    ShowItemInPreview(page);
    m_lbFileList.EnsureVisible(page);
    // The colour-mode and assist buttons follow the page once the page list sets them.
    const bool end = bNext ? m_lbFileList.IsLastReached() : m_lbFileList.IsFirstReached();
    if (CVorlenDlg* main = fs::mainWnd(); end && main) {
        const CLanguageTexts& t = main->m_config.m_texts;
        fs::askUser(t.m_strMessageBox_Tooltip,
                    bNext ? t.m_strMessageBox_LastImageYet : t.m_strMessageBox_FirstImageYet,
                    false);
    }
}
