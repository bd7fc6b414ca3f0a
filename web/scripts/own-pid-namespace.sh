#!/usr/bin/env bash
# Runs the command where it sees only its own processes: a pid namespace of its own with its own /proc, so
# the program under test finds only the synthetic games its tests start, whatever else runs on the machine
# (another test run, a demo). The namespace's first process is a shell that reaps the orphans left to it
# (a zombie game would still be listed under its name) and passes SIGTERM and SIGINT on to the command; the
# namespace, and all that still runs in it, ends with the command. Where the system refuses a namespace,
# the command runs as it is, beside every process of the machine.
set -u

options=()
for namespace in "--pid" "--user --map-current-user --pid"; do
    # shellcheck disable=SC2206 # the options are separate words
    candidate=($namespace --fork --mount-proc --kill-child)
    if unshare "${candidate[@]}" true 2>/dev/null; then
        options=("${candidate[@]}")
        break
    fi
done
if [ "${#options[@]}" -eq 0 ]; then
    echo "own-pid-namespace: no pid namespace here; the command runs beside every process of the machine" >&2
    exec "$@"
fi

# Waits for the process, also through the signals that interrupt the wait; gives its exit status.
# shellcheck disable=SC2016 # expanded by the shell that runs it
wait_for='wait_for() {
    while true; do
        wait "$1"
        status=$?
        kill -0 "$1" 2>/dev/null || return "$status"
    done
}'
# shellcheck disable=SC2016 # expanded by the namespace's first process
init="$wait_for"'
set -m
exec 3>&2 2>/dev/null
"$@" 2>&3 3>&- &
child=$!
trap "kill -TERM $child 2>/dev/null" TERM
trap "kill -INT $child 2>/dev/null" INT
wait_for "$child"'

# unshare ignores SIGTERM and SIGINT while it waits: they go to the namespace's first process instead. Job
# control keeps SIGINT for the background jobs, which a script's background job would ignore otherwise;
# its notices of ended jobs go nowhere (the shell's own error output), the command's errors where they went.
set -m
exec 3>&2 2>/dev/null
unshare "${options[@]}" bash -c "$init" init "$@" 2>&3 3>&- &
namespace=$!
forward() {
    local first
    first="$(cat "/proc/$namespace/task/$namespace/children" 2>/dev/null)"
    # shellcheck disable=SC2086 # no pid, or the one pid
    [ -n "$first" ] && kill "-$1" $first 2>/dev/null
}
trap 'forward TERM' TERM
trap 'forward INT' INT
eval "$wait_for"
wait_for "$namespace"
