#!/usr/bin/env bash
# Builds the release tree and runs the OCR benchmark. ocrmypdf, img2pdf and Tesseract's command
# line are installed here only as yardsticks.
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/install-deps.sh
need=()
for p in ocrmypdf img2pdf tesseract-ocr poppler-utils; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" = installed ] || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIOSCRIBE_BUILD_TESTS=OFF >/dev/null
cmake --build build/rel --target ocr_bench OCRProcess -j"${JOBS:-3}"
QT_QPA_PLATFORM=offscreen build/rel/bench/ocr_bench "$@"
