#!/usr/bin/env bash
# The throw-away Wine prefix of one build tree.
#
#   wine-prefix.sh ensure   create the prefix once (under a lock, so parallel tests agree)
#   wine-prefix.sh up       ensure, then keep a wineserver running for the whole test run
#   wine-prefix.sh down     shut the prefix's wineserver and its processes down
#
# WINEPREFIX names the prefix. CTest sets it for every test that runs under Wine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"

readonly ready="$WINEPREFIX/.horavell-ready"
readonly wineFonts=/usr/share/wine/fonts
readonly liberationFonts=/usr/share/fonts/truetype/liberation

# Without a window manager Wine's managed windows wait two seconds on every close. A crash
# in a test must print its backtrace rather than open a dialog nobody answers. Captions and
# labels ask for "Arial" and "MS Sans Serif"; without a substitute they fall back to a
# bitmap font.
writeSettings() {
    local reg="$WINEPREFIX/horavell.reg"
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Arial"="Liberation Sans"
"MS Sans Serif"="Liberation Sans"
REG
    wine regedit /S "$(winepath -w "$reg")"
}

copyFonts() {
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp -L "$wineFonts"/* "$fonts"/
    cp -L "$liberationFonts"/LiberationSans-*.ttf "$fonts"/
}

createPrefix() {
    local started=$SECONDS
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    timeout 300 wineboot --init >"$WINEPREFIX/wineboot.log" 2>&1
    copyFonts
    writeSettings
    wineserver -w
    touch "$ready"
    echo "wine: prefix $WINEPREFIX created in $((SECONDS - started)) s" >&2
}

# Wine's server and its system processes (services.exe, winedevice.exe, ...) outlive the
# process that started them and inherit every descriptor it had open. Started from a CTest
# test they would hold that test's output pipes open, and CTest waits for those to close.
detached() {
    (
        local fd
        for fd in "/proc/$BASHPID/fd"/*; do
            fd=${fd##*/}
            if ((fd > 2)); then
                eval "exec $fd>&-"
            fi
        done
        exec "$@"
    ) </dev/null >/dev/null 2>&1
}

ensure() {
    [[ -f "$ready" ]] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>"$WINEPREFIX.lock"
    flock 9
    [[ -f "$ready" ]] || createPrefix
    flock -u 9
}

case "${1:-}" in
ensure) ensure ;;
up)
    ensure
    # Each Wine process otherwise starts and stops the server and Wine's services again.
    # The timeout ends a server whose run was interrupted before "down". Running one command
    # starts the system processes here, detached, rather than inside the first test.
    detached wineserver -p600
    detached wine cmd /c exit
    ;;
down)
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    ;;
*)
    echo "usage: $0 ensure|up|down" >&2
    exit 2
    ;;
esac
