#pragma once
// The element index of a CXmlDoc: one record per element, kept in segments so that the records of a
// large document are never moved once their segment is full.

#include <cstdint>
#include <memory>
#include <vector>

// Flags of an element record.
enum : unsigned {
    XmlPos_FirstChild = 0x1,     // the element is its parent's first child
    XmlPos_Unended = 0x2,        // a start tag without end tag that is not written "/>"
    XmlPos_NotWellFormed = 0x4,  // record 0 only: the text was not well-formed
};

// One element. Lengths count UTF-16 units of the document text. The start is kept relative to the
// parent's content (the unit after the parent's start tag; the text's start for top-level elements),
// so an edit moves only the siblings that follow it, never whole subtrees.
struct XmlElemPos {
    int nStart = 0;        // offset of the '<' of the start tag from the parent's content
    int nLength = 0;       // from that '<' through the end tag's '>' (the start tag's without end tag)
    int nStartTagLen = 0;  // from '<' through the start tag's '>'
    int nEndTagLen = 0;    // 0 without end tag
    unsigned nFlags = 0;   // XmlPos_*
    int iElemParent = 0;   // 0 for a top-level element
    int iElemChild = 0;    // first child, 0 without children
    int iElemNext = 0;     // next sibling, 0 for the last one
    int iElemPrev = 0;     // previous sibling; the first child's holds the parent's last child

    bool HasNoContent() const { return nStartTagLen == nLength; }
    bool IsUnended() const { return (nFlags & XmlPos_Unended) != 0; }
};

// The records, in segments of 65,536. Record 0 stands for the document.
class CXmlPosArray {
public:
    static constexpr int kSegmentBits = 16;
    static constexpr int kSegmentSize = 1 << kSegmentBits;

    CXmlPosArray() = default;
    CXmlPosArray(const CXmlPosArray&) = delete;
    CXmlPosArray& operator=(const CXmlPosArray&) = delete;

    XmlElemPos& operator[](int i) { return m_segments[i >> kSegmentBits][i & (kSegmentSize - 1)]; }
    const XmlElemPos& operator[](int i) const {
        return m_segments[i >> kSegmentBits][i & (kSegmentSize - 1)];
    }

    int Capacity() const { return m_nCapacity; }
    // Makes room for at least n records; records already there keep their values and indices.
    void Reserve(int n);
    // Frees every segment.
    void Release();

private:
    std::vector<std::unique_ptr<XmlElemPos[]>> m_segments;
    int m_nLastSize = 0;  // records allocated in the last segment
    int m_nCapacity = 0;
};
