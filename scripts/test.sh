#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors; the unit tests run under
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

jobs=$(nproc)
build="$top/build/ci"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFOLIOSCRIBE_WERROR=ON -DFOLIOSCRIBE_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$jobs"

cd "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
ctest -j "$jobs" --output-on-failure --timeout 600
