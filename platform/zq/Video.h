#pragma once
// Settings of the recorder that tests change.

namespace fs::zq {

// A recording ends by itself when the free space of its disk falls below this many bytes
// (32 MiB unless set), so that the file can still be finished.
void setVideoDiskReserve(long long bytes);

}  // namespace fs::zq
