#pragma once
// File-system operations on the library folders that stay strictly inside the library root and
// never pass through a symbolic link: a link inside the library is treated as a file, so what
// it points to is never touched.

#include "platform/FileReplace.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

namespace fs {

// True when `path` lies strictly below `root` (both cleaned; `root` itself is not inside) and
// none of the folders from root down to path is a symbolic link.
bool IsStrictlyInside(const QString& root, const QString& path);

// Deletes every file below `folder`, recursively, and with removeFolder the folders too,
// `folder` included. Refused (false) when folder is not strictly inside root or is reached
// through a symbolic link. Stops at the first entry that cannot be deleted (false); what was
// deleted before stays deleted. A missing folder gives true without removeFolder and false with.
bool DeleteDirectoryInside(const QString& root, const QString& folder, bool removeFolder);

// Renames the folder `from` to `to`, both strictly inside root and reached without symbolic
// links. Refused when `to` exists.
bool MoveDirectoryInside(const QString& root, const QString& from, const QString& to);

enum class FolderResult {
    Done,
    Outside,      // not strictly inside the root (or no root at all)
    ThroughLink,  // a symbolic link lies on the way or in the folder's place
    Exists,       // the folder (or a file of its name) is there already
    Failed,       // the system refused
};

// Creates `folder` strictly inside root with the folders missing between them, never through a
// symbolic link; the root itself is made when it is missing (it may be a link: it is the
// user's library folder). With mustBeNew a folder that exists already is refused and left as
// it is. `subFolders` (relative, parents first) are made in the new folder; when one cannot be
// made, the folder is removed again with what was made in it.
FolderResult CreateDirectoryInside(const QString& root, const QString& folder, bool mustBeNew,
                                   const QStringList& subFolders = {});

// Clears what saves cut short left in a book's folders (`subFolders`, relative to bookFolder):
// what FileReplace left under its hidden names in processes that no longer run (new contents
// are removed, an old file kept aside goes back where its name is free, and so does an earlier
// version's lone name of a file a page of `named` needs; see sweepLeftovers), and
// in the "Source" folder the empty files of time-stamp names that `named` does not hold and that
// were last changed before `placeholdersBefore` (a capture's placeholder; no capture holds one
// that long). Only regular files strictly inside root, never through a symbolic link.
SweepCount SweepCrashedSaves(const QString& root, const QString& bookFolder, const QStringList& subFolders,
                             const QSet<QString>& named, const QDateTime& placeholdersBefore);

}  // namespace fs
