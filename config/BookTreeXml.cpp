// CBookTree: the tree's Node elements in Config.xml.
//
// Below the root element (whatever its tag) the first top-level Node of type 0 is the library
// root. A node element holds one Node per page (type 3), in page order, then its sub-nodes.
// Saving removes every Node child of the root element and appends the tree as its last child;
// everything else in the file keeps its bytes.

#include "config/BookTree.h"
#include "config/NodeName.h"
#include "config/SettingValues.h"
#include "config/XmlDoc.h"
#include "config/XmlDocFile.h"
#include "config/XmlText.h"
#include "platform/Paths.h"

#include <QDir>
#include <QStringList>

#include <array>

namespace {

int intAttrib(const CXmlDoc& doc, const char* name) {
    return fs::decimalValue(doc.GetAttrib(name));
}

// The attributes of a Node element, read in one pass over its start tag.
enum NodeAttrib { Attr_Type, Attr_Name, Attr_CreateTime, Attr_Seal, Attr_PaperType, Attr_ScanPaperType,
                  Attr_ColorMode, Attr_ItemType, Attr_ShenFenZhengType, Attr_Count };

struct NodeAttribs {
    std::array<QString, Attr_Count> values;

    explicit NodeAttribs(const CXmlDoc& doc) {
        static constexpr std::array<QStringView, Attr_Count> names = {
            u"type", u"name", u"createTime", u"Seal", u"PaperType", u"ScanPaperType", u"ColorMode", u"ItemType",
            u"ShenFenZhengType"};
        doc.GetAttribs(names, values);
    }
    const QString& text(NodeAttrib a) const { return values[a]; }
    int number(NodeAttrib a) const { return fs::decimalValue(values[a]); }
};

// A page element below `node`; false for a page whose name cannot name a page file of the book
// (it is passed over).
bool readPage(const NodeAttribs& a, CBookNode* node) {
    auto page = fs::newPageRecord(a.text(Attr_Name));
    if (!page)
        return false;
    page->m_strBookName = node->m_strName;
    page->m_bPaperType = a.number(Attr_PaperType) != 0 ? 1 : 0;
    page->m_bSeal = a.number(Attr_Seal) != 0 ? 1 : 0;
    page->m_nScanPaperType = a.number(Attr_ScanPaperType);
    page->m_nColorMode = a.number(Attr_ColorMode);
    page->m_nItemType = a.number(Attr_ItemType);
    page->m_nShenFenZhengType = a.number(Attr_ShenFenZhengType);
    page->m_nID = node->m_arrItems.GetSize();  // a loaded book numbers its pages 0, 1, 2...
    node->m_arrItems.push_back(std::move(page));
    return true;
}

void writePage(CXmlDoc& doc, const CPageItem& page) {
    doc.AddElem("Node");
    doc.SetAttrib("name", page.m_strFileName);
    doc.SetAttrib("type", NodeType_Page);
    doc.SetAttrib("Seal", page.m_bSeal);
    doc.SetAttrib("PaperType", page.m_bPaperType);
    doc.SetAttrib("ScanPaperType", page.m_nScanPaperType);
    doc.SetAttrib("ColorMode", page.m_nColorMode);
    doc.SetAttrib("ItemType", page.m_nItemType);
    doc.SetAttrib("ShenFenZhengType", page.m_nShenFenZhengType);
}

void writeNode(CXmlDoc& doc, const CBookNode* node) {
    if (!node || node->m_nType == NodeType_None || node->m_nType == NodeType_Page)
        return;
    doc.AddElem("Node");
    doc.SetAttrib("name", node->m_strName);
    doc.SetAttrib("type", node->m_nType);
    doc.SetAttrib("createTime", node->m_strCreateTime);
    if (node->m_arrItems.empty() && node->m_arrChildren.empty())
        return;
    doc.IntoElem();
    for (const auto& page : node->m_arrItems)
        writePage(doc, *page);
    for (const auto& child : node->m_arrChildren)
        writeNode(doc, child.get());
    doc.OutOfElem();
}

// The same elements as text, as CXmlDoc writes them: each on a line of its own ending with br,
// attributes in double quotes.
void appendAttrib(QString& out, QLatin1String name, const QString& value) {
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    out += fs::xmlEscape(value, true, false);
    out += QLatin1Char('"');
}

void appendAttrib(QString& out, QLatin1String name, int value) {
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    out += QString::number(value);
    out += QLatin1Char('"');
}

void pageText(QString& out, const CPageItem& page, QStringView br) {
    out += QLatin1String("<Node");
    appendAttrib(out, QLatin1String("name"), page.m_strFileName);
    appendAttrib(out, QLatin1String("type"), NodeType_Page);
    appendAttrib(out, QLatin1String("Seal"), page.m_bSeal);
    appendAttrib(out, QLatin1String("PaperType"), page.m_bPaperType);
    appendAttrib(out, QLatin1String("ScanPaperType"), page.m_nScanPaperType);
    appendAttrib(out, QLatin1String("ColorMode"), page.m_nColorMode);
    appendAttrib(out, QLatin1String("ItemType"), page.m_nItemType);
    appendAttrib(out, QLatin1String("ShenFenZhengType"), page.m_nShenFenZhengType);
    out += QLatin1String("/>");
    out += br;
}

CTreeTextCache::PageKey keyOf(const CPageItem& page) {
    return {page.m_strFileName, page.m_bSeal,      page.m_bPaperType,       page.m_nScanPaperType,
            page.m_nColorMode,  page.m_nItemType, page.m_nShenFenZhengType};
}

bool samePages(const std::vector<CTreeTextCache::PageKey>& keys, const CPtrArray_ex<CPageItem>& pages) {
    if (keys.size() != pages.size())
        return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CTreeTextCache::PageKey& k = keys[i];
        const CPageItem& p = *pages[i];
        if (k.seal != p.m_bSeal || k.paperType != p.m_bPaperType || k.scanPaperType != p.m_nScanPaperType ||
            k.colorMode != p.m_nColorMode || k.itemType != p.m_nItemType ||
            k.shenFenZhengType != p.m_nShenFenZhengType || k.fileName != p.m_strFileName)
            return false;
    }
    return true;
}

// The page elements of a node, from the cache while its pages are as they were.
const QString& pagesText(const CBookNode* node, QStringView br, CTreeTextCache& cache) {
    CTreeTextCache::Pages& entry = cache.m_nodes[node];
    entry.pass = cache.m_nPass;
    if (!samePages(entry.keys, node->m_arrItems)) {
        entry.keys.clear();
        entry.keys.reserve(node->m_arrItems.size());
        entry.text.clear();
        for (const auto& page : node->m_arrItems) {
            entry.keys.push_back(keyOf(*page));
            pageText(entry.text, *page, br);
        }
    }
    return entry.text;
}

void nodeText(QString& out, const CBookNode* node, QStringView br, CTreeTextCache& cache) {
    if (!node || node->m_nType == NodeType_None || node->m_nType == NodeType_Page)
        return;
    out += QLatin1String("<Node");
    appendAttrib(out, QLatin1String("name"), node->m_strName);
    appendAttrib(out, QLatin1String("type"), node->m_nType);
    appendAttrib(out, QLatin1String("createTime"), node->m_strCreateTime);
    if (node->m_arrItems.empty() && node->m_arrChildren.empty()) {
        out += QLatin1String("/>");
        out += br;
        return;
    }
    out += QLatin1Char('>');
    out += br;
    if (!node->m_arrItems.empty())
        out += pagesText(node, br, cache);
    for (const auto& child : node->m_arrChildren)
        nodeText(out, child.get(), br, cache);
    out += QLatin1String("</Node>");
    out += br;
}

// Loads the file and enters its root element; false when the file cannot be read whole.
bool enterRoot(CXmlDoc& doc, const QString& path) {
    const fs::RootOpen open = fs::loadAtRoot(doc, path);
    return open.read && open.entered;
}

void removeNodeElements(CXmlDoc& doc) {
    while (doc.FindElem("Node"))
        doc.RemoveElem();
}

// What a read passed over, for the user.
struct ReadNotes {
    QStringList pagesLeftOut;  // "book: name"
};

// Reads the children of the current element into `node`, which lies `depth` levels below the
// root node. False when a node would lie deeper than the tree allows: the file is refused then.
bool readContents(CXmlDoc& doc, CBookNode* node, int depth, CBookTree& tree, ReadNotes& notes) {
    if (!doc.IntoElem())
        return true;
    while (doc.FindElem()) {
        const NodeAttribs a(doc);
        const int type = a.number(Attr_Type);
        if (type == NodeType_Page) {
            if (!readPage(a, node))
                notes.pagesLeftOut << node->m_strName + QStringLiteral(": ") + a.text(Attr_Name);
        } else if (type != NodeType_None) {
            const QString& name = a.text(Attr_Name);
            // Names that would lead a path elsewhere are passed over with their contents.
            if (fs::CheckNodeNameForPath(name, node) != fs::NodeNameError::None)
                continue;
            if (depth + 1 > CBookTree::kMaxNodeDepth)
                return false;
            CBookNode* child = tree.NewNode(name, type, node, a.text(Attr_CreateTime));
            if (!readContents(doc, child, depth + 1, tree, notes))
                return false;
        }
    }
    doc.OutOfElem();
    return true;
}

}  // namespace

bool CBookTree::LoadTree(const QString& path) {
    CXmlDoc doc;
    if (!fs::loadAtRoot(doc, path).read)
        return false;
    return readTreeFrom(doc, path);
}

bool CBookTree::readTreeFrom(CXmlDoc& doc, const QString& path) {
    doc.ResetPos();  // a document without a root element has no Node to find
    while (doc.FindElem("Node")) {
        if (intAttrib(doc, "type") != NodeType_Root)
            continue;
        const QString name = doc.GetAttrib("name");
        if (fs::CheckNodeNameForPath(name, nullptr) != fs::NodeNameError::None)
            continue;
        CBookNode* root = NewNode(name, NodeType_Root, nullptr, doc.GetAttrib("createTime"));
        if (!root)  // a tree is in memory already and stays
            break;
        ReadNotes notes;
        if (!readContents(doc, root, 0, *this, notes)) {
            m_pRoot.reset();
            return false;
        }
        // The next save writes the tree without them: the user hears of it now.
        if (!notes.pagesLeftOut.isEmpty()) {
            constexpr int kNamed = 20;
            QStringList named = notes.pagesLeftOut.mid(0, kNamed);
            if (notes.pagesLeftOut.size() > kNamed)
                named << QStringLiteral("and %1 more").arg(notes.pagesLeftOut.size() - kNamed);
            tell(QStringLiteral("%1 lists pages whose names cannot be page files of their book; they "
                                "were left out:\n%2")
                     .arg(QDir::toNativeSeparators(path), named.join(QLatin1Char('\n'))));
        }
        break;
    }
    m_strTreeFile = path;
    return true;
}

bool CBookTree::SaveTree() {
    if (!m_pRoot)
        return false;
    CXmlDoc doc;
    if (!enterRoot(doc, m_strTreeFile))
        return false;
    writeTreeTo(doc);
    return fs::saveDocAtomically(doc, m_strTreeFile);
}

void CBookTree::writeTreeTo(CXmlDoc& doc) const {
    doc.ResetPos();
    removeNodeElements(doc);
    doc.ResetPos();  // no current element: the tree goes after the root element's last child
    writeNode(doc, m_pRoot.get());
}

void CBookTree::appendTreeText(QString& out, QStringView lineBreak, CTreeTextCache& cache) const {
    if (cache.m_strLineBreak != lineBreak) {
        cache.m_nodes.clear();
        cache.m_strLineBreak = lineBreak.toString();
    }
    ++cache.m_nPass;
    const qsizetype start = out.size();
    out.reserve(start + cache.m_nLastSize + 4096);
    nodeText(out, m_pRoot.get(), lineBreak, cache);
    cache.m_nLastSize = out.size() - start;
    // Nodes that were not met are gone (or no longer in the tree).
    std::erase_if(cache.m_nodes, [&cache](const auto& entry) { return entry.second.pass != cache.m_nPass; });
}

void CBookTree::removeTreeFrom(CXmlDoc& doc) {
    doc.ResetPos();
    removeNodeElements(doc);
}

bool CBookTree::ClearTreeInFile() {
    if (!m_pRoot)
        return false;
    CXmlDoc doc;
    if (!enterRoot(doc, m_strTreeFile))
        return false;
    removeNodeElements(doc);
    return fs::saveDocAtomically(doc, m_strTreeFile);
}
