#pragma once
// The lenient XML scanner: splits a UTF-16 text into nodes (tags, character data, comments, ...),
// never refuses a text and describes malformed markup as error nodes. It also reads the attributes
// of a start tag or processing instruction. Used by the parse, the reads and edits of CXmlDoc and
// the search for a declared encoding.

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

enum XmlNodeType : int {
    XmlNode_EndTag = 0,
    XmlNode_Element = 1,     // a start tag
    XmlNode_Text = 2,        // character data holding a non-whitespace character
    XmlNode_Whitespace = 4,  // character data of whitespace only
    XmlNode_CData = 8,
    XmlNode_ProcInstr = 16,  // the XML declaration included
    XmlNode_Comment = 32,
    XmlNode_DocType = 64,
    XmlNode_Error = -1,      // malformed markup
    XmlNode_End = -2,        // the end of the text
};

struct XmlNode {
    XmlNodeType nType = XmlNode_End;
    int nStart = 0;
    int nLength = 0;
    bool bEmptyElement = false;         // a start tag written with "/>"
    const char* szError = nullptr;      // malformed node: the name of its result element
    const char* szErrorType = nullptr;  // "unterminated_tag_syntax": what was open
};

// One attribute of a start tag, as positions in the scanned text.
struct XmlAttrib {
    int nNameStart = 0;
    int nNameEnd = 0;       // empty name for a lone '='
    int nEq = -1;           // the last '=' before the value; -1 for an attribute written without '='
    int nValueStart = 0;    // the value without its quotes
    int nValueEnd = 0;
    char16_t cQuote = 0;    // '"' or '\'' for a quoted value
    int nEnd = 0;           // after the closing quote or the attribute's last character

    bool HasValue() const { return nEq >= 0 && (cQuote != 0 || nValueEnd > nValueStart); }
    QStringView Name(QStringView text) const { return text.mid(nNameStart, nNameEnd - nNameStart); }
    QStringView Value(QStringView text) const {
        return text.mid(nValueStart, nValueEnd - nValueStart);
    }
};

inline bool XmlIsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
// First character of a start tag's name: A-Z, anything from 'a' on (all non-ASCII included), '_', ':'.
inline bool XmlIsNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || c >= u'a' || c == u'_' || c == u':';
}

class CXmlScanner {
public:
    // Scans text[pos, end of text); the text must outlive the scanner.
    explicit CXmlScanner(QStringView text, int pos = 0);

    // The node at the current position; moves past it.
    XmlNode NextNode();
    int Pos() const { return m_nPos; }
    void SetPos(int pos) { m_nPos = pos; }

    // After a start or end tag: its name (to the first whitespace, '/' or '>'); after a processing
    // instruction: its target.
    int TokenStart() const { return m_nTokenStart; }
    int TokenEnd() const { return m_nTokenEnd; }
    QStringView Token() const { return m_text.mid(m_nTokenStart, m_nTokenEnd - m_nTokenStart); }

    // Attributes of markup: from `pos` (after the tag name) up to `limit` (the tag's closing '>', or
    // the '/' of "/>", or the '?' of "?>"). The scan ends at the first '>', '/' or '?' outside a value.
    void BeginAttribs(int pos, int limit);
    bool NextToken(XmlAttrib& attrib);
    // The first attribute of that name, compared exactly or without regard to the case of A-Z.
    bool FindAttrib(QStringView name, XmlAttrib& attrib, bool ignoreCase = false);

    // The end of a tag name that starts at `pos`: the first whitespace, '/' or '>'.
    static int NameEnd(QStringView text, int pos, int limit);

private:
    // Returns the position of the '>' that ends a start tag begun before `pos` (or the '<' that ends a
    // malformed node, with stopAtLt), -1 when the text ends first. `unquotedEnd` receives the end of
    // the last unquoted value.
    int ScanTag(int pos, bool stopAtLt, int* unquotedEnd) const;
    int FindTerminator(int from, char16_t c1, char16_t c2) const;
    XmlNode Malformed(XmlNode node, int from, const char* error);
    XmlNode Unterminated(XmlNode node, const char* type);
    XmlNode ScanDocType(XmlNode node);

    QStringView m_text;
    const char16_t* m_p;
    int m_nLen;
    int m_nPos;
    int m_nTokenStart = 0;
    int m_nTokenEnd = 0;
    int m_nAttribPos = 0;
    int m_nAttribLimit = 0;
};

// The names of the elements open during a parse, with a lookup by name for end tags that do not
// close the innermost element.
class CXmlTagStack {
public:
    struct Entry {
        int iPos;        // element record
        int nStart;      // absolute start of the start tag
        int nBase;       // absolute start of the content
        int nNameStart;
        int nNameLen;
    };

    explicit CXmlTagStack(QStringView text) : m_text(text) { m_entries.reserve(7); }
    int Size() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    const Entry& At(int i) const { return m_entries[static_cast<size_t>(i)]; }
    const Entry& Top() const { return m_entries.back(); }
    void Push(const Entry& e);
    void Pop();
    // The index of the innermost open element with that name, -1 when none is open.
    int Find(int nameStart, int nameLen);

private:
    QStringView Name(const Entry& e) const { return m_text.mid(e.nNameStart, e.nNameLen); }
    void BuildIndex();

    QStringView m_text;
    std::vector<Entry> m_entries;
    // Built on the first end tag that does not match the innermost element, so that lone end tags
    // against a deep stack stay linear.
    bool m_bIndexed = false;
    QHash<QStringView, std::vector<int>> m_byName;
};

// Result flags of XmlAddResult.
enum : int {
    XmlResult_Count = 0x1,     // the number is "count"
    XmlResult_Type = 0x2,      // the text is "type"
    XmlResult_Number = 0x4,    // the number is "n"
    XmlResult_Encoding = 0x8,  // the text is "encoding"
    XmlResult_Length = 0x10,   // the number is "length"
    XmlResult_Update = 0x20,   // change the first element of that name instead of adding one
    XmlResult_Msg = 0x40,      // the text is "msg"
};

// Adds one empty element to a result text such as <read encoding="UTF-8" length="120"/>. The text
// becomes an attribute named by the flags ("tagname" by default), the number one named by the flags
// ("offset" by default, left out when -1), the second number "offset2" unless -1.
void XmlAddResult(QString& result, const char* name, QStringView text = {}, int flags = 0,
                  qint64 number = -1, qint64 number2 = -1);
