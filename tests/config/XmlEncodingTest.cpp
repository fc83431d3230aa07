// Encodings: names and code pages, the UTF-8 test, the declared encoding, conversions, and files
// read and written back in the encoding they came in.

#include "config/XmlDoc.h"
#include "config/XmlEncoding.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // An unreadable file gives a marker text instead of an empty array, so it cannot pass for a
    // file that exists but is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncation matters because the table test writes each case to the same path. A shorter case
    // would otherwise keep the tail of the longer one before it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Works on UTF-16 units, not on characters: a character outside the basic plane comes as two
// units, and the bytes are swapped within each unit while the units keep their order. For U+4E2D
// the big-endian bytes are 4E 2D and the little-endian ones 2D 4E. No byte order mark is written,
// so the callers put it in front.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // The explicit length of 1 is needed because the high byte of an ASCII character is zero,
        // and a NUL-terminated reading would drop it.
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

// An empty name gives 0 and an unknown one -1. Most names match in either case, but "UTF-32" and
// "utf-32" give different numbers. Spaces are part of the name: "cp1256 " is known with its
// trailing space, while "UTF-8 " is not known. Overlong and non-ASCII names are also answered with
// -1.
TEST(XmlEncoding, NamesToCodePages) {
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("UTF-8"), 65001},      {QStringLiteral("utf-8"), 65001},
        {QStringLiteral("Utf8"), 65001},       {QStringLiteral("GB2312"), 936},
        {QStringLiteral("gbk"), 936},          {QStringLiteral("GB18030"), 54936},
        {QStringLiteral("ISO-8859-1"), 28591}, {QStringLiteral("cp1256 "), 1256},
        {QStringLiteral("shift-jis"), 932},    {QStringLiteral("shifft_jis"), 932},
        {QStringLiteral("Shift_JIS"), 932},    {QStringLiteral("Big5"), 950},
        {QStringLiteral("windows-1252"), 1252}, {QStringLiteral("UTF-32"), 65005},
        {QStringLiteral("UTF-32BE"), 65005},   {QStringLiteral("utf-32"), 12000},
        {QStringLiteral("UTF-16"), 1200},      {QStringLiteral("koi8-r"), 20866},
        {QString(), 0},                        {QStringLiteral("no-such-encoding"), -1},
        {QStringLiteral("UTF-8 "), -1},        {QString(100, QLatin1Char('a')), -1},
        {QStringLiteral("ÜTF-8"), -1},
    };
    for (const auto& [name, cp] : cases)
        EXPECT_EQ(XmlEncodingToCodePage(name), cp) << name.toStdString();
}

TEST(XmlEncoding, CodePagesConvertedHere) {
    // The results 0 and -1 of the name lookup count as supported too, so the answer for an empty
    // or unknown name can be passed on without a check.
    for (int cp : {0, -1, 437, 850, 866, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1255,
                   1256, 1258, 1361, 10000, 20127, 20866, 20932, 21866, 28591, 28592, 28595,
                   28597, 28599, 28605, 38598, 50220, 50225, 51949, 54936, 65000, 65001})
        EXPECT_TRUE(fs::xmlCodePageSupported(cp)) << cp;
    // Not convertible here: read and written as GB18030 like the system code page.
    for (int cp : {720, 853, 10001, 20000, 29001, 52936, 57002})
        EXPECT_FALSE(fs::xmlCodePageSupported(cp)) << cp;
    bool loss = false;
    // Code page 720 is one of the unsupported ones above, and 中 still becomes D6 D0, its GB18030
    // form. The next line shows that code page 0 decodes these two bytes the same way.
    EXPECT_EQ(fs::xmlEncodeText(u"中", 720, &loss), QByteArray("\xD6\xD0"));
    EXPECT_EQ(fs::xmlDecodeBytes("\xD6\xD0", 2, 0), QStringLiteral("中"));
}

// The limits are tested from both sides. E0 A0 80 is U+0800, the smallest character that needs
// three bytes, and F4 8F BF BF is U+10FFFF, the largest of all, while F4 90 80 80 would be
// 0x110000. A sequence cut off at the end of the input counts as invalid. Input containing a NUL
// is given with its length, since the literal would otherwise end there.
TEST(XmlEncoding, Utf8Test) {
    const std::pair<QByteArray, bool> cases[] = {
        {QByteArray("abc"), true},
        {QByteArray(""), true},
        {QByteArray("\xC3\xA9"), true},
        {QByteArray("\xC3"), false},
        {QByteArray("a\xC3"), false},
        {QByteArray("\xF8\x80\x80\x80\x80"), false},
        {QByteArray("\xC0\x80"), false},         // overlong
        {QByteArray("\xED\xA0\x80"), false},     // a surrogate
        {QByteArray("\xF4\x90\x80\x80"), false},  // above U+10FFFF
        {QByteArray("\xEF\xBF\xBD\xE0\xA0\x80\xF4\x8F\xBF\xBF"), true},
        {QByteArray("\xF0\x9F\x98\x80"), true},
        {QByteArray("\xD6\xD0\xCE\xC4"), false},  // GBK: the UTF-8 decoder would replace it
        {QByteArray("ok\0\xFF", 4), true},       // stops at the first NUL
        {QByteArray("\xC3\x41"), false},
    };
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(XmlIsUtf8(bytes.constData(), bytes.size()), utf8) << bytes.toHex().toStdString();
}

// An XML declaration counts just at the very first character, so a space or comment before it
// gives an empty name. Letter case is ignored, and the value is returned as written, with
// references not decoded. In HTML a Content-Type meta whose content lacks a charset is passed
// over, but one without a content attribute ends the search. So does the end of the head.
TEST(XmlEncoding, DeclaredEncoding) {
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "ISO-8859-1"},
        {"<?xml version='1.0' encoding='gb2312'?>", "gb2312"},
        {"<?XML ENCODING=\"x\"?>", "x"},
        {"<?xml version=\"1.0\"?><a/>", ""},
        {" <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", ""},
        {"<!--c--><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", ""},
        {"<?xml encoding=\"UTF&#45;8\"?>", "UTF&#45;8"},
        {"<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=gb2312\">",
         "gb2312"},
        {"<HTML><META HTTP-EQUIV='Content-Type' CONTENT='text/html;charset=Big5'/></HTML>", "Big5"},
        {"<html><head><meta name=\"x\"><meta http-equiv=\"Content-Type\" content=\"text/html\">"
         "<meta http-equiv=\"Content-Type\" content=\"charset=koi8-r\">",
         "koi8-r"},
        {"<html><head><meta http-equiv=\"Content-Type\"><meta http-equiv=\"Content-Type\" "
         "content=\"charset=x\">",
         ""},
        {"<html><head></head><meta http-equiv=\"Content-Type\" content=\"charset=x\">", ""},
        {"<body><meta http-equiv=\"Content-Type\" content=\"charset=x\">", ""},
        {"<html><1><meta http-equiv=\"Content-Type\" content=\"charset=x\">", ""},
        {"", ""},
    };
    for (const auto& [text, encoding] : cases)
        EXPECT_EQ(XmlDeclaredEncoding(QString::fromUtf8(text)), QString::fromUtf8(encoding)) << text;
}

TEST(XmlEncoding, TextConversions) {
    // UTF-8 to code points and back, coded by the class itself.
    const QByteArray utf8("a\xC3\xA9\xF0\x9F\x98\x80\xFF");
    // The target encoding comes first, then the source, then the input with its length in source
    // units, here 8 bytes.
    CXmlTextConv toCodePoints(QStringLiteral("UTF-32"), QStringLiteral("UTF-8"), utf8.constData(),
                              static_cast<int>(utf8.size()));
    // Without a buffer, Convert returns the size needed, so the caller can allocate and call
    // again. The input holds a, é, an emoji and a stray FF byte, which becomes '?', hence 4.
    const int count = toCodePoints.Convert();
    ASSERT_EQ(count, 4);
    std::vector<char32_t> cps(static_cast<size_t>(count));
    EXPECT_EQ(toCodePoints.Convert(cps.data()), 4);
    EXPECT_EQ(cps, (std::vector<char32_t>{0x61, 0xE9, 0x1F600, u'?'}));

    // The length 3 leaves out the question mark that stood for the bad byte. The three code points
    // need 1, 2 and 4 bytes, so the result has 7.
    CXmlTextConv back(QStringLiteral("UTF-8"), QStringLiteral("UTF-32"), cps.data(), 3);
    QByteArray bytes(back.Convert(), '\0');
    back.Convert(bytes.data());
    EXPECT_EQ(bytes, QByteArray("a\xC3\xA9\xF0\x9F\x98\x80"));

    // UTF-16 to code points: a lone surrogate at the end gives '?'.
    const char16_t units[] = {u'x', 0xD83D, 0xDE00, 0xD800};
    CXmlTextConv fromUtf16(QStringLiteral("UTF-32"), QStringLiteral("UTF-16"), units, 4);
    // Four units give three code points: x, the pair D83D DE00 joined to 1F600, and the lone D800.
    std::vector<char32_t> out(static_cast<size_t>(fromUtf16.Convert()));
    fromUtf16.Convert(out.data());
    EXPECT_EQ(out, (std::vector<char32_t>{u'x', 0x1F600, u'?'}));

    // UTF-16 to a code page, with the loss reported; then to another target.
    const QString text = QStringLiteral("é€中");
    CXmlTextConv toLatin1(QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-16"), text.utf16(),
                          static_cast<int>(text.size()));
    QByteArray latin1(toLatin1.Convert(), '\0');
    toLatin1.Convert(latin1.data());
    EXPECT_EQ(latin1, QByteArray("\xE9??"));
    // ISO-8859-1 has é but neither € nor 中. Both were replaced by '?', which sets the flag.
    EXPECT_TRUE(toLatin1.m_bLoss);
    const QString gbk = QStringLiteral("GBK");
    // A name passed to Convert changes the target and keeps the input. The next call gives no name
    // and still writes GBK, so the two calls agree on the size: three characters of two bytes
    // each.
    QByteArray gb(toLatin1.Convert(nullptr, &gbk), '\0');
    toLatin1.Convert(gb.data());
    EXPECT_EQ(gb, QByteArray("\xA8\xA6\xA2\xE3\xD6\xD0"));
    // The flag describes the latest conversion. GBK can hold the three characters, so the loss
    // from ISO-8859-1 no longer shows.
    EXPECT_FALSE(toLatin1.m_bLoss);

    // Code pages whose conversion cannot report a loss report none.
    bool loss = false;
    // The same lone surrogate is used for both targets. UTF-8 reports nothing and windows-1252
    // does, so a false value does not prove that the text was kept unchanged.
    fs::xmlEncodeText(QString(QChar(0xD800)), 65001, &loss);
    EXPECT_FALSE(loss);
    fs::xmlEncodeText(QString(QChar(0xD800)), 1252, &loss);
    EXPECT_TRUE(loss);
}

// A file read and written back: the text it gives, the flags, and the bytes Save writes.
struct FileCase {
    const char* name;
    QByteArray bytes;
    QString text;
    // Compared for equality, so a case with 0 also requires that no mark was recorded.
    unsigned flags;
    QByteArray saved;  // empty: the same bytes as read
    const char* result;  // must appear in the load's result text
};

// A byte order mark is not part of the text: it shows up in the flags, and Save writes it back.
// Undeclared bytes are tested for UTF-8 and otherwise read as GB18030. These are then saved as
// UTF-8, so their bytes change, while a file that names an unknown encoding keeps its GB18030
// bytes. The length in the result text counts bytes: "<a>é</a>" has 3 + 2 + 4 = 9.
TEST(XmlFile, EachEncodingReadsAndWritesBack) {
    const QString nihao = QStringLiteral("中文");
    const FileCase cases[] = {
        {"UTF-8 declared, CRLF",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>\xC3\xA9\xE4\xB8\xAD</a>\r\n",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>é中</a>\r\n"), 0, {},
         "<read encoding=\"UTF-8\" length=\"54\"/>"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", QStringLiteral("<a>é</a>"),
         XmlFile_Utf8Bom, {}, "<bom/>"},
        {"UTF-16LE with a mark", QByteArray("\xFF\xFE") + utf16(QStringLiteral("<a>é中😀</a>"), false),
         QStringLiteral("<a>é中😀</a>"), XmlFile_Utf16LE, {}, "<bom/>"},
        {"UTF-16BE with a mark", QByteArray("\xFE\xFF") + utf16(QStringLiteral("<a>é中😀</a>"), true),
         QStringLiteral("<a>é中😀</a>"), XmlFile_Utf16BE, {}, "<endian_swap/>"},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>"), 0, {},
         "<read encoding=\"ISO-8859-1\""},
        {"GB2312 declared", "<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xD6\xD0\xCE\xC4</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><a>") + nihao + QStringLiteral("</a>"),
         0, {}, "<converted_to encoding=\"UTF-16\""},
        {"Shift_JIS declared", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x93\xFA\x96\x7B</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>日本</a>"), 0, {}, ""},
        {"windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>€</a>"), 0, {}, ""},
        {"an unknown name: GB18030", "<?xml version=\"1.0\" encoding=\"no-such\"?><a>\xD6\xD0</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"no-such\"?><a>中</a>"), 0, {}, ""},
        {"an HTML charset",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"/>"
         "<title>\xD6\xD0</title></head></html>",
         QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=gb2312\"/><title>中</title></head></html>"),
         0, {}, "<read encoding=\"gb2312\""},
        {"no mark or declaration, '<' first, valid UTF-8", "<a>\xC3\xA9</a>",
         QStringLiteral("<a>é</a>"), 0, {}, "<read encoding=\"UTF-8\" length=\"9\"/><utf8_detection/>"},
        {"no mark or declaration, '<' first, not UTF-8: GB18030, written as UTF-8",
         "<a>\xD6\xD0\xCE\xC4</a>", QStringLiteral("<a>") + nihao + QStringLiteral("</a>"), 0,
         "<a>\xE4\xB8\xAD\xE6\x96\x87</a>", "<utf8_detection/>"},
        {"no mark or declaration, valid UTF-8", " <a>\xC3\xA9</a>", QStringLiteral(" <a>é</a>"), 0,
         {}, "<read encoding=\"UTF-8\" length=\"10\"/><utf8_detection/>"},
        {"no mark, declaration or valid UTF-8: GB18030, written as UTF-8",
         " <a>\xD6\xD0\xCE\xC4</a>", QStringLiteral(" <a>") + nihao + QStringLiteral("</a>"), 0,
         " <a>\xE4\xB8\xAD\xE6\x96\x87</a>", "<read encoding=\"\" length=\"12\"/><utf8_detection/>"},
        {"UTF-16 declared without a mark: tested like unknown bytes",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\xC3\xA9</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>é</a>"), 0, {}, "<utf8_detection/>"},
        {"NUL bytes dropped", QByteArray("<a>x\0y</a>", 10), QStringLiteral("<a>xy</a>"), 0,
         "<a>xy</a>", "<nulls_removed count=\"1\"/>"},
        {"NUL units dropped", QByteArray("\xFF\xFE") + utf16(QStringLiteral("<a>"), false) +
                                  QByteArray(2, '\0') + utf16(QStringLiteral("</a>"), false),
         QStringLiteral("<a></a>"), XmlFile_Utf16LE,
         QByteArray("\xFF\xFE") + utf16(QStringLiteral("<a></a>"), false), "<nulls_removed count=\"1\"/>"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.filePath(QStringLiteral("in.xml"));
        const QString out = dir.filePath(QStringLiteral("out.xml"));
        writeBytes(in, c.bytes);
        CXmlDoc doc;
        doc.Load(in);
        EXPECT_EQ(doc.GetDoc(), c.text);
        EXPECT_EQ(doc.GetDocFlags(), c.flags);
        EXPECT_TRUE(doc.GetResult().contains(QString::fromUtf8(c.result))) << doc.GetResult().toStdString();
        // Saving goes to a second file, so the comparison cannot succeed just because the input
        // was left untouched.
        ASSERT_TRUE(doc.Save(out)) << doc.GetResult().toStdString();
        EXPECT_EQ(readBytes(out), c.saved.isEmpty() ? c.bytes : c.saved);
        // The saved file has to give the same text when loaded on its own. This matters most where
        // the bytes changed, as in the cases read as GB18030 and written as UTF-8.
        CXmlDoc again;
        again.Load(out);
        EXPECT_EQ(again.GetDoc(), c.text);
    }
}

TEST(XmlFile, LegacyMarkupWithoutDeclarationIsReadAsGb18030) {
    // A language file saved by an old editor in the system code page, with no declaration.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    // The first of these bytes announces a two-byte UTF-8 sequence, but D0 is no continuation
    // byte. The text thus fails the UTF-8 test and is read as GB18030.
    writeBytes(path, "<Language><Main><Caption>\xD6\xD0\xCE\xC4</Caption></Main></Language>");
    CXmlDoc doc;
    EXPECT_TRUE(doc.Load(path));
    EXPECT_TRUE(doc.FindElem(QStringLiteral("Language")));
    doc.IntoElem();
    EXPECT_TRUE(doc.FindElem(QStringLiteral("Main")));
    doc.IntoElem();
    EXPECT_TRUE(doc.FindElem(QStringLiteral("Caption")));
    EXPECT_EQ(doc.GetData(), QStringLiteral("中文"));
    // U+FFFD is the character a decoder puts in place of bytes it cannot read. Its absence shows
    // that the bytes were not forced through UTF-8.
    EXPECT_FALSE(doc.GetDoc().contains(QChar(0xFFFD)));
}

TEST(XmlFile, SaveReportsCharactersTheEncodingCannotHold) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("latin1.xml"));
    CXmlDoc doc;
    doc.SetDoc(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>中é</a>"));
    // Save succeeds although a character was lost. A caller who cares must look for
    // conversion_loss in the result text, because the return value does not tell.
    ASSERT_TRUE(doc.Save(path));
    EXPECT_EQ(readBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>?\xE9</a>"));
    EXPECT_TRUE(doc.GetResult().contains(QStringLiteral("<conversion_loss/>")));
    EXPECT_TRUE(doc.GetResult().contains(QStringLiteral("<write encoding=\"ISO-8859-1\"")));
}

TEST(XmlFile, FailuresLeaveAnEmptyDocumentOrReportTheSave) {
    QTemporaryDir dir;
    CXmlDoc doc;
    ASSERT_TRUE(doc.SetDoc(QStringLiteral("<a><b/></a>")));
    // The failed load discards the document held before, so a caller cannot go on working with the
    // old text by accident.
    EXPECT_FALSE(doc.Load(dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_EQ(doc.GetDoc(), QString());
    EXPECT_FALSE(doc.FindElem());
    EXPECT_TRUE(doc.GetResult().startsWith(QStringLiteral("<file_error msg=\"")));
    EXPECT_TRUE(doc.GetResult().contains(QStringLiteral(" n=\"2\"/>")));

    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    writeBytes(empty, QByteArray());
    // An empty file gives false without a file error and without a complaint about a missing root.
    // The return value alone therefore does not tell it apart from a file that cannot be read.
    EXPECT_FALSE(doc.Load(empty));
    EXPECT_EQ(doc.GetDoc(), QString());
    EXPECT_FALSE(doc.GetResult().contains(QStringLiteral("no_root_element")));
    EXPECT_FALSE(doc.GetResult().contains(QStringLiteral("file_error")));

    EXPECT_FALSE(doc.Load(dir.path()));  // a folder cannot be read
    EXPECT_TRUE(doc.GetResult().contains(QStringLiteral("file_error")));

    doc.SetDoc(QStringLiteral("<a><b/></a>"));
    // The walk moves to b first so that the check after the failed Save can show that the position
    // was kept. A freshly set document has no position to lose.
    doc.FindElem();
    doc.IntoElem();
    doc.FindElem();
    EXPECT_FALSE(doc.Save(dir.filePath(QStringLiteral("no/such/folder/x.xml"))));
    EXPECT_TRUE(doc.GetResult().contains(QStringLiteral("file_error")));
    EXPECT_EQ(doc.GetTagName(), QStringLiteral("b"));  // text, index and position unchanged
    EXPECT_EQ(doc.GetDoc(), QStringLiteral("<a><b/></a>"));
}

TEST(XmlFile, AConfigurationFileEditedInPlaceKeepsEveryOtherByte) {
    // A fixture written the way the program writes Config.xml, then changed as the settings and tree
    // saves change it.
    const QString fixture = fs::test::fixture(QStringLiteral("config/fixtures/Config.xml"));
    // The raw bytes are kept, not the decoded text, so that line ends, declaration and spacing are
    // part of the final comparison.
    const QByteArray original = readBytes(fixture);
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(fixture)) << doc.GetResult().toStdString();
    ASSERT_TRUE(doc.FindElem());
    ASSERT_TRUE(doc.IntoElem());
    // FindElem goes forward, so OutputDir has to come before WaterMark in the fixture for these
    // two searches to work without a reset.
    ASSERT_TRUE(doc.FindElem("OutputDir"));
    ASSERT_TRUE(doc.SetData(QStringLiteral("/home/anna/Bücher & Akten")));
    ASSERT_TRUE(doc.FindElem("WaterMark"));
    ASSERT_TRUE(doc.SetAttrib("FontSize", 48));
    doc.ResetPos();
    while (doc.FindElem("Node")) {
        ASSERT_TRUE(doc.RemoveElem());
    }
    // The loop has removed the Node elements on this level, so the new one takes their place
    // behind the remaining settings. The three attributes below appear in the order of the calls.
    ASSERT_TRUE(doc.AddElem("Node"));
    ASSERT_TRUE(doc.SetAttrib("name", "Library"));
    ASSERT_TRUE(doc.SetAttrib("type", 0));
    ASSERT_TRUE(doc.SetAttrib("createTime", "20240301101010123"));

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Config.xml"));
    ASSERT_TRUE(doc.Save(out));
    QByteArray expected = original;
    // The literal is split after \xBC because the following c is a hex digit and would be taken
    // into the escape. The two bytes are the UTF-8 form of ü, and the ampersand is expected
    // escaped.
    expected.replace("<OutputDir>/home/anna/KVOutput</OutputDir>",
                     "<OutputDir>/home/anna/B\xC3\xBC" "cher &amp; Akten</OutputDir>");
    // This replaces each occurrence, so the fixture may contain this exact attribute just once, in
    // WaterMark.
    expected.replace("FontSize=\"60\"", "FontSize=\"48\"");
    // The range from the first Node to the end tag of Setting is replaced as a whole. This fits
    // just as long as the Node elements are the last children in the fixture, with nothing else
    // between or after them.
    const qsizetype from = expected.indexOf("<Node ");
    const qsizetype to = expected.indexOf("</Setting>");
    expected.replace(from, to - from,
                     "<Node name=\"Library\" type=\"0\" createTime=\"20240301101010123\"/>\r\n");
    EXPECT_EQ(readBytes(out), expected);
}

}  // namespace
