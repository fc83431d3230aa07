#pragma once
// The barcode report: the barcodes read on pages with the imaging library, written as a
// tab-separated table (".xls", which a spreadsheet program opens), one line a barcode, in the
// order they were read.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace fs::barcode {

struct BarcodeRecord {
    QDateTime time;     // when it was read (local time)
    QString text;       // at most kMaxTextChars characters
    QString imagePath;  // the page's source file
};

constexpr int kMaxTextChars = 1023;

// The report's file name: ".xls" is added when the chosen name holds it nowhere.
QString ReportPath(const QString& chosen);

// Reads every barcode of the picture file (each code once) and appends a record per code;
// the image handle is released again. False when the file cannot be loaded or read for
// barcodes. log gets the library's lines (may be empty).
bool ReadPageBarcodes(const QString& imagePath, std::vector<BarcodeRecord>& records,
                      const std::function<void(const QString&)>& log);

// The report's text: the header line, then "n\t[time]\ttext\tpath" for each record from 1,
// lines ended by CR LF, in GB18030 (the code page spreadsheet programs here expect).
QByteArray ReportText(const std::vector<BarcodeRecord>& records);

// Writes the report whole or not at all (an existing file stays as it was on failure).
bool WriteReport(const QString& path, const std::vector<BarcodeRecord>& records);

}  // namespace fs::barcode
