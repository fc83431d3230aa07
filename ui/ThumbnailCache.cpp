/*
 * Serves decoded pictures by comparing a file's current status with the remembered one, decoding
 * again on a mismatch. m_lru owns the entries and m_entries holds iterators into it, so both must
 * change together, with m_nBytes kept equal to the sum of the entries' bytes. Trim runs after each
 * insertion and evicts from the back.
 */
#include "ui/ThumbnailCache.h"

#include <QFileInfo>
#include <QImageReader>

namespace fs {

ThumbnailCache::ThumbnailCache(std::int64_t budgetBytes) : m_nBudget(budgetBytes) {}

QImage ThumbnailCache::Get(const QString& path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const bool exists = info.isFile();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    const std::int64_t fileSize = exists ? info.size() : -1;

    auto found = m_entries.find(path);
    if (found != m_entries.end()) {
        Lru::iterator it = found.value();
        // A missing file has size -1 and a null time, so a remembered miss matches until the file
        // appears.
        if (it->fileSize == fileSize && it->modified == modified) {
            // Splicing relinks the node without invalidating iterators, so the one stored in
            // m_entries stays good.
            m_lru.splice(m_lru.begin(), m_lru, it);
            return it->image;
        }
        m_nBytes -= it->bytes;
        m_lru.erase(it);
        m_entries.erase(found);
    }

    Entry e;
    e.path = path;
    e.modified = modified;
    e.fileSize = fileSize;
    if (exists) {
        ++m_nReads;
        QImageReader reader(path);
        e.image = reader.read();
        e.bytes = e.image.sizeInBytes();
    }
    m_lru.push_front(std::move(e));
    m_entries.insert(path, m_lru.begin());
    m_nBytes += m_lru.front().bytes;
    QImage result = m_lru.front().image;
    Trim();
    return result;
}

void ThumbnailCache::Clear() {
    m_entries.clear();
    m_lru.clear();
    m_nBytes = 0;
}

void ThumbnailCache::Trim() {
    // The newest entry always stays, even when it alone is over the budget.
    while (m_nBytes > m_nBudget && m_lru.size() > 1) {
        const Entry& last = m_lru.back();
        m_nBytes -= last.bytes;
        // The path lives inside the node, so the hash entry must go before pop_back destroys it.
        m_entries.remove(last.path);
        m_lru.pop_back();
    }
    // Remembered misses cost no pixels; keep their number bounded as well.
    while (m_lru.size() > kMaxEntries) {
        const Entry& last = m_lru.back();
        m_nBytes -= last.bytes;
        m_entries.remove(last.path);
        m_lru.pop_back();
    }
}

}  // namespace fs
