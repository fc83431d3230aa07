/*
 * Replaces a file by filling a new one beside it and renaming that over the old. A link is
 * resolved first, because the temporary file must lie in the real file's folder: a rename is
 * atomic only within one file system. The content is synced before the rename and the folder after
 * it, so that the new name does not reach the disk ahead of its data.
 */
#include "config/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

QString realTarget(const QString& target) {
    const QFileInfo fi(target);
    if (fi.isSymLink()) {
        const QString dest = fi.symLinkTarget();
        if (!dest.isEmpty())
            return dest;
    }
    return fi.absoluteFilePath();
}

QString randomTag() {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 8; ++i)
        s += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return s;
}

// Creates an empty temporary file beside the target; returns its path or empty.
QString createTemp(const QFileInfo& target) {
    const QString dir = target.absolutePath();
    const QString suffix = target.suffix();
    struct stat st {};
    const bool hasTarget = ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &st) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For Config.xml this gives a name such as .Config.xml.k3v9a0qz.xml.
        QString name = QLatin1Char('.') + target.fileName() + QLatin1Char('.') + randomTag();
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        const QString path = dir + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // O_EXCL refuses a name already taken; only that case draws another tag, other errors
            // end the search.
            if (errno == EEXIST)
                continue;
            return {};
        }
        // The rename brings in a new file, so the old mode bits must be copied; fchmod sets them
        // past the umask that open applied.
        if (hasTarget && S_ISREG(st.st_mode))
            (void)::fchmod(fd, st.st_mode & 07777);
        ::close(fd);
        return path;
    }
    return {};
}

bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when fsync failed.
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool SaveFileAtomically(const QString& target,
                        const std::function<bool(const QString& tempPath)>& write) {
    if (target.isEmpty())
        return false;
    const QFileInfo real(realTarget(target));
    const QString temp = createTemp(real);
    if (temp.isEmpty())
        return false;
    const QByteArray tempName = QFile::encodeName(temp);
    const bool ok = write(temp) && syncPath(temp, O_RDONLY) &&
                    ::rename(tempName.constData(),
                             QFile::encodeName(real.absoluteFilePath()).constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    syncPath(real.absolutePath(), O_RDONLY | O_DIRECTORY);
    // A failed folder sync does not count: the target already has its new contents, and false
    // would say it kept the old ones.
    return true;
}

bool WriteFileAtomically(const QString& target, const QByteArray& data) {
    return SaveFileAtomically(target, [&data](const QString& temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        if (f.write(data) != data.size())
            return false;
        // write may only fill QFile's buffer, so an error such as a full disk can first show here.
        if (!f.flush())
            return false;
        f.close();
        return f.error() == QFileDevice::NoError;
    });
}

}  // namespace fs
