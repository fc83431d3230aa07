#!/usr/bin/env bash
# A private print server for the real print test: cupsd with its own configuration, spool, state
# and log folders under DIR, listening only on a socket of its own, with one queue NAME on the
# cups-pdf backend writing its PDF files into DIR/out. The system's print server and its
# configuration are left alone: cups-pdf reads its settings from a fixed file under /etc/cups,
# so the server runs in a mount namespace of its own where our settings are bound over that file.
#
# Usage: cups-server.sh DIR NAME
# Prints "ready SOCKET" once the queue takes jobs, then serves until it gets SIGTERM or its
# parent goes away, and stops cupsd. Exits 77 with the reason on stdout when no server can be
# started here (not root, cups or cups-pdf missing, no mount namespaces, no start within three
# minutes).
set -u

dir=${1:?usage: cups-server.sh DIR NAME}
name=${2:?usage: cups-server.sh DIR NAME}
parent=$PPID

skip() {
  echo "skip: $*"
  exit 77
}

[ "$(id -u)" -eq 0 ] || skip "the private print server needs root (cups-pdf runs as root)"
for tool in cupsd lpadmin lpstat unshare setpriv; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh installs cups)"
done
backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -x "$backend" ] && [ -f "$ppd" ] && [ -f /etc/cups/cups-pdf.conf ] ||
  skip "printer-driver-cups-pdf is not installed"
unshare --mount --propagation private -- mount --bind /dev/null /dev/null 2>/dev/null ||
  skip "mount namespaces are not permitted here"

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
etc=$dir/etc
mkdir -p "$etc" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" "$dir/pdf-spool"
# Filters run as the lp user and must reach the spool.
chmod 755 "$dir" "$dir/out"

# A socket path must fit in 108 bytes.
sock=$dir/cups.sock
sockdir=""
if [ ${#sock} -gt 100 ]; then
  sockdir=$(mktemp -d "${TMPDIR:-/tmp}/fs-cups.XXXXXX")
  sock=$sockdir/cups.sock
fi

cat >"$etc/cupsd.conf" <<EOF
Listen $sock
Browsing No
WebInterface No
LogLevel info
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$etc/cups-files.conf" <<EOF
ServerRoot $etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerKeychain $etc/ssl
Printcap $dir/printcap
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
EOF
cat >"$etc/cups-pdf.conf" <<EOF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdf-spool
Log $dir/log
Grp root
EOF

# cupsd in the foreground (so this script owns it), ended with this script.
setpriv --pdeathsig TERM -- unshare --mount --propagation private -- sh -c \
  'mount --bind "$1" /etc/cups/cups-pdf.conf && exec cupsd -f -c "$2" -s "$3"' \
  sh "$etc/cups-pdf.conf" "$etc/cupsd.conf" "$etc/cups-files.conf" \
  </dev/null >>"$dir/log/cupsd.out" 2>&1 &
cupsd_pid=$!

stop() {
  kill "$cupsd_pid" 2>/dev/null
  wait "$cupsd_pid" 2>/dev/null
  [ -n "$sockdir" ] && rm -rf "$sockdir"
}
trap 'stop; exit 0' TERM INT HUP

ready=0
for _ in $(seq 1 360); do
  kill -0 "$cupsd_pid" 2>/dev/null || break
  if lpstat -h "$sock" -r 2>/dev/null | grep -q "is running"; then
    ready=1
    break
  fi
  sleep 0.5
done
if [ $ready -ne 1 ]; then
  why=$(tail -n 3 "$dir/log/error_log" "$dir/log/cupsd.out" 2>/dev/null | tr '\n' ' ')
  stop
  skip "cupsd did not start within three minutes: $why"
fi
if ! lpadmin -h "$sock" -p "$name" -E -v cups-pdf:/ -P "$ppd" >>"$dir/log/cupsd.out" 2>&1; then
  stop
  echo "the queue $name could not be added (see $dir/log)"
  exit 1
fi

echo "ready $sock"
# Serve until told to stop or the parent (the test) is gone.
while kill -0 "$cupsd_pid" 2>/dev/null && kill -0 "$parent" 2>/dev/null; do
  sleep 1 &
  wait $!
done
stop
