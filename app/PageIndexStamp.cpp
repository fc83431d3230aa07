/*
 * Counts the files of a folder to get a page number and draws such a number in red into a picture.
 * Both drawIndex forms end in drawNumber, which works on an image handle and refuses pictures that
 * are too small. The file form loads the picture if it was given no handle and saves the result;
 * the memory form works on a copy and hands it back only after success.
 */
#include "app/PageIndexStamp.h"

#include "platform/FileReplace.h"
#include "platform/zq/Images.h"
#include "platform/zq/zq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPoint>

namespace fs::stamp {

namespace {

constexpr const char* kFunction = "CVorlenDlg::DrawIndexToImage";

// Draws number into the image of a handle; false when it is too small for one.
bool drawNumber(int handle, int number) {
    const int width = zqGetImageProperty(handle, ZQ_PROP_WIDTH);
    const int height = zqGetImageProperty(handle, ZQ_PROP_HEIGHT);
    zqWriteInfo(ZQ_LOG_INFO, "(%s) DrawIndexToImage image nWidth:%d nHeight:%d", kFunction, width,
                height);
    if (width <= kMinSide || height <= kMinSide)
        return false;
    QFont font(fontFace());
    font.setPixelSize(kFontHeight);
    font.setWeight(QFont::Weight(kFontWeight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // The position follows the picture's size: 1000 by 1400 pixels gives the point (450, 1320).
    const QPoint at(width / 2 - kLeftOfMiddle, height - kAboveBottom);
    return zqDrawText(handle, font, &at, QString::asprintf("%d", number), 255, 0, 0) != 0;
}

}  // namespace

QString fontFace() { return QString::fromUtf16(u"微软雅黑"); }

int countFiles(const QString& folder, bool exact) {
    // QDir takes an empty path as the current directory, so an empty name is counted as 0 here
    // instead. With 12 files, exact gives 12 and otherwise 13.
    const int count = folder.isEmpty()
                          ? 0
                          : static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot)
                                                 .size());
    return exact ? count : count + 1;
}

bool drawIndex(int image, const QString& file, int number) {
    const QByteArray path = QFile::encodeName(file);
    int handle = image;
    // When a handle is passed in, file is just the place to save to and need not exist yet.
    if (!handle) {
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return false;
        handle = zqLoadImage(path.constData(), 0);
        if (!handle) {
            zqWriteInfo(ZQ_LOG_INFO, "(%s) Loading image failed, image path:%s", kFunction,
                        path.constData());
            return false;
        }
    }
    if (!drawNumber(handle, number)) {
        // Only a handle loaded here is released; after a failed drawing the caller still owns the
        // one it passed.
        if (!image)
            zqReleaseImage(handle);
        return false;
    }
    if (file.isEmpty())
        return true;
    // The picture takes the file's place only when it has been written whole.
    const bool saved = fs::SaveFileAtomically(file, [handle](const QString& temp) {
        return zqSaveImage(handle, QFile::encodeName(temp).constData(), 0) != 0;
    });
    // Released after a failed save too, so a caller that gave a file name must not use its handle
    // once drawing has succeeded.
    zqReleaseImage(handle);
    if (!saved)
        zqWriteInfo(ZQ_LOG_INFO, "(%s) Saving the numbered image failed, image path:%s", kFunction,
                    path.constData());
    return saved;
}

bool drawIndex(cv::Mat& picture, int number) {
    if (picture.empty())
        return false;
    // The clone keeps the caller's pixels untouched if drawing fails.
    const int handle = zq::addImage(picture.clone());
    const bool drawn = handle && drawNumber(handle, number);
    // This must come before the release, as the picture is looked up by its handle. The assignment
    // shares the pixel data, which then outlives the handle.
    if (drawn)
        picture = zq::findImage(handle)->mat;
    zqReleaseImage(handle);
    return drawn;
}

}  // namespace fs::stamp
