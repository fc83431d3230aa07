// CXmlDoc: the walk, the reads and the edits, with the exact texts the edits produce.

#include "config/XmlDoc.h"
#include "tests/config/ConfigTestUtil.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using fs::test::outlineOf;

namespace {

// After every edit the index must still describe the text, and (for a sound document) a fresh parse
// of the text must give the same tree.
void expectConsistent(const CXmlDoc& doc) {
    // An empty string from xmlIndexProblem means the index agrees with the text. This check comes
    // first because it looks at the edited document's own records, which the comparison with a
    // fresh parse does not do directly.
    EXPECT_EQ(fs::xmlIndexProblem(doc), QString());
    CXmlDoc fresh;
    // The result of SetDoc is left unchecked, since some edits end in markup that is not sound.
    // The start-tag-only case, for example, leaves an unended b inside r.
    fresh.SetDoc(doc.GetDoc());
    // Outlines are compared, not texts: both documents hold the same text by construction, so a
    // difference here means the edit updated its tree differently from what a parse would build.
    // The text is printed to show which markup caused it.
    EXPECT_EQ(outlineOf(doc), outlineOf(fresh)) << doc.GetDoc().toStdString();
}

// Walks from the document level: "r/a" is FindElem("r"), IntoElem, FindElem("a").
void walk(CXmlDoc& doc, const QString& path) {
    // Skipping empty parts makes an empty path give no steps at all, which leaves the document
    // without a main element. The "no main element" edit cases rely on that.
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // A failed ASSERT in this helper returns from the helper alone. The calling test goes on
        // from wherever the walk stopped, so later failures in the same test may just be
        // consequences of this one.
        ASSERT_TRUE(doc.FindElem(steps[i])) << path.toStdString();
        // The last element found is not entered. It stays the main element, so "r/a" ends with a
        // ready to be read, edited or removed, and a caller that wants its children must call
        // IntoElem itself.
        if (i + 1 < steps.size()) {
            ASSERT_TRUE(doc.IntoElem());
        }
    }
}

TEST(XmlDocWalk, NewDocumentFindsNothingAndAddsAnElementOnItsOwnLine) {
    CXmlDoc doc;
    // With no text there is nothing to find, enter or leave. The moves report this by returning
    // false, and the tag name is empty.
    EXPECT_FALSE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), QString());
    EXPECT_FALSE(doc.IntoElem());
    EXPECT_FALSE(doc.OutOfElem());
    EXPECT_TRUE(doc.AddElem("a"));
    // The added element gets a CRLF after it even when the document was empty, and it becomes the
    // main element without a search, as the tag name below shows.
    EXPECT_EQ(doc.GetDoc(), QStringLiteral("<a/>\r\n"));
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("a"));
}

TEST(XmlDocWalk, BuildsANewConfigurationFileTheWayTheProgramDoes) {
    CXmlDoc doc;
    // A declaration alone contains no element, so the result is not asserted here. The first
    // AddElem must then place the root after the declaration's line end.
    doc.SetDoc(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    ASSERT_TRUE(doc.AddElem("Setting"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddElem("A"));
    // AddElem writes A as an empty-element tag, and SetData opens it into a start and end tag
    // around the text. SetAttrib on B below keeps the short form, since an attribute needs no
    // content.
    ASSERT_TRUE(doc.SetData("1"));
    ASSERT_TRUE(doc.AddElem("B"));
    ASSERT_TRUE(doc.SetAttrib("x", "0"));
    ASSERT_TRUE(doc.AddElem("VideoRecord"));
    // Entering an element that has no content yet is allowed. VideoRecord is still a single tag
    // here, and the next AddElem splits it into a start tag and an end tag on lines of their own.
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddElem("Format"));
    ASSERT_TRUE(doc.SetData("AVI"));
    ASSERT_TRUE(doc.AddElem("Size", "1080P"));
    // Leaving makes VideoRecord the main element again, so lastSelNode is added after its end tag.
    // Without this step it would become a third child, next to Format and Size.
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.AddElem("lastSelNode"));
    // Empty data is not the same as no data: it still turns the short form into a start tag and an
    // end tag with nothing between them.
    ASSERT_TRUE(doc.SetData(""));
    ASSERT_TRUE(doc.OutOfElem());
    EXPECT_EQ(doc.GetDoc(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                           "<Setting>\r\n"
                                           "<A>1</A>\r\n"
                                           "<B x=\"0\"/>\r\n"
                                           "<VideoRecord>\r\n"
                                           "<Format>AVI</Format>\r\n"
                                           "<Size>1080P</Size>\r\n"
                                           "</VideoRecord>\r\n"
                                           "<lastSelNode></lastSelNode>\r\n"
                                           "</Setting>\r\n"));
    EXPECT_TRUE(doc.IsWellFormed());
    expectConsistent(doc);
}

TEST(XmlDocWalk, FindsSiblingsInOrderAndStaysPutPastTheLast) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(QStringLiteral("<r>\r\n<a/>\r\n<b/>\r\n<a/>\r\n</r>")));
    ASSERT_TRUE(doc.FindElem());
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem("b"));
    // The search starts after the main element, so the b found just before is not found a second
    // time, and the later a does not match the name.
    EXPECT_FALSE(doc.FindElem("b"));
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("b"));  // unchanged by the failed search
    // Because the failed search left b as the main element, the walk continues from there and
    // reaches the second a instead of starting over.
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("a"));
    EXPECT_FALSE(doc.FindElem());
    // ResetPos goes back to before the first child of the current parent, not to the document
    // level. A return to the document level would make the next FindElem give r.
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("a"));  // first child of the same parent again
}

TEST(XmlDocWalk, OutOfElemGoesOnAfterTheElementLeft) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(QStringLiteral("<r><g><k/></g><h/></r>")));
    walk(doc, QStringLiteral("r/g"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem("k"));
    // Leaving g makes g itself the main element, wherever the walk stood among its children. The
    // following FindElem therefore gives h, the sibling after g.
    ASSERT_TRUE(doc.OutOfElem());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("g"));
    ASSERT_TRUE(doc.FindElem());
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("h"));
    // Into g again: the walk starts after the child it left from.
    CXmlDoc again;
    again.SetDoc(QStringLiteral("<r><k/><m/></r>"));
    walk(again, QStringLiteral("r/k"));
    // Going out of r and in again keeps the place among its children: k was the last one found, so
    // the next search gives m. Code that wants to begin with the first child again must call
    // ResetPos after IntoElem.
    ASSERT_TRUE(again.OutOfElem());
    ASSERT_TRUE(again.IntoElem());
    ASSERT_TRUE(again.FindElem());
    EXPECT_EQ(again.GetTagName(), QStringLiteral("m"));
}

// A predicate or a further path step is checked for its form but does not select. "Node[2]" finds
// the single Node and "Node[b]" finds it although it has no child b. A badly formed argument such
// as "Node[" or "Node[1]x" finds nothing, as do "Node[0]" and a leading slash. An empty or null
// name matches whatever element comes next, here the lower-case node.
TEST(XmlDocWalk, MatchesNamesExactlyAndAcceptsPathForms) {
    // Which element each argument finds (by its x), or none.
    const std::pair<const char*, const char*> cases[] = {
        {"Node", "1"},          {"node", "lower"},       {"Nodes", "plural"},  {"Nod", nullptr},
        {"NodeX", nullptr},     {"Node[2]", "1"},        {"Node[@x]", "1"},    {"Node[@x='1']", "1"},
        {"Node[@x=1]", "1"},    {"Node[b]", "1"},        {"Node/b", "1"},      {"Node/b[1]/c", "1"},
        {"Node/@x", "1"},       {"/Node", nullptr},      {"Node[0]", nullptr}, {"Node[", nullptr},
        {"Node x", nullptr},    {"Node=", nullptr},      {"Node]", nullptr},   {"Node/@x/y", nullptr},
        {"Node[@x='1]", nullptr}, {"Node[1]x", nullptr}, {"", "lower"},        {nullptr, "lower"},
    };
    for (const auto& [name, x] : cases) {
        CXmlDoc doc;
        // The two near misses stand before Node on purpose. A search that ignored case would stop
        // at x='lower', and one that compared just the beginning of the name would stop at
        // x='plural', so the attribute value tells which rule was applied.
        doc.SetDoc(QStringLiteral("<r><node x='lower'/><Nodes x='plural'/><Node x='1'/></r>"));
        walk(doc, QStringLiteral("r"));
        ASSERT_TRUE(doc.IntoElem());
        const char* shown = name ? name : "(null)";
        EXPECT_EQ(doc.FindElem(name), x != nullptr) << shown;
        // After a failed search there is still no main element, because the walk had just entered
        // r. GetAttrib then gives an empty string, which is what the null expectation is turned
        // into.
        EXPECT_EQ(doc.GetAttrib("x"), QString::fromUtf8(x ? x : "")) << shown;
    }
}

// Whitespace, a slash, '=', ';' and a backslash end a name, while ':', '-', '.', digits and
// non-ASCII letters belong to it. The name reported for the "a=b" tag is thus a, although the end
// tag that SetData writes for the same element repeats "a=b".
TEST(XmlDocWalk, TagNamesEndAtTheirDelimiters) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a/>", "a"},     {"<a:b x='1'/>", "a:b"}, {"<a\tb='1'/>", "a"}, {"<a=b/>", "a"},
        {"<a;b/>", "a"},   {"<a\\b/>", "a"},        {"<é中/>", "é中"},   {"<_x-1.2/>", "_x-1.2"},
    };
    for (const auto& [text, name] : cases) {
        CXmlDoc doc;
        doc.SetDoc(QString::fromUtf8(text));
        ASSERT_TRUE(doc.FindElem()) << text;
        EXPECT_EQ(doc.GetTagName(), QString::fromUtf8(name)) << text;
    }
}

// Whitespace counts when it is the whole content, but a run of it beside a comment is dropped: a
// space, a comment and " x" give " x". Whitespace in CDATA stays. References are decoded once, so
// an escaped "&amp;" gives the five characters and not a lone ampersand. Entity names are tried as
// written first, and other spellings fall back to the capital form, so "&aGrave;" gives À.
// Unknown, unterminated or out-of-range references stay as text.
TEST(XmlDocRead, DataDecodesReferencesAndSkipsMarkup) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a>x &amp; y</a>", "x & y"},
        {"<a>  </a>", "  "},
        {"<a> <!--c--> x<![CDATA[<z>]]></a>", " x<z>"},
        {"<a><b/></a>", ""},
        {"<a/>", ""},
        {"<a></a>", ""},
        {"<a>line\r\nnext</a>", "line\r\nnext"},
        {"<a>x<?pi?>y</a>", "xy"},
        {"<a>\r\n<!--only a comment-->\r\n</a>", ""},
        {"<a><![CDATA[ ]]><![CDATA[]]]]><![CDATA[>]]></a>", " ]]>"},
        {"<a>&lt;&gt;&quot;&apos;&amp;amp;</a>", "<>\"'&amp;"},
        {"<a>&eacute;&Eacute;&EACUTE;</a>", "éÉÉ"},
        {"<a>&#65;&#x41;&#X41;&#65abc;</a>", "AAAA"},
        {"<a>&#0;&nosuch;&amp &#xD800;&#x110000;</a>", "&#0;&nosuch;&amp &#xD800;&#x110000;"},
        {"<a>&agrave;&Agrave;&AGRAVE;&aGrave;</a>", "àÀÀÀ"},
        {"<a>&dagger;&Dagger;&DAGGER;&darr;&dArr;&DARR;&prime;&Prime;</a>", "†‡‡↓⇓⇓′″"},
        {"<a>&#x1F600;&#128512;</a>", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"<a>&thetasym;&thetasymx;&é;</a>", "\xCF\x91&thetasymx;&é;"},
        {"<a>&nbsp;&apos;&APOS;</a>", "\xC2\xA0''"},
        {"<a>&amp;&</a>", "&&"},
    };
    for (const auto& [text, data] : cases) {
        CXmlDoc doc;
        // The tables hold UTF-8 bytes, some of them as hex escapes, so both the input and the
        // expectation are decoded with fromUtf8. The escape CF 91, for example, is the single
        // character U+03D1.
        doc.SetDoc(QString::fromUtf8(text));
        ASSERT_TRUE(doc.FindElem()) << text;
        EXPECT_EQ(doc.GetData(), QString::fromUtf8(data)) << text;
    }
}

TEST(XmlDocRead, DataOfMalformedContentAndWithoutMainElement) {
    CXmlDoc doc;
    // SetDoc reports the malformed text by returning false but still builds a tree that can be
    // walked. The stray end tag of b matches no open element, and u is still open when r ends.
    EXPECT_FALSE(doc.SetDoc(QStringLiteral("<r><a>x</b>y</a><u>text</r>")));
    // SetDoc leaves no main element, whatever it parsed, so there is nothing to read data from
    // until the first search.
    EXPECT_EQ(doc.GetData(), QString());
    walk(doc, QStringLiteral("r/a"));
    EXPECT_EQ(doc.GetData(), QStringLiteral("xy"));  // a lone end tag gives nothing
    ASSERT_TRUE(doc.FindElem("u"));
    EXPECT_EQ(doc.GetData(), QString());  // unended: no content
}

// Names are compared with case, and the first of two equal names wins. An attribute without '='
// has its own name as value. An unquoted value runs up to whitespace or '>', so in "href=x/>" the
// slash belongs to the value and the tag does not close itself. That is why this text has a
// separate end tag. A '>' inside quotes does not end the tag.
TEST(XmlDocRead, AttributesAsWritten) {
    struct Case {
        const char* text;
        const char* name;
        // An empty expectation covers two situations that GetAttrib does not tell apart: the
        // attribute is missing, or it is written with nothing after the '='.
        const char* value;
    };
    const Case cases[] = {
        {"<a x='1'/>", "x", "1"},
        {"<a flag>t</a>", "flag", "flag"},
        {"<a/>", "x", ""},
        {"<a x=\"1\"/>", "X", ""},
        {"<a x=\"&lt;&amp;&#65;\"/>", "x", "<&A"},
        {"<a x = \"1\" y=2 z/>", "y", "2"},
        {"<a x = \"1\" y=2 z/>", "x", "1"},
        {"<a x = \"1\" y=2 z/>", "z", "z"},
        {"<a x='1>'/>", "x", "1>"},
        {"<a href=x/></a>", "href", "x/"},
        {"<a x= />", "x", ""},
        {"<a x=1 x=2></a>", "x", "1"},
        {"<a x=\"multi\r\nline\"/>", "x", "multi\r\nline"},
        {"<a x==\"v\"/>", "x", "v"},
        {"<a / x='1'/>", "x", ""},
        {"<a:b n:s='q'/>", "n:s", "q"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc;
        doc.SetDoc(QString::fromUtf8(c.text));
        ASSERT_TRUE(doc.FindElem()) << c.text;
        EXPECT_EQ(doc.GetAttrib(c.name), QString::fromUtf8(c.value)) << c.text << " " << c.name;
        // Read in one pass among other names, twice over, and after a missing one: the same value.
        const QString name = QString::fromUtf8(c.name);
        // The wanted name stands twice, and for many cases the fixed "x" makes it three times, so
        // duplicate requests must each be filled. The first and last entries can match nothing.
        const std::array<QStringView, 5> names = {u"missing", name, u"x", name, u""};
        std::array<QString, 5> values;
        // Filling the output beforehand shows that GetAttribs overwrites entries it does not find,
        // instead of leaving what the caller had there.
        values.fill(QStringLiteral("stale"));
        const int found = doc.GetAttribs(names, values);
        EXPECT_EQ(values[0], QString()) << c.text;
        EXPECT_EQ(values[1], QString::fromUtf8(c.value)) << c.text << " " << c.name;
        EXPECT_EQ(values[2], doc.GetAttrib("x")) << c.text;
        EXPECT_EQ(values[3], QString::fromUtf8(c.value)) << c.text << " " << c.name;
        EXPECT_EQ(values[4], QString()) << c.text;
        // An attribute written without a value counts as found; a missing one never does.
        int withValue = 0;
        for (const QString& v : values)
            withValue += v.isEmpty() ? 0 : 1;
        // The two numbers can differ. For "x= " the attribute is found but its value is empty, so
        // found is larger. For a plain x='1' asked as x, the entries 1, 2 and 3 are filled and
        // both numbers are 3, which shows that each request counts, not each attribute.
        EXPECT_GE(found, withValue) << c.text;
        // Three is the upper limit, since two of the five requested names can never match.
        EXPECT_LE(found, 3) << c.text;
    }
    CXmlDoc doc;
    doc.SetDoc(QStringLiteral("<a x='1'/>"));
    EXPECT_EQ(doc.GetAttrib("x"), QString());  // no main element
    const std::array<QStringView, 1> x = {u"x"};
    std::array<QString, 1> value = {QStringLiteral("stale")};
    // Without a main element the count is 0, and the output is still cleared, so a caller cannot
    // mistake an old value for a read one.
    EXPECT_EQ(doc.GetAttribs(x, value), 0);
    EXPECT_EQ(value[0], QString());
    doc.FindElem();
    EXPECT_EQ(doc.GetAttrib(nullptr), QString());
    EXPECT_EQ(doc.GetAttribs(x, value), 1);
    EXPECT_EQ(value[0], QStringLiteral("1"));
}

// One edit: the document, where to go, what to do, the exact text afterwards.
struct EditCase {
    const char* name;
    const char* before;
    // The last step of the path becomes the main element that the edit starts from.
    const char* path;  // walked with FindElem/IntoElem; empty: stay at the document level
    // Most edits chain calls with &&, so the first refusal ends the chain and gives false. The
    // lambdas capture nothing and work on the document they are handed, which lets one table
    // describe many independent documents.
    std::function<bool(CXmlDoc&)> edit;
    bool result;
    // This is compared for refused edits too. There it repeats the text before, which shows that a
    // refusal changes nothing.
    const char* after;
};

void runEdits(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDoc doc;
        // Each case gets its own document, and the parse result is ignored because several cases
        // start from unended elements that the edit has to complete.
        doc.SetDoc(QString::fromUtf8(c.before));
        walk(doc, QString::fromUtf8(c.path));
        EXPECT_EQ(c.edit(doc), c.result);
        EXPECT_EQ(doc.GetDoc(), QString::fromUtf8(c.after));
        // Checked after refused edits as well, so a call that returns false must not leave the
        // index half changed.
        expectConsistent(doc);
    }
}

// A rewritten value gets double quotes, and the text around it stays. A new attribute goes
// directly behind the last one, before any whitespace or closing slash. When "x=" has no value, it
// is first completed to x="", because otherwise the new attribute's name would be read as the
// value of x. XmlWrite_KeepRefs leaves complete references alone but still escapes the ampersand
// of "&x". In the last case \000 is a NUL between 1 and 2, and the value ends there.
TEST(XmlDocEdit, SetAttrib) {
    runEdits({
        {"rewrites a value in double quotes, others untouched", "<a x='1' y='3'/>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("x", "2"); }, true, "<a x=\"2\" y='3'/>"},
        {"escapes a new value", "<a/>", "a", [](CXmlDoc& d) { return d.SetAttrib("z", "<&>"); },
         true, "<a z=\"&lt;&amp;&gt;\"/>"},
        {"escapes quotes", "<a/>", "a", [](CXmlDoc& d) { return d.SetAttrib("q", "\"'"); }, true,
         "<a q=\"&quot;&apos;\"/>"},
        {"new one before whitespace and the slash", "<a />", "a",
         [](CXmlDoc& d) { return d.SetAttrib("z", "v"); }, true, "<a z=\"v\" />"},
        {"new one after the last attribute", "<a x=\"1\"   >t</a>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("z", "v"); }, true, "<a x=\"1\" z=\"v\"   >t</a>"},
        {"new ones in call order", "<a/>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("x", "1") && d.SetAttrib("y", 2) && d.SetAttrib("n", -5); },
         true, "<a x=\"1\" y=\"2\" n=\"-5\"/>"},
        {"an attribute without value gets one", "<a flag/>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("flag", "1"); }, true, "<a flag=\"1\"/>"},
        {"an unquoted value", "<a x=1>t</a>", "a", [](CXmlDoc& d) { return d.SetAttrib("x", "22"); },
         true, "<a x=\"22\">t</a>"},
        {"'=' without a value", "<a x= />", "a", [](CXmlDoc& d) { return d.SetAttrib("x", "1"); },
         true, "<a x=\"1\" />"},
        {"after '=' without a value", "<a x= />", "a",
         [](CXmlDoc& d) { return d.SetAttrib("z", "1"); }, true, "<a x=\"\" z=\"1\" />"},
        {"the slash of an unquoted value stays in it", "<a href=x/></a>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("z", "1"); }, true, "<a href=x/ z=\"1\"></a>"},
        {"keeps complete references", "<a/>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("x", "&amp;&#65;&x", XmlWrite_KeepRefs); }, true,
         "<a x=\"&amp;&#65;&amp;x\"/>"},
        {"a value with a line break is kept", "<a/>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("x", "1\r\n2"); }, true, "<a x=\"1\r\n2\"/>"},
        {"on a parent: children move with it", "<r a=\"1\">\r\n<b/>\r\n</r>", "r",
         [](CXmlDoc& d) {
             // The new value is one character longer than the old, so b moves by one. Finding b
             // and editing it afterwards works just when the positions of the children were moved
             // too.
             return d.SetAttrib("a", "22") && d.IntoElem() && d.FindElem("b") && d.SetAttrib("c", "3");
         },
         true, "<r a=\"22\">\r\n<b c=\"3\"/>\r\n</r>"},
        {"a name that could not be read back", "<a/>", "a",
         [](CXmlDoc& d) {
             // Joined with || so that the result is false just when each of the six names is
             // refused. A single accepted name would make the case fail.
             return d.SetAttrib("x y", "1") || d.SetAttrib("", "1") || d.SetAttrib("x=", "1") ||
                    d.SetAttrib("x/", "1") || d.SetAttrib("x>", "1") || d.SetAttrib(nullptr, "1");
         },
         false, "<a/>"},
        {"no main element", "<a/>", "", [](CXmlDoc& d) { return d.SetAttrib("x", "1"); }, false, "<a/>"},
        {"the value stops at its first NUL", "<a/>", "a",
         [](CXmlDoc& d) { return d.SetAttrib("x", QStringLiteral("1\0002")); }, true, "<a x=\"1\"/>"},
    });
}

// Data escapes '<' and '&' but leaves quotes and line breaks, unlike attribute values, where
// quotes are escaped. "]]>" cannot stand inside one CDATA section, so the text is cut after "]]"
// and continues in a second section. For a tag ending in "//>", dropping one slash would leave
// "/>" and close the element again, so a space is put between them. An element with child elements
// is refused, since new text would destroy them.
TEST(XmlDocEdit, SetData) {
    runEdits({
        {"completes an empty element", "<a/>", "a", [](CXmlDoc& d) { return d.SetData(""); }, true,
         "<a></a>"},
        {"replaces the '/' of <a />", "<a />", "a", [](CXmlDoc& d) { return d.SetData("x<y"); }, true,
         "<a >x&lt;y</a>"},
        {"replaces text and comments", "<a>x<!--c--></a>", "a",
         [](CXmlDoc& d) { return d.SetData(""); }, true, "<a></a>"},
        {"refuses an element with children", "<a><b/></a>", "a",
         [](CXmlDoc& d) { return d.SetData("x"); }, false, "<a><b/></a>"},
        {"quotes and line breaks stay", "<a>old</a>", "a",
         [](CXmlDoc& d) { return d.SetData("\"'\r\n&"); }, true, "<a>\"'\r\n&amp;</a>"},
        {"CDATA splits ]]>", "<a/>", "a",
         [](CXmlDoc& d) { return d.SetData("a]]>b", XmlWrite_CData); }, true,
         "<a><![CDATA[a]]]]><![CDATA[>b]]></a>"},
        {"completes an unended element", "<r><a></r>", "r/a",
         [](CXmlDoc& d) { return d.SetData("t"); }, true, "<r><a>t</a></r>"},
        {"moves the siblings after it", "<r><a>1</a><b x=\"1\"/></r>", "r/a",
         [](CXmlDoc& d) { return d.SetData("longer") && d.FindElem("b") && d.SetAttrib("x", "2"); },
         true, "<r><a>longer</a><b x=\"2\"/></r>"},
        {"<a //> keeps a space so it does not end in /> again", "<a //>", "a",
         [](CXmlDoc& d) { return d.SetData("x"); }, true, "<a / >x</a>"},
        {"the end tag takes the name as parsed", "<a=b/>", "a",
         [](CXmlDoc& d) { return d.SetData("t"); }, true, "<a=b>t</a=b>"},
        {"no main element", "<a/>", "", [](CXmlDoc& d) { return d.SetData("x"); }, false, "<a/>"},
    });
}

// The new element goes past the whitespace behind the main element when markup follows, but
// directly behind it when text follows, as in "<a/> t". Without a main element it becomes the last
// child. Empty content first gets a line break after the start tag, while text content does not.
// XmlWrite_NoLineBreak turns off both the added breaks and the skipping of whitespace.
TEST(XmlDocEdit, AddElem) {
    runEdits({
        {"after the main element, past its line end", "<r>\r\n<a/>\r\n</r>", "r/a",
         [](CXmlDoc& d) { return d.AddElem("b"); }, true, "<r>\r\n<a/>\r\n<b/>\r\n</r>"},
        {"between two siblings", "<r>\r\n<a/>\r\n<c/>\r\n</r>", "r/a",
         [](CXmlDoc& d) { return d.AddElem("b"); }, true, "<r>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</r>"},
        {"after the last child without a main element", "<r>\r\n<a/>\r\n<c/>\r\n</r>", "r",
         [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); }, true,
         "<r>\r\n<a/>\r\n<c/>\r\n<b/>\r\n</r>"},
        {"not past text that follows", "<r><a/> t</r>", "r/a",
         [](CXmlDoc& d) { return d.AddElem("b"); }, true, "<r><a/><b/>\r\n t</r>"},
        {"into empty content", "<r></r>", "r", [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); },
         true, "<r>\r\n<b/>\r\n</r>"},
        {"at the end of text content", "<r>t</r>", "r",
         [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); }, true, "<r>t<b/>\r\n</r>"},
        {"completes <r/>", "<r/>", "r", [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); }, true,
         "<r>\r\n<b/>\r\n</r>"},
        {"completes <r />", "<r />", "r", [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); },
         true, "<r >\r\n<b/>\r\n</r>"},
        {"completes <r //>", "<r //>", "r", [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); },
         true, "<r / >\r\n<b/>\r\n</r>"},
        {"completes an unended parent", "<p><r></p>", "p/r",
         [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b"); }, true, "<p><r>\r\n<b/>\r\n</r></p>"},
        {"with data, escaped", "<r/>", "r", [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b", "x&y"); },
         true, "<r>\r\n<b>x&amp;y</b>\r\n</r>"},
        {"with data as CDATA", "<r/>", "r",
         [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b", "<x>", XmlWrite_CData); }, true,
         "<r>\r\n<b><![CDATA[<x>]]></b>\r\n</r>"},
        {"without line breaks", "<r/>", "r",
         [](CXmlDoc& d) {
             // A null data pointer means no data and gives the short form. Flags are combined with
             // '|': the second call drops the line break and also puts a space before the slash.
             return d.IntoElem() && d.AddElem("b", nullptr, XmlWrite_NoLineBreak) &&
                    d.AddElem("c", nullptr, XmlWrite_NoLineBreak | XmlWrite_SpaceSlash);
         },
         true, "<r><b/><c /></r>"},
        {"without line breaks, no whitespace skipped", "<r><a/> </r>", "r/a",
         [](CXmlDoc& d) { return d.AddElem("b", nullptr, XmlWrite_NoLineBreak); }, true,
         "<r><a/><b/> </r>"},
        {"start tag only", "<r/>", "r",
         [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b", nullptr, XmlWrite_StartTagOnly); },
         true, "<r>\r\n<b>\r\n</r>"},
        {"start tag only refuses data", "<r/>", "r",
         [](CXmlDoc& d) { return d.IntoElem() && d.AddElem("b", "x", XmlWrite_StartTagOnly); }, false,
         "<r/>"},
        {"as a child: the main element stays", "<r>\r\n<a/>\r\n</r>", "r",
         [](CXmlDoc& d) {
             // With XmlWrite_AsChild, r stays the main element, so the second call adds another
             // child of r and not a sibling. The walk inside r still follows the additions,
             // because after IntoElem the main element is c, the one added last.
             return d.AddElem("b", nullptr, XmlWrite_AsChild) && d.GetTagName() == QLatin1String("r") &&
                    d.AddElem("c", nullptr, XmlWrite_AsChild) && d.IntoElem() &&
                    d.GetTagName() == QLatin1String("c");
         },
         true, "<r>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</r>"},
        {"as a child needs a main element", "<r/>", "",
         [](CXmlDoc& d) { return d.AddElem("b", nullptr, XmlWrite_AsChild); }, false, "<r/>"},
        {"a root after the declaration", "<?xml version=\"1.0\"?>\r\n", "",
         [](CXmlDoc& d) { return d.AddElem("root"); }, true, "<?xml version=\"1.0\"?>\r\n<root/>\r\n"},
        {"after the root without a line end", "<a/>", "", [](CXmlDoc& d) { return d.AddElem("b"); },
         true, "<a/><b/>\r\n"},
        {"names that could not be read back", "<r/>", "r",
         [](CXmlDoc& d) {
             // As with the attribute names, || demands that each name is refused. A digit or a
             // hyphen cannot begin an element name, although both may appear later in it.
             return d.AddElem("") || d.AddElem("a b") || d.AddElem("1a") || d.AddElem("a>") ||
                    d.AddElem("a/") || d.AddElem("-a") || d.AddElem(nullptr);
         },
         false, "<r/>"},
        {"then edited further", "<r>\r\n<a/>\r\n</r>", "r/a",
         [](CXmlDoc& d) {
             // Each added element becomes the main element, so k goes to b and "u" replaces the
             // "t" of c. The search then fails, because c is the last child, and leaves c in
             // place.
             return d.AddElem("b") && d.SetAttrib("k", "v") && d.AddElem("c", "t") && d.SetData("u") &&
                    d.FindElem() == false && d.GetTagName() == QLatin1String("c");
         },
         true, "<r>\r\n<a/>\r\n<b k=\"v\"/>\r\n<c>u</c>\r\n</r>"},
    });
}

TEST(XmlDocEdit, RemoveElem) {
    runEdits({
        {"the first with its line end; FindElem goes on", "<r>\r\n<a/>\r\n<b/>\r\n</r>", "r/a",
         [](CXmlDoc& d) {
             // There is no sibling before the first child, so after its removal no element is the
             // main one. The next search still goes on with the element that followed, here b.
             return d.RemoveElem() && d.GetTagName().isEmpty() && d.FindElem() &&
                    d.GetTagName() == QLatin1String("b");
         },
         true, "<r>\r\n<b/>\r\n</r>"},
        {"every Node in a loop", "<r>\r\n<Node/>\r\n<x/>\r\n<Node a=\"1\">\r\n<Node/>\r\n</Node>\r\n</r>",
         "r",
         [](CXmlDoc& d) {
             d.IntoElem();
             // Removing steps back to the sibling before, so the loop needs no reset and skips
             // nothing. The first Node goes, the search passes x and finds the second Node, and
             // that one takes its nested Node with it.
             while (d.FindElem("Node"))
                 d.RemoveElem();
             // After the last removal x is the main element, and a search starts behind it.
             // Without the reset, looking for x would fail.
             d.ResetPos();
             return d.FindElem("x") && !d.FindElem();
         },
         true, "<r>\r\n<x/>\r\n</r>"},
        {"text after it stays", "<r><a/> t</r>", "r/a", [](CXmlDoc& d) { return d.RemoveElem(); },
         true, "<r> t</r>"},
        {"the root", "<a>x</a>\r\n", "a", [](CXmlDoc& d) { return d.RemoveElem(); }, true, ""},
        {"the middle one, then the next is edited", "<r><a/><b>x</b><c/></r>", "r/b",
         [](CXmlDoc& d) {
             // The main element after the removal is a, the sibling before b. FindElem then
             // reaches c, whose position must have moved by the length of the removed b for the
             // attribute to land in the right place.
             return d.RemoveElem() && d.GetTagName() == QLatin1String("a") && d.FindElem() &&
                    d.SetAttrib("k", "1");
         },
         true, "<r><a/><c k=\"1\"/></r>"},
        {"the last, then one added after the previous", "<r>\r\n<a/>\r\n<b/>\r\n</r>", "r/b",
         [](CXmlDoc& d) { return d.RemoveElem() && d.AddElem("c"); }, true,
         "<r>\r\n<a/>\r\n<c/>\r\n</r>"},
        {"no main element", "<a/>", "", [](CXmlDoc& d) { return d.RemoveElem(); }, false, "<a/>"},
    });
}

TEST(XmlDocEdit, KeepsEverythingAnEditDoesNotTouch) {
    // A file a user edited: declaration, comments, tabs, LF and CRLF mixed, single quotes.
    const QString before = QStringLiteral(
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<!-- settings -->\r\n"
        "<Setting>\n"
        "\t<LanguageMode>English</LanguageMode>   <!-- the language -->\n"
        "\t<WaterMark Type='0'  FontSize = \"60\" ShowText='a&amp;b'/>\r\n"
        "\t<Node name='root' type='0'>\n"
        "\t\t<Node name='book' type='2'/>\n"
        "\t</Node>\n"
        "</Setting>\n");
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(before));
    walk(doc, QStringLiteral("Setting/LanguageMode"));
    ASSERT_TRUE(doc.SetData("Chinese"));
    ASSERT_TRUE(doc.FindElem("WaterMark"));
    // The spaces around '=' and the double space before FontSize stay as the user wrote them,
    // because just the quoted value is replaced.
    ASSERT_TRUE(doc.SetAttrib("FontSize", 72));
    ASSERT_TRUE(doc.SetAttrib("Angle", 0));
    doc.ResetPos();
    // The inner Node disappears together with its parent, so one pass over the children of Setting
    // is enough. WaterMark is then the sibling before and becomes the main element.
    while (doc.FindElem("Node")) {
        ASSERT_TRUE(doc.RemoveElem());
    }
    // The removed Node leaves its leading tab behind. AddElem skips the line end and this tab
    // after WaterMark, so the new element stands indented in the old place, but its own line ends
    // in CRLF in a file that otherwise mostly uses LF.
    ASSERT_TRUE(doc.AddElem("Node"));
    ASSERT_TRUE(doc.SetAttrib("name", "root"));
    EXPECT_EQ(doc.GetDoc(), QStringLiteral(
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<!-- settings -->\r\n"
        "<Setting>\n"
        "\t<LanguageMode>Chinese</LanguageMode>   <!-- the language -->\n"
        "\t<WaterMark Type='0'  FontSize = \"72\" ShowText='a&amp;b' Angle=\"0\"/>\r\n"
        "\t<Node name=\"root\"/>\r\n"
        "</Setting>\n"));
    expectConsistent(doc);
}

TEST(XmlDocEdit, ABookTreeWrittenAnewReadsBack) {
    CXmlDoc doc;
    doc.SetDoc(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Setting>\r\n"
                              "<LanguageMode>English</LanguageMode>\r\n</Setting>\r\n"));
    walk(doc, QStringLiteral("Setting"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddElem("Node"));
    doc.SetAttrib("name", "Library");
    doc.SetAttrib("type", 0);
    // Library is still a short-form tag here. The first book added inside it opens the tag, and
    // the attributes set just before have to survive that.
    ASSERT_TRUE(doc.IntoElem());
    for (int book = 0; book < 3; ++book) {
        ASSERT_TRUE(doc.AddElem("Node"));
        // The name contains each character that an attribute value escapes. Reading it back
        // unchanged further down shows that writing and decoding fit together.
        doc.SetAttrib("name", QStringLiteral("Book %1 <\"&'>").arg(book));
        doc.SetAttrib("type", 2);
        ASSERT_TRUE(doc.IntoElem());
        for (int page = 0; page < 4; ++page) {
            ASSERT_TRUE(doc.AddElem("Node"));
            doc.SetAttrib("name", QStringLiteral("p%1.jpg").arg(page));
            doc.SetAttrib("type", 3);
        }
        // Leaving makes the book the main element again, so the next book is added after it as a
        // sibling. Without this call the second book would be nested behind the pages of the
        // first.
        ASSERT_TRUE(doc.OutOfElem());
    }
    expectConsistent(doc);
    CXmlDoc read;
    ASSERT_TRUE(read.SetDoc(doc.GetDoc()));
    walk(read, QStringLiteral("Setting/Node"));
    ASSERT_TRUE(read.IntoElem());
    int books = 0;
    while (read.FindElem("Node")) {
        EXPECT_EQ(read.GetAttrib("name"), QStringLiteral("Book %1 <\"&'>").arg(books));
        read.IntoElem();
        int pages = 0;
        while (read.FindElem("Node")) {
            EXPECT_EQ(read.GetAttrib("name"), QStringLiteral("p%1.jpg").arg(pages++));
        }
        EXPECT_EQ(pages, 4);
        // Needed before the next search: inside the book the walk stands at its last page, and
        // FindElem would find no further book there.
        read.OutOfElem();
        ++books;
    }
    EXPECT_EQ(books, 3);
    // The end of the text shows the nesting: the last page is followed by the end tags of the
    // third book, of Library and of Setting, each on its own line.
    EXPECT_TRUE(doc.GetDoc().contains(QStringLiteral(
        "<Node name=\"p3.jpg\" type=\"3\"/>\r\n</Node>\r\n</Node>\r\n</Setting>\r\n")));
}

TEST(XmlDocEdit, ManyEditsOnALargeDocumentKeepTheIndex) {
    // More than one segment of element records, edited all over.
    QString text = QStringLiteral("<r>\r\n");
    for (int i = 0; i < 70000; ++i)
        text += QStringLiteral("<e i=\"%1\"/>\r\n").arg(i);
    text += QStringLiteral("</r>\r\n");
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(text));
    walk(doc, QStringLiteral("r"));
    ASSERT_TRUE(doc.IntoElem());
    int n = 0;
    // Here n counts the e elements found, not their positions in the changed document. Since
    // nothing is skipped or found twice, it equals the original number i of the element.
    while (doc.FindElem("e")) {
        if (n % 1000 == 0) {
            ASSERT_TRUE(doc.SetAttrib("i", QStringLiteral("edited %1").arg(n)));
        } else if (n % 1000 == 1) {
            // The removal steps back to the element before, so the next search finds the original
            // number n + 1. Element 2 is therefore still reached after element 1 is gone.
            ASSERT_TRUE(doc.RemoveElem());
        } else if (n % 1000 == 2) {
            // The new element becomes the main one and the search goes on behind it. Its name
            // differs from e, so it does not disturb the count.
            ASSERT_TRUE(doc.AddElem("added", "x"));
        }
        ++n;
    }
    // Seventy elements were edited, seventy removed and seventy added behind, and still each
    // original e was met exactly once.
    EXPECT_EQ(n, 70000);
    EXPECT_EQ(fs::xmlIndexProblem(doc), QString());
    doc.ResetPos();
    // The first element of this name stands behind the e numbered 2. Finding it by name means
    // walking from the start over records that were changed and moved.
    ASSERT_TRUE(doc.FindElem("added"));
    EXPECT_EQ(doc.GetData(), QStringLiteral("x"));
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElem("e"));
    EXPECT_EQ(doc.GetAttrib("i"), QStringLiteral("edited 0"));
}

}  // namespace
