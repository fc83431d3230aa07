// libFuzzer target over CXmlDoc::SetDoc and CXmlDoc::Load, followed by a few walks and edits.
//
// Input: byte 0 chooses the entry (bits 0-1: 0 SetDoc of UTF-8, 1 SetDoc of raw UTF-16 units,
// 2 and 3 Load of the bytes as a file), bytes 1-2 seed the edits, byte 3 their number; the rest is
// the document. After every step the index must agree with the text. On a well-formed document
// every edit must keep it well-formed, read back what it wrote, and give the same element tree as a
// fresh parse of the edited text.
//
// The same function runs in the unit tests over the corpus and every kept input (XmlFuzzTest.cpp).
// By hand, longer (from a build configured with CC=clang CXX=clang++ -DFOLIOSCRIBE_FUZZ=ON):
//   build/fuzz/tests/xml_fuzz -max_total_time=3600 -timeout=10 -jobs=4
//       build/fuzz/corpus tests/config/fuzz/corpus   (one command line)
// and copy what it finds (crash-*, timeout-*, or new corpus files worth keeping) into
// tests/config/fuzz/regressions/.

#include "config/XmlDoc.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "xml fuzz: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// XML_FUZZ_VERBOSE=1 prints every edit, to follow a failing input.
bool verbose() {
    static const bool on = std::getenv("XML_FUZZ_VERBOSE") != nullptr;
    return on;
}

void trace(const char* op, const QString& a, const QString& b, int flags, bool result,
           const CXmlDoc& doc) {
    if (verbose())
        std::fprintf(stderr, "%s(%s, %s, %#x) at <%s> -> %d\n%s\n", op, a.toUtf8().constData(),
                     b.toUtf8().constData(), flags, doc.GetTagName().toUtf8().constData(), result,
                     doc.GetDoc().toUtf8().constData());
}

void check(const CXmlDoc& doc, const char* when) {
    const QString problem = fs::xmlIndexProblem(doc);
    if (!problem.isEmpty())
        fail(when, problem + QStringLiteral("\ntext: ") + doc.GetDoc());
}

class Rng {
public:
    explicit Rng(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint32_t m_state;
};

const char16_t* const kNames[] = {u"a", u"b", u"Node", u"x", u"name", u"type", u"Setting", u"n:s"};

QString randomText(Rng& rng) {
    static const char16_t* const kPieces[] = {
        u"a",  u" ", u"\r\n", u"<", u">", u"&", u"&amp;", u"&#65;", u"\"", u"'", u"]]>", u"]]",
        u"é",  u"中", u"\U0001F600", u"/", u"=", u"?", u"!--", u"\t", u"\xD800", u"&lt;", u"x"};
    QString s;
    const uint32_t n = rng.below(6);
    for (uint32_t i = 0; i < n; ++i)
        s += QString::fromUtf16(kPieces[rng.below(sizeof kPieces / sizeof *kPieces)]);
    return s;
}

// True when a parse found nothing wrong but the number of top-level elements (an edit may remove
// the root or add a second one).
bool onlyRootCount(QString result) {
    result.remove(QStringLiteral("<no_root_element/>"));
    result.remove(QStringLiteral("<root_has_sibling/>"));
    return result.isEmpty();
}

// Back to the document level, then a few random steps down and along.
void wander(CXmlDoc& doc, Rng& rng) {
    while (doc.OutOfElem()) {
    }
    doc.ResetPos();
    const uint32_t steps = rng.below(8);
    for (uint32_t i = 0; i < steps; ++i) {
        switch (rng.below(4)) {
        case 0:
        case 1:
            doc.FindElem();
            break;
        case 2:
            doc.IntoElem();
            break;
        default:
            doc.FindElem(kNames[rng.below(sizeof kNames / sizeof *kNames)]);
            break;
        }
    }
}

void edit(CXmlDoc& doc, Rng& rng, bool wellFormed) {
    const QString name = QString::fromUtf16(kNames[rng.below(sizeof kNames / sizeof *kNames)]);
    const QString text = randomText(rng);
    const QString before = doc.GetDoc();
    switch (rng.below(7)) {
    case 0: {
        const int flags = rng.below(2) ? XmlWrite_KeepRefs : 0;
        const bool ok = doc.SetAttrib(name, text, flags);
        trace("SetAttrib", name, text, flags, ok, doc);
        if (ok && wellFormed && !(flags & XmlWrite_KeepRefs) && doc.GetAttrib(name) != XmlStr(text).Str())
            fail("SetAttrib does not read back", name + QLatin1Char('=') + text);
        break;
    }
    case 1: {
        const int flags = rng.below(2) ? XmlWrite_CData : 0;
        const bool ok = doc.SetData(text, flags);
        trace("SetData", text, QString(), flags, ok, doc);
        if (ok && wellFormed && doc.GetData() != XmlStr(text).Str())
            fail("SetData does not read back", text);
        break;
    }
    case 2: {
        int flags = static_cast<int>(rng.next()) &
                    (XmlWrite_CData | XmlWrite_NoLineBreak | XmlWrite_SpaceSlash | XmlWrite_AsChild);
        // An unended element may take later markup into it on a fresh parse.
        if (!wellFormed && rng.below(4) == 0)
            flags |= XmlWrite_StartTagOnly;
        const QString data = (flags & XmlWrite_StartTagOnly) ? QString() : text;
        const bool ok = doc.AddElem(name, data, flags);
        trace("AddElem", name, data, flags, ok, doc);
        if (ok && wellFormed && !(flags & XmlWrite_AsChild) &&
            (doc.GetTagName() != name || doc.GetData() != XmlStr(data).Str()))
            fail("AddElem does not read back", name + QLatin1Char(' ') + data);
        break;
    }
    case 3: {
        const QString tag = doc.GetTagName();
        const bool ok = doc.RemoveElem();
        trace("RemoveElem", tag, QString(), 0, ok, doc);
        break;
    }
    case 4:
        doc.GetData();
        doc.GetAttrib(name);
        doc.GetTagName();
        break;
    case 5:
        doc.FindElem(name + QStringLiteral("[@x='1']/b/@c"));
        break;
    default:
        doc.IntoElem() || doc.OutOfElem();
        break;
    }
    check(doc, "after an edit");
    if (wellFormed && doc.GetDoc() != before) {
        QString outline;
        fs::xmlIndexProblem(doc, &outline);
        CXmlDoc fresh;
        if (!fresh.SetDoc(doc.GetDoc()) && !onlyRootCount(fresh.GetResult()))
            fail("an edit broke a well-formed document", doc.GetDoc() + QLatin1Char('\n') + fresh.GetResult());
        QString freshOutline;
        fs::xmlIndexProblem(fresh, &freshOutline);
        if (outline != freshOutline)
            fail("edited index differs from a fresh parse",
                 outline + QStringLiteral(" vs ") + freshOutline + QStringLiteral("\ntext: ") +
                     doc.GetDoc());
    }
}

// A file in memory with a path that open() accepts.
class MemFile {
public:
    MemFile() : m_fd(memfd_create("xmlfuzz", MFD_CLOEXEC)) {}
    ~MemFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }
    void write(const uint8_t* data, size_t size) {
        if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))
            fail("memfd", QStringLiteral("write"));
    }

private:
    int m_fd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const int mode = data[0] & 3;
    Rng rng(static_cast<uint32_t>(data[1] | data[2] << 8));
    const int edits = data[3] % 16;
    const uint8_t* body = data + 4;
    const size_t bodySize = size - 4;

    CXmlDoc doc;
    bool wellFormed;
    if (mode == 0) {
        wellFormed = doc.SetDoc(QString::fromUtf8(reinterpret_cast<const char*>(body),
                                                  static_cast<qsizetype>(bodySize)));
    } else if (mode == 1) {
        QString units(static_cast<qsizetype>(bodySize / 2), Qt::Uninitialized);
        for (size_t i = 0; i < bodySize / 2; ++i)
            units[static_cast<qsizetype>(i)] = QChar(char16_t(body[2 * i] | body[2 * i + 1] << 8));
        wellFormed = doc.SetDoc(units);
    } else {
        MemFile file;
        if (!file.ok())
            return 0;
        file.write(body, bodySize);
        wellFormed = doc.Load(file.path());
        check(doc, "after Load");
        // Written and read back: a byte-order mark keeps the text exactly.
        const QString text = doc.GetDoc();
        const unsigned flags = doc.GetDocFlags();
        if (!doc.Save(file.path()))
            fail("Save to memory failed", doc.GetResult());
        CXmlDoc again;
        again.Load(file.path());
        if ((flags & XmlFile_EncodingMask) &&
            (again.GetDoc() != text || again.GetDocFlags() != flags))
            fail("text or encoding changed through Save and Load",
                 text + QStringLiteral(" vs ") + again.GetDoc());
    }
    check(doc, "after the parse");
    if (wellFormed && !doc.IsWellFormed())
        fail("verdict", doc.GetDoc());
    for (int i = 0; i < edits; ++i) {
        wander(doc, rng);
        edit(doc, rng, wellFormed);
    }
    return 0;
}
