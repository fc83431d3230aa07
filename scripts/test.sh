#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors; the unit tests run under
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

jobs=$(nproc)
build="$top/build/ci"
# Line tables only (-g1): the sanitizers' reports keep their files and lines, the build is a
# third faster. -O1, as the sanitizers advise: a third less to compile than -O2 under them, and
# the tests run as fast (their pixel work is in OpenCV). A unity build compiles each folder's
# files eight at a time, which parses the Qt, OpenCV and GoogleTest headers once per batch
# instead of once per file.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DCMAKE_UNITY_BUILD=ON -DFOLIOSCRIBE_WERROR=ON -DFOLIOSCRIBE_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$jobs"

cd "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
ctest -j "$jobs" --output-on-failure --timeout 600

# The XML and Config.xml tree fuzzers (tests/config/fuzz): built with clang in their own folder,
# a minute and half a minute over the kept inputs. The longer runs by hand are described in
# tests/config/fuzz/XmlFuzzTarget.cpp and TreeFuzzTarget.cpp.
fuzz="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFOLIOSCRIBE_FUZZ=ON -DFOLIOSCRIBE_BUILD_BENCH=OFF >/dev/null
cmake --build "$fuzz" -j "$jobs" --target xml_fuzz tree_fuzz
mkdir -p "$fuzz/corpus" "$fuzz/tree-corpus"
if ! "$fuzz/tests/xml_fuzz" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$fuzz/" "$fuzz/corpus" "$top/tests/config/fuzz/corpus" \
      "$top/tests/config/fuzz/regressions" 2>"$fuzz/fuzz.log"; then
  tail -n 60 "$fuzz/fuzz.log"
  exit 1
fi
grep '^stat::' "$fuzz/fuzz.log"
# The kept regressions are large (a deeply nested file); new inputs stay small.
if ! "$fuzz/tests/tree_fuzz" -max_total_time=30 -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$fuzz/tree-" "$fuzz/tree-corpus" \
      "$top/tests/config/fuzz/tree-corpus" "$top/tests/config/fuzz/tree-regressions" \
      2>"$fuzz/tree-fuzz.log"; then
  tail -n 60 "$fuzz/tree-fuzz.log"
  exit 1
fi
grep '^stat::' "$fuzz/tree-fuzz.log"
