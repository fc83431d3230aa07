/*
 * Turns the texts stored for video recording into list positions, frame sizes, descriptions and
 * file paths. The functions keep no state and can be called in any order. PathForFormat and
 * RecordingFile also look at the disk, since an existing folder is treated differently from a file
 * name.
 */
#include "capture/VideoRecordRules.h"

#include "config/LanguageTexts.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QFileInfo>

namespace fs::video {

namespace {

// Lower-casing lets the upper-case endings that PathForFormat can write, such as ".MP4", count as
// well.
bool isVideoSuffix(const QString& suffix) {
    const QString s = suffix.toLower();
    return s == u"avi" || s == u"mp4" || s == u"wmv" || s == u"flv";
}

}  // namespace

// The first item doubles as the fallback: indexOf gives -1 for an unlisted text and FormatIndex
// raises that to 0.
QStringList FormatItems() { return {QStringLiteral("AVI"), QStringLiteral("MP4"), QStringLiteral("WMV"), QStringLiteral("FLV")}; }

QStringList SizeItems() { return {QStringLiteral("1080P"), QStringLiteral("720P"), QStringLiteral("600P"), QStringLiteral("480P")}; }

int FormatIndex(const QString& stored) { return std::max(0, static_cast<int>(FormatItems().indexOf(stored.toUpper()))); }

int SizeIndex(const QString& stored) { return std::max(0, static_cast<int>(SizeItems().indexOf(stored.toUpper()))); }

// Matches exact case, unlike SizeIndex: "720p" gives 1920 x 1080.
QSize FrameSize(const QString& sizeText) {
    if (sizeText == u"720P")
        return {1280, 720};
    if (sizeText == u"600P")
        return {1024, 600};
    if (sizeText == u"480P")
        return {720, 480};
    return {1920, 1080};
}

QString FormatDescription(const QString& format) {
    const QString f = format.toUpper();
    if (f == u"AVI")
        return QStringLiteral("Motion JPEG in AVI");
    if (f == u"MP4")
        return QStringLiteral("MPEG-4 Part 2 (mp4v) in MP4");
    if (f == u"WMV")
        return QStringLiteral("Windows Media Video 8 in ASF");
    if (f == u"FLV")
        return QStringLiteral("Sorenson H.263 in FLV");
    return {};
}

bool CanWrite(const QString& format) { return zqVideoCapCanWrite(format.toLower().toUtf8().constData()) == 1; }

// Position 4 and any value outside 0..4 share the default text.
QString CompressionDescription(const CLanguageTexts& t, int position) {
    switch (position) {
    case 0: return t.m_strSetting_CompressRatioDesc_high;
    case 1: return t.m_strSetting_CompressRatioDesc_highLess;
    case 2: return t.m_strSetting_CompressRatioDesc_middle;
    case 3: return t.m_strSetting_CompressRatioDesc_middleLess;
    default: return t.m_strSetting_CompressRatioDesc_low;
    }
}

QString PathForFormat(const QString& path, const QString& format) {
    const int dot = static_cast<int>(path.lastIndexOf(QLatin1Char('.')));
    const int slash = static_cast<int>(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    // Only a file name's ending changes: a dot in a folder's name is not one.
    if (dot <= 0 || dot < slash || QFileInfo(path).isDir())
        return path;
    return path.left(dot) + QLatin1Char('.') + format;
}

QString RecordingFile(const QString& savePath, const QString& format, const QDateTime& now) {
    const QFileInfo info(savePath);
    // The folder test comes first, so an existing folder named "x.avi" receives a file inside it.
    if (!info.isDir() && isVideoSuffix(info.suffix()))
        return savePath;
    return QDir(savePath).filePath(now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('.') +
                                   format.toLower());
}

}  // namespace fs::video
