// libFuzzer target over the library tree's reader of Config.xml (CBookTree reading the Node
// elements of a document), followed by the two ways a save writes the tree.
//
// Input: the text of a Config.xml (UTF-8). The reader either refuses the file whole (no tree, the
// file not taken as the tree's) or gives a tree whose nodes lie no deeper than a tree may and
// whose names all name folders and page files of the library. That tree, written as the document
// writes it and as the text the saves write, must read back as the same tree.
//
// The same function runs in the unit tests over the kept inputs (XmlFuzzTest.cpp). By hand, from
// a build configured with CC=clang CXX=clang++ -DFOLIOSCRIBE_FUZZ=ON:
//   build/fuzz/tests/tree_fuzz -max_total_time=3600 -timeout=10 -jobs=4
//       build/fuzz/tree-corpus tests/config/fuzz/tree-corpus   (one command line)
// and copy what it finds into tests/config/fuzz/tree-regressions/.

#include "config/BookTree.h"
#include "config/NodeName.h"
#include "config/XmlDoc.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void failTree(const char* what, const QString& detail) {
    std::fprintf(stderr, "tree fuzz: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

class FuzzTree : public CBookTree {
public:
    FuzzTree() {
        SetNotifier([](const QString&) {});
    }
    using CBookTree::appendTreeText;
    using CBookTree::readTreeFrom;
    using CBookTree::writeTreeTo;
};

// The document at its root element, as Config.xml is opened.
void enterRoot(CXmlDoc& doc, const QString& text) {
    doc.SetDoc(text);
    doc.ResetPos();
    if (doc.FindElem())
        doc.IntoElem();
}

// Every node depth first, one line each, with its pages; the depth and names are checked on the way
// (without recursion, so that a tree too deep is told rather than overflowing the stack).
QString outline(const CBookNode* root) {
    QString out;
    std::vector<std::pair<const CBookNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > CBookTree::kMaxNodeDepth || CBookTree::NodeDepth(node) != depth)
            failTree("a node lies too deep", node->m_strName);
        if (fs::CheckNodeNameForPath(node->m_strName, node->m_pParent) != fs::NodeNameError::None)
            failTree("a node's name cannot name its folder", node->m_strName);
        out += QStringLiteral("%1%2 %3 %4\n")
                   .arg(QString(depth, QLatin1Char(' ')), node->m_strName)
                   .arg(node->m_nType)
                   .arg(node->m_strCreateTime);
        for (const auto& page : node->m_arrItems) {
            const auto record = fs::newPageRecord(page->m_strFileName);
            if (!record || record->m_strFileName != page->m_strFileName)
                failTree("a page's name cannot name its file", page->m_strFileName);
            out += QStringLiteral("%1- %2 %3 %4 %5 %6 %7 %8\n")
                       .arg(QString(depth, QLatin1Char(' ')), page->m_strFileName)
                       .arg(page->m_bSeal)
                       .arg(page->m_bPaperType)
                       .arg(page->m_nScanPaperType)
                       .arg(page->m_nColorMode)
                       .arg(page->m_nItemType)
                       .arg(page->m_nShenFenZhengType);
        }
        for (auto it = node->m_arrChildren.rbegin(); it != node->m_arrChildren.rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
    return out;
}

QString readBack(const QString& text, const char* how) {
    CXmlDoc doc;
    enterRoot(doc, text);
    FuzzTree tree;
    if (!tree.readTreeFrom(doc, QStringLiteral("back")) || !tree.GetRoot())
        failTree(how, QStringLiteral("the written tree does not read back\n") + text);
    return outline(tree.GetRoot());
}

}  // namespace

namespace fs::test {

int fuzzTreeReader(const uint8_t* data, size_t size) {
    CXmlDoc doc;
    enterRoot(doc, QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    FuzzTree tree;
    if (!tree.readTreeFrom(doc, QStringLiteral("input"))) {
        if (tree.GetRoot() || !tree.GetTreeFile().isEmpty())
            failTree("a refused file left a tree", QString());
        return 0;
    }
    if (!tree.GetRoot())
        return 0;
    const QString read = outline(tree.GetRoot());

    const QString empty = QStringLiteral("<Setting>\r\n</Setting>\r\n");
    CXmlDoc written;
    enterRoot(written, empty);
    tree.writeTreeTo(written);
    const QString byDocument = readBack(written.GetDoc(), "written by the document");
    if (byDocument != read)
        failTree("the document's tree differs", read + QStringLiteral("\nvs\n") + byDocument);

    // Twice through one cache: the second time the pages come from it.
    CTreeTextCache cache;
    for (int pass = 0; pass < 2; ++pass) {
        QString text = QStringLiteral("<Setting>\r\n");
        tree.appendTreeText(text, u"\r\n", cache);
        text += QStringLiteral("</Setting>\r\n");
        const QString byText = readBack(text, "written as text");
        if (byText != read)
            failTree("the text's tree differs", read + QStringLiteral("\nvs\n") + byText);
    }
    return 0;
}

}  // namespace fs::test

#ifdef FOLIOSCRIBE_TREE_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fs::test::fuzzTreeReader(data, size);
}
#endif
