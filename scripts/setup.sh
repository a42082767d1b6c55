#!/usr/bin/env bash
# Installs what a Debian 12 machine lacks to build and test Horavell. Safe to run again: when
# everything is there it only asks dpkg and returns.
#
# Packages are grouped by what needs them; a new need goes into its group (or a new one).
set -euo pipefail

# Compilers, build system, GoogleTest sources, the fuzzer runtime and the formatter.
readonly buildPackages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format
    googletest libgtest-dev libgmock-dev pkg-config python3
)

# The Linux program: Qt 6 Widgets (with its X11 and offscreen platform plugins, which also
# carry the system-tray icon) and sd-bus for setting the clock through timedated.
readonly linuxPackages=(
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libsystemd-dev
)

# The Windows program: the mingw-w64 cross compiler and Wine (32-bit) to run what it builds,
# with Wine's own fonts and Liberation Sans for "Arial".
readonly windowsPackages=(
    g++-mingw-w64-i686 wine wine32:i386 fonts-wine fonts-liberation
)

# Running the real programs as a user would: a virtual display with a tray host, input and
# window tools, screenshots, and a private D-Bus with a test time service (Debian's python3).
readonly desktopPackages=(
    xvfb xauth trayer xdotool x11-utils imagemagick
    dbus dbus-daemon dbus-x11 python3-dbus python3-gi
)

# The desktops the program meets beyond a bare tray host: the openbox and xfwm4 window managers,
# and the accessibility bus with Python's AT-SPI client for driving the program as a screen
# reader does.
readonly realDesktopPackages=(openbox xfwm4 at-spi2-core python3-pyatspi)

# The benchmarks: google-benchmark for the CPU time of one correction tick.
readonly benchPackages=(libbenchmark-dev)

readonly packages=(
    "${buildPackages[@]}" "${linuxPackages[@]}" "${windowsPackages[@]}" "${desktopPackages[@]}"
    "${realDesktopPackages[@]}" "${benchPackages[@]}"
)

missingPackages() {
    local package status
    for package in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
        [[ "$status" == ?i* ]] || echo "$package"
    done
}

asRoot() {
    if [[ $EUID -eq 0 ]]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "setup: needs root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
}

mapfile -t missing < <(missingPackages)
if [[ ${#missing[@]} -eq 0 ]]; then
    echo "setup: all ${#packages[@]} packages are installed"
    exit 0
fi

started=$SECONDS
# No question may wait for an answer: CI has no standard input. sudo drops the environment,
# so the front end is passed on the command line.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    # Wine's 32-bit half comes from the i386 architecture.
    asRoot dpkg --add-architecture i386
fi
echo "setup: installing ${missing[*]}"
asRoot "${apt[@]}" update
asRoot "${apt[@]}" install "${missing[@]}"
echo "setup: installed ${#missing[@]} packages in $((SECONDS - started)) s"
