// The page numbers of flattened pages: counted from the selected book's thumbnails and drawn into
// the page. The flattening calls these from its worker: what belongs to the GUI thread (the tree's
// selection, the setting) is read there.

#include "app/VorlenDlg.h"

#include "app/PageIndexStamp.h"
#include "config/SettingValues.h"
#include "platform/OnGui.h"

int CVorlenDlg::CountThumbnailFiles(int, bool bExact) {
    QString folder = fs::onGui([this] { return m_dlgTree.GetProcessedPath(); });
    if (folder.isEmpty())
        return fs::stamp::countFiles(QString(), bExact);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return fs::stamp::countFiles(folder + QStringLiteral("KVThumbnail"), bExact);
}

bool CVorlenDlg::DrawIndexToImage(int hImage, const QString& strFile, int, bool bExact) {
    const bool on =
        fs::onGui([this] { return fs::decimalValue(m_config.m_settings.m_strAddPageIndex); }) > 0;
    if (!on)
        return false;  // the thumbnail folder is not listed for nothing
    return fs::stamp::drawIndex(hImage, strFile, CountThumbnailFiles(0, bExact));
}
