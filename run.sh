#!/usr/bin/env bash
# Installs what is missing, builds, and starts FM Tessary: in its window when a display is available,
# else in the browser mode (open the address it prints). Ctrl+C stops it. TESSARY_PORT picks the
# browser mode's port (default: a free one).
#
# ./run.sh --demo starts the synthetic game first (a plausible world of about 20,000 players, running as
# fm.exe from a temporary install) and the application on it, with its data in a temporary folder of its
# own; the game stops when the application ends.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

demo=false
case "${1:-}" in
    "") ;;
    --demo) demo=true ;;
    *)
        echo "usage: $0 [--demo]" >&2
        exit 2
        ;;
esac

ensure_packages
ensure_web_modules
build_all

if [ "$demo" = true ]; then
    source "$TESSARY_ROOT/scripts/demo.sh"
    run_demo
    exit $?
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    step "Starting FM Tessary in its window"
    exec "$TESSARY_ROOT/build/native/tessary"
fi
step "Starting FM Tessary: open the address on the 'serving' line below"
exec "$TESSARY_ROOT/build/native/tessary" --serve "127.0.0.1:${TESSARY_PORT:-0}"
