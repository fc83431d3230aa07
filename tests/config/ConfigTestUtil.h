#pragma once
// Helpers shared by the configuration tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "config/XmlDoc.h"
#include "tests/support/TestSupport.h"

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace fs::test {

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The document's index as name{children}, name/ (empty) and name! (unended), or its problem.
inline QString outlineOf(const CXmlDoc& doc) {
    QString outline;
    const QString problem = fs::xmlIndexProblem(doc, &outline);
    return problem.isEmpty() ? outline : QStringLiteral("index problem: ") + problem;
}

}  // namespace fs::test
