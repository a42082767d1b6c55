#!/usr/bin/env bash
# Sets the machine up, builds the Linux program and Horavell.exe, and starts the Linux program.
#
# With a display ($DISPLAY or $WAYLAND_DISPLAY, and reachable) the program starts on it, as on
# any desktop: it then sets the clock through the system's own time service. Without one (a
# fresh server, a CI box) it starts on a virtual display (Xvfb with the trayer tray host) with
# a test time service on a private bus in place of the system's, so that nothing touches this
# machine's clock; a screenshot of its window is saved once the caption clock runs, and it all
# keeps running until Ctrl+C, which cleans it up.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

readonly program="$root/build/dev/app/horavell"
readonly screenshot="$root/build/screenshots/horavell.png"

hasDisplay() {
    if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
        local socket="$WAYLAND_DISPLAY"
        [[ "$socket" == /* ]] || socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket"
        [[ -S "$socket" ]] && return 0
    fi
    [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1
}

startProgram() {
    if [[ ! -x "$program" ]]; then
        say "FAILED: the build made no program at $program"
        exit 1
    fi
    if hasDisplay; then
        say "starting Horavell on your display; it sits in the notification area after OK"
        exec "$program"
    fi
    say "no display here: starting Horavell on a virtual display, with a test time service"
    exec /usr/bin/python3 "$root/tests/e2e/run_virtual.py" --program "$program" \
        --screenshot "$screenshot"
}

say "setting up"
"$root/scripts/setup.sh"
buildPreset dev
buildPreset mingw
startProgram
