#!/usr/bin/env bash
# The main road for a user, through the real program on a virtual X display, driven only by
# mouse clicks and keys sent to the display (xdotool):
#   first start -> book pages -> scan -> library-folder wizard -> new-book wizard -> a page kept
#   as captured -> a spread flattened into two pages -> quit -> a second copy while the first
#   runs -> start again: the book and its pages are there.
# It checks what a user sees and gets (windows, Config.xml, the library's folders, the log) and
# saves a screenshot of every step.
#
# acceptance.sh BIN_DIR OUT_DIR [LANGUAGE]
#   BIN_DIR   the build's bin folder (folioscribe, fs-grab, resource/)
#   OUT_DIR   where the screenshots and the program's files are left for people to look at
#   LANGUAGE  English (default) or 中文
set -euo pipefail

bin=${1:?usage: acceptance.sh BIN_DIR OUT_DIR [LANGUAGE]}
out=${2:?usage: acceptance.sh BIN_DIR OUT_DIR [LANGUAGE]}
language=${3:-English}
bin=$(cd "$bin" && pwd)

rm -rf "$out"
mkdir -p "$out/shots"
out=$(cd "$out" && pwd)
home="$out/program"        # the program folder (--home)
user="$out/user"           # the user's home: Documents/KVOutput is the first library
mkdir -p "$home" "$user/Documents" "$out/run"
chmod 700 "$out/run"

step=0
fail() {
    echo "acceptance: FAILED: $*" >&2
    shot "failure" || true
    exit 1
}
note() { echo "acceptance: $*"; }

# ---- the display ----
# Xvfb picks a free display itself and writes its number (runs in parallel never share one).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 200); do [ -s "$out/display" ] && break; sleep 0.05; done
n=$(tr -dc 0-9 <"$out/display")
[ -n "$n" ] || fail "Xvfb did not start"
export DISPLAY=":$n"
export HOME="$user" XDG_RUNTIME_DIR="$out/run" FOLIOSCRIBE_CAMERA=simulated QT_QPA_PLATFORM=xcb
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME XDG_DATA_HOME FOLIOSCRIBE_HOME
# Under the address sanitizer: libxkbcommon's strndup over unterminated names trips the strict
# string checks, and leaks are the unit tests' concern; every other error still stops the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0:detect_leaks=0"

shot() {
    step=$((step + 1))
    "$bin/fs-grab" "$out/shots/$(printf '%02d' "$step")-$1.png" 2>/dev/null
}

# Waits (at most $2 seconds, 30 by default) until the command in $1 succeeds.
until_true() {
    local what=$1 limit=${2:-30} t=0
    while ! eval "$what"; do
        sleep 0.1
        t=$((t + 1))
        [ "$t" -lt $((limit * 10)) ] || return 1
    done
}

# The visible top-level windows of the program other than the main window, as "id x y w h".
dialogs() {
    local w
    for w in $(xdotool search --onlyvisible --class folioscribe 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
        if [ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 60 ] && [ "$WIDTH" -lt 1900 ]; then
            echo "$w $X $Y $WIDTH $HEIGHT"
        fi
    done
}
main_window_shown() {
    local w
    for w in $(xdotool search --onlyvisible --class folioscribe 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
        [ "$WIDTH" -eq 1920 ] && [ "$HEIGHT" -eq 1080 ] && return 0
    done
    return 1
}
# Waits for one dialog and sets DX DY DW DH to its rectangle.
wait_dialog() {
    until_true '[ -n "$(dialogs)" ]' "${1:-30}" || fail "no dialog came up"
    read -r _ DX DY DW DH < <(dialogs | head -1)
}
click() {
    xdotool mousemove "$1" "$2"
    sleep 0.05
    xdotool click 1
}

start_program() {
    "$bin/folioscribe" --home "$home" >>"$out/program.out" 2>&1 &
    program=$!
    pids+=("$program")
}
stop_program() {
    # The close button in the caption band, right end: in the browse view it goes back to the
    # camera view, there the program asks before it ends.
    click 1893 14
    if ! until_true '[ -n "$(dialogs)" ]' 3; then
        click 1893 14
    fi
    wait_dialog 10
    [ "${1:-}" = "" ] || shot "$1"
    click $((DX + DW / 2 - 91)) $((DY + DH - 44))   # OK
    local t=0
    while kill -0 "$program" 2>/dev/null; do
        sleep 0.1
        t=$((t + 1))
        [ "$t" -lt 300 ] || fail "the program did not end after its close button"
    done
    wait "$program" || fail "the program ended with status $?"
}

config="$home/Config.xml"

# ---- first start ----
if [ "$language" != "English" ]; then
    # A Config.xml written by a first start, then the language chosen in it.
    "$bin/folioscribe" --home "$home" --quit-after 500 >>"$out/program.out" 2>&1 ||
        fail "the start that writes Config.xml failed"
    sed -i "s|<LanguageMode>[^<]*</LanguageMode>|<LanguageMode>$language</LanguageMode>|" "$config"
    grep -q "<LanguageMode>$language</LanguageMode>" "$config" || fail "no LanguageMode in Config.xml"
fi
start_program
until_true main_window_shown 60 || fail "the main window did not come up"
sleep 1
shot "first-start"
[ -f "$config" ] || fail "no Config.xml after the first start"
grep -q '<Node ' "$config" && fail "a new library has no books, yet Config.xml holds nodes"

# ---- a second copy while the first runs: it ends at once, the first stays alone ----
second_start=$(date +%s%N)
timeout 30 "$bin/folioscribe" --home "$home" >>"$out/program.out" 2>&1 ||
    fail "the second copy did not end cleanly"
note "second copy ended after $(( ($(date +%s%N) - second_start) / 1000000 )) ms"
[ "$(xdotool search --onlyvisible --class folioscribe | while read -r w; do
        xdotool getwindowgeometry "$w"; done | grep -c 1920x1080)" -eq 1 ] ||
    fail "more than one main window after a second start"

# ---- book pages, then scan: no book yet, so the two wizards ----
click 1698 1025            # "Book pages" (the main-page button) opens the browse view
sleep 1
shot "browse-view-empty"
click 1796 1025            # the scan button of the browse view
wait_dialog
shot "library-folder-wizard"
click $((DX + DW / 2 - 15)) $((DY + DH - 52))   # Confirm
until_true '[ -z "$(dialogs)" ] || [ "$(dialogs | head -1 | cut -d" " -f5)" != "$DH" ]' 10 ||
    fail "the library-folder wizard did not close"
wait_dialog
shot "new-book-wizard"
click $((DX + DW / 2 - 80)) $((DY + DH - 55))   # Create
until_true '[ "$(dialogs | head -1 | cut -d" " -f5)" != "$DH" ]' 20 ||
    fail "the new-book wizard did not close"
sleep 1
shot "book-created"
# Without a camera the scan that opened the wizards ends with a message box; its OK closes it.
if [ -n "$(dialogs)" ]; then
    read -r _ DX DY DW DH < <(dialogs | head -1)
    click $((DX + DW / 2)) $((DY + DH - 44))
    until_true '[ -z "$(dialogs)" ]' 10 || fail "a message box after the wizards did not close"
fi

# The library: one category with one book, its folders on disk, Config.xml naming them.
library=$(sed -n 's|.*<OutputDir>\([^<]*\)</OutputDir>.*|\1|p' "$config" | head -1)
[ -n "$library" ] || fail "Config.xml names no library folder"
until_true "grep -q 'type=\"1\"' '$config'" 10 || fail "Config.xml holds no book after the wizard"
book_count=$(grep -o 'type="1"' "$config" | wc -l)
[ "$book_count" -eq 1 ] || fail "$book_count books in Config.xml, expected one"
source_dirs=$(find "$library" -type d -name Source | wc -l)
[ "$source_dirs" -eq 1 ] || fail "$source_dirs Source folders in the library, expected one"
book_dir=$(dirname "$(find "$library" -type d -name Source)")
for d in Source Processed Source/KVThumbnail Processed/KVThumbnail; do
    [ -d "$book_dir/$d" ] || fail "the book has no folder $d"
done
note "book made at $book_dir"

# ---- captures in the camera view: a page kept as captured, then a spread flattened ----
source_pages() {
    find "$book_dir/Source" -maxdepth 1 -name '*.jpg' ! -name '*_left.jpg' ! -name '*_right.jpg' | wc -l
}
config_pages() { grep -c '<Node name="[^"]*\.jpg"' "$config" || true; }
[ -z "$(dialogs)" ] || fail "a dialog is open before the first capture"
click 963 1026             # the capture tool bar's scan button (pages kept as captured)
until_true '[ "$(source_pages)" -eq 1 ] && [ "$(config_pages)" -eq 1 ]' 60 ||
    fail "the first scan left $(source_pages) pictures and $(config_pages) pages in Config.xml"
sleep 1
shot "page-captured"
click 50 616               # "Double Page": the next capture is flattened into two pages
click 963 1026
until_true '[ "$(config_pages)" -eq 2 ] && [ -z "$(dialogs)" ]' 120 ||
    fail "the second scan left $(config_pages) pages in Config.xml"
spread=$(find "$book_dir/Processed" -maxdepth 1 -name '*_right.jpg' | wc -l)
[ "$spread" -eq 1 ] || fail "the spread was not flattened into two pages ($spread right halves)"
[ -n "$(find "$book_dir/Processed" -maxdepth 1 -name '*_left.jpg')" ] || fail "no left half"
sleep 1
shot "spread-flattened"

# ---- quit and start again: the book is there ----
stop_program "exit-question"
cp "$config" "$out/Config-after-first-run.xml"
start_program
until_true main_window_shown 60 || fail "the main window did not come up again"
sleep 1
click 1698 1025
sleep 1
shot "second-start-browse"
cmp -s "$config" "$out/Config-after-first-run.xml" ||
    grep -q 'type="1"' "$config" || fail "the book is gone from Config.xml after a restart"
[ "$(config_pages)" -eq 2 ] || fail "$(config_pages) pages in Config.xml after a restart, expected two"
stop_program

# ---- the run's leftovers: no stale instance files, no errors in the log ----
leftovers=$(find "$out/run" -name 'folioscribe-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers instance files left in the runtime folder"
if grep -iE 'AddressSanitizer|runtime error|Segmentation|terminate called' "$out/program.out"; then
    fail "the program reported a fault (program.out)"
fi
note "passed ($language), screenshots in $out/shots"
