/*
 * Packs an OCR request into positional arguments and a separate list of image names, and unpacks
 * and checks them again. buildArguments puts a marker where the list belongs, listInput produces
 * the list, and parseArguments fetches it through readInput when it meets the marker. Progress
 * lines have a matching writer and parser.
 */
#include "platform/OcrProtocol.h"

#include <algorithm>

namespace fs::ocrproto {

QStringList Request::images() const {
    QStringList out;
    out.reserve(files.size());
    for (const QString& f : files)
        out << folder + f;
    return out;
}

QStringList buildArguments(const Request& r) {
    // parseArguments reads these by position, so both orders must change together.
    return {r.caption,        r.languages, r.outputFile, QString::number(r.files.size()),
            r.folder,         QString::fromLatin1(kListOnInput)};
}

QByteArray listInput(const Request& r) {
    // Every name is followed by a comma, as in "a.png,b.png,", which lets the parser notice a list
    // that was cut off. A name must not contain a comma itself.
    QString list;
    for (const QString& f : r.files)
        list += f + QLatin1Char(',');
    return list.toUtf8();
}

std::optional<Request> parseArguments(const QStringList& args,
                                      const std::function<QByteArray()>& readInput,
                                      QString* error) {
    const auto bad = [error](const QString& why) -> std::optional<Request> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (args.size() != kFieldCount)
        return bad(QStringLiteral("expected %1 arguments, got %2").arg(kFieldCount).arg(args.size()));
    Request r;
    r.caption = args[0];
    r.languages = args[1];
    r.outputFile = args[2];
    const QString& count = args[3];
    r.folder = args[4];
    // Without a reader the list is empty and fails the check for the final comma below.
    const QString list = args[5] == QLatin1String(kListOnInput)
                             ? QString::fromUtf8(readInput ? readInput() : QByteArray())
                             : args[5];
    // Checked by hand because toInt would also take a sign or spaces; refusing a leading 0 rules
    // out both "0" and "007".
    bool okCount = !count.isEmpty() && !count.startsWith(QLatin1Char('0'));
    for (QChar c : count)
        okCount = okCount && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // toInt clears okCount when the digits overflow an int, as 99999999999 does.
    const int n = okCount ? count.toInt(&okCount) : 0;
    if (!okCount || n <= 0)
        return bad(QStringLiteral("the image count \"%1\" is not a positive number").arg(count));
    if (r.languages.isEmpty())
        return bad(QStringLiteral("no language"));
    if (r.outputFile.isEmpty())
        return bad(QStringLiteral("no output file"));
    if (r.folder.isEmpty())
        return bad(QStringLiteral("no image folder"));
    if (!list.endsWith(QLatin1Char(',')))
        return bad(QStringLiteral("the image list does not end with ','"));
    // Without its last comma "a,b," splits into two names. A lone "," yields one empty name, which
    // the loop below refuses.
    r.files = list.chopped(1).split(QLatin1Char(','));
    if (r.files.size() != n)
        return bad(QStringLiteral("%1 images announced, %2 listed").arg(n).arg(r.files.size()));
    for (const QString& f : r.files)
        if (f.isEmpty())
            return bad(QStringLiteral("an empty image name"));
    return r;
}

QByteArray progressLine(int percent) {
    return "progress " + QByteArray::number(std::clamp(percent, 0, 100)) + '\n';
}

std::optional<int> parseProgressLine(const QByteArray& line) {
    static const QByteArray prefix = "progress ";
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArray digits = line.mid(prefix.size());
    // Three digits at most keep v from overflowing. "0" passes and "05" does not; a line break
    // left on the line is refused in the loop, so the caller has to strip it.
    if (digits.isEmpty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 100)
        return std::nullopt;
    return v;
}

QString exitCodeText(int code) {
    switch (code) {
    case kExitOk: return QStringLiteral("done");
    case kExitUsage: return QStringLiteral("malformed arguments");
    case kExitLanguage: return QStringLiteral("language not available");
    case kExitImage: return QStringLiteral("an image cannot be read");
    case kExitRecognition: return QStringLiteral("recognition failed");
    case kExitWrite: return QStringLiteral("the document cannot be written");
    default: return QStringLiteral("exit code %1").arg(code);
    }
}

}  // namespace fs::ocrproto
