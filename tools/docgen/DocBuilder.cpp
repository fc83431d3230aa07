#include "tools/docgen/DocBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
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
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = format.name();
            const QImage picture(sourceDir + QLatin1Char('/') + name);
            if (picture.isNull()) {
                *error = QStringLiteral("cannot read the picture %1").arg(name);
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
            const double width = std::min<double>(picture.width(), kTextWidth);
            format.setWidth(width);
            format.setHeight(width * picture.height() / picture.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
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
        if (block.blockFormat().headingLevel() != 1)
            continue;
        if (title.isEmpty()) {
            title = block.text();
            continue;
        }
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
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        for (QString& f : fields)
            f = f.trimmed();
        if (fields.size() < 2) {
            *error = QStringLiteral("%1:%2: a document needs its file and its sources")
                         .arg(listFile)
                         .arg(number);
            return {};
        }
        entries.append({fields.takeFirst(), fields});
    }
    return entries;
}

bool buildDocument(const QString& sourceDir, const DocumentEntry& entry, const QString& outputFile,
                   QString* error) {
    QString markdown;
    for (const QString& source : entry.sources) {
        const QString text = readText(sourceDir + QLatin1Char('/') + source, error);
        if (text.isEmpty())
            return false;
        markdown += text + QStringLiteral("\n\n");
    }
    QTextDocument doc;
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown);
    if (!placePictures(doc, sourceDir, error))
        return false;
    const QString title = breakPagesAtChapters(doc);

    QSaveFile file(outputFile);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(outputFile);
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Folioscribe"));
        writer.setResolution(300);
        doc.print(&writer);
    }
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(outputFile);
        return false;
    }
    return true;
}

}  // namespace fs::docgen
