#pragma once
// The records of the library tree: nodes (root, categories, books) and the pages of a book.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Type of a tree node and the "type" attribute of a Node element in Config.xml.
enum NodeType {
    NodeType_None = -1,     // unset: neither saved nor loaded
    NodeType_Root = 0,
    NodeType_Category = 1,
    NodeType_Book = 2,
    NodeType_Page = 3,      // only the "type" of a page element in the file
};

// An owning array of records with two tags that travel with it.
template <class T>
class CPtrArray_ex : public std::vector<std::unique_ptr<T>> {
public:
    int GetSize() const { return static_cast<int>(this->size()); }
    T* GetAt(int i) const {
        return i >= 0 && i < GetSize() ? (*this)[static_cast<std::size_t>(i)].get() : nullptr;
    }

    QString m_strTag;
    int m_nTag = -1;
};

// One page of a book, shown as one row of the page list.
class CPageItem {
public:
    CPageItem() = default;
    CPageItem(const CPageItem&) = delete;
    CPageItem& operator=(const CPageItem&) = delete;

    int m_nID = 0;                 // unique within the book's page array; not persisted
    QString m_strName;             // file name without extension
    std::uint8_t m_bSelected = 0;  // current row of the page list
    std::uint8_t m_bChecked = 0;   // the row's check box
    std::uint8_t m_bDeleteHover = 0;
    std::uint8_t m_bDeleteDown = 0;
    QString m_strFileName;         // bare file name with extension, in the book's Source folder
    QString m_strBookName;         // name of the book the page was added to; memory only
    std::uint8_t m_bPaperType = 1; // 1: two-page spread, 0: single page
    std::uint8_t m_bSeal = 0;
    std::uint8_t m_bAuxFlag = 0;   // carried along by adds and moves, never persisted
    int m_nScanPaperType = 0;      // PaperType
    int m_nColorMode = 0;          // ImgColorMode
    int m_nItemType = 0;
    int m_nShenFenZhengType = 0;
    // The processed pages hold saved edits (rotation, crop, pen, fill, adjustments, watermark)
    // that making them anew from the copies beside the source would lose. "Edited" in
    // Config.xml, written only when set.
    std::uint8_t m_bEdited = 0;
};

// A node of the library tree. Destroying a node destroys its sub-nodes and pages.
class CBookNode {
public:
    CBookNode() = default;
    // Does not link itself into the parent.
    CBookNode(QString name, int type, CBookNode* parent, QString createTime)
        : m_pParent(parent), m_nType(type), m_strName(std::move(name)),
          m_strCreateTime(std::move(createTime)) {}
    CBookNode(const CBookNode&) = delete;
    CBookNode& operator=(const CBookNode&) = delete;

    CBookNode* m_pParent = nullptr;         // not owned; null for the root
    CPtrArray_ex<CBookNode> m_arrChildren;  // sub-nodes, in display and file order
    CPtrArray_ex<CPageItem> m_arrItems;     // pages of a book, in page order
    int m_nType = NodeType_None;
    QString m_strName;                      // display name and folder name
    int m_nCurIndex = 0;                    // page list scroll position in pixels; memory only
    std::uint8_t m_bExportChecked = 0;      // check state in the export dialog's tree
    QString m_strCreateTime;                // creation key, carried unchanged
};
