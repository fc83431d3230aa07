/*
 * Walks the text with one cursor and cuts it into adjoining nodes. NextNode picks the kind of node
 * from the characters after '<' and leaves the search for its end to ScanTag, FindTerminator or
 * ScanDocType; markup that breaks off or fits no kind goes through Unterminated or Malformed,
 * which move the cursor as well. Attribute reading has a cursor of its own, so BeginAttribs must
 * come before NextToken or FindAttrib, and neither disturbs the walk over nodes. CXmlTagStack
 * finds the open element an end tag belongs to, and XmlAddResult appends events to a result string
 * as empty elements.
 */
#include "config/XmlScanner.h"

#include "config/XmlText.h"

namespace {

bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }

}  // namespace

CXmlScanner::CXmlScanner(QStringView text, int pos)
    : m_text(text),
      m_p(text.utf16()),
      m_nLen(static_cast<int>(text.size())),
      m_nPos(pos) {}

// An '=' does not end a tag name, unlike an attribute name in NextToken: the name in <a=1> is
// "a=1".
int CXmlScanner::NameEnd(QStringView text, int pos, int limit) {
    const char16_t* t = text.utf16();
    while (pos < limit && !XmlIsSpace(t[pos]) && t[pos] != u'/' && t[pos] != u'>')
        ++pos;
    return pos;
}

namespace {

// Characters a tag scan stops at: '>', '<', '=', quotes and whitespace. Everything else is passed
// over in a tight loop.
struct TagStops {
    // Covers ASCII only, so a unit must be compared with 128 before it is used as an index.
    bool stop[128] = {};
    constexpr TagStops() {
        for (char16_t c : {u'>', u'<', u'=', u'"', u'\'', u' ', u'\t', u'\n', u'\r'})
            stop[c] = true;
    }
};
constexpr TagStops kTagStops;

}  // namespace

// Quotes count only directly after '=' and optional whitespace. In <a b="x>y"> the first '>' is
// part of the value, while in <a "x>y"> it ends the tag.
int CXmlScanner::ScanTag(int pos, bool stopAtLt, int* unquotedEnd) const {
    const char16_t* t = m_p;
    const int n = m_nLen;
    bool expectValue = false;
    int q = pos;
    while (q < n) {
        // While a value is expected the fast skip must not run, or it would pass over the first
        // characters of an unquoted value.
        if (!expectValue) {
            while (q < n && (t[q] >= 128 || !kTagStops.stop[t[q]]))
                ++q;
            if (q >= n)
                break;
        }
        const char16_t c = t[q];
        // Tested before the value handling, so <a b=> ends here with its value still missing.
        if (c == u'>' || (stopAtLt && c == u'<'))
            return q;
        // Whitespace leaves expectValue set, which lets b = "x" be read as one attribute.
        if (XmlIsSpace(c)) {
            ++q;
            continue;
        }
        if (c == u'=') {
            expectValue = true;
            ++q;
            continue;
        }
        if (expectValue) {
            expectValue = false;
            if (isQuote(c)) {
                // Values are short: a plain loop beats a library search here.
                int close = q + 1;
                while (close < n && t[close] != c)
                    ++close;
                if (close >= n)
                    return -1;
                q = close + 1;
                continue;
            }
            // An unquoted value runs through '/', '=' and quotes, so href=a/b stays in one piece.
            while (q < n && !XmlIsSpace(t[q]) && t[q] != u'>' && !(stopAtLt && t[q] == u'<'))
                ++q;
            if (unquotedEnd)
                *unquotedEnd = q;
            continue;
        }
        // Reached by a quote outside a value, or by '<' when stopAtLt is off; both count as
        // ordinary characters.
        ++q;
    }
    return -1;
}

// Characters before `from` may belong to the terminator: <?> is a whole processing instruction and
// <!--> a whole comment. Callers start at least two units after a '<', which keeps k - 1 and k - 2
// inside the text.
int CXmlScanner::FindTerminator(int from, char16_t c1, char16_t c2) const {
    // The first '>' at or after `from` directly preceded by c1 (and c2 before that, when given).
    for (qsizetype k = m_text.indexOf(u'>', from); k >= 0; k = m_text.indexOf(u'>', k + 1)) {
        if (m_p[k - 1] == c1 && (c2 == 0 || m_p[k - 2] == c2))
            return static_cast<int>(k);
    }
    return -1;
}

// The node takes the rest of the text, so the following NextNode call reports the end.
XmlNode CXmlScanner::Unterminated(XmlNode node, const char* type) {
    node.nType = XmlNode_Error;
    node.szError = "unterminated_tag_syntax";
    node.szErrorType = type;
    node.nLength = m_nLen - node.nStart;
    m_nPos = m_nLen;
    return node;
}

// `from` must lie past the '<' that opened the bad markup, otherwise the scan would stop on it at
// once. For "<1a<b>" the error node is "<1a" with length 3, and <b> is scanned next as a node of
// its own.
XmlNode CXmlScanner::Malformed(XmlNode node, int from, const char* error) {
    // Runs to the next '>' (included) or up to the next '<', with quoted values respected.
    node.nType = XmlNode_Error;
    node.szError = error;
    const int stop = ScanTag(from, true, nullptr);
    int end = m_nLen;
    // Without a stop, for instance after a quote that is never closed, the node reaches to the end
    // of the text.
    if (stop >= 0)
        end = m_p[stop] == u'>' ? stop + 1 : stop;
    node.nLength = end - node.nStart;
    m_nPos = end;
    return node;
}

// Square brackets are not tracked. Comments, processing instructions and declarations inside the
// subset are skipped whole, so that their '>' does not end the node; the first '>' outside them
// does.
XmlNode CXmlScanner::ScanDocType(XmlNode node) {
    const char16_t* t = m_p;
    const int n = m_nLen;
    node.nType = XmlNode_DocType;
    int q = node.nStart + 3;
    while (q < n) {
        const char16_t c = t[q];
        if (c == u'>') {
            node.nLength = q + 1 - node.nStart;
            m_nPos = q + 1;
            return node;
        }
        if (c != u'<') {
            ++q;
            continue;
        }
        // Nested markup of the internal subset.
        if (q + 1 >= n)
            break;
        if (t[q + 1] == u'?') {
            const int gt = FindTerminator(q + 2, u'?', 0);
            if (gt < 0)
                break;
            q = gt + 1;
            continue;
        }
        if (t[q + 1] != u'!') {
            ++q;
            continue;
        }
        if (q + 2 >= n)
            break;
        const char16_t k = t[q + 2];
        if (k == u'-') {
            if (q + 3 >= n)
                break;
            if (t[q + 3] != u'-')
                return Malformed(node, q + 1, "doctype_tag_syntax");
            const int gt = FindTerminator(q + 4, u'-', u'-');
            if (gt < 0)
                break;
            q = gt + 1;
            continue;
        }
        // The first letter decides: it covers ATTLIST, ELEMENT, ENTITY and NOTATION. In <!ENTITY b
        // ">"> the quoted '>' is skipped.
        if (k == u'A' || k == u'E' || k == u'N') {
            // A declaration: to its '>', quoted strings respected.
            int r = q + 3;
            bool closed = false;
            while (r < n) {
                if (isQuote(t[r])) {
                    const qsizetype close = m_text.indexOf(QChar(t[r]), r + 1);
                    if (close < 0)
                        break;
                    r = static_cast<int>(close) + 1;
                    continue;
                }
                if (t[r] == u'>') {
                    closed = true;
                    break;
                }
                ++r;
            }
            if (!closed)
                break;
            q = r + 1;
            continue;
        }
        return Malformed(node, q + 1, "doctype_tag_syntax");
    }
    return Unterminated(node, "document_type");
}

// Every node except the end has a positive length, and nStart + nLength is the new position, so a
// loop over the nodes progresses and covers the text without holes. At the end the position stays
// put and further calls return the same end node.
XmlNode CXmlScanner::NextNode() {
    XmlNode node;
    const char16_t* t = m_p;
    const int n = m_nLen;
    const int start = m_nPos;
    node.nStart = start;
    if (start >= n)
        return node;  // XmlNode_End

    // Character data stops only at '<'; a '>' in it is plain text, and references are left
    // undecoded.
    if (t[start] != u'<') {
        int p = start;
        bool text = false;
        while (p < n && t[p] != u'<') {
            if (!text && !XmlIsSpace(t[p]))
                text = true;
            ++p;
        }
        node.nType = text ? XmlNode_Text : XmlNode_Whitespace;
        node.nLength = p - start;
        m_nPos = p;
        return node;
    }

    if (start + 1 >= n)
        return Unterminated(node, "tag");
    const char16_t c = t[start + 1];
    if (XmlIsNameStart(c)) {
        node.nType = XmlNode_Element;
        m_nTokenStart = start + 1;
        m_nTokenEnd = NameEnd(m_text, start + 1, n);
        int unquotedEnd = -1;
        // stopAtLt is off here, so a '<' inside a start tag does not end it.
        const int gt = ScanTag(m_nTokenEnd, false, &unquotedEnd);
        if (gt < 0)
            return Unterminated(node, "start_tag");
        node.nLength = gt + 1 - start;
        if (t[gt - 1] == u'/') {
            // In <a href=x/> the '/' belongs to the value.
            const bool inValue = unquotedEnd == gt && !XmlIsSpace(t[gt - 2]) && !isQuote(t[gt - 2]);
            node.bEmptyElement = !inValue;
        }
        m_nPos = gt + 1;
        return node;
    }
    if (c == u'/') {
        node.nType = XmlNode_EndTag;
        m_nTokenStart = start + 2;
        m_nTokenEnd = NameEnd(m_text, start + 2, n);
        // End tags have no quoting: the first '>' ends them. The name may be empty, as in </>.
        const qsizetype gt = m_text.indexOf(u'>', m_nTokenEnd);
        if (gt < 0)
            return Unterminated(node, "end_tag");
        node.nLength = static_cast<int>(gt) + 1 - start;
        m_nPos = static_cast<int>(gt) + 1;
        return node;
    }
    if (c == u'?') {
        node.nType = XmlNode_ProcInstr;
        m_nTokenStart = start + 2;
        int e = start + 2;
        while (e < n && !XmlIsSpace(t[e]) && t[e] != u'?' && t[e] != u'>')
            ++e;
        m_nTokenEnd = e;
        const int gt = FindTerminator(start + 2, u'?', 0);
        if (gt < 0)
            return Unterminated(node, "processing_instruction");
        node.nLength = gt + 1 - start;
        m_nPos = gt + 1;
        return node;
    }
    if (c != u'!')
        return Malformed(node, start + 1, "first_tag_syntax");

    if (start + 2 >= n)
        return Unterminated(node, "tag");
    const char16_t k = t[start + 2];
    if (k == u'-') {
        if (start + 3 >= n)
            return Unterminated(node, "tag");
        if (t[start + 3] != u'-')
            return Malformed(node, start + 1, "comment_tag_syntax");
        node.nType = XmlNode_Comment;
        const int gt = FindTerminator(start + 4, u'-', u'-');
        if (gt < 0)
            return Unterminated(node, "comment");
        node.nLength = gt + 1 - start;
        m_nPos = gt + 1;
        return node;
    }
    if (k == u'[') {
        if (start + 3 >= n)
            return Unterminated(node, "tag");
        if (t[start + 3] != u'C')
            return Malformed(node, start + 1, "cdata_section_syntax");
        node.nType = XmlNode_CData;
        const int gt = FindTerminator(start + 4, u']', u']');
        if (gt < 0)
            return Unterminated(node, "cdata_section");
        node.nLength = gt + 1 - start;
        m_nPos = gt + 1;
        return node;
    }
    if (k == u'D')
        return ScanDocType(node);
    return Malformed(node, start + 1, "exclamation_tag_syntax");
}

void CXmlScanner::BeginAttribs(int pos, int limit) {
    m_nAttribPos = pos;
    m_nAttribLimit = limit < m_nLen ? limit : m_nLen;
}

// Each successful call consumes at least one unit, since an empty name is possible only in front
// of '='. So a loop over the attributes ends.
bool CXmlScanner::NextToken(XmlAttrib& a) {
    const char16_t* t = m_p;
    const int lim = m_nAttribLimit;
    int p = m_nAttribPos;
    while (p < lim && XmlIsSpace(t[p]))
        ++p;
    if (p >= lim || t[p] == u'>' || t[p] == u'/' || t[p] == u'?') {
        // Parking the cursor at the limit makes later calls return false too, until BeginAttribs
        // is called again.
        m_nAttribPos = lim;
        return false;
    }
    a = XmlAttrib{};
    a.nNameStart = p;
    while (p < lim && !XmlIsSpace(t[p]) && t[p] != u'/' && t[p] != u'=' && t[p] != u'>' &&
           t[p] != u'?')
        ++p;
    a.nNameEnd = p;
    int q = p;
    while (q < lim && XmlIsSpace(t[q]))
        ++q;
    if (q >= lim || t[q] != u'=') {
        // Written without '=': the name is its own value.
        a.nValueStart = a.nNameStart;
        a.nValueEnd = a.nNameEnd;
        a.nEnd = a.nNameEnd;
        m_nAttribPos = a.nNameEnd;
        return true;
    }
    // '=' (further '=' and whitespace before the value are passed over, as the tag scan does).
    a.nEq = q++;
    // For a==b nEq is the position of the second '=' and the value is "b".
    while (q < lim && (XmlIsSpace(t[q]) || t[q] == u'=')) {
        if (t[q] == u'=')
            a.nEq = q;
        ++q;
    }
    if (q >= lim) {
        a.nValueStart = a.nValueEnd = a.nEnd = a.nEq + 1;  // '=' without a value
        m_nAttribPos = lim;
        return true;
    }
    if (isQuote(t[q])) {
        a.cQuote = t[q];
        a.nValueStart = q + 1;
        // The search is cut at the limit, so an unclosed value ends there. For b="x y" starting at
        // 0, the value is [3, 6) and nEnd is 7.
        const qsizetype close = m_text.left(lim).indexOf(QChar(t[q]), q + 1);
        if (close < 0) {
            a.nValueEnd = a.nEnd = lim;
        } else {
            a.nValueEnd = static_cast<int>(close);
            a.nEnd = a.nValueEnd + 1;
        }
    } else {
        a.nValueStart = q;
        // A '/' belongs to the value here, so for a tag ending in "/>" the caller's limit has to
        // exclude the slash.
        while (q < lim && !XmlIsSpace(t[q]) && t[q] != u'>')
            ++q;
        a.nValueEnd = a.nEnd = q;
    }
    m_nAttribPos = a.nEnd;
    return true;
}

// Searches onward from the attribute cursor, so a fresh search needs BeginAttribs first. After a
// failure `a` holds the last attribute read, not a match.
bool CXmlScanner::FindAttrib(QStringView name, XmlAttrib& a, bool ignoreCase) {
    while (NextToken(a)) {
        const QStringView found = a.Name(m_text);
        if (ignoreCase ? fs::xmlEqualsFoldAZ(found, name) : found == name)
            return true;
    }
    return false;
}

// Indices are appended in rising order, so the last one in a name's list is the innermost element.
// The keys are views into the scanned text, which must outlive the stack.
void CXmlTagStack::Push(const Entry& e) {
    m_entries.push_back(e);
    if (m_bIndexed)
        m_byName[Name(e)].push_back(Size() - 1);
}

void CXmlTagStack::Pop() {
    // The index goes first because the name is taken from the top entry. Emptied lists are erased,
    // which lets Find call back() on whatever it finds.
    if (m_bIndexed) {
        auto it = m_byName.find(Name(Top()));
        it->pop_back();
        if (it->empty())
            m_byName.erase(it);
    }
    m_entries.pop_back();
}

void CXmlTagStack::BuildIndex() {
    m_bIndexed = true;
    for (int i = 0; i < Size(); ++i)
        m_byName[Name(At(i))].push_back(i);
}

// The usual case, an end tag closing the innermost element, costs one comparison. Up to 32 open
// elements are then searched directly; from 33 on the index is built once, and Push and Pop keep
// it current.
int CXmlTagStack::Find(int nameStart, int nameLen) {
    if (m_entries.empty())
        return -1;
    const QStringView name = m_text.mid(nameStart, nameLen);
    if (Name(Top()) == name)
        return Size() - 1;
    if (!m_bIndexed) {
        if (Size() <= 32) {
            for (int i = Size() - 2; i >= 0; --i)
                if (Name(At(i)) == name)
                    return i;
            return -1;
        }
        BuildIndex();
    }
    const auto it = m_byName.constFind(name);
    return it == m_byName.cend() ? -1 : it->back();
}

void XmlAddResult(QString& result, const char* name, QStringView text, int flags, qint64 number,
                  qint64 number2) {
    // Bounds the result: a text of 999 units still takes one more element, a longer one is neither
    // extended nor updated.
    if (result.size() > 999)
        return;
    QString elem = QLatin1Char('<') + QLatin1String(name);
    // A null view omits the attribute, while an empty view that is not null writes it with an
    // empty value.
    if (!text.isNull()) {
        const char* attr = (flags & XmlResult_Type)       ? "type"
                           : (flags & XmlResult_Encoding) ? "encoding"
                           : (flags & XmlResult_Msg)      ? "msg"
                                                          : "tagname";
        elem += QLatin1Char(' ') + QLatin1String(attr) + QLatin1String("=\"") +
                fs::xmlEscape(text, true, false) + QLatin1Char('"');
    }
    const char* numAttr = (flags & XmlResult_Number)   ? "n"
                          : (flags & XmlResult_Count)  ? "count"
                          : (flags & XmlResult_Length) ? "length"
                                                       : nullptr;
    // A flag naming the number forces it out even when it is -1. Without such a flag, number 5 and
    // number2 9 give offset="5" offset2="9".
    if (numAttr || number != -1) {
        elem += QLatin1Char(' ') + QLatin1String(numAttr ? numAttr : "offset") +
                QLatin1String("=\"") + QString::number(number) + QLatin1Char('"');
    }
    if (number2 != -1)
        elem += QLatin1String(" offset2=\"") + QString::number(number2) + QLatin1Char('"');
    elem += QLatin1String("/>");

    if (flags & XmlResult_Update) {
        // The first element of that name takes the new attributes.
        const QString open = QLatin1Char('<') + QLatin1String(name);
        for (qsizetype at = result.indexOf(open); at >= 0; at = result.indexOf(open, at + 1)) {
            const qsizetype after = at + open.size();
            // The character after the name must end it, so an update of "read" does not hit an
            // element called "reader".
            if (after < result.size() && (result[after] == u' ' || result[after] == u'/')) {
                const qsizetype end = result.indexOf(QLatin1String("/>"), after);
                result.replace(at, end + 2 - at, elem);
                return;
            }
        }
        // An update that finds no element of that name adds nothing.
        return;
    }
    result += elem;
}
