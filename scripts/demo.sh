# The demo start of run.sh: the synthetic game runs as fm.exe from a temporary install, and the application
# reads it with its data in a folder of its own, so a demo never meets a real career. Sourced, not run.

TESSARY_DEMO_PLAYERS="${TESSARY_DEMO_PLAYERS:-20000}"
TESSARY_DEMO_READY_SECONDS=120

# run_demo [fm26|fm27]: the edition of the game (FM26 unless told).
run_demo() {
    local edition="${1:-fm26}"
    # Globals, not locals: the exit trap that cleans up runs after this function has returned.
    DEMO_ROOT="$(mktemp -d -t tessary-demo-XXXXXX)"
    DEMO_GAME_PID=""
    DEMO_APP_PID=""
    local root="$DEMO_ROOT" status=0
    mkdir -p "$root/data" "$root/cache" "$root/game"

    # The game ends when its standard input closes. The demo holds that input open through its own pipe, so
    # a demo started in the background (whose own input is closed or a terminal it does not own) keeps its
    # game; the pipe closes with the demo.
    mkfifo "$root/game-input"
    exec 3<>"$root/game-input"

    stop_demo() {
        trap - EXIT INT TERM HUP
        if [ -n "$DEMO_APP_PID" ] && kill -0 "$DEMO_APP_PID" 2>/dev/null; then
            kill -TERM "$DEMO_APP_PID" 2>/dev/null || true
            wait "$DEMO_APP_PID" 2>/dev/null || true
        fi
        # Closing the pipe ends the game; the signal covers a game that no longer reads it.
        exec 3>&- || true
        if [ -n "$DEMO_GAME_PID" ] && kill -0 "$DEMO_GAME_PID" 2>/dev/null; then
            kill -TERM "$DEMO_GAME_PID" 2>/dev/null || true
            wait "$DEMO_GAME_PID" 2>/dev/null || true
        fi
        rm -rf "$DEMO_ROOT"
    }
    trap stop_demo EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP

    # The install folder is named as the edition's game installs itself: "Football Manager 26" or "... 27".
    local install="$root/game/Football Manager ${edition#fm}"
    step "Starting the synthetic game (${edition^^}, ${TESSARY_DEMO_PLAYERS} players) in $root/game"
    "$TESSARY_ROOT/build/native/synthetic_game" --install-dir "$install" --edition "$edition" \
        --players "$TESSARY_DEMO_PLAYERS" <&3 3>&- >"$root/game.out" 2>"$root/game.err" &
    DEMO_GAME_PID=$!
    local waited=0
    until grep -q '^ready ' "$root/game.out" 2>/dev/null; do
        if ! kill -0 "$DEMO_GAME_PID" 2>/dev/null; then
            echo "The synthetic game ended before it was ready:" >&2
            cat "$root/game.err" >&2
            return 1
        fi
        if [ "$waited" -ge $((TESSARY_DEMO_READY_SECONDS * 10)) ]; then
            echo "The synthetic game was not ready within ${TESSARY_DEMO_READY_SECONDS} seconds." >&2
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "Game running as fm.exe ($(head -n 1 "$root/game.out"))"

    local app_env=(env XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache")
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        step "Starting FM Tessary in its window on the synthetic game"
        "${app_env[@]}" "$TESSARY_ROOT/build/native/tessary" <&- 3>&- &
    else
        step "Starting FM Tessary on the synthetic game: open the address on the 'serving' line below"
        "${app_env[@]}" "$TESSARY_ROOT/build/native/tessary" --serve "127.0.0.1:${TESSARY_PORT:-0}" <&- 3>&- &
    fi
    DEMO_APP_PID=$!
    wait "$DEMO_APP_PID" || status=$?
    DEMO_APP_PID=""
    return "$status"
}
