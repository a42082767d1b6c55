#!/usr/bin/python3
"""The real Linux program read and driven through AT-SPI, as a screen reader (Orca) does it:
every text a sighted user reads is there as a name or a text, and a value set on the slider,
an action on a button or radio button and text set into an edit field run the program's own
handlers, as the mouse and the keyboard do. The saved settings file shows the results.

    test_accessibility.py --program build/dev/app/horavell [--artifacts DIR]

Runs on a virtual desktop with the trayer tray host, a private session bus carrying the
accessibility bus (at-spi-bus-launcher) and the test time service on a private system bus.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from desktop import ProgramRun, VirtualDesktop, run_program_tests
from test_program import CALIBRATE_BUTTON, OK_BUTTON, read_settings
from testbus import TestBus, stop_process, wait_until

from gi.repository import GLib

OPTIONS = argparse.Namespace(program=None, artifacts=None)
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


# Points to click in the calibration dialog: the middle of the gains, minute(s) and week(s)
# buttons (each panel's second button, at 2, 20 in its panel) and of the drift field.
GAINS = (120 + 10, 8 + 28)
MINUTES = (212 + 10, 8 + 28)
WEEKS = (364 + 10, 8 + 28)
DRIFT_FIELD = (180 + 14, 16 + 12)


class AccessibilityBus:
    """A session bus of its own (no service is ever started from it) with at-spi-bus-launcher
    on it, which starts the accessibility bus and its registry. Nothing reaches a user's own
    desktop session."""

    def __init__(self, desktop, folder):
        self.desktop = desktop
        self.folder = Path(folder)
        self.processes = []
        self.session_address = None
        self.address = None

    def __enter__(self):
        self.folder.mkdir(parents=True, exist_ok=True, mode=0o700)
        config = self.folder / "session.conf"
        config.write_text(SESSION_BUS_CONFIG.format(socket=self.folder / "session"))
        daemon = subprocess.Popen(
            ["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}",
             "--print-address=1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        self.processes.append(daemon)
        self.session_address = daemon.stdout.readline().strip()
        self.processes.append(subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately"], env=self.environment(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
        self.address = wait_until(self.ask_address, 10)
        if not self.address:
            self.__exit__()
            raise RuntimeError("the accessibility bus did not start")
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []

    def ask_address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.environment(), capture_output=True, text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 and result.stdout.strip() else None

    def environment(self, base=None):
        env = self.desktop.environment(base)
        # Clients find the accessibility bus through org.a11y.Bus on the session bus (Qt 6.4
        # ignores the bridge when AT_SPI_BUS_ADDRESS names the bus instead).
        env.update({"DBUS_SESSION_BUS_ADDRESS": self.session_address,
                    "XDG_RUNTIME_DIR": str(self.folder)})
        env.pop("AT_SPI_BUS_ADDRESS", None)
        return env


class AccessibleRun(ProgramRun):
    """The program with Qt's AT-SPI bridge on (as when a screen reader runs)."""

    def __init__(self, *args, accessibility, **kwargs):
        super().__init__(*args, **kwargs)
        self.accessibility = accessibility

    def environment(self):
        env = super().environment()
        # The session bus carries only the accessibility bus: no StatusNotifierItem host is on
        # it, so the icon docks in trayer as without it.
        env = self.accessibility.environment(env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


class AccessibleProgramCase(unittest.TestCase):
    """One desktop and one accessibility bus for all cases (the AT-SPI client keeps its
    connection for the life of the process); each case starts its own program run
    (start_program), in a settings folder of its own."""

    figures = []

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="horavell-a11y-"))
        cls.desktop = VirtualDesktop()
        cls.desktop.start()
        cls.bus = TestBus(cls.folder / "bus")
        cls.bus.start()
        cls.accessibility = AccessibilityBus(cls.desktop, cls.folder / "a11y").__enter__()
        os.environ.update(cls.accessibility.environment())
        import pyatspi  # only now: it connects to the accessibility bus named above
        cls.pyatspi = pyatspi

    @classmethod
    def tearDownClass(cls):
        cls.accessibility.__exit__()
        cls.bus.stop()
        cls.desktop.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.config = Path(tempfile.mkdtemp(prefix="config-", dir=self.folder))

    def start_program(self):
        """Starts the program on the settings written to self.config so far."""
        self.run_ = AccessibleRun(OPTIONS.program, self.desktop, self.bus, self.config,
                                  accessibility=self.accessibility)
        self.run_.start()
        self.addCleanup(self.run_.kill)

    # AT-SPI.

    def application(self):
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.get_process_id() == self.run_.pid:
                    return app
            return None
        app = wait_until(find, 15)
        self.assertIsNotNone(app, "the program is not on the accessibility bus")
        return app

    def window(self, name_start):
        def find():
            for window in self.application():
                if window is not None and window.name.startswith(name_start):
                    return window
            return None
        window = wait_until(find, 10)
        self.assertIsNotNone(window, f"no window named {name_start!r} on the accessibility bus")
        return window

    def named(self, window, role, name):
        """The control of that role and name (a name as the user reads it)."""
        for accessible in walk(window):
            if accessible.getRoleName() == role and accessible.name.strip() == name:
                return accessible
        self.fail(f"no {role} named {name!r} in {window.name!r}: {self.names(window)}")

    def names(self, window):
        return [(a.getRoleName(), a.name) for a in walk(window) if a.name]

    def of_role(self, window, role):
        return [a for a in walk(window) if a.getRoleName() == role]

    def act(self, accessible, *action_names):
        """Runs the first of the named actions that the control offers."""
        action = accessible.queryAction()
        offered = [action.getName(i) for i in range(action.nActions)]
        for name in action_names:
            if name in offered:
                self.assertTrue(action.doAction(offered.index(name)))
                return
        self.fail(f"{accessible.name!r} offers none of {action_names}: {offered}")

    def text_of(self, accessible):
        text = accessible.queryText()
        return text.getText(0, text.characterCount)

    def set_text(self, accessible, value):
        self.assertTrue(accessible.queryEditableText().setTextContents(value))

    def wait_for_label(self, window, name):
        found = wait_until(lambda: any(a.getRoleName() == "label" and a.name == name
                                       for a in walk(window)), 10)
        self.assertTrue(found, f"no label reads {name!r}: {self.names(window)}")

    def shoot(self, name_pattern, name):
        window = self.run_.window(name_pattern)
        path = self.artifacts / f"a11y-{name}.png"
        self.desktop.screenshot(window, path)
        self.figures.append(f"screenshot {name}: {path}")

    def exit_and_read_settings(self):
        self.run_.choose_from_tray("e")
        self.assertEqual(self.run_.wait(10), 0)
        return read_settings(self.run_.settings_file)



class AccessibilityTest(AccessibleProgramCase):
    def setUp(self):
        super().setUp()
        self.start_program()

    def test_main_window_and_calibration_read_and_driven_through_at_spi(self):
        self.run_.first_tick()
        main = self.window("Horavell - ")
        for role, name in (("label", "Slower"), ("label", "Faster"),
                           ("label", "Your computer's time will run at its usual speed."),
                           ("push button", "OK"), ("push button", "Cancel"),
                           ("push button", "Reset"), ("push button", "Calibrate...")):
            self.named(main, role, name)

        # The slider is named, its value the sentence in words (no number, which a screen reader
        # would speak with a share of the range); its Increase action is the right arrow.
        slider = self.named(main, "slider", "Rate")
        self.assertEqual(slider.description, "Your computer's time will run at its usual speed.")
        self.assertRaises(NotImplementedError, slider.queryValue)
        for _ in range(3):
            self.act(slider, "Increase")
        self.wait_for_label(main, "Your computer's time will run 0.0003% faster than usual.")
        self.assertEqual(slider.description,
                         "Your computer's time will run 0.0003% faster than usual.")
        self.shoot(ProgramRun.CAPTION_CLOCK, "main-slider-3")

        # Calibrate: gains 9 minute(s) every 2 week(s) is 540,000 ms over 14 x 72 intervals,
        # -535.71 ms per interval (the slider stands at -536).
        self.act(self.named(main, "push button", "Calibrate..."), "Press")
        dialog = self.window("Horavell - Calibration")
        for role, name in (("label", "My computer clock"), ("label", "every"),
                           ("radio button", "loses"), ("radio button", "gains"),
                           ("radio button", "second(s)"), ("radio button", "minute(s)"),
                           ("radio button", "day(s)"), ("radio button", "week(s)"),
                           ("push button", "OK"), ("push button", "Cancel")):
            self.named(dialog, role, name)
        fields = self.of_role(dialog, "text")
        self.assertEqual([(field.name, self.text_of(field)) for field in fields],
                         [("Drift", "0"), ("every", "1")])
        self.assertEqual([panel.name for panel in self.of_role(dialog, "panel")],
                         ["My computer clock", "Drift in", "Period in"])
        for choice in ("gains", "minute(s)", "week(s)"):
            self.act(self.named(dialog, "radio button", choice), "Toggle", "Press")
        drift, period = fields
        self.set_text(drift, "9")
        self.set_text(period, "2")
        self.shoot(r"^Horavell - Calibration$", "calibration-driven")
        self.act(self.named(dialog, "push button", "OK"), "Press")
        self.wait_for_label(main, "Your computer's time will run 0.0446% slower than usual.")

        # OK puts the slider's rate in force and hides the window into the tray.
        main_window = self.run_.window(ProgramRun.CAPTION_CLOCK)
        self.act(self.named(main, "push button", "OK"), "Press")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main_window), 10))
        self.assertCalibrationSaved(self.exit_and_read_settings())

    def test_the_same_entries_by_mouse_and_keyboard_save_the_same(self):
        main, _ = self.run_.first_tick()
        self.desktop.click(main, *CALIBRATE_BUTTON)
        dialog = self.run_.window(r"^Horavell - Calibration$")
        for point in (GAINS, MINUTES, WEEKS):
            self.desktop.click(dialog, *point)
        self.desktop.click(dialog, *DRIFT_FIELD)
        self.desktop.keys("End", "BackSpace")
        self.desktop.type("9")
        self.desktop.keys("Tab")  # the period field, its text selected
        self.desktop.type("2")
        self.desktop.keys("Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(dialog), 10))
        self.desktop.click(main, *OK_BUTTON)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 10))
        self.assertCalibrationSaved(self.exit_and_read_settings())

    def assertCalibrationSaved(self, saved):
        """Gains 9 minute(s) every 2 week(s), put in force."""
        self.assertAlmostEqual(float(saved["DateTime"]["Tweak millisecs"]), -540_000 / 1008,
                               places=9)
        self.assertEqual(saved["Calib. Dlg"], {"Loses/Gains": "0", "Drift": "9", "Secs/Mins": "0",
                                               "Period": "2", "Days/Weeks": "0"})

    def test_tray_menu_read_and_chosen_through_at_spi(self):
        main_window, _ = self.run_.first_tick()
        self.act(self.named(self.window("Horavell - "), "push button", "Cancel"), "Press")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main_window), 10))
        # A popup menu is no child of the application: a screen reader meets it through the
        # focus of its selected item, which the arrow keys move.
        focused = []
        listener = lambda event: focused.append(event.source)  # noqa: E731
        self.pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
        self.addCleanup(self.pyatspi.Registry.deregisterEventListener, listener,
                        "object:state-changed:focused")
        context = GLib.MainContext.default()

        def focused_item():
            while context.iteration(False):
                pass
            return next((item for item in reversed(focused) if item is not None
                         and item.getRoleName() == "menu item"), None)

        for choice in ("Auto Closedown", "Exit"):
            focused.clear()
            self.run_.open_tray_menu()
            self.desktop.keys("Down")
            item = wait_until(focused_item, 10)
            self.assertIsNotNone(item, "no menu item got the focus on the accessibility bus")
            self.assertEqual(item.name, "Tweak...")
            menu = item.parent
            self.assertEqual(menu.getRoleName(), "popup menu")
            items = [(item.getRoleName(), item.name,
                      item.getState().contains(self.pyatspi.STATE_CHECKED)) for item in menu]
            self.assertEqual(items, [
                ("menu item", "Tweak...", False), ("check box", "Display Hints", True),
                ("check box", "Auto Closedown", choice == "Exit"),
                ("check box", "Minimize on Run", False), ("menu item", "Help...", False),
                ("menu item", "About", False), ("menu item", "Exit", False)])
            # The open menu is one of the program's windows.
            self.assertIn(menu, list(self.application()))
            if choice == "Exit":
                self.shoot(r".*", "tray-menu")
            self.act(self.named(menu, "check box" if choice == "Auto Closedown" else "menu item",
                                choice), "Press")
        self.assertEqual(self.run_.wait(10), 0)
        self.assertEqual(read_settings(self.run_.settings_file)["Options"]["Auto Closedown"], "1")

    def test_about_box_read_through_at_spi(self):
        main_window, _ = self.run_.first_tick()
        self.act(self.named(self.window("Horavell - "), "push button", "Cancel"), "Press")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main_window), 10))
        self.run_.choose_from_tray("a")
        about = self.window("Horavell - About")
        # The box of loose labels reads as one text, the version as a number; the picture has
        # a name.
        self.named(about, "label", "Horavell, version 1.00. Copyright (c) 2026 Wexmoor Software. "
                                   "Website: www.horavell.example. Email: hi@horavell.example.")
        self.named(about, "image", "Horavell")
        self.shoot(r"^Horavell - About$", "about")
        self.act(self.named(about, "push button", "OK"), "Press")
        self.assertTrue(wait_until(self.desktop.tray_icons, 10), "the icon did not come back")
        self.exit_and_read_settings()


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, AccessibilityTest.figures,
                             tools=("dbus-daemon", "dbus-send", BUS_LAUNCHER))


if __name__ == "__main__":
    sys.exit(main())
