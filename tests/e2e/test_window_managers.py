#!/usr/bin/python3
"""The real Linux program under the window managers of bare and light desktops, openbox and
xfwm4, with the trayer tray host: dialogs and message boxes stay above the window they belong
to, cannot be minimised away, ask for no minimise or maximise button, leave the main window
looking as it did, and give the keyboard back to the control that had it.

    test_window_managers.py --program build/dev/app/horavell [--artifacts DIR]
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from desktop import ProgramRun, run_program_tests, start_desktop_and_bus
from test_program import OK_BUTTON, read_settings
from testbus import stop_session, wait_until

OPTIONS = argparse.Namespace(program=None, artifacts=None)

# Points in the main window's client area: the slider's thumb at position 0 (the slider lies
# at 68, 8 in the panel at 0, 4 and is 281 x 25), and a point of the sentence.
SLIDER_THUMB = (68 + 140, 4 + 8 + 12)
SENTENCE = (200, 60)
# What must look the same while a dialog is open (x, y, width, height in the client area): the
# panel left and right of the slider with "Slower" and "Faster", and below it the sentence and
# the buttons. The slider's thumb loses its focus frame while the window is inactive, as it
# should.
UNCHANGED_WHILE_OWNED = ((0, 4, 68, 41), (349, 4, 75, 41), (0, 45, 424, 63))

# _MOTIF_WM_HINTS: flags, functions, decorations.
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x08, 0x10
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40


class WindowManager:
    """A window manager on a VirtualDesktop, with a home and configuration folder of its own
    (so the stock configuration from /etc/xdg applies) and no session of the user's."""

    def __init__(self, desktop, folder, command):
        self.desktop = desktop
        self.home = Path(folder)
        self.command = command
        self.process = None

    def __enter__(self):
        runtime = self.home / "runtime"
        runtime.mkdir(parents=True, exist_ok=True, mode=0o700)
        env = self.desktop.environment()
        env.update({"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.home / "config"),
                    "XDG_RUNTIME_DIR": str(runtime)})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.process = self.desktop.start_window_manager(self.command, env)
        return self

    def __exit__(self, *exc):
        # The whole session: xfwm4 runs under a bus session of its own.
        stop_session(self.process)


class OpenboxTest(unittest.TestCase):
    """openbox, the window manager of many bare desktops. It offers minimising on every window
    whatever the window asks for, and has no taskbar."""

    figures = []
    NAME = "openbox"
    COMMAND = ["openbox", "--sm-disable"]
    # The actions that the window manager leaves to a window asking for no minimise box.
    MINIMIZE_ALLOWED = True

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix=f"horavell-{self.NAME}-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder)
        manager = WindowManager(self.desktop, self.folder / "wm", self.COMMAND).__enter__()
        self.addCleanup(manager.__exit__)
        # The system's own boot clock: a posting, if the first tick makes one, goes to the test
        # time service with a rate of 0.
        self.run_ = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config")
        self.run_.start()
        self.addCleanup(self.run_.kill)

    # X properties.

    def prop(self, window, name):
        return self.desktop.run("xprop", "-id", str(window), name, check=False)

    def numbers(self, window, name):
        text = self.prop(window, name)
        return [int(value, 0) for value in re.findall(r"0x[0-9a-f]+|\b\d+\b", text.split("=", 1)[-1])]

    def transient_for(self, window):
        match = re.search(r"window id # (0x[0-9a-f]+)", self.prop(window, "WM_TRANSIENT_FOR"))
        return int(match.group(1), 16) if match else None

    def wm_state(self, window):
        match = re.search(r"window state: (\w+)", self.prop(window, "WM_STATE"))
        return match.group(1) if match else "Withdrawn"

    def stacking(self):
        text = self.desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", text)]

    def active_window(self):
        match = re.search(r"window id # (0x[0-9a-f]+)",
                          self.desktop.run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        return int(match.group(1), 16) if match else None

    # Checks.

    def assertAsksForNoMinimizeOrMaximize(self, window, name):
        """The hints that window managers read: Motif's, a fixed size, and what the window manager
        allows."""
        flags, functions, decorations = self.numbers(window, "_MOTIF_WM_HINTS")[:3]
        self.assertEqual(flags & 3, 3, f"{name}: Motif hints name functions and decorations")
        self.assertFalse(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), name)
        self.assertFalse(decorations & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), name)
        hints = self.prop(window, "WM_NORMAL_HINTS")
        low = re.search(r"minimum size: (\d+) by (\d+)", hints)
        high = re.search(r"maximum size: (\d+) by (\d+)", hints)
        self.assertTrue(low and high, f"{name}: {hints}")
        self.assertEqual(low.groups(), high.groups(), f"{name}: fixed size")
        allowed = self.prop(window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertNotIn("MAXIMIZE", allowed, name)
        self.assertNotIn("RESIZE", allowed, name)
        if not self.MINIMIZE_ALLOWED:
            self.assertNotIn("MINIMIZE", allowed, name)

    def assertOwnedAndModal(self, window, owner, name):
        self.assertEqual(self.transient_for(window), owner, f"{name}: WM_TRANSIENT_FOR")
        self.assertIn("_NET_WM_STATE_MODAL", self.prop(window, "_NET_WM_STATE"), name)

    def assertComesBackWhenMinimized(self, window, name):
        self.desktop.run("xdotool", "windowminimize", str(window))
        self.assertTrue(wait_until(lambda: self.wm_state(window) == "Normal"
                                   and self.desktop.is_viewable(window), 10),
                        f"{name} stayed minimised ({self.wm_state(window)})")

    def shoot(self, window, name):
        path = self.artifacts / f"{self.NAME}-{name}.png"
        self.desktop.screenshot(window, path)
        self.figures.append(f"screenshot {name}: {path}")
        return path

    def shoot_screen(self, name):
        path = self.artifacts / f"{self.NAME}-{name}-screen.png"
        self.desktop.run("import", "-window", "root", str(path))
        self.figures.append(f"screenshot {name} (whole screen): {path}")
        return path

    def differing_pixels(self, first, second, area):
        x, y, width, height = area
        crop = f"{width}x{height}+{x}+{y}"
        result = subprocess.run(
            ["compare", "-metric", "AE", f"{first}[{crop}]", f"{second}[{crop}]", "null:"],
            capture_output=True, text=True)
        return int(float(result.stderr.split()[0]))

    def exit_and_read_settings(self):
        self.run_.choose_from_tray("e")
        self.assertEqual(self.run_.wait(10), 0)
        return read_settings(self.run_.settings_file)

    # The cases.

    def test_calibration_and_its_message_box_stay_above_the_main_window_and_give_back_the_focus(
            self):
        run = self.run_
        main, _ = run.first_tick()
        self.assertAsksForNoMinimizeOrMaximize(main, "main window")
        # The slider takes the focus (a click on its thumb moves nothing); Alt+A opens the
        # calibration dialog without moving the focus.
        self.desktop.click(main, *SLIDER_THUMB)
        before = self.shoot(main, "main")
        self.desktop.keys("alt+a")
        dialog = run.window(r"^Horavell - Calibration$")
        self.assertOwnedAndModal(dialog, main, "calibration dialog")
        self.assertAsksForNoMinimizeOrMaximize(dialog, "calibration dialog")

        # A click on the main window and on its OK button: the dialog stays above and keeps
        # the keyboard, and the main window takes no input.
        self.desktop.click(main, *SENTENCE)
        self.desktop.click(main, *OK_BUTTON)
        self.assertTrue(wait_until(lambda: self.stacking().index(dialog)
                                   > self.stacking().index(main), 5),
                        "the main window was raised over the dialog")
        self.assertTrue(wait_until(lambda: self.active_window() == dialog, 5),
                        "the dialog lost the keyboard")
        self.assertTrue(self.desktop.is_viewable(main), "the disabled main window took a click")
        during = self.shoot(main, "main-under-dialog")
        self.shoot_screen("calibration")
        for area in UNCHANGED_WHILE_OWNED:
            self.assertEqual(self.differing_pixels(before, during, area), 0,
                             f"the main window changed its look under the dialog in {area} "
                             f"({before}, {during})")

        # Minimising the dialog: openbox minimises its owner with it, which is the taskbar's
        # minimise, so the program goes into the tray and takes the dialog along; Tweak...
        # brings both back. xfwm4 refuses to minimise the dialog.
        self.desktop.run("xdotool", "windowminimize", str(dialog))
        if self.MINIMIZE_ALLOWED:
            self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(dialog)
                                       and not self.desktop.is_viewable(main), 10),
                            "the dialog went without the main window")
            self.run_.choose_from_tray("t")
        back = wait_until(lambda: all(self.wm_state(window) == "Normal"
                                      and self.desktop.is_viewable(window)
                                      for window in (main, dialog)), 10)
        self.assertTrue(back, "the dialog and the main window did not come back")

        # OK with an empty drift field: the error box belongs to the dialog. Minimised, it comes
        # back at once; openbox minimises its owners with it, so the program goes into the tray
        # and the box stays to be answered.
        self.desktop.focus(dialog)
        self.desktop.keys("BackSpace", "Return")
        box = run.window(r"^Horavell$")
        self.assertOwnedAndModal(box, dialog, "message box")
        self.assertComesBackWhenMinimized(box, "the message box")
        self.shoot_screen("message-box")
        self.desktop.focus(box)
        self.desktop.keys("Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(dialog), 10),
                        "the dialog did not close after the error")
        if self.MINIMIZE_ALLOWED:
            self.run_.choose_from_tray("t")

        # The keyboard is back on the slider: Right moves it one step, Enter is OK. Back through
        # Tweak... the focus is on OK instead, so Right moves nothing.
        self.assertTrue(wait_until(lambda: self.active_window() == main, 5),
                        "the main window did not get the keyboard back")
        self.desktop.keys("Right", "Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 10),
                        "Enter did not reach the main window")
        saved = self.exit_and_read_settings()
        self.assertEqual(saved["DateTime"]["Tweak millisecs"],
                         "0" if self.MINIMIZE_ALLOWED else "1")
        self.assertEqual(saved["Calib. Dlg"]["Drift"], "0")

    def test_about_alone_cannot_be_minimised_away(self):
        run = self.run_
        main, _ = run.first_tick()
        self.desktop.click(main, *OK_BUTTON)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 10))
        self.run_.choose_from_tray("a")
        about = run.window(r"^Horavell - About$")
        # The main window is hidden: the About box belongs to none of the program's windows
        # (Qt names its own hidden leader window, which no window manager shows) and stands
        # alone.
        self.assertNotEqual(self.transient_for(about), main)
        self.assertIn("_NET_WM_STATE_MODAL", self.prop(about, "_NET_WM_STATE"))
        self.assertAsksForNoMinimizeOrMaximize(about, "About box")
        self.assertComesBackWhenMinimized(about, "the About box")
        self.shoot(about, "about")
        self.shoot_screen("about")
        self.desktop.focus(about)
        self.desktop.keys("Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(about), 10))
        self.assertTrue(wait_until(self.desktop.tray_icons, 10), "the icon did not come back")
        self.assertFalse(self.desktop.is_viewable(main), "About brought the main window back")
        self.exit_and_read_settings()


class Xfwm4Test(OpenboxTest):
    """xfwm4, Xfce's window manager, which honours the Motif hints."""

    NAME = "xfwm4"
    # Under a bus session of its own, for its settings service.
    COMMAND = ["dbus-run-session", "--", "xfwm4", "--compositor=off"]
    MINIMIZE_ALLOWED = False


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, OpenboxTest.figures,
                             tools=("openbox", "xfwm4", "dbus-run-session", "xprop", "compare"))


if __name__ == "__main__":
    sys.exit(main())
