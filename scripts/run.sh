#!/usr/bin/env bash
# Installs what is missing, builds Folioscribe and starts it. Arguments go to the program
# (for example --home DIR). Without a camera the simulated camera is used.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

build="$top/build/release"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DFOLIOSCRIBE_BUILD_TESTS=OFF -DFOLIOSCRIBE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target folioscribe

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
Folioscribe is built ($build/bin/folioscribe) but there is no display to show it on.
Run it on a desktop, or under a virtual display:
    xvfb-run -a -s "-screen 0 1920x1080x24" $0 $*
MSG
  exit 1
fi
# Tesseract's OpenMP threads spin while they wait; one thread per recognition is faster here.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
exec "$build/bin/folioscribe" "$@"
