#!/usr/bin/python3
"""The real Linux program's dialogs go with its main window into the notification area, also
under a window manager that leaves a program's other windows alone when one is minimised
(openbox) and under one that minimises them together (xfwm4).

    test_minimise.py --program build/dev/app/horavell

The calibration dialog is open; the window manager minimises the main window (as its taskbar
or title bar button does): the program goes into the tray with the dialog, and the tray menu's
Tweak... brings both back.
"""

import argparse
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

from desktop import ProgramRun, VirtualDesktop, run_program_tests
from test_program import CALIBRATE_BUTTON
from testbus import TestBus, stop_process, wait_until

OPTIONS = argparse.Namespace(program=None)
WINDOW_MANAGERS = (["openbox"], ["xfwm4", "--compositor=off"])


def tray_icons(desktop):
    """The docked icons; none while the window tree changes under xwininfo's walk."""
    try:
        return desktop.tray_icons()
    except RuntimeError:
        return []


class MinimiseTest(unittest.TestCase):

    def test_the_open_dialog_goes_with_the_main_window_and_comes_back(self):
        for command in WINDOW_MANAGERS:
            with self.subTest(window_manager=command[0]):
                if shutil.which(command[0]) is None:
                    self.skipTest(f"{command[0]} is not installed")
                self.run_under(command)

    def run_under(self, command):
        folder = Path(tempfile.mkdtemp(prefix="horavell-minimise-"))
        with VirtualDesktop(tray=True) as desktop, TestBus(folder / "bus") as bus:
            manager = desktop.start_window_manager(command)
            try:
                with ProgramRun(OPTIONS.program, desktop, bus, folder / "config") as run:
                    main, _ = run.first_tick()
                    desktop.click(main, *CALIBRATE_BUTTON)
                    dialog = run.window("Calibration")

                    desktop.run("xdotool", "windowminimize", str(main))
                    self.assertTrue(wait_until(lambda: tray_icons(desktop), 10),
                                    "the program did not go into the tray")
                    self.assertTrue(wait_until(lambda: not desktop.is_viewable(dialog), 5),
                                    "the dialog stayed on the screen")
                    self.assertFalse(desktop.is_viewable(main))

                    run.open_tray_menu()
                    desktop.keys("t")  # Tweak...
                    self.assertTrue(wait_until(lambda: desktop.is_viewable(main), 10),
                                    "the main window did not come back")
                    self.assertTrue(wait_until(lambda: desktop.is_viewable(dialog), 10),
                                    "the dialog did not come back")
            finally:
                stop_process(manager)


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, ())


if __name__ == "__main__":
    sys.exit(main())
