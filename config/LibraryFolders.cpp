// CBookTree: the library's folders, page paths, thumbnails and folder deletion.

#include "config/BookTree.h"
#include "config/LibraryFs.h"
#include "config/NodeName.h"
#include "platform/FileReplace.h"
#include "platform/ImageFileInfo.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

#include <algorithm>

namespace {

// A root such as "/" already ends in a slash and must not get a second one. An empty dir would
// come back as "/", the top of the file system, so callers rule out an empty path first.
QString withSlash(const QString& dir) {
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// The names from the root node down to `node`, each followed by '/'.
QString namesDownTo(const CBookNode* node) {
    // Climbing m_pParent meets the names from the bottom up, so each is put in front: node B below
    // root node A gives "A/B/". A null node gives an empty string.
    QString path;
    for (const CBookNode* n = node; n; n = n->m_pParent)
        path.prepend(n->m_strName + QLatin1Char('/'));
    return path;
}

}  // namespace

// A null node stands for the library itself and gives rootDir back as it is, with or without a
// final slash; the path of a node ends in '/'. Without a root the result is empty, since the names
// alone would otherwise become a path that starts at "/".
QString CBookTree::GetNodePath(const CBookNode* node, const QString& rootDir) {
    if (!node)
        return rootDir;
    if (rootDir.isEmpty())
        return {};
    return withSlash(rootDir) + namesDownTo(node);
}

QString CBookTree::GetRootDir() const { return m_fnRootDir ? m_fnRootDir() : QString(); }

// Without a parent nothing is created and the answer is still Done. The name is checked before it
// is joined to the path.
fs::FolderResult CBookTree::CreateNodeDir(const QString& name, const CBookNode* parent,
                                          int type) const {
    if (!parent)
        return fs::FolderResult::Done;
    const QString root = GetRootDir();
    if (root.isEmpty() || fs::CheckNodeNameForPath(name, parent) != fs::NodeNameError::None)
        return fs::FolderResult::Outside;
    // namesDownTo ends in '/', so the name can follow directly. The true asks for a new folder:
    // one that exists already is refused, not reused. Only a book gets sub-folders.
    return fs::CreateDirectoryInside(root, withSlash(root) + namesDownTo(parent) + name, true,
                                     type == NodeType_Book ? fs::bookFolders() : QStringList());
}

// An empty bookDir must stop here: joined with '/' it would put the sub-folders at the top of the
// file system.
void CBookTree::CreateBookDirs(const QString& bookDir) {
    if (bookDir.isEmpty())
        return;
    for (const QString& sub : fs::bookFolders())
        fs::makeFolderPath(bookDir + QLatin1Char('/') + sub);
}

// An empty text means that there is nothing to report. The switch has no default label, so a
// compiler can point out a result added to the enum without a text here.
QString fs::FolderRefusalText(FolderResult result, const QString& folder) {
    const QString f = QDir::toNativeSeparators(folder);
    switch (result) {
    case FolderResult::Done:
        return {};
    case FolderResult::Outside:
        return QStringLiteral("The folder %1 is not inside the library folder: nothing was "
                              "created. Check the library folder in the settings.")
            .arg(f);
    case FolderResult::ThroughLink:
        return QStringLiteral("The folder %1 would be reached through a symbolic link: nothing "
                              "was created.")
            .arg(f);
    case FolderResult::Exists:
        return QStringLiteral("The folder %1 exists already. Choose another name, or move that "
                              "folder away first.")
            .arg(f);
    case FolderResult::Failed:
        return QStringLiteral("The folder %1 could not be created: nothing was created.").arg(f);
    }
    return {};
}

// Only the file name of imagePath counts; its folder is replaced by the book's. A null book gives
// the "Source" folder directly below the library root. The path is put together without looking
// whether the file exists.
QString CBookTree::GetSourceFilePath(const QString& imagePath, const CBookNode* book) const {
    const QString folder = GetNodePath(book, GetRootDir());
    if (folder.isEmpty())
        return {};
    return withSlash(folder) + QLatin1String("Source/") + fs::fileNameOfAnyPath(imagePath);
}

bool CBookTree::CreateThumbnail(const QString& imagePath) { return SaveThumbnail(imagePath); }

// Takes the extension without its dot, in either case: "tif" becomes "TIFF" and ends as the format
// name "tiff". The format is written only on success, and a null pointer asks just whether the
// extension can be saved.
bool CBookTree::GetEncoderClsid(const QString& extension, QByteArray* format) {
    QString ext = extension.trimmed().toUpper();
    if (ext == QLatin1String("JPG"))
        ext = QStringLiteral("JPEG");
    else if (ext == QLatin1String("TIF"))
        ext = QStringLiteral("TIFF");
    static const QStringList known = {QStringLiteral("BMP"), QStringLiteral("JPEG"),
                                      QStringLiteral("PNG"), QStringLiteral("TIFF")};
    if (!known.contains(ext))
        return false;
    const QByteArray fmt = ext.toLower().toLatin1();
    // Some of Qt's image writers are plugins, so a known format can still be missing at run time.
    // Qt lists the names in lower case, hence the toLower above.
    if (!QImageWriter::supportedImageFormats().contains(fmt))
        return false;
    if (format)
        *format = fmt;
    return true;
}

// Scales the longer side to 200, which also enlarges small pictures: 100x50 has the scale 2 and
// gives 200x100. 1000x2 has the scale 0.2, its height 0.4 is cut to 0 and then raised to 1.
QSize fs::thumbnailSize(QSize image) {
    const int longer = std::max(image.width(), image.height());
    if (longer <= 0)
        return {};
    const float scale = 200.0f / static_cast<float>(longer);
    int w = static_cast<int>(static_cast<float>(image.width()) * scale);
    int h = static_cast<int>(static_cast<float>(image.height()) * scale);
    // The longer side is 200 whatever the rounding; a sliver keeps one pixel.
    if (image.width() >= image.height())
        w = 200;
    else
        h = 200;
    return {std::max(w, 1), std::max(h, 1)};
}

// The extension decides the format and is checked first, so that an unsupported file is turned
// down before any decoding. The thumbnail keeps the name and the format of its picture.
bool CBookTree::SaveThumbnail(const QString& imagePath) {
    const QFileInfo fi(imagePath);
    const QString fileName = fi.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QByteArray format;
    if (dot < 0 || !GetEncoderClsid(fileName.mid(dot + 1), &format))
        return false;

    QImageReader reader(imagePath);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    // Palette and 1-bit pictures are drawn into RGB so that the scaled draw is smooth.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);

    // thumbnailSize has already kept the proportions, so the exact size is wanted here and Qt must
    // not work out the sides again.
    const QImage thumb = image.scaled(fs::thumbnailSize(image.size()), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);

    const QString target = fi.absolutePath() + QLatin1String("/KVThumbnail/") + fileName;
    QByteArray bytes;
    // The thumbnail is encoded in memory first; when that fails, nothing is written and an earlier
    // thumbnail stays.
    return fs::encodeImage(thumb, format, &bytes) && fs::WriteFileAtomically(target, bytes);
}

bool CBookTree::DeleteDirectory(const QString& folder, bool removeFolder) const {
    if (folder.isEmpty())
        return false;
    return fs::DeleteDirectoryInside(GetRootDir(), folder, removeFolder);
}
