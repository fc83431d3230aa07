// Documents of recognised text: UTF-8 text, an .xlsx sheet, RTF for ".doc" and a Word .docx.

#include "platform/FileReplace.h"
#include "platform/zq/Ocr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace fs::ocr {

namespace {

// Builds each document from the recognised lines and puts it at the target path only as a finished
// file. writeDocument picks the format: text, RTF and docx are composed in memory and go through
// writeWhole, docx being packed by the small zip writer here. xlsx instead lets libxlsxwriter
// write a temporary, which zipIsWhole reads back before it replaces the target. Failures end in
// cannotWriteText, which relies on errno, so errno is cleared before a step and saved before any
// cleanup.
bool fail(QString* error, const QString& msg) {
    if (error)
        *error = msg;
    return false;
}

// errno as the call that failed left it.
bool cannotWrite(QString* error, const QString& path) { return fail(error, cannotWriteText(path, errno)); }

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    // Cleared so that an older error is not given as the reason for this write.
    errno = 0;
    return fs::WriteFileAtomically(path, bytes) || cannotWrite(error, path);
}

// A blank line separates pages: pages "a" and "b" give "a", an empty line, then "b" and a final
// newline. A single page without text gives an empty file.
QByteArray plainText(const std::vector<Page>& pages) {
    QStringList parts;
    for (const Page& p : pages)
        parts << p.text();
    QByteArray out = parts.join(QStringLiteral("\n\n")).toUtf8();
    if (!out.isEmpty())
        out += '\n';
    return out;
}

QByteArray rtf(const std::vector<Page>& pages) {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                     "{\\f1\\fnil\\fcharset134 SimSun;}}\n"
                     "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\n";
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i)
            out += "\\page\n";
        for (const Line& l : pages[i].lines) {
            // Each line is a paragraph in its own group, so its settings end with it. The size is
            // in half-points, 24 being 12 pt, and the closing space ends the control word without
            // becoming text.
            out += "{\\pard\\f0\\fs24 ";
            for (QChar c : l.text) {
                const ushort u = c.unicode();
                // These three characters are RTF syntax and would break the groups if left bare.
                if (u == '\\' || u == '{' || u == '}') {
                    out += '\\';
                    out += static_cast<char>(u);
                } else if (u >= 0x20 && u < 0x80) {
                    out += static_cast<char>(u);
                } else if (u == '\t') {
                    out += "\\tab ";
                } else if (u >= 0x80) {
                    // \uN takes a signed 16-bit value; surrogate pairs go as two units.
                    out += "\\u" + QByteArray::number(static_cast<short>(u)) + "?";
                }
            }
            out += "\\par}\n";
        }
    }
    out += "}\n";
    return out;
}

// ---- a minimal zip (stored entries) for .docx --------------------------------------------

uint32_t crc32(const QByteArray& data) {
    // Built once, on the first call: entry i is the result of running byte i through eight steps
    // of the reflected CRC-32 that zip uses.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end is part of the standard; empty data gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void le16(QByteArray& b, uint16_t v) {
    // Zip stores numbers low byte first on every machine, so 0x04034b50 appears in the file as 50
    // 4B 03 04.
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
void le32(QByteArray& b, uint32_t v) {
    le16(b, static_cast<uint16_t>(v & 0xFFFF));
    le16(b, static_cast<uint16_t>(v >> 16));
}

// Local headers with their data go to out while the matching directory entries collect in central,
// which is appended once all offsets are known.
QByteArray zipStored(const std::vector<std::pair<QByteArray, QByteArray>>& files) {
    QByteArray out, central;
    for (const auto& [name, data] : files) {
        // Taken before the header is written, as the directory must point at the header. With an
        // 8-byte name and 100 bytes of data, the first member takes 30 + 8 + 100 bytes and the
        // second starts at 138.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(data);
        const uint32_t size = static_cast<uint32_t>(data.size());
        le32(out, 0x04034b50);
        le16(out, 20);  // version needed
        le16(out, 0);   // flags
        le16(out, 0);   // stored
        le16(out, 0);   // time
        le16(out, 0x21);  // date 1980-01-01
        le32(out, crc);
        // Packed and unpacked size are the same, because entries are stored without compression.
        le32(out, size);
        le32(out, size);
        le16(out, static_cast<uint16_t>(name.size()));
        le16(out, 0);
        out += name;
        out += data;

        le32(central, 0x02014b50);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0x21);
        // The checksum and sizes repeat those of the local header; readers go by the directory, so
        // the two have to agree.
        le32(central, crc);
        le32(central, size);
        le32(central, size);
        le16(central, static_cast<uint16_t>(name.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, 0);
        le32(central, offset);
        central += name;
    }
    // Has to be read before central is appended, for it is where the directory starts.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, static_cast<uint16_t>(files.size()));
    le16(out, static_cast<uint16_t>(files.size()));
    le32(out, static_cast<uint32_t>(central.size()));
    le32(out, centralOffset);
    // A comment length of zero: the record ends the file at 22 bytes, the form zipIsWhole looks
    // for.
    le16(out, 0);
    return out;
}

uint16_t le16At(const QByteArray& b, qsizetype at) {
    // Read as unsigned bytes, since a signed char of 0x80 or more would spread its sign into the
    // result. There is no range check: callers make sure the bytes exist.
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32At(const QByteArray& b, qsizetype at) {
    // The high half is widened before the shift; as a promoted int, a value from 0x8000 up would
    // overflow.
    return le16At(b, at) | (uint32_t(le16At(b, at + 2)) << 16);
}

bool inflateRaw(const QByteArray& in, qsizetype size, QByteArray* out) {
    // The output gets its expected size at once, so the data can be unpacked in a single call.
    out->resize(size);
    z_stream z{};
    // A negative window size selects raw deflate, as zip members carry no zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(size);
    const int rc = inflate(&z, Z_FINISH);
    // Success means that the stream ended and filled the buffer exactly. A cut-off stream, or one
    // longer or shorter than the directory says, fails.
    const bool ok = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return ok;
}

// An XML part ends by closing its root element.
bool xmlIsWhole(const QByteArray& xml) {
    qsizetype at = 0;
    // Steps over declarations and comments, which start with "<?" or "<!", to the root's opening
    // tag.
    while ((at = xml.indexOf('<', at)) >= 0 && at + 1 < xml.size() && (xml[at + 1] == '?' || xml[at + 1] == '!'))
        ++at;
    if (at < 0)
        return false;
    // The name runs to a blank, "/" or ">", and keeps a prefix such as "w:document".
    qsizetype end = at + 1;
    while (end < xml.size() && !QByteArray(" \t\r\n/>").contains(xml[end]))
        ++end;
    const QByteArray root = xml.mid(at + 1, end - at - 1);
    const QByteArray tail = xml.trimmed();
    // Either the text ends with the root's closing tag, or the root closes itself and its ">" is
    // the only one from there on. "<a/>" passes, "<a><b/>" does not.
    return !root.isEmpty() && (tail.endsWith("</" + root + ">") || (tail.endsWith("/>") && xml.indexOf('>', at) == xml.lastIndexOf('>')));
}

// Whether a zip file is whole: its end record just after its central directory, every member
// there and inflating to its size and checksum, every XML part closed.
bool zipIsWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray zip = f.readAll();
    constexpr qsizetype kEnd = 22;  // the end record without a comment
    // The record is expected in the very last 22 bytes, so a file that was cut short, or has a
    // comment, is refused.
    if (zip.size() < kEnd || le32At(zip, zip.size() - kEnd) != 0x06054b50)
        return false;
    const qsizetype count = le16At(zip, zip.size() - kEnd + 10);
    const qsizetype dirSize = le32At(zip, zip.size() - kEnd + 12);
    qsizetype entry = le32At(zip, zip.size() - kEnd + 16);
    // Directory start, directory size and end record must add up to the file size, which shows
    // that nothing is missing or left over between them.
    if (count == 0 || entry + dirSize + kEnd != zip.size())
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (entry + 46 > zip.size() || le32At(zip, entry) != 0x02014b50)
            return false;
        const uint16_t method = le16At(zip, entry + 10);
        const uint32_t crc = le32At(zip, entry + 16);
        // Sizes come from the directory, because a local header may leave them at zero and give
        // them after the data.
        const qsizetype packed = le32At(zip, entry + 20), size = le32At(zip, entry + 24);
        const qsizetype nameLength = le16At(zip, entry + 28);
        const QByteArray name = zip.mid(entry + 46, nameLength);
        const qsizetype local = le32At(zip, entry + 42);
        // Moves on to the next entry past the fixed 46 bytes and the name, extra field and
        // comment. All reads of this entry must come before it.
        entry += 46 + nameLength + le16At(zip, entry + 30) + le16At(zip, entry + 32);
        if (local + 30 > zip.size() || le32At(zip, local) != 0x04034b50)
            return false;
        // The local header's own lengths count here, as its extra field can differ from the
        // directory's.
        const qsizetype data = local + 30 + le16At(zip, local + 26) + le16At(zip, local + 28);
        if (data + packed > zip.size())
            return false;
        QByteArray content;
        // Method 0 is stored and 8 is deflate; any other one makes the file count as not whole.
        if (method == 0)
            content = zip.mid(data, packed);
        else if (method != 8 || !inflateRaw(zip.mid(data, packed), size, &content))
            return false;
        if (content.size() != size || crc32(content) != crc)
            return false;
        if ((name.endsWith(".xml") || name.endsWith(".rels")) && !xmlIsWhole(content))
            return false;
    }
    return true;
}

bool xlsx(const std::vector<Page>& pages, const QString& path, QString* error) {
    // libxlsxwriter writes the file itself, on close: into a private temporary beside the
    // target, moved into place when it is whole.
    errno = 0;
    const QString tmp = fs::createTempBeside(path);
    if (tmp.isEmpty())
        return cannotWrite(error, path);
    lxw_workbook* wb = workbook_new(QFile::encodeName(tmp).constData());
    if (!wb) {
        // Saved before the removal, which can change errno.
        const int why = errno;
        QFile::remove(tmp);
        return fail(error, cannotWriteText(path, why));
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "OCR");
    worksheet_set_column(ws, 0, 0, 100, nullptr);
    lxw_row_t row = 0;
    bool ok = ws != nullptr;
    for (size_t i = 0; i < pages.size() && ok; ++i) {
        // row already stands one past the last line: two lines on the first page fill rows 0 and
        // 1, row 2 stays empty and the next page starts at row 3.
        if (i)
            ++row;  // an empty row between pages
        for (const Line& l : pages[i].lines) {
            ok = worksheet_write_string(ws, row++, 0, l.text.toUtf8().constData(), nullptr) ==
                 LXW_NO_ERROR;
            if (!ok)
                break;
        }
    }
    errno = 0;
    // Called even after a failed cell, since closing also frees the workbook.
    const lxw_error closed = workbook_close(wb);
    // The library checks neither the writes of its own temporary files nor its last buffer:
    // the file is read back.
    if (!ok || closed != LXW_NO_ERROR || !zipIsWhole(tmp)) {
        const int why = errno;
        QFile::remove(tmp);
        return fail(error, cannotWriteText(path, why));
    }
    errno = 0;
    return fs::replaceWithFinished(tmp, path) || cannotWrite(error, path);
}

QByteArray xmlEscaped(const QString& s) {
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            // XML 1.0 does not allow most control characters even when escaped, so apart from the
            // tab all below 0x20 are dropped; one of them would make the whole document
            // unreadable.
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
                out += c;
        }
    }
    return out.toUtf8();
}

QByteArray docx(const std::vector<Page>& pages) {
    // The part name given here, the target in the relationships and the name in the zip must all
    // mean word/document.xml, or a word processor will not find the text.
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";
    QByteArray doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (size_t i = 0; i < pages.size(); ++i) {
        // The break sits in a paragraph of its own between pages, so the document does not end on
        // a blank page.
        if (i)
            doc += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        for (const Line& l : pages[i].lines)
            doc += "<w:p><w:r><w:t xml:space=\"preserve\">" + xmlEscaped(l.text) + "</w:t></w:r></w:p>";
    }
    // A4 in twentieths of a point, the same size as in the RTF.
    doc += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
    return zipStored({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", doc}});
}

}  // namespace

bool writeDocument(const std::vector<Page>& pages, const QString& path, DocFormat format,
                   QString* error) {
    switch (format) {
    case DocFormat::Text: return writeWhole(path, plainText(pages), error);
    case DocFormat::Rtf: return writeWhole(path, rtf(pages), error);
    case DocFormat::Docx: return writeWhole(path, docx(pages), error);
    case DocFormat::Xlsx: return xlsx(pages, path, error);
    case DocFormat::Pdf:
        // Pages alone are not enough for this format: recognise makes the PDF from the engines'
        // results and images.
        return fail(error, QStringLiteral("A searchable PDF is written while recognising"));
    case DocFormat::Unknown: break;
    }
    return fail(error, QStringLiteral("Unknown document type: %1").arg(path));
}

QString withSystemReason(const QString& message, int error) {
    return error == 0 ? message : message + QStringLiteral(": ") + qt_error_string(error);
}

QString cannotWriteText(const QString& path, int error) {
    // A refusal recorded for the last write explains more than errno does, so it replaces the
    // general message entirely.
    const QString refusal = fs::lastWriteRefusal();
    return refusal.isEmpty() ? withSystemReason(QStringLiteral("Cannot write %1").arg(path), error) : refusal;
}

}  // namespace fs::ocr
