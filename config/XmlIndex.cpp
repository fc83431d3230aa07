#include "config/XmlIndex.h"

#include <algorithm>

namespace {

// A segment of `size` records holding the first `keep` records of `old`.
std::unique_ptr<XmlElemPos[]> resized(const std::unique_ptr<XmlElemPos[]>& old, int keep, int size) {
    auto seg = std::make_unique<XmlElemPos[]>(static_cast<size_t>(size));
    if (old)
        std::copy(old.get(), old.get() + keep, seg.get());
    return seg;
}

}  // namespace

void CXmlPosArray::Reserve(int n) {
    if (n <= m_nCapacity)
        return;
    const int segments = static_cast<int>(m_segments.size());
    const int needed = (n + kSegmentSize - 1) >> kSegmentBits;
    if (segments == needed) {
        // Only the last segment grows.
        const int size = n - (segments - 1) * kSegmentSize;
        m_segments.back() = resized(m_segments.back(), m_nLastSize, size);
        m_nLastSize = size;
    } else {
        // The last segment is widened to full size first; full segments never move afterwards.
        if (segments > 0 && m_nLastSize < kSegmentSize)
            m_segments.back() = resized(m_segments.back(), m_nLastSize, kSegmentSize);
        for (int s = segments; s < needed; ++s) {
            const int size = s + 1 < needed ? kSegmentSize : n - s * kSegmentSize;
            m_segments.push_back(std::make_unique<XmlElemPos[]>(static_cast<size_t>(size)));
            m_nLastSize = size;
        }
    }
    m_nCapacity = n;
}

void CXmlPosArray::Release() {
    m_segments.clear();
    m_nLastSize = 0;
    m_nCapacity = 0;
}
