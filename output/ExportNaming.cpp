/*
 * Builds export file names from text, numbers and times without looking at the disk, so callers
 * must find a free name themselves.
 */
#include "output/ExportNaming.h"

namespace fs {

// The order matters: removing a separator can bring dots together, so pairs are reduced
// afterwards. "../x...y" ends as "x.y".
QString exportNamePrefix(const QString& setting) {
    QString s;
    s.reserve(setting.size());
    for (const QChar c : setting) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        s += c;
    }
    // "..." holds ".." too: take pairs out until none is left.
    while (s.contains(QLatin1String("..")))
        s.replace(QLatin1String(".."), QLatin1String("."));
    // Nor a hidden file.
    while (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    return s.trimmed().isEmpty() ? QStringLiteral("Image") : s;
}

// Longer numbers are not cut: 12345 keeps its five digits.
QString numberedFileName(const QString& prefix, int number, const QString& formatText) {
    return prefix + QString::asprintf("%04d", number) + QLatin1Char('.') + formatText;
}

// Dashes divide the time because Windows allows no colon in file names.
QString exportTimeStamp(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("[%04d-%02d-%02d %02d-%02d-%02d]", d.year(), d.month(), d.day(),
                             h.hour(), h.minute(), h.second());
}

QString defaultPdfName(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

}  // namespace fs
