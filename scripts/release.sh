#!/usr/bin/env bash
# Makes and signs an update package of the built program, and writes the update service's answer for it.
#
#   scripts/release.sh VERSION PACKAGE_BASE_URL [NOTES_FILE]
#
# VERSION must be the version compiled into the program (native/src/app/identity.hpp). The package is the
# program file compressed with zstd; it is signed with the update-signing secret key (minisign), and the
# signature is checked against the public key in scripts/update-signing-key.pub, the one the program has
# compiled in. Everything lands in release/VERSION/:
#   tessary-VERSION-linux-ARCH.zst           the package, to be served at PACKAGE_BASE_URL/<that name>
#   tessary-VERSION-linux-ARCH.zst.minisig   its signature file
#   manifest.json                            the update service's answer (HTTP 200) to older versions
#
# Settings (environment):
#   TESSARY_SIGNING_KEY   the minisign secret key file (default ~/.minisign/tessary-update.key)
#   TESSARY_PROGRAM       the program to package (default build/native/tessary)
#   TESSARY_REQUIRED      "true" marks the update as required
#   TESSARY_MIN_SUPPORTED the oldest version still allowed to run (a version text)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    sed -n '2,4p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
VERSION="$1"
BASE_URL="${2%/}"
NOTES_FILE="${3:-}"
KEY="${TESSARY_SIGNING_KEY:-$HOME/.minisign/tessary-update.key}"
PROGRAM="${TESSARY_PROGRAM:-$ROOT/build/native/tessary}"
PUBLIC_KEY="$ROOT/scripts/update-signing-key.pub"
ARCH="$(uname -m)"

fail() {
    echo "release: $*" >&2
    exit 1
}

for tool in minisign zstd jq; do
    command -v "$tool" >/dev/null || fail "$tool is needed (apt-get install $tool)"
done
[[ "$VERSION" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?$ ]] || fail "$VERSION is not a version"
[[ "$BASE_URL" == https://* ]] || fail "the package address must be https: $BASE_URL"
grep -q "VERSION = \"$VERSION\"" "$ROOT/native/src/app/identity.hpp" ||
    fail "the program's compiled-in version is not $VERSION (native/src/app/identity.hpp)"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM: build it first (cmake --build build)"
[ -f "$KEY" ] || fail "no secret key at $KEY (set TESSARY_SIGNING_KEY)"
[ -z "$NOTES_FILE" ] || [ -f "$NOTES_FILE" ] || fail "no notes file $NOTES_FILE"

OUT="$ROOT/release/$VERSION"
NAME="tessary-$VERSION-linux-$ARCH.zst"
mkdir -p "$OUT"
zstd -q -19 -f "$PROGRAM" -o "$OUT/$NAME"
minisign -S -s "$KEY" -m "$OUT/$NAME" -x "$OUT/$NAME.minisig" \
    -t "FM Tessary $VERSION linux $ARCH"
minisign -V -q -p "$PUBLIC_KEY" -m "$OUT/$NAME" -x "$OUT/$NAME.minisig" ||
    fail "the signature does not verify against $PUBLIC_KEY: wrong secret key?"

notes=""
[ -z "$NOTES_FILE" ] || notes="$(cat "$NOTES_FILE")"
jq -n --arg version "$VERSION" --arg notes "$notes" \
    --arg pub_date "$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
    --arg url "$BASE_URL/$NAME" \
    --arg signature "$(base64 -w0 "$OUT/$NAME.minisig")" \
    --arg required "${TESSARY_REQUIRED:-false}" \
    --arg min_supported "${TESSARY_MIN_SUPPORTED:-}" \
    '{version: $version, notes: $notes, pub_date: $pub_date, url: $url, signature: $signature,
      required: ($required == "true")}
     + (if $min_supported == "" then {} else {min_supported: $min_supported} end)' \
    >"$OUT/manifest.json"
echo "release: $OUT/$NAME and $OUT/manifest.json"
