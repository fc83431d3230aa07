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

enum class FitResult {
    Fitted,         // the file was rewritten with narrowed text
    NotLaidOut,     // not laid out as Tesseract writes it: left as it is
    WriteFailed,    // could not be read or rewritten: left as it was
};

// Applies fitWordStretch to the text of every page of a PDF as Tesseract writes it, rewriting the
// file whole or not at all.
FitResult fitTextToWords(const QString& pdfPath);

}  // namespace fs::ocr
