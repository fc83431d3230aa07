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

namespace {

int intAttrib(const CXmlDoc& doc, const char* name) {
    return fs::decimalValue(doc.GetAttrib(name));
}

// A page element below `node`; pages whose name cannot name a file are passed over.
void readPage(const CXmlDoc& doc, CBookNode* node) {
    auto page = fs::newPageRecord(doc.GetAttrib("name"));
    if (!page)
        return;
    page->m_strBookName = node->m_strName;
    page->m_bPaperType = intAttrib(doc, "PaperType") != 0 ? 1 : 0;
    page->m_bSeal = intAttrib(doc, "Seal") != 0 ? 1 : 0;
    page->m_nScanPaperType = intAttrib(doc, "ScanPaperType");
    page->m_nColorMode = intAttrib(doc, "ColorMode");
    page->m_nItemType = intAttrib(doc, "ItemType");
    page->m_nShenFenZhengType = intAttrib(doc, "ShenFenZhengType");
    page->m_nID = node->m_arrItems.GetSize();  // a loaded book numbers its pages 0, 1, 2...
    node->m_arrItems.push_back(std::move(page));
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

void nodeText(QString& out, const CBookNode* node, QStringView br) {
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
    for (const auto& page : node->m_arrItems)
        pageText(out, *page, br);
    for (const auto& child : node->m_arrChildren)
        nodeText(out, child.get(), br);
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

// Reads the children of the current element into `node`.
void readContents(CXmlDoc& doc, CBookNode* node, CBookTree& tree) {
    if (!doc.IntoElem())
        return;
    while (doc.FindElem()) {
        const int type = intAttrib(doc, "type");
        if (type == NodeType_Page) {
            readPage(doc, node);
        } else if (type != NodeType_None) {
            const QString name = doc.GetAttrib("name");
            // Names that would lead a path elsewhere are passed over with their contents.
            if (fs::CheckNodeNameForPath(name, node) != fs::NodeNameError::None)
                continue;
            CBookNode* child = tree.NewNode(name, type, node, doc.GetAttrib("createTime"));
            readContents(doc, child, tree);
        }
    }
    doc.OutOfElem();
}

}  // namespace

bool CBookTree::LoadTree(const QString& path) {
    CXmlDoc doc;
    if (!fs::loadAtRoot(doc, path).read)
        return false;
    readTreeFrom(doc, path);
    return true;
}

void CBookTree::readTreeFrom(CXmlDoc& doc, const QString& path) {
    m_strTreeFile = path;
    doc.ResetPos();  // a document without a root element has no Node to find
    while (doc.FindElem("Node")) {
        if (intAttrib(doc, "type") != NodeType_Root)
            continue;
        const QString name = doc.GetAttrib("name");
        if (fs::CheckNodeNameForPath(name, nullptr) != fs::NodeNameError::None)
            continue;
        CBookNode* root = NewNode(name, NodeType_Root, nullptr, doc.GetAttrib("createTime"));
        if (root)  // null: a tree is in memory already and stays
            readContents(doc, root, *this);
        break;
    }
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

QString CBookTree::treeText(QStringView lineBreak) const {
    QString out;
    nodeText(out, m_pRoot.get(), lineBreak);
    return out;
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
