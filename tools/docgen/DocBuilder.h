#pragma once
// Lays out help documents written in Markdown and prints them as PDF files: A4 pages, the
// program's fonts (Chinese text in WenQuanYi Micro Hei), pictures scaled to the text width, each
// top-level heading after the first on a new page, page numbers at the foot. A short text can
// become a picture instead, for the no-device screen.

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

// The size of a help picture: the no-device screen stretches it into the camera view's middle,
// which has about this shape on a full-HD screen.
inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 1000;

// Joins the sources (relative to sourceDir) and writes the document: a PDF whose title is the
// first heading, or, for an output file ending in .png or .jpg, a help picture (light text on
// the no-device screen's grey). False, with the reason in *error, when a source cannot be read,
// a picture's text does not fit it, or the file cannot be written.
bool buildDocument(const QString& sourceDir, const DocumentEntry& entry, const QString& outputFile,
                   QString* error);

}  // namespace fs::docgen
