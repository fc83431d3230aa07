#include "platform/FileReplace.h"

#include "platform/FolderChain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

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

std::atomic<bool> g_hooked{false};
std::atomic<long long> g_namePid{0};

FileCallHook& currentHook() {
    static FileCallHook hook;
    return hook;
}

// Whether the hook lets the call be made; errno is set when it does not.
bool allowed(FileCall call, const QByteArray& name, const QByteArray& newName = {}) {
    if (!g_hooked.load(std::memory_order_acquire))
        return true;
    FileCallHook hook;
    {
        std::lock_guard<std::mutex> lock(syncMutex());
        hook = currentHook();
    }
    const int error = hook ? hook(call, name, newName) : 0;
    if (error == 0)
        return true;
    errno = error;
    return false;
}

// The calls that change the disk, each put to the hook first.
int createAt(int dir, const QByteArray& name, int flags, mode_t mode) {
    return allowed(FileCall::Create, name) ? ::openat(dir, name.constData(), flags, mode) : -1;
}

bool closeChecked(UniqueFd& fd, const QByteArray& name = {}) {
    const bool let = allowed(FileCall::Close, name);
    const int saved = errno;
    const bool closed = ::close(fd.release()) == 0;
    if (!let)
        errno = saved;
    return let && closed;
}

bool linkAt(int dir, const QByteArray& from, const QByteArray& to) {
    return allowed(FileCall::Link, from, to) && ::linkat(dir, from.constData(), dir, to.constData(), 0) == 0;
}

bool renameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to, unsigned flags = 0) {
    return allowed(FileCall::Rename, from, to) &&
           ::renameat2(fromDir, from.constData(), toDir, to.constData(), flags) == 0;
}

bool unlinkAt(int dir, const QByteArray& name) {
    return allowed(FileCall::Remove, name) && ::unlinkat(dir, name.constData(), 0) == 0;
}

bool syncFd(int fd, const QByteArray& name = {}) {
    if (!allowed(FileCall::Sync, name))
        return false;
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

// The hidden name of `stage` (New or SetAside) for a file called name.
QString hiddenName(const QString& name, HiddenStage stage) {
    static std::atomic<unsigned> counter{0};
    const long long pid = g_namePid.load();
    return QStringLiteral(".~%1-%2-%3~%4")
        .arg(pid > 0 ? pid : static_cast<long long>(::getpid()))
        .arg(counter.fetch_add(1))
        .arg(stage == HiddenStage::SetAside ? QLatin1String("old") : QLatin1String("new"), name);
}

// Whether the process that made a hidden file may still be writing it.
bool processRuns(long long pid) {
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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
    const bool ok = syncFd(fd.get(), file.name);
    return ::close(fd.release()) == 0 && ok;
}

void removeNamed(const Named& file) { unlinkAt(file.dir, file.name); }

bool renameNamed(const Named& from, int toDir, const QByteArray& to) {
    return renameAt(from.dir, from.name, toDir, to);
}

// A new, empty temporary file in place's folder with the permissions of the file it will
// replace; its name in *name.
bool createTemp(const Place& place, QString* name) {
    struct stat st {};
    const bool hasTarget = ::fstatat(place.folder.get(), place.nameBytes().constData(), &st, 0) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = hiddenName(place.name, HiddenStage::New);
        const QByteArray bytes = QFile::encodeName(candidate);
        UniqueFd fd(createAt(place.folder.get(), bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (hasTarget && S_ISREG(st.st_mode) && allowed(FileCall::Chmod, bytes))
            (void)::fchmod(fd.get(), st.st_mode & 07777);
        if (!closeChecked(fd, bytes)) {
            unlinkAt(place.folder.get(), bytes);
            return false;
        }
        *name = candidate;
        return true;
    }
    return false;
}

// Whether linkat's error says the file system keeps no second name for a file.
bool noHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// Renames `from` to `to` only while nothing has that name; the test and the rename are one step
// where the file system allows it.
PlaceResult renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
    if (renameAt(fromDir, from, toDir, to, RENAME_NOREPLACE))
        return PlaceResult::Placed;
    if (errno == EEXIST)
        return PlaceResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return PlaceResult::Failed;
    // The file system cannot rename without replacing: a hard link cannot replace either.
    if (allowed(FileCall::Link, from, to) && ::linkat(fromDir, from.constData(), toDir, to.constData(), 0) == 0) {
        unlinkAt(fromDir, from);
        return PlaceResult::Placed;
    }
    if (errno == EEXIST)
        return PlaceResult::TargetExists;
    // Nor link (FAT): test, then rename.
    struct stat st {};
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return PlaceResult::TargetExists;
    return renameAt(fromDir, from, toDir, to) ? PlaceResult::Placed : PlaceResult::Failed;
}

// Writes a flushed copy of the regular file `from` in dir under the new name `to`.
bool copyAside(int dir, const QByteArray& from, const QByteArray& to) {
    UniqueFd in(::openat(dir, from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    UniqueFd out(createAt(dir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        return false;
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAllToFd(out.get(), buffer.data(), n)) {
            ok = false;
            break;
        }
    }
    if (ok && allowed(FileCall::Chmod, to))
        (void)::fchmod(out.get(), st.st_mode & 07777);
    ok = ok && syncFd(out.get(), to);
    ok = closeChecked(out, to) && ok;
    if (!ok)
        unlinkAt(dir, to);
    return ok;
}

// Gives the old file `name` in dir a second, hidden name (a link, else a copy); *aside gets it.
bool keepOldAside(int dir, const QString& name, QByteArray* aside) {
    const QByteArray target = QFile::encodeName(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = QFile::encodeName(hiddenName(name, HiddenStage::SetAside));
        bool kept = linkAt(dir, target, candidate);
        if (!kept && noHardLinks(errno))
            kept = copyAside(dir, target, candidate);
        if (kept) {
            *aside = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// One file on its way into its place.
struct Step {
    Place place;
    Named finished;
    QByteArray aside;  // the old file's second, hidden name while the files are placed
    bool placed = false;
};

// Flushes the folders of the steps, each once: the new names reach the disk (the files are in
// place whatever that flush says).
void syncFolders(const std::vector<Step>& steps) {
    std::set<QString> flushed;
    for (const Step& s : steps)
        if (flushed.insert(s.place.folderPath).second)
            syncFd(s.place.folder.get(), QFile::encodeName(s.place.folderPath));
}

// Puts every finished file in place, all or nothing (see replaceAllWithFinished).
bool placeAll(std::vector<Step>& steps) {
    // Every new file is on disk before any old one is replaced.
    bool ok = true;
    for (const Step& s : steps)
        ok = ok && syncFile(s.finished);
    if (ok && steps.size() == 1) {
        // One file: the rename replaces the old one in a single step.
        Step& s = steps.front();
        s.placed = renameNamed(s.finished, s.place.folder.get(), s.place.nameBytes());
        if (s.placed)
            syncFolders(steps);
        else
            removeNamed(s.finished);
        return s.placed;
    }
    for (Step& s : steps) {
        if (!ok)
            break;
        struct stat st {};
        if (::fstatat(s.place.folder.get(), s.place.nameBytes().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode))
            ok = keepOldAside(s.place.folder.get(), s.place.name, &s.aside);
    }
    for (Step& s : steps) {
        if (!ok)
            break;
        ok = renameNamed(s.finished, s.place.folder.get(), s.place.nameBytes());
        s.placed = ok;
    }
    if (ok)
        syncFolders(steps);
    for (Step& s : steps) {
        const int dir = s.place.folder.get();
        if (!ok && s.placed) {
            // Put the old file back (replacing ours in one step), or take ours away. An old
            // file that cannot go back keeps its second name.
            if (!s.aside.isEmpty())
                renameAt(dir, s.aside, dir, s.place.nameBytes());
            else
                unlinkAt(dir, s.place.nameBytes());
        } else if (!s.aside.isEmpty()) {
            unlinkAt(dir, s.aside);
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

FileCallHook setFileCallHook(FileCallHook hook) {
    std::lock_guard<std::mutex> lock(syncMutex());
    FileCallHook previous = std::move(currentHook());
    g_hooked.store(static_cast<bool>(hook), std::memory_order_release);
    currentHook() = std::move(hook);
    return previous;
}

long long setHiddenNameProcess(long long pid) { return g_namePid.exchange(pid); }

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

namespace {

QString freeHiddenNameBeside(const QString& path, HiddenStage stage) {
    const QFileInfo fi(path);
    for (;;) {
        const QString name = fi.absolutePath() + QLatin1Char('/') + hiddenName(fi.fileName(), stage);
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return name;
    }
}

}  // namespace

QString hiddenNameBeside(const QString& path) { return freeHiddenNameBeside(path, HiddenStage::New); }

QString setAsideNameBeside(const QString& path) {
    return freeHiddenNameBeside(path, HiddenStage::SetAside);
}

HiddenName parseHiddenName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.~([1-9][0-9]{0,9})-([0-9]{1,10})(-new|-old)?~(.+)$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return {};
    const QString stage = m.captured(3);
    return {stage.isEmpty() ? HiddenStage::Earlier
                            : (stage == QLatin1String("-old") ? HiddenStage::SetAside : HiddenStage::New),
            m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(4)};
}

bool isHiddenTemporaryName(const QString& fileName, long long* pid) {
    const HiddenName h = parseHiddenName(fileName);
    if (h.stage == HiddenStage::None)
        return false;
    if (pid)
        *pid = h.pid;
    return true;
}

namespace {

// One leftover: `putBackWhenFree` tells whether it is the only copy of its target's file when
// that name is free.
bool sweepOne(int dirFd, const QString& name, const HiddenName& h, bool putBackWhenFree, SweepCount* count) {
    const QByteArray n = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(dirFd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (h.stage != HiddenStage::New) {
        const QByteArray target = QFile::encodeName(h.target);
        struct stat there {};
        if (::fstatat(dirFd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return false;
            if (putBackWhenFree) {
                // The only file of that name: it goes back, never over anything.
                if (renameNoReplace(dirFd, n, dirFd, target) != PlaceResult::Placed)
                    return false;
                if (count)
                    ++count->putBack;
                return true;
            }
        } else if (S_ISDIR(there.st_mode)) {
            return false;
        }
    }
    if (::unlinkat(dirFd, n.constData(), 0) != 0)
        return false;
    if (count)
        ++count->removed;
    return true;
}

}  // namespace

QStringList sweepLeftovers(int dirFd, const QStringList& names, SweepCount* count,
                           const std::function<bool(const QString&)>& needed) {
    struct Entry {
        QString name;
        HiddenName hidden;
    };
    std::vector<Entry> leftovers;
    QStringList rest;
    // How many names of an earlier version each process left for each target.
    QHash<QPair<long long, QString>, int> earlier;
    for (const QString& name : names) {
        HiddenName h = parseHiddenName(name);
        if (h.stage == HiddenStage::None || processRuns(h.pid)) {
            rest << name;
            continue;
        }
        if (h.stage == HiddenStage::Earlier)
            ++earlier[qMakePair(h.pid, h.target)];
        leftovers.push_back({name, std::move(h)});
    }
    // Higher numbers first: of an earlier version's pair the original (moved aside after the
    // new contents were made) goes back, and the new contents are then removed.
    std::stable_sort(leftovers.begin(), leftovers.end(),
                     [](const Entry& a, const Entry& b) { return a.hidden.counter > b.hidden.counter; });
    for (const Entry& e : leftovers) {
        // An earlier version flushed the new contents, moved the target aside and then renamed
        // the new file in: two names for a missing target are two whole files, the original
        // and the new one. A lone name is new contents, perhaps cut short, or a page file a
        // deletion moved aside: it goes back only where a page needs that name.
        const bool putBack =
            e.hidden.stage == HiddenStage::SetAside ||
            (e.hidden.stage == HiddenStage::Earlier &&
             (earlier.value(qMakePair(e.hidden.pid, e.hidden.target)) > 1 || (needed && needed(e.hidden.target))));
        sweepOne(dirFd, e.name, e.hidden, putBack, count);
    }
    return rest;
}

SweepCount sweepCrashedSavesIn(const QString& folder) {
    SweepCount count;
    if (folder.trimmed().isEmpty())
        return count;
    const UniqueFd dir(::open(QFile::encodeName(cleanAbsolutePath(folder)).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return count;
    sweepLeftovers(dir.get(), folderEntryNames(dir.get()), &count);
    return count;
}

bool writeAllToFd(int fd, const char* data, qint64 size) {
    constexpr qint64 kChunk = qint64(1) << 30;
    while (size > 0) {
        if (!allowed(FileCall::Write, {}))
            return false;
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
    const QByteArray name = QFile::encodeName(path);
    UniqueFd fd(createAt(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid())
        return false;
    const bool written = writeAllToFd(fd.get(), data.constData(), data.size());
    return closeChecked(fd, name) && written;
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
    Place place;
    const PlaceResult r = openPlace(target, false, &place) && syncFile(from)
                              ? renameNoReplace(AT_FDCWD, from.name, place.folder.get(), place.nameBytes())
                              : PlaceResult::Failed;
    if (r == PlaceResult::Placed)
        syncFd(place.folder.get(), QFile::encodeName(place.folderPath));
    else if (r == PlaceResult::Failed)
        removeNamed(from);
    return r;
}

}  // namespace fs
