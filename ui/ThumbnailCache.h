#pragma once
// Decoded thumbnail pictures, read once per file version.
//
// A picture is kept under its path together with the file's modification time and size; a later
// request looks at the file's status only and decodes it again when the file changed (an edited
// page writes a new thumbnail). A missing or unreadable file is remembered as a null picture in
// the same way, so a page without thumbnails costs no read on every paint either. The least
// recently used pictures go when the cache grows past its budget.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>
#include <list>

namespace fs {

class ThumbnailCache {
public:
    static constexpr std::int64_t kDefaultBudget = 96LL * 1024 * 1024;  // bytes of pixels
    static constexpr std::size_t kMaxEntries = 20000;                   // pictures and misses

    explicit ThumbnailCache(std::int64_t budgetBytes = kDefaultBudget);
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The picture of the file as it is now; null when the file is missing or unreadable.
    QImage Get(const QString& path);
    void Clear();

    // How many times a file was opened and decoded (for tests and benchmarks).
    std::int64_t Reads() const { return m_nReads; }
    int Size() const { return static_cast<int>(m_entries.size()); }
    std::int64_t Bytes() const { return m_nBytes; }

private:
    struct Entry {
        QString path;
        QDateTime modified;
        std::int64_t fileSize = -1;  // -1: no file
        QImage image;
        std::int64_t bytes = 0;
    };
    using Lru = std::list<Entry>;

    void Trim();

    std::int64_t m_nBudget;
    std::int64_t m_nBytes = 0;
    std::int64_t m_nReads = 0;
    Lru m_lru;  // most recently used first
    QHash<QString, Lru::iterator> m_entries;
};

}  // namespace fs
