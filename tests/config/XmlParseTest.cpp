// The parse: the well-formed verdict, the tree recovered from malformed text and what the result
// text reports; the scanner's node boundaries.

#include "config/XmlDoc.h"
#include "tests/config/ConfigTestUtil.h"
#include "config/XmlScanner.h"

#include <gtest/gtest.h>

using fs::test::outlineOf;

namespace {

// Feeds text to CXmlDoc and compares verdict, element outline and result text with exact strings,
// so a changed offset or message order fails a row. Other tests walk and edit what a parse left,
// then ask xmlIndexProblem whether the index still fits the text and, after some edits, parse the
// edited text afresh. Positions carry over between calls: FindElem moves forward among siblings,
// IntoElem and OutOfElem change level, and SetDoc starts over. The last test drives CXmlScanner
// alone, one node at a time.
struct ParseCase {
    const char* text;
    bool wellFormed;
    const char* outline;  // name{children}, name/ empty, name! unended
    // Empty does not imply well-formed: the empty text fails with no message, while blank text
    // reports a missing root.
    const char* result;   // the result text, exactly
};

TEST(XmlParse, VerdictTreeAndResults) {
    // An element without its end tag keeps no children; what it held follows it as siblings.
    // offset is where its tag starts, and offset2 is one past the '<' of the end tag that closed
    // an outer element, or the text length if none did. In <a><b></a>, b starts at 3 and </a> at
    // 6, giving 3 and 7; a lone <a> gives 0 and 3. Inner elements are reported first, though the
    // outline stays in document order. An unquoted value takes in the slash, so <a href=x/> is an
    // open start tag.
    const ParseCase cases[] = {
        {"<a/>", true, "a/", ""},
        {"<r>\r\n<a x='1'/>\r\n<b>t</b>\r\n</r>\r\n", true, "r{a/,b{}}", ""},
        {"<!-- c --><a/>", true, "a/", ""},
        {"<?xml version='1.0'?><a/>", true, "a/", ""},
        {"<!--><a/>", true, "a/", ""},
        {"<!DOCTYPE a [<!ENTITY x \"<>\"><!-- > --><?p > ?>]><a/>", true, "a/", ""},
        {"<a><![CDATA[</a>]]></a>", true, "a{}", ""},
        {"<a x='1>'/>", true, "a/", ""},
        {"<a x= />", true, "a/", ""},
        {"junk<a/>junk", true, "a/", ""},
        {"", false, "", ""},
        {"  \r\n", false, "", "<no_root_element/>"},
        {"<?xml version=\"1.0\"?>", false, "", "<no_root_element/>"},
        {"<a/><b/>", false, "a/,b/", "<root_has_sibling/>"},
        {"<a><b></a>", false, "a{b!}",
         "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        {"<a><b>x<c/></a>", false, "a{b!,c/}",
         "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"12\"/>"},
        {"<a></b></a>", false, "a{}", "<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        {"<a></A>", false, "a!",
         "<lone_end_tag tagname=\"A\" offset=\"3\"/><unended_start_tag tagname=\"a\" offset=\"0\" "
         "offset2=\"7\"/>"},
        {"<a>", false, "a!", "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"3\"/>"},
        {"<r><a><b></r>", false, "r{a!,b!}",
         "<unended_start_tag tagname=\"b\" offset=\"6\" offset2=\"10\"/>"
         "<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"10\"/>"},
        {"<a><a></a>", false, "a!,a{}",
         "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"10\"/><root_has_sibling/>"},
        {"<a><b><c/><d>t</d></b><e><f></a>", false, "a{b{c/,d{}},e!,f!}",
         "<unended_start_tag tagname=\"f\" offset=\"25\" offset2=\"29\"/>"
         "<unended_start_tag tagname=\"e\" offset=\"22\" offset2=\"29\"/>"},
        {"<a href=x/>", false, "a!",
         "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"11\"/>"},
        {"<a href=x/></a>", true, "a{}", ""},
        {"<a><1></a>", false, "a{}", "<first_tag_syntax offset=\"3\"/>"},
        {"<a><!x></a>", false, "a{}", "<exclamation_tag_syntax offset=\"3\"/>"},
        {"<a><!-x></a>", false, "a{}", "<comment_tag_syntax offset=\"3\"/>"},
        {"<a><![x></a>", false, "a{}", "<cdata_section_syntax offset=\"3\"/>"},
        {"<!DOCTYPE a [<!X>]><a/>", false, "a/", "<doctype_tag_syntax offset=\"0\"/>"},
        {"<a>< b/></a>", false, "a{}", "<first_tag_syntax offset=\"3\"/>"},
        {"<a><<b/></a>", false, "a{b/}", "<first_tag_syntax offset=\"3\"/>"},
        {"<a x=\"1/>", false, "",
         "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
        {"<a/><!-- x", false, "a/", "<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
        {"<a/></a", false, "a/", "<unterminated_tag_syntax type=\"end_tag\" offset=\"4\"/>"},
        {"<a/><?pi", false, "a/",
         "<unterminated_tag_syntax type=\"processing_instruction\" offset=\"4\"/>"},
        {"<a/><![CDATA[x", false, "a/",
         "<unterminated_tag_syntax type=\"cdata_section\" offset=\"4\"/>"},
        {"<a/><!DOCTYPE", false, "a/",
         "<unterminated_tag_syntax type=\"document_type\" offset=\"4\"/>"},
        {"<a/><", false, "a/", "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
        {"<a/><!-", false, "a/", "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
    };
    for (const ParseCase& c : cases) {
        CXmlDoc doc;
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(doc.SetDoc(text), c.wellFormed) << c.text;
        EXPECT_EQ(doc.IsWellFormed(), c.wellFormed) << c.text;
        EXPECT_EQ(outlineOf(doc), QString::fromUtf8(c.outline)) << c.text;
        EXPECT_EQ(doc.GetResult(), QString::fromUtf8(c.result)) << c.text;
        // Malformed text is kept exactly; recovery changes the index, not the document.
        EXPECT_EQ(doc.GetDoc(), text);
    }
}

TEST(XmlParse, RecoveredElementsCanBeWalkedAndEdited) {
    CXmlDoc doc;
    EXPECT_FALSE(doc.SetDoc(QStringLiteral("<a/><b/>")));
    ASSERT_TRUE(doc.FindElem("a"));
    // Found without a reset, because the second top-level element is a sibling after a.
    ASSERT_TRUE(doc.FindElem("b"));

    // <a><b>x<c/></a>: c follows the unended b inside a; b can be completed.
    EXPECT_FALSE(doc.SetDoc(QStringLiteral("<a><b>x<c/></a>")));
    ASSERT_TRUE(doc.FindElem("a"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem("b"));
    // The x after <b> is not b's data, since an unended element stops at its own start tag.
    EXPECT_EQ(doc.GetData(), QString());
    ASSERT_TRUE(doc.FindElem("c"));
    ASSERT_TRUE(doc.SetAttrib("k", "v"));
    // b lies behind c, and FindElem looks forward. The reset stays inside a, so no second IntoElem
    // is needed.
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElem("b"));
    ASSERT_TRUE(doc.SetData("y"));
    // The end tag goes in right after y, ahead of x, so x and c stay outside b. The insertion of
    // y</b> also moves c by 5 characters, which the index check below covers.
    EXPECT_EQ(doc.GetDoc(), QStringLiteral("<a><b>y</b>x<c k=\"v\"/></a>"));
    EXPECT_EQ(fs::xmlIndexProblem(doc), QString());
    CXmlDoc fresh;
    EXPECT_TRUE(fresh.SetDoc(doc.GetDoc()));
    EXPECT_EQ(outlineOf(fresh), outlineOf(doc));
}

TEST(XmlParse, SetDocStopsAtNulAndResetsThePosition) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(QStringLiteral("<a><b/></a>")));
    // These three calls leave the position on b inside a, so the next SetDoc has a nested position
    // to clear.
    doc.FindElem();
    doc.IntoElem();
    doc.FindElem();
    // Had the text after the NUL been parsed, y would be a second root and the verdict false.
    EXPECT_TRUE(doc.SetDoc(QStringLiteral("<x/>") + QChar(0) + QStringLiteral("<y/>")));
    EXPECT_EQ(doc.GetDoc(), QStringLiteral("<x/>"));
    EXPECT_EQ(doc.GetTagName(), QString());
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("x"));
    EXPECT_FALSE(doc.SetDoc(nullptr));
    EXPECT_EQ(doc.GetDoc(), QString());
    EXPECT_FALSE(doc.FindElem());
    // A document emptied by a null text still accepts a first element, which becomes the root with
    // a line break after it.
    EXPECT_TRUE(doc.AddElem("n"));
    EXPECT_EQ(doc.GetDoc(), QStringLiteral("<n/>\r\n"));
}

TEST(XmlParse, DeepAndLoneTagsStayLinear) {
    // 100,000 unclosed start tags and as many lone end tags: each element is moved once and each
    // end tag looked up by name, so this parses in a blink (a quadratic parse would not finish).
    const int n = 100000;
    // The start tags use the names a0 to a6, so no </b> matches an open element and each one must
    // be rejected.
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("<a%1>").arg(i % 7);
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("</b>");
    CXmlDoc doc;
    EXPECT_FALSE(doc.SetDoc(text));
    EXPECT_EQ(fs::xmlIndexProblem(doc), QString());
    int count = 0;
    // No IntoElem here: the count reaches n only if no element stayed nested in another.
    while (doc.FindElem())
        ++count;
    EXPECT_EQ(count, n);  // all flattened to the document level
    EXPECT_TRUE(doc.AddElem("z"));
    EXPECT_EQ(fs::xmlIndexProblem(doc), QString());

    // Deep well-formed nesting: walking down and editing at the bottom.
    QString deep;
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("<d>");
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("</d>");
    ASSERT_TRUE(doc.SetDoc(deep));
    // Ends inside the innermost d, where there is no child left to find.
    while (doc.FindElem("d"))
        doc.IntoElem();
    // Makes the innermost d the current element again, so that SetData has a target.
    ASSERT_TRUE(doc.OutOfElem());
    // The 6 characters go in before all 3000 end tags, so the extent of each enclosing element has
    // to grow with them.
    ASSERT_TRUE(doc.SetData("bottom"));
    EXPECT_EQ(fs::xmlIndexProblem(doc), QString());
    CXmlDoc fresh;
    EXPECT_TRUE(fresh.SetDoc(doc.GetDoc()));
}

TEST(XmlScanner, NodeKindsAndBoundaries) {
    // The '>' in the quoted value and the '<' in the CDATA section must not end or start a node.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r>text<r a='>'>&amp;<![CDATA[<]]><!--c--></r>");
    CXmlScanner scanner(text);
    // XmlNode_Element covers the start tag alone. The nodes adjoin without gaps: the first is 21
    // characters long, so the whitespace starts at 21 and the DOCTYPE at 23.
    const std::pair<XmlNodeType, const char*> expected[] = {
        {XmlNode_ProcInstr, "<?xml version=\"1.0\"?>"},
        {XmlNode_Whitespace, "\r\n"},
        {XmlNode_DocType, "<!DOCTYPE r>"},
        {XmlNode_Text, "text"},
        {XmlNode_Element, "<r a='>'>"},
        {XmlNode_Text, "&amp;"},
        {XmlNode_CData, "<![CDATA[<]]>"},
        {XmlNode_Comment, "<!--c-->"},
        {XmlNode_EndTag, "</r>"},
    };
    for (const auto& [type, node] : expected) {
        const XmlNode n = scanner.NextNode();
        EXPECT_EQ(n.nType, type) << node;
        // Start and length index the original text, so references such as &amp; come back
        // undecoded.
        EXPECT_EQ(text.mid(n.nStart, n.nLength), QString::fromUtf8(node));
    }
    EXPECT_EQ(scanner.NextNode().nType, XmlNode_End);
}

}  // namespace
