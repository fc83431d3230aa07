/*
 * Maps encoding names to code pages, finds the encoding a text declares, tests bytes for UTF-8 and
 * converts between bytes and UTF-16. A conversion first reduces its code page to one that can be
 * carried out; UTF-8, UTF-16 and the four-byte forms are converted with Qt and plain loops, the
 * others through iconv with host-order UTF-16 on the other side. CXmlTextConv sits on top: Convert
 * turns its two encoding names into code pages and, but for two direct routes between UTF-8 and
 * code points, goes through UTF-16.
 */
#include "config/XmlEncoding.h"

#include "config/XmlScanner.h"
#include "config/XmlText.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <vector>

namespace {

// A row of the name table. XmlEncodingToCodePage searches the table by halves, so a row out of
// order can hide itself or others, and it folds A-Z in the name first, so a row with a capital
// letter would never match.
struct EncodingName {
    const char16_t* name;
    int codePage;
};

// Encoding names (lower case, sorted by their UTF-16 units) with their Windows code pages.
constexpr EncodingName kEncodingNames[] = {
    {u"_iso-2022-jp", 50221}, {u"_iso-2022-jp$sio", 50222}, {u"ansi_x3.4-1968", 20127},
    {u"ansi_x3.4-1986", 20127}, {u"arabic", 28596}, {u"ascii", 20127}, {u"asmo-708", 708},
    {u"big5", 950}, {u"big5-hkscs", 950}, {u"ccsid00858", 858}, {u"chinese", 936}, {u"cn-big5", 950},
    {u"cn-gb", 936}, {u"codepage437", 437}, {u"cp-gr", 869}, {u"cp-is", 861}, {u"cp00858", 858},
    {u"cp1125", 1125}, {u"cp1133", 1133}, {u"cp1200", 1200}, {u"cp12000", 12000}, {u"cp12001", 12001},
    {u"cp1201", 1201}, {u"cp1250", 1250}, {u"cp1251", 1251}, {u"cp1252", 1252}, {u"cp1253", 1253},
    {u"cp1254", 1254}, {u"cp1255", 1255}, {u"cp1256", 1256}, {u"cp1256 ", 1256}, {u"cp1257", 1257},
    {u"cp1258", 1258}, {u"cp1361", 1361}, {u"cp154", 154}, {u"cp367", 20127}, {u"cp437", 437},
    {u"cp500", 500}, {u"cp50221", 50221}, {u"cp51932", 51932}, {u"cp65001", 65001}, {u"cp737", 737},
    {u"cp775", 775}, {u"cp819", 28591}, {u"cp850", 850}, {u"cp852", 852}, {u"cp853", 853},
    {u"cp855", 855}, {u"cp857", 857}, {u"cp858", 858}, {u"cp860", 860}, {u"cp861", 861},
    {u"cp862", 862}, {u"cp863", 863}, {u"cp864", 864}, {u"cp865", 865}, {u"cp866", 866},
    {u"cp869", 869}, {u"cp874", 874}, {u"cp932", 932}, {u"cp936", 936}, {u"cp949", 949},
    {u"cp950", 950}, {u"csascii", 20127}, {u"csbig5", 950}, {u"cseuckr", 51949},
    {u"cseucpkdfmtjapanese", 20932}, {u"csgb2312", 936}, {u"csgb231280", 936}, {u"csibm500", 500},
    {u"csibm855", 855}, {u"csibm857", 857}, {u"csibm860", 860}, {u"csibm861", 861}, {u"csibm863", 863},
    {u"csibm864", 864}, {u"csibm865", 865}, {u"csibm866", 866}, {u"csibm869", 869},
    {u"csiso2022jp", 50221}, {u"csiso2022kr", 50225}, {u"csiso58gb231280", 936},
    {u"csisolatin1", 28591}, {u"csisolatin2", 28592}, {u"csisolatin3", 28593}, {u"csisolatin4", 28594},
    {u"csisolatin5", 28595}, {u"csisolatinarabic", 28596}, {u"csisolatincyrillic", 28595},
    {u"csisolatingreek", 28597}, {u"csisolatinhebrew", 28598}, {u"cskoi8r", 20866},
    {u"csksc56011987", 949}, {u"csmacintosh", 10000}, {u"cspc775baltic", 775}, {u"cspc8", 437},
    {u"cspc850multilingual", 850}, {u"cspc862latinhebrew", 862}, {u"cspc8codepage437", 437},
    {u"cspcp852", 852}, {u"csptcp154", 154}, {u"csshiftjis", 932}, {u"csunicode11utf7", 65000},
    {u"cswindows31j", 932}, {u"cyrillic", 28595}, {u"cyrillic-asian", 154}, {u"dos-720", 720},
    {u"dos-862", 862}, {u"dos-874", 874}, {u"ebcdic-cp-be", 500}, {u"ebcdic-cp-ch", 500},
    {u"ecma-114", 28596}, {u"ecma-118", 28597}, {u"elot_928", 28597}, {u"euc-cn", 51936},
    {u"euc-jp", 20932}, {u"euc-kr", 51949}, {u"extended_unix_code_packed_format_for_japanese", 20932},
    {u"gb18030", 54936}, {u"gb2312", 936}, {u"gb2312-80", 936}, {u"gb231280", 936},
    {u"gb_2312-80", 936}, {u"gbk", 936}, {u"greek", 28597}, {u"greek8", 28597}, {u"hebrew", 28598},
    {u"hz-gb-2312", 52936}, {u"ibm-cp1133", 1133}, {u"ibm00858", 858}, {u"ibm367", 20127},
    {u"ibm437", 437}, {u"ibm737", 737}, {u"ibm775", 775}, {u"ibm819", 28591}, {u"ibm850", 850},
    {u"ibm852", 852}, {u"ibm855", 855}, {u"ibm857", 857}, {u"ibm860", 860}, {u"ibm861", 861},
    {u"ibm862", 862}, {u"ibm863", 863}, {u"ibm864", 864}, {u"ibm865", 865}, {u"ibm866", 866},
    {u"ibm869", 869}, {u"iso-2022-jp", 50220}, {u"iso-2022-jp-ms", 50221}, {u"iso-2022-kr", 50225},
    {u"iso-4873:1986", 54936}, {u"iso-8859-1", 28591}, {u"iso-8859-11", 874}, {u"iso-8859-13", 28603},
    {u"iso-8859-15", 28605}, {u"iso-8859-2", 28592}, {u"iso-8859-3", 28593}, {u"iso-8859-4", 28594},
    {u"iso-8859-5", 28595}, {u"iso-8859-6", 28596}, {u"iso-8859-7", 28597}, {u"iso-8859-8", 28598},
    {u"iso-8859-8-i", 38598}, {u"iso-8859-9", 28599}, {u"iso-ir-100", 28591}, {u"iso-ir-101", 28592},
    {u"iso-ir-109", 28593}, {u"iso-ir-110", 28594}, {u"iso-ir-126", 28597}, {u"iso-ir-127", 28596},
    {u"iso-ir-138", 28598}, {u"iso-ir-144", 28595}, {u"iso-ir-148", 28599}, {u"iso-ir-149", 949},
    {u"iso-ir-58", 936}, {u"iso-ir-6", 20127}, {u"iso-ir-6us", 20127}, {u"iso2022-jp-ms", 50221},
    {u"iso2022-kr", 50225}, {u"iso646-us", 20127}, {u"iso8859-1", 28591}, {u"iso8859-13", 28603},
    {u"iso8859-15", 28605}, {u"iso8859-2", 28592}, {u"iso8859-3", 28593}, {u"iso8859-4", 28594},
    {u"iso8859-5", 28595}, {u"iso8859-6", 28596}, {u"iso8859-7", 28597}, {u"iso8859-8", 28598},
    {u"iso8859-8-i", 38598}, {u"iso8859-9", 28599}, {u"iso_646.irv:1991", 20127},
    {u"iso_8859-1", 28591}, {u"iso_8859-15", 28605}, {u"iso_8859-1:1987", 28591},
    {u"iso_8859-2", 28592}, {u"iso_8859-2:1987", 28592}, {u"iso_8859-3", 28593},
    {u"iso_8859-3:1988", 28593}, {u"iso_8859-4", 28594}, {u"iso_8859-4:1988", 28594},
    {u"iso_8859-5", 28595}, {u"iso_8859-5:1988", 28595}, {u"iso_8859-6", 28596},
    {u"iso_8859-6:1987", 28596}, {u"iso_8859-7", 28597}, {u"iso_8859-7:1987", 28597},
    {u"iso_8859-8", 28598}, {u"iso_8859-8:1988", 28598}, {u"iso_8859-9", 28599},
    {u"iso_8859-9:1989", 28599}, {u"johab", 1361}, {u"koi", 20866}, {u"koi8", 20866},
    {u"koi8-r", 20866}, {u"koi8-ru", 21866}, {u"koi8-u", 21866}, {u"koi8r", 20866}, {u"korean", 949},
    {u"ks-c-5601", 949}, {u"ks-c5601", 949}, {u"ks_c_5601", 949}, {u"ks_c_5601-1987", 949},
    {u"ks_c_5601-1989", 949}, {u"ks_c_5601_1987", 949}, {u"ksc5601", 949}, {u"ksc_5601", 949},
    {u"l1", 28591}, {u"l2", 28592}, {u"l3", 28593}, {u"l4", 28594}, {u"l5", 28599}, {u"l9", 28605},
    {u"latin-9", 28605}, {u"latin1", 28591}, {u"latin2", 28592}, {u"latin3", 28593},
    {u"latin4", 28594}, {u"latin5", 28599}, {u"latin9", 28605}, {u"logical", 38598}, {u"mac", 10000},
    {u"macintosh", 10000}, {u"ms-ansi", 1252}, {u"ms-arab", 1256}, {u"ms-cyrl", 1251},
    {u"ms-ee", 1250}, {u"ms-greek", 1253}, {u"ms-hebr", 1255}, {u"ms-turk", 1254}, {u"ms50221", 50221},
    {u"ms51932", 51932}, {u"ms932", 932}, {u"ms936", 936}, {u"ms_kanji", 932},
    {u"pc-multilingual-850+euro", 858}, {u"pt154", 154}, {u"ptcp154", 154}, {u"shifft_jis", 932},
    {u"shifft_jis-ms", 932}, {u"shift-jis", 932}, {u"shift_jis", 932}, {u"sjis", 932},
    {u"sjis-ms", 932}, {u"sjis-open", 932}, {u"sjis-win", 932}, {u"tis-620", 874}, {u"ucs-2", 1200},
    {u"ucs-2be", 1201}, {u"ucs-2le", 1200}, {u"uhc", 949}, {u"unicode", 1200},
    {u"unicode-1-1-utf-7", 65000}, {u"unicode-1-1-utf-8", 65001}, {u"unicode-2-0-utf-8", 65001},
    {u"unicodefffe", 1201}, {u"us", 20127}, {u"us-ascii", 20127}, {u"utf-16", 1200},
    {u"utf-16be", 1201}, {u"utf-16le", 1200}, {u"utf-32", 12000}, {u"utf-32be", 12001},
    {u"utf-32le", 12000}, {u"utf-7", 65000}, {u"utf-8", 65001}, {u"utf16", 1200}, {u"utf16be", 1201},
    {u"utf16le", 1200}, {u"utf32", 12000}, {u"utf32be", 12001}, {u"utf32le", 12000}, {u"utf8", 65001},
    {u"visual", 28598}, {u"winbaltrim", 1257}, {u"windows-1250", 1250}, {u"windows-1251", 1251},
    {u"windows-1252", 1252}, {u"windows-1253", 1253}, {u"windows-1254", 1254}, {u"windows-1255", 1255},
    {u"windows-1256", 1256}, {u"windows-1257", 1257}, {u"windows-1258", 1258}, {u"windows-31j", 932},
    {u"windows-50221", 50221}, {u"windows-51932", 51932}, {u"windows-874", 874}, {u"windows-932", 932},
    {u"windows-936", 936}, {u"x-ansi", 1252}, {u"x-chinese-cns", 20000}, {u"x-chinese-eten", 20002},
    {u"x-chinese_cns", 20000}, {u"x-cp1250", 1250}, {u"x-cp1251", 1251}, {u"x-cp20001", 20001},
    {u"x-cp20003", 20003}, {u"x-cp20004", 20004}, {u"x-cp20005", 20005}, {u"x-cp20261", 20261},
    {u"x-cp20269", 20269}, {u"x-cp20936", 20936}, {u"x-cp20949", 20949}, {u"x-cp50227", 50227},
    {u"x-euc", 51932}, {u"x-euc-cn", 51936}, {u"x-euc-jp", 51932}, {u"x-europa", 29001},
    {u"x-ia5", 20105}, {u"x-ia5-german", 20106}, {u"x-ia5-norwegian", 20108},
    {u"x-ia5-swedish", 20107}, {u"x-iscii-as", 57006}, {u"x-iscii-be", 57003}, {u"x-iscii-de", 57002},
    {u"x-iscii-gu", 57010}, {u"x-iscii-ka", 57008}, {u"x-iscii-ma", 57009}, {u"x-iscii-or", 57007},
    {u"x-iscii-pa", 57011}, {u"x-iscii-ta", 57004}, {u"x-iscii-te", 57005}, {u"x-mac-arabic", 10004},
    {u"x-mac-ce", 10029}, {u"x-mac-chinesesimp", 10008}, {u"x-mac-chinesetrad", 10002},
    {u"x-mac-croatian", 10082}, {u"x-mac-cyrillic", 10007}, {u"x-mac-greek", 10006},
    {u"x-mac-hebrew", 10005}, {u"x-mac-icelandic", 10079}, {u"x-mac-japanese", 10001},
    {u"x-mac-korean", 10003}, {u"x-mac-romanian", 10010}, {u"x-mac-thai", 10021},
    {u"x-mac-turkish", 10081}, {u"x-mac-ukrainian", 10017}, {u"x-ms-cp932", 932}, {u"x-sjis", 932},
    {u"x-unicode-2-0-utf-7", 65000}, {u"x-unicode-2-0-utf-8", 65001}, {u"x-x-big5", 950},
    {u"x_chinese-eten", 20002},
};

// Links a code page to the name iconv_open takes. Several pages may share one name: 50220, 50221
// and 50222 are all converted as ISO-2022-JP. The first row with a matching code page counts.
struct IconvName {
    int codePage;
    const char* name;
};

// The iconv encodings of the code pages that glibc converts. Code page 936 is read and written as
// GB18030, its superset.
constexpr IconvName kIconvNames[] = {
    {154, "PT154"},          {437, "CP437"},          {500, "CP500"},
    {708, "ASMO-708"},       {737, "CP737"},          {775, "CP775"},
    {850, "CP850"},          {852, "CP852"},          {855, "CP855"},
    {857, "CP857"},          {858, "CP858"},          {860, "CP860"},
    {861, "CP861"},          {862, "CP862"},          {863, "CP863"},
    {864, "CP864"},          {865, "CP865"},          {866, "CP866"},
    {869, "CP869"},          {874, "CP874"},          {932, "CP932"},
    {936, "GB18030"},        {949, "CP949"},          {950, "CP950"},
    {1125, "CP1125"},        {1133, "CP1133"},        {1250, "CP1250"},
    {1251, "CP1251"},        {1252, "CP1252"},        {1253, "CP1253"},
    {1254, "CP1254"},        {1255, "CP1255"},        {1256, "CP1256"},
    {1257, "CP1257"},        {1258, "CP1258"},        {1361, "JOHAB"},
    {10000, "MACINTOSH"},    {10007, "MAC-CYRILLIC"}, {10017, "MACUKRAINIAN"},
    {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},  {20106, "ISO646-DE"},
    {20107, "ISO646-SE"},    {20108, "ISO646-NO"},    {20127, "US-ASCII"},
    {20261, "T.61-8BIT"},    {20269, "ISO_6937"},     {20866, "KOI8-R"},
    {20932, "EUC-JP"},       {20936, "EUC-CN"},       {20949, "EUC-KR"},
    {21866, "KOI8-U"},       {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},   {50220, "ISO-2022-JP"},  {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},  {50225, "ISO-2022-KR"},  {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},       {51936, "EUC-CN"},       {51949, "EUC-KR"},
    {54936, "GB18030"},      {65000, "UTF-7"},
};

// Code pages whose conversion cannot tell that a character had no form in them.
bool lossNotReported(int cp) {
    // Asked about the code page the caller named, not the one used in its place: 52936 has no row
    // in kIconvNames and is converted as GB18030, but is looked up here as 52936.
    switch (cp) {
    case 50220: case 50221: case 50222: case 50225: case 50227: case 50229: case 52936:
    case 54936: case 65000: case 65001:
        return true;
    default:
        // These ten pages have no row in kIconvNames either and fall back to GB18030.
        return cp >= 57002 && cp <= 57011;
    }
}

// Null means that iconv has no part in this page. That is normal for UTF-8 or UTF-16, which are
// converted without it; for other pages effectiveCodePage takes it as the sign to fall back.
const char* iconvName(int cp) {
    for (const IconvName& e : kIconvNames)
        if (e.codePage == cp)
            return e.name;
    return nullptr;
}

// The code page a conversion really uses: the system's ANSI code page and everything iconv cannot
// convert become GB18030.
int effectiveCodePage(int cp) {
    // These pages have branches of their own in xmlDecodeBytes and xmlEncodeText and must be let
    // through before the table is asked, or they would be turned into GB18030.
    if (cp == XmlCodePage_Utf8 || cp == XmlCodePage_Utf16LE || cp == XmlCodePage_Utf16BE ||
        cp == XmlCodePage_Utf32LE || cp == XmlCodePage_Utf32BE || cp == XmlCodePage_CodePoints)
        return cp;
    // Page 932 has a row and stays, 853 has none and becomes GB18030. The fallback needs a row of
    // its own, because the default branches of the conversions pass iconvName's result on without
    // testing it for null.
    return iconvName(cp) ? cp : XmlCodePage_GB18030;
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// The byte order is spelled out because plain "UTF-16" as a target makes iconv put a byte-order
// mark first, which would show up as an extra character in the decoded text.
constexpr const char* kHostUtf16 = "UTF-16LE";
#else
constexpr const char* kHostUtf16 = "UTF-16BE";
#endif

// Owns one iconv descriptor for its lifetime. Copying is deleted since two owners would close the
// same descriptor twice. Test ok() before the first step.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as a null pointer.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // One step; returns 0 or the errno of the step.
    int step(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
        errno = 0;
        const size_t r = iconv(m_cd, const_cast<char**>(in), inLeft, out, outLeft);
        // Every result other than (size_t)-1 is a success, being iconv's count of nonreversible
        // conversions, so it must not be taken for an error code.
        return r == static_cast<size_t>(-1) ? errno : 0;
    }

private:
    iconv_t m_cd;
};

// Lenient decoding of one UTF-8 sequence at bytes[i]; false for an undecodable one.
bool decodeUtf8(const unsigned char* b, qsizetype n, qsizetype& i, char32_t& cp) {
    // `i` moves only when a sequence was decoded. On false it still stands at the lead byte and cp
    // may be half built, so the caller has to set a replacement and step on itself.
    const unsigned char lead = b[i];
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    }
    int more;
    // The clear bit found first, from 0x20 down to 0x08, gives the number of following bytes. For
    // E4 B8 AD bit 0x20 is set and 0x10 clear, so more = 2 and cp = 0x4; the loop makes it 0x138
    // and then 0x4E2D.
    if (!(lead & 0x20)) {
        more = 1;
        cp = lead & 0x1F;
    } else if (!(lead & 0x10)) {
        more = 2;
        cp = lead & 0x0F;
    } else if (!(lead & 0x08)) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return false;
    }
    // The last byte of the sequence, at i + more, must lie inside the input: with i = 0 and more =
    // 2 at least three bytes are needed.
    if (i + more >= n)
        return false;
    for (int k = 1; k <= more; ++k) {
        if (!(b[i + k] & 0x80))
            return false;
        cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    i += more + 1;
    return true;
}

void appendUtf8(std::vector<unsigned char>& out, char32_t c) {
    // The value is encoded as it comes, surrogates included. U+20AC falls in the third range: 0xE0
    // | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
    if (c < 0x80) {
        out.push_back(static_cast<unsigned char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<unsigned char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<unsigned char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<unsigned char>(0xF0 | ((c >> 18) & 0x07)));
        out.push_back(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 to code points; an undecodable unit gives '?'.
std::vector<char32_t> utf16ToCodePoints(QStringView text) {
    std::vector<char32_t> out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0xD800 || u > 0xDFFF) {
            out.push_back(u);
        } else if (i + 1 < text.size() && text[i + 1].unicode() != 0) {
            // Moving `i` here consumes the second unit as well, so the loop does not meet it
            // again. D83D DE00 leaves 0x3D and 0x200; (0x3D << 10 | 0x200) + 0x10000 is U+1F600.
            const char16_t v = text[++i].unicode();
            out.push_back(((char32_t(u & 0x3FF) << 10) | char32_t(v & 0x3FF)) + 0x10000);
        } else {
            // Reached for a surrogate that ends the text or stands right before a NUL.
            out.push_back(u'?');
        }
    }
    return out;
}

QString codePointsToUtf16(const char32_t* cps, qsizetype n) {
    QString out;
    // A first estimate only: a code point above U+FFFF takes two units and the string grows.
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = cps[i];
        // Surrogate values and values above U+10FFFF are no characters; replacing them keeps
        // unpaired surrogates out of the result.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            out += QChar(0xFFFD);
        else if (c > 0xFFFF)
            out += QChar(QChar::highSurrogate(c)), out += QChar(QChar::lowSurrogate(c));
        else
            out += QChar(char16_t(c));
    }
    return out;
}

// Converts with `cv` while input is left; `onError` handles an unconvertible sequence (EILSEQ or
// EINVAL) and advances the input. `out` grows as needed; returns the bytes produced.
template <typename Buffer, typename OnError>
qsizetype runIconv(Iconv& cv, const char*& in, size_t& inLeft, Buffer& out, int unit,
                   OnError onError) {
    // Kept in bytes, while out.size() counts elements of `unit` bytes: 2 for the QString of
    // decodeIconv, 1 for the QByteArray of encodeIconv. Compare the two only through out.size() *
    // unit.
    qsizetype produced = 0;  // bytes
    // Fetched anew for each step, because grow() may move the buffer and leave an older pointer
    // dangling.
    const auto base = [&] { return reinterpret_cast<char*>(out.data()); };
    auto grow = [&] { out.resize(out.size() * 2 + 16); };
    bool flushing = false;
    for (;;) {
        if ((out.size() * unit - produced) < 16)
            grow();
        char* dst = base() + produced;
        size_t outLeft = static_cast<size_t>(out.size() * unit - produced);
        const int err = flushing ? cv.step(nullptr, nullptr, &dst, &outLeft)
                                 : cv.step(&in, &inLeft, &dst, &outLeft);
        produced = dst - base();
        // A full buffer loses nothing: iconv has already moved `in` and dst past what it
        // converted, so the next round goes on from there with more room. The same holds while
        // flushing.
        if (err == E2BIG) {
            grow();
            continue;
        }
        // EILSEQ is an invalid or unconvertible sequence, EINVAL one cut off by the end of the
        // input. onError writes its replacement without growing the buffer, hence the 16 bytes
        // secured first, and it must advance `in`, or the same error would come back forever.
        if (!flushing && (err == EILSEQ || err == EINVAL) && inLeft > 0) {
            if ((out.size() * unit - produced) < 16)
                grow();
            produced = onError(produced);
            continue;
        }
        // An error of any other kind ends the conversion with what was produced so far.
        if (flushing || err != 0)
            break;
        // Stateful encodings need this extra round: ISO-2022-JP text that ends in Japanese
        // characters must be closed with the escape sequence back to ASCII. With empty input it
        // follows directly.
        if (inLeft == 0)
            flushing = true;  // writes any shift state back to the initial one
    }
    return produced;
}

QString decodeIconv(const char* bytes, qsizetype count, const char* from) {
    Iconv cv(kHostUtf16, from);
    if (!cv.ok())
        return QString();
    // Room for one unit per input byte is a starting size that runIconv enlarges when needed. The
    // contents are uninitialized, so the final truncate also cuts off the part never written.
    QString out(count + 16, Qt::Uninitialized);
    const char* in = bytes;
    size_t inLeft = static_cast<size_t>(count);
    // An undecodable or cut-off sequence: U+FFFD for its first byte, then on with the next byte.
    const qsizetype produced = runIconv(cv, in, inLeft, out, 2, [&](qsizetype at) {
        // `at` is a byte offset, so unit at / 2 is the next free one. Only one byte is skipped, so
        // that a valid character starting right after the bad byte is still found. A lone GB18030
        // lead byte at the end gives one U+FFFD.
        out[at / 2] = QChar(0xFFFD);
        ++in;
        --inLeft;
        return at + 2;
    });
    out.truncate(produced / 2);
    return out;
}

QByteArray encodeIconv(QStringView text, const char* to, bool* loss) {
    // `loss` must not be null here; xmlEncodeText passes its own local flag. An empty result is
    // returned when iconv does not offer the encoding.
    Iconv cv(to, kHostUtf16);
    if (!cv.ok())
        return QByteArray();
    QByteArray out(text.size() + 16, Qt::Uninitialized);
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    // A character without a form: '?' in the target's own bytes, then the next character.
    const qsizetype produced = runIconv(cv, in, inLeft, out, 1, [&](qsizetype at) {
        const char16_t* unit = reinterpret_cast<const char16_t*>(in);
        size_t skip = 2;
        // A surrogate pair is one character and must be skipped whole; otherwise its second half
        // would fail again and add another '?'.
        if (inLeft >= 4 && QChar::isHighSurrogate(unit[0]) && QChar::isLowSurrogate(unit[1]))
            skip = 4;
        const char16_t question = u'?';
        const char* q = reinterpret_cast<const char*>(&question);
        size_t qLeft = 2;
        char* dst = out.data() + at;
        size_t outLeft = static_cast<size_t>(out.size() - at);
        // Sent through the same descriptor so that it comes out in the target encoding and its
        // current shift state: in CP500 the question mark is the byte 0x6F, not the ASCII 0x3F.
        cv.step(&q, &qLeft, &dst, &outLeft);
        in += skip;
        inLeft -= std::min(inLeft, skip);
        *loss = true;
        return static_cast<qsizetype>(dst - out.data());
    });
    out.truncate(produced);
    return out;
}

}  // namespace

// Returns 0 for an empty name and -1 for an unknown one, so callers can tell the two apart.
int XmlEncodingToCodePage(QStringView name) {
    if (name.isEmpty())
        return 0;
    // Compared with case and ahead of the table: "UTF-32BE" ends here, while "utf-32be" goes on to
    // the table and gives 12001.
    if (name.startsWith(u"UTF-32"))
        return XmlCodePage_CodePoints;
    if (name.size() >= 100)
        return -1;
    QString folded = name.toString();
    // Folds just the ASCII letters, which is how the table is written; other characters stay and
    // simply find no row.
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    const QStringView key(folded);
    // lower_bound gives the first row not less than the key, which need not be equal, hence the
    // comparison after it. "GBK" is folded to "gbk" and gives 936; "foo" stops at "gb18030" and
    // gives -1.
    const auto it = std::lower_bound(
        std::begin(kEncodingNames), std::end(kEncodingNames), key,
        [](const EncodingName& e, QStringView k) { return QStringView(e.name).compare(k) < 0; });
    if (it != std::end(kEncodingNames) && QStringView(it->name) == key)
        return it->codePage;
    return -1;
}

bool XmlIsUtf8(const char* bytes, qsizetype count) {
    // Strict: every sequence must decode without replacement (no overlong forms, surrogates or
    // values above U+10FFFF), so that text in another encoding, such as GBK, is not taken for UTF-8.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Only the bytes before the first NUL are judged. Empty input and plain ASCII both count as
    // UTF-8.
    const qsizetype n = std::find(b, b + count, 0) - b;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        // Special bounds are needed for the second byte only. After E0 or F0 a lower one would
        // make an overlong form, after ED a higher one a surrogate (ED A0 80 would be U+D800),
        // after F4 a higher one a value above U+10FFFF. The leads C0 and C1 could only start
        // overlong forms and are refused outright.
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + more >= n)
            return false;
        // This is where GBK text usually fails: D6 D0 starts like a two-byte sequence, but D0 is
        // above BF.
        if (b[i + 1] < lo || b[i + 1] > hi)
            return false;
        for (int k = 2; k <= more; ++k)
            if (b[i + k] < 0x80 || b[i + k] > 0xBF)
                return false;
        i += more + 1;
    }
    return true;
}

QString XmlDeclaredEncoding(QStringView text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text = text.left(nul);
    CXmlScanner scanner(text);
    // Two places are searched: an XML declaration at the very start, else a Content-Type meta
    // element of an HTML text. The search ends with an empty result at the end of the text, at
    // malformed markup or at the end tag of head.
    bool startTagSeen = false;
    for (;;) {
        const XmlNode node = scanner.NextNode();
        if (node.nType == XmlNode_End || node.nType == XmlNode_Error)
            return QString();
        const int end = node.nStart + node.nLength;
        XmlAttrib a;
        // Only a declaration at position 0 counts. Once it is found its answer is final, even when
        // it names no encoding.
        if (node.nType == XmlNode_ProcInstr && node.nStart == 0 &&
            fs::xmlEqualsFoldAZ(scanner.Token(), u"xml")) {
            // The attribute range stops two units short, before the closing "?>".
            scanner.BeginAttribs(scanner.TokenEnd(), end - 2);
            if (scanner.FindAttrib(u"encoding", a, true))
                return a.Value(text).toString();
            return QString();
        }
        if (node.nType == XmlNode_EndTag && fs::xmlEqualsFoldAZ(scanner.Token(), u"head"))
            return QString();
        if (node.nType != XmlNode_Element)
            continue;
        if (!startTagSeen) {
            startTagSeen = true;
            // The first start tag decides whether this is HTML; with any other root element the
            // meta search is pointless and ends at once.
            if (!fs::xmlEqualsFoldAZ(scanner.Token(), u"html"))
                return QString();
            continue;
        }
        if (!fs::xmlEqualsFoldAZ(scanner.Token(), u"meta"))
            continue;
        const int limit = node.bEmptyElement ? end - 2 : end - 1;
        scanner.BeginAttribs(scanner.TokenEnd(), limit);
        if (!scanner.FindAttrib(u"http-equiv", a, true) ||
            !fs::xmlEqualsFoldAZ(a.Value(text), u"Content-Type"))
            continue;
        // Starts again behind the tag name, so that a content attribute written before http-equiv
        // is found too.
        scanner.BeginAttribs(scanner.TokenEnd(), limit);
        if (!scanner.FindAttrib(u"content", a, true))
            return QString();
        // "text/html; charset=gb2312": the token after "charset" and "=".
        const QStringView content = a.Value(text);
        // Whitespace, ';' and ',' separate tokens and are dropped, while '=' becomes a token of
        // its own, so spaces around it make no difference.
        std::vector<QStringView> tokens;
        for (qsizetype i = 0; i < content.size();) {
            const QChar c = content[i];
            if (c.isSpace() || c == u';' || c == u',') {
                ++i;
            } else if (c == u'=') {
                tokens.push_back(content.mid(i++, 1));
            } else {
                const qsizetype s = i;
                while (i < content.size() && !content[i].isSpace() && content[i] != u';' &&
                       content[i] != u',' && content[i] != u'=')
                    ++i;
                tokens.push_back(content.mid(s, i - s));
            }
        }
        // The example gives "text/html", "charset", "=" and "gb2312"; the match at i = 1 returns
        // "gb2312". The bound i + 2 guarantees that a value follows the sign.
        for (size_t i = 0; i + 2 < tokens.size(); ++i)
            if (fs::xmlEqualsFoldAZ(tokens[i], u"charset") && tokens[i + 1] == u"=")
                return tokens[i + 2].toString();
        // Continues after a Content-Type without charset.
        scanner.SetPos(end);
    }
}

namespace fs {

// The size of one code unit, not of a character: UTF-8 and the multi-byte pages give 1. Convert
// uses it to change between unit counts and bytes.
int xmlCodePageUnit(int cp) {
    switch (cp) {
    case XmlCodePage_Utf16LE:
    case XmlCodePage_Utf16BE:
        return 2;
    case XmlCodePage_Utf32LE:
    case XmlCodePage_Utf32BE:
    case XmlCodePage_CodePoints:
        return 4;
    default:
        return 1;
    }
}

bool xmlCodePageSupported(int cp) {
    // The two values XmlEncodingToCodePage gives for an empty and for an unknown name are accepted
    // without further tests.
    if (cp == 0 || cp == -1)
        return true;
    // A page that would be replaced by GB18030, such as 853, does not count as supported.
    if (effectiveCodePage(cp) != cp)
        return false;
    const char* name = iconvName(cp);
    // A row in the table does not prove that the installed iconv has the encoding, so a descriptor
    // is opened on trial and closed again by the temporary. Pages without a name need no iconv.
    return !name || Iconv(kHostUtf16, name).ok();
}

QString xmlDecodeBytes(const char* bytes, qsizetype count, int cp) {
    cp = effectiveCodePage(cp);
    switch (cp) {
    case XmlCodePage_Utf8:
        return QString::fromUtf8(bytes, count);
    case XmlCodePage_Utf16LE:
    case XmlCodePage_Utf16BE: {
        // The division drops an incomplete last unit: 5 bytes give 2 units. Units are read through
        // the endian helpers, so the bytes need no alignment and the host's byte order does not
        // matter.
        QString out(count / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < out.size(); ++i) {
            const auto* p = reinterpret_cast<const uchar*>(bytes) + 2 * i;
            out[i] = QChar(cp == XmlCodePage_Utf16LE ? qFromLittleEndian<quint16>(p)
                                                     : qFromBigEndian<quint16>(p));
        }
        return out;
    }
    case XmlCodePage_Utf32LE:
    case XmlCodePage_Utf32BE:
    case XmlCodePage_CodePoints: {
        std::vector<char32_t> cps(static_cast<size_t>(count / 4));
        for (size_t i = 0; i < cps.size(); ++i) {
            const auto* p = reinterpret_cast<const uchar*>(bytes) + 4 * i;
            cps[i] = cp == XmlCodePage_Utf32BE ? qFromBigEndian<quint32>(p)
                                               : qFromLittleEndian<quint32>(p);
        }
        return codePointsToUtf16(cps.data(), static_cast<qsizetype>(cps.size()));
    }
    default:
        return decodeIconv(bytes, count, iconvName(cp));
    }
}

QByteArray xmlEncodeText(QStringView text, int cp, bool* loss) {
    // Kept because effectiveCodePage may replace cp, while the question whether loss can be
    // reported is put for the page the caller named.
    const int original = cp;
    cp = effectiveCodePage(cp);
    bool lost = false;
    QByteArray out;
    switch (cp) {
    case XmlCodePage_Utf8:
        out = text.toUtf8();
        break;
    case XmlCodePage_Utf16LE:
    case XmlCodePage_Utf16BE:
        out.resize(text.size() * 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            auto* p = reinterpret_cast<uchar*>(out.data()) + 2 * i;
            if (cp == XmlCodePage_Utf16LE)
                qToLittleEndian<quint16>(text[i].unicode(), p);
            else
                qToBigEndian<quint16>(text[i].unicode(), p);
        }
        break;
    case XmlCodePage_Utf32LE:
    case XmlCodePage_Utf32BE:
    case XmlCodePage_CodePoints: {
        const std::vector<char32_t> cps = utf16ToCodePoints(text);
        out.resize(static_cast<qsizetype>(cps.size()) * 4);
        for (size_t i = 0; i < cps.size(); ++i) {
            auto* p = reinterpret_cast<uchar*>(out.data()) + 4 * i;
            if (cp == XmlCodePage_Utf32BE)
                qToBigEndian<quint32>(cps[i], p);
            else
                qToLittleEndian<quint32>(cps[i], p);
        }
        break;
    }
    default:
        out = encodeIconv(text, iconvName(cp), &lost);
        break;
    }
    // The caller's flag is only raised, never cleared, so it must be initialized before the call;
    // null is accepted. Of the branches above, only the iconv one can set `lost`.
    if (loss && lost && !lossNotReported(original))
        *loss = true;
    return out;
}

}  // namespace fs

// Keeps the source pointer without copying the data, so the source must stay valid until the last
// Convert. The length counts units of the source encoding, not bytes: 2 for two UTF-16 units,
// which are 4 bytes.
CXmlTextConv::CXmlTextConv(const QString& toEncoding, const QString& fromEncoding, const void* from,
                           int fromLength)
    : m_strToEncoding(toEncoding),
      m_strFromEncoding(fromEncoding),
      m_pFrom(from),
      m_nFromLength(fromLength) {}

// With a null `to` the result is only counted, so a caller can ask for the size first and convert
// in a second call. The buffer must hold the returned count times the unit size, and no terminator
// is written. A given toEncoding replaces the stored one for later calls too.
int CXmlTextConv::Convert(void* to, const QString* toEncoding) {
    if (toEncoding)
        m_strToEncoding = *toEncoding;
    const int toCp = XmlEncodingToCodePage(m_strToEncoding);
    const int fromCp = XmlEncodingToCodePage(m_strFromEncoding);
    const int toUnit = fs::xmlCodePageUnit(toCp);
    m_bLoss = false;

    // Code points and UTF-8 as the class itself codes them; everything else through UTF-16.
    QByteArray bytes;
    // Taken directly because the way through UTF-16 would alter values: codePointsToUtf16 turns a
    // surrogate value into U+FFFD, while appendUtf8 encodes it as it is.
    if (fromCp == XmlCodePage_CodePoints && toCp == XmlCodePage_Utf8) {
        std::vector<unsigned char> utf8;
        const auto* cps = static_cast<const char32_t*>(m_pFrom);
        for (int i = 0; i < m_nFromLength; ++i)
            appendUtf8(utf8, cps[i]);
        bytes = QByteArray(reinterpret_cast<const char*>(utf8.data()),
                           static_cast<qsizetype>(utf8.size()));
    } else if (fromCp == XmlCodePage_Utf8 && toCp == XmlCodePage_CodePoints) {
        const auto* b = static_cast<const unsigned char*>(m_pFrom);
        std::vector<char32_t> cps;
        for (qsizetype i = 0; i < m_nFromLength;) {
            char32_t cp;
            const qsizetype at = i;
            // One '?' per undecodable byte, then on with the next byte. Input ending in E4 B8
            // gives two: E4 lacks its third byte, and B8 cannot start a sequence.
            if (!decodeUtf8(b, m_nFromLength, i, cp)) {
                cp = u'?';
                i = at + 1;
            }
            cps.push_back(cp);
        }
        bytes = QByteArray(reinterpret_cast<const char*>(cps.data()),
                           static_cast<qsizetype>(cps.size() * 4));
    } else {
        QString utf16;
        // UTF-16LE units are copied as they lie in memory, without a pass through the byte
        // decoder.
        if (fromCp == XmlCodePage_Utf16LE) {
            utf16 = QString(static_cast<const QChar*>(m_pFrom), m_nFromLength);
        } else {
            const int unit = fs::xmlCodePageUnit(fromCp);
            utf16 = fs::xmlDecodeBytes(static_cast<const char*>(m_pFrom),
                                       static_cast<qsizetype>(m_nFromLength) * unit, fromCp);
        }
        if (toCp == XmlCodePage_Utf16LE)
            bytes = QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
        else
            bytes = fs::xmlEncodeText(utf16, toCp, &m_bLoss);
    }
    // Counted in units of the target: two UTF-16 units are 4 bytes and return 2, while the same 4
    // bytes as UTF-8 return 4.
    m_nToCount = static_cast<int>(bytes.size() / toUnit);
    if (to)
        std::copy(bytes.cbegin(), bytes.cbegin() + qsizetype(m_nToCount) * toUnit,
                  static_cast<char*>(to));
    return m_nToCount;
}
