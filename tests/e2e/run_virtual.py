#!/usr/bin/python3
"""Runs the program on a virtual display, for a machine without one: Xvfb with the trayer tray
host, and the test time service on a private bus in place of the system bus, so that nothing
touches the machine's clock. Saves a screenshot of the window once the caption clock runs,
says where, and keeps everything running until interrupted (Ctrl+C), then cleans up.

    run_virtual.py --program PATH [--screenshot FILE]
"""

import argparse
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

from desktop import ProgramRun, VirtualDesktop, missing_tools
from testbus import TestBus


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the horavell executable")
    parser.add_argument("--screenshot", default="horavell.png", help="where the picture goes")
    args = parser.parse_args()
    missing = missing_tools()
    if missing:
        sys.exit(f"a virtual display needs {', '.join(missing)} (scripts/setup.sh installs them)")

    stop = []
    signal.signal(signal.SIGINT, lambda *_: stop.append(True))
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))

    folder = Path(tempfile.mkdtemp(prefix="horavell-virtual-"))
    try:
        with VirtualDesktop() as desktop, TestBus(folder / "bus") as bus:
            # Settings of this virtual run stay in its own folder, away from the user's.
            run = ProgramRun(args.program, desktop, bus, folder / "config")
            with run:
                window, startup = run.first_tick(timeout=30)
                screenshot = Path(args.screenshot).resolve()
                screenshot.parent.mkdir(parents=True, exist_ok=True)
                width, height, _ = desktop.screenshot(window, screenshot)
                print(f"Horavell runs on the virtual display {desktop.display}; its caption "
                      f"clock ticked {startup:.1f} s after start.")
                print(f"Screenshot of its window ({width} x {height}): {screenshot}")
                print("The clock is set only through a test time service on a private bus; "
                      "nothing touches this machine's clock. Ctrl+C ends it all.", flush=True)
                while not stop and run.process.poll() is None:
                    try:
                        run.process.wait(0.5)
                    except subprocess.TimeoutExpired:
                        pass
                if run.process.poll() is not None:
                    print(f"Horavell ended with exit code {run.process.returncode}.")
                    return run.process.returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("Stopped; the virtual display and the private bus are gone.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
