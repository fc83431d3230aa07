/*
 * Moves a whole text file between disk and a UTF-16 string, converting the encoding on the way.
 * Reading runs Open, ReadText and DecodeText, which looks for a byte order mark, then a
 * declaration, then tests for valid UTF-8; writing runs Open, EncodeText inside WriteText, and
 * Close. The encoding bits in m_nFlags link the two directions: a read stores the mark it found
 * there, and passing those bits to a write puts the same mark back. Each step, failures included,
 * adds an entry to m_strResult, which the two free functions hand to the caller.
 */
#include "config/XmlFile.h"

#include "config/XmlEncoding.h"
#include "config/XmlScanner.h"
#include "platform/FileReplace.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Texts longer than this are refused: element offsets are 32-bit.
constexpr qint64 kMaxTextUnits = 0x3FFFFFFF;
// Files larger than this are refused before they are read (a Config.xml of a million pages is
// about 140 MB; a device file such as /dev/zero never ends).
constexpr qint64 kMaxFileBytes = qint64(512) << 20;

bool isUnitEncoding(int codePage) { return fs::xmlCodePageUnit(codePage) != 1; }

}  // namespace

CXmlFile::CXmlFile(unsigned flags) : m_nFlags(flags) {}

// Closes what an early exit left open. The result is dropped here, so a writer has to call Close
// itself to learn of a failure.
CXmlFile::~CXmlFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void CXmlFile::FileError(int err) {
    QString msg = QString::fromLocal8Bit(std::strerror(err));
    const qsizetype br = msg.indexOf(QLatin1Char('\n'));
    if (br >= 0)
        msg.truncate(br);
    XmlAddResult(m_strResult, "file_error", msg, XmlResult_Msg | XmlResult_Number, err);
}

bool CXmlFile::Open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC empties an existing file at open, before EncodeText has run.
    if (m_nFlags & Mode_Write)
        m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    else
        m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        FileError(path.isEmpty() ? ENOENT : errno);
        return false;
    }
    struct stat st {};
    // The size only guides the buffer and the early limit check; ReadText still reads to the real
    // end.
    if (!(m_nFlags & Mode_Write) && ::fstat(m_fd, &st) == 0)
        m_nFileSize = st.st_size;
    return true;
}

bool CXmlFile::Close() {
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    // Reset before the result is checked, so that neither a second Close nor the destructor closes
    // a descriptor number that may by then belong to another file.
    m_fd = -1;
    if (rc != 0) {
        FileError(errno);
        return false;
    }
    return true;
}

bool CXmlFile::ReadText(QString& text) {
    // The whole file in one block (read on to the end even when the size was not known).
    if (m_nFileSize > kMaxFileBytes) {
        FileError(EFBIG);
        return false;
    }
    QByteArray bytes;
    // The spare byte lets the end be seen without growing: a 1000-byte file gets 1001 bytes, the
    // first read can fill 1000 and the next returns 0.
    bytes.resize(m_nFileSize > 0 ? m_nFileSize + 1 : 4096);
    qint64 got = 0;
    for (;;) {
        // Doubling stops one byte above the limit. A buffer filled to that size has already failed
        // the limit check below, so read is never asked for zero bytes, which would look like the
        // end of the file.
        if (got == bytes.size())
            bytes.resize(std::min<qint64>(bytes.size() * 2, kMaxFileBytes + 1));
        const ssize_t n = ::read(m_fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FileError(errno);
            return false;
        }
        if (n == 0)
            break;
        got += n;
        if (got > kMaxFileBytes) {
            FileError(EFBIG);
            return false;
        }
    }
    bytes.truncate(got);
    m_nBlockSize = got;
    m_nFilePos = got;
    DecodeText(bytes, text);
    if (text.size() > kMaxTextUnits) {
        text.clear();
        FileError(EFBIG);
        return false;
    }
    return true;
}

void CXmlFile::DecodeText(const QByteArray& bytes, QString& text) {
    // The caller's encoding bits are dropped first, so afterwards at most one is set, and only for
    // a mark really present in the bytes.
    m_nFlags &= ~XmlFile_EncodingMask;
    m_strEncoding.clear();
    m_nUnitWidth = 1;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype skip = 0;
    bool assumedUtf8 = false;
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        m_nFlags |= XmlFile_Utf8Bom;
        m_strEncoding = QStringLiteral("UTF-8");
        skip = 3;
    } else if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        m_nFlags |= XmlFile_Utf16LE;
        m_strEncoding = QStringLiteral("UTF-16LE");
        m_nUnitWidth = 2;
        skip = 2;
    } else if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        m_nFlags |= XmlFile_Utf16BE;
        m_strEncoding = QStringLiteral("UTF-16BE");
        m_nUnitWidth = 2;
        skip = 2;
    }
    if (skip) {
        XmlAddResult(m_strResult, "bom");
    } else {
        // The first 1,024 bytes, read as UTF-8, may declare the encoding.
        const QString head = QString::fromUtf8(bytes.constData(), std::min<qsizetype>(size, 1024));
        // Cutting at 1,024 bytes may split a character, but that only spoils the end of the head,
        // not an ASCII declaration before it.
        m_strEncoding = XmlDeclaredEncoding(head);
        if (m_strEncoding.isEmpty() && size > 0 && b[0] == '<') {
            m_strEncoding = QStringLiteral("UTF-8");
            assumedUtf8 = true;
        }
    }

    // Counted without the mark and before NULs are removed. An odd last byte is ignored: 7 bytes
    // with a UTF-16 mark give (7 - 2) / 2 = 2 units.
    m_nLastUnits = (size - skip) / m_nUnitWidth;
    XmlAddResult(m_strResult, "read", m_strEncoding.isNull() ? QStringView(u"") : m_strEncoding,
                 XmlResult_Encoding | XmlResult_Length, m_nLastUnits);

    if (m_nUnitWidth == 2) {
        const bool bigEndian = m_nFlags & XmlFile_Utf16BE;
        text.resize(m_nLastUnits);
        qsizetype out = 0;
        for (qsizetype i = 0; i < m_nLastUnits; ++i) {
            const unsigned char* p = b + skip + 2 * i;
            // Built by shifts, so host byte order and alignment do not matter: 00 41 big-endian
            // and 41 00 little-endian both give 0x0041.
            const char16_t u = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
            if (u != 0)
                text[out++] = QChar(u);
        }
        text.truncate(out);
        if (out != m_nLastUnits)
            XmlAddResult(m_strResult, "nulls_removed", {}, XmlResult_Count, m_nLastUnits - out);
        if (bigEndian)
            XmlAddResult(m_strResult, "endian_swap");
        return;
    }

    QByteArray data = bytes.mid(skip);
    // Must come before the UTF-8 test, which stops at the first NUL and would otherwise judge only
    // the bytes in front of it.
    if (data.contains('\0')) {
        const qsizetype before = data.size();
        data.erase(std::remove(data.begin(), data.end(), '\0'), data.end());
        XmlAddResult(m_strResult, "nulls_removed", {}, XmlResult_Count, before - data.size());
    }

    int codePage = XmlEncodingToCodePage(m_strEncoding);
    // A declared UTF-16 or UTF-32 without a mark cannot describe these bytes: the declaration was
    // found in them as UTF-8, so they are tested like bytes of unknown encoding.
    // Markup without a declaration is taken for UTF-8 only when it is valid UTF-8; legacy files
    // without one are GB18030.
    const bool unknown = m_strEncoding.isEmpty() || assumedUtf8 || isUnitEncoding(codePage);
    if (unknown) {
        XmlAddResult(m_strResult, "utf8_detection");
        if (XmlIsUtf8(data.constData(), data.size())) {
            // Empty only for text with neither a declaration nor a leading '<'. A declared name
            // such as UTF-16 is kept, although the bytes are decoded as UTF-8.
            if (m_strEncoding.isEmpty()) {
                m_strEncoding = QStringLiteral("UTF-8");
                XmlAddResult(m_strResult, "read", m_strEncoding,
                             XmlResult_Encoding | XmlResult_Length | XmlResult_Update, m_nLastUnits);
            }
            codePage = XmlCodePage_Utf8;
        } else {
            // The assumption failed, so the name is withdrawn; a declared name stays.
            if (assumedUtf8)
                m_strEncoding.clear();
            codePage = XmlCodePage_Ansi;  // GB18030
        }
    }
    // A declared name that is not in the table arrives as -1 and is decoded as GB18030, without
    // the UTF-8 test.
    text = fs::xmlDecodeBytes(data.constData(), data.size(), codePage);
    XmlAddResult(m_strResult, "converted_to", u"UTF-16", XmlResult_Encoding | XmlResult_Length,
                 text.size());
}

QByteArray CXmlFile::EncodeText(QStringView text) {
    QByteArray out;
    m_nUnitWidth = 1;
    // A mark flag outranks the declaration inside the text: with XmlFile_Utf8Bom set, text
    // declaring GB2312 is still written as UTF-8, its declaration unchanged.
    if (m_nFlags & XmlFile_Utf8Bom) {
        out = QByteArray("\xEF\xBB\xBF", 3);
        m_strEncoding = QStringLiteral("UTF-8");
    } else if (m_nFlags & XmlFile_Utf16LE) {
        out = QByteArray("\xFF\xFE", 2);
        m_strEncoding = QStringLiteral("UTF-16LE");
        m_nUnitWidth = 2;
    } else if (m_nFlags & XmlFile_Utf16BE) {
        out = QByteArray("\xFE\xFF", 2);
        m_strEncoding = QStringLiteral("UTF-16BE");
        m_nUnitWidth = 2;
    } else {
        m_strEncoding = XmlDeclaredEncoding(text);
        if (m_strEncoding.isEmpty())
            m_strEncoding = QStringLiteral("UTF-8");
    }
    if (!out.isEmpty())
        XmlAddResult(m_strResult, "bom");

    if (m_nUnitWidth == 2) {
        const bool bigEndian = m_nFlags & XmlFile_Utf16BE;
        out += fs::xmlEncodeText(text, bigEndian ? XmlCodePage_Utf16BE : XmlCodePage_Utf16LE,
                                 nullptr);
        if (bigEndian)
            XmlAddResult(m_strResult, "endian_swap");
        m_nLastUnits = text.size();
        return out;
    }
    int codePage = XmlEncodingToCodePage(m_strEncoding);
    // Such a file reads back correctly, because DecodeText also distrusts this declaration and
    // tests the bytes as UTF-8.
    if (isUnitEncoding(codePage))
        codePage = XmlCodePage_Utf8;  // declared UTF-16/32 without a mark: written as UTF-8
    // A loss does not stop the write: the characters become '?', WriteText still succeeds, and
    // only the result entry tells the caller.
    bool loss = false;
    const QByteArray bytes = fs::xmlEncodeText(text, codePage, &loss);
    XmlAddResult(m_strResult, "converted_from", u"UTF-16", XmlResult_Encoding | XmlResult_Length,
                 text.size());
    if (loss)
        XmlAddResult(m_strResult, "conversion_loss");
    out += bytes;
    // Leaves out the mark, unlike m_nBlockSize: "<a/>" with a UTF-8 mark gives 4 here and 7 there.
    m_nLastUnits = bytes.size();
    return out;
}

bool CXmlFile::WriteText(QStringView text) {
    const QByteArray bytes = EncodeText(text);
    // Cleared so that a failure which sets no errno is reported as EIO rather than as a stale
    // earlier error.
    errno = 0;
    if (!fs::writeAllToFd(m_fd, bytes.constData(), bytes.size())) {
        FileError(errno ? errno : EIO);
        return false;
    }
    m_nBlockSize = bytes.size();
    m_nFilePos = bytes.size();
    XmlAddResult(m_strResult, "write", m_strEncoding, XmlResult_Encoding | XmlResult_Length,
                 m_nLastUnits);
    return true;
}

bool XmlReadTextFile(const QString& path, QString& text, QString* result, unsigned* flags) {
    CXmlFile file((flags ? *flags : 0) | CXmlFile::Mode_Read);
    bool ok = file.Open(path) && file.ReadText(text);
    // A failure to close after a complete read loses nothing.
    file.Close();
    // Only the encoding bits are replaced, and only on success; after a failure the caller's flags
    // are as they were.
    if (ok && flags)
        *flags = (*flags & ~XmlFile_EncodingMask) | (file.m_nFlags & XmlFile_EncodingMask);
    if (!ok)
        text.clear();
    // Copied after Close, so a close error can appear in the result even when the read returns
    // true.
    if (result)
        *result = file.m_strResult;
    return ok;
}

bool XmlWriteTextFile(const QString& path, QStringView text, QString* result, unsigned* flags) {
    // The flags are only read here, to choose the mark; a null pointer means no mark.
    CXmlFile file((flags ? *flags : 0) | CXmlFile::Mode_Write);
    bool ok = file.Open(path) && file.WriteText(text);
    // A failed close can mean the data never reached the disk: the save has failed.
    if (!file.Close())
        ok = false;
    if (result)
        *result = file.m_strResult;
    return ok;
}
