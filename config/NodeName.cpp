/*
 * Decides whether a text can serve as the folder name of a node and turns each refusal into a
 * sentence for the user. The rules run in a fixed order and the first one broken is the answer, so
 * a name with several faults reports one. CheckNodeName puts the sibling comparison on top of the
 * path rules, while NodeNameOrDefault applies the path rules alone, with no parent.
 */
#include "config/NodeName.h"

#include "config/BookNode.h"

namespace fs {

namespace {

// An empty string never enters the loop and so counts as blank.
bool isBlank(const QString& s) {
    for (const QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

bool isBadCharacter(QChar c) {
    if (c.category() == QChar::Other_Control)  // NUL, C0 and C1 controls, DEL
        return true;
    switch (c.unicode()) {
    case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        return true;
    default:
        return false;
    }
}

}  // namespace

NodeNameError CheckNodeNameForPath(const QString& name, const CBookNode* parent) {
    if (isBlank(name))
        return NodeNameError::Empty;
    // Exact matches only: "..." passes here and is caught below as a trailing dot.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return NodeNameError::DotName;
    for (const QChar c : name)
        if (isBadCharacter(c))
            return NodeNameError::BadCharacter;
    // Windows drops trailing dots and spaces, so "Book." and "Book" would name one folder there. A
    // leading space is accepted.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return NodeNameError::TrailingDotOrSpace;
    if (parent && parent->m_nType == NodeType_Book) {
        for (const char* reserved : {"Source", "Processed", "KVThumbnail"})
            if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
                return NodeNameError::Reserved;
    }
    return NodeNameError::None;
}

NodeNameError CheckNodeName(const QString& name, const CBookNode* parent, const CBookNode* self) {
    const NodeNameError e = CheckNodeNameForPath(name, parent);
    if (e != NodeNameError::None)
        return e;
    if (parent) {
        // Siblings are compared by identity with self, so a node can be renamed from "book" to
        // "Book" without clashing with itself.
        for (const auto& sibling : parent->m_arrChildren)
            if (sibling.get() != self &&
                sibling->m_strName.compare(name, Qt::CaseInsensitive) == 0)
                return NodeNameError::Duplicate;
    }
    return NodeNameError::None;
}

QString NodeNameErrorText(NodeNameError error) {
    switch (error) {
    case NodeNameError::None:
        return {};
    case NodeNameError::Empty:
        return QStringLiteral("The name is empty.");
    case NodeNameError::DotName:
        return QStringLiteral("\".\" and \"..\" cannot be used as names.");
    case NodeNameError::BadCharacter:
        return QStringLiteral("A name cannot contain control characters or any of / \\ < > : \" | ? *");
    case NodeNameError::TrailingDotOrSpace:
        return QStringLiteral("A name cannot end with a dot or a space.");
    case NodeNameError::Duplicate:
        return QStringLiteral("An item of this name exists already here.");
    case NodeNameError::Reserved:
        return QStringLiteral("\"Source\", \"Processed\" and \"KVThumbnail\" are the book's own folders.");
    }
    return {};
}

// With a null parent the reserved names are not tested: "Source" comes back unchanged. The
// fallback is returned without any check.
QString NodeNameOrDefault(const QString& name, const QString& fallback) {
    return CheckNodeNameForPath(name, nullptr) == NodeNameError::None ? name : fallback;
}

}  // namespace fs
