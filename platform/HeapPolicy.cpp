/*
 * Tunes glibc malloc so that large freed blocks return to the system.
 */
#include "platform/HeapPolicy.h"

#include <malloc.h>

namespace fs {

void KeepLargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes)); }

void GiveBackFreeMemory() { malloc_trim(0); }

}  // namespace fs
