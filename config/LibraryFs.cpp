/*
 * Creates, moves, deletes and sweeps folders below a library root, working on open folder
 * descriptors instead of whole paths. Each public function first lets namesBelow split its path
 * into the names below the root, and an empty list ends the call as not inside. The folders on the
 * way are then opened one after the other, and the last name is handled relative to its open
 * parent with the *at system calls. A folder that is renamed meanwhile therefore cannot lead the
 * work to another place. UniqueFd holds the descriptors, and the order in which they are replaced
 * or reset matters where a parent is still needed.
 */
#include "config/LibraryFs.h"

#include "platform/FileReplace.h"
#include "platform/FolderChain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

using Fd = UniqueFd;

// Every openat below that enters a folder uses these flags, so that a link put in a folder's place
// makes the open fail.
const int kDirFlags = noFollowFolderFlags();

// The chain of folders below root; `missing` tells whether a failure was a missing folder.
Fd openDirChain(const QString& root, const QStringList& names, bool* missing = nullptr) {
    // err counts only when the chain did not open, so after a success missing is set to false.
    int err = 0;
    Fd fd = openFolderChain(root, names, &err);
    if (missing)
        *missing = !fd.valid() && err == ENOENT;
    return fd;
}

// Deletes the contents of the open folder dirFd (and with removeFolders the sub-folders).
bool deleteContents(int dirFd, bool removeFolders) {
    // Tells an empty folder, which is a success, from one that could not be read.
    bool listed = false;
    const QStringList entries = folderEntryNames(dirFd, &listed);
    if (!listed)
        return false;
    for (const QString& entry : entries) {
        const QByteArray n = QFile::encodeName(entry);
        struct stat st {};
        // The entry itself is examined, not what it points to: a link to a folder is no S_ISDIR
        // here and is unlinked like a file, while its target keeps its contents.
        if (::fstatat(dirFd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;  // gone meanwhile
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            Fd sub(::openat(dirFd, n.constData(), kDirFlags));
            if (!sub.valid() || !deleteContents(sub.get(), removeFolders))
                return false;
            sub.reset();
            // AT_REMOVEDIR removes only an empty folder, so the recursion has to come first.
            // Without removeFolders the emptied folders stay.
            if (removeFolders && ::unlinkat(dirFd, n.constData(), AT_REMOVEDIR) != 0)
                return false;
        } else if (::unlinkat(dirFd, n.constData(), 0) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// For the names a, b, c only a and b are opened; c is just examined, so it may be a file as well
// as a folder. A path that does not exist yet counts as inside, but any other error, such as a
// missing right, gives false.
bool IsStrictlyInside(const QString& root, const QString& path) {
    const QStringList names = namesBelow(root, path);
    if (names.isEmpty())
        return false;
    bool missing = false;
    const Fd parent = openDirChain(root, names.mid(0, names.size() - 1), &missing);
    if (!parent.valid())
        return missing;  // a missing path has no link in it
    struct stat st {};
    if (::fstatat(parent.get(), QFile::encodeName(names.last()).constData(), &st,
                  AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return !S_ISLNK(st.st_mode);
}

bool DeleteDirectoryInside(const QString& root, const QString& folder, bool removeFolder) {
    const QStringList names = namesBelow(root, folder);
    if (names.isEmpty())
        return false;
    bool missing = false;
    const Fd parent = openDirChain(root, names.mid(0, names.size() - 1), &missing);
    // This covers a gap above the folder, and the openat below covers the folder itself. Both
    // answer alike: without removeFolder there is nothing left to empty, which is a success.
    if (!parent.valid())
        return missing && !removeFolder;
    const QByteArray last = QFile::encodeName(names.last());
    const int dirFd = ::openat(parent.get(), last.constData(), kDirFlags);
    if (dirFd < 0)
        return errno == ENOENT && !removeFolder;
    Fd dir(dirFd);
    if (!deleteContents(dir.get(), removeFolder))
        return false;
    dir.reset();
    // The folder can only be removed by name through its parent, which is why parent stays open
    // until here.
    return !removeFolder || ::unlinkat(parent.get(), last.constData(), AT_REMOVEDIR) == 0;
}

bool MoveDirectoryInside(const QString& root, const QString& from, const QString& to) {
    const QStringList src = namesBelow(root, from);
    const QStringList dst = namesBelow(root, to);
    if (src.isEmpty() || dst.isEmpty())
        return false;
    const Fd srcParent = openDirChain(root, src.mid(0, src.size() - 1));
    const Fd dstParent = openDirChain(root, dst.mid(0, dst.size() - 1));
    if (!srcParent.valid() || !dstParent.valid())
        return false;
    const QByteArray srcName = QFile::encodeName(src.last());
    const QByteArray dstName = QFile::encodeName(dst.last());
    struct stat st {};
    // Only a real folder is moved; a file or a link of that name is refused.
    if (::fstatat(srcParent.get(), srcName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
        return false;
    // With RENAME_NOREPLACE the kernel checks the target and renames in one step. A plain rename
    // would silently replace an empty folder at the target.
    if (::renameat2(srcParent.get(), srcName.constData(), dstParent.get(), dstName.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL is the answer of a file system that does not know the flag. Other errors, such as
    // EEXIST for a taken name, are final.
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE.
    if (::fstatat(dstParent.get(), dstName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT)
        return false;
    return ::renameat(srcParent.get(), srcName.constData(), dstParent.get(),
                      dstName.constData()) == 0;
}

FolderResult CreateDirectoryInside(const QString& root, const QString& folder, bool mustBeNew,
                                   const QStringList& subFolders) {
    const QStringList names = namesBelow(root, folder);
    if (names.isEmpty())
        return FolderResult::Outside;
    const QString top = cleanAbsolutePath(root);
    if (!QFileInfo(top).isDir() && !QDir().mkpath(top))
        return FolderResult::Failed;
    Fd parent;
    // Only the root is opened without kDirFlags, because it may itself be a link.
    Fd dir(::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return FolderResult::Failed;
    bool madeLast = false;
    // For the names A, B the first round makes or enters A and the second B. Afterwards dir is B,
    // parent is A, and madeLast tells whether this call made B.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = QFile::encodeName(names[i]);
        const bool last = i + 1 == names.size();
        // Creating comes first and EEXIST is read as "already there", so no other process can slip
        // in between a check and the creation.
        const bool made = ::mkdirat(dir.get(), name.constData(), 0777) == 0;
        if (!made && errno != EEXIST)
            return FolderResult::Failed;
        struct stat st {};
        // Examined before the mustBeNew test, so that a link in the folder's place is reported as
        // ThroughLink and not as Exists.
        if (!made && ::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            return FolderResult::ThroughLink;
        if (!made && last && mustBeNew)
            return FolderResult::Exists;
        Fd next(::openat(dir.get(), name.constData(), kDirFlags));
        // ENOTDIR means that a file has the name: mkdirat reported EEXIST, but the name cannot be
        // opened as a folder.
        if (!next.valid())
            return errno == ENOTDIR ? FolderResult::Exists : FolderResult::Failed;
        // dir must be handed to parent before next replaces it, or the parent's descriptor would
        // be lost.
        parent = std::move(dir);
        dir = std::move(next);
        madeLast = made;
    }
    for (const QString& sub : subFolders) {
        // Each sub-folder is reached from the new folder without following a link either.
        const QStringList parts = sub.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The walk moves on a duplicate, since dir is needed again for the next sub-folder and for
        // the clean-up.
        Fd at(::dup(dir.get()));
        bool ok = at.valid() && !parts.isEmpty();
        for (qsizetype i = 0; ok && i < parts.size(); ++i) {
            const QByteArray part = QFile::encodeName(parts[i]);
            if (::mkdirat(at.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                ok = false;
            else
                at = Fd(::openat(at.get(), part.constData(), kDirFlags));
            ok = ok && at.valid();
        }
        if (ok)
            continue;
        // Nothing half-made stays behind.
        if (madeLast && deleteContents(dir.get(), true)) {
            dir.reset();
            ::unlinkat(parent.get(), QFile::encodeName(names.last()).constData(), AT_REMOVEDIR);
        }
        return FolderResult::Failed;
    }
    return FolderResult::Done;
}

namespace {

// Only the pattern counts, not whether the digits form a real date: "12345678_123456_123.jpg"
// matches, the same name with two digits in the last group does not.
bool isPlaceholderName(const QString& name) {
    static const QRegularExpression stamp(QStringLiteral("^[0-9]{8}_[0-9]{6}_[0-9]{3,4}\\.[A-Za-z0-9]{1,5}$"));
    return stamp.match(name).hasMatch();
}

}  // namespace

SweepCount SweepCrashedSaves(const QString& root, const QString& bookFolder, const QStringList& subFolders,
                             const QSet<QString>& named, const QDateTime& placeholdersBefore) {
    SweepCount count;
    const QStringList bookNames = namesBelow(root, bookFolder);
    if (bookNames.isEmpty())
        return count;
    // A page's files: its source name, its halves and their thumbnails.
    QSet<QString> pageStems;
    for (const QString& n : named)
        pageStems.insert(QFileInfo(n).completeBaseName());
    // With a page "p1.jpg", "p1_left.jpg" has the stem "p1_left", which no page has, so the ending
    // is cut and "p1" is found. A page whose own name ends in "_left" is matched before anything
    // is cut.
    const auto needed = [&pageStems](const QString& target) {
        QString stem = QFileInfo(target).completeBaseName();
        for (const QLatin1String half : {QLatin1String("_left"), QLatin1String("_right")})
            if (stem.endsWith(half) && !pageStems.contains(stem))
                stem.chop(half.size());
        return pageStems.contains(stem);
    };
    for (const QString& sub : subFolders) {
        const Fd dir = openDirChain(root, bookNames + sub.split(QLatin1Char('/'), Qt::SkipEmptyParts));
        if (!dir.valid())
            continue;
        const bool source = sub == QLatin1String("Source");
        const QStringList rest = sweepLeftovers(dir.get(), folderEntryNames(dir.get()), &count, needed);
        for (const QString& name : rest) {
            if (!source || !isPlaceholderName(name) || named.contains(name))
                continue;
            const QByteArray n = QFile::encodeName(name);
            struct stat st {};
            // A placeholder goes only when it is a regular file, is empty and is older than the
            // limit; one changed exactly at the limit stays.
            if (::fstatat(dir.get(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
                st.st_size != 0 || QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec) >= placeholdersBefore)
                continue;
            if (::unlinkat(dir.get(), n.constData(), 0) == 0)
                ++count.removed;
        }
    }
    return count;
}

}  // namespace fs
