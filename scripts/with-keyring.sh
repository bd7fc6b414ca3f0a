#!/usr/bin/env bash
# Runs a command against a throwaway desktop keyring: a private session bus with a Secret Service of
# its own (gnome-keyring), its files in a temporary folder that HOME and XDG_DATA_HOME point at, so no
# keyring of the machine is ever touched. No display, no prompt; works as root. The bus, the daemon and
# the folder go when the command ends.
#   scripts/with-keyring.sh COMMAND [ARGUMENT...]
set -euo pipefail

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

missing=()
for tool in dbus-run-session gnome-keyring-daemon gdbus; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ "${#missing[@]}" -ne 0 ]; then
    echo "with-keyring: missing ${missing[*]}; install dbus-daemon, gnome-keyring and libglib2.0-bin" \
         "(source scripts/common.sh && ensure_packages)" >&2
    exit 127
fi

folder="$(mktemp -d "${TMPDIR:-/tmp}/tessary-keyring.XXXXXX")"
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/data"
export HOME="$folder" XDG_DATA_HOME="$folder/data"
mkdir -m 700 "$folder/run"
export XDG_RUNTIME_DIR="$folder/run"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

status=0
dbus-run-session -- bash -c 'printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null && gdbus wait --session --timeout 10 org.freedesktop.secrets && exec "$@"' _ "$@" || status=$?
exit "$status"
