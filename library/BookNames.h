#pragma once
// The names the tree panel and the create wizard propose for new categories, books and child
// nodes. A proposal is always a name the node check accepts and whose folder is not there yet,
// so taking it as it stands creates the node.

#include <QString>

class CBookNode;
class CLanguageTexts;

namespace fs {

// The base names: the language's default category and book names, "Default Category" and
// "Default Book" when a text is empty or cannot name a folder.
QString DefaultCategoryBase(const CLanguageTexts& texts);
QString DefaultBookBase(const CLanguageTexts& texts);

// True when `name` can be a new child of `parent` (null: a child of a root not made yet): the
// name check accepts it and nothing of that name lies in the parent's folder under rootDir.
bool IsFreeChildName(const QString& name, const CBookNode* parent, const QString& rootDir);

// The category name proposed under the root: the base when there is no category yet, else the
// first free of base + "1", base + "2", ...
QString DefaultCategoryName(const CLanguageTexts& texts, const CBookNode* root,
                            const QString& rootDir);
// The book name proposed among node's children: the first free of base, base + "2",
// base + "3", ... (the base alone for no node or one without children).
QString DefaultBookName(const CLanguageTexts& texts, const CBookNode* node,
                        const QString& rootDir);
// The name of a new child of `selected`: the default book name, or the new-folder text under a
// book, followed by nothing, "1", "2", ... until it is free. Empty without a node.
QString NewChildName(const CLanguageTexts& texts, const CBookNode* selected,
                     const QString& rootDir);

}  // namespace fs
