#!/usr/bin/env bash
# Refreshes the README's quick-start pictures (doc/quickstart/*.png) from the acceptance run:
# builds the program in the tree run.sh uses, runs tests/acceptance/acceptance.sh in English on a
# virtual display and keeps its pictures of the camera view, the browse view and the export
# dialog, about 960 pixels wide.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

build="$top/build/release"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DFOLIOSCRIBE_BUILD_TESTS=OFF -DFOLIOSCRIBE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target folioscribe fs-grab OCRProcess

shots="$top/doc/quickstart"
mkdir -p "$shots"
FS_QUICKSTART_DIR="$shots" "$top/tests/acceptance/acceptance.sh" "$build/bin" "$build/quickstart-run" English
ls -l "$shots"
