#pragma once
// How the program's heap gives memory back. Every capture makes and drops pictures of several
// megabytes on several threads (the camera's, the ingest, the page view's readers). glibc serves
// such blocks from per-thread arenas once its adaptive mmap threshold has risen past them, and
// keeps what those threads freed there, so the resident size climbs with every capture although
// nothing is held.

namespace fs {

// Blocks of this size and more are always mapped on their own and unmapped when freed.
constexpr unsigned long kMappedBlockBytes = 4UL << 20;

// Fixes the mmap threshold at kMappedBlockBytes (which also ends its adaptation). Called once at
// start-up, before the threads that allocate pictures run.
void KeepLargeBlocksMapped();

// Gives the free pages of every arena back to the system (after a capture has been filed).
void GiveBackFreeMemory();

}  // namespace fs
