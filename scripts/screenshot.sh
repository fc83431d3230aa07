#!/usr/bin/env bash
# screenshot.sh OUT.png [--size WxH] [--wait SECONDS] -- PROGRAM [ARGS...]
# Starts PROGRAM on a fresh virtual X display, waits, saves the screen as OUT.png and stops both.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: screenshot.sh OUT.png [--size WxH] [--wait SECONDS] -- PROGRAM [ARGS...]}
shift
size=1920x1080
wait=3
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --wait) wait=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "screenshot.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "screenshot.sh: no program given" >&2; exit 2; }

grab=${FS_GRAB:-}
if [ -z "$grab" ]; then
  for b in "$top"/build/*/bin/fs-grab "$top"/build/bin/fs-grab; do
    [ -x "$b" ] && { grab=$b; break; }
  done
fi
if [ -z "$grab" ]; then
  # Not built yet: build it in the tree run.sh uses (configured like run.sh does).
  build="$top/build/release"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DFOLIOSCRIBE_BUILD_TESTS=OFF -DFOLIOSCRIBE_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" --target fs-grab >/dev/null
  grab="$build/bin/fs-grab"
fi

# A display of its own that takes connections before the program starts.
display_tag=screenshot.sh
. "$top/tests/support/xdisplay.sh"
logs=$(mktemp -d)
start_display "$logs" "$size" || { echo "screenshot.sh: $display_error" >&2; exit 1; }
trap 'stop_display; rm -rf "$logs"' EXIT

QT_QPA_PLATFORM=xcb "$@" &
prog=$!
sleep "$wait"
QT_QPA_PLATFORM=xcb "$grab" "$out"
kill "$prog" 2>/dev/null || true
wait "$prog" 2>/dev/null || true
echo "$out"
