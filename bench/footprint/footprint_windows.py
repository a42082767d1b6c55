#!/usr/bin/python3
"""What Horavell.exe costs, against the least a Win32 program with a window can be: the size of
the file and the DLLs it imports, read from the files, and the time from start to the first
caption tick under Wine on a virtual desktop (Xvfb with trayer), in the build tree's Wine
prefix.

Horavell.exe itself is never run: its first tick may set the clock, which Wine would pass on
to this machine's clock. The start-up is timed on Horavell-e2e.exe, the same program on a
clock that writes its settings down instead of making them.

    footprint_windows.py --exe build/mingw/app/Horavell.exe \\
        --e2e-exe build/mingw/tests/win32/Horavell-e2e.exe \\
        --baseline build/mingw/bench/baseline/bench_window_baseline.exe [--runs 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from desktop import VirtualDesktop, missing_tools  # noqa: E402
from testbus import wait_until  # noqa: E402

WINE_RUN = ROOT / "tests" / "win32" / "wine-run.sh"
WINE_PREFIX = ROOT / "tests" / "win32" / "wine-prefix.sh"


def imported_dlls(exe):
    listing = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(exe)], check=True,
                             capture_output=True, text=True).stdout
    return sorted({line.split(":", 1)[1].strip() for line in listing.splitlines()
                   if "DLL Name:" in line}, key=str.lower)


def startup_seconds(desktop, env, exe, caption):
    """Seconds from starting `exe` under Wine to its window showing the caption clock."""
    started = time.monotonic()
    process = subprocess.Popen([str(WINE_RUN), str(exe)], env=env, cwd=exe.parent,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        if not wait_until(lambda: desktop.search("--onlyvisible", "--name", caption), 60, 0.02):
            raise RuntimeError(f"{exe.name} showed no caption clock under Wine")
        return time.monotonic() - started
    finally:
        process.kill()
        process.wait()
        # The Windows process goes with its Wine process; wait until its window has gone too.
        wait_until(lambda: not desktop.search("--onlyvisible", "--name", caption), 10, 0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", type=Path, required=True, help="Horavell.exe (never run)")
    parser.add_argument("--e2e-exe", type=Path, required=True, help="Horavell-e2e.exe")
    parser.add_argument("--baseline", type=Path, required=True,
                        help="bench_window_baseline.exe")
    parser.add_argument("--prefix", type=Path, help="the Wine prefix (default: beside --exe's "
                        "build tree, as its tests use it)")
    parser.add_argument("--runs", type=int, default=5, help="starts of each, the median counts")
    args = parser.parse_args()
    missing = missing_tools()
    if missing:
        sys.exit(f"footprint_windows.py needs {', '.join(missing)}")
    exe, e2e, baseline = (path.resolve() for path in (args.exe, args.e2e_exe, args.baseline))
    prefix = (args.prefix or exe.parents[1] / "wine-prefix").resolve()

    print(f"Horavell.exe: {exe.stat().st_size} bytes, imports {', '.join(imported_dlls(exe))}")
    print(f"baseline:     {baseline.stat().st_size} bytes, imports "
          f"{', '.join(imported_dlls(baseline))}")

    with VirtualDesktop() as desktop:
        env = desktop.environment()
        env["WINEPREFIX"] = str(prefix)
        # One wineserver for every start, so that each start is the program's, not Wine's.
        subprocess.run([str(WINE_PREFIX), "up"], env=env, check=True)
        try:
            times = {"baseline": [], "horavell": []}
            for _ in range(args.runs):
                times["baseline"].append(startup_seconds(
                    desktop, env, baseline, r"^Baseline - [0-9]{2}:[0-9]{2}:[0-9]{2} $"))
                times["horavell"].append(startup_seconds(
                    desktop, env, e2e, r"^Horavell - [0-9]{1,2}:[0-9]{2}:[0-9]{2}"))
        finally:
            subprocess.run([str(WINE_PREFIX), "down"], env=env)
    base, program = (statistics.median(times[key]) for key in ("baseline", "horavell"))
    print(f"start to the first caption tick under Wine, median of {args.runs}: baseline "
          f"{base:.3f} s, Horavell {program:.3f} s, ratio {program / base:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
