/*
 * Forwards to the library's global OCR functions; the destructor logs before it releases.
 */
#include "output/SdkOcrHolder.h"

#include "config/LogFile.h"
#include "platform/zq/zq.h"

CSdkOcrHolder::CSdkOcrHolder(CLogFile& log) : m_log(log) {}

CSdkOcrHolder::~CSdkOcrHolder() {
    m_log.Log(QStringLiteral("zqrDeinitOcr"));
    zqDeinitOcr();
}

void CSdkOcrHolder::StopOcrDiscern() { zqStopOcrDiscern(); }
