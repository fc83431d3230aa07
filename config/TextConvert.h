#pragma once
// Text conversion for libraries that take 8-bit texts and paths. The 8-bit encoding is the
// locale's, which is UTF-8 here, so nothing is lost.

#include <QString>

#include <cstddef>
#include <string>

// Converts text with its terminating NUL into buffer when it fits (result false); when the
// buffer is too small (size < bytes needed, NUL included) it returns true and leaves the buffer
// untouched. Prefer fs::ToAnsi, which has no length limit.
bool WideToAnsi(const QString& text, char* buffer, std::size_t size);

namespace fs {

// The 8-bit form of a text or path, whole (OpenCV and other libraries that take std::string).
std::string ToAnsi(const QString& text);

}  // namespace fs
