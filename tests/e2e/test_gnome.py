#!/usr/bin/python3
"""The real Linux program in a GNOME session: GNOME Shell 43 headless with XWayland (gnome.py),
once with the AppIndicator extension, whose StatusNotifierItem host draws the program's menu in
the top bar, and once as plain GNOME, which has no notification area at all. The program runs
through XWayland, as it does wherever an X server runs beside Wayland. Each run is one short
journey: start, OK into the tray (or the road without one), the menu by mouse and by keyboard
with Escape and a click beside it, Tweak..., the calibration dialog in front and modal, About,
and Exit with the settings saved. Screenshots go to DIR.

    test_gnome.py --program build/dev/app/horavell [--artifacts DIR]
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import gnome
from desktop import ProgramRun, run_program_tests
from test_desktops import Journey
from test_program import CALIBRATE_BUTTON, OK_BUTTON, read_settings
from testbus import TestBus, wait_until

OPTIONS = argparse.Namespace(program=None, artifacts=None)
ICON_GREEN = "#008000"
# The items of the program's menu as the extension draws it, one under the other.
MENU_ITEMS = ["Tweak...", "Display Hints", "Auto Closedown", "Minimize on Run", "Help...",
              "About", "Exit"]
# Below the top bar, where the extension's menu opens under the icon.
MENU_AREA_HEIGHT = 320
# The grey of the highlighted item in GNOME Shell 43's menus (its background is 48).
HIGHLIGHT_GREYS = (68, 78)
# Two pictures of the menu area this far apart (seconds) and at most this many pixels apart show
# the shell at rest.
SETTLE_PAUSE = 0.2
SETTLED_PIXELS = 20
# The minimise function among a window's Motif functions (_MOTIF_WM_HINTS, its second value).
MWM_FUNC_MINIMIZE = 0x08


class GnomeRun(ProgramRun):
    """The program as a client of the GNOME session, on the platform it chooses itself."""

    def environment(self):
        env = super().environment()
        env.pop("QT_QPA_PLATFORM")
        return self.desktop.environment(env)


class GnomeJourney(Journey):
    """GNOME Shell with or without the AppIndicator extension, and the program in it."""

    EXTENSION = None

    def setUp(self):
        missing = gnome.missing_tools(self.EXTENSION)
        if missing:
            self.skipTest(f"needs {', '.join(missing)}")
        self.folder = Path(tempfile.mkdtemp(prefix=f"horavell-{self.NAME}-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.bus = TestBus(self.folder / "bus")
        self.bus.start()
        self.addCleanup(self.bus.stop)
        self.desktop = gnome.GnomeShell(self.bus.address, self.EXTENSION)
        # Stopped, and its log kept, also after a start that failed half way.
        self.addCleanup(self.desktop.stop)
        self.addCleanup(self.keep_log)
        self.desktop.start()

    def keep_log(self):
        if self.desktop.log.exists():
            shutil.copy(self.desktop.log, self.artifacts / f"{self.NAME}-gnome-shell.log")

    def start_program(self):
        run = GnomeRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config")
        run.start()
        self.addCleanup(run.kill)
        main, _ = run.first_tick(30)
        # Placed by mutter once it has the focus.
        self.wait_focused(main, "the main window at start")
        return run, main

    def screen(self, name, told=True):
        path = self.artifacts / f"{self.NAME}-{name}.png"
        self.desktop.screenshot(path)
        if told:
            self.figures.append(f"screenshot {self.NAME} {name}: {path}")
        return path

    def screen_showing(self, window, name):
        """A screenshot once the shell shows the window (it does a moment after the window
        maps): more than the desktop's one colour where the window stands."""
        left, top, width, height = self.desktop.geometry(window)

        def shown():
            path = self.screen(name, told=False)
            colours = self.desktop.run("convert", str(path), "-crop",
                                       f"{width}x{height}+{left}+{top}", "+repage", "-format",
                                       "%k", "info:")
            return int(colours) > 2 and path
        path = wait_until(shown, 5)
        if not path:
            self.fail(f"the shell does not show {name} ({self.screen('not-shown')})")
        self.figures.append(f"screenshot {self.NAME} {name}: {path}")

    def wait_focused(self, window, what):
        if not wait_until(lambda: self.desktop.active_window() == window, 10):
            self.fail(f"{what} has not the focus ({self.screen('no-focus')})")

    def assert_in_front(self, window, behind):
        stacking = self.desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        order = [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", stacking)]
        if order.index(window) < order.index(behind):
            self.fail(f"{window:#x} is behind {behind:#x} ({self.screen('behind')})")

    def calibration_in_front(self, run, main):
        """Calibrate...: the dialog in front of the main window with the focus, and modal;
        Escape cancels it."""
        self.desktop.click(main, *CALIBRATE_BUTTON)
        dialog = run.window("^Horavell - Calibration$")
        self.figures.append(f"{self.NAME}: the calibration dialog is transient for "
                            f"{self.prop(dialog, 'WM_TRANSIENT_FOR').split('#')[-1].strip()}, "
                            f"the main window is {main:#x}")
        self.assertIn("_NET_WM_STATE_MODAL", self.prop(dialog, "_NET_WM_STATE"))
        self.assert_in_front(dialog, main)
        self.wait_focused(dialog, "the calibration dialog")
        self.screen_showing(dialog, "calibration")
        # Modal: a click on the main window's OK leaves both as they are, the dialog in front.
        self.desktop.click(main, *OK_BUTTON)
        time.sleep(0.5)
        self.assertTrue(self.desktop.is_viewable(main) and self.desktop.is_viewable(dialog),
                        "the main window took a click while the dialog was open")
        self.assert_in_front(dialog, main)
        self.desktop.keys("Escape")
        self.wait_hidden(dialog, "the calibration dialog")
        self.wait_focused(main, "the main window after the dialog")


class WithAppIndicatorTest(GnomeJourney, unittest.TestCase):
    """The AppIndicator extension: the icon in the top bar, and the program's menu drawn by the
    shell on a click (left or right). Its double click is Activate, which brings the window
    back."""

    NAME = "gnome-appindicator"
    EXTENSION = True

    def icon_point(self, run=None):
        """The icon's middle in the top bar, found by its colours (the shell scales it)."""
        def find():
            path = self.screen("top-bar", told=False)
            box = self.desktop.run("convert", str(path), "-crop",
                                   f"{self.desktop.size[0]}x{gnome.PANEL_HEIGHT}+0+0", "+repage",
                                   "-fuzz", "10%", "-fill", "black", "+opaque", ICON_GREEN,
                                   "-trim", "-format", "%w %h %X %Y", "info:",
                                   check=False).split()
            if len(box) != 4 or box[:2] == ["1", "1"]:
                return None
            width, height, x, y = (int(value) for value in box)
            return x + width // 2, y + height // 2
        point = wait_until(find, 10)
        self.assertIsNotNone(point, "no icon in the top bar")
        return point

    def menu_area(self, name):
        """The screen below the top bar, where the shell's menu opens, as a picture."""
        path = self.screen(name, told=False)
        area = self.folder / f"{name}-area.png"
        self.desktop.run("convert", str(path), "-crop",
                         f"{self.desktop.size[0]}x{MENU_AREA_HEIGHT}+0+{gnome.PANEL_HEIGHT}",
                         "+repage", str(area))
        return area

    def settled_menu_area(self, name, timeout=5):
        """The menu area once the shell draws it alike twice a moment apart, or None: a picture
        taken while a menu or a window fades in or out (the shell draws a hidden window for a
        while, longer when it is short of time) tells neither state."""
        last = self.menu_area(name)

        def settled():
            nonlocal last
            time.sleep(SETTLE_PAUSE)
            now = self.menu_area(f"{name}-next")
            if self.pixels_apart(last, now) <= SETTLED_PIXELS:
                return now
            last = now.replace(last)
            return None
        return wait_until(settled, timeout)

    def pixels_apart(self, first, second):
        result = subprocess.run(["compare", "-metric", "AE", str(first), str(second), "null:"],
                                capture_output=True, text=True)
        return int(float(result.stderr.split()[0]))

    def differs(self, first, second):
        return self.pixels_apart(first, second) > 1000

    def menu_changed(self, closed, changed):
        """Waits for the settled menu area to differ from `closed` (changed) or to match it."""
        def seen():
            area = self.settled_menu_area("menu")
            return area and self.differs(closed, area) == changed
        return wait_until(seen, 10)

    def open_shell_menu(self, button=3):
        """A click on the icon; returns the picture of the closed menu once the shell shows the
        menu at rest. An item that the AppIndicator extension gave up on (GnomeShell.item_lost)
        is put back once, as a new item."""
        for attempt in range(2):
            closed = self.settled_menu_area("menu-closed")
            if not closed:
                self.fail(f"the shell's screen does not settle ({self.screen('unsettled')})")
            for _ in range(3):
                self.desktop.press(*self.icon_point(), button)
                if self.menu_changed(closed, True):
                    return closed
            lost = self.desktop.item_lost()
            if not lost:
                break
            if attempt == 1:
                self.skipTest(f"the AppIndicator extension gave up on the icon's item {lost} "
                              f"and shows it without a menu ({self.screen('no-menu')})")
            self.figures.append(f"the AppIndicator extension gave up on {lost}: the icon is "
                                "put back")
            self.put_icon_back()
        self.fail(f"the shell showed no menu ({self.screen('no-menu')})")

    def put_icon_back(self):
        """A second start brings the running copy's window up, which takes its icon away; Esc
        hides the window again, and the icon comes back as a new item that the extension reads
        afresh."""
        with GnomeRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config") as second:
            self.assertEqual(second.wait(10), 0, second.errors())
        self.wait_back(self.main, "the main window after a second start")
        self.wait_focused(self.main, "the main window after a second start")
        self.desktop.keys("Escape")
        self.wait_hidden(self.main, "the main window after Esc")
        self.icon_point()

    def wait_menu_closed(self, closed, what):
        self.assertTrue(self.menu_changed(closed, False),
                        f"the shell's menu stayed open after {what} ({self.screen('open')})")

    def highlight(self, closed, area):
        """(top, height) of the highlighted item of the shell's open menu in the menu area
        `area`, or None: the run of its colour down a column near the menu's right edge, where
        no label reaches."""
        difference = self.folder / "menu-difference.png"
        self.desktop.run("compare", str(closed), str(area), "-compose", "src",
                         "-highlight-color", "white", "-lowlight-color", "black",
                         str(difference), check=False)
        bounds = self.desktop.run("convert", str(difference), "-trim", "-format",
                                  "%w %h %X %Y", "info:", check=False).split()
        if len(bounds) != 4:
            return None
        width, _, left, _ = (int(value) for value in bounds)
        column = self.desktop.run("convert", str(area), "-crop", f"1x{MENU_AREA_HEIGHT}+"
                                  f"{left + width - 25}+0", "+repage", "-colorspace", "gray",
                                  "-depth", "8", "txt:-")
        greys = [int(found) for found in re.findall(r"^\S+: \((\d+)", column, re.MULTILINE)]
        run_top = None
        for y, grey in enumerate(greys + [0]):
            if HIGHLIGHT_GREYS[0] <= grey <= HIGHLIGHT_GREYS[1]:
                run_top = y if run_top is None else run_top
            elif run_top is not None:
                if y - run_top >= 20:
                    return run_top, y - run_top
                run_top = None
        return None

    def choose(self, item):
        """The shell's menu by the keyboard: Down (or Up) until the item is highlighted, then
        Return; returns the picture of the closed menu. The first Down highlights the first item;
        a key that the menu missed is pressed again."""
        closed = self.open_shell_menu()
        target = MENU_ITEMS.index(item)
        first = None
        current = None
        for _ in range(3 * len(MENU_ITEMS)):
            if current is not None:
                index = round((current[0] - first[0]) / first[1])
                if index == target:
                    self.desktop.keys("Return")
                    return closed
            self.desktop.keys("Down" if current is None or index < target else "Up")

            def moved():
                area = self.settled_menu_area("menu")
                now = area and self.highlight(closed, area)
                return now if now != current else None
            current = wait_until(moved, 5) or current
            first = first or current
        self.fail(f"{item} is not highlighted in the shell's menu ({self.screen('no-item')})")

    def test_the_journey(self):
        run, main = self.start_program()
        self.main = main
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main, "the main window")
        self.icon_point()
        self.screen("in-tray")
        self.double_click_brings_window_back(run, main)

        # The shell's menu by mouse: Escape closes it, and so does a click beside it.
        closed = self.open_shell_menu(button=3)
        self.screen("shell-menu")
        self.desktop.keys("Escape")
        self.wait_menu_closed(closed, "Escape")
        closed = self.open_shell_menu(button=1)
        self.desktop.press(500, 500)
        self.wait_menu_closed(closed, "a click beside it")
        self.assertFalse(self.desktop.is_viewable(main))

        # Tweak... by the keyboard: the window comes back with the focus.
        self.choose("Tweak...")
        self.wait_back(main, "the main window after Tweak...")
        self.wait_focused(main, "the main window after Tweak...")
        self.calibration_in_front(run, main)

        # Esc hides the window; back through Tweak... the focus is on OK, so Enter applies.
        self.desktop.keys("Escape")
        self.wait_hidden(main, "the main window after Esc")
        self.choose("Tweak...")
        self.wait_back(main, "the main window after the second Tweak...")
        self.wait_focused(main, "the main window after the second Tweak...")
        self.desktop.keys("Return")
        self.wait_hidden(main, "the main window after Enter")

        # About from the menu, closed by its OK.
        self.choose("About")
        about = run.window(r"^Horavell - About$")
        self.wait_focused(about, "the About box")
        self.screen_showing(about, "about")
        self.desktop.keys("Return")
        self.wait_hidden(about, "the About box")

        # Auto Closedown on, then Exit: both saved.
        self.wait_menu_closed(self.choose("Auto Closedown"), "Auto Closedown")
        self.choose("Exit")
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Auto Closedown"], "1")

    def double_click_brings_window_back(self, run, main):
        """The extension's double click is Activate, which in GNOME brings the window back as
        Tweak... does: the program's own menu would open there, but mutter gives an X11 menu no
        keyboard focus and honours no grabs, so neither Escape nor a click beside it would
        close it."""
        before = set(self.desktop.visible(".*", run.pid))
        self.desktop.press(*self.icon_point(), clicks=2)
        self.wait_back(main, "the main window after a double click on the icon")
        self.wait_focused(main, "the main window after a double click on the icon")
        self.screen("double-click")
        self.assertEqual(set(self.desktop.visible(".*", run.pid)) - before, {main},
                         "a window besides the main window opened")
        self.desktop.keys("Escape")
        self.wait_hidden(main, "the main window after Esc")


class PlainGnomeTest(GnomeJourney, unittest.TestCase):
    """Plain GNOME: no notification area and no taskbar. The program says so once and minimises
    its window, which the shell's window switcher (Alt+Tab) brings back."""

    NAME = "gnome-plain"
    EXTENSION = False

    def wait_minimised(self, window):
        if not wait_until(lambda: self.wm_state(window) == "Iconic", 10):
            self.fail(f"the window was not minimised ({self.screen('not-minimised')})")

    def switch_back(self, window):
        """Alt+Tab: the window back, with the focus, offering no minimising any more (its title
        bar has no minimise button)."""
        self.desktop.keys("Alt_L+Tab")
        self.wait_back(window, "the main window after Alt+Tab")
        self.wait_focused(window, "the main window after Alt+Tab")
        functions = int(self.prop(window, "_MOTIF_WM_HINTS").split("=")[1].split(",")[1], 16)
        self.assertFalse(functions & MWM_FUNC_MINIMIZE, "the window still offers minimising")

    def test_the_road_without_a_notification_area(self):
        run, main = self.start_program()
        self.desktop.click(main, *OK_BUTTON)
        # The message box (its text: the tray component's tests).
        box = run.window(r"^Horavell$")
        self.wait_focused(box, "the message")
        self.figures.append(f"{self.NAME}: the message is transient for "
                            f"{self.prop(box, 'WM_TRANSIENT_FOR').split('#')[-1].strip()}, "
                            f"the main window is {main:#x}")
        # Minimised (mutter minimises only a window whose Motif functions offer it), and not
        # brought back by the message; GNOME has no taskbar, and the shell's window switcher
        # brings it back. The picture once the shell's minimising has played.
        self.wait_minimised(main)
        time.sleep(1)
        self.screen_showing(box, "no-area-message")
        self.desktop.keys("Return")
        self.wait_hidden(box, "the message")
        self.assertEqual(self.wm_state(main), "Iconic", "the window came back with the message")
        self.screen("no-area-after")
        self.switch_back(main)

        # The next OK minimises it again and says nothing more.
        self.desktop.click(main, *OK_BUTTON)
        self.wait_minimised(main)
        time.sleep(1)
        self.assertEqual(self.desktop.visible(r"^Horavell$", run.pid), [], "a second message")
        self.switch_back(main)

        self.calibration_in_front(run, main)

        # Closing the window (Alt+F4, GNOME's keys for it) ends the program and saves.
        self.desktop.keys("Alt_L+F4")
        self.assertEqual(run.wait(10), 0)
        self.assertIn("Options", read_settings(run.settings_file))


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, Journey.figures)


if __name__ == "__main__":
    sys.exit(main())
