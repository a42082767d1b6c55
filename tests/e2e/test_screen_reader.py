#!/usr/bin/python3
"""The real Linux program heard through GNOME's Orca, as a blind user meets it: driven by the
keyboard alone, each step checked against what Orca says (its debug file's SPEECH OUTPUT lines):
the window and the buttons Tab reaches, the slider's rate in words after each move and for
"Where am I", the calibration dialog's fields and groups filled in and OK, an error box and the
focus back where it was, the time checks with two checks and "Use this rate", the About box and
the tray menu's options with their state.

    test_screen_reader.py --program build/dev/app/horavell [--window-manager xfwm4]

Runs on a virtual desktop with openbox (or xfwm4) and the trayer tray host, the accessibility bus of a
private session bus, Orca with no speech server, and the test time service on a private system
bus. Every utterance of each case is printed after the run.
"""

import argparse
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

from desktop import VirtualDesktop, run_program_tests
from run_virtual import start_window_manager
from screenreader import ScreenReader
from test_accessibility import BUS_LAUNCHER, AccessibilityBus, AccessibleRun
from test_program import now_serial, read_settings, write_settings
from testbus import TestBus, stop_process

OPTIONS = argparse.Namespace(program=None, artifacts=None, window_manager="openbox")

USUAL = r"Your computer's time will run at its usual speed\."


class ScreenReaderTest(unittest.TestCase):
    """One desktop, window manager, accessibility bus and Orca for all cases; each case starts
    its own program run with settings of its own."""

    transcript = []

    @classmethod
    def setUpClass(cls):
        # Each part is stopped, last started first, also when a later one fails to start.
        cls.folder = Path(tempfile.mkdtemp(prefix="horavell-orca-"))
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.desktop = VirtualDesktop()
        cls.desktop.start()
        cls.addClassCleanup(cls.desktop.stop)
        if OPTIONS.window_manager == "openbox":
            cls.window_manager = start_window_manager(cls.desktop, cls.folder / "openbox")
        else:
            cls.window_manager = cls.desktop.start_window_manager(["xfwm4", "--compositor=off"])
        cls.addClassCleanup(stop_process, cls.window_manager)
        cls.bus = TestBus(cls.folder / "bus")
        cls.bus.start()
        cls.addClassCleanup(cls.bus.stop)
        cls.accessibility = AccessibilityBus(cls.desktop, cls.folder / "a11y").__enter__()
        cls.addClassCleanup(cls.accessibility.__exit__)
        cls.orca = ScreenReader(cls.accessibility, cls.folder / "orca").__enter__()
        cls.addClassCleanup(cls.keep_orca_log)
        cls.addClassCleanup(cls.orca.__exit__)

    @classmethod
    def keep_orca_log(cls):
        if OPTIONS.artifacts:
            Path(OPTIONS.artifacts).mkdir(parents=True, exist_ok=True)
            shutil.copy(cls.orca.log, Path(OPTIONS.artifacts) / "orca-debug.out")

    def start(self, tweak=None, checks=""):
        config = Path(tempfile.mkdtemp(prefix="config-", dir=self.folder))
        self.run_ = AccessibleRun(OPTIONS.program, self.desktop, self.bus, config,
                                  accessibility=self.accessibility)
        if tweak is not None or checks:
            write_settings(self.run_.settings_file, tweak=tweak or 0)
            with self.run_.settings_file.open("a") as file:
                file.write(checks)
        self.orca.skip()
        self.run_.start()
        self.addCleanup(self.run_.kill)
        self.addCleanup(self.note_key_errors)
        self.run_.first_tick()

    def note_key_errors(self):
        """How often Qt's bridge printed that the screen reader did not answer for a key in time
        (QSpiApplication::keyEventError); the key then goes on to the program all the same."""
        errors = self.run_.errors().count("QSpiApplication::keyEventError")
        self.transcript.append(f"  keyEventError messages of the run: {errors}")

    def step(self, keys, *expected):
        """Presses the keys (xdotool names, one press each) and waits until Orca says the
        expected texts (none: only what it says at once); returns what it said, which also goes
        into the transcript."""
        if keys:
            self.desktop.keys(*keys.split())
        said = self.orca.hear(*expected)
        self.transcript.append(f"  {keys or '(start)'}: {said}")
        return said

    def case(self, name):
        self.transcript.append(f"{name}:")

    # The cases.

    def test_tab_through_the_main_window_and_hear_the_rate_on_the_slider(self):
        self.case("main window")
        self.start()
        self.step(None, r"^Horavell", r"^OK push button")
        self.step("Tab", r"^Cancel push button")
        self.step("Tab", r"^Calibrate\.\.\. push button")
        self.step("Tab", r"^Rate slider", USUAL)
        self.step("Right", r"0\.0001% faster than usual\.")
        self.step("Right", r"0\.0002% faster than usual\.")
        self.step("Page_Down", r"0\.0085% faster than usual\.")
        said = self.step("Left", r"0\.0084% faster than usual\.")
        self.assertFalse([line for line in said if re.search(r"^\d+$", line)], said)
        # "Where am I": the rate, and no share of the bar's range.
        said = self.step("KP_Enter", r"^Rate slider", r"0\.0084% faster than usual\.")
        self.assertFalse([line for line in said if "percent" in line], said)
        self.step("Tab", r"^Reset push button")
        said = self.step("Return", USUAL)
        self.assertEqual(len([line for line in said if re.search(USUAL, line)]), 1, said)

    def test_a_loaded_rate_is_announced(self):
        self.case("a loaded settings file")
        self.start(tweak=500)
        self.step(None, r"0\.0417% faster than usual\.")

    def test_the_calibration_dialog_filled_in_and_ok(self):
        self.case("calibration dialog")
        self.start()
        self.step(None, r"^OK push button")
        self.step("alt+a", r"Horavell - Calibration", r"^Drift")
        self.step("9", r"9")
        self.step("Tab", r"^every")
        self.step("2", r"2")
        self.step("Tab", r"^OK push button")
        self.step("Tab", r"^Cancel push button")
        self.step("Tab", r"My computer clock", r"loses")
        self.step("Down", r"gains")
        self.step("Tab", r"Drift in", r"second\(s\)")
        self.step("Down", r"minute\(s\)")
        self.step("Tab", r"Period in", r"day\(s\)")
        self.step("Down", r"week\(s\)")
        # Gains 9 minute(s) every 2 week(s). Alt+A clicked Calibrate without taking the focus
        # from OK, where it comes back.
        self.step("Return", r"0\.0446% slower than usual\.", r"^OK push button")

    def test_an_error_box_is_read_and_the_focus_comes_back(self):
        self.case("error box")
        self.start()
        self.step(None, r"^OK push button")
        self.step("alt+a", r"^Drift")
        self.step("5", r"5")
        self.step("Tab", r"^every")
        self.step("0", r"0")
        self.step("Return", r"^alert Horavell", r"Floating point division by zero\.",
                  r"^OK push button")
        # The keyboard goes back to the main window's OK as the box and the dialog under it
        # close, and the next key works there.
        self.step("Return", r"^Horavell - .*frame", r"^OK push button")
        self.step("Tab", r"^Cancel push button")

    def test_time_checks_with_two_checks_and_use_this_rate(self):
        self.case("time checks")
        # A check two days back, when the PC was 4 s behind the true time; the PC is right now.
        first = now_serial() - 2.0
        self.start(checks=f"[Time checks]\nCheck 1 PC time={first!r}\n"
                          f"Check 1 true time={first + 4 / 86400!r}\n"
                          "Check 1 posted millisecs=0\nCount=1\nPosted millisecs=0\n")
        self.step(None, r"^OK push button")
        self.step("alt+a", r"^Drift")
        self.step("alt+t", r"Horavell - Time checks", r"^Note push button")
        self.step("shift+Tab", r"PC time \(type the true time over it\)")
        self.step("Tab Tab", r"Time checks: date, PC time, true time")
        # A line is read cell by cell, each after its column's heading.
        self.step("Down", r"^Date \d{4}-\d\d-\d\d, PC time [\d:.]+, true time [\d:.]+, "
                  r"PC ahead \(\+\) or behind \(-\) -4\.0 s")
        self.step("shift+Tab", r"^Note push button")
        self.step("Return", r"Without correction your computer's clock gains 2\.\d\d s a day")
        # Both dialogs close, and the keyboard is back on the main window's OK.
        self.step("alt+u", r"0\.00\d\d% slower than usual\.", r"^Horavell - .*frame",
                  r"^OK push button")
        self.step("Tab", r"^Cancel push button")
        # Note saved the checks at once.
        self.assertEqual(read_settings(self.run_.settings_file)["Time checks"]["Count"], "2")

    def test_the_about_box_is_read(self):
        self.case("About box")
        self.start()
        self.step(None, r"^OK push button")
        self.step("Escape")  # Cancel: the program goes into the tray
        self.run_.open_tray_menu()
        self.step("Up", r"Exit")
        self.step("Up", r"About")
        self.step("Return", r"^Horavell - About dialog Horavell, version 1\.00\. Copyright \(c\) "
                  r"2026 Wexmoor Software\. Website: www\.horavell\.example\. "
                  r"Email: hi@horavell\.example\.$", r"^OK push button")
        self.step("Return")

    def test_the_tray_menu_reads_its_options_with_their_state(self):
        self.case("tray menu")
        self.start()
        self.step(None, r"^OK push button")
        self.step("Escape")
        self.run_.open_tray_menu()
        self.step("Down", r"Tweak\.\.\.")
        self.step("Down", r"^Display Hints check box checked")
        self.step("Down", r"^Auto Closedown check box not checked")
        self.step("Return")
        self.run_.open_tray_menu()
        self.step("Down Down Down", r"^Auto Closedown check box checked")
        self.step("Escape")


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--window-manager", choices=("openbox", "xfwm4"), default="openbox")
    args, sys.argv[1:] = parser.parse_known_args()
    OPTIONS.window_manager = args.window_manager
    code = run_program_tests(__doc__.splitlines()[0], OPTIONS, ScreenReaderTest.transcript,
                             tools=(OPTIONS.window_manager, "xprop", "dbus-daemon", "dbus-send",
                                    "orca", BUS_LAUNCHER))
    return code


if __name__ == "__main__":
    sys.exit(main())
