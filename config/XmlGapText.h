#pragma once
// The text of a CXmlDoc as a gap buffer: edits happen at a movable gap, so a run of edits walking
// through a large document moves only the text between them instead of the whole tail each time.

#include <QString>
#include <QStringView>

namespace fs {

class XmlGapText {
public:
    void Assign(const QString& text);
    void Clear() { Assign(QString()); }
    int Size() const { return static_cast<int>(m_buf.size()) - m_gapLen; }

    QChar At(int pos) const { return m_buf[pos < m_gapStart ? pos : pos + m_gapLen]; }
    // A view in which the units [from, to) stand at their own positions (view[from] is the unit at
    // `from`); units outside that range must not be read. Valid until the next edit.
    QStringView Window(int from, int to);
    // Replaces `removed` units at `pos` with `inserted`.
    void Replace(int pos, int removed, QStringView inserted);
    // The whole text, without gap. Valid until the next edit.
    const QString& Text();

private:
    void MoveGap(int pos);

    QString m_buf;      // text before the gap, the gap, text after it
    int m_gapStart = 0;
    int m_gapLen = 0;
};

}  // namespace fs
