#pragma once
// Putting finished files in place of their targets so that a failure never costs the old file:
// the one discipline for every file the program rewrites (Config.xml, pages, thumbnails, the
// outputs). A finished file is flushed to disk before it takes the target's name, and the
// rename itself is flushed with its folder, so that a file another file names (a page named in
// Config.xml) is on disk before the file that names it. A target that exists keeps its name at
// every moment: one file is renamed straight onto it, which replaces it in one step; of several
// files changing together each old one first gets a second, hidden name (a hard link, or a copy
// where the file system has none), by which it is put back when any of them fails.
//
// The hidden names say what their file is: "<folder>/.~<pid>-<n>-new~<name>" new contents (being
// written, or written and not yet in place), ".~<pid>-<n>-old~<name>" an old file kept aside
// while it is replaced. The sweep after a crash removes the first, and puts the second back
// where its target is missing (dropping it where the target is there). ".~<pid>-<n>~<name>" is
// the name an earlier version gave to both; such files are removed as they always were.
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
// extension): "<folder>/.~<pid>-<n>-new~<name>". For temporaries written beside their target.
QString hiddenNameBeside(const QString& path);

// The same for an old file kept aside until a change is committed: "<folder>/.~<pid>-<n>-old~<name>",
// which the sweep after a crash puts back when nothing has taken the file's name.
QString setAsideNameBeside(const QString& path);

// What a hidden name of these functions says of its file.
enum class HiddenStage {
    None,      // not one of ours
    New,       // new contents, written or being written, not in place
    SetAside,  // an old file kept aside while its target is replaced or removed
    Earlier,   // an earlier version's name: new contents or an old file kept aside
};
struct HiddenName {
    HiddenStage stage = HiddenStage::None;
    long long pid = 0;     // the process that made it
    long long counter = 0; // its number among that process's hidden names
    QString target;        // the name of the file it stands beside
};
HiddenName parseHiddenName(const QString& fileName);

// Whether a file name is one of ours (any stage); *pid gets the process that made it.
bool isHiddenTemporaryName(const QString& fileName, long long* pid = nullptr);

// What the sweep after a crash did.
struct SweepCount {
    int removed = 0;  // new contents never put in place, old files whose target is there
    int putBack = 0;  // old files put back under their names
    SweepCount& operator+=(const SweepCount& o) {
        removed += o.removed;
        putBack += o.putBack;
        return *this;
    }
};

// Clears what crashed saves left among `names`, the entries of the open folder dirFd: only
// hidden names of ours made by processes that no longer run, only regular files, never through
// a link. New contents are removed. An old file kept aside is put back when its target's name
// is free and removed when a file has that name. An earlier version's names are put back where
// they are the only copy of a missing file (a pair of them for one target, or one whose name
// `needed` asks for) and removed otherwise. Returns the names that are no such leftovers.
QStringList sweepLeftovers(int dirFd, const QStringList& names, SweepCount* count,
                           const std::function<bool(const QString&)>& needed = {});

// sweepLeftovers for every file in `folder` (not below it). The folder itself may be a link
// (the user's own folder); nothing in it is followed.
SweepCount sweepCrashedSavesIn(const QString& folder);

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

// Puts each finished file (first) in place of its target (second), all or nothing. Each existing
// target first gets a hidden second name in its folder (a hard link, or a flushed copy where the
// file system has no links), then every finished file is renamed onto its target; when any
// rename fails, the old files are renamed back from their second names and new targets removed.
// The second names are dropped once every file is in place. A target keeps its name, old or new,
// at every moment. Something other than a file in a target's place (a folder) is never moved:
// the rename onto it fails. The finished files are gone afterwards either way. One file goes as
// replaceWithFinished.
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

// For tests: every call by which the functions above change the disk (creating, writing,
// closing, flushing, linking, renaming or removing a file) is first put to the hook with the
// name it acts on (empty for a write on an open file) and, for a link or a rename, the new name.
// It answers 0 to let the call be made, or an errno with which the call then fails unmade (a
// refused close still closes). Refusing every call from the n-th on leaves the disk as a crash
// after n calls would. Returns the previous hook; an empty one lets every call be made.
enum class FileCall { Create, Write, Chmod, Close, Sync, Link, Rename, Remove };
using FileCallHook = std::function<int(FileCall call, const QByteArray& name, const QByteArray& newName)>;
FileCallHook setFileCallHook(FileCallHook hook);

// For tests: the process id that new hidden names carry (0, the default: this process's), so
// that what a stopped save left can be swept as a crashed process's. Returns the previous one.
long long setHiddenNameProcess(long long pid);

enum class PlaceResult { Placed, TargetExists, Failed };
// Flushes the finished file and renames it onto target only when nothing of that name exists;
// the test and the rename are one step where the file system allows it. TargetExists leaves the
// finished file for another name; Failed removes it.
PlaceResult placeAsNew(const QString& finished, const QString& target);

}  // namespace fs
