/*
 * Builds name proposals by trying a base name and then numbered ones until IsFreeChildName accepts
 * one, which asks both the node name check and the disk. The proposals differ in their base, in
 * whether it may stand alone and in the first number.
 */
#include "library/BookNames.h"

#include "config/BookTree.h"
#include "config/LanguageTexts.h"
#include "config/NodeName.h"

#include <QFile>

#include <sys/stat.h>

namespace fs {

namespace {

bool entryExists(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The first free name of `base` followed by the numbers from `first` on ("" for 0 when
// baseFirst is set).
QString firstFree(const QString& base, bool baseFirst, int first, const CBookNode* parent,
                  const QString& rootDir) {
    if (baseFirst && IsFreeChildName(base, parent, rootDir))
        return base;
    // There is no upper bound: the base must be one the name check accepts with some number after
    // it.
    for (int i = first;; ++i) {
        const QString name = base + QString::number(i);
        if (IsFreeChildName(name, parent, rootDir))
            return name;
    }
}

}  // namespace

QString DefaultCategoryBase(const CLanguageTexts& texts) {
    return NodeNameOrDefault(texts.m_strWizard_DefaultCategoryName,
                             QStringLiteral("Default Category"));
}

QString DefaultBookBase(const CLanguageTexts& texts) {
    return NodeNameOrDefault(texts.m_strWizard_DefaultBookName, QStringLiteral("Default Book"));
}

bool IsFreeChildName(const QString& name, const CBookNode* parent, const QString& rootDir) {
    if (CheckNodeName(name, parent) != NodeNameError::None)
        return false;
    // Without a parent or a root folder there is no path to look at, so the name check alone
    // decides.
    if (!parent || rootDir.isEmpty())
        return true;
    return !entryExists(CBookTree::GetNodePath(parent, rootDir) + name);
}

QString DefaultCategoryName(const CLanguageTexts& texts, const CBookNode* root,
                            const QString& rootDir) {
    int categories = 0;
    if (root)
        for (const auto& child : root->m_arrChildren)
            categories += child->m_nType == NodeType_Category ? 1 : 0;
    // One category already there makes base + "1" the first try; children of other types are not
    // counted.
    return firstFree(DefaultCategoryBase(texts), categories == 0, 1, root, rootDir);
}

QString DefaultBookName(const CLanguageTexts& texts, const CBookNode* node,
                        const QString& rootDir) {
    return firstFree(DefaultBookBase(texts), true, 2, node, rootDir);
}

QString NewChildName(const CLanguageTexts& texts, const CBookNode* selected,
                     const QString& rootDir) {
    if (!selected)
        return {};
    const QString base =
        selected->m_nType == NodeType_Book
            ? NodeNameOrDefault(texts.m_strWizard_AddNewFolder, QStringLiteral("New Folder"))
            : DefaultBookBase(texts);
    return firstFree(base, true, 1, selected, rootDir);
}

}  // namespace fs
