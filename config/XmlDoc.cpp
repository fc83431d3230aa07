/*
 * Keeps an XML text and an index of its elements side by side, so that elements are read and
 * edited in the text itself. Parse scans the text once and builds the index; FindElem, IntoElem
 * and OutOfElem move the parent, main and child cursors over it, and reads and edits work from
 * those cursors. A start offset in the index counts from the parent's content, so an edit has to
 * correct only later siblings and lengths along one chain of ancestors. Entry 0 is the document,
 * and 0 also means "none" in links and cursors.
 */
#include "config/XmlDoc.h"

#include "config/XmlGapText.h"
#include "config/XmlIndex.h"
#include "config/XmlScanner.h"
#include "config/XmlText.h"

#include <algorithm>
#include <vector>

namespace {

// Element offsets are 32-bit: texts are kept below this length.
constexpr qsizetype kMaxLength = 0x3FFFFFFF;

// A text with a NUL inside is cut there, as a NUL-terminated argument would be.
QString upToNul(QStringView s) {
    const qsizetype n = s.indexOf(QChar(0));
    return (n < 0 ? s : s.left(n)).toString();
}

// The characters that end a tag name as GetTagName reads it.
bool endsTagName(char16_t c) {
    switch (c) {
    case u' ': case u'\t': case u'\n': case u'\r': case u'!': case u'"': case u'\'': case u'/':
    case u';': case u'<': case u'=': case u'>': case u'?': case u'\\':
        return true;
    default:
        return false;
    }
}

// A name AddElem writes must read back as the same tag name.
bool isWritableElemName(QStringView name) {
    if (name.isEmpty() || !XmlIsNameStart(name[0].unicode()))
        return false;
    // With a space let through, "a b" would read back as the tag name "a".
    return std::none_of(name.begin(), name.end(), [](QChar c) { return endsTagName(c.unicode()); });
}

// A name SetAttrib writes must read back as one attribute name.
bool isWritableAttribName(QStringView name) {
    if (name.isEmpty())
        return false;
    // With '=' let through, "x=y" would read back as an attribute x that has a value.
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return XmlIsSpace(u) || u == u'/' || u == u'=' || u == u'>' || u == u'?' || u == u'<' ||
               u == u'"' || u == u'\'';
    });
}

// The path forms FindElem accepts after its first name: an optional predicate ([n], [@attr],
// [@attr=value], [name]), then "/name[predicate]" any number of times, then optionally "/@attr".
class PathSyntax {
public:
    explicit PathSyntax(QStringView s) : m_s(s) {}

    // Checks the form only, with m_p as the one read position that each helper moves past what it
    // accepts. In "a[2]/b/@c", Name takes "a", Predicate takes "[2]", the loop takes "/b" and then
    // "/@c", which has to end the text.
    bool Valid() {
        // The result is not used, so an empty first name passes: "[2]" counts as valid here.
        Name(true);
        if (!Predicate())
            return false;
        while (m_p < m_s.size()) {
            if (m_s[m_p] != u'/')
                return false;
            ++m_p;
            if (At(u'@')) {
                ++m_p;
                // "a/@b/c" fails here, because text is left after the attribute name.
                return Name(false) && m_p == m_s.size();
            }
            if (!Name(false))
                return false;
            if (!Predicate())
                return false;
        }
        return true;
    }

private:
    // False at the end of the text, so callers can test the next character without a bounds check.
    bool At(char16_t c) const { return m_p < m_s.size() && m_s[m_p] == c; }
    static bool NameChar(char16_t c) {
        return !XmlIsSpace(c) && c != u'/' && c != u'=' && c != u'[' && c != u']' && c != u'@' &&
               c != u'"' && c != u'\'';
    }
    // The first name ends only at the characters that end the comparison; the others do not begin
    // with a digit, '-' or '.'.
    bool Name(bool first) {
        const qsizetype start = m_p;
        if (!first && m_p < m_s.size()) {
            const char16_t c = m_s[m_p].unicode();
            if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.')
                return false;
        }
        while (m_p < m_s.size()) {
            const char16_t c = m_s[m_p].unicode();
            if (first ? (c == u' ' || c == u'/' || c == u'=' || c == u'[' || c == u']') : !NameChar(c))
                break;
            ++m_p;
        }
        // An empty name is a failure, which is what refuses "a//b".
        return m_p > start;
    }
    // An optional predicate; false when one is begun but malformed.
    bool Predicate() {
        if (!At(u'['))
            return true;
        ++m_p;
        // Positions count from 1. "[0]" falls through to the name branch and fails there on its
        // leading digit.
        if (m_p < m_s.size() && m_s[m_p] >= u'1' && m_s[m_p] <= u'9') {
            while (m_p < m_s.size() && m_s[m_p] >= u'0' && m_s[m_p] <= u'9')
                ++m_p;
        } else if (At(u'@')) {
            ++m_p;
            if (!Name(false))
                return false;
            if (At(u'=')) {
                ++m_p;
                if (At(u'"') || At(u'\'')) {
                    const QChar q = m_s[m_p];
                    // Inside quotes a ']' belongs to the value, as in [@a="x]y"], so the matching
                    // quote is searched for first.
                    const qsizetype close = m_s.indexOf(q, m_p + 1);
                    if (close < 0)
                        return false;
                    m_p = close + 1;
                } else {
                    // An unquoted value runs to the next ']' and may be empty: "[@a=]" is
                    // accepted.
                    while (m_p < m_s.size() && m_s[m_p] != u']')
                        ++m_p;
                }
            }
        } else if (!Name(false)) {
            return false;
        }
        if (!At(u']'))
            return false;
        ++m_p;
        return true;
    }

    QStringView m_s;
    qsizetype m_p = 0;
};

}  // namespace

// ---- XmlStr

XmlStr::XmlStr(const QString& s) : m_str(upToNul(s)), m_bNull(false) {}
// A text or view counts as not null even when it is empty; only the pointer constructors below can
// give a null one. SetDoc tells the two apart.
XmlStr::XmlStr(QStringView s) : m_str(upToNul(s)), m_bNull(false) {}
XmlStr::XmlStr(const char16_t* s) : m_bNull(s == nullptr) {
    if (s)
        m_str = QString::fromUtf16(s);
}
XmlStr::XmlStr(const QChar* s) : m_bNull(s == nullptr) {
    // The length -1 makes QString read up to the terminating NUL, so the array must have one.
    if (s)
        m_str = QString(s, -1);
}
XmlStr::XmlStr(const wchar_t* s) : m_bNull(s == nullptr) {
    if (s)
        m_str = QString::fromWCharArray(s);
}
XmlStr::XmlStr(const char* utf8) : m_bNull(utf8 == nullptr) {
    if (utf8)
        m_str = QString::fromUtf8(utf8);
}

// ---- construction and the index

CXmlDoc::CXmlDoc() : m_pPosArray(std::make_unique<CXmlPosArray>()) { ResetIndex(8); }

// Defaulted out of line, because the unique_ptr needs the complete CXmlPosArray type to delete it.
CXmlDoc::~CXmlDoc() = default;

// Starts over with entry 0 alone. Entries are numbered upwards, so setting m_nPosUsed to 1 drops
// the others; cursors that still hold old numbers must be reset as well, as Parse does.
void CXmlDoc::ResetIndex(int reserve) {
    m_pPosArray->Reserve(reserve);
    (*m_pPosArray)[0] = XmlElemPos{};
    m_nPosUsed = 1;
}

// Hands out the next entry, cleared. A full index grows by about half: 8 entries become 8 + 4 + 1
// = 13. Do not hold a reference to an entry across this call, since Reserve may run in it. Entries
// of removed elements are not handed out again before the next parse.
int CXmlDoc::NewPos() {
    CXmlPosArray& a = *m_pPosArray;
    if (m_nPosUsed >= a.Capacity())
        a.Reserve(m_nPosUsed + m_nPosUsed / 2 + 1);
    const int i = m_nPosUsed++;
    a[i] = XmlElemPos{};
    return i;
}

// The first child's iElemPrev names the last child, so appending needs no walk, while the last
// child's iElemNext is 0. With A and B linked, adding C sets B's next to C, C's previous to B and
// A's previous to C.
void CXmlDoc::LinkLastChild(int iPos, int iParent) {
    CXmlPosArray& a = *m_pPosArray;
    const int first = a[iParent].iElemChild;
    if (!first) {
        a[iParent].iElemChild = iPos;
        a[iPos].iElemPrev = iPos;
        a[iPos].nFlags |= XmlPos_FirstChild;
    } else {
        const int last = a[first].iElemPrev;
        a[last].iElemNext = iPos;
        a[iPos].iElemPrev = last;
        a[first].iElemPrev = iPos;
    }
    a[iPos].iElemNext = 0;
    a[iPos].iElemParent = iParent;
}

// iPrev must be linked already: the parent and the next sibling are taken from it.
void CXmlDoc::LinkAfter(int iPos, int iPrev) {
    CXmlPosArray& a = *m_pPosArray;
    const int parent = a[iPrev].iElemParent;
    const int next = a[iPrev].iElemNext;
    a[iPos].iElemParent = parent;
    a[iPos].iElemPrev = iPrev;
    a[iPos].iElemNext = next;
    a[iPrev].iElemNext = iPos;
    // If iPrev was the last child, the first child's backward link has to name the new last one,
    // or the next append would go in the wrong place.
    if (next)
        a[next].iElemPrev = iPos;
    else
        a[a[parent].iElemChild].iElemPrev = iPos;
}

// Takes the entry out of its parent's list. Its own links and those of its descendants stay as
// they were, so it must not serve as a place in the list afterwards.
void CXmlDoc::Unlink(int iPos) {
    CXmlPosArray& a = *m_pPosArray;
    const int parent = a[iPos].iElemParent;
    const int first = a[parent].iElemChild;
    const int next = a[iPos].iElemNext;
    const int prev = a[iPos].iElemPrev;
    if (first == iPos) {
        // The next sibling becomes the first child and keeps the link to the last one.
        a[parent].iElemChild = next;
        if (next) {
            // With A and B linked, removing A makes B point back to itself, which is how
            // LinkLastChild leaves a lone child.
            a[next].iElemPrev = prev;
            a[next].nFlags |= XmlPos_FirstChild;
        }
    } else {
        a[prev].iElemNext = next;
        if (next)
            a[next].iElemPrev = prev;
        else
            a[first].iElemPrev = prev;
    }
}

// Absolute offset of an element, summed up the chain of parents. For an element at 2 in the
// content of <a>, which itself stands at 0, that is 2 + 3 (the start tag) + 0 = 5. The cost grows
// with the depth, not with the number of siblings.
int CXmlDoc::Start(int iPos) const {
    const CXmlPosArray& a = *m_pPosArray;
    int start = 0;
    while (iPos) {
        const XmlElemPos& e = a[iPos];
        start += e.nStart;
        iPos = e.iElemParent;
        if (iPos)
            start += a[iPos].nStartTagLen;
    }
    return start;
}

// The document has no start tag, so top-level elements count from offset 0.
int CXmlDoc::ContentBase(int iPos) const {
    return iPos ? Start(iPos) + (*m_pPosArray)[iPos].nStartTagLen : 0;
}

// Ends the name where the scanner ends it, not where GetTagName does, because CompleteWith writes
// it into an end tag that has to pair with this start tag when parsed.
QStringView CXmlDoc::ScanName(int iPos) const {
    const int s = Start(iPos);
    const int limit = s + (*m_pPosArray)[iPos].nStartTagLen;
    // Positions in this view are document offsets, hence the mid from s + 1 and not from 1.
    const QStringView text = m_strDoc.Window(s, limit);
    return text.mid(s + 1, CXmlScanner::NameEnd(text, s + 1, limit) - s - 1);
}

// Where a scan of the attributes has to stop. For <a b="1"/> at 0, nStartTagLen is 10, so gt is 9
// and the limit is 8. An unended start tag has no closing '/' to leave out.
int CXmlDoc::AttribLimit(int iPos) const {
    const XmlElemPos& e = (*m_pPosArray)[iPos];
    const int gt = Start(iPos) + e.nStartTagLen - 1;
    // In an element written "/>" the '/' closes the attributes.
    return (e.HasNoContent() && !e.IsUnended()) ? gt - 1 : gt;
}

// iPos must be linked, and its own nStart and nLength are left to the caller. A negative delta
// means that the text shrank.
void CXmlDoc::Adjust(int iPos, int delta) {
    // The text grew by delta at element iPos: the siblings after it and after each of its
    // ancestors move, and every ancestor (the document included) grows.
    CXmlPosArray& a = *m_pPosArray;
    for (int x = iPos;;) {
        // Descendants of a moved sibling need no change, since their offsets count from its
        // content.
        for (int s = a[x].iElemNext; s; s = a[s].iElemNext)
            a[s].nStart += delta;
        const int parent = a[x].iElemParent;
        a[parent].nLength += delta;
        if (!parent)
            break;
        x = parent;
    }
}

bool CXmlDoc::CompleteEmpty(int iPos, QStringView afterStartTag, int& startTagLen) {
    // <name/> -> <name>...: the '/' is replaced. When another '/' stood before it (<a //>), a space
    // stays in its place so that the start tag does not end in "/>" again.
    const int slash = Start(iPos) + startTagLen - 2;
    const bool keepSpace = m_strDoc.At(slash - 1) == u'/';
    // The old '>' stays in the text and now closes the end tag, so afterStartTag has to end in
    // "</name" without one. With content x, the '/' of <a/> becomes ">x</a", which gives <a>x</a>.
    const QString closing = QLatin1String(keepSpace ? " >" : ">") + afterStartTag.toString();
    if (!Splice(slash, 1, closing))
        return false;
    // <a/> has 4 units and <a> has 3, but <a //> and <a / > both have 6.
    if (!keepSpace)
        --startTagLen;
    return true;
}

// Gives an element without content its content and an end tag. It updates only the element's own
// entry; the caller must pass the change in nLength to Adjust. When the text would grow too long,
// nothing has changed.
bool CXmlDoc::CompleteWith(int iPos, const QString& content) {
    // Copied, because the splice below may move the text under the view.
    const QString name = ScanName(iPos).toString();
    const XmlElemPos e = (*m_pPosArray)[iPos];
    int startTagLen = e.nStartTagLen;
    // An unended start tag already ends in '>', so content and end tag simply go in behind it.
    if (e.IsUnended()) {
        if (!Splice(Start(iPos) + startTagLen, 0,
                    content + QLatin1String("</") + name + QLatin1Char('>')))
            return false;
    } else if (!CompleteEmpty(iPos, content + QLatin1String("</") + name, startTagLen)) {
        return false;
    }
    XmlElemPos& m = (*m_pPosArray)[iPos];
    m.nFlags &= ~XmlPos_Unended;
    m.nStartTagLen = startTagLen;
    m.nEndTagLen = static_cast<int>(name.size()) + 3;
    // For name a and content x this is 3 + 1 + 4 = 8 units.
    m.nLength = startTagLen + static_cast<int>(content.size()) + m.nEndTagLen;
    return true;
}

// Changes the text only; the caller brings the index in line afterwards. The length is checked
// before anything is touched, so false leaves text and index matching as before.
bool CXmlDoc::Splice(int pos, int removed, QStringView inserted) {
    if (m_strDoc.Size() - removed + inserted.size() > kMaxLength)
        return false;
    m_strDoc.Replace(pos, removed, inserted);
    return true;
}

// ---- parsing

bool CXmlDoc::SetDoc(XmlStr text) {
    m_strResult.clear();
    // A null or overlong text empties the document instead of leaving the old one in place, and
    // Parse then returns false.
    if (text.IsNull() || text.Str().size() > kMaxLength) {
        m_strDoc.Clear();
        // Parse has to follow, because its ResetIndex puts entry 0 back.
        m_pPosArray->Release();
    } else {
        m_strDoc.Assign(text.Str());
    }
    return Parse();
}

bool CXmlDoc::Load(XmlStr path) {
    QString text;
    QString result;
    // The reader gets a copy, so a failed load leaves m_nFlags as they were.
    unsigned flags = m_nFlags;
    const bool read = XmlReadTextFile(path.Str(), text, &result, &flags);
    // Set before Parse, which adds its own messages behind the reader's.
    m_strResult = result;
    if (!read) {
        m_strDoc.Clear();
        // Run on the empty text to reset the index and the cursors; it adds no message, so the
        // reader's stays as it is.
        Parse();
        return false;
    }
    m_nFlags = flags;
    m_strDoc.Assign(text);
    return Parse();
}

bool CXmlDoc::Save(XmlStr path) {
    // Also a copy: whatever the writer puts into the flags is not kept.
    unsigned flags = m_nFlags;
    return XmlWriteTextFile(path.Str(), m_strDoc.Text(), &m_strResult, &flags);
}

// Needs a scan without errors and exactly one top-level element. The error flag dates from the
// last parse, while the top-level elements are looked up now, so adding a second one makes this
// false.
bool CXmlDoc::IsWellFormed() const {
    const CXmlPosArray& a = *m_pPosArray;
    const int first = a[0].iElemChild;
    return !(a[0].nFlags & XmlPos_NotWellFormed) && first && !a[first].iElemNext;
}

// False does not mean that the index is unusable: the elements found are linked and can be walked
// and edited.
bool CXmlDoc::Parse() {
    // The cursors are entry numbers of the old index and would point to unrelated elements in the
    // new one.
    m_nParent = m_nMain = m_nChild = 0;
    // A first guess of one element per 64 units: 6400 units reserve 108 entries. NewPos grows the
    // index when there are more.
    ResetIndex(m_strDoc.Size() / 64 + 8);
    if (m_strDoc.Size() == 0)
        return false;
    ParseElems();
    CXmlPosArray& a = *m_pPosArray;
    a[0].nLength = m_strDoc.Size();
    const int first = a[0].iElemChild;
    if (!first)
        XmlAddResult(m_strResult, "no_root_element");
    else if (a[first].iElemNext)
        XmlAddResult(m_strResult, "root_has_sibling");
    return IsWellFormed();
}

// Builds the index in one pass. The stack keeps absolute offsets of the open elements, while the
// index gets offsets relative to the innermost open one. current and currentBase describe the top
// of the stack and must change with it.
void CXmlDoc::ParseElems() {
    const QStringView text(m_strDoc.Text());
    CXmlPosArray& a = *m_pPosArray;
    CXmlScanner scanner(text);
    CXmlTagStack stack(text);
    int current = 0;      // the element whose content is being read
    int currentBase = 0;  // where its content starts

    // Closes the open elements from stack index `from` up as unended: each keeps only its start tag
    // and its children follow it as siblings. All are spliced in one pass, so every element moves
    // at most once however deep the unclosed nesting.
    const auto closeUnended = [&](int from, int offset2) {
        for (int j = stack.Size() - 1; j >= from; --j) {
            const CXmlTagStack::Entry& e = stack.At(j);
            XmlAddResult(m_strResult, "unended_start_tag", text.mid(e.nNameStart, e.nNameLen), 0,
                         e.nStart, offset2);
        }
        a[0].nFlags |= XmlPos_NotWellFormed;
        const int parent = from > 0 ? stack.At(from - 1).iPos : 0;
        const int parentBase = from > 0 ? stack.At(from - 1).nBase : 0;
        // Runs from the outermost element inwards. An open element is its parent's last child, so
        // each step leaves the next open one as the last child of the new parent, which the next
        // step depends on.
        for (int j = from; j < stack.Size(); ++j) {
            const CXmlTagStack::Entry& entry = stack.At(j);
            const int elem = entry.iPos;
            a[elem].nLength = a[elem].nStartTagLen;
            a[elem].nEndTagLen = 0;
            a[elem].nFlags |= XmlPos_Unended;
            const int first = a[elem].iElemChild;
            if (!first)
                continue;
            // The element is its new parent's last child: its children follow it there.
            const int delta = entry.nBase - parentBase;
            // Read now, because the first child's backward link is redirected to elem below.
            const int last = a[first].iElemPrev;
            for (int c = first; c; c = a[c].iElemNext) {
                // In <p><b>x<i/></p> the content of p starts at 3 and that of b at 6, so i moves
                // from 1 within b to 1 + 3 = 4 within p.
                a[c].nStart += delta;
                a[c].iElemParent = parent;
            }
            a[first].nFlags &= ~XmlPos_FirstChild;
            a[first].iElemPrev = elem;
            a[elem].iElemNext = first;
            a[elem].iElemChild = 0;
            // The moved children now end the parent's list, so its first child must name the last
            // of them.
            a[a[parent].iElemChild].iElemPrev = last;
        }
        while (stack.Size() > from)
            stack.Pop();
        current = parent;
        currentBase = parentBase;
    };

    for (;;) {
        const XmlNode node = scanner.NextNode();
        switch (node.nType) {
        case XmlNode_Element: {
            const int i = NewPos();
            a[i].nStart = node.nStart - currentBase;
            a[i].nStartTagLen = node.nLength;
            LinkLastChild(i, current);
            // An empty element is complete at once and is not pushed, so what follows becomes its
            // sibling.
            if (node.bEmptyElement) {
                a[i].nLength = node.nLength;
            } else {
                // The length stays open until the end tag is met or closeUnended sets it.
                stack.Push({i, node.nStart, node.nStart + node.nLength, scanner.TokenStart(),
                            scanner.TokenEnd() - scanner.TokenStart()});
                current = i;
                currentBase = node.nStart + node.nLength;
            }
            break;
        }
        case XmlNode_EndTag: {
            const int k = stack.Find(scanner.TokenStart(), scanner.TokenEnd() - scanner.TokenStart());
            if (k < 0) {
                // A lone end tag stays part of the current element's content.
                a[0].nFlags |= XmlPos_NotWellFormed;
                XmlAddResult(m_strResult, "lone_end_tag", scanner.Token(), 0, node.nStart);
                break;
            }
            // In <a><b></a> the end tag matches a at stack index 0 while b is still open above it.
            // b is closed as unended first, which leaves a on top.
            if (k + 1 < stack.Size())
                closeUnended(k + 1, node.nStart + 1);
            const CXmlTagStack::Entry top = stack.Top();
            a[top.iPos].nLength = node.nStart + node.nLength - top.nStart;
            a[top.iPos].nEndTagLen = node.nLength;
            stack.Pop();
            current = stack.IsEmpty() ? 0 : stack.Top().iPos;
            currentBase = stack.IsEmpty() ? 0 : stack.Top().nBase;
            break;
        }
        case XmlNode_Error:
            a[0].nFlags |= XmlPos_NotWellFormed;
            XmlAddResult(m_strResult, node.szError,
                         node.szErrorType ? QString::fromLatin1(node.szErrorType) : QString(),
                         XmlResult_Type, node.nStart);
            break;
        case XmlNode_End:
            // From 0 the document becomes the new parent: <a><b> ends as two top-level elements,
            // so Parse reports root_has_sibling too.
            if (!stack.IsEmpty())
                closeUnended(0, static_cast<int>(text.size()));
            return;
        default:
            break;  // content
        }
    }
}

// ---- the walk

void CXmlDoc::ResetPos() {
    // m_nParent is kept, so the next FindElem starts again at the first child of the same parent.
    m_nMain = 0;
    m_nChild = 0;
}

// Searches forward from the sibling after the main element, or from the parent's first child when
// there is none. An empty name matches any element. Only the first name selects; a predicate or
// further steps are checked for form. When nothing matches, the cursors stay, so another name can
// be tried from the same place.
bool CXmlDoc::FindElem(XmlStr name) {
    const QStringView arg = name.View();
    if (!arg.isEmpty() && (arg[0] == u'/' || !PathSyntax(arg).Valid()))
        return false;
    const CXmlPosArray& a = *m_pPosArray;
    // The siblings share one parent, so its content start is worked out once and not by a climb
    // for each of them.
    const int base = ContentBase(m_nParent);
    for (int i = m_nMain ? a[m_nMain].iElemNext : a[m_nParent].iElemChild; i; i = a[i].iElemNext) {
        if (!arg.isEmpty()) {
            // The tag name must be the start of the argument, ended there or by ' ', '/', '=', '['
            // or ']'.
            const int s = base + a[i].nStart;
            const int limit = s + a[i].nStartTagLen;
            const QStringView text = m_strDoc.Window(s, limit);
            int e = s + 1;
            while (e < limit && !endsTagName(text[e].unicode()))
                ++e;
            const QStringView tag = text.mid(s + 1, e - s - 1);
            if (!arg.startsWith(tag))
                continue;
            // "Item[2]" matches the tag Item. Against a tag It the next character is 'e', which
            // ends no name, so that element is passed over.
            if (arg.size() > tag.size()) {
                const char16_t c = arg[tag.size()].unicode();
                if (c != u' ' && c != u'/' && c != u'=' && c != u'[' && c != u']')
                    continue;
            }
        }
        m_nMain = i;
        // The child cursor belonged to the previous main element.
        m_nChild = 0;
        return true;
    }
    return false;
}

bool CXmlDoc::IntoElem() {
    if (!m_nMain)
        return false;
    // Parent, main and child P, M, C become M, C, none. A child that AddElem has just added is
    // thus the main element inside, and FindElem goes on after it.
    m_nParent = m_nMain;
    m_nMain = m_nChild;
    m_nChild = 0;
    return true;
}

bool CXmlDoc::OutOfElem() {
    if (!m_nParent)
        return false;
    // Undoes IntoElem: the element left behind is remembered as the child, so going in again
    // resumes there. The previous child cursor is lost.
    m_nChild = m_nMain;
    m_nMain = m_nParent;
    m_nParent = (*m_pPosArray)[m_nParent].iElemParent;
    return true;
}

// ---- reads

QString CXmlDoc::GetTagName() const {
    if (!m_nMain)
        return QString();
    const int s = Start(m_nMain);
    const int limit = s + (*m_pPosArray)[m_nMain].nStartTagLen;
    const QStringView text = m_strDoc.Window(s, limit);
    int e = s + 1;
    while (e < limit && !endsTagName(text[e].unicode()))
        ++e;
    return text.mid(s + 1, e - s - 1).toString();
}

QString CXmlDoc::GetData() const {
    if (!m_nMain)
        return QString();
    const XmlElemPos& e = (*m_pPosArray)[m_nMain];
    // An element with child elements gives an empty text even when there is text between them.
    if (e.HasNoContent() || e.iElemChild)
        return QString();
    const int s = Start(m_nMain);
    const int contentStart = s + e.nStartTagLen;
    const int contentEnd = s + e.nLength - e.nEndTagLen;
    const QStringView text = m_strDoc.Window(contentStart, contentEnd);
    const QStringView content = text.mid(contentStart, contentEnd - contentStart);
    // Without a '<' the whole content is decoded as it stands, whitespace included.
    if (!content.contains(u'<'))
        return fs::xmlDecodeRefs(content);
    // Markup inside: the character data that is not only whitespace, and CDATA sections verbatim.
    QString out;
    // The view is cut at contentEnd so that the scan ends before the element's own end tag, while
    // offsets stay document offsets.
    CXmlScanner scanner(text.left(contentEnd), contentStart);
    for (;;) {
        const XmlNode node = scanner.NextNode();
        if (node.nType == XmlNode_End)
            break;
        if (node.nType == XmlNode_Text) {
            out += fs::xmlDecodeRefs(text.mid(node.nStart, node.nLength));
        } else if (node.nType == XmlNode_CData) {
            const int end = node.nStart + node.nLength - 3;
            // <![CDATA[ takes 9 units and ]]> takes 3: a section of 14 units at 0 gives units 9 to
            // 11. The min keeps the length from going negative when the section is shorter than
            // both marks.
            const int inner = std::min(node.nStart + 9, end);
            out += text.mid(inner, end - inner);
        }
    }
    return out;
}

// A missing attribute and one with an empty value both give an empty text.
QString CXmlDoc::GetAttrib(XmlStr name) const {
    if (!m_nMain || name.IsEmpty())
        return QString();
    const int s = Start(m_nMain);
    const int limit = s + (*m_pPosArray)[m_nMain].nStartTagLen;
    const QStringView text = m_strDoc.Window(s, limit);
    CXmlScanner scanner(text);
    scanner.BeginAttribs(CXmlScanner::NameEnd(text, s + 1, limit), AttribLimit(m_nMain));
    XmlAttrib attrib;
    if (!scanner.FindAttrib(name.View(), attrib))
        return QString();
    return fs::xmlDecodeRefs(attrib.Value(text));
}

// Reads several attributes in one scan of the start tag. Values not found are left empty, and when
// the spans differ in length the surplus of the longer one is ignored.
int CXmlDoc::GetAttribs(std::span<const QStringView> names, std::span<QString> values) const {
    const std::size_t n = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        values[i].clear();
    if (!m_nMain || n == 0)
        return 0;
    const int s = Start(m_nMain);
    const int limit = s + (*m_pPosArray)[m_nMain].nStartTagLen;
    const QStringView text = m_strDoc.Window(s, limit);
    CXmlScanner scanner(text);
    scanner.BeginAttribs(CXmlScanner::NameEnd(text, s + 1, limit), AttribLimit(m_nMain));
    std::vector<char> done(n, 0);  // the first of a repeated name counts, as in GetAttrib
    int found = 0;
    XmlAttrib attrib;
    while (found < static_cast<int>(n) && scanner.NextToken(attrib)) {
        const QStringView name = attrib.Name(text);
        // There is no break in this loop, so a name asked for twice fills both places and counts
        // twice.
        for (std::size_t i = 0; i < n; ++i) {
            if (!done[i] && !names[i].isEmpty() && names[i] == name) {
                values[i] = fs::xmlDecodeRefs(attrib.Value(text));
                done[i] = 1;
                ++found;
            }
        }
    }
    return found;
}

// ---- edits

bool CXmlDoc::SetData(XmlStr text, int flags) {
    if (!m_nMain)
        return false;
    CXmlPosArray& a = *m_pPosArray;
    // A copy, since CompleteWith changes the entry and the old length is needed afterwards.
    const XmlElemPos e = a[m_nMain];
    // Replacing the content would leave the entries of the children pointing at text that is gone.
    if (e.iElemChild)
        return false;
    const QString content = (flags & XmlWrite_CData)
                                ? fs::xmlCDataForm(text.View())
                                : fs::xmlEscape(text.View(), false, flags & XmlWrite_KeepRefs);
    const int s = Start(m_nMain);
    if (e.nEndTagLen > 0) {
        const int old = e.nLength - e.nStartTagLen - e.nEndTagLen;
        if (!Splice(s + e.nStartTagLen, old, content))
            return false;
        // Going from <a>old</a> to <a>x</a>, old is 3 and delta is 1 - 3 = -2.
        const int delta = static_cast<int>(content.size()) - old;
        a[m_nMain].nLength += delta;
        Adjust(m_nMain, delta);
        return true;
    }
    // Without content: completed with an end tag.
    if (!CompleteWith(m_nMain, content))
        return false;
    Adjust(m_nMain, a[m_nMain].nLength - e.nLength);
    return true;
}

bool CXmlDoc::SetAttrib(XmlStr name, XmlStr value, int flags) {
    if (!m_nMain || !isWritableAttribName(name.View()))
        return false;
    const QString quoted =
        QLatin1Char('"') + fs::xmlEscape(value.View(), true, flags & XmlWrite_KeepRefs) +
        QLatin1Char('"');
    const int s = Start(m_nMain);
    const int limit = s + (*m_pPosArray)[m_nMain].nStartTagLen;
    const QStringView text = m_strDoc.Window(s, limit);
    const int nameEnd = CXmlScanner::NameEnd(text, s + 1, limit);
    CXmlScanner scanner(text);
    scanner.BeginAttribs(nameEnd, AttribLimit(m_nMain));
    XmlAttrib attrib;
    XmlAttrib last;
    bool any = false;
    bool found = false;
    while (scanner.NextToken(attrib)) {
        if (attrib.Name(text) == name.View()) {
            found = true;
            break;
        }
        // Remembers the attribute behind which a new one would go.
        last = attrib;
        any = true;
    }
    int pos;
    int removed = 0;
    QString inserted;
    if (found) {
        if (attrib.nEq < 0) {
            pos = attrib.nNameEnd;  // "flag" -> flag="value"
            inserted = QLatin1Char('=') + quoted;
        } else if (!attrib.HasValue()) {
            pos = attrib.nEq + 1;
            inserted = quoted;
        } else if (attrib.cQuote) {
            // The value starts inside its quotes, so one step back takes in the opening one. Both
            // old quotes go, whichever kind they were.
            pos = attrib.nValueStart - 1;
            removed = attrib.nEnd - pos;
            inserted = quoted;
        } else {
            // An unquoted value gets quotes: a=1 becomes a="2" when 2 is set.
            pos = attrib.nValueStart;
            removed = attrib.nValueEnd - attrib.nValueStart;
            inserted = quoted;
        }
    } else {
        pos = any ? last.nEnd : nameEnd;
        // After "x=" without a value the new attribute would become that value: x="" first.
        if (any && last.nEq >= 0 && !last.HasValue())
            inserted = QStringLiteral("\"\"");
        // Setting y to 1 in <a x=> therefore gives <a x="" y="1">.
        inserted += QLatin1Char(' ') + name.Str() + QLatin1Char('=') + quoted;
    }
    // After this the view and the attribute offsets no longer fit the text; only the lengths
    // worked out from inserted and removed are used.
    if (!Splice(pos, removed, inserted))
        return false;
    const int delta = static_cast<int>(inserted.size()) - removed;
    XmlElemPos& m = (*m_pPosArray)[m_nMain];
    // Children need no change, because their offsets count from the end of this start tag.
    m.nStartTagLen += delta;
    m.nLength += delta;
    Adjust(m_nMain, delta);
    return true;
}

bool CXmlDoc::SetAttrib(XmlStr name, int value) {
    return SetAttrib(name, QString::number(value), 0);
}

// Adds an element after the child cursor (as child) or the main one, and moves that cursor to it.
// The text is spliced first, then the entry is filled, linked and passed to Adjust. Each refusal
// comes before NewPos, so a false result leaves text and index unchanged.
bool CXmlDoc::AddElem(XmlStr name, XmlStr data, int flags) {
    const QString& elemName = name.Str();
    if (!isWritableElemName(elemName))
        return false;
    const bool hasData = !data.IsEmpty();
    // Without an end tag nothing would enclose the data.
    if ((flags & XmlWrite_StartTagOnly) && hasData)
        return false;
    const bool asChild = flags & XmlWrite_AsChild;
    if (asChild && !m_nMain)
        return false;
    CXmlPosArray& a = *m_pPosArray;
    const int parent = asChild ? m_nMain : m_nParent;
    int prev = asChild ? m_nChild : m_nMain;
    // Without a cursor the element goes behind the last child, found through the first child's
    // backward link. If prev is still 0 after this, the parent has no child elements.
    if (!prev && a[parent].iElemChild)
        prev = a[a[parent].iElemChild].iElemPrev;

    QString elem;
    int startTagLen;
    int endTagLen = 0;
    if (hasData) {
        const QString content = (flags & XmlWrite_CData)
                                    ? fs::xmlCDataForm(data.View())
                                    : fs::xmlEscape(data.View(), false, flags & XmlWrite_KeepRefs);
        elem = QLatin1Char('<') + elemName + QLatin1Char('>') + content + QLatin1String("</") +
               elemName + QLatin1Char('>');
        startTagLen = static_cast<int>(elemName.size()) + 2;
        endTagLen = static_cast<int>(elemName.size()) + 3;
    } else {
        elem = QLatin1Char('<') + elemName +
               QLatin1String((flags & XmlWrite_StartTagOnly) ? ">"
                             : (flags & XmlWrite_SpaceSlash) ? " />"
                                                             : "/>");
        startTagLen = static_cast<int>(elem.size());
    }
    const bool lineBreaks = !(flags & XmlWrite_NoLineBreak);
    const QString crlf = lineBreaks ? QStringLiteral("\r\n") : QString();
    const int size = m_strDoc.Size();

    int elemStart;  // absolute, in the new text
    int inserted;   // units the text grew by at the parent's level
    bool parentCompleted = false;
    int parentOldLength = 0;
    if (prev) {
        int pos = Start(prev) + a[prev].nLength;
        if (lineBreaks) {
            // Past the line end after the previous sibling, when markup or the end follows it.
            int q = pos;
            while (q < size && XmlIsSpace(m_strDoc.At(q).unicode()))
                ++q;
            // In "<a/>\r\n<b/>" a new c after a goes to 6 rather than 4, so each element keeps its
            // own line. Whitespace before text is part of that text and is not skipped. The
            // parent's end tag begins with '<' too, which stops q inside the parent.
            if (q == size || m_strDoc.At(q) == u'<')
                pos = q;
        }
        if (!Splice(pos, 0, elem + crlf))
            return false;
        elemStart = pos;
        inserted = static_cast<int>(elem.size() + crlf.size());
    } else if (!parent) {
        // No top-level element exists yet: the new one goes to the end, behind any declaration or
        // comments.
        elemStart = size;
        if (!Splice(elemStart, 0, elem + crlf))
            return false;
        inserted = static_cast<int>(elem.size() + crlf.size());
    } else if (a[parent].nEndTagLen > 0) {
        // At the end of the parent's content; an empty content gets a line break first.
        const XmlElemPos& p = a[parent];
        const int pos = Start(parent) + p.nLength - p.nEndTagLen;
        // <p></p> becomes <p>, the new element and </p> on separate lines. The parent grows by the
        // leading break as well, but the element starts behind it.
        const QString lead = (lineBreaks && p.nLength == p.nStartTagLen + p.nEndTagLen) ? crlf : QString();
        if (!Splice(pos, 0, lead + elem + crlf))
            return false;
        elemStart = pos + static_cast<int>(lead.size());
        inserted = static_cast<int>(lead.size() + elem.size() + crlf.size());
    } else {
        // The parent has no content: it is completed around the new element.
        parentOldLength = a[parent].nLength;
        const int ps = Start(parent);
        if (!CompleteWith(parent, crlf + elem + crlf))
            return false;
        // nStartTagLen has to be read after CompleteWith, which may have shortened it: <p/> has 4
        // units, its new start tag 3.
        elemStart = ps + a[parent].nStartTagLen + static_cast<int>(crlf.size());
        parentCompleted = true;
        inserted = 0;
    }

    const int elemPos = NewPos();
    // Taken after NewPos, which may have grown the index.
    XmlElemPos& n = (*m_pPosArray)[elemPos];
    n.nStartTagLen = startTagLen;
    n.nEndTagLen = endTagLen;
    n.nLength = static_cast<int>(elem.size());
    if (flags & XmlWrite_StartTagOnly)
        n.nFlags |= XmlPos_Unended;
    // ContentBase also relies on the parent's start tag length being up to date by now.
    n.nStart = elemStart - ContentBase(parent);
    if (prev)
        LinkAfter(elemPos, prev);
    else
        LinkLastChild(elemPos, parent);
    // CompleteWith has already set the parent's own length, so the correction starts at the parent
    // with the amount it grew. Otherwise it starts at the new element, which must be linked by
    // then because Adjust follows the links.
    if (parentCompleted)
        Adjust(parent, (*m_pPosArray)[parent].nLength - parentOldLength);
    else
        Adjust(elemPos, inserted);

    if (asChild) {
        // The main element stays where it is, so several children can be added one after another.
        m_nChild = elemPos;
    } else {
        m_nMain = elemPos;
        m_nChild = 0;
    }
    return true;
}

bool CXmlDoc::RemoveElem() {
    if (!m_nMain)
        return false;
    CXmlPosArray& a = *m_pPosArray;
    const int s = Start(m_nMain);
    int end = s + a[m_nMain].nLength;
    // The whitespace after it goes too when markup or the end of the text follows.
    int q = end;
    const int size = m_strDoc.Size();
    while (q < size && XmlIsSpace(m_strDoc.At(q).unicode()))
        ++q;
    // The rule matches the one in AddElem, so the line break written after an element goes with
    // it.
    if (q == size || m_strDoc.At(q) == u'<')
        end = q;
    const int parent = a[m_nMain].iElemParent;
    // The first child's backward link names the last sibling, so it must not be taken for a
    // predecessor.
    const int prev = a[parent].iElemChild == m_nMain ? 0 : a[m_nMain].iElemPrev;
    // Negative, because the text shrinks.
    Adjust(m_nMain, s - end);
    Unlink(m_nMain);
    // Needs no length check as in Splice, since nothing is inserted.
    m_strDoc.Replace(s, end - s, QStringView());
    // With the previous sibling, or none, as the main element, the next FindElem goes on with the
    // element that followed the removed one. A loop can thus remove while it searches.
    m_nMain = prev;
    m_nChild = 0;
    return true;
}
