/*
 * Encodes QImages as successive directories of one TIFF file. The constructor opens it, AddPage
 * writes the tags, rows and directory of a page, and Close gives the overall result. A write
 * failure sets m_bFailed for good: later pages are refused and Close returns false.
 */
#include "output/TiffWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <vector>

namespace fs {

CTiffWriter::CTiffWriter(const QString& path, bool big) : m_file(path, big ? "w8" : "w") {}

bool CTiffWriter::NeedsBigTiff(double rawBytes) {
    constexpr double kClassicLimit = 4.0 * 1024 * 1024 * 1024;
    // 2 GiB of pixels counts as 3 GiB and stays classic; 3 GiB counts as 4.5 GiB and needs
    // BigTIFF.
    return rawBytes * 1.5 > kClassicLimit;
}

bool CTiffWriter::AddPage(const QImage& page, double dpiX, double dpiY) {
    if (!IsOpen() || m_bFailed || page.isNull())
        return false;
    const bool grey = page.format() == QImage::Format_Grayscale8;
    const QImage img = grey || page.format() == QImage::Format_RGB888
                           ? page
                           : page.convertToFormat(QImage::Format_RGB888);
    const std::uint16_t samples = grey ? 1 : 3;
    // Leaves out QImage's row padding: 101 RGB pixels are 303 bytes, though the scan line takes
    // 304.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(img.width()) * samples;
    TIFF* tif = m_file.handle();
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(img.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(img.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // Strips hold about 256 KiB: rows of 7440 bytes give 35 per strip. A row above that size would
    // give 0, hence the minimum of 1.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max<std::uint32_t>(1, (256u << 10) / rowBytes));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // libtiff's predictor changes the row it is given: each row goes through a copy.
    std::vector<uchar> row(rowBytes);
    for (int y = 0; y < img.height(); ++y) {
        std::copy_n(img.constScanLine(y), rowBytes, row.begin());
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            m_bFailed = true;
            return false;
        }
    }
    if (!TIFFWriteDirectory(tif) || m_file.hadError()) {
        m_bFailed = true;
        return false;
    }
    ++m_nPages;
    return true;
}

bool CTiffWriter::Close() {
    // Closing comes first, so the file is closed even after a failure. A file without pages counts
    // as failed.
    const bool ok = m_file.close();
    return ok && !m_bFailed && m_nPages > 0;
}

}  // namespace fs
