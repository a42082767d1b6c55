#!/usr/bin/env bash
# Sets the machine up, then builds and runs every test suite of Horavell, stopping at the
# first one that fails.
#
#   scripts/test.sh              every suite, in the order below
#   scripts/test.sh asan mingw   only the named suites
#
# Each suite is a CMake preset built into build/<preset> and run by CTest. Nothing here sets
# the machine's clock: the tests use the fake clock port or the test time service.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# lint:  the sources' formatting (clang-format, cmake-format), the shell scripts (shellcheck)
#        and every #include against the layers' allowed dependencies (tools/check_includes.py)
# dev:   the Linux build: unit tests
# e2e:   the real Linux program on a virtual display with a tray host, and its clock set
#        through a test time service on a private bus (the dev build's tests labelled e2e)
# asan:  the unit tests and the Qt backend's tests (offscreen) under AddressSanitizer and
#        UndefinedBehaviorSanitizer
# mingw: the Windows build: Horavell.exe, the unit suites and the Windows ports' tests run
#        under Wine, and Horavell-e2e.exe driven end to end on a virtual desktop with a tray
#        host (its clock records what it is asked to set; tests/win32)
# fuzz:  the fuzz targets, each for a bounded time
# bench: optional: builds the benchmarks optimised and runs their short forms (figures only)
# reliability: saves killed at random moments, settings files of every bad kind and a time
#        service that stalls or vanishes, against the real store and program (tests/reliability)
# package: the Linux program's .deb, checked by lintian (errors and warnings fail) and for what
#        it must carry, then installed, upgraded and purged in a fresh Debian 12 chroot
#        (tests/package)
# A new suite is a function suite_NAME that runs its tests, and its name in this list.
readonly allSuites=(lint dev e2e reliability asan mingw fuzz bench package)

# ctestPreset PRESET [CTEST ARGS...]: runs the preset's tests on every core and adds their
# counts to the suite's tally for the summary: the cases passed, failed and skipped, each case
# counted also where one CTest entry runs many (scripts/ctest_tally.py).
ctestPreset() {
    local preset="$1"
    shift
    local log="$logs/$preset-ctest.log" junit="$logs/$preset-junit.xml" status=0
    say "testing the $preset preset"
    rm -f "$junit"
    # The whole output of each entry goes into the JUnit file: the counts are at its end.
    (cd "$root" && ctest --preset "$preset" --parallel "$jobs" --timeout 600 \
        --output-junit "$junit" --test-output-size-passed 4000000 \
        --test-output-size-failed 4000000 "$@") 2>&1 | tee "$log" || status=$?
    if [[ -f "$junit" ]]; then
        python3 "$root/scripts/ctest_tally.py" "$junit" >"$logs/$preset-tally"
        head -n 1 "$logs/$preset-tally" >>"$tally"
        tail -n +2 "$logs/$preset-tally" | sed "s/^skipped: /$preset: /" >>"$skips"
    fi
    return "$status"
}

# lintCheck NAME COMMAND...: one check of the lint suite, counted as one test; its output is
# shown only when it fails.
lintCheck() {
    local name="$1" log="$logs/lint-$1.log"
    shift
    if (cd "$root" && "$@") >"$log" 2>&1; then
        echo "1 0 0" >>"$tally"
        say "lint: $name ok"
    else
        echo "0 1 0" >>"$tally"
        tail -n 40 "$log"
        say "lint: $name FAILED (full output: $log)"
        lintFailed=true
    fi
}

# lintFiles NAME COMMAND... -- FILE...: a lint check of the files; it fails when there is no
# file to check, where the tool would check nothing (or read its standard input).
lintFiles() {
    local name="$1" command=()
    shift
    while [[ "$1" != -- ]]; do
        command+=("$1")
        shift
    done
    shift
    if [[ $# -eq 0 ]]; then
        echo "0 1 0" >>"$tally"
        say "lint: $name FAILED: no file to check"
        lintFailed=true
        return
    fi
    lintCheck "$name" "${command[@]}" "$@"
}

# treeFiles PATTERN...: the tree's files whose paths match the patterns ('*.cpp' at any depth,
# '*/CMakeLists.txt', '.ci/run'), relative to the root: git's list where the root is the top of a
# git work tree, otherwise (a source archive, a machine without git) the files themselves, less
# the build's and the tools' folders that git ignores.
treeFiles() {
    if command -v git >/dev/null &&
        [[ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" == "$root" ]]; then
        (cd "$root" && git ls-files -- "$@")
        return
    fi
    local match=() pattern
    for pattern in "$@"; do
        [[ ${#match[@]} -eq 0 ]] || match+=(-o)
        if [[ "$pattern" == */* ]]; then
            match+=(-path "./$pattern")
        else
            match+=(-path "./$pattern" -o -path "./*/$pattern")
        fi
    done
    (cd "$root" && find . \( -path ./.git -o -path ./build -o -path './build-*' -o -path ./out \
        -o -name .cache -o -name __pycache__ \) -prune -o -type f \( "${match[@]}" \) -print |
        sed 's|^\./||' | LC_ALL=C sort)
}

suite_lint() {
    local lintFailed=false
    local cppFiles cmakeFiles shellFiles
    mapfile -t cppFiles < <(treeFiles '*.cpp' '*.h')
    mapfile -t cmakeFiles < <(treeFiles 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake')
    mapfile -t shellFiles < <(treeFiles '*.sh' .ci/run)
    lintFiles clang-format clang-format --dry-run -Werror -- "${cppFiles[@]}"
    lintFiles cmake-format cmake-format --check -- "${cmakeFiles[@]}"
    lintFiles shellcheck shellcheck -- "${shellFiles[@]}"
    lintCheck includes python3 tools/check_includes.py
    lintCheck include-checker python3 tests/tools/test_check_includes.py
    [[ $lintFailed == false ]]
}

suite_dev() {
    buildPreset dev
    ctestPreset dev --no-tests=error --label-exclude 'e2e|reliability'
}

# ---- end-to-end: the real program, never the machine's clock (tests/e2e) ----
# On CI every end-to-end entry must be registered (CMake leaves one out where its tools are
# missing) and none of their cases may be skipped (runSuite checks the tally).
readonly ciEndToEndTests=(timedated_client e2e_program e2e_window_managers e2e_accessibility
    e2e_pending_posting e2e_start_virtual e2e_minimise e2e_trays e2e_desktops e2e_wayland
    e2e_gnome e2e_screen_reader e2e_time_server)
suite_e2e() {
    buildPreset dev
    if [[ "${CI:-}" == true ]]; then
        local registered name
        registered=$(cd "$root" && ctest --preset dev --show-only --label-regex e2e)
        for name in "${ciEndToEndTests[@]}"; do
            if ! grep -qE "Test +#[0-9]+: $name\$" <<<"$registered"; then
                say "FAILED: the end-to-end test $name is not registered (see the dev configure log)"
                return 1
            fi
        done
    fi
    ctestPreset dev --no-tests=error --label-regex e2e
}
# ---- end of the end-to-end step ----

# ---- reliability: kills, bad settings files, time-service faults (tests/reliability) ----
suite_reliability() {
    buildPreset dev
    ctestPreset dev --no-tests=error --label-regex reliability
}
# ---- end of the reliability step ----

suite_asan() {
    buildPreset asan
    ctestPreset asan --no-tests=error --label-exclude 'e2e|reliability'
}

suite_mingw() {
    buildPreset mingw
    ctestPreset mingw --no-tests=error
}

suite_fuzz() {
    buildPreset fuzz
    local registered
    registered=$(cd "$root" && ctest --preset fuzz --show-only)
    if ! grep -qE '^Total Tests: [1-9]' <<<"$registered"; then
        say "the fuzz preset registers no fuzz runs; nothing to do"
        return 0
    fi
    ctestPreset fuzz
}

# ---- optional: the benchmarks (bench/), built optimised; they print figures, assert nothing ----
# The full runs and their commands are in the README's "Benchmarks" section; CI runs three
# days of the accuracy simulation and a short pass of the tick's CPU time.
suite_bench() {
    say "building the benchmarks in the release preset"
    (
        cd "$root"
        runLogged "$logs/release-configure.log" cmake --preset release
        runLogged "$logs/bench-build.log" cmake --build --preset release --parallel "$jobs" \
            --target bench_accuracy bench_tick bench_tray_baseline bench_text_baseline bench_settings
    )
    "$root/build/release/bench/accuracy/bench_accuracy" --days 3 --downtime 1
    "$root/build/release/bench/footprint/bench_tick" --benchmark_min_time=0.1
    "$root/build/release/bench/settings/bench_settings" --benchmark_min_time=0.1
}
# ---- end of the benchmarks step ----

# ---- the .deb as a distribution would take it (tests/package) ----
suite_package() {
    say "building the .deb in the release preset"
    (
        cd "$root"
        runLogged "$logs/release-configure.log" cmake --preset release
        runLogged "$logs/package-build.log" cmake --build --preset release --parallel "$jobs" \
            --target horavell horavell-join-group horavell_package_files
        cd build/release
        rm -f horavell_*.deb
        runLogged "$logs/package-cpack.log" cpack -G DEB
    )
    local log="$logs/package-check.log" status=0
    "$root/tests/package/check_package.py" --deb "$root"/build/release/horavell_*.deb \
        --source-root "$root" 2>&1 | tee "$log" || status=$?
    sed -nE 's/^package: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' "$log" |
        while read -r passed failed; do echo "$passed $failed 0"; done >>"$tally"
    # Installed, upgraded, removed and purged in a fresh Debian 12 chroot (debootstrap's base is
    # kept in build/chroot-cache; the first run makes it in about a minute).
    log="$logs/package-chroot.log"
    "$root/tests/package/chroot_install.py" --deb "$root"/build/release/horavell_*.deb \
        --cache "$root/build/chroot-cache" 2>&1 | tee "$log" || status=$?
    sed -nE 's/^chroot: ([0-9]+) passed, ([0-9]+) failed, ([0-9]+) skipped$/\1 \2 \3/p' \
        "$log" >>"$tally"
    return "$status"
}
# ---- end of the package step ----

# The suites that must skip nothing on CI.
readonly ciNoSkipSuites=(e2e)
readonly tally="$logs/tally"
readonly skips="$logs/skips"
summary=()
skipped=()
totalPassed=0
totalFailed=0
totalSkipped=0

printSummary() {
    say "summary"
    printf '    %s\n' "${summary[@]}"
    [[ ${#skipped[@]} -eq 0 ]] || printf '    skipped %s\n' "${skipped[@]}"
    echo "tests: $totalPassed passed, $totalFailed failed, $totalSkipped skipped"
}

# The tests run as root and never point at a device of the machine; a suite after which one of
# these is no longer a character device has replaced it, and fails.
devicesIntact() {
    [[ -c /dev/null && -c /dev/zero ]]
}

# Each suite runs in its own shell with errexit in force, so any failing step fails the suite.
runSuite() {
    local suite="$1" started=$SECONDS status=0
    : >"$tally"
    : >"$skips"
    set +e
    (
        set -e
        "suite_$suite"
    )
    status=$?
    set -e
    if ! devicesIntact; then
        say "FAILED: /dev/null or /dev/zero is no longer a character device after the $suite suite"
        [[ $status -ne 0 ]] || status=1
    fi
    local passed=0 failed=0 skippedHere=0 p f s line
    while read -r p f s; do
        passed=$((passed + p))
        failed=$((failed + f))
        skippedHere=$((skippedHere + s))
    done <"$tally"
    while read -r line; do
        skipped+=("$line")
    done <"$skips"
    if [[ "${CI:-}" == true && $skippedHere -gt 0 && " ${ciNoSkipSuites[*]} " == *" $suite "* ]]; then
        say "FAILED: the $suite suite skipped $skippedHere tests, which CI must run"
        [[ $status -ne 0 ]] || status=1
    fi
    summary+=("$(printf '%-11s %-6s %4d passed %4d failed %4d skipped %5d s' "$suite" \
        "$([[ $status -eq 0 ]] && echo ok || echo FAILED)" "$passed" "$failed" "$skippedHere" \
        $((SECONDS - started)))")
    totalPassed=$((totalPassed + passed))
    totalFailed=$((totalFailed + failed))
    totalSkipped=$((totalSkipped + skippedHere))
    if [[ $status -ne 0 ]]; then
        say "FAILED: the $suite suite (exit status $status); the remaining suites were not run"
        printSummary
        exit 1
    fi
}

suites=("$@")
[[ ${#suites[@]} -gt 0 ]] || suites=("${allSuites[@]}")
for suite in "${suites[@]}"; do
    if ! declare -F "suite_$suite" >/dev/null; then
        echo "test.sh: no suite named '$suite'; the suites are: ${allSuites[*]}" >&2
        exit 2
    fi
done

mkdir -p "$logs"
started=$SECONDS
[[ "${CI:-}" == true ]] && say "CI run on $jobs cores: $(uname -sr)"
say "setting up"
"$root/scripts/setup.sh"
for suite in "${suites[@]}"; do
    runSuite "$suite"
done
summary+=("$(printf '%-11s %-6s %42d s' all ok $((SECONDS - started)))")
printSummary
