#!/usr/bin/env bash
# Installs what a Debian 12 machine lacks to build and test Horavell. Safe to run again: when
# everything is there it only asks dpkg and returns. It says how many packages apt installed
# (those named here and everything they pull in), how much it downloaded and the disk space
# they take.
#
#   scripts/setup.sh               install what is missing
#   scripts/setup.sh --fresh-size  install nothing; say what a first setup on a fresh Debian 12
#                                  would install, download and take on disk, as apt works it
#                                  out from package lists of its own (scripts/fresh_setup_size.sh,
#                                  which needs nothing that the setup installs)
#
# Packages are grouped by what needs them; a new need goes into its group (or a new one).
set -euo pipefail

# Compilers, build system, GoogleTest sources, the fuzzer runtime, and the formatters and the
# shell linter of the lint suite.
readonly buildPackages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format cmake-format shellcheck
    googletest libgtest-dev libgmock-dev pkg-config python3
)

# The Linux program: Qt 6 Widgets (with its X11 and offscreen platform plugins, which also
# carry the system-tray icon), libxcb for the hints the program gives the window manager, and
# sd-bus for setting the clock through timedated.
readonly linuxPackages=(
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libsystemd-dev libxcb1-dev
)

# The Windows program: the mingw-w64 cross compiler and Wine (32-bit) to run what it builds,
# with Wine's own fonts and Liberation Sans for "Arial"; NSIS for its installer; osslsigncode to
# sign its files (and OpenSSL for the signing test's throw-away certificate).
readonly windowsPackages=(
    g++-mingw-w64-i686 wine wine32:i386 fonts-wine fonts-liberation nsis osslsigncode openssl
)

# Running the real programs as a user would: a virtual display with a tray host and a window
# manager (openbox: the start script's screenshot then shows the title bar), input and window
# tools, screenshots, and a private D-Bus with a test time service (Debian's python3).
readonly desktopPackages=(
    xvfb xauth trayer openbox xdotool x11-utils imagemagick
    dbus dbus-daemon dbus-x11 python3-dbus python3-gi
)

# The desktops the tray tests run the program on: Xfce's panel (a StatusNotifierItem host and
# XEmbed tray) and its window manager.
readonly trayDesktopPackages=(xfce4-panel xfwm4)

# More desktops for the program's journey (tests/e2e/test_desktops.py): IceWM with its taskbar and
# tray, and gtk-sni-tray (a StatusNotifierItem tray with its own watcher, as i3 and xmonad users
# run it).
readonly moreDesktopPackages=(icewm haskell-gtk-sni-tray-utils)

# A Wayland session for the program (tests/e2e/test_wayland.py): sway headless with swaybar (a
# StatusNotifierItem host) and XWayland, xhost to let the tests' root client into XWayland, grim
# for screenshots, wtype for keys, Qt's Wayland platform for the program itself, and weston, where
# Qt draws the title bars.
readonly waylandPackages=(sway xwayland x11-xserver-utils grim wtype qt6-wayland weston)

# GNOME Shell for the program's GNOME journeys (tests/e2e/test_gnome.py): headless with its
# XWayland, plain and with Debian's AppIndicator extension (a StatusNotifierItem host in its top
# bar). These come without their recommends, which are the rest of the GNOME desktop (some 570
# packages and 1.2 GB more) and which the tests do not use.
readonly gnomePackages=(gnome-shell gnome-shell-extension-appindicator)

# Assistive technology: the accessibility bus and Python's AT-SPI client, for driving the program
# as a screen reader does, and GNOME's Orca screen reader itself (it brings its speech client;
# the tests keep it from speaking).
readonly assistivePackages=(at-spi2-core python3-pyatspi orca)

# The benchmarks: google-benchmark for the CPU time of one correction tick.
readonly benchPackages=(libbenchmark-dev)

# The .deb: dpkg-shlibdeps for its dependencies, lintian to check it as Debian would, debootstrap
# for the fresh Debian 12 chroot it is installed, upgraded and purged in.
readonly packagePackages=(dpkg-dev lintian debootstrap)

# CI (.ci/run): the suites run a second time as a plain user, through sudo.
readonly ciPackages=(sudo)

# Those that come with their recommends, and then every one.
readonly recommendingPackages=(
    "${buildPackages[@]}" "${linuxPackages[@]}" "${windowsPackages[@]}" "${desktopPackages[@]}"
    "${trayDesktopPackages[@]}" "${moreDesktopPackages[@]}" "${waylandPackages[@]}"
    "${assistivePackages[@]}" "${benchPackages[@]}" "${packagePackages[@]}" "${ciPackages[@]}"
)
readonly packages=("${recommendingPackages[@]}" "${gnomePackages[@]}")

# missingPackages [PACKAGE...]: those of the packages (all by default) that are not installed.
missingPackages() {
    local package status
    [[ $# -gt 0 ]] || set -- "${packages[@]}"
    for package in "$@"; do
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

# apt's own summary of an install: "N newly installed", "Need to get ...", "After this ...".
aptSummary() {
    sed -nE -e 's/^.* ([0-9]+) newly installed.*$/\1 packages/p' \
        -e 's/^Need to get (.*) of archives\.$/\1 to download/p' \
        -e 's/^After this operation, (.*) of additional disk space will be used\.$/\1 on disk/p' |
        paste -sd ';' | sed 's/;/, /g'
}

if [[ "${1:-}" == --fresh-size ]]; then
    exec "$(dirname "${BASH_SOURCE[0]}")/fresh_setup_size.sh" "${recommendingPackages[@]}" \
        --no-recommends "${gnomePackages[@]}"
fi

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
installedCount() { dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
before=$(installedCount)
echo "setup: installing ${missing[*]}"
asRoot "${apt[@]}" update
log=$(mktemp)
trap 'rm -f "$log"' EXIT
mapfile -t recommendingMissing < <(missingPackages "${recommendingPackages[@]}")
mapfile -t gnomeMissing < <(missingPackages "${gnomePackages[@]}")
[[ ${#recommendingMissing[@]} -eq 0 ]] ||
    asRoot "${apt[@]}" install "${recommendingMissing[@]}" | tee "$log"
[[ ${#gnomeMissing[@]} -eq 0 ]] ||
    asRoot "${apt[@]}" install --no-install-recommends "${gnomeMissing[@]}" | tee -a "$log"
echo "setup: apt installed $(($(installedCount) - before)) packages for the ${#missing[@]}" \
    "missing ones named here, in $((SECONDS - started)) s; apt's summary: $(aptSummary <"$log")"
