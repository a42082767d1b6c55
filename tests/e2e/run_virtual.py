#!/usr/bin/python3
"""Runs the program on a virtual display, for a machine without one: Xvfb with the openbox
window manager (so that the window has its title bar with the caption clock) and the trayer tray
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

from desktop import START_TIMEOUT_S, ProgramRun, VirtualDesktop, missing_tools
from testbus import TestBus


def say(line):
    print(line, flush=True)


def start_window_manager(desktop, folder):
    """openbox on the virtual display, with a configuration folder of its own; returns its
    process once it has finished its start and manages the screen."""
    env = desktop.environment()
    env["XDG_CONFIG_HOME"] = str(folder)
    return desktop.start_window_manager(["openbox", "--sm-disable"], env)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the horavell executable")
    parser.add_argument("--screenshot", default="horavell.png", help="where the picture goes")
    args = parser.parse_args()
    missing = missing_tools() + [tool for tool in ("openbox", "xprop") if not shutil.which(tool)]
    if missing:
        sys.exit(f"a virtual display needs {', '.join(missing)} (scripts/setup.sh installs them)")

    # Ctrl+C or SIGTERM while the desktop and the program start ends the start at once (the
    # context managers then stop what has started); once the program runs, they end the wait.
    stop, running = [], []

    def interrupt(*_):
        if not running:
            raise KeyboardInterrupt
        stop.append(True)

    signal.signal(signal.SIGINT, interrupt)
    signal.signal(signal.SIGTERM, interrupt)

    folder = Path(tempfile.mkdtemp(prefix="horavell-virtual-"))
    window_manager = None
    try:
        with VirtualDesktop(tray=False, say=say) as desktop, TestBus(folder / "bus") as bus:
            # The window manager first, so that the tray host docks under it.
            window_manager = start_window_manager(desktop, folder / "openbox")
            desktop.start_tray()
            # Settings of this virtual run stay in its own folder, away from the user's.
            run = ProgramRun(args.program, desktop, bus, folder / "config")
            with run:
                window, startup = run.first_tick(timeout=START_TIMEOUT_S)
                screenshot = Path(args.screenshot).resolve()
                screenshot.parent.mkdir(parents=True, exist_ok=True)
                # With its frame: the title bar shows the caption clock.
                desktop.run("import", "-frame", "-window", str(window), str(screenshot))
                width, height = (int(value) for value in desktop.run(
                    "identify", "-format", "%w %h", str(screenshot)).split())
                # From the first line that says it runs, Ctrl+C ends the wait in order.
                running.append(True)
                print(f"Horavell runs on the virtual display {desktop.display}; its caption "
                      f"clock ticked {startup:.1f} s after start.")
                print(f"Screenshot of its window with the title bar ({width} x {height}): "
                      f"{screenshot}")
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
    except (RuntimeError, AssertionError) as error:
        # What did not come up, said plainly: the virtual display, its window manager or tray
        # host, the private bus, or the program's window.
        print(f"The virtual display could not be set up: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("Stopped before Horavell ran; the virtual display and the private bus are gone.")
        return 130
    finally:
        if window_manager is not None:
            window_manager.terminate()
            window_manager.wait(5)
        shutil.rmtree(folder, ignore_errors=True)
    print("Stopped; the virtual display and the private bus are gone.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
