/*
 * Keeps one process-wide pointer in an atomic, so a load in one thread may overlap a store in
 * another.
 */
#include "app/MainWnd.h"

#include <atomic>

namespace fs {

namespace {
std::atomic<CVorlenDlg*> g_mainWnd{nullptr};
}  // namespace

CVorlenDlg* mainWnd() { return g_mainWnd.load(); }
void setMainWnd(CVorlenDlg* wnd) { g_mainWnd.store(wnd); }

}  // namespace fs
