/*
 * Raises the horizontal stretch of the words in a PDF's compressed page text and writes the file
 * anew. fitTextToWords cuts the file into numbered objects, unpacks the Flate streams that hold
 * stretched text, passes them through fitWordStretch and packs them again. Because a changed
 * stream has a new length, its /Length and the whole cross-reference table are derived afresh from
 * the output. The file on disk is replaced only in the last step, after every check of the layout
 * has passed.
 */
#include "platform/zq/OcrPdfText.h"

#include "platform/FileReplace.h"

#include <QFile>
#include <QRegularExpression>

#include <map>
#include <vector>

#include <zlib.h>

namespace fs::ocr {

namespace {

// Appends the unpacked bytes to out in pieces of up to 64 KB and is true only when the zlib stream
// reached its end. Cut-off or damaged input ends the loop with another code and gives false, with
// the part already unpacked left in out.
bool inflateAll(const QByteArray& in, QByteArray* out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out->append(buf, static_cast<qsizetype>(sizeof buf - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

QByteArray deflateAll(const QByteArray& in) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    // The worst-case size is reserved first; compress2 then sets size to the bytes really used.
    // Even empty input packs to a few bytes, so an empty result means failure.
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(in.constData()), static_cast<uLong>(in.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

QByteArray number(double v) {
    QByteArray s = QByteArray::number(v, 'f', 3);
    // Zeros go only as far as the point, so 120.000 becomes 120 and 93.750 becomes 93.75.
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

struct Object {
    int number = 0;
    QByteArray bytes;
};

}  // namespace

// The blank stays in the string, so a second pass would multiply the stretch again: a stream goes
// through here once.
QByteArray fitWordStretch(const QByteArray& content) {
    static const QRegularExpression word(
        QStringLiteral("(\\d+(?:\\.\\d+)?) Tz \\[ <((?:[0-9A-Fa-f]{4})+)> \\] TJ"));
    const QString text = QString::fromLatin1(content);
    QString out;
    qsizetype done = 0;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString hex = m.captured(2);
        const qsizetype chars = hex.size() / 4;
        // With n codes of four hex digits, the last being the blank 0020, n / (n - 1) lets the
        // other codes fill the same width: 80 with <004100420020> has n = 3 and becomes 120. A
        // lone blank is passed over, which also keeps the divisor from being 0.
        if (chars < 2 || !hex.endsWith(QLatin1String("0020")))
            continue;
        const double stretch = m.captured(1).toDouble() * static_cast<double>(chars) /
                               static_cast<double>(chars - 1);
        out += text.mid(done, m.capturedStart(1) - done);
        out += QString::fromLatin1(number(stretch));
        done = m.capturedEnd(1);
    }
    out += text.mid(done);
    return out.toLatin1();
}

// A file without any stretched text is written anew too and reported as Fitted.
FitResult fitTextToWords(const QString& pdfPath) {
    QFile in(pdfPath);
    if (!in.open(QIODevice::ReadOnly))
        return FitResult::WriteFailed;
    const QByteArray data = in.readAll();
    in.close();

    static const QRegularExpression objStart(QStringLiteral("^(\\d+) 0 obj\\n"),
                                             QRegularExpression::MultilineOption);
    // Latin-1 maps each byte to one character, so offsets found in latin hold for data as well.
    const QString latin = QString::fromLatin1(data);
    const auto first = objStart.match(latin);
    if (!first.hasMatch())
        return FitResult::NotLaidOut;
    qsizetype pos = first.capturedStart();
    const QByteArray header = data.left(pos);

    std::vector<Object> objects;
    static const QRegularExpression lengthRe(QStringLiteral("/Length (\\d+)"));
    for (;;) {
        while (pos < data.size() && (data[pos] == '\n' || data[pos] == '\r' || data[pos] == ' '))
            ++pos;
        if (data.mid(pos, 4) == "xref")
            break;
        const auto m = objStart.match(latin, pos, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return FitResult::NotLaidOut;
        Object o;
        o.number = m.captured(1).toInt();
        const qsizetype body = m.capturedEnd();
        const qsizetype endobj = data.indexOf("endobj", body);
        const qsizetype stream = data.indexOf("stream\n", body);
        if (endobj < 0)
            return FitResult::NotLaidOut;
        // A stream keyword past the endobj belongs to a later object.
        if (stream < 0 || stream > endobj) {
            o.bytes = data.mid(pos, endobj + 7 - pos);
            pos = endobj + 7;
        } else {
            const QString dict = latin.mid(body, stream - body);
            const auto len = lengthRe.match(dict);
            if (!len.hasMatch())
                return FitResult::NotLaidOut;
            const qsizetype start = stream + 7;
            const qsizetype length = len.captured(1).toLongLong();
            // Packed bytes may happen to contain endobj, so the search starts only after the
            // /Length bytes.
            const qsizetype end = data.indexOf("endobj", start + length);
            if (end < 0)
                return FitResult::NotLaidOut;
            o.bytes = data.mid(pos, end + 7 - pos);
            pos = end + 7;
            QByteArray plain;
            if (dict.contains(QLatin1String("/FlateDecode")) && !dict.contains(QLatin1String("/Image")) &&
                inflateAll(data.mid(start, length), &plain) && plain.contains(" Tz [")) {
                const QByteArray packed = deflateAll(fitWordStretch(plain));
                if (packed.isEmpty())
                    return FitResult::NotLaidOut;
                QString newDict = dict;
                newDict.replace(len.capturedStart(1), len.capturedLength(1), QString::number(packed.size()));
                // pos is already past this object, so its number line is copied from where the
                // match began.
                o.bytes = data.mid(m.capturedStart(), body - m.capturedStart()) +
                          newDict.toLatin1() + "stream\n" + packed + "\nendstream\nendobj";
            }
        }
        objects.push_back(std::move(o));
    }
    const qsizetype trailer = data.indexOf("trailer", pos);
    const qsizetype startxref = data.indexOf("startxref", pos);
    if (trailer < 0 || startxref < trailer)
        return FitResult::NotLaidOut;
    static const QRegularExpression sizeRe(QStringLiteral("/Size (\\d+)"));
    const auto size = sizeRe.match(latin.mid(trailer, startxref - trailer));
    if (!size.hasMatch())
        return FitResult::NotLaidOut;
    const int count = size.captured(1).toInt();

    QByteArray out = header;
    std::map<int, qsizetype> offsets;
    for (const Object& o : objects) {
        offsets[o.number] = out.size();
        out += o.bytes + "\n";
    }
    // Object 0 heads the free list, so a /Size of 8 calls for objects 1 to 7. A number used twice
    // fills one place in the map and makes the count fall short.
    if (static_cast<int>(offsets.size()) != count - 1)
        return FitResult::NotLaidOut;
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    for (int n = 1; n < count; ++n) {
        const auto it = offsets.find(n);
        if (it == offsets.end())
            return FitResult::NotLaidOut;
        // An entry is exactly 20 bytes long: offset 15 gives 0000000015 00000 n, a blank and a
        // line feed.
        out += QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n \n";
    }
    // The objects keep their numbers, so the references in the old trailer still hold.
    out += data.mid(trailer, startxref - trailer);
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    return WriteFileAtomically(pdfPath, out) ? FitResult::Fitted : FitResult::WriteFailed;
}

}  // namespace fs::ocr
