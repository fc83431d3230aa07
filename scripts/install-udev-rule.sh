#!/usr/bin/env bash
# Installs the udev rule that lets the members of the "video" group (and the user at the local
# seat) read the cameras' USB key panels, then applies it to panels already plugged in.
# Asks before it changes anything; --yes answers for the user. Needs root, or sudo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rule="$top/udev/70-folioscribe-panels.rules"
target=/etc/udev/rules.d/70-folioscribe-panels.rules

if [ "${1:-}" != "--yes" ]; then
  echo "This installs $target (access to the key panels for the video group)."
  read -r -p "Go on? [y/N] " answer
  case "$answer" in y|Y|yes|Yes) ;; *) echo "Nothing changed."; exit 1 ;; esac
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-udev-rule: installing the rule needs root (or sudo)." >&2
    exit 1
  fi
fi

$SUDO install -m 0644 "$rule" "$target"
if command -v udevadm >/dev/null 2>&1; then
  $SUDO udevadm control --reload-rules
  $SUDO udevadm trigger --subsystem-match=hidraw --action=change
fi
echo "Installed $target."

user=${SUDO_USER:-$(id -un)}
if [ "$user" != "root" ] && ! id -nG "$user" | tr ' ' '\n' | grep -qx video; then
  echo "Note: $user is not in the video group. Add it with"
  echo "    sudo usermod -aG video $user"
  echo "and log in again (the user at the local seat has access meanwhile)."
fi
