#!/usr/bin/env bash
# run.sh BUILD_DIR: times the export writers against img2pdf and tiffcp on the same pages, and
# measures peak memory for 60 and 600 pages. img2pdf and tiffcp (libtiff-tools) serve only as
# yardsticks; they are installed here when missing. Build BUILD_DIR as Release first.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
tool=$build/bench/export-bench
[ -x "$tool" ] || { echo "run.sh: build export-bench in $build first" >&2; exit 1; }
need=()
command -v img2pdf >/dev/null || need+=(img2pdf)
command -v tiffcp >/dev/null || need+=(libtiff-tools)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$tool" pages "$work/pages" 60
"$tool" tiffs "$work/pages" "$work/tiffs"
mkdir -p "$work/many"
for i in $(seq 0 9); do
  for f in "$work"/pages/*.jpg; do ln -s "$f" "$work/many/$i-$(basename "$f")"; done
done
pages=("$work"/pages/*.jpg)
tiffs=("$work"/tiffs/*.tif)
many=("$work"/many/*.jpg)
echo "pages: ${#pages[@]} JPEG files, $(du -shL "$work/pages" | cut -f1)"

# Median wall time of RUNS runs (after one warm-up when RUNS > 1) and the largest peak memory.
measure() {
  local runs=$1 name=$2; shift 2
  local warm=0 times=() peak=0
  [ "$runs" -gt 1 ] && warm=1
  for run in $(seq 1 $((runs + warm))); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r wall rss <"$work/time"
    [ "$run" -gt "$warm" ] && times+=("$wall")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf '%-34s median %7.2f s   peak RSS %7d KiB\n' "$name" "$median" "$peak"
}

measure 5 "export PDF, 60 pages" "$tool" pdf "$work/out/a.pdf" "${pages[@]}"
measure 5 "img2pdf, 60 pages" img2pdf -o "$work/out/b.pdf" "${pages[@]}"
measure 5 "export multi-page TIFF, 60 pages" "$tool" tiff "$work/out" "${pages[@]}"
measure 5 "tiffcp -c lzw:2, 60 TIFFs" tiffcp -c lzw:2 "${tiffs[@]}" "$work/out/c.tif"
measure 3 "export PDF, 600 pages" "$tool" pdf "$work/out/a.pdf" "${many[@]}"
measure 1 "export multi-page TIFF, 600 pages" "$tool" tiff "$work/out" "${many[@]}"
