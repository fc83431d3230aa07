#pragma once
// Replacing a file as a whole or not at all.

#include <QByteArray>
#include <QString>

#include <functional>

namespace fs {

// `write` fills a new temporary file in the target's folder (hidden, with the target's
// extension, so that writers that go by the extension still work); the file is then flushed to
// disk and renamed over the target, which keeps its permissions. When `write` returns false or
// anything else fails, the temporary file is removed and the target keeps its old contents.
// A target that is a symbolic link has the file it points to replaced.
bool SaveFileAtomically(const QString& target,
                        const std::function<bool(const QString& tempPath)>& write);

// SaveFileAtomically with the given bytes.
bool WriteFileAtomically(const QString& target, const QByteArray& data);

}  // namespace fs
