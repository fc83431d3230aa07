/*
 * Compares a document's element index with its text and returns a message for the first
 * disagreement. One loop over a stack of parents checks links, flags, ranges and tags and marks in
 * `seen` the elements it reaches; the checks of the current position depend on those marks. The
 * outline is built last, once the index has passed, so its own walk needs no checks, and after a
 * reported problem the caller's outline text is unchanged.
 */
#include "config/XmlDoc.h"

#include "config/XmlIndex.h"
#include "config/XmlScanner.h"

#include <vector>

namespace fs {

QString xmlIndexProblem(const CXmlDoc& doc, QString* outline) {
    const CXmlPosArray& a = *doc.m_pPosArray;
    const QStringView text(doc.m_strDoc.Text());
    const int used = doc.m_nPosUsed;
    const auto problem = [](const char* what, int elem) {
        return QStringLiteral("%1 (element %2)").arg(QLatin1String(what)).arg(elem);
    };
    if (a[0].nLength != text.size())
        return problem("document length differs from the text", 0);

    // A parent whose children are still to be checked. Both offsets are absolute and bound its
    // content, between start tag and end tag; parent 0 is the document itself, with the whole text
    // as content.
    struct Level {
        int parent;
        int contentStart;
        int contentEnd;
    };
    std::vector<Level> todo{{0, 0, static_cast<int>(text.size())}};
    std::vector<char> seen(static_cast<size_t>(used), 0);
    while (!todo.empty()) {
        const Level level = todo.back();
        todo.pop_back();
        const int first = a[level.parent].iElemChild;
        int prevEnd = level.contentStart;
        int prev = 0;
        // The marks in `seen` also give the walk an end: a chain that loops back, or a child
        // shared by two parents, meets a marked element and is reported instead of followed.
        for (int c = first; c; c = a[c].iElemNext) {
            if (c <= 0 || c >= used || seen[static_cast<size_t>(c)])
                return problem("bad or repeated link", c);
            seen[static_cast<size_t>(c)] = 1;
            const XmlElemPos& e = a[c];
            if (e.iElemParent != level.parent)
                return problem("parent link", c);
            if (c != first && e.iElemPrev != prev)
                return problem("previous link", c);
            if (((e.nFlags & XmlPos_FirstChild) != 0) != (c == first))
                return problem("first-child flag", c);
            // nStart counts from the parent's content start: with content starting at 3 and nStart
            // 2, the element stands at 5.
            const int s = level.contentStart + e.nStart;
            if (s < prevEnd || e.nLength < e.nStartTagLen || s + e.nLength > level.contentEnd)
                return problem("element outside its parent or overlapping a sibling", c);
            if (e.nStartTagLen < 3 || text[s] != u'<' || text[s + e.nStartTagLen - 1] != u'>')
                return problem("start tag", c);
            // The scanner sees the text only up to the element's recorded end but starts at s, so
            // its positions stay absolute.
            CXmlScanner start(text.left(s + e.nLength), s);
            const XmlNode tag = start.NextNode();
            if (tag.nType != XmlNode_Element || tag.nLength != e.nStartTagLen)
                return problem("start tag does not scan as recorded", c);
            const QStringView name = start.Token();
            if (e.nEndTagLen > 0) {
                if (e.IsUnended() || e.nLength < e.nStartTagLen + e.nEndTagLen || tag.bEmptyElement)
                    return problem("element with end tag", c);
                CXmlScanner end(text.left(s + e.nLength), s + e.nLength - e.nEndTagLen);
                const XmlNode endTag = end.NextNode();
                if (endTag.nType != XmlNode_EndTag || endTag.nLength != e.nEndTagLen ||
                    end.Token() != name)
                    return problem("end tag does not scan as recorded", c);
                todo.push_back({c, s + e.nStartTagLen, s + e.nLength - e.nEndTagLen});
            } else {
                if (e.nLength != e.nStartTagLen || e.iElemChild)
                    return problem("element without end tag", c);
                // Without an end tag an element is either an empty-element tag or unended, so
                // exactly one of the two values must be true.
                if (e.IsUnended() == tag.bEmptyElement)
                    return problem("unended flag against the tag", c);
            }
            prevEnd = s + e.nLength;
            prev = c;
        }
        // The first child's iElemPrev holds the last child, not a sibling before it; the loop
        // above therefore leaves it out of the previous-link test.
        if (first && a[first].iElemPrev != prev)
            return problem("last-child link", first);
    }
    // The position: main among the parent's children, child among main's.
    const auto isChildOf = [&](int elem, int parent) {
        return elem == 0 || (elem > 0 && elem < used && seen[static_cast<size_t>(elem)] &&
                             a[elem].iElemParent == parent);
    };
    // The parent is tested against its own iElemParent, so this only asks whether the walk reached
    // it.
    if (doc.m_nParent != 0 && !isChildOf(doc.m_nParent, a[doc.m_nParent].iElemParent))
        return problem("parent position", doc.m_nParent);
    if (!isChildOf(doc.m_nMain, doc.m_nParent))
        return problem("main position", doc.m_nMain);
    if (doc.m_nChild && (!doc.m_nMain || !isChildOf(doc.m_nChild, doc.m_nMain)))
        return problem("child position", doc.m_nChild);
    if (outline) {
        // Document order, without recursion: (element, its parent's content start, closing?).
        outline->clear();
        struct Step {
            int elem;
            int base;
            bool close;
        };
        std::vector<Step> steps;
        const auto pushChildren = [&](int parent, int base) {
            std::vector<int> children;
            for (int c = a[parent].iElemChild; c; c = a[c].iElemNext)
                children.push_back(c);
            // Pushed in reverse, so that the first child is popped first.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                steps.push_back({*it, base, false});
        };
        pushChildren(0, 0);
        bool first = true;
        while (!steps.empty()) {
            const Step step = steps.back();
            steps.pop_back();
            if (step.close) {
                *outline += QLatin1Char('}');
                first = false;
                continue;
            }
            if (!first)
                *outline += QLatin1Char(',');
            const XmlElemPos& e = a[step.elem];
            const int s = step.base + e.nStart;
            *outline += text.mid(s + 1, CXmlScanner::NameEnd(text, s + 1, s + e.nStartTagLen) - s - 1);
            if (e.nEndTagLen > 0) {
                *outline += QLatin1Char('{');
                // The closing step goes below the children on the stack and so comes up after
                // them. An element a with an empty-element b and a childless c that has an end tag
                // gives a{b/,c{}}.
                steps.push_back({step.elem, 0, true});
                pushChildren(step.elem, s + e.nStartTagLen);
                first = true;
            } else {
                *outline += QLatin1Char(e.IsUnended() ? '!' : '/');
                first = false;
            }
        }
    }
    return QString();
}

}  // namespace fs
