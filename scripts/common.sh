# shellcheck shell=bash
# Sourced by start.sh and test.sh: the repository root, the machine's cores, and the steps that
# configure and build one CMake preset into build/<preset>, so that a second run is incremental.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly root
jobs="$(nproc)"
readonly jobs
readonly logs="$root/build/logs"

say() { printf '==> %s\n' "$*"; }

# runLogged LOG COMMAND...: the command's output goes to LOG; on failure its end is shown.
runLogged() {
    local log="$1"
    shift
    mkdir -p "$logs"
    if ! "$@" >"$log" 2>&1; then
        tail -n 60 "$log"
        say "FAILED: $* (full output: $log)"
        return 1
    fi
}

# buildPreset PRESET: configure (only the first time, or when CMake asks for it) and build.
buildPreset() {
    local preset="$1"
    say "building the $preset preset"
    (
        cd "$root" || exit
        runLogged "$logs/$preset-configure.log" cmake --preset "$preset"
        runLogged "$logs/$preset-build.log" cmake --build --preset "$preset" --parallel "$jobs"
    )
}
