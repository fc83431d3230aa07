#pragma once
// Writes TIFF files through libtiff one page at a time: 8-bit grey or RGB pages, LZW with the
// horizontal predictor, the resolution in every page. Only the page being added is in memory.

#include "platform/TiffFile.h"

#include <QImage>
#include <QString>

namespace fs {

class CTiffWriter {
public:
    // Creates the file (a file of that name is replaced: callers write to a name of their own);
    // big writes BigTIFF, for files beyond the 4 GiB a classic TIFF can address.
    explicit CTiffWriter(const QString& path, bool big = false);
    // Whether pages of this many bytes before compression need BigTIFF: LZW can grow data by
    // half in the worst case, and a classic TIFF ends at 4 GiB.
    static bool NeedsBigTiff(double rawBytes);
    CTiffWriter(const CTiffWriter&) = delete;
    CTiffWriter& operator=(const CTiffWriter&) = delete;

    bool IsOpen() const { return m_file.isOpen(); }
    // Adds a Grayscale8 or RGB888 page (others are converted) with its resolution in dpi.
    bool AddPage(const QImage& page, double dpiX, double dpiY);
    int PageCount() const { return m_nPages; }
    // Finishes the file; false when anything failed on the way.
    bool Close();
    QString LastError() const { return m_file.lastError(); }

private:
    TiffFile m_file;
    int m_nPages = 0;
    bool m_bFailed = false;
};

}  // namespace fs
