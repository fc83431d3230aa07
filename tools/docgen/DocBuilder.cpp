/*
 * Turns Markdown sources into one finished PDF or picture file. buildDocument joins the sources,
 * lays them out in a single QTextDocument, fits the pictures and then prints or paints by the
 * output file's suffix. The result is built completely in memory and handed over for writing in
 * one piece, so a failed layout never touches the output file. Failures travel as empty values or
 * false, with the reason in *error. That pointer must be valid, and the string should be empty on
 * entry, because buildDocument adds a general message only if none is there yet.
 */
#include "tools/docgen/DocBuilder.h"

#include "platform/FileReplace.h"
#include "ui/SkinPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace fs::docgen {

namespace {

// The width of the text on an A4 page with 2 cm margins, in the document's units (1/96 inch):
// pictures are never wider.
constexpr double kTextWidth = (210.0 - 40.0) / 25.4 * 96.0;

QString readText(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// Loads every picture the text names (relative to the source folder) and fits it to the text
// width.
bool placePictures(QTextDocument& doc, const QString& sourceDir, QString* error) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Pictures sit in the text as fragments with an image format; ordinary text is passed
            // over.
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = format.name();
            const QImage picture(sourceDir + QLatin1Char('/') + name);
            // True for a missing file as well as for one that cannot be decoded. It also keeps a
            // width of zero out of the division below.
            if (picture.isNull()) {
                *error = QStringLiteral("cannot read the picture %1").arg(name);
                return false;
            }
            // Stored under the very name the text uses, because the layout asks for the picture by
            // that URL.
            doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
            // The limit is about 642.5 units: a picture of 1285 by 600 becomes 642.5 by 300, and
            // one 300 wide keeps its size.
            const double width = std::min<double>(picture.width(), kTextWidth);
            format.setWidth(width);
            format.setHeight(width * picture.height() / picture.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            // KeepAnchor selects the whole fragment, so the new size lands on the picture and not
            // on the text around it.
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    return true;
}

// Every top-level heading after the first begins a page; the first one is the title.
QString breakPagesAtChapters(QTextDocument& doc) {
    QString title;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Ordinary paragraphs have level 0 and lower headings 2 or more. With no top-level heading
        // the title stays empty and no page break is set.
        if (block.blockFormat().headingLevel() != 1)
            continue;
        if (title.isEmpty()) {
            title = block.text();
            continue;
        }
        // Starts from the block's own format, so the heading level and spacing survive when the
        // format is set again.
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(block).setBlockFormat(format);
    }
    return title;
}

}  // namespace

QList<DocumentEntry> readDocumentList(const QString& listFile, QString* error) {
    const QString text = readText(listFile, error);
    if (text.isEmpty())
        return {};
    QList<DocumentEntry> entries;
    int number = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Counted before blank lines and comments are skipped, so the message names the line an
        // editor shows.
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Several tabs in a row count as one, so columns may be aligned: "a.pdf", two tabs,
        // "x.md", a tab, "y.md" gives the output a.pdf and the sources x.md and y.md.
        QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (QString& f : fields)
            f = f.trimmed();
        if (fields.size() < 2) {
            *error = QStringLiteral("%1:%2: a document needs its file and its sources")
                         .arg(listFile)
                         .arg(number);
            // One malformed line drops the entries read before it too, so a caller never works on
            // half a list.
            return {};
        }
        // Braces evaluate from left to right: takeFirst() removes the output file before the rest
        // is copied as the sources. Plain call arguments would not promise that order.
        entries.append({fields.takeFirst(), fields});
    }
    return entries;
}

namespace {

QFont documentFont(int pointSize) {
    QFont font;
    // Characters the first family lacks are taken from the second.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(pointSize);
    return font;
}

bool writeBytes(const QString& outputFile, const QByteArray& bytes, QString* error) {
    // Empty bytes mean that the step before failed, so an existing output file is not replaced by
    // an empty one.
    if (bytes.isEmpty() || !fs::WriteFileAtomically(outputFile, bytes)) {
        *error = QStringLiteral("cannot write %1").arg(outputFile);
        return false;
    }
    return true;
}

QByteArray printedPdf(QTextDocument& doc, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // The writer has no margins because print() lays out a document without a page size
        // itself, with 2 cm margins and the page numbers. Margins here would come on top and make
        // the text narrower than the pictures were fitted to.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Folioscribe"));
        writer.setResolution(300);
        doc.print(&writer);
    }
    return bytes;
}

// The text drawn on the no-device screen's grey: white, headings in the accent colour.
QByteArray paintedPicture(QTextDocument& doc, const QByteArray& format, QString* error) {
    constexpr int margin = 48;
    // The painter is moved by the margin below, so the document's own margin would add to it.
    doc.setDocumentMargin(0);
    // 800 - 2 * 48 = 704 pixels. The width must be set before the height is measured, since it
    // decides where lines wrap.
    doc.setTextWidth(kPictureWidth - 2 * margin);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(&doc);
        cursor.setPosition(block.position());
        // A block's length counts its closing separator, which is left out here; an empty block
        // has length 1 and selects nothing.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat colour;
        colour.setForeground(block.blockFormat().headingLevel() > 0 ? fs::kAccent : fs::kText);
        // Merging changes the colour alone and keeps bold text, heading sizes and the fitted
        // picture sizes.
        cursor.mergeCharFormat(colour);
    }
    // The text may be 1000 - 2 * 48 = 904 pixels high. Longer text is refused rather than cut off
    // or shrunk.
    if (doc.size().height() > kPictureHeight - 2 * margin) {
        *error = QStringLiteral("the text is %1 pixels high; the picture holds %2")
                     .arg(doc.size().height())
                     .arg(kPictureHeight - 2 * margin);
        return {};
    }
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(fs::kWindowBackground);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(margin, margin);
        // The list numbers take the palette's colour, not the text's.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, fs::kText);
        doc.documentLayout()->draw(&p, context);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(92);
    // An encoder failure gives empty bytes without a reason; the caller supplies the message.
    return writer.write(picture) ? bytes : QByteArray();
}

}  // namespace

bool buildDocument(const QString& sourceDir, const DocumentEntry& entry, const QString& outputFile,
                   QString* error) {
    QString markdown;
    for (const QString& source : entry.sources) {
        const QString text = readText(sourceDir + QLatin1Char('/') + source, error);
        if (text.isEmpty())
            return false;
        // The blank line ends the last paragraph of one source, so the next source's first line
        // cannot run on into it.
        markdown += text + QStringLiteral("\n\n");
    }
    // Lower case, so "A.PNG" is a picture too. A suffix other than png or jpg leads to a PDF.
    const QString suffix = QFileInfo(outputFile).suffix().toLower();
    const bool picture = suffix == QLatin1String("png") || suffix == QLatin1String("jpg");
    QTextDocument doc;
    // A picture is read at a distance: its text is larger.
    doc.setDefaultFont(documentFont(picture ? 21 : 10));
    doc.setMarkdown(markdown);
    // Comes before painting or printing, because the fitted heights decide whether the text fits
    // and where pages end.
    if (!placePictures(doc, sourceDir, error))
        return false;
    if (picture) {
        const QByteArray bytes = paintedPicture(doc, suffix == QLatin1String("png") ? "png" : "jpeg", error);
        // Keeps the more exact reason, such as text that is too high, if painting has already
        // given one.
        if (bytes.isEmpty() && error->isEmpty())
            *error = QStringLiteral("cannot draw %1").arg(outputFile);
        return !bytes.isEmpty() && writeBytes(outputFile, bytes, error);
    }
    // Must run before printing, as it sets the page breaks that printing follows.
    const QString title = breakPagesAtChapters(doc);
    return writeBytes(outputFile, printedPdf(doc, title), error);
}

}  // namespace fs::docgen
