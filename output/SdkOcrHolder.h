#pragma once
// CSdkOcrHolder: the main window's claim on the imaging library's OCR. It stops a running
// recognition of the library when an export of all pages is cancelled, and releases the library's
// OCR when the main window goes.

class CLogFile;

class CSdkOcrHolder {
public:
    // The log must outlive the holder.
    explicit CSdkOcrHolder(CLogFile& log);
    ~CSdkOcrHolder();
    CSdkOcrHolder(const CSdkOcrHolder&) = delete;
    CSdkOcrHolder& operator=(const CSdkOcrHolder&) = delete;

    void StopOcrDiscern();

private:
    CLogFile& m_log;
};
