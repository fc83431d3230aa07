# A private virtual X display for the scripts that drive the real program (sourced, bash).
#
# start_display DIR [WxH]
#   Starts Xvfb on a display number that no other server holds and waits (bounded) until it takes
#   a connection; then exports DISPLAY and sets display_pid. A start that fails is told on stderr
#   and another number is tried. Returns 1 with the reason in display_error when no display can
#   be had. The server's output goes to DIR/xvfb-N.log.
# stop_display
#   Ends the display of the last start_display.
#
# Why not `Xvfb -displayfd`: a server choosing its own number writes no lock file and takes the
# first number whose sockets it can bind, so two servers starting at once can both settle on
# one number. Here the number is taken through the server's own lock file (/tmp/.XN-lock, made
# atomically; a second server on that number exits), and the starts of these scripts follow one
# another under a lock of their own. -noreset: by default the server resets when its last client
# goes, and a client connecting during that reset is refused (a program started right after
# another ended, or after one was killed, found no display).

display_tag=${display_tag:-display}
display_pid=""
display_error=""
# How long one server gets to take its first connection, in tenths of a second.
display_patience=${FS_DISPLAY_PATIENCE:-300}

# Whether the server $2 holds display $1 and answers on it.
display_answers() {
    local n=$1 pid=$2 t=0
    while [ "$t" -lt "$display_patience" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        if [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")" = "$pid" ] &&
            timeout 20 xdpyinfo -display ":$n" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
        t=$((t + 1))
    done
    return 1
}

# Whether display $1 is held: its lock file names a live process, or it has a socket without a
# lock file. (A server killed outright leaves its lock file; the next server on the number
# removes it.)
display_held() {
    local holder
    if [ -e "/tmp/.X$1-lock" ]; then
        holder=$(tr -dc 0-9 2>/dev/null <"/tmp/.X$1-lock")
        [ -z "$holder" ] || [ -d "/proc/$holder" ]
    else
        [ -e "/tmp/.X11-unix/X$1" ]
    fi
}

start_display() {
    local dir=$1 size=${2:-1920x1080} n=${FS_DISPLAY_BASE:-100} attempt pid lockfd
    display_error=""
    exec {lockfd}>>/tmp/.folioscribe-displays.lock
    if ! flock -w 300 "$lockfd"; then
        exec {lockfd}>&-
        display_error="no turn to start a display within 300 s (/tmp/.folioscribe-displays.lock)"
        return 1
    fi
    for attempt in 1 2 3 4 5; do
        while display_held "$n"; do n=$((n + 1)); done
        # (The server must not hold the lock of the starts.)
        Xvfb ":$n" -noreset -nolisten tcp -screen 0 "${size}x24" >"$dir/xvfb-$n.log" 2>&1 {lockfd}>&- &
        pid=$!
        if display_answers "$n" "$pid"; then
            exec {lockfd}>&-
            export DISPLAY=":$n"
            display_pid=$pid
            return 0
        fi
        if kill -0 "$pid" 2>/dev/null; then
            display_error="display :$n took no connection within $((display_patience / 10)) s"
        else
            display_error="the server for :$n ended: $(tail -n 3 "$dir/xvfb-$n.log" | tr '\n' ' ')"
        fi
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        # A server killed that way leaves its lock file behind.
        [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")" != "$pid" ] || rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
        echo "$display_tag: $display_error (start $attempt); starting another display" >&2
        n=$((n + 1))
    done
    exec {lockfd}>&-
    display_error="no virtual display could be started ($display_error)"
    return 1
}

stop_display() {
    [ -n "$display_pid" ] || return 0
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
    display_pid=""
}
