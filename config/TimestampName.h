#pragma once
// Time-stamp names of page files, created exclusively, and the creation keys of library nodes.

#include <QDateTime>
#include <QString>

namespace fs {

// "%04d%02d%02d_%02d%02d%02d_%03d" of the moment, followed by the extension (with or without
// its dot).
QString TimestampFileName(const QDateTime& moment, const QString& extension);

// Creates a new, empty file in the book's Source folder under the time-stamp name of `moment`.
// While that name, one of its "_left" and "_right" siblings in Source or Processed, or the
// thumbnail of any of them exists, the moment advances by one millisecond. The file is created
// exclusively, so two writers never get the same name. Returns its path (the caller writes the
// picture over it, and removes it when that fails), or an empty text when the Source folder
// cannot take a new file.
QString CreateTimestampFile(const QString& bookDir, const QString& extension, QDateTime moment);

// The creation key of a node made at `moment`: "%04d-%02d-%02d %02d:%02d:%02d_%03d", the
// milliseconds raised by `extraMs` without carrying (a book made with its category at .999 gets
// "_1000").
QString NodeCreateKey(const QDateTime& moment, int extraMs = 0);

}  // namespace fs
