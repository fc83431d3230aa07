#pragma once
// Where the imaging library's log goes.

#include <QString>

namespace fs::zq {

// The log file: <program folder>/log/zq.log unless set (tests point it elsewhere).
QString logFile();
void setLogFile(const QString& path);

}  // namespace fs::zq
