#!/usr/bin/env bash
# Installs what is missing, builds, and starts FM Tessary in the browser mode: open the address it
# prints. Ctrl+C stops it. TESSARY_PORT picks the port (default: a free one).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

ensure_packages
ensure_web_modules
build_all

step "Starting FM Tessary: open the address on the 'serving' line below"
exec "$TESSARY_ROOT/build/native/tessary" --serve "127.0.0.1:${TESSARY_PORT:-0}"
