#!/usr/bin/env bash
# Installs what is missing, builds, and starts FM Tessary: in its window when a display is available,
# else in the browser mode (open the address it prints). Ctrl+C stops it. TESSARY_PORT picks the
# browser mode's port (default: a free one).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

ensure_packages
ensure_web_modules
build_all

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    step "Starting FM Tessary in its window"
    exec "$TESSARY_ROOT/build/native/tessary"
fi
step "Starting FM Tessary: open the address on the 'serving' line below"
exec "$TESSARY_ROOT/build/native/tessary" --serve "127.0.0.1:${TESSARY_PORT:-0}"
