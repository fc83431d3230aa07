#pragma once
// The names export files get.

#include <QDateTime>
#include <QString>

namespace fs {

// The ImageNamePrefix setting made safe to be part of a file name: path separators, "..",
// control characters and leading dots are taken out; nothing left gives "Image".
QString exportNamePrefix(const QString& setting);

// prefix + the number with at least four digits + "." + the format text ("Image0007.jpg").
QString numberedFileName(const QString& prefix, int number, const QString& formatText);

// "[2024-03-07 21-05-07]": the time stamp of multi-page TIFF and PDF names.
QString exportTimeStamp(const QDateTime& t);

// "2024-03-07-210507": the name the PDF save question offers.
QString defaultPdfName(const QDateTime& t);

}  // namespace fs
