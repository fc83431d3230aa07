#pragma once
// Skin pictures: where they lie and how they are read.
//
// Code names a skin by its path below the skin folder (resource/image), written as a string
// literal in a skinFile(...) call or in one of the skin-set helpers of ui/Skin.h, so that the
// resource test can check that every named picture is shipped. Backslashes and a differing case
// are accepted: the lookup is the resource folder's case-insensitive one.

#include <QImage>
#include <QString>
#include <QStringView>

namespace fs {

// The skin folder: <resource folder>/image.
QString skinDir();
// The full path of a skin picture, e.g. skinFile(u"SystemButton\\close_normal.png").
QString skinFile(QStringView relative);

// A full path as stored or built by callers, with backslashes or another case than the file
// on disk, turned into the path that exists (or returned cleaned when nothing matches).
QString resolveImagePath(const QString& path);

// Reads a picture (colour management off: the pixels as stored). A missing or unreadable file
// gives a null image, which every drawing function treats as "draw nothing".
QImage loadSkinImage(const QString& path);
// A picture's size read from its header (no decoding); an empty size when it cannot be read.
QSize skinImageSize(const QString& path);

}  // namespace fs
