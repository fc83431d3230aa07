#pragma once
// Font families the interface asks for by their Windows names resolve to installed fonts.

#include <QString>

namespace fs {

// Registers the substitutions ("Tahoma", "MS Shell Dlg" -> DejaVu Sans; "微软雅黑" -> WenQuanYi
// Micro Hei) and sets the application font. Needs a QGuiApplication.
void installFontFallbacks();

// The installed family that a requested family resolves to.
QString resolvedFamily(const QString& requested);

}  // namespace fs
