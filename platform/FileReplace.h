#pragma once
// Putting finished files in place of their targets so that a failure never costs the old file:
// the one discipline for every file the program rewrites (Config.xml, pages, thumbnails, the
// outputs). A finished file is flushed to disk before it takes the target's name, and the
// rename itself is flushed with its folder, so that a file another file names (a page named in
// Config.xml) is on disk before the file that names it.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace fs {

// A hidden name in the folder of path, not in use yet, that keeps path's file name (and so its
// extension): "<folder>/.~<unique>~<name>". For temporaries written beside their target.
QString hiddenNameBeside(const QString& path);

// Renames the finished file onto target in one step: an existing target is replaced, never
// removed first. On failure (the flush included) the finished file is removed and target stays
// as it was.
bool replaceWithFinished(const QString& finished, const QString& target);

// Puts each finished file (first) in place of its target (second), all or nothing. Existing
// targets are set aside under hidden names in their folders and put back when any rename fails;
// the set-aside copies are dropped only once every file is in place. Something other than a
// file in a target's place (a folder) is never moved: the rename onto it fails. The finished
// files are gone afterwards either way.
bool replaceAllWithFinished(const std::vector<std::pair<QString, QString>>& files);

// `write` fills a new, empty temporary file in the target's folder (hiddenNameBeside, so that
// writers that go by the extension still work); it is then put in place with
// replaceWithFinished and keeps the permissions of the file it replaces. When `write` returns
// false or anything else fails, the temporary file is removed and the target keeps its old
// contents. A target that is a symbolic link has the file it points to replaced.
bool SaveFileAtomically(const QString& target,
                        const std::function<bool(const QString& tempPath)>& write);

// SaveFileAtomically for several files that change together (a page's halves and their
// thumbnails): every `write` fills its own temporary file beside its target's file, and only
// when all were written are they put in place, all or nothing (replaceAllWithFinished). Links
// are followed as in SaveFileAtomically. False, with every target as it was, when anything
// fails.
using FileWriter = std::function<bool(const QString& tempPath)>;
bool SaveFilesAtomically(const std::vector<std::pair<QString, FileWriter>>& files);

// SaveFileAtomically with the given bytes.
bool WriteFileAtomically(const QString& target, const QByteArray& data);

// How a file or folder is flushed to disk (fsync by default); true when it reached the disk.
// Tests and benchmarks put their own in place; returns the previous one (an empty function
// restores fsync).
using FileSync = std::function<bool(int fd)>;
FileSync setFileSync(FileSync sync);

enum class PlaceResult { Placed, TargetExists, Failed };
// Renames the finished file onto target only when nothing of that name exists; the test and the
// rename are one step where the file system allows it. TargetExists leaves the finished file for
// another name; Failed removes it.
PlaceResult placeAsNew(const QString& finished, const QString& target);

}  // namespace fs
