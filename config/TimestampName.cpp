/*
 * Turns a moment into a fixed-width name or key, and claims a free page name in a book.
 * CreateTimestampFile tries one name per millisecond: anyPageFileExists rules out names that a
 * related file has taken, then createNewFile decides, since another writer may take the name
 * between the check and the creation.
 */
#include "config/TimestampName.h"

#include "platform/FileReplace.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace fs {

namespace {

// "jpg" and ".jpg" both give ".jpg"; an empty extension stays empty and gets no lone dot.
QString dotted(const QString& extension) {
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}

bool entryExists(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as taken.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;  // unreadable counts as taken
}

// Whether any file of the page named `base` exists already.
bool anyPageFileExists(const QString& bookDir, const QString& base, const QString& ext) {
    for (const char* folder : {"Source", "Processed"}) {
        const QString dir = bookDir + QLatin1Char('/') + QLatin1String(folder);
        for (const char* suffix : {"", "_left", "_right"}) {
            const QString file = base + QLatin1String(suffix) + ext;
            if (entryExists(dir + QLatin1Char('/') + file) ||
                entryExists(dir + QLatin1String("/KVThumbnail/") + file))
                return true;
        }
    }
    return false;
}

}  // namespace

QString TimestampFileName(const QDateTime& moment, const QString& extension) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d_%03d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec()) +
           dotted(extension);
}

QString CreateTimestampFile(const QString& bookDir, const QString& extension, QDateTime moment) {
    if (bookDir.isEmpty())
        return {};
    QString dir = bookDir;
    // The size check keeps a lone "/" from being cut down to nothing.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString ext = dotted(extension);
    // 100 seconds of names: far more than any burst of captures takes.
    for (int attempt = 0; attempt < 100'000; ++attempt, moment = moment.addMSecs(1)) {
        const QString name = TimestampFileName(moment, QString());
        if (anyPageFileExists(dir, name, ext))
            continue;
        const QString path = dir + QLatin1String("/Source/") + name + ext;
        switch (createNewFile(path)) {
        case NewFile::Created: return path;
        // This continues the for loop, so losing the name to another writer costs one millisecond.
        case NewFile::Exists: continue;
        case NewFile::Failed: return {};
        }
    }
    return {};
}

QString NodeCreateKey(const QDateTime& moment, int extraMs) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    // %03d sets a minimum width, so 999 + 1 prints all four digits.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d_%03d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec() + extraMs);
}

}  // namespace fs
