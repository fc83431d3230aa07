// The library tree in memory: nodes, pages, the name check and removal.

#include "config/BookTree.h"
#include "config/NodeName.h"
#include "tests/config/ConfigTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh chain Library > Cat > Book, with the creation times k0 to k2
// telling the nodes apart. `changes` counts the calls of the tree's change handler, so a test can
// check that a refused operation reports nothing.
struct Tree : ::testing::Test {
    CBookTree tree;
    int changes = 0;
    CBookNode* root = nullptr;
    CBookNode* cat = nullptr;
    CBookNode* book = nullptr;

    void SetUp() override {
        tree.SetNodesChangedHandler([this] { ++changes; });
        root = tree.AddNode("Library", NodeType_Root, nullptr, "k0");
        cat = tree.AddNode("Cat", NodeType_Category, root, "k1");
        book = tree.AddNode("Book", NodeType_Book, cat, "k2");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the three
        // pointers unchecked.
        ASSERT_TRUE(root && cat && book);
        // Whatever building the chain reported is dropped; tests that add more nodes first have to
        // reset the count again.
        changes = 0;
    }

    // The creation time is joined to the name because siblings may share a name: "Twin@first" and
    // "Twin@second" stay distinct. The order is that of the child array.
    QStringList names(const CBookNode* n) const {
        QStringList out;
        for (const auto& c : n->m_arrChildren)
            out << c->m_strName + "@" + c->m_strCreateTime;
        return out;
    }
};

TEST_F(Tree, NewNodesLinkIntoTheirParentsAndOneRootOnly) {
    EXPECT_EQ(tree.GetRoot(), root);
    EXPECT_EQ(cat->m_pParent, root);
    EXPECT_EQ(book->m_pParent, cat);
    EXPECT_EQ(book->m_nCurIndex, 0);
    EXPECT_EQ(book->m_bExportChecked, 0);
    EXPECT_EQ(book->m_strCreateTime, "k2");
    // A second root would drop the whole tree: refused.
    EXPECT_EQ(tree.NewNode("Other", NodeType_Root, nullptr, "x"), nullptr);
    EXPECT_EQ(tree.GetRoot(), root);
}

TEST_F(Tree, CountsAndCategoryNames) {
    // The loose book sits between the two categories, so an index into the root's plain child list
    // would give "Loose" for 1.
    tree.AddNode("Loose", NodeType_Book, root, "k3");
    tree.AddNode("Second", NodeType_Category, root, "k4");
    EXPECT_EQ(tree.GetCategoryCount(), 2);
    EXPECT_EQ(tree.GetCategoryName(0), "Cat");
    // A book directly under the root is no category.
    EXPECT_EQ(tree.GetCategoryName(1), "Second");
    EXPECT_EQ(tree.GetCategoryName(-1), "");
    EXPECT_EQ(tree.GetCategoryName(2), "");
    EXPECT_EQ(tree.GetChildCount(cat), 1);
    // The root has three children by now and still counts as 0, while the category's 1 is its book
    // and the book's 1 further down is its page.
    EXPECT_EQ(tree.GetChildCount(root), 0);
    EXPECT_EQ(tree.GetChildCount(nullptr), 0);
    tree.AddImage("a.jpg", book, "Book", 1, 0, 0, 0, 0);
    EXPECT_EQ(tree.GetChildCount(book), 1);
    CBookTree empty;
    EXPECT_EQ(empty.GetCategoryCount(), 0);
    EXPECT_EQ(empty.GetCategoryName(0), "");
}

TEST_F(Tree, PagesKeepTheBareFileNameAndGetFreshIds) {
    CPageItem* a = tree.AddImage("/lib/R/C/Book/Source/20240101_101010_001.jpg", book, "Book",
                                 1, 0, 0, 2, 3);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_strFileName, "20240101_101010_001.jpg");
    EXPECT_EQ(a->m_strName, "20240101_101010_001");
    EXPECT_EQ(a->m_strBookName, "Book");
    EXPECT_EQ(a->m_nScanPaperType, 2);
    EXPECT_EQ(a->m_nColorMode, 3);
    EXPECT_EQ(a->m_nItemType, 0);
    EXPECT_EQ(a->m_nShenFenZhengType, 1);
    // Ids start at 0 and follow creation, not position: the next page is inserted in front of this
    // one and still gets 1.
    EXPECT_EQ(a->m_nID, 0);

    // A Windows path is cut at its last backslash as well.
    CPageItem* b = tree.InsertImage("D:\\Lib\\x\\b.png", book, 0, "Book", 0, 1, 1, 1, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->m_strFileName, "b.png");
    EXPECT_EQ(b->m_bSeal, 1);
    EXPECT_EQ(b->m_bAuxFlag, 1);
    EXPECT_EQ(b->m_nID, 1);
    EXPECT_EQ(book->m_arrItems.GetAt(0), b);

    CPageItem* c = tree.AppendItem("c", book, "Book", 1, 0, 0, 0, 0, 7);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_strName, "c") << "no dot: the whole file name is the name";
    // The 7 is the last argument; AddImage above was given no such value and left the item type at
    // 0.
    EXPECT_EQ(c->m_nItemType, 7);
    EXPECT_EQ(c->m_nShenFenZhengType, 1);
    EXPECT_EQ(book->m_arrItems.GetAt(2), c);

    // Out-of-range indices land at the ends instead of leaving holes.
    CPageItem* d = tree.InsertItem("d.jpg", book, 99, "Book", 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(book->m_arrItems.GetAt(3), d);
    CPageItem* e = tree.InsertItem("e.jpg", book, -5, "Book", 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(book->m_arrItems.GetAt(0), e);

    // Nothing follows the last slash, so the bare file name would be empty and no page is made.
    EXPECT_EQ(tree.InsertImage("/lib/", book, 0, "Book", 1, 0, 0, 0, 0), nullptr);
    // A page called "." or "..", or named like one of the book's folders, would have the book's
    // own folders as its files.
    for (const char* name : {"..", ".", "/lib/x/..", "D:\\Lib\\.", "KVThumbnail", "kvthumbnail",
                             "Source", "PROCESSED", "D:\\Lib\\KVThumbnail"})
        EXPECT_EQ(tree.InsertItem(name, book, 0, "Book", 1, 0, 0, 0, 0, 0, 0), nullptr) << name;
    EXPECT_EQ(tree.AddImage("x.jpg", nullptr, "Book", 1, 0, 0, 0, 0), nullptr);
    // Still the five pages e, b, a, c, d: none of the refused names left an entry behind.
    EXPECT_EQ(book->m_arrItems.GetSize(), 5);
    // With an extension the name is a file's like any other.
    ASSERT_TRUE(tree.AppendItem("KVThumbnail.jpg", book, "Book", 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(book->m_arrItems.GetAt(5)->m_strName, "KVThumbnail");
}

// The split is at the last dot, so "scan.v2.png" gives "scan.v2" and ".png". A dot in first place
// starts no extension, which keeps the name of ".jpg" from being empty, and a dot at the end is an
// extension of its own.
TEST(PageFileNames, NameAndExtensionComeFromOneSplit) {
    struct Case {
        const char* file;
        const char* name;
        const char* extension;
    } cases[] = {
        {"20240101_101010_001.jpg", "20240101_101010_001", ".jpg"},
        {"scan.v2.png", "scan.v2", ".png"},
        {"page1", "page1", ""},
        {".jpg", ".jpg", ""},
        {"a.", "a", "."},
        {"", "", ""},
    };
    for (const Case& k : cases) {
        const fs::PageFileName split = fs::splitPageFileName(k.file);
        EXPECT_EQ(split.name, k.name) << k.file;
        EXPECT_EQ(split.extension, k.extension) << k.file;
        // The dot belongs to the extension, so joining the two parts gives back the file name with
        // no character lost or added.
        EXPECT_EQ(split.name + split.extension, k.file);
    }
}

TEST(PageIds, NextNumberIsOneAboveTheLargest) {
    CPtrArray_ex<CPageItem> items;
    EXPECT_EQ(CBookTree::GetNextItemNo(items), 0);
    // The largest id stands in the middle, so counting the pages or adding one to the last id
    // would both give 3 instead of 6.
    for (int id : {0, 5, 2}) {
        items.push_back(std::make_unique<CPageItem>());
        items.back()->m_nID = id;
    }
    EXPECT_EQ(CBookTree::GetNextItemNo(items), 6);

    // The removed page passes to the caller, so it can still be read after it has left the array.
    std::unique_ptr<CPageItem> taken = CBookTree::RemoveItemAt(1, items);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->m_nID, 5);
    EXPECT_EQ(items.GetSize(), 2);
    // Two pages are left, so index 2 is the first one past the end.
    EXPECT_EQ(CBookTree::RemoveItemAt(2, items), nullptr);
    EXPECT_EQ(CBookTree::RemoveItemAt(-1, items), nullptr);
    // Ids 0 and 2 remain. The number follows the pages present, so a removed largest id can be
    // given out again.
    EXPECT_EQ(CBookTree::GetNextItemNo(items), 3);
}

TEST_F(Tree, NoNodeIsMadeDeeperThanATreeIsRead) {
    QStringList told;
    tree.SetNotifier([&told](const QString& m) { told << m; });
    CBookNode* deepest = book;
    // Depth counts from 0 at the root, so the loop starts at 2 and stops with a node exactly at
    // the limit. Equal names on successive levels are fine, because only siblings are compared.
    while (CBookTree::NodeDepth(deepest) < CBookTree::kMaxNodeDepth) {
        deepest = tree.AddNode("b", NodeType_Book, deepest, "k");
        ASSERT_TRUE(deepest);
    }
    EXPECT_TRUE(told.isEmpty());
    // "c" is a valid name without a twin, so depth is the one reason left to refuse it. Each of
    // the two calls sends its own message.
    EXPECT_EQ(tree.AddNode("c", NodeType_Book, deepest, "k"), nullptr);
    EXPECT_EQ(tree.CreateNode("c", NodeType_Book, deepest, "k"), nullptr);
    EXPECT_TRUE(deepest->m_arrChildren.empty());
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains("at most 64 levels deep")) << told[0].toStdString();
    EXPECT_EQ(CBookTree::NodeDepth(root), 0);
    EXPECT_EQ(CBookTree::NodeDepth(book), 2);
}

TEST_F(Tree, RenameChecksTheNameAndReports) {
    CBookNode* other = tree.AddNode("Other", NodeType_Book, cat, "k5");
    // Adding the sibling may have reported a change; the count below is to cover the renames
    // alone.
    changes = 0;
    EXPECT_FALSE(tree.RenameNode(book, ""));
    EXPECT_FALSE(tree.RenameNode(book, "other")) << "a sibling has it, without case";
    EXPECT_FALSE(tree.RenameNode(book, "a/b"));
    EXPECT_FALSE(tree.RenameNode(nullptr, "x"));
    EXPECT_EQ(book->m_strName, "Book");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(tree.RenameNode(book, "BOOK")) << "its own name in another case";
    EXPECT_TRUE(tree.RenameNode(other, "Renamed"));
    EXPECT_EQ(other->m_strName, "Renamed");
    // One report for each of the two successful renames and none for the four refused ones.
    EXPECT_EQ(changes, 2);
}

TEST_F(Tree, RemovingOneOfTwoSameNamedSiblingsRemovesThatOne) {
    // Such twins come from older files; NewNode takes them as they are.
    CBookNode* first = tree.NewNode("Twin", NodeType_Book, cat, "first");
    CBookNode* second = tree.NewNode("Twin", NodeType_Book, cat, "second");
    // Looking the node up by name would find the first twin, so removal has to go by the pointer.
    tree.RemoveNode(second, cat, QString(), 0);
    EXPECT_EQ(names(cat), (QStringList{"Book@k2", "Twin@first"}));
    // The one change is the removal; NewNode reported nothing for the twins.
    EXPECT_EQ(changes, 1);
    tree.RemoveNode(first, cat, QString(), 0);
    EXPECT_EQ(names(cat), (QStringList{"Book@k2"}));
}

TEST_F(Tree, RemoveNodeLeavesTheModelWhenTheNodeIsNotTheParentsChild) {
    CBookNode* other = tree.AddNode("Other", NodeType_Category, root, "k5");
    changes = 0;
    // The node exists in the tree, but under `cat`; the parent passed in must really hold it.
    tree.RemoveNode(book, other, QString(), 0);  // wrong parent
    tree.RemoveNode(book, nullptr, QString(), 0);
    tree.RemoveNode(nullptr, cat, QString(), 0);
    EXPECT_EQ(names(cat), (QStringList{"Book@k2"}));
    EXPECT_EQ(changes, 0);
}

TEST_F(Tree, OnlyTheRealRootEmptiesTheTree) {
    // A node of type 0 below the root (an element without "type") is an ordinary node.
    CBookNode* typeless = tree.NewNode("Typeless", NodeType_Root, cat, "k6");
    // Going by the type alone would take this node for the root and clear the whole tree.
    tree.RemoveNode(typeless, cat, QString(), 0);
    ASSERT_EQ(tree.GetRoot(), root);
    EXPECT_EQ(names(cat), (QStringList{"Book@k2"}));

    tree.RemoveNode(root, nullptr, QString(), 0);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    // With the root gone its place is free, so a new one is accepted where a second root was
    // refused before.
    EXPECT_NE(tree.AddNode("New", NodeType_Root, nullptr, "k7"), nullptr);
}

TEST(NodeName, OneCheckForEveryName) {
    CBookTree tree;
    CBookNode* root = tree.NewNode("R", NodeType_Root, nullptr, "");
    CBookNode* cat = tree.NewNode("Cat", NodeType_Category, root, "");
    CBookNode* book = tree.NewNode("Book", NodeType_Book, cat, "");
    tree.NewNode("Sub", NodeType_Book, book, "");
    using E = fs::NodeNameError;
    // Some names break two rules, and the table fixes which one is reported: blanks alone are
    // Empty and ".." is a DotName, although both also end in a blank or dot. Reserved names count
    // only under a book, so "Source" passes under a category. Without a parent there are no
    // siblings to compare with.
    struct Case {
        QString name;
        const CBookNode* parent;
        E expected;
    } cases[] = {
        {"", cat, E::Empty},
        {"   ", cat, E::Empty},
        {"\t", cat, E::Empty},
        {".", cat, E::DotName},
        {"..", cat, E::DotName},
        {"a/b", cat, E::BadCharacter},
        {"a\\b", cat, E::BadCharacter},
        {QString("a") + QChar(0) + "b", cat, E::BadCharacter},
        {"a\nb", cat, E::BadCharacter},
        {QString("a") + QChar(0x7f), cat, E::BadCharacter},
        {QString("a") + QChar(0x85), cat, E::BadCharacter},
        {"a<b", cat, E::BadCharacter},
        {"a>b", cat, E::BadCharacter},
        {"a:b", cat, E::BadCharacter},
        {"a\"b", cat, E::BadCharacter},
        {"a|b", cat, E::BadCharacter},
        {"a?b", cat, E::BadCharacter},
        {"a*b", cat, E::BadCharacter},
        {"name.", cat, E::TrailingDotOrSpace},
        {"name ", cat, E::TrailingDotOrSpace},
        {"book", cat, E::Duplicate},
        {"BOOK", cat, E::Duplicate},
        {"sub", book, E::Duplicate},
        {"Source", book, E::Reserved},
        {"processed", book, E::Reserved},
        {"KVTHUMBNAIL", book, E::Reserved},
        {"Source", cat, E::None},
        {"Processed", root, E::None},
        {" leading blank", cat, E::None},
        {"v1.2", cat, E::None},
        {"...x", cat, E::None},
        {"古籍 第一卷", cat, E::None},
        {"Book 2", cat, E::None},
        {"Any", nullptr, E::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::CheckNodeName(c.name, c.parent), c.expected) << c.name.toStdString();
        if (c.expected != E::None) {
            EXPECT_FALSE(fs::NodeNameErrorText(c.expected).isEmpty());
        }
    }
    // A node's own name is no duplicate when it is renamed.
    EXPECT_EQ(fs::CheckNodeName("book", cat, book), E::None);
    // The fallback replaces a name the check refuses, not just an empty one.
    EXPECT_EQ(fs::NodeNameOrDefault("", "Library"), "Library");
    EXPECT_EQ(fs::NodeNameOrDefault("a/b", "Library"), "Library");
    EXPECT_EQ(fs::NodeNameOrDefault("Mine", "Library"), "Mine");
}

TEST_F(Tree, AddAndCreateRefuseNamesTheCheckRefuses) {
    // One name for each kind of refusal: a sibling's name in another case, a dot name, and a
    // folder name reserved under a book.
    EXPECT_EQ(tree.AddNode("book", NodeType_Book, cat, "x"), nullptr);
    EXPECT_EQ(tree.AddNode("..", NodeType_Book, cat, "x"), nullptr);
    EXPECT_EQ(tree.CreateNode("Source", NodeType_Book, book, "x"), nullptr);
    EXPECT_EQ(cat->m_arrChildren.GetSize(), 1);
    EXPECT_EQ(book->m_arrChildren.GetSize(), 0);
    // A refused node must not reach the change handler, as nothing in the tree has changed.
    EXPECT_EQ(changes, 0);
}

}  // namespace
