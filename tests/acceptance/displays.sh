#!/usr/bin/env bash
# Many virtual displays started at once, the real program against each: every display has a
# number of its own and takes a connection, and every program shows its window on its display.
#
# displays.sh BIN_DIR OUT_DIR [COUNT]   (COUNT 10 by default)
set -uo pipefail

bin=${1:?usage: displays.sh BIN_DIR OUT_DIR [COUNT]}
out=${2:?usage: displays.sh BIN_DIR OUT_DIR [COUNT]}
count=${3:-10}
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Its own display, then the program on it until its first window is visible there.
one() {
    local dir=$1 program t
    mkdir -p "$dir/program" "$dir/user/Documents" "$dir/run"
    chmod 700 "$dir/run"
    display_tag="display $(basename "$dir")"
    . "$here/../support/xdisplay.sh"
    if ! start_display "$dir" 1280x800; then
        echo "no display: $display_error" >"$dir/result"
        return
    fi
    trap stop_display EXIT
    echo "$DISPLAY" >"$dir/display"
    HOME="$dir/user" XDG_RUNTIME_DIR="$dir/run" FOLIOSCRIBE_CAMERA=simulated QT_QPA_PLATFORM=xcb \
        ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0:detect_leaks=0" \
        "$bin/folioscribe" --home "$dir/program" >"$dir/program.out" 2>&1 &
    program=$!
    t=0
    while ! xdotool search --onlyvisible --class folioscribe >/dev/null 2>&1; do
        if ! kill -0 "$program" 2>/dev/null; then
            echo "the program ended before its window on $DISPLAY: $(tail -n 3 "$dir/program.out" | tr '\n' ' ')" >"$dir/result"
            return
        fi
        sleep 0.2
        t=$((t + 1))
        [ "$t" -lt 1200 ] || { echo "no window on $DISPLAY within 240 s" >"$dir/result"; kill -9 "$program"; return; }
    done
    echo ok >"$dir/result"
    # Display and program stay until every run has its window, so that no two runs can have
    # held one number at the same time.
    t=0
    while [ ! -e "$out/all-shown" ] && [ "$t" -lt 3000 ]; do
        sleep 0.2
        t=$((t + 1))
    done
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
}

workers=()
for i in $(seq "$count"); do
    one "$out/$i" 2>"$out/$i.err" &
    workers+=($!)
done
# Every run has an answer (ok or why not) within the runs' own bounds.
t=0
while [ "$(find "$out" -mindepth 2 -maxdepth 2 -name result | wc -l)" -lt "$count" ] && [ "$t" -lt 3000 ]; do
    sleep 0.2
    t=$((t + 1))
done
touch "$out/all-shown"
for w in "${workers[@]}"; do wait "$w"; done

failed=0
for i in $(seq "$count"); do
    result=$(cat "$out/$i/result" 2>/dev/null || echo "no result")
    [ "$result" = ok ] || { echo "displays: run $i: $result" >&2; failed=1; }
    cat "$out/$i.err" >&2
done
taken=$(cat "$out"/*/display 2>/dev/null | sort | uniq -d)
[ -z "$taken" ] || { echo "displays: shared by two runs: $taken" >&2; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo "displays: $count displays started at once, each with the program's window: $(cat "$out"/*/display | tr '\n' ' ')"
