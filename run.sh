#!/usr/bin/env bash
# Installs what is missing, builds, and starts FM Tessary: in its window when a display is available,
# else in the browser mode (open the address it prints). Ctrl+C stops it. TESSARY_PORT picks the
# browser mode's port (default: a free one).
#
# ./run.sh --demo starts the synthetic game first (a plausible world of about 20,000 players, running as
# fm.exe from a temporary install) and the application on it, with its data in a temporary folder of its
# own; the game stops when the application ends. --edition fm27 makes the demo's game Football Manager 27
# (the default is fm26).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

usage() {
    echo "usage: $0 [--demo [--edition fm26|fm27]]" >&2
    exit 2
}

demo=false
edition=fm26
while [ "$#" -gt 0 ]; do
    case "$1" in
        --demo) demo=true ;;
        --edition)
            [ "$#" -ge 2 ] || usage
            case "$2" in fm26 | fm27) edition="$2" ;; *) usage ;; esac
            shift
            ;;
        *) usage ;;
    esac
    shift
done
if [ "$demo" = false ] && [ "$edition" != fm26 ]; then usage; fi

ensure_packages
ensure_web_modules
build_all

if [ "$demo" = true ]; then
    source "$TESSARY_ROOT/scripts/demo.sh"
    run_demo "$edition"
    exit $?
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    step "Starting FM Tessary in its window"
    exec "$TESSARY_ROOT/build/native/tessary"
fi
step "Starting FM Tessary: open the address on the 'serving' line below"
exec "$TESSARY_ROOT/build/native/tessary" --serve "127.0.0.1:${TESSARY_PORT:-0}"
