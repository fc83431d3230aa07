#pragma once
// CXmlDoc: the program's XML document. Config.xml and the language files are read and written
// through it.
//
// The document is one UTF-16 text, exactly as it will be written, with an index of its elements
// and a current position of three elements: the parent (whose children are walked), the main
// element (the current one) and the child (the current element among the main element's children).
// Every edit changes the text in place and moves the indexed positions; nothing is parsed again, and
// every unit an edit does not touch (declaration, comments, line ends, the order and quoting of
// other attributes) stays as it was.
//
// Reading, the way every reader does it:
//     CXmlDoc doc;
//     if (!doc.Load(path)) ...;          // false: missing file, or text not well-formed
//     doc.ResetPos();
//     doc.FindElem();                    // the root element, whatever its tag
//     doc.IntoElem();
//     while (doc.FindElem()) {           // or FindElem("Node")
//         const QString tag = doc.GetTagName();
//         const QString value = doc.GetData();       // text of an element without children
//         const QString type = doc.GetAttrib("type");
//         // IntoElem() ... OutOfElem() around nested groups
//     }
// Writing: build with SetDoc + AddElem + SetData/SetAttrib, or load, rewrite what the walk finds,
// RemoveElem what goes, and Save. AddElem writes each new element on a line of its own, without
// indentation, with "\r\n" line ends.
//
// Malformed text is never refused: Load and SetDoc return false but the elements they recognised can
// be walked and edited. Load keeps the file's encoding (byte-order mark, or the declared encoding)
// and Save writes it back in the same. A document is used by one thread.

#include "config/XmlFile.h"
#include "config/XmlGapText.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <span>

class CXmlDoc;
class CXmlPosArray;

namespace fs {
// Checks the index against the text (positions, nesting, links, tags); the empty text when they
// agree, else what is wrong. With `outline`, also gives the element tree as the index holds it, as
// name{children} or name/ (empty) or name! (unended), siblings separated by ','. For tests and the
// fuzzer.
QString xmlIndexProblem(const CXmlDoc& doc, QString* outline = nullptr);
}  // namespace fs

// Write flags of AddElem, SetData and SetAttrib. The program passes 0.
enum : int {
    XmlWrite_CData = 0x1,          // AddElem, SetData: the data as a CDATA section, not escaped text
    XmlWrite_NoLineBreak = 0x2,    // AddElem: no line breaks around the element, no whitespace skipped
    XmlWrite_SpaceSlash = 0x4,     // AddElem without data: <name /> instead of <name/>
    XmlWrite_KeepRefs = 0x8,       // complete references in the data ("&name;", "&#n;") kept as they are
    XmlWrite_StartTagOnly = 0x10,  // AddElem: <name> without end tag (unended); refused with data
    XmlWrite_AsChild = 0x4000,     // AddElem: among the main element's children, after the child
};

// A name or text argument: a UTF-16 string up to its first NUL character. Made implicitly from a
// QString, a UTF-16 or wide string, or a UTF-8 literal ("Node"); nullptr is the null argument, which
// every operation treats like the empty text.
class XmlStr {
public:
    XmlStr() = default;
    XmlStr(std::nullptr_t) {}
    XmlStr(const QString& s);
    XmlStr(QStringView s);
    XmlStr(const char16_t* s);
    XmlStr(const QChar* s);
    XmlStr(const wchar_t* s);
    XmlStr(const char* utf8);

    bool IsNull() const { return m_bNull; }
    bool IsEmpty() const { return m_str.isEmpty(); }
    const QString& Str() const { return m_str; }
    QStringView View() const { return m_str; }

private:
    QString m_str;
    bool m_bNull = true;
};

class CXmlDoc {
public:
    CXmlDoc();
    ~CXmlDoc();
    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    // Documents and files. Each rebuilds the index and sets all three positions to 0; the result is
    // the well-formed verdict: one top-level element, no unended or lone tags, no malformed markup.
    bool SetDoc(XmlStr text);
    // Reads a file whole (UTF-8, UTF-16 either byte order, a declared encoding, else GB18030). A file
    // that cannot be read leaves the document empty. False also for a text not well-formed.
    bool Load(XmlStr path);
    // Writes the text in the encoding it was loaded in (the byte-order mark again, else the encoding
    // the text declares, else UTF-8). The document does not change. False when the file cannot be
    // written completely. Characters the encoding cannot hold are written as '?'.
    bool Save(XmlStr path);
    bool IsWellFormed() const;

    // The whole text, exactly as Save writes it (before encoding).
    const QString& GetDoc() const { return m_strDoc.Text(); }
    // What the last SetDoc, Load or Save met, as empty elements: <read encoding="UTF-8" length="9"/>,
    // <lone_end_tag tagname="b" offset="3"/>, <file_error msg="..." n="2"/> and so on.
    const QString& GetResult() const { return m_strResult; }
    // The encoding flags (XmlFile_*) that Load set and Save follows.
    unsigned GetDocFlags() const { return m_nFlags; }

    // The walk.
    // Main and child become 0; the next FindElem starts at the current parent's first child.
    void ResetPos();
    // Moves to the next sibling element (from the parent's first child when there is no main
    // element) whose tag name is `name` (exact, with case); any element for a null or empty name.
    // "Node[2]" and path forms are accepted but only their first name is compared. On failure the
    // position does not change.
    bool FindElem(XmlStr name = nullptr);
    // The main element becomes the parent; the next FindElem walks its children. False without a
    // main element.
    bool IntoElem();
    // Back out: the parent becomes the main element again. False at the document level.
    bool OutOfElem();

    // Reads of the main element; the empty text without one.
    QString GetTagName() const;
    // The element's text with references decoded; empty for an element with child elements.
    QString GetData() const;
    // An attribute's value with references decoded; empty when missing.
    QString GetAttrib(XmlStr name) const;
    // Several attributes in one pass over the start tag: values[i] becomes the value of names[i]
    // as GetAttrib gives it (empty when missing). Returns how many were found.
    int GetAttribs(std::span<const QStringView> names, std::span<QString> values) const;

    // Edits of the main element. False (and nothing changed) without a main element.
    // Replaces the content; false for an element with child elements. <a/> becomes <a>text</a>.
    bool SetData(XmlStr text, int flags = 0);
    // Sets an attribute: an existing one keeps its place (its value is rewritten in double quotes),
    // a new one follows the last attribute. False for a name that could not be read back.
    bool SetAttrib(XmlStr name, XmlStr value, int flags);
    bool SetAttrib(XmlStr name, XmlStr value) { return SetAttrib(name, value, 0); }
    bool SetAttrib(XmlStr name, int value);  // written with "%d"
    // Adds an element after the main element (after the parent's last child without one) and makes
    // it the main element. False for a name that could not be read back as one tag name.
    bool AddElem(XmlStr name, XmlStr data = nullptr, int flags = 0);
    // Removes the main element with its content and the line end after it; the main element becomes
    // the previous sibling, so FindElem goes on with the element that followed the removed one.
    bool RemoveElem();

private:
    friend QString fs::xmlIndexProblem(const CXmlDoc& doc, QString* outline);

    bool Parse();
    void ParseElems();
    void ResetIndex(int reserve);
    int NewPos();
    void LinkLastChild(int iPos, int iParent);
    void LinkAfter(int iPos, int iPrev);
    void Unlink(int iPos);
    int Start(int iPos) const;
    int ContentBase(int iPos) const;
    QStringView ScanName(int iPos) const;
    int AttribLimit(int iPos) const;
    void Adjust(int iPos, int delta);
    bool Splice(int pos, int removed, QStringView inserted);
    bool CompleteEmpty(int iPos, QStringView afterStartTag, int& startTagLen);
    // Gives an element without content (unended, or an empty-element tag) the content and its end
    // tag, and sets its flags and lengths; the caller adjusts the positions after it.
    bool CompleteWith(int iPos, const QString& content);

    mutable fs::XmlGapText m_strDoc;  // mutable: reading the whole text closes the edit gap
    QString m_strResult;
    int m_nParent = 0;
    int m_nMain = 0;
    int m_nChild = 0;
    int m_nPosUsed = 0;
    unsigned m_nFlags = 0;
    std::unique_ptr<CXmlPosArray> m_pPosArray;
};
