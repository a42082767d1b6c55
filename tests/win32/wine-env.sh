# shellcheck shell=bash
# Sourced by the Wine helpers: the one environment every Wine process of a test run shares.
#
# A 32-bit prefix, because Horavell.exe and its test executables are i686 programs. Wine's
# debug channels stay quiet unless the developer asks for them. Mono and Gecko are disabled
# so that creating a prefix never waits on an install prompt, and the menu builder so that
# the prefix writes no launchers or MIME types into the user's home.
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [[ -z "${WINEPREFIX:-}" ]]; then
    echo "wine: WINEPREFIX is not set; the tests never run in the user's own ~/.wine" >&2
    exit 2
fi
