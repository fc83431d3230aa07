#pragma once
// Tesseract's searchable PDF stretches the invisible text of each word over the word and the
// blank after it, so that text tools (selection, pdftotext -bbox) end the word about one character
// early. These narrow each word's stretch to its own characters.

#include <QByteArray>
#include <QString>

namespace fs::ocr {

// A page's content stream with every "<stretch> Tz [ <word and blank> ] TJ" narrowed so that the
// word's own characters fill the stretch; the rest is left as it is.
QByteArray fitWordStretch(const QByteArray& content);

// Applies fitWordStretch to the text of every page of a PDF as Tesseract writes it, rewriting the
// file. False, with the file unchanged, when it is not laid out that way.
bool fitTextToWords(const QString& pdfPath);

}  // namespace fs::ocr
