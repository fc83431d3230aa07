#pragma once
// The program folder (writable: Config.xml, the log, KVOutput, temporary files) and the resource
// folder (read-only: image/, Language/, doc/, startup/...).

#include <QString>
#include <QStringList>

#include <functional>

namespace fs {

class CPaths {
public:
    // What the resolution looks at; tests fill it by hand.
    struct Inputs {
        QStringList args;                         // command line, without the program name
        QString envHome;                          // FOLIOSCRIBE_HOME
        QString executableDir;                    // folder of the running executable
        QString xdgDataHome;                      // $XDG_DATA_HOME or ~/.local/share
        QString installedDataDir;                 // installed resource folder, may be empty
        std::function<bool(const QString&)> isWritableDir;  // defaults to a real check
    };

    enum class Source { Option, Environment, ExecutableDir, XdgFallback };

    CPaths() = default;
    CPaths(QString programDir, QString resourceDir);

    // Applies the rules: --home DIR (or --home=DIR), then FOLIOSCRIBE_HOME, then the executable's
    // folder when writable, else $XDG_DATA_HOME/folioscribe. The resource folder is
    // <program>/resource when it exists, else <executable>/resource, else the installed folder.
    static CPaths resolve(const Inputs& in);
    // The inputs of this process.
    static Inputs processInputs(const QStringList& args);

    // The process-wide paths (a copy: setInstance may run on another thread); set once at
    // start-up (and by tests).
    static CPaths instance();
    static void setInstance(const CPaths& p);

    QString programDir() const { return m_programDir; }   // no trailing separator
    QString resourceDir() const { return m_resourceDir; } // no trailing separator
    Source source() const { return m_source; }

    // A file under the program folder.
    QString programFile(const QString& relative) const;
    // A resource by relative path ("image/main/bg.png"); backslashes are separators. When the
    // exact path misses, each part is matched without regard to case. Returns the path that
    // exists, or the exact path when nothing matches.
    QString resource(const QString& relative) const;
    bool resourceExists(const QString& relative) const;

private:
    QString m_programDir;
    QString m_resourceDir;
    Source m_source = Source::Option;
};

// Finds relative under base, matching each path part without regard to case when the exact
// part does not exist. Returns the empty string when there is no match.
QString findCaseInsensitive(const QString& base, const QString& relative);

// True when dir is an existing folder in which a file can be created now (a real try: a
// read-only mount or a folder without rights says no).
bool isWritableDir(const QString& dir);

// The file name after the last '/' or '\' (paths stored by Windows may use either).
QString fileNameOfAnyPath(const QString& path);

}  // namespace fs
