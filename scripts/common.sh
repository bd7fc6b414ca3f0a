# Shared by run.sh and test.sh: installs what the project needs (only what is missing) and builds it.
# Sourced, not run.

TESSARY_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the program and the tests use; the Noto faces draw the emoji and the Chinese,
# Japanese and Korean text that the page's own fonts lack, in the window and in Chromium alike.
TESSARY_PACKAGES=(
    g++ cmake ninja-build pkg-config clang-format ccache
    libsqlite3-dev libzstd-dev libbrotli-dev libssl-dev libzydis-dev nlohmann-json3-dev
    libspdlog-dev libfmt-dev libcurl4-openssl-dev libcpp-httplib-dev libwebkit2gtk-4.1-dev
    libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
    chromium xvfb xauth sqlite3 minisign openssl
    fonts-noto-color-emoji fonts-noto-cjk
    libsecret-1-dev gnome-keyring libsecret-tools dbus-daemon libglib2.0-bin
)
TESSARY_MIN_NODE_MAJOR=20
TESSARY_MIN_NODE_MINOR=19

step() { printf '\n==> %s\n' "$*"; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=() installed
    # One query for every package: the names of those installed.
    installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${TESSARY_PACKAGES[@]}" 2>/dev/null |
        awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }')"
    for package in "${TESSARY_PACKAGES[@]}"; do
        grep -qxF "$package" <<<"$installed" || missing+=("$package")
    done
    if ! node_is_recent; then missing+=(nodejs npm); fi
    if [ "${#missing[@]}" -eq 0 ]; then return 0; fi
    step "Installing Debian packages: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
    if ! node_is_recent; then
        echo "Node.js ${TESSARY_MIN_NODE_MAJOR}.${TESSARY_MIN_NODE_MINOR} or newer is needed; found: $(node --version 2>/dev/null || echo none)" >&2
        return 1
    fi
}

node_is_recent() {
    command -v node >/dev/null 2>&1 || return 1
    local version major minor
    version="$(node --version)"
    version="${version#v}"
    major="${version%%.*}"
    minor="${version#*.}"
    minor="${minor%%.*}"
    [ "$major" -gt "$TESSARY_MIN_NODE_MAJOR" ] ||
        { [ "$major" -eq "$TESSARY_MIN_NODE_MAJOR" ] && [ "$minor" -ge "$TESSARY_MIN_NODE_MINOR" ]; }
}

# npm ci again only when the lock file changed since the last install.
ensure_web_modules() {
    local stamp="$TESSARY_ROOT/web/node_modules/.tessary-lock"
    local lock_hash
    lock_hash="$(sha256sum "$TESSARY_ROOT/web/package-lock.json" | cut -d' ' -f1)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$lock_hash" ]; then return 0; fi
    step "Installing the page's packages (npm ci)"
    (cd "$TESSARY_ROOT/web" && npm ci --no-audit --no-fund) || return 1
    echo "$lock_hash" >"$stamp"
}

# The compiler cache, when installed: a second build of unchanged sources (another clone in any folder, a
# clean build folder, the next CI run on the same machine) takes them from the cache. Paths below the
# repository's root are hashed relative to it and the build folder is left out of the hash, so a clone
# elsewhere hits the same entries; the precompiled headers need the cache to overlook their time stamps.
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$TESSARY_ROOT}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
fi
cmake_cache_options() {
    if command -v ccache >/dev/null 2>&1; then
        echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    fi
}

# Configures a build folder unless it is configured already with the same compiler cache setting.
configure_build() {
    local folder="$1"
    shift
    local options
    options="$(cmake_cache_options)"
    if [ -f "$folder/build.ninja" ] && { [ -z "$options" ] || grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:.*=ccache' "$folder/CMakeCache.txt"; }; then
        return 0
    fi
    # shellcheck disable=SC2086 # the options are separate words
    cmake -S "$TESSARY_ROOT" -B "$folder" -G Ninja $options "$@"
}

# What the page's build reads: its sources and tests (type-checked by the build), texts, public files and
# build settings, as one hash of their content.
page_inputs_hash() {
    (
        cd "$TESSARY_ROOT/web" &&
            find src e2e locales public index.html package.json package-lock.json tsconfig.json \
                tsconfig.node.json vite.config.ts vitest.e2e.config.ts -type f -print0 |
            LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1
    )
}

# Builds web/dist again only when what the build reads changed since the last build (a stamp of its
# content, not of times): an unchanged page keeps its files, so the program embedding them is not relinked
# either. The bundler's report goes to build/page-build.log, shown only when the build fails.
build_page() {
    local stamp="$TESSARY_ROOT/web/node_modules/.tessary-page" log="$TESSARY_ROOT/build/page-build.log" hash
    hash="$(page_inputs_hash)" || return 1
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ] && [ -f "$TESSARY_ROOT/web/dist/index.html" ]; then
        step "The page (web/dist) is up to date"
        return 0
    fi
    step "Building the page (web/dist)"
    mkdir -p "$(dirname "$log")"
    rm -f "$stamp"
    if ! (cd "$TESSARY_ROOT/web" && npm run --silent build) >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "The page's build failed; its whole output is in $log" >&2
        return 1
    fi
    echo "$hash" >"$stamp"
}

# The optimised program (build/): what run.sh starts and the benchmarks time.
# Its configure and compile output goes to build/native-build.log; the terminal gets a line per tenth of
# the steps, and the log's end when the build fails.
build_all() {
    build_page || return 1
    step "Building the program (build/)"
    local log="$TESSARY_ROOT/build/native-build.log"
    mkdir -p "$TESSARY_ROOT/build"
    {
        configure_build "$TESSARY_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
            cmake --build "$TESSARY_ROOT/build"
    } 2>&1 | tee "$log" | awk '
        /^\[[0-9]+\/[0-9]+\] / {
            split(substr($1, 2), n, "/")
            tenth = int(n[1] * 10 / n[2])
            if (tenth > shown) { shown = tenth; printf "%d of %d steps\n", n[1], n[2]; fflush() }
        }
        /^ninja: no work to do/ { print "Nothing to build"; fflush() }'
    if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        tail -n 40 "$log" >&2
        echo "The program's build failed; its whole output is in $log" >&2
        return 1
    fi
}

# What test.sh runs (build/sanitize/): the program, its native tests and the fuzz runner with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the synthetic game without them. The end-to-end
# tests run this program too, so the tests compile the native code once.
build_sanitized() {
    build_page || return 1
    step "Building the program and its native tests with the sanitizers (build/sanitize/)"
    configure_build "$TESSARY_ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON || return 1
    cmake --build "$TESSARY_ROOT/build/sanitize" || return 1
}
