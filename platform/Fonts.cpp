/*
 * Lets texts that ask for common Windows fonts show both Latin and Chinese characters by
 * registering substitute families, and tells which family a request ends up with.
 */
#include "platform/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace fs {

namespace {
const QString kLatin = QStringLiteral("DejaVu Sans");
const QString kCjk = QStringLiteral("WenQuanYi Micro Hei");
}  // namespace

void installFontFallbacks() {
    // Latin faces fall back to CJK for characters they lack, so Chinese texts in "Tahoma" work.
    const QStringList latin{kLatin, kCjk};
    for (const QString& name : {QStringLiteral("Tahoma"), QStringLiteral("tahoma"),
                                QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
                                QStringLiteral("Microsoft Sans Serif")})
        QFont::insertSubstitutions(name, latin);
    // The same pair in reverse order, so that Chinese font names try the CJK face first.
    const QStringList cjk{kCjk, kLatin};
    for (const QString& name : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                QStringLiteral("宋体"), QStringLiteral("SimSun")})
        QFont::insertSubstitutions(name, cjk);
    // The cast gives null without an application object or with a plain QCoreApplication; then
    // just the substitutions are installed.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont f(QStringLiteral("Tahoma"), 9);
        QGuiApplication::setFont(f);
    }
}

QString resolvedFamily(const QString& requested) {
    // QFontInfo describes the font actually matched, which can differ from the one requested.
    QFont f(requested);
    return QFontInfo(f).family();
}

}  // namespace fs
