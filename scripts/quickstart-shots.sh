#!/usr/bin/env bash
# quickstart-shots.sh [BIN_DIR]
# Refreshes the README's quick-start pictures (doc/quickstart/*.png) from the acceptance run:
# runs tests/acceptance/acceptance.sh in English on a virtual display and keeps its pictures of
# the camera view, the browse view and the export dialog, about 960 pixels wide. Without BIN_DIR
# it builds the program in the tree run.sh uses and takes it from there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

if [ $# -gt 0 ]; then
  bin=$(cd "$1" && pwd)
else
  build="$top/build/release"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DFOLIOSCRIBE_BUILD_TESTS=OFF -DFOLIOSCRIBE_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" --target folioscribe fs-grab OCRProcess
  bin="$build/bin"
fi

shots="$top/doc/quickstart"
mkdir -p "$shots"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
FS_QUICKSTART_DIR="$shots" "$top/tests/acceptance/acceptance.sh" "$bin" "$run/english" English
ls -l "$shots"
