#!/usr/bin/env bash
# Runs a Windows executable under Wine in the build tree's throw-away prefix; CMake uses it
# as the cross build's CMAKE_CROSSCOMPILING_EMULATOR, so CTest runs the Windows test
# executables with it. The exit code is the program's own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wine-env.sh"
"$here/wine-prefix.sh" ensure
exec wine "$@"
