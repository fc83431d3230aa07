/*
 * Defines the shared capture flags, all cleared at program start.
 */
#include "capture/CaptureFlags.h"

std::atomic<bool> m_bPhotographing{false};
std::atomic<std::uint8_t> g_bScanFromPreview{0};
std::atomic<std::uint8_t> g_bAutoPageOn{0};
std::atomic<std::uint8_t> g_bResetAutoPage{0};
