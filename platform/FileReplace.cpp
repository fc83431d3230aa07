#include "platform/FileReplace.h"

#include "platform/FolderChain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace fs {

namespace {

std::mutex& syncMutex() {
    static std::mutex m;
    return m;
}

FileSync& currentSync() {
    static FileSync sync;
    return sync;
}

bool syncFd(int fd) {
    FileSync sync;
    {
        std::lock_guard<std::mutex> lock(syncMutex());
        sync = currentSync();
    }
    return sync ? sync(fd) : ::fsync(fd) == 0;
}

struct RootSource {
    std::mutex mutex;
    const void* owner = nullptr;
    std::function<QString()> source;
};

// Never destroyed: writes may still run while the program's statics go away.
RootSource& rootSource() {
    static RootSource* r = new RootSource;
    return *r;
}

thread_local QString t_refusal;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

void refuseThroughLink(const QString& target, const QString& link) {
    t_refusal = link == target
                    ? QStringLiteral("The file %1 is a symbolic link: nothing was written to it.")
                          .arg(native(target))
                    : QStringLiteral("The file %1 would be written through the symbolic link %2: "
                                     "nothing was written.")
                          .arg(native(target), native(link));
}

QString hiddenName(const QString& name) {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral(".~%1-%2~%3").arg(::getpid()).arg(counter.fetch_add(1)).arg(name);
}

bool isSymLink(int dirFd, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The folder a file is written in, open, and the file's name in it.
struct Place {
    UniqueFd folder;
    QString folderPath;
    QString name;
    QByteArray nameBytes() const { return QFile::encodeName(name); }
};

// A file to be renamed: its folder (AT_FDCWD with a whole path as name) and its name there.
struct Named {
    int dir = AT_FDCWD;
    QByteArray name;
};

// Where path lies in the library: *rootPath the library folder and *names the names below it
// (names empty when there is no library or path lies outside it). False, with the refusal set,
// when path is spelled from inside the library but leads out of it (a ".." too many).
bool placeInLibrary(const QString& path, QString* rootPath, QStringList* names) {
    const QString root = libraryRoot();
    if (root.isEmpty())
        return true;
    *rootPath = cleanAbsolutePath(root);
    *names = namesBelow(*rootPath, path);
    const QString spelled = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    if (!names->isEmpty() || !spelled.startsWith(*rootPath + QLatin1Char('/')))
        return true;
    t_refusal = QStringLiteral("The path %1 leads out of the library folder: nothing was written.")
                    .arg(native(path));
    return false;
}

// Opens the place of target. Below the library: strictly inside, every folder reached without
// following a link, a link in the file's own place refused. Elsewhere the folder as the system
// finds it; with followLink a link in the file's place stands for the file it points to.
bool openPlace(const QString& target, bool followLink, Place* place) {
    QString rootPath;
    QStringList names;
    if (target.isEmpty() || !placeInLibrary(target, &rootPath, &names))
        return false;
    if (!names.isEmpty()) {
        const QStringList folders = names.mid(0, names.size() - 1);
        int err = 0;
        qsizetype failedAt = -1;
        UniqueFd dir = openFolderChain(rootPath, folders, &err, &failedAt);
        if (!dir.valid()) {
            const QString reached =
                rootPath + QLatin1Char('/') + folders.mid(0, failedAt + 1).join(QLatin1Char('/'));
            if (failedAt >= 0 && (err == ELOOP || err == ENOTDIR) && QFileInfo(reached).isSymLink())
                refuseThroughLink(target, reached);
            return false;
        }
        place->folderPath = rootPath;
        for (const QString& f : folders)
            place->folderPath += QLatin1Char('/') + f;
        place->name = names.last();
        if (isSymLink(dir.get(), place->nameBytes())) {
            refuseThroughLink(target, place->folderPath + QLatin1Char('/') + place->name);
            return false;
        }
        place->folder = std::move(dir);
        return true;
    }
    QFileInfo fi(target);
    if (followLink && fi.isSymLink() && !fi.symLinkTarget().isEmpty())
        fi = QFileInfo(fi.symLinkTarget());
    place->folderPath = fi.absolutePath();
    place->name = fi.fileName();
    place->folder = UniqueFd(::open(QFile::encodeName(place->folderPath).constData(),
                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return place->folder.valid() && !place->name.isEmpty();
}

// Flushes the regular file `name` in dir to disk (never through a link in its place).
bool syncFile(const Named& file) {
    UniqueFd fd(::openat(file.dir, file.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const bool ok = syncFd(fd.get());
    return ::close(fd.release()) == 0 && ok;
}

void removeNamed(const Named& file) { ::unlinkat(file.dir, file.name.constData(), 0); }

bool renameNamed(const Named& from, int toDir, const QByteArray& to) {
    return ::renameat(from.dir, from.name.constData(), toDir, to.constData()) == 0;
}

// A new, empty temporary file in place's folder with the permissions of the file it will
// replace; its name in *name.
bool createTemp(const Place& place, QString* name) {
    struct stat st {};
    const bool hasTarget = ::fstatat(place.folder.get(), place.nameBytes().constData(), &st, 0) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = hiddenName(place.name);
        UniqueFd fd(::openat(place.folder.get(), QFile::encodeName(candidate).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (hasTarget && S_ISREG(st.st_mode))
            (void)::fchmod(fd.get(), st.st_mode & 07777);
        if (::close(fd.release()) != 0) {
            ::unlinkat(place.folder.get(), QFile::encodeName(candidate).constData(), 0);
            return false;
        }
        *name = candidate;
        return true;
    }
    return false;
}

// One file on its way into its place.
struct Step {
    Place place;
    Named finished;
    QByteArray aside;  // the old file's hidden name while it is set aside
    bool setAside = false;
    bool placed = false;
};

// Puts every finished file in place, all or nothing (see replaceAllWithFinished).
bool placeAll(std::vector<Step>& steps) {
    // Every new file is on disk before any old one is moved.
    bool ok = true;
    for (const Step& s : steps)
        ok = ok && syncFile(s.finished);
    for (Step& s : steps) {
        if (!ok)
            break;
        struct stat st {};
        const int dir = s.place.folder.get();
        if (::fstatat(dir, s.place.nameBytes().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(st.st_mode))
            continue;
        for (int attempt = 0; attempt < 100 && s.aside.isEmpty(); ++attempt) {
            const QByteArray candidate = QFile::encodeName(hiddenName(s.place.name));
            if (::fstatat(dir, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                s.aside = candidate;
        }
        if (s.aside.isEmpty() || ::renameat(dir, s.place.nameBytes().constData(), dir, s.aside.constData()) != 0) {
            ok = false;
            break;
        }
        s.setAside = true;
    }
    for (Step& s : steps) {
        if (!ok)
            break;
        ok = renameNamed(s.finished, s.place.folder.get(), s.place.nameBytes());
        s.placed = ok;
    }
    if (ok) {
        // The new names reach the disk with their folders (the files are in place whatever
        // that flush says).
        std::set<QString> flushed;
        for (const Step& s : steps)
            if (flushed.insert(s.place.folderPath).second)
                syncFd(s.place.folder.get());
    }
    for (Step& s : steps) {
        const int dir = s.place.folder.get();
        if (!ok) {
            // Put the old file back (replacing ours in one step), or take ours away. A set-aside
            // copy that cannot go back stays where it is rather than being lost.
            if (s.setAside)
                ::renameat(dir, s.aside.constData(), dir, s.place.nameBytes().constData());
            else if (s.placed)
                ::unlinkat(dir, s.place.nameBytes().constData(), 0);
        } else if (s.setAside) {
            ::unlinkat(dir, s.aside.constData(), 0);
        }
        if (!s.placed)
            removeNamed(s.finished);
    }
    return ok;
}

}  // namespace

FileSync setFileSync(FileSync sync) {
    std::lock_guard<std::mutex> lock(syncMutex());
    FileSync previous = std::move(currentSync());
    currentSync() = std::move(sync);
    return previous;
}

void setLibraryRootSource(const void* owner, std::function<QString()> source) {
    RootSource& r = rootSource();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.owner = owner;
    r.source = std::move(source);
}

void clearLibraryRootSource(const void* owner) {
    RootSource& r = rootSource();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.owner != owner)
        return;
    r.owner = nullptr;
    r.source = {};
}

QString libraryRoot() {
    std::function<QString()> source;
    {
        RootSource& r = rootSource();
        std::lock_guard<std::mutex> lock(r.mutex);
        source = r.source;
    }
    return source ? source().trimmed() : QString();
}

QString lastWriteRefusal() { return t_refusal; }

QString hiddenNameBeside(const QString& path) {
    const QFileInfo fi(path);
    for (;;) {
        const QString name = fi.absolutePath() + QLatin1Char('/') + hiddenName(fi.fileName());
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return name;
    }
}

bool isHiddenTemporaryName(const QString& fileName, long long* pid) {
    static const QRegularExpression pattern(QStringLiteral("^\\.~([1-9][0-9]{0,9})-[0-9]{1,10}~(.+)$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return false;
    if (pid)
        *pid = m.captured(1).toLongLong();
    return true;
}

bool writeAllToFd(int fd, const char* data, qint64 size) {
    constexpr qint64 kChunk = qint64(1) << 30;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min(size, kChunk)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool fillFile(const QString& path, const QByteArray& data) {
    UniqueFd fd(::open(QFile::encodeName(path).constData(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid())
        return false;
    const bool written = writeAllToFd(fd.get(), data.constData(), data.size());
    return ::close(fd.release()) == 0 && written;
}

bool makeFolderPath(const QString& folder) {
    t_refusal.clear();
    QString rootPath;
    QStringList names;
    if (folder.isEmpty() || !placeInLibrary(folder, &rootPath, &names))
        return false;
    if (names.isEmpty())
        return QDir().mkpath(folder);
    if (!QFileInfo(rootPath).isDir() && !QDir().mkpath(rootPath))
        return false;
    UniqueFd dir(::open(QFile::encodeName(rootPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString reached = rootPath;
    for (const QString& n : names) {
        if (!dir.valid())
            return false;
        const QByteArray name = QFile::encodeName(n);
        reached += QLatin1Char('/') + n;
        if (::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        UniqueFd next(::openat(dir.get(), name.constData(), noFollowFolderFlags()));
        if (!next.valid() && isSymLink(dir.get(), name)) {
            t_refusal = QStringLiteral("The folder %1 would be made through the symbolic link %2: "
                                       "nothing was made.")
                            .arg(native(folder), native(reached));
            return false;
        }
        dir = std::move(next);
    }
    return dir.valid();
}

NewFile createNewFile(const QString& path) {
    t_refusal.clear();
    Place place;
    if (!openPlace(path, false, &place)) {
        if (!QFileInfo(path).isSymLink())
            return NewFile::Failed;
        t_refusal.clear();  // a link of that name is there: the name is taken, nothing refused
        return NewFile::Exists;
    }
    UniqueFd fd(::openat(place.folder.get(), place.nameBytes().constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid())
        return errno == EEXIST ? NewFile::Exists : NewFile::Failed;
    return ::close(fd.release()) == 0 ? NewFile::Created : NewFile::Failed;
}

QString createTempBeside(const QString& target) {
    t_refusal.clear();
    Place place;
    QString name;
    if (!openPlace(target, true, &place) || !createTemp(place, &name))
        return {};
    return place.folderPath + QLatin1Char('/') + name;
}

bool replaceWithFinished(const QString& finished, const QString& target) {
    t_refusal.clear();
    std::vector<Step> steps(1);
    steps[0].finished = {AT_FDCWD, QFile::encodeName(finished)};
    if (!openPlace(target, false, &steps[0].place)) {
        removeNamed(steps[0].finished);
        return false;
    }
    return placeAll(steps);
}

bool replaceAllWithFinished(const std::vector<std::pair<QString, QString>>& files) {
    t_refusal.clear();
    std::vector<Step> steps(files.size());
    bool ok = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        steps[i].finished = {AT_FDCWD, QFile::encodeName(files[i].first)};
        ok = ok && openPlace(files[i].second, false, &steps[i].place);
    }
    if (!ok) {
        for (const Step& s : steps)
            removeNamed(s.finished);
        return false;
    }
    return placeAll(steps);
}

bool SaveFileAtomically(const QString& target,
                        const std::function<bool(const QString& tempPath)>& write) {
    return SaveFilesAtomically({{target, write}});
}

bool SaveFilesAtomically(const std::vector<std::pair<QString, FileWriter>>& files) {
    t_refusal.clear();
    std::vector<Step> steps(files.size());
    std::size_t made = 0;
    bool ok = true;
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
        Step& s = steps[i];
        QString temp;
        ok = openPlace(files[i].first, true, &s.place) && createTemp(s.place, &temp);
        if (!ok)
            break;
        s.finished = {s.place.folder.get(), QFile::encodeName(temp)};
        ++made;
        ok = files[i].second(s.place.folderPath + QLatin1Char('/') + temp);
    }
    if (!ok) {
        for (std::size_t i = 0; i < made; ++i)
            removeNamed(steps[i].finished);
        return false;
    }
    return placeAll(steps);
}

bool WriteFileAtomically(const QString& target, const QByteArray& data) {
    return SaveFileAtomically(target, [&data](const QString& temp) { return fillFile(temp, data); });
}

PlaceResult placeAsNew(const QString& finished, const QString& target) {
    t_refusal.clear();
    const Named from{AT_FDCWD, QFile::encodeName(finished)};
    const auto failed = [&from] {
        removeNamed(from);
        return PlaceResult::Failed;
    };
    Place place;
    if (!openPlace(target, false, &place) || !syncFile(from))
        return failed();
    const int dir = place.folder.get();
    const QByteArray to = place.nameBytes();
    const auto placed = [&] {
        syncFd(dir);
        return PlaceResult::Placed;
    };
    if (::renameat2(AT_FDCWD, from.name.constData(), dir, to.constData(), RENAME_NOREPLACE) == 0)
        return placed();
    if (errno == EEXIST)
        return PlaceResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return failed();
    // The file system cannot rename without replacing: a hard link cannot replace either.
    if (::linkat(AT_FDCWD, from.name.constData(), dir, to.constData(), 0) == 0) {
        removeNamed(from);
        return placed();
    }
    if (errno == EEXIST)
        return PlaceResult::TargetExists;
    // Nor link (FAT): test, then rename.
    struct stat st {};
    if (::fstatat(dir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return PlaceResult::TargetExists;
    return renameNamed(from, dir, to) ? placed() : failed();
}

}  // namespace fs
