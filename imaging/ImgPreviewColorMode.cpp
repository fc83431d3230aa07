// The colour mode of the current page: its processed files made anew from the copies beside its
// source, then turned into the new mode.

#include "imaging/Dlg_ImgPreview.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookNode.h"
#include "imaging/PageImageFile.h"
#include "platform/OnGui.h"

#include <QFileInfo>

#include <array>
#include <optional>

namespace {

// A processed file of a page and the file it is made anew from.
struct RemadeFile {
    QString processed;
    QString from;
};

// The current page as the change found it: its identity and its files (left, right, whole).
struct CurPageFiles {
    int nID = 0;
    bool bSameMode = false;
    std::array<RemadeFile, 3> files;
};

}  // namespace

int CDlg_ImgPreview::ChangeCurPageColorMode(int nColorMode) {
    if (nColorMode < kColorModeColor || nColorMode > kColorModeWhitePaperSeal)
        return -1;
    const std::optional<CurPageFiles> cur = fs::onGui([&]() -> std::optional<CurPageFiles> {
        CVorlenDlg* main = fs::mainWnd();
        const CPageItem* page = main ? main->m_dlgFileList.GetCurItem() : nullptr;
        if (!page)
            return std::nullopt;
        CurPageFiles f;
        f.nID = page->m_nID;
        f.bSameMode = page->m_nColorMode == nColorMode;
        if (f.bSameMode)
            return f;
        const CDlg_FileList& list = main->m_dlgFileList;
        f.files = {RemadeFile{list.GetItemFilePath(page, false, true), list.m_lbFileList.GetSourceSplitPath(page, true)},
                   RemadeFile{list.GetItemFilePath(page, false, false), list.m_lbFileList.GetSourceSplitPath(page, false)},
                   RemadeFile{list.m_lbFileList.GetProcessedPath(page), list.m_lbFileList.GetSourcePath(page)}};
        // The views let go of the files before they are replaced; what they held unsaved goes
        // with them (the user agreed to it).
        SetImage_Left({});
        SetImage_Right({});
        m_bModified[kImgViewLeft] = 0;
        m_bModified[kImgViewRight] = 0;
        // The pages are in their mode now: the capture mode is not applied over it again.
        main->m_config.m_settings.m_strCameraSetting_ClrMode = QStringLiteral("0");
        return f;
    });
    if (!cur)
        return -1;
    if (cur->bSameMode)
        return 0;

    const fs::flat::FlatContext c = TakeFlatContext();
    for (const RemadeFile& f : cur->files) {
        if (f.processed.isEmpty())
            continue;
        // A page without the copy keeps the file it has: turning that again would stack the
        // modes, and deleting it would lose the page.
        if (!QFileInfo(f.from).isFile()) {
            if (QFileInfo(f.processed).isFile())
                c.Log(QStringLiteral("ChangeCurPageColorMode: %1 is kept, %2 is missing").arg(f.processed, f.from));
            continue;
        }
        if (fs::pagefile::copyFile(f.from, f.processed))
            fs::flat::applyColorMode(c, f.processed, nColorMode);
        else
            c.Log(QStringLiteral("ChangeCurPageColorMode: %1 could not be written").arg(f.processed));
    }
    const QString& left = cur->files[0].processed;
    const QString& right = cur->files[1].processed;
    for (const QString& half : {left, right}) {
        if (!QFileInfo(half).isFile())
            continue;
        fs::flat::stampResolution(half, c.settings);
        fs::flat::processedThumbnail(half, true, c);
    }

    fs::onGui([&] {
        SetImage_Left(QFileInfo(left).isFile() ? left : QString());
        SetImage_Right(QFileInfo(right).isFile() ? right : QString());
        CVorlenDlg* main = fs::mainWnd();
        if (!main)
            return;
        // The page is found again by its identity: the list may have changed meanwhile.
        CDlg_FileList& list = main->m_dlgFileList;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            if (CPageItem* page = list.m_lbFileList.GetItem(i); page && page->m_nID == cur->nID) {
                page->m_nColorMode = nColorMode;
                page->m_bEdited = 0;  // made anew: no edits on its processed files
                break;
            }
        }
        list.RedrawList();
        // The new picture is previewed with the open adjustment panel's values again.
        if (main->m_nViewMode == ViewMode_Browse && m_dlgAssist.m_bToolActive)
            main->m_dlgSaturationContrastSharpen.ApplyValues();
    });
    return 0;
}
