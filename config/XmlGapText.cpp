/*
 * Keeps the text in one QString with a block of unused units, so Size, At and Window have to step
 * over the gap to turn text positions into buffer positions. Replace brings the gap to the edit
 * and fills it; Text closes it.
 */
#include "config/XmlGapText.h"

#include <algorithm>
#include <cstring>

namespace fs {

void XmlGapText::Assign(const QString& text) {
    m_buf = text;
    m_gapStart = static_cast<int>(text.size());
    m_gapLen = 0;
}

void XmlGapText::MoveGap(int pos) {
    // With an empty gap no unit is out of place, so only the position changes.
    if (pos == m_gapStart || m_gapLen == 0) {
        m_gapStart = pos;
        return;
    }
    QChar* d = m_buf.data();
    if (pos < m_gapStart)
        std::memmove(d + pos + m_gapLen, d + pos, sizeof(QChar) * static_cast<size_t>(m_gapStart - pos));
    else
        std::memmove(d + m_gapStart, d + m_gapStart + m_gapLen,
                     sizeof(QChar) * static_cast<size_t>(pos - m_gapStart));
    m_gapStart = pos;
}

QStringView XmlGapText::Window(int from, int to) {
    // A gap strictly inside the range would split the view, so it goes to the nearer end, which
    // moves fewer units.
    if (m_gapLen > 0 && m_gapStart > from && m_gapStart < to)
        MoveGap(m_gapStart - from <= to - m_gapStart ? from : to);
    const int shift = from >= m_gapStart ? m_gapLen : 0;
    return QStringView(m_buf.constData() + shift, to);
}

void XmlGapText::Replace(int pos, int removed, QStringView inserted) {
    const int size = Size();
    const int needed = static_cast<int>(inserted.size());
    if (m_gapLen + removed < needed) {
        // A new buffer with room for this edit and for the ones likely to follow.
        const int gap = needed - removed + std::max(1024, size / 8);
        // For size 8000, removing 4 and inserting 10, gap is 1030 and the buffer 9034 units; 1028
        // remain free after the edit.
        QString grown(size + (gap + removed), Qt::Uninitialized);
        const QChar* s = m_buf.constData();
        QChar* d = grown.data();
        const int after = size - m_gapStart;
        std::copy(s, s + m_gapStart, d);
        std::copy(s + m_gapStart + m_gapLen, s + m_gapStart + m_gapLen + after,
                  d + grown.size() - after);
        m_buf = std::move(grown);
        m_gapLen = static_cast<int>(m_buf.size()) - size;
    }
    // The text moves before the copy below, so the inserted view must not point into this buffer.
    MoveGap(pos);
    m_gapLen += removed;
    std::copy(inserted.begin(), inserted.end(), m_buf.data() + m_gapStart);
    m_gapStart += needed;
    m_gapLen -= needed;
}

const QString& XmlGapText::Text() {
    if (m_gapLen > 0) {
        // With the gap gone, the next edit that lengthens the text allocates a new buffer.
        MoveGap(Size());
        m_buf.truncate(Size());
        m_gapLen = 0;
    }
    return m_buf;
}

}  // namespace fs
