#pragma once
// The pictures a page view paints: a file decoded at full or reduced size, kept as a small
// pyramid of halvings so that any zoom paints from pixels close to the screen's size.
//
// Reading is thread-safe and touches no widget: the views' loader reads on its worker threads.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fs::folivue {

// A file as it is on disk now. A file rewritten or replaced in place is another picture: the
// stamp changes with its inode, size or modification time.
struct FileStamp {
    QString path;
    std::uint64_t inode = 0;
    std::int64_t size = -1;  // -1: no such file
    std::int64_t mtimeNs = 0;

    static FileStamp of(const QString& path);
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp& o) const {
        return path == o.path && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

class Picture {
public:
    Picture() = default;
    // finest: the picture at 1 / reduction of fullSize (RGB32 or ARGB32_Premultiplied);
    // coarser halvings are made from it.
    Picture(QImage finest, QSize fullSize, int reduction, double dpiX, double dpiY);

    bool isNull() const { return m_levels.empty(); }
    QSize fullSize() const { return m_fullSize; }
    int reduction() const { return m_reduction; }
    double dpiX() const { return m_dpiX; }
    double dpiY() const { return m_dpiY; }
    // The most detailed scale this picture has (picture pixels of the file per pixel held).
    double finestScale() const { return 1.0 / m_reduction; }
    int levelCount() const { return static_cast<int>(m_levels.size()); }
    const QImage& level(int i) const { return m_levels[static_cast<std::size_t>(i)]; }
    // The level to paint at a display scale (view pixels per file pixel): the coarsest that
    // still holds at least that much detail, else the finest. *levelScale gets its scale.
    const QImage& levelFor(double displayScale, double* levelScale) const;
    // True when the picture holds enough detail for the display scale.
    bool detailedEnoughFor(double displayScale) const;
    std::size_t bytes() const;

private:
    std::vector<QImage> m_levels;  // m_levels[i] at 1 / (reduction * 2^i)
    QSize m_fullSize;
    int m_reduction = 1;
    double m_dpiX = 96;
    double m_dpiY = 96;
};

// The reduction (1, 2, 4 or 8) of a JPEG decode that still shows a picture of fullSize fitted
// into a view of viewSize without enlarging it; 1 for an empty view size.
int reductionFor(QSize fullSize, QSize viewSize);

struct ReadResult {
    Picture picture;  // null on failure
    QString error;    // why it failed
};

// Reads an image file for a view of viewSize: a JPEG is decoded directly at the reduction that
// view needs (an empty viewSize reads the full resolution); other formats are read whole.
// A missing, unreadable, truncated or non-image file gives a null picture and the reason.
ReadResult readPicture(const QString& path, QSize viewSize);

// A full-resolution picture of an image already in memory (an edited picture).
Picture pictureOf(const QImage& image);

// The image with its resolution set (dots per inch).
QImage withResolution(QImage image, double dpiX, double dpiY);

// Writes an image file by the path's extension at the image's resolution, replacing the file
// only when complete; a picture with only grey pixels is written grey. False when not written.
bool writePicture(const QString& path, QImage image);

// True when a JPEG file ends with its end-of-image marker after its last scan: a file cut
// short (an interrupted copy or write) does not.
bool jpegIsComplete(const QString& path);

}  // namespace fs::folivue
