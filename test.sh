#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native tests (ctest) with AddressSanitizer
# and UndefinedBehaviorSanitizer and a short fuzz run of each parser, the page's tests (vitest), the
# end-to-end tests in Chromium on the same sanitised program, the style checks, the check of every
# language's tables and the check that the page's imports keep to its layers. Exits non-zero when any
# fails. run.sh builds the optimised program (build/).
set -uo pipefail
source "$(dirname "$0")/scripts/common.sh"

# CI logs are read as plain text.
if [ "${CI:-}" = "true" ]; then export NO_COLOR=1 FORCE_COLOR=0; fi

ensure_packages || exit 1
ensure_web_modules || exit 1
build_sanitized || exit 1

failed=()
run() {
    local name="$1"
    shift
    step "$name"
    "$@" || failed+=("$name")
}

cd "$TESSARY_ROOT"
run "Native tests with the sanitizers, and fuzz runs (ctest)" \
    ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"
run "Page tests (vitest)" bash -c 'cd web && npm run --silent test'
run "End-to-end tests (Chromium)" env TESSARY_PROGRAM="$TESSARY_ROOT/build/sanitize/native/tessary" \
    TESSARY_SYNTHETIC_GAME="$TESSARY_ROOT/build/sanitize/native/synthetic_game" \
    bash -c 'cd web && npm run --silent e2e'
# Pictures the end-to-end tests keep for a person to look at (never compared).
for picture in web/test-results/*.png; do
    [ -f "$picture" ] && echo "Screenshot kept: $picture"
done
run "Style (clang-format)" bash -c \
    "git ls-files -co --exclude-standard -- 'native/*.cpp' 'native/*.hpp' | xargs -r clang-format --dry-run --Werror"
run "Style (prettier)" bash -c 'cd web && npm run --silent format:check'
run "Language tables" bash -c 'cd web && npm run --silent check:locales'
run "The page's import layers (dependency-cruiser)" bash -c 'cd web && npm run --silent check:deps'

echo
if [ "${#failed[@]}" -ne 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}"
    exit 1
fi
echo "All test suites passed."
