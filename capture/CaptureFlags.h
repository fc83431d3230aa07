#pragma once
// Process-wide flags of the capture path, shared between the user-interface thread and the
// imaging library's threads.

#include <atomic>
#include <cstdint>

// A capture is in progress; written only through CDlg_ScanOperator::SetBtnScanState.
extern std::atomic<bool> m_bPhotographing;
// The next preview frame is the capture.
extern std::atomic<std::uint8_t> g_bScanFromPreview;
// The page-turn detector runs, and its next test starts afresh.
extern std::atomic<std::uint8_t> g_bAutoPageOn;
extern std::atomic<std::uint8_t> g_bResetAutoPage;
