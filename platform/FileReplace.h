#pragma once
// Putting finished files in place of their targets so that a failure never costs the old file:
// the one discipline for every file the program rewrites (Config.xml, pages, thumbnails, the
// outputs). A finished file is flushed to disk before it takes the target's name, and the
// rename itself is flushed with its folder, so that a file another file names (a page named in
// Config.xml) is on disk before the file that names it.
//
// Files below the library folder are written only strictly inside it: every folder on the way
// is reached without following a symbolic link, and a link in the file's own place is refused,
// never followed. Such a refusal is told by lastWriteRefusal().

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace fs {

// A hidden name in the folder of path, not in use yet, that keeps path's file name (and so its
// extension): "<folder>/.~<pid>-<n>~<name>". For temporaries written beside their target.
QString hiddenNameBeside(const QString& path);

// Whether a file name is one of hiddenNameBeside's; *pid gets the process that made it.
bool isHiddenTemporaryName(const QString& fileName, long long* pid = nullptr);

// Where the library lies, asked at every write from whatever thread writes: files below it are
// guarded as above. `owner` identifies the source so that only its owner takes it away again.
// Without a source, or when it answers an empty text, no folder is guarded.
void setLibraryRootSource(const void* owner, std::function<QString()> source);
void clearLibraryRootSource(const void* owner);
// The library folder as the source answers now (empty without a source).
QString libraryRoot();

// Why the last write of the calling thread was refused for where it would have gone (a symbolic
// link on the way or in the file's place, a path that leaves the library), naming the path;
// empty when the last write was not refused. Every write function below sets or clears it.
QString lastWriteRefusal();

// Writes all of data to fd: a short write goes on, EINTR is retried; false on any other error.
bool writeAllToFd(int fd, const char* data, qint64 size);

// Fills the file at path with data (created when missing, emptied when there; a symbolic link in
// its place is not followed); every write and the close are checked. For the temporaries that
// SaveFileAtomically hands its writers.
bool fillFile(const QString& path, const QByteArray& data);

// Creates the folder and those missing above it, as QDir::mkpath does; below the library only
// strictly inside it and never through a symbolic link (refused, see lastWriteRefusal). True
// when the folder is there.
bool makeFolderPath(const QString& folder);

enum class NewFile { Created, Exists, Failed };
// Creates path as a new, empty file, exclusively: Exists when anything of that name is there (a
// link included, never followed). Below the library only strictly inside it (refused: Failed).
NewFile createNewFile(const QString& path);

// Creates a new, empty temporary file beside target (hiddenNameBeside, with target's
// permissions), reached as the target would be; returns its path, empty when it cannot be made
// or is refused.
QString createTempBeside(const QString& target);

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
// writers that go by the extension still work) and must check each of its writes; the file is
// then flushed and put in place as replaceWithFinished does, keeping the permissions of the file
// it replaces. When `write` returns false or anything else fails, the temporary file is removed
// and the target keeps its old contents. Outside the library a target that is a symbolic link
// has the file it points to replaced.
bool SaveFileAtomically(const QString& target,
                        const std::function<bool(const QString& tempPath)>& write);

// SaveFileAtomically for several files that change together (a page's halves and their
// thumbnails): every `write` fills its own temporary file beside its target's file, and only
// when all were written are they put in place, all or nothing (replaceAllWithFinished). False,
// with every target as it was and no temporary left, when anything fails.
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
// Flushes the finished file and renames it onto target only when nothing of that name exists;
// the test and the rename are one step where the file system allows it. TargetExists leaves the
// finished file for another name; Failed removes it.
PlaceResult placeAsNew(const QString& finished, const QString& target);

}  // namespace fs
