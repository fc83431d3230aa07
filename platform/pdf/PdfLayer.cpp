// The PDF layer over libharu. Images are stream objects of our own making whose data libharu
// asks for while it writes the document (the before- and after-write hooks of its dictionaries,
// which its own delayed PNG loading uses too), so that a document of any length holds one image
// in memory at a time.

#include "platform/pdf/PdfLayer.h"

#include "platform/FileReplace.h"
#include "platform/FolderChain.h"
#include "platform/ImageFileInfo.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <map>
#include <new>
#include <vector>

namespace fs::pdf {

namespace {

// Declared ahead because PDF holds images by pointer; the type is complete before PDF_new and
// PDF_delete, which need its destructor.
struct Image;

}  // namespace

// State of one document from PDF_new to PDF_delete. begun, page and ended hold the order the calls
// check: begin the document, open and close pages one at a time, end it. begun is not reset, so an
// object serves one document.
struct PDF {
    HPDF_Doc doc = nullptr;
    QString errmsg;
    bool compress = false;

    QString path;       // where the finished document goes
    QString temp;       // the hidden file it is written to
    bool overwrite = true;
    bool begun = false;
    bool ended = false;

    HPDF_Page page = nullptr;  // the open page, null between pages
    // 0 by 0 while the page has no size yet; PDF_end_page_ext fails for such a page.
    double pageWidth = 0;
    double pageHeight = 0;
    int pages = 0;

    // Held by pointer because the libharu dictionaries and the handle map keep each Image's
    // address, which must not move when the vector grows.
    std::vector<std::unique_ptr<Image>> images;  // live until the document is freed
    // Closing an image removes only its entry here. Numbers are not given out again, so a closed
    // handle cannot come to mean a later image.
    std::map<int, Image*> handles;
    int nextHandle = 1;

    // Turns a failure into the interface's -1. libharu keeps an error in the document and refuses
    // later calls until it is reset, so the reset lets the caller go on. The message may be errmsg
    // itself, as several callers pass it.
    int fail(const QString& message) {
        errmsg = message;
        if (doc)
            HPDF_ResetError(doc);
        return -1;
    }
};

namespace {

// What the write hooks need at the save, long after the load: the file to read, and the size and
// colour its dictionary already states.
struct Image {
    PDF* owner = nullptr;
    QString path;
    ImageFileInfo info;
    bool asIs = false;  // JPEG data taken byte for byte
    bool grey = false;
    HPDF_Dict dict = nullptr;
};

// libharu's error callback, with the PDF as user data. A reason already noted stays, since the
// hooks' text names the file while this one has only numbers: status 26 would read 0x001a.
void onLibharuError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* p = static_cast<PDF*>(user);
    if (p->errmsg.isEmpty())
        p->errmsg = QStringLiteral("libharu error 0x%1 (detail %2)")
                        .arg(static_cast<unsigned>(error), 4, 16, QLatin1Char('0'))
                        .arg(static_cast<unsigned>(detail));
}

// ---- the document's bytes --------------------------------------------------------------------

// Where libharu writes the document: the hidden file, a buffer at a time, each write checked
// (libharu's own file writer leaves its last buffer to an unchecked fclose).
struct FileSink {
    PDF* owner = nullptr;
    UniqueFd fd;
    std::vector<char> buffer;

    bool flush() {
        const bool ok = writeAllToFd(fd.get(), buffer.data(), static_cast<qint64>(buffer.size()));
        buffer.clear();
        if (!ok && owner->errmsg.isEmpty())
            owner->errmsg = QString::fromLocal8Bit(std::strerror(errno));
        return ok;
    }
};

constexpr std::size_t kSinkBuffer = 1 << 16;

// Collects small writes. With 60000 bytes held, 10000 more would pass 65536, so the 60000 go out
// first and the 10000 start the buffer anew. The buffer thus never outgrows the space reserved in
// saveToTemp.
HPDF_STATUS writeToSink(HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) {
    auto* sink = static_cast<FileSink*>(stream->attr);
    if (sink->buffer.size() + size > kSinkBuffer && !sink->flush())
        return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, 0);
    // A block this large skips the buffer. The order in the file is kept because the buffer is
    // empty here: anything held would have pushed the sum past the limit and been flushed above.
    if (size >= kSinkBuffer) {
        if (writeAllToFd(sink->fd.get(), reinterpret_cast<const char*>(data), size))
            return HPDF_OK;
        if (sink->owner->errmsg.isEmpty())
            sink->owner->errmsg = QString::fromLocal8Bit(std::strerror(errno));
        return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, 0);
    }
    sink->buffer.insert(sink->buffer.end(), data, data + size);
    return HPDF_OK;
}

// Writes the document into the hidden file through the sink: the document's own output stream
// (which HPDF_SaveToStream writes to) is ours for the time of the save. False, with the reason
// in errmsg, when anything was not written or the file not closed.
bool saveToTemp(PDF* p) {
    FileSink sink;
    sink.owner = p;
    sink.buffer.reserve(kSinkBuffer);
    // Without O_CREAT the file made by PDF_begin_document must still be there, and O_NOFOLLOW
    // refuses a symbolic link in its place.
    sink.fd = UniqueFd(::open(QFile::encodeName(p->temp).constData(),
                              O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!sink.fd.valid()) {
        p->errmsg = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    HPDF_Stream out = HPDF_CallbackWriter_New(p->doc->mmgr, writeToSink, &sink);
    if (!out)
        return false;
    if (p->doc->stream)
        HPDF_Stream_Free(p->doc->stream);
    p->doc->stream = out;
    const bool saved = HPDF_SaveToStream(p->doc) == HPDF_OK;
    // The stream's attr points at the sink on this stack frame, so the stream must be gone, and
    // the pointer null, before returning; otherwise HPDF_Free would free it a second time.
    HPDF_Stream_Free(p->doc->stream);
    p->doc->stream = nullptr;
    // Up to 65536 bytes still wait in the buffer once libharu is done.
    const bool flushed = saved && sink.flush();
    // Released so that close runs once, here, where its result counts: some file systems report a
    // failed write only at close.
    const int fd = sink.fd.release();
    const bool closed = ::close(fd) == 0;
    if (saved && flushed && !closed && p->errmsg.isEmpty())
        p->errmsg = QString::fromLocal8Bit(std::strerror(errno));
    return saved && flushed && closed;
}

// ---- option lists ---------------------------------------------------------------------------

enum class OptKind { Bool, Keyword, Numbers };
struct OptSpec {
    const char* key;
    OptKind kind;
};

// key -> values; a boolean given alone is true.
using Options = std::map<QString, QStringList>;

// Pairs each known key with its value: "boxsize {595 842} adjustpage" gives boxsize the values 595
// and 842, and adjustpage true. Keys match in any case, a repeated key keeps its last value, and
// on failure out may be partly filled.
bool parseOptions(const QString& text, std::initializer_list<OptSpec> known, Options* out,
                  QString* error) {
    // Tokens: words, and brace groups kept whole.
    QStringList tokens;
    static const QRegularExpression re(QStringLiteral(R"(\{[^}]*\}|[^\s{}]+)"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        tokens << it.next().captured(0);
    // The pattern skips a brace without a partner, so it takes this count to notice one.
    if (text.count(QLatin1Char('{')) != text.count(QLatin1Char('}'))) {
        *error = QStringLiteral("Unbalanced braces in option list '%1'").arg(text);
        return false;
    }
    for (int i = 0; i < tokens.size(); ++i) {
        const QString key = tokens[i].toLower();
        const auto spec = std::find_if(known.begin(), known.end(),
                                       [&](const OptSpec& s) { return key == QLatin1String(s.key); });
        if (spec == known.end()) {
            *error = QStringLiteral("Unknown option '%1'").arg(tokens[i]);
            return false;
        }
        const QString next = i + 1 < tokens.size() ? tokens[i + 1].toLower() : QString();
        if (spec->kind == OptKind::Bool) {
            // The following word is consumed only when it is true or false; otherwise it is read
            // as the next key.
            if (next == QLatin1String("true") || next == QLatin1String("false")) {
                (*out)[key] = QStringList{next};
                ++i;
            } else {
                (*out)[key] = QStringList{QStringLiteral("true")};
            }
            continue;
        }
        if (i + 1 >= tokens.size()) {
            *error = QStringLiteral("Option '%1' has no value").arg(tokens[i]);
            return false;
        }
        QString value = tokens[++i];
        // "{595 842}" loses its braces and splits into two values; "{}" gives an empty list, which
        // numbers refuses by its count.
        if (value.startsWith(QLatin1Char('{')))
            value = value.mid(1, value.size() - 2);
        (*out)[key] = value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return true;
}

// An option that was not given counts as false; where the default is true, as for overwrite, the
// caller tests for its absence first.
bool optionTrue(const Options& o, const char* key) {
    const auto it = o.find(QLatin1String(key));
    return it != o.end() && it->second.value(0) == QLatin1String("true");
}

bool numbers(const Options& o, const char* key, int count, double* values, QString* error) {
    const QStringList& list = o.at(QLatin1String(key));
    if (list.size() != count) {
        *error = QStringLiteral("Option '%1' needs %2 numbers").arg(QLatin1String(key)).arg(count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        values[i] = list[i].toDouble(&ok);
        if (!ok) {
            *error = QStringLiteral("Option '%1': '%2' is not a number")
                         .arg(QLatin1String(key), list[i]);
            return false;
        }
    }
    return true;
}

// Both limits are allowed, and a NaN fails because its comparisons are false.
bool pageSideOk(double side) { return side >= kMinPageSide && side <= kMaxPageSide; }

// ---- image data, read while the document is written -----------------------------------------

HPDF_STATUS failWrite(HPDF_Dict dict, Image* img, const QString& why) {
    // Noted before the error is raised, so that libharu's callback finds a reason set and leaves
    // it.
    if (img->owner->errmsg.isEmpty())
        img->owner->errmsg = QStringLiteral("Cannot embed %1: %2").arg(img->path, why);
    return HPDF_SetError(dict->error, HPDF_FILE_IO_ERROR, 0);
}

// The dictionary was filled from the header at load time. A file replaced since by one of another
// size or component count would contradict its Width, Height and ColorSpace, so it is refused
// instead of embedded.
HPDF_STATUS writeJpegData(HPDF_Dict dict, Image* img) {
    ImageFileInfo now;
    if (!readImageFileInfo(img->path, &now) || !now.isPlainJpeg() || now.width != img->info.width ||
        now.height != img->info.height || now.jpegComponents != img->info.jpegComponents)
        return failWrite(dict, img, QStringLiteral("the file changed or cannot be read"));
    QFile f(img->path);
    if (!f.open(QIODevice::ReadOnly))
        return failWrite(dict, img, f.errorString());
    std::vector<char> buf(1 << 16);
    for (;;) {
        const qint64 n = f.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n < 0)
            return failWrite(dict, img, f.errorString());
        if (n == 0)
            return HPDF_OK;
        const HPDF_STATUS s =
            HPDF_Stream_Write(dict->stream, reinterpret_cast<const HPDF_BYTE*>(buf.data()),
                              static_cast<HPDF_UINT>(n));
        if (s != HPDF_OK)
            return s;
    }
}

// Decodes the file afresh and hands over 8-bit grey or RGB samples, the layout that ColorSpace and
// BitsPerComponent state.
HPDF_STATUS writePixelData(HPDF_Dict dict, Image* img) {
    QImage pixels = decodeImageFile(img->path);
    if (pixels.isNull() || pixels.width() != img->info.width || pixels.height() != img->info.height)
        return failWrite(dict, img, QStringLiteral("the file changed or cannot be decoded"));
    const QImage::Format want = img->grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    if (pixels.format() != want)
        pixels = pixels.convertToFormat(want);
    // QImage pads its rows to a multiple of 4 bytes, while the PDF expects none of that padding: 5
    // RGB pixels are 15 bytes in a 16-byte row. So each row is written separately, at its own
    // length.
    const HPDF_UINT rowBytes = static_cast<HPDF_UINT>(pixels.width() * (img->grey ? 1 : 3));
    for (int y = 0; y < pixels.height(); ++y) {
        const HPDF_STATUS s = HPDF_Stream_Write(dict->stream, pixels.constScanLine(y), rowBytes);
        if (s != HPDF_OK)
            return s;
    }
    return HPDF_OK;
}

// Called by libharu just before it writes the dictionary. Whatever the stream held goes first, so
// that a repeated save does not append to older data; a status other than HPDF_OK stops the save.
HPDF_STATUS beforeWrite(HPDF_Dict dict) {
    auto* img = static_cast<Image*>(dict->attr);
    HPDF_MemStream_FreeData(dict->stream);
    // No exception may cross libharu's C frames, so running out of memory becomes a failed write.
    try {
        return img->asIs ? writeJpegData(dict, img) : writePixelData(dict, img);
    } catch (const std::bad_alloc&) {
        return failWrite(dict, img, QStringLiteral("out of memory"));
    }
}

// Without this, each image's data would stay in memory until HPDF_Free.
HPDF_STATUS afterWrite(HPDF_Dict dict) {
    HPDF_MemStream_FreeData(dict->stream);
    return HPDF_OK;
}

// The XObject of an image whose data comes later.
HPDF_Dict newImageObject(PDF* p, Image* img) {
    // The object is entered in the document's xref, which owns it from here on; hence the failure
    // paths below do not free it.
    HPDF_Dict dict = HPDF_DictStream_New(p->doc->mmgr, p->doc->xref);
    if (!dict)
        return nullptr;
    // HPDF_Page_DrawImage accepts only an object marked with this class.
    dict->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    // Chosen now, so a change of "compress" affects only images loaded after it. With the DCT
    // filter the bytes pass through as they are, and the PDF's reader decodes the JPEG.
    dict->filter = img->asIs ? HPDF_STREAM_FILTER_DCT_DECODE
                             : (p->compress ? HPDF_STREAM_FILTER_FLATE_DECODE : HPDF_STREAM_FILTER_NONE);
    // HPDF_OK is 0, so the combined codes stay 0 only if every call worked; a mixed value has no
    // meaning of its own.
    HPDF_STATUS s = HPDF_Dict_AddName(dict, "Type", "XObject");
    s |= HPDF_Dict_AddName(dict, "Subtype", "Image");
    s |= HPDF_Dict_AddNumber(dict, "Width", img->info.width);
    s |= HPDF_Dict_AddNumber(dict, "Height", img->info.height);
    s |= HPDF_Dict_AddName(dict, "ColorSpace", img->grey ? "DeviceGray" : "DeviceRGB");
    s |= HPDF_Dict_AddNumber(dict, "BitsPerComponent", 8);
    if (s != HPDF_OK)
        return nullptr;
    // Set last, so that an object given up above holds no pointer to the Image, which
    // PDF_load_image then destroys.
    dict->attr = img;
    dict->before_write_fn = beforeWrite;
    dict->after_write_fn = afterWrite;
    return dict;
}

// An unknown type word matches no format, so the load fails.
bool typeMatches(const QString& type, ImageFileFormat f) {
    const QString t = type.toLower();
    if (t == QLatin1String("auto"))
        return true;
    if (t == QLatin1String("jpeg"))
        return f == ImageFileFormat::Jpeg;
    if (t == QLatin1String("png"))
        return f == ImageFileFormat::Png;
    if (t == QLatin1String("bmp"))
        return f == ImageFileFormat::Bmp;
    if (t == QLatin1String("tiff"))
        return f == ImageFileFormat::Tiff;
    return false;
}

// Whether a decoded picture of this file is grey; read from the header where the reader can.
bool decodesToGrey(const QString& path, const ImageFileInfo& info) {
    // Has to follow the component count, because JPEG data taken as it is decodes to that many
    // channels.
    if (info.format == ImageFileFormat::Jpeg)
        return info.jpegComponents == 1;
    // A palette, or a format the reader cannot tell beforehand, counts as colour: three channels
    // can hold grey too, only at a larger size.
    const QImage::Format f = QImageReader(path).imageFormat();
    return f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16 ||
           f == QImage::Format_Mono || f == QImage::Format_MonoLSB;
}

}  // namespace

PDF* PDF_new() {
    auto p = std::make_unique<PDF>();
    p->doc = HPDF_New(onLibharuError, p.get());
    if (!p->doc)
        return nullptr;
    HPDF_SetCompressionMode(p->doc, HPDF_COMP_NONE);
    return p.release();
}

// The document goes before the PDF, since libharu holds pointers into it: the callback's user data
// and the dictionaries' Images. After a successful end the temporary name is left alone, as its
// file has been put in place.
void PDF_delete(PDF* p) {
    if (!p)
        return;
    if (p->doc)
        HPDF_Free(p->doc);
    if (!p->temp.isEmpty() && !p->ended)
        QFile::remove(p->temp);
    delete p;
}

// Nothing is stored: returning -1 is the only behaviour there is, so this confirms it and fails
// for other requests.
int PDF_set_parameter(PDF* p, const QString& key, const QString& value) {
    if (key.compare(QLatin1String("errorpolicy"), Qt::CaseInsensitive) == 0 &&
        value.compare(QLatin1String("return"), Qt::CaseInsensitive) == 0)
        return 1;
    return p->fail(QStringLiteral("Unsupported parameter %1 = %2").arg(key, value));
}

int PDF_set_info(PDF* p, const QString& key, const QString& value) {
    static const std::pair<const char*, HPDF_InfoType> keys[] = {
        {"Creator", HPDF_INFO_CREATOR}, {"Author", HPDF_INFO_AUTHOR},
        {"Title", HPDF_INFO_TITLE},     {"Subject", HPDF_INFO_SUBJECT},
        {"Keywords", HPDF_INFO_KEYWORDS}};
    const auto it = std::find_if(std::begin(keys), std::end(keys),
                                 [&](const auto& k) { return key == QLatin1String(k.first); });
    if (it == std::end(keys))
        return p->fail(QStringLiteral("Unknown document information key %1").arg(key));
    // A character outside Latin-1 becomes "?" in toLatin1 and so differs after the round trip; the
    // text is refused instead of being stored altered.
    if (value != QString::fromLatin1(value.toLatin1()))
        return p->fail(QStringLiteral("Document information %1 is not Latin-1 text").arg(key));
    if (HPDF_SetInfoAttr(p->doc, it->second, value.toLatin1().constData()) != HPDF_OK)
        return p->fail(p->errmsg);
    return 1;
}

// The level is reduced to on or off, so 1 and 9 give the same result. It belongs before the pages
// and images, whose filters are picked when they are made.
int PDF_set_value(PDF* p, const QString& key, double value) {
    if (key.compare(QLatin1String("compress"), Qt::CaseInsensitive) != 0)
        return p->fail(QStringLiteral("Unknown value %1").arg(key));
    if (value < 0 || value > 9)
        return p->fail(QStringLiteral("compress must lie between 0 and 9, not %1").arg(value));
    p->compress = value > 0;
    HPDF_SetCompressionMode(p->doc, p->compress ? HPDF_COMP_ALL : HPDF_COMP_NONE);
    return 1;
}

int PDF_begin_document(PDF* p, const QString& filename, const QString& optlist) {
    Options o;
    QString error;
    if (!parseOptions(optlist, {{"overwrite", OptKind::Bool}}, &o, &error))
        return p->fail(error);
    if (p->begun)
        return p->fail(QStringLiteral("A document has already been begun"));
    if (filename.isEmpty())
        return p->fail(QStringLiteral("No file name for the document"));
    p->overwrite = !o.count(QStringLiteral("overwrite")) || optionTrue(o, "overwrite");
    // The hidden file is made now so that a folder that takes no file fails here, before any
    // page has been prepared.
    const QString temp = createTempBeside(filename);
    if (temp.isEmpty()) {
        const QString why = lastWriteRefusal();
        return p->fail(why.isEmpty() ? QStringLiteral("Cannot create %1: %2")
                                           .arg(filename, QString::fromLocal8Bit(std::strerror(errno)))
                                     : why);
    }
    p->path = filename;
    p->temp = temp;
    p->begun = true;
    return 1;
}

int PDF_load_image(PDF* p, const QString& imagetype, const QString& filename,
                   const QString& optlist) {
    if (!optlist.trimmed().isEmpty())
        return p->fail(QStringLiteral("Unknown option list '%1'").arg(optlist));
    auto img = std::make_unique<Image>();
    img->owner = p;
    img->path = filename;
    if (!readImageFileInfo(filename, &img->info))
        return p->fail(QStringLiteral("Cannot read image %1").arg(filename));
    if (!typeMatches(imagetype, img->info.format))
        return p->fail(QStringLiteral("%1 is not of image type %2").arg(filename, imagetype));
    img->asIs = img->info.isPlainJpeg();
    img->grey = decodesToGrey(filename, img->info);
    img->dict = newImageObject(p, img.get());
    if (!img->dict)
        return p->fail(QStringLiteral("Cannot add image %1: %2").arg(filename, p->errmsg));
    const int handle = p->nextHandle++;
    p->handles[handle] = img.get();
    // The move hands over ownership only; the Image stays where dict->attr and the handle map
    // point.
    p->images.push_back(std::move(img));
    return handle;
}

int PDF_close_image(PDF* p, int image) {
    if (p->handles.erase(image) == 0)
        return p->fail(QStringLiteral("No image handle %1").arg(image));
    return 1;
}

int PDF_begin_page_ext(PDF* p, double width, double height, const QString& optlist) {
    if (!optlist.trimmed().isEmpty())
        return p->fail(QStringLiteral("Unknown option list '%1'").arg(optlist));
    if (!p->begun || p->page)
        return p->fail(QStringLiteral("A page cannot begin here"));
    // Only 0 by 0 puts the size off; 0 by 100 goes through the range check and fails.
    const bool later = width == 0 && height == 0;
    if (!later && (!pageSideOk(width) || !pageSideOk(height)))
        return p->fail(QStringLiteral("Page size %1 x %2 is out of range").arg(width).arg(height));
    p->page = HPDF_AddPage(p->doc);
    if (!p->page)
        return p->fail(p->errmsg);
    p->pageWidth = width;
    p->pageHeight = height;
    if (!later) {
        HPDF_Page_SetWidth(p->page, static_cast<HPDF_REAL>(width));
        HPDF_Page_SetHeight(p->page, static_cast<HPDF_REAL>(height));
    }
    return 1;
}

// Works out the placed size in points, then the page if asked, then draws. The position stays as
// given, so with meet the space left over lies to the right of the image or above it.
int PDF_fit_image(PDF* p, int image, double x, double y, const QString& optlist) {
    Options o;
    QString error;
    if (!parseOptions(optlist,
                      {{"boxsize", OptKind::Numbers},
                       {"fitmethod", OptKind::Keyword},
                       {"adjustpage", OptKind::Bool}},
                      &o, &error))
        return p->fail(error);
    const auto it = p->handles.find(image);
    if (it == p->handles.end())
        return p->fail(QStringLiteral("No image handle %1").arg(image));
    if (!p->page)
        return p->fail(QStringLiteral("No page is open"));
    const Image& img = *it->second;
    // The axes are converted separately, as their resolutions may differ. 2480 pixels at 300 dpi
    // are 2480 * 72 / 300 = 595.2 points, about the width of A4.
    const double dpiX = img.info.dpiX > 0 ? img.info.dpiX : 72;
    const double dpiY = img.info.dpiY > 0 ? img.info.dpiY : 72;
    double w = img.info.width * 72.0 / dpiX;
    double h = img.info.height * 72.0 / dpiY;

    const QString method = o.count(QStringLiteral("fitmethod"))
                               ? o[QStringLiteral("fitmethod")].value(0).toLower()
                               : QStringLiteral("nofit");
    // With nofit a boxsize has no effect; its numbers are not even checked.
    if (method != QLatin1String("nofit")) {
        double box[2];
        if (!o.count(QStringLiteral("boxsize")))
            return p->fail(QStringLiteral("fitmethod %1 needs boxsize").arg(method));
        if (!numbers(o, "boxsize", 2, box, &error))
            return p->fail(error);
        if (method == QLatin1String("entire")) {
            w = box[0];
            h = box[1];
        } else if (method == QLatin1String("meet")) {
            // The smaller ratio makes both sides fit: 595.2 x 841.92 in a box of 300 x 300 takes
            // min(0.504, 0.356) and becomes about 212 x 300. A small image is enlarged in the same
            // way.
            const double s = std::min(box[0] / w, box[1] / h);
            w *= s;
            h *= s;
        } else {
            return p->fail(QStringLiteral("Unknown fitmethod %1").arg(method));
        }
    }
    if (optionTrue(o, "adjustpage")) {
        // Without a resolution one pixel is one point, so an image 20000 pixels wide, placed at
        // its natural size, passes the 14400 limit and fails here.
        const double pw = x + w, ph = y + h;
        if (!pageSideOk(pw) || !pageSideOk(ph))
            return p->fail(QStringLiteral("Page size %1 x %2 is out of range").arg(pw).arg(ph));
        p->pageWidth = pw;
        p->pageHeight = ph;
        HPDF_Page_SetWidth(p->page, static_cast<HPDF_REAL>(pw));
        HPDF_Page_SetHeight(p->page, static_cast<HPDF_REAL>(ph));
    }
    // The page gets only a reference to the image object, so a handle placed on several pages has
    // its data stored once.
    if (HPDF_Page_DrawImage(p->page, img.dict, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                            static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h)) != HPDF_OK)
        return p->fail(p->errmsg);
    return 1;
}

int PDF_end_page_ext(PDF* p, const QString& optlist) {
    if (!optlist.trimmed().isEmpty())
        return p->fail(QStringLiteral("Unknown option list '%1'").arg(optlist));
    if (!p->page)
        return p->fail(QStringLiteral("No page is open"));
    // Closed before the size is checked, so that a page without a size does not keep the next one
    // from beginning. Only pages with a size are counted, and PDF_end_document needs at least one.
    p->page = nullptr;
    if (p->pageWidth == 0 || p->pageHeight == 0)
        return p->fail(QStringLiteral("The page got no size"));
    ++p->pages;
    return 1;
}

// The target is touched only after the hidden file is written and its end checked. ended is set
// last, so after a failure PDF_delete still clears up the hidden file.
int PDF_end_document(PDF* p, const QString& optlist) {
    if (!optlist.trimmed().isEmpty())
        return p->fail(QStringLiteral("Unknown option list '%1'").arg(optlist));
    if (!p->begun || p->ended || p->page)
        return p->fail(QStringLiteral("The document cannot end here"));
    if (p->pages == 0)
        return p->fail(QStringLiteral("The document has no page"));
    // The hooks and the callback write only into an empty errmsg; text left from an earlier
    // failure would be reported as the reason for this one.
    p->errmsg.clear();
    if (!saveToTemp(p) || !isCompletePdf(p->temp)) {
        const QString why = p->errmsg.isEmpty() ? QStringLiteral("write error") : p->errmsg;
        QFile::remove(p->temp);
        return p->fail(QStringLiteral("Cannot write %1: %2").arg(p->path, why));
    }
    if (p->overwrite) {
        if (!replaceWithFinished(p->temp, p->path))
            return p->fail(QStringLiteral("Cannot put the document in place at %1").arg(p->path));
    } else {
        // The target may have appeared since the document was begun, so its existence is settled
        // at the placing itself and told apart from other failures.
        const PlaceResult r = placeAsNew(p->temp, p->path);
        if (r != PlaceResult::Placed) {
            QFile::remove(p->temp);
            return p->fail(r == PlaceResult::TargetExists
                               ? QStringLiteral("%1 exists already").arg(p->path)
                               : QStringLiteral("Cannot put the document in place at %1").arg(p->path));
        }
    }
    p->ended = true;
    return 1;
}

// The marker's 5 characters must lie within the last 16 bytes, so at most 11 bytes, such as a line
// end, may follow it. A file shorter than 16 bytes counts as incomplete.
bool isCompletePdf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.size() >= 16 && f.seek(f.size() - 16) &&
           f.read(16).contains("%%EOF");
}

QString PDF_get_errmsg(PDF* p) { return p ? p->errmsg : QString(); }

}  // namespace fs::pdf
