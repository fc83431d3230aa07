/*
 * Turns an argument list into one recognised document. Arguments, document type, languages and
 * image files are checked first, so a bad request ends before any recognition work starts.
 * Failures leave through failWith, which passes on one message and hands back the exit code for
 * that kind of failure. A PDF is named to recognise itself, while the other formats are written
 * from the collected pages afterwards.
 */
#include "tools/ocr/OcrProgram.h"

#include "platform/OcrProtocol.h"
#include "platform/zq/Ocr.h"

#include <QFileInfo>

#include <vector>

namespace fs::ocrprogram {

namespace {

using namespace fs::ocrproto;

int failWith(const Environment& env, int code, const QString& message) {
    if (env.err)
        env.err(message);
    return code;
}

}  // namespace

int run(const QStringList& args, const Environment& env) {
    QString why;
    const std::optional<Request> request = parseArguments(args, env.in, &why);
    if (!request)
        return failWith(env, kExitUsage, why);

    const ocr::DocFormat format = ocr::formatForPath(request->outputFile);
    if (format == ocr::DocFormat::Unknown)
        return failWith(env, kExitUsage,
                        QStringLiteral("unknown document type: %1").arg(request->outputFile));

    ocr::Options options;
    if (!ocr::resolveLanguages(request->languages, &options.languages, &why))
        return failWith(env, kExitLanguage, why);
    options.threads = env.threads;

    const QStringList images = request->images();
    for (const QString& image : images) {
        const QFileInfo fi(image);
        if (!fi.isFile() || !fi.isReadable())
            return failWith(env, kExitImage, QStringLiteral("cannot read %1").arg(image));
    }

    // Recognition takes the progress up to 98; 99 is the saving and 100 the end.
    int shown = -1;
    // Passes on a percentage only when it differs from the last one shown, so repeated values give
    // one line. The start value -1 lets a first 0 through.
    const auto report = [&](int percent) {
        if (percent != shown && env.out) {
            shown = percent;
            env.out(progressLine(percent));
        }
    };
    const auto stopped = [&env] { return env.stop && env.stop->load(); };

    std::vector<ocr::Page> pages;
    bool cancelled = false;
    ocr::Failure failure = ocr::Failure::None;
    const QString pdf = format == ocr::DocFormat::Pdf ? request->outputFile : QString();
    // The scaling is integer division: 50 becomes 49 and 100 becomes 98, which leaves 99 and 100
    // for the steps below.
    const bool ok = ocr::recognise(
        images, options, &pages, pdf, [&](int percent) { report(percent * 98 / 100); }, stopped,
        &cancelled, &why, &failure);
    if (!ok) {
        switch (failure) {
        case ocr::Failure::Image: return failWith(env, kExitImage, why);
        case ocr::Failure::Write: return failWith(env, kExitWrite, why);
        case ocr::Failure::Recognition:
        case ocr::Failure::None: break;
        }
        return failWith(env, kExitRecognition, why);
    }
    // A stop request can also arrive after recognise has returned, so the flag is read once more
    // before another format is written. From here on it is not looked at again.
    if (cancelled || stopped())
        return failWith(env, kExitStopped, QStringLiteral("stopped"));

    report(kSavingPercent);
    if (format != ocr::DocFormat::Pdf &&
        !ocr::writeDocument(pages, request->outputFile, format, &why))
        return failWith(env, kExitWrite, why);
    report(100);
    return kExitOk;
}

}  // namespace fs::ocrprogram
