/*
 * Reads page images into matrices and writes them back with their resolution, choosing between a
 * JPEG codec and a general one. Writes go through SaveFileAtomically, whose callback fills a
 * temporary file. No state is kept between calls, so a caller carries the resolution from the read
 * to the write itself.
 */
#include "imaging/PageImageFile.h"

#include "platform/FileReplace.h"
#include "platform/ImageConvert.h"
#include "platform/ImageFileInfo.h"
#include "platform/folivue/JpegFiles.h"
#include "platform/zq/Images.h"

#include <QFileInfo>

namespace fs::pagefile {

bool readImage(const QString& path, cv::Mat& img, double* dpiX, double* dpiY) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    double dx = 96, dy = 96;
    cv::Mat m;
    bool ok = false;
    if (folivue::isJpegPath(path))
        ok = folivue::readJpeg(path, m, &dx, &dy);
    // The general reader also gets its turn at a file with a JPEG name that the JPEG reader could
    // not read.
    if (!ok)
        ok = zq::readImageFile(path, &m, &dx, &dy);
    if (!ok || m.empty())
        return false;
    // The outputs are set only here, so a failed read leaves the caller's values alone.
    img = m;
    if (dpiX)
        *dpiX = dx;
    if (dpiY)
        *dpiY = dy;
    return true;
}

bool readBgr(const QString& path, cv::Mat& bgr, double* dpiX, double* dpiY) {
    cv::Mat img;
    return readImage(path, img, dpiX, dpiY) && toBgr(img, bgr);
}

bool writeImage(const QString& path, const cv::Mat& img, double dpiX, double dpiY) {
    if (path.isEmpty() || img.empty() || img.depth() != CV_8U)
        return false;
    return SaveFileAtomically(path, [&](const QString& temp) {
        if (folivue::isJpegPath(path) && (img.channels() == 1 || img.channels() == 3))
            return folivue::writeJpeg(temp, img, dpiX, dpiY, kJpegQuality);
        return zq::fillImageFile(temp, img, dpiX, dpiY, kJpegQuality);
    });
}

bool setFileResolution(const QString& path, int dpiX, int dpiY) {
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    ImageFileInfo info;
    // A file found to be JPEG is copied without decoding, so setting its resolution again and
    // again costs no picture quality.
    if (readImageFileInfo(path, &info) && info.format == ImageFileFormat::Jpeg)
        return SaveFileAtomically(path, [&](const QString& temp) {
            return copyJpegWithResolution(path, temp, dpiX, dpiY);
        });
    cv::Mat img;
    return readImage(path, img) && writeImage(path, img, dpiX, dpiY);
}

bool copyFile(const QString& source, const QString& target) {
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isFile())
        return false;
    return SaveFileAtomically(target, [&](const QString& temp) { return copyFileBytes(source, temp); });
}

}  // namespace fs::pagefile
