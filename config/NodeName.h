#pragma once
// The one check of a category or book name before it names a folder: the wizards, renaming, a
// new child node, the folder import, names read from Config.xml and the root's language text all
// go through it.

#include <QString>

class CBookNode;

namespace fs {

enum class NodeNameError {
    None,
    Empty,                // empty or only white space
    DotName,              // "." or ".."
    BadCharacter,         // '/', '\', NUL, a control character or one of <>:"|?*
    TrailingDotOrSpace,
    Duplicate,            // a sibling has the name already (compared without case)
    Reserved,             // "Source", "Processed" or "KVThumbnail" under a book (any case)
};

// Checks `name` for a node under `parent` (null for the root node). `self` is the node being
// renamed, whose own name is no duplicate; null for a new node.
NodeNameError CheckNodeName(const QString& name, const CBookNode* parent,
                            const CBookNode* self = nullptr);

// The part of the check that keeps paths inside the library: everything but duplicates.
NodeNameError CheckNodeNameForPath(const QString& name, const CBookNode* parent);

// Why a name was refused, for the user.
QString NodeNameErrorText(NodeNameError error);

// A default name taken from a language text: `name` when it can name a folder, else `fallback`.
QString NodeNameOrDefault(const QString& name, const QString& fallback);

}  // namespace fs
