#pragma once
// Helpers shared by the tests.

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace fs::test {

// The build's resource folder (bin/resource of the build tree).
QString resourceDir();
// The source tree (for fixtures kept under tests/).
QString sourceDir();
// A fixture file under tests/: fixture("config/fixtures/Config.xml").
QString fixture(const QString& relative);

// Handles GUI events until pred() holds or the timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace fs::test
