// Small file operations on a page's pictures that the flattening and the ingest share: the
// thumbnail of a processed page (with the capture colour mode applied first when asked), the
// resolution of the settings written into a file, and a capture turned to the camera's rotation
// and brought to its size.

#include "imaging/Dlg_ImgPreview.h"

#include "app/MainWnd.h"
#include "app/VorlenDlg.h"
#include "config/BookTree.h"
#include "imaging/ColorModeSwitch.h"
#include "imaging/PageImageFile.h"
#include "platform/FileReplace.h"
#include "platform/OnGui.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

using fs::flat::FlatContext;

namespace fs::flat {

bool processedThumbnail(const QString& path, bool bApplyCaptureMode, const FlatContext& c) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (bApplyCaptureMode) {
        const int mode = c.CaptureSettingColorMode();
        if (mode > kColorModeColor) {
            const int r = CColorModeSwitch().SwitchMode(path, mode, c.nCapturePaperType);
            if (r != 0)
                c.Log(QStringLiteral("SetThumbnail_processed: %1 could not be turned into colour mode %2 (%3)")
                          .arg(path)
                          .arg(mode)
                          .arg(r));
        }
    }
    // The thumbnail lies beside its page, whichever book is selected meanwhile.
    fs::makeFolderPath(QFileInfo(path).absolutePath() + QStringLiteral("/KVThumbnail"));
    return CBookTree::SaveThumbnail(path);
}

void stampResolution(const QString& path, const CSettingValues& settings) {
    const int dpiX = fs::decimalValue(settings.m_strDPIX);
    const int dpiY = fs::decimalValue(settings.m_strDPIY);
    if (!QFileInfo(path).isFile() || (dpiX == 96 && dpiY == 96) || dpiX <= 0 || dpiY <= 0)
        return;
    fs::pagefile::setFileResolution(path, dpiX, dpiY);
}

}  // namespace fs::flat

bool CDlg_ImgPreview::SetThumbnail_processed(const QString& path, bool bApplyCaptureMode) {
    return fs::flat::processedThumbnail(path, bApplyCaptureMode, TakeFlatContext());
}

void CDlg_ImgPreview::ChangeDPI(const QString& path) {
    fs::flat::stampResolution(path, TakeFlatContext().settings);
}

void CDlg_ImgPreview::RotateResizeImage(int width, int height, int nAngle, int& image) {
    if (image == 0 || width < 0 || height < 0 || nAngle < 0)
        return;
    const std::optional<int> rotation = fs::onGui([]() -> std::optional<int> {
        CVorlenDlg* main = fs::mainWnd();
        if (!main)
            return std::nullopt;
        int angle = main->m_dlgCamera.m_nRotateAngle;
        if (angle > 360) {
            angle %= 360;
            main->m_dlgCamera.m_nRotateAngle = angle;
        }
        return angle;
    });
    if (!rotation)
        return;
    int targetW = width, targetH = height;
    if (*rotation == 90 || *rotation == 270) {
        zqRotateImage(image, static_cast<float>(*rotation), 1, 0, 0);
        std::swap(targetW, targetH);
    } else if (*rotation == 180) {
        zqRotateImage(image, static_cast<float>(*rotation), 1, 0, 0);
    }
    zqResizeImage(image, targetW, targetH, 0);
}
