// fs-docgen SOURCEDIR OUTDIR: writes every help document that SOURCEDIR/documents.txt lists into
// OUTDIR (the build's resource/doc folder), then OUTDIR/documents.txt with the files written.

#include "tools/docgen/DocBuilder.h"

#include "platform/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

// Works through the document list in order and stops at the first failure with exit code 1, so the
// output list is written only after every document was built. Documents finished before a failure
// stay in OUTDIR without a new list. A wrong number of arguments gives 2.
int main(int argc, char* argv[]) {
    // The platform plugin is chosen while QGuiApplication is constructed, so the variable must be
    // set first; a value from the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: fs-docgen SOURCEDIR OUTDIR\n");
        return 2;
    }
    const QString sourceDir = args[0];
    const QDir out(args[1]);
    QString error;
    const QList<fs::docgen::DocumentEntry> entries =
        fs::docgen::readDocumentList(sourceDir + QStringLiteral("/documents.txt"), &error);
    if (entries.isEmpty()) {
        std::fprintf(stderr, "fs-docgen: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("no documents") : error));
        return 1;
    }
    QString written;
    for (const fs::docgen::DocumentEntry& e : entries) {
        const QString file = out.filePath(e.output);
        // An output name may contain subfolders, so the file's parent is created first; mkpath
        // also succeeds when it exists.
        if (!QDir().mkpath(QFileInfo(file).path()) ||
            !fs::docgen::buildDocument(sourceDir, e, file, &error)) {
            std::fprintf(stderr, "fs-docgen: %s: %s\n", qPrintable(e.output), qPrintable(error));
            return 1;
        }
        written += e.output + QLatin1Char('\n');
    }
    if (!fs::WriteFileAtomically(out.filePath(QStringLiteral("documents.txt")), written.toUtf8())) {
        std::fprintf(stderr, "fs-docgen: could not write the list\n");
        return 1;
    }
    return 0;
}
