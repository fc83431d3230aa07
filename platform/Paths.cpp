/*
 * Settles two base folders and then turns relative names into full paths under them.
 * CPaths::processInputs gathers the command line, environment and executable folder,
 * CPaths::resolve picks both folders from these and a look at the disk, and setInstance stores the
 * result behind a mutex for instance() to copy out. Until setInstance has run, instance() yields
 * empty folders. Lookups go through programFile, a plain join, or resource, which falls back to a
 * walk by findCaseInsensitive.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <mutex>

namespace fs {

bool isWritableDir(const QString& dir) {
    QFileInfo fi(dir);
    if (!fi.isDir())
        return false;
    // isWritable follows permission bits only; a read-only mount needs a real try.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".fs-write-probe-XXXXXX")));
    // The X run becomes a unique name, so no existing file is touched, and the probe's destructor
    // removes the file again.
    return probe.open();
}

namespace {

// A relative path is taken from the current working folder, and an empty one becomes that folder
// itself.
QString clean(const QString& p) { return QDir::cleanPath(QDir(p).absolutePath()); }

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}
CPaths& instanceRef() {
    static CPaths p;
    return p;
}

}  // namespace

CPaths::CPaths(QString programDir, QString resourceDir)
    : m_programDir(clean(programDir)), m_resourceDir(clean(resourceDir)) {}

CPaths CPaths::resolve(const Inputs& in) {
    auto writable = in.isWritableDir ? in.isWritableDir : isWritableDir;
    CPaths p;
    QString home;
    // The first --home wins. An empty value, as in "--home=", also ends the search but leaves home
    // empty, so the environment decides next.
    for (int i = 0; i < in.args.size(); ++i) {
        const QString& a = in.args[i];
        if (a == QLatin1String("--home") && i + 1 < in.args.size()) {
            home = in.args[i + 1];
            break;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            home = a.mid(7);
            break;
        }
    }
    if (!home.isEmpty()) {
        p.m_source = Source::Option;
    } else if (!in.envHome.isEmpty()) {
        home = in.envHome;
        p.m_source = Source::Environment;
    } else if (!in.executableDir.isEmpty() && writable(in.executableDir)) {
        home = in.executableDir;
        p.m_source = Source::ExecutableDir;
    } else {
        // Only named here, not created.
        home = QDir(in.xdgDataHome).filePath(QStringLiteral("folioscribe"));
        p.m_source = Source::XdgFallback;
    }
    p.m_programDir = clean(home);

    const QString own = QDir(p.m_programDir).filePath(QStringLiteral("resource"));
    // An empty executableDir would make this a path relative to the working folder, hence the test
    // for it below.
    const QString beside = QDir(in.executableDir).filePath(QStringLiteral("resource"));
    if (QFileInfo(own).isDir())
        p.m_resourceDir = clean(own);
    else if (!in.executableDir.isEmpty() && QFileInfo(beside).isDir())
        p.m_resourceDir = clean(beside);
    else if (!in.installedDataDir.isEmpty())
        p.m_resourceDir = clean(in.installedDataDir);
    else
        p.m_resourceDir = clean(own);
    return p;
}

CPaths::Inputs CPaths::processInputs(const QStringList& args) {
    Inputs in;
    in.args = args;
    in.envHome = qEnvironmentVariable("FOLIOSCRIBE_HOME");
    // applicationDirPath needs the application object; without one the empty string makes resolve
    // skip the executable's folder.
    in.executableDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                    : QString();
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::home().filePath(QStringLiteral(".local/share"));
    in.xdgDataHome = xdg;
#ifdef FOLIOSCRIBE_DATA_DIR
    in.installedDataDir = QStringLiteral(FOLIOSCRIBE_DATA_DIR);
#endif
    return in;
}

CPaths CPaths::instance() {
    std::lock_guard lock(instanceMutex());
    return instanceRef();
}

void CPaths::setInstance(const CPaths& p) {
    std::lock_guard lock(instanceMutex());
    instanceRef() = p;
}

QString CPaths::programFile(const QString& relative) const {
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(m_programDir).filePath(r);
}

QString CPaths::resource(const QString& relative) const {
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString exact = QDir(m_resourceDir).filePath(r);
    if (QFileInfo::exists(exact))
        return exact;
    const QString found = findCaseInsensitive(m_resourceDir, r);
    return found.isEmpty() ? exact : found;
}

bool CPaths::resourceExists(const QString& relative) const {
    return QFileInfo::exists(resource(relative));
}

// Descends one part at a time: for "Image/BG.png" with image/bg.png on disk, cur goes from base to
// base/image to base/image/bg.png. An empty relative returns base, whether it exists or not.
QString findCaseInsensitive(const QString& base, const QString& relative) {
    QString r = relative;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = r.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = base;
    for (const QString& part : parts) {
        const QString exact = QDir(cur).filePath(part);
        if (QFileInfo::exists(exact)) {
            cur = exact;
            continue;
        }
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        const QStringList entries =
            QDir(cur).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString match;
        // The first entry that matches is taken and not revisited: with both IMAGE and Image
        // present, "image" leads into just one of them.
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        }
        if (match.isEmpty())
            return {};
        cur = QDir(cur).filePath(match);
    }
    return cur;
}

// Taking the later of the two separators copes with mixed paths: in "C:\in/a.tif" they stand at 2
// and 5, so the name starts at 6. A path ending in a separator gives an empty name.
QString fileNameOfAnyPath(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')),
                                   path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

}  // namespace fs
