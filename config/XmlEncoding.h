#pragma once
// Text encodings of XML files: encoding names and their code pages, conversions between UTF-16 and
// the byte encodings of files, the UTF-8 test and the search for the encoding a text declares.
//
// Code pages keep their Windows numbers (they are what the encoding names map to). Conversions of
// byte code pages go through iconv; the system's ANSI code page (0, and every name that is not
// known) is GB18030 here, a superset of code page 936.

#include <QByteArray>
#include <QString>
#include <QStringView>

enum : int {
    XmlCodePage_Ansi = 0,
    XmlCodePage_Utf16LE = 1200,
    XmlCodePage_Utf16BE = 1201,
    XmlCodePage_Utf32LE = 12000,
    XmlCodePage_Utf32BE = 12001,
    XmlCodePage_GB18030 = 54936,
    XmlCodePage_Utf8 = 65001,
    XmlCodePage_CodePoints = 65005,  // our own: text held as 32-bit little-endian code points
};

// Encoding name -> code page: 0 for an empty name, 65005 for a name beginning with "UTF-32"
// (exactly), -1 for a name of 100 characters or more and for names not in the table (A-Z are
// folded to lower case for the lookup). -1 is read like 0.
int XmlEncodingToCodePage(QStringView name);

// True when the bytes, up to the first NUL byte or their end, are valid UTF-8 (ASCII passes;
// overlong forms, surrogates and values above U+10FFFF fail).
bool XmlIsUtf8(const char* bytes, qsizetype count);

// The encoding a text declares: the "encoding" of an XML declaration at its very start, or the
// charset of an HTML <meta http-equiv="Content-Type">; the empty text when none is declared.
QString XmlDeclaredEncoding(QStringView text);

// One conversion between two encodings. The source is bytes, UTF-16 units or 32-bit code points,
// as the source encoding says; its length counts those units.
class CXmlTextConv {
public:
    CXmlTextConv(const QString& toEncoding, const QString& fromEncoding, const void* from,
                 int fromLength);

    // Converts into `to` and returns the units produced; with a null `to` only measures. A
    // non-null toEncoding replaces the target encoding. Callers measure, allocate, then convert.
    int Convert(void* to = nullptr, const QString* toEncoding = nullptr);

    QString m_strToEncoding;
    QString m_strFromEncoding;
    const void* m_pFrom;
    int m_nFromLength;
    int m_nToCount = 0;    // units produced by the last conversion
    bool m_bLoss = false;  // some characters had no form in the target code page
};

namespace fs {

// Width in bytes of one unit of a code page's text: 2 for UTF-16, 4 for UTF-32 and code points.
int xmlCodePageUnit(int codePage);
// True when iconv (or our own code) converts the code page. 0 and -1 are always convertible.
bool xmlCodePageSupported(int codePage);
// Bytes of a code page (0, -1 and code pages that cannot be converted: GB18030) to UTF-16.
// Undecodable bytes become U+FFFD.
QString xmlDecodeBytes(const char* bytes, qsizetype count, int codePage);
// UTF-16 to bytes of a code page (0, -1 and code pages that cannot be converted: GB18030). A
// character without a form becomes '?' and sets *loss, except for the code pages whose conversion
// cannot report a loss.
QByteArray xmlEncodeText(QStringView text, int codePage, bool* loss);

}  // namespace fs
