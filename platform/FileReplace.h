#pragma once
// Putting finished files in place of their targets so that a failure never costs the old file.

#include <QString>

#include <utility>
#include <vector>

namespace fs {

// A hidden name in the folder of path, not in use yet, that keeps path's file name (and so its
// extension): "<folder>/.~<unique>~<name>". For temporaries written beside their target.
QString hiddenNameBeside(const QString& path);

// Renames the finished file onto target in one step: an existing target is replaced, never
// removed first. On failure the finished file is removed and target stays as it was.
bool replaceWithFinished(const QString& finished, const QString& target);

// Puts each finished file (first) in place of its target (second), all or nothing. Existing
// targets are set aside under hidden names in their folders and put back when any rename fails;
// the set-aside copies are dropped only once every file is in place. Something other than a
// file in a target's place (a folder) is never moved: the rename onto it fails. The finished
// files are gone afterwards either way.
bool replaceAllWithFinished(const std::vector<std::pair<QString, QString>>& files);

enum class PlaceResult { Placed, TargetExists, Failed };
// Renames the finished file onto target only when nothing of that name exists; the test and the
// rename are one step where the file system allows it. TargetExists leaves the finished file for
// another name; Failed removes it.
PlaceResult placeAsNew(const QString& finished, const QString& target);

}  // namespace fs
