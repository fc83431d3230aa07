#pragma once
// Lays out help documents written in Markdown and prints them as PDF files: A4 pages, the
// program's fonts (Chinese text in WenQuanYi Micro Hei), pictures scaled to the text width, each
// top-level heading after the first on a new page, page numbers at the foot.

#include <QString>
#include <QStringList>

namespace fs::docgen {

// One document of the list: its file below the output folder and its text sources, in order.
struct DocumentEntry {
    QString output;
    QStringList sources;
};

// Reads the list (one document a line: the output file, then its sources, separated by tabs;
// '#' starts a comment). Empty on a malformed line, with the reason in *error.
QList<DocumentEntry> readDocumentList(const QString& listFile, QString* error);

// Joins the sources (relative to sourceDir) and writes the PDF; the title is the first heading.
// False, with the reason in *error, when a source cannot be read or the file cannot be written.
bool buildDocument(const QString& sourceDir, const DocumentEntry& entry, const QString& outputFile,
                   QString* error);

}  // namespace fs::docgen
