#!/usr/bin/env bash
# The main road for a user, through the real program on a virtual X display, driven only by
# mouse clicks and keys sent to the display (xdotool):
#   first start -> book pages -> scan -> library-folder wizard -> new-book wizard -> a page kept
#   as captured -> a spread flattened into two pages -> quit -> a second copy while the first
#   runs -> start again (the camera now looks at three documents on the glass): the book and its
#   pages are there -> three documents cut out at once -> the pages checked -> a PDF through the
#   export dialog -> a searchable PDF through the OCR export -> a capture, then the program
#   killed -> start again: the library is whole, at most that capture is lost -> a second book
#   from the tree's menu, clicks between the two books with a capture after each -> quit.
# It checks what a user sees and gets (windows, Config.xml, the library's folders, the PDFs and
# their text, the log) and saves a screenshot of every step.
#
# acceptance.sh BIN_DIR OUT_DIR [LANGUAGE]
#   BIN_DIR   the build's bin folder (folioscribe, fs-grab, OCRProcess, resource/)
#   OUT_DIR   where the screenshots and the program's files are left for people to look at
#   LANGUAGE  English (default) or 中文
# With FS_QUICKSTART_DIR set, the README's quick-start pictures are saved there as well.
set -euo pipefail

bin=${1:?usage: acceptance.sh BIN_DIR OUT_DIR [LANGUAGE]}
out=${2:?usage: acceptance.sh BIN_DIR OUT_DIR [LANGUAGE]}
language=${3:-English}
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
quickstart=${FS_QUICKSTART_DIR:-}
began=$(date +%s%N)

rm -rf "$out"
mkdir -p "$out/shots"
out=$(cd "$out" && pwd)
home="$out/program"        # the program folder (--home)
user="$out/user"           # the user's home: Documents/KVOutput is the first library
exports="$out/exports"     # where the PDF export is saved
mkdir -p "$home" "$user/Documents" "$out/run" "$exports"
chmod 700 "$out/run"

step=0
fail() {
    echo "acceptance: FAILED: $*" >&2
    shot "failure" || true
    exit 1
}
elapsed() { echo "$(( ($(date +%s%N) - began) / 1000000000 )).$(( ($(date +%s%N) - began) / 100000000 % 10 ))"; }
note() { echo "acceptance: [$(elapsed) s] $*"; }

# ---- the display ----
# A display of its own, taking connections before the program starts; when the program cannot
# connect to it after all, it gets another (wait_main_window, first_start).
display_tag=acceptance
. "$here/../support/xdisplay.sh"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    stop_display
}
trap cleanup EXIT
new_display() {
    stop_display
    start_display "$out" || { echo "acceptance: FAILED: $display_error" >&2; exit 1; }
    note "display $DISPLAY takes connections"
}
new_display
export HOME="$user" XDG_RUNTIME_DIR="$out/run" FOLIOSCRIBE_CAMERA=simulated QT_QPA_PLATFORM=xcb
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME XDG_DATA_HOME FOLIOSCRIBE_HOME FOLIOSCRIBE_SCENE
# Under the address sanitizer: libxkbcommon's strndup over unterminated names trips the strict
# string checks, and leaks are the unit tests' concern; every other error still stops the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0:detect_leaks=0"

shot() {
    step=$((step + 1))
    note "step $step: $1"
    "$bin/fs-grab" "$out/shots/$(printf '%02d' "$step")-$1.png" 2>/dev/null
}
# A picture for the README's quick start (about 960 pixels wide), when asked for.
quickstart_shot() {
    [ -z "$quickstart" ] || "$bin/fs-grab" --width 960 "$quickstart/$1.png" 2>/dev/null
}

# The time limits below are for an idle machine; each is stretched by this factor, so that a
# loaded one (CI on two cores, the program under the sanitizers) does not fail for slowness.
patience=${FS_ACCEPTANCE_PATIENCE:-3}
# Waits (at most $2 seconds, 30 by default, times the patience) until the command in $1 succeeds.
until_true() {
    local what=$1 limit=$(( ${2:-30} * patience )) t=0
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
# The dialogs that ask something (the wait dialog's small busy window left out).
questions() { dialogs | awk '$4 > 150 && $5 > 150'; }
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
    xdotool click "${3:-1}"
}
# A view just switched to, or a page just filed, gets half a second to paint before its picture
# or the next click into it.
settle() { sleep 0.5; }

start_program() {
    out_mark=$(stat -c %s "$out/program.out" 2>/dev/null || echo 0)
    "$bin/folioscribe" --home "$home" >>"$out/program.out" 2>&1 &
    program=$!
    pids+=("$program")
}
# What the program wrote since its last start.
output_since_start() { tail -c +$((out_mark + 1)) "$out/program.out" 2>/dev/null; }
no_display_since_start() { output_since_start | grep -q 'could not connect to display'; }
# The output of a start that found no display goes to program-no-display.out, so that the last
# checks of program.out look at the runs that counted.
set_start_aside() {
    output_since_start >>"$out/program-no-display.out"
    truncate -s "$out_mark" "$out/program.out"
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
        [ "$t" -lt $((300 * patience)) ] || fail "the program did not end after its close button"
    done
    wait "$program" || fail "the program ended with status $?"
}
# After an export the program offers to open the file: Cancel, so no viewer starts.
answer_open_question() {
    until_true '[ -n "$(questions)" ]' 60 || fail "no question after $1"
    read -r _ DX DY DW DH < <(questions | head -1)
    shot "open-question"
    click $((DX + DW / 2 + 83)) $((DY + DH - 44))
    until_true '[ -z "$(dialogs)" ]' 30 || fail "the question after $1 did not close"
}
# Waits for the main window. A program that ends before it fails the run at once with its
# reason, unless it found no display: then it starts again on another display (twice at most).
wait_main_window() {
    local retries=0 t status
    while :; do
        t=0
        while ! main_window_shown; do
            if ! kill -0 "$program" 2>/dev/null; then
                status=0
                wait "$program" || status=$?
                if no_display_since_start && [ "$retries" -lt 2 ]; then
                    retries=$((retries + 1))
                    note "the program could not connect to $DISPLAY ($1): another display, and the program again"
                    set_start_aside
                    new_display
                    start_program
                    continue 2
                fi
                fail "the program ended with status $status before its main window ($1): $(output_since_start | tail -n 5)"
            fi
            sleep 0.1
            t=$((t + 1))
            [ "$t" -lt $((600 * patience)) ] || fail "the main window did not come up within $((60 * patience)) s ($1)"
        done
        break
    done
    # The camera's first picture is on screen once the view has been painted after it.
    sleep 1
}

config="$home/Config.xml"

# ---- what the library holds ----
# The page rows of Config.xml, one file name a line, in their order.
page_rows() { sed -n 's|.*<Node name="\([^"]*\)" type="3".*|\1|p' "$config" 2>/dev/null; }
config_pages() { page_rows | wc -l; }
source_pages() {
    find "$book_dir/Source" -maxdepth 1 -name '*.jpg' ! -name '*_left.jpg' ! -name '*_right.jpg' | wc -l
}
# Config.xml reads as XML and every page row has its picture and its processed page.
library_whole() {
    xmllint --noout "$config" 2>"$out/xmllint.out" || fail "Config.xml is not whole: $(cat "$out/xmllint.out")"
    local name
    while read -r name; do
        [ -f "$book_dir/Source/$name" ] || fail "the page row $name has no picture in Source"
        [ -f "$book_dir/Processed/${name%.*}_left.${name##*.}" ] ||
            fail "the page row $name has no processed page"
    done < <(page_rows)
}

# ---- first start ----
# A Config.xml written by a first start, then the settings a user would choose in the options:
# the language, the program's log, and stills of 2592 x 1944 (the simulated camera renders a
# still of its largest size for seconds under the sanitizers).
first_start() {
    local retries=0
    while :; do
        out_mark=$(stat -c %s "$out/program.out" 2>/dev/null || echo 0)
        "$bin/folioscribe" --home "$home" --quit-after 500 >>"$out/program.out" 2>&1 && return 0
        no_display_since_start && [ "$retries" -lt 2 ] ||
            fail "the start that writes Config.xml failed: $(output_since_start | tail -n 5)"
        retries=$((retries + 1))
        note "the first start could not connect to $DISPLAY: another display, and the program again"
        set_start_aside
        new_display
    done
}
first_start
sed -i -e "s|<LanguageMode>[^<]*</LanguageMode>|<LanguageMode>$language</LanguageMode>|" \
       -e "s|<Log>[^<]*</Log>|<Log>1</Log>|" \
       -e "s|<ResolutionIndex>[^<]*</ResolutionIndex>|<ResolutionIndex>2</ResolutionIndex>|" "$config"
for setting in "LanguageMode>$language" "Log>1" "ResolutionIndex>2"; do
    grep -q "<$setting</" "$config" || fail "no setting <$setting in Config.xml"
done
start_program
wait_main_window "first start"
shot "first-start"
[ -f "$config" ] || fail "no Config.xml after the first start"
grep -q '<Node ' "$config" && fail "a new library has no books, yet Config.xml holds nodes"

# ---- a second copy while the first runs: it ends at once, the first stays alone ----
second_start=$(date +%s%N)
timeout $((30 * patience)) "$bin/folioscribe" --home "$home" >>"$out/program.out" 2>&1 ||
    fail "the second copy did not end cleanly"
note "second copy ended after $(( ($(date +%s%N) - second_start) / 1000000 )) ms"
[ "$(xdotool search --onlyvisible --class folioscribe | while read -r w; do
        xdotool getwindowgeometry "$w"; done | grep -c 1920x1080)" -eq 1 ] ||
    fail "more than one main window after a second start"

# ---- book pages, then scan: no book yet, so the two wizards ----
click 1698 1025            # "Book pages" (the main-page button) opens the browse view
settle
shot "browse-view-empty"
click 1796 1025            # the scan button of the browse view
wait_dialog
shot "library-folder-wizard"
click $((DX + DW / 2 - 15)) $((DY + DH - 52))   # OK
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
until_true "grep -q 'type=\"2\"' '$config'" 10 || fail "Config.xml holds no book after the wizard"
book_count=$(grep -o 'type="2"' "$config" | wc -l)
[ "$book_count" -eq 1 ] || fail "$book_count books in Config.xml, expected one"
source_dirs=$(find "$library" -type d -name Source | wc -l)
[ "$source_dirs" -eq 1 ] || fail "$source_dirs Source folders in the library, expected one"
book_dir=$(dirname "$(find "$library" -type d -name Source)")
for d in Source Processed Source/KVThumbnail Processed/KVThumbnail; do
    [ -d "$book_dir/$d" ] || fail "the book has no folder $d"
done
note "book made at $book_dir"

# ---- captures in the camera view: a page kept as captured, then a spread flattened ----
[ -z "$(dialogs)" ] || fail "a dialog is open before the first capture"
click 963 1026             # the capture tool bar's scan button (pages kept as captured)
until_true '[ "$(source_pages)" -eq 1 ] && [ "$(config_pages)" -eq 1 ]' 60 ||
    fail "the first scan left $(source_pages) pictures and $(config_pages) pages in Config.xml"
settle
shot "page-captured"
quickstart_shot "camera-view"
click 50 616               # "Double Page": the next capture is flattened into two pages
click 963 1026
until_true '[ "$(config_pages)" -eq 2 ] && [ -z "$(dialogs)" ]' 120 ||
    fail "the second scan left $(config_pages) pages in Config.xml"
spread=$(find "$book_dir/Processed" -maxdepth 1 -name '*_right.jpg' | wc -l)
[ "$spread" -eq 1 ] || fail "the spread was not flattened into two pages ($spread right halves)"
[ -n "$(find "$book_dir/Processed" -maxdepth 1 -name '*_left.jpg')" ] || fail "no left half"
settle
shot "spread-flattened"

# ---- quit and start again: the book is there ----
stop_program "exit-question"
library_whole
page_rows >"$out/pages-after-first-run"
# From here on the camera looks at three documents on dark glass.
export FOLIOSCRIBE_SCENE=documents
start_program
wait_main_window "second start"
click 1698 1025            # "Book pages"
until_true '[ -z "$(dialogs)" ]' 10 || fail "a dialog stands over the browse view"
settle
shot "second-start-browse"
quickstart_shot "browse-view"
[ "$(grep -o 'type="2"' "$config" | wc -l)" -eq 1 ] || fail "the book is gone from Config.xml after a restart"
page_rows | cmp -s - "$out/pages-after-first-run" ||
    fail "the pages or their order changed over a restart"

# ---- three documents at once: cut out and straightened into three pages ----
click 1796 1025            # the scan button of the browse view goes back to the camera view
settle
click 50 713               # "Keep Source"
click 32 789               # "Multi-Deskew, Crop"
settle
shot "documents-on-the-glass"
click 963 1026
until_true '[ "$(config_pages)" -eq 5 ] && [ -z "$(dialogs)" ]' 60 ||
    fail "the scan of three documents left $(config_pages) pages in Config.xml, expected five"
settle
shot "documents-captured"
library_whole

# ---- the pages in the list, checked, exported as a PDF through the export dialog ----
click 1698 1025            # "Book pages"
settle
shot "five-pages-in-the-list"
click 1646 975             # check all
settle
shot "pages-checked"
click 1904 57              # export
wait_dialog
read -r export_dialog _ < <(dialogs | head -1)
click $((DX + 240)) $((DY + 110))   # "PDF"
settle
shot "export-dialog"
quickstart_shot "export-dialog"
click $((DX + 180)) $((DY + 341))   # OK
# The file chooser: a name typed into it, and Return.
until_true '[ -n "$(dialogs)" ] && [ "$(dialogs | head -1 | cut -d" " -f1)" != "$export_dialog" ]' 20 ||
    fail "the export dialog asked for no file name"
read -r _ DX DY DW DH < <(dialogs | head -1)
xdotool mousemove $((DX + DW / 2)) $((DY + DH / 2))
settle
shot "export-save-as"
xdotool key ctrl+a
xdotool type --delay 2 "$exports/book.pdf"
xdotool key Return
until_true "[ -s '$exports/book.pdf' ] && pdfinfo '$exports/book.pdf' >/dev/null 2>&1" 60 ||
    fail "the export wrote no PDF"
answer_open_question "the PDF export"
shot "pdf-exported"
# One PDF page for each processed page of the checked rows (both halves of a spread), in the
# book's order; all as wide as the average page, each as high as its picture's proportions say.
expected_sizes() {
    local name base ext half
    while read -r name; do
        base=${name%.*} ext=${name##*.}
        for half in left right; do
            [ -f "$book_dir/Processed/${base}_$half.$ext" ] || continue
            file -b "$book_dir/Processed/${base}_$half.$ext" |
                sed -n 's/.*, \([0-9]*\)x\([0-9]*\), components.*/\1 \2/p'
        done
    done < <(page_rows)
}
expected_sizes >"$out/pdf-expected-pixels"
pdf_pages=$(pdfinfo "$exports/book.pdf" | sed -n 's/^Pages: *//p')
[ "$pdf_pages" -eq "$(wc -l <"$out/pdf-expected-pixels")" ] ||
    fail "the PDF has $pdf_pages pages for $(wc -l <"$out/pdf-expected-pixels") processed pages"
pdfinfo -f 1 -l "$pdf_pages" "$exports/book.pdf" |
    sed -n 's/^Page *[0-9]* size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' >"$out/pdf-page-sizes"
paste -d' ' "$out/pdf-page-sizes" "$out/pdf-expected-pixels" | awk '
    NR == 1 { w = $1 }
    { if ($1 < 72 || $1 - w > 0.01 || w - $1 > 0.01) bad = bad " page " NR " is " $1 " pt wide"
      r = ($2 / $1) / ($4 / $3)
      if (r < 0.99 || r > 1.01) bad = bad " page " NR " is " $1 " x " $2 " pt for " $3 " x " $4 " pixels" }
    END { if (bad != "") { print bad; exit 1 } }' >"$out/pdf-size-faults" ||
    fail "PDF page sizes:$(cat "$out/pdf-size-faults")"
note "the PDF has $pdf_pages pages of the right proportions"

# ---- the searchable PDF through the OCR export ----
click 1780 190 3           # the first row's menu
until_true '[ -n "$(dialogs)" ]' 10 || fail "the page list's menu did not open"
read -r menu _ < <(dialogs | head -1)
settle
shot "page-list-menu"
xdotool key Down Down Down Down Return   # "OCR"
until_true '[ -n "$(questions)" ] && [ "$(questions | head -1 | cut -d" " -f1)" != "$menu" ]' 30 ||
    fail "the OCR export dialog did not open"
read -r _ DX DY DW DH < <(questions | head -1)
click $((DX + 40)) $((DY + 131))    # "English": the pages are printed in English
settle
shot "ocr-export-dialog"
ocr_pdfs() { find "$user" -name '*.pdf' -size +1k ! -path '*/.*'; }
ocr_before=$(ocr_pdfs | wc -l)
click $((DX + 270)) $((DY + 388))   # Start
until_true '[ "$(ocr_pdfs | wc -l)" -gt "$ocr_before" ]' 120 ||
    fail "the OCR export wrote no searchable PDF"
ocr_pdf=$(ocr_pdfs | head -1)
answer_open_question "the OCR export"
shot "ocr-exported"
ocr_pages=$(pdfinfo "$ocr_pdf" | sed -n 's/^Pages: *//p')
[ "$ocr_pages" -eq "$pdf_pages" ] || fail "the searchable PDF has $ocr_pages pages, the PDF $pdf_pages"
pdftotext "$ocr_pdf" "$out/ocr.txt"
# The words printed on the pages (the simulated camera's scenes are rendered from fixed seeds)
# are found in the searchable PDF's text.
words() { tr 'A-Z' 'a-z' <"$1" | tr -cs 'a-z0-9' '\n' | sed '/^$/d'; }
found=$(words "$out/ocr.txt" | sort -u | comm -12 - <(words "$here/rendered-words.txt" | sort -u) | wc -l)
wanted=$(words "$here/rendered-words.txt" | sort -u | wc -l)
note "the searchable PDF holds $found of the $wanted rendered words"
[ $((found * 10)) -ge $((wanted * 9)) ] || fail "the OCR text holds only $found of $wanted rendered words"

# ---- killed right after a capture: at most that capture is lost ----
click 1796 1025            # back to the camera view
settle
rows_before=$(config_pages)
page_rows >"$out/pages-before-kill"
sources_before=$(source_pages)
click 963 1026
until_true "[ \$(source_pages) -gt $sources_before ]" 60 || fail "the capture before the kill left no picture"
kill -KILL "$program"
wait "$program" 2>/dev/null || true
note "killed after a capture with $(config_pages) page rows in Config.xml, $rows_before before it"
library_whole
rows_after=$(config_pages)
[ "$rows_after" -ge "$rows_before" ] && [ "$rows_after" -le $((rows_before + 3)) ] ||
    fail "$rows_after page rows after the kill, $rows_before before it"
page_rows | head -n "$rows_before" | cmp -s - "$out/pages-before-kill" ||
    fail "the pages before the kill changed"
start_program
wait_main_window "start after the kill"
click 1698 1025            # "Book pages"
settle
shot "start-after-kill"
library_whole
page_rows | head -n "$rows_before" | cmp -s - "$out/pages-before-kill" ||
    fail "pages lost on the start after the kill"

# ---- a second book: a click on a book in the tree shows that book, and captures go into it ----
# The tree's rows are 28 pixels high from its top (y 45): the root, the category, the first book,
# then the new book; the labels start further right at each level.
tree_row_y() { echo $((45 + 14 + 28 * $1)); }
category_x=62 book_x=84
books() { grep -o 'type="2"' "$config" | wc -l; }
# The creation key of the book in the tree's row 2 or 3 (the order of Config.xml), and the pages
# of the book with a key.
book_key() { sed -n 's|.*<Node name="[^"]*" type="2" createTime="\([^"]*\)".*|\1|p' "$config" | sed -n "$1p"; }
pages_of() { xmllint --xpath "count(//Node[@createTime='$1']/Node[@type='3'])" "$config"; }
last_selected() { sed -n 's|.*<lastSelNode>\([^<]*\)</lastSelNode>.*|\1|p' "$config"; }
click "$category_x" "$(tree_row_y 1)" 3   # the category's menu
until_true '[ -n "$(dialogs)" ]' 10 || fail "the tree's menu did not open"
settle
shot "tree-menu"
xdotool key Down Return   # "New child node": a book beside the first
until_true '[ "$(books)" -eq 2 ]' 10 || fail "no second book in Config.xml"
settle
xdotool key Escape        # the new book keeps the name it was given
first_key=$(book_key 1) second_key=$(book_key 2)
[ -n "$first_key" ] && [ -n "$second_key" ] && [ "$first_key" != "$second_key" ] ||
    fail "the two books have no keys of their own"
first_pages=$(pages_of "$first_key")
# Clicks from one book to the other, then a capture: it is filed in the book clicked last, and
# that book is the one the window shows (the one remembered as selected).
for row in 2 3 2; do
    key=$(book_key $((row - 1))) other_key=$(book_key $((4 - row)))
    click "$category_x" "$(tree_row_y 1)"
    settle
    click "$book_x" "$(tree_row_y "$row")"
    settle
    shot "tree-click-row-$row"
    before=$(pages_of "$key") other=$(pages_of "$other_key")
    click 1796 1025        # the browse view's scan button: the camera view
    settle
    click 963 1026         # capture
    until_true "[ \$(pages_of '$key') -gt $before ] && [ -z \"\$(dialogs)\" ]" 60 ||
        fail "the capture after a click on tree row $row was not filed in that book"
    [ "$(pages_of "$other_key")" = "$other" ] ||
        fail "the capture after a click on tree row $row also changed the other book"
    [ "$(last_selected)" = "$key" ] ||
        fail "tree row $row was clicked, yet the window took the node $(last_selected) for it"
    click 1698 1025        # "Book pages"
    settle
done
shot "two-books"
[ "$(pages_of "$first_key")" -gt "$first_pages" ] || fail "the first book got no capture"
stop_program "exit-question-after-kill"

# ---- the run's leftovers: no stale instance files, no errors in the log ----
leftovers=$(find "$out/run" -name 'folioscribe-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers instance files left in the runtime folder"
if grep -iE 'AddressSanitizer|runtime error|Segmentation|terminate called|Aborted' "$out/program.out"; then
    fail "the program reported a fault (program.out)"
fi
# The camera and imaging log is written on every start; the program's own log (on since the
# first start) holds only what went wrong, so it is best absent.
[ -s "$home/log/zq.log" ] || fail "no log/zq.log in the program folder"
if grep -iE 'error|fail|exception|cannot|could not' "$home/log/zq.log" "$home/tavro.log" 2>/dev/null; then
    fail "the program's logs report errors"
fi
note "passed ($language) in $(elapsed) s, screenshots in $out/shots"
