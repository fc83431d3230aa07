#pragma once
// The rules of the video settings: the frame sizes, the formats this build can write and what
// each is, the compression descriptions, the file a recording goes to and how a change of
// format rewrites the save path. Plain functions, no window.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

class CLanguageTexts;

namespace fs::video {

// The format items in their order, and the size items.
QStringList FormatItems();
QStringList SizeItems();

// The item a stored text selects (compared in upper case); unlisted texts select the first
// (AVI, 1080P).
int FormatIndex(const QString& stored);
int SizeIndex(const QString& stored);

// The frame size of a size text: "720P" 1280 x 720, "600P" 1024 x 600, "480P" 720 x 480,
// anything else 1920 x 1080.
QSize FrameSize(const QString& sizeText);

// What a format item is written as here ("Motion JPEG in AVI", ...).
QString FormatDescription(const QString& format);
// Whether this build's writer makes files of the format.
bool CanWrite(const QString& format);

// The description of a compression position 0..4 (0 the strongest).
QString CompressionDescription(const CLanguageTexts& t, int position);

// The save path after a change of format: a path whose file name has an ending gets ".FORMAT"
// in its place; a folder (a path that exists as one, or whose last part has no ".") is kept.
QString PathForFormat(const QString& path, const QString& format);

// The file a recording goes to: a save path naming a file of a video format is used as it is;
// otherwise it is a folder, and the file is a time-stamp name with the format's ending in it.
QString RecordingFile(const QString& savePath, const QString& format, const QDateTime& now);

}  // namespace fs::video
