#!/usr/bin/python3
"""The real Linux program on more desktops that Debian packages, each driven through one short
journey as a user would: start, OK into the tray, the tray menu by mouse and by keyboard with
Escape and a click beside it, Tweak..., the calibration dialog in front and modal, About, and
Exit with the settings saved. Screenshots go to DIR.

    test_desktops.py --program build/dev/app/horavell [--artifacts DIR]

- IceWM: its own taskbar and tray (XEmbed).
- gtk-sni-tray-standalone -w under openbox: a StatusNotifierItem tray with its own watcher, as
  users of i3 and xmonad run it, restarted while the program sits in it.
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

from desktop import ProgramRun, run_program_tests, start_desktop_and_bus
from session import Host, SessionBus, SessionProgramRun
from test_program import CALIBRATE_BUTTON, OK_BUTTON, read_settings
from testbus import stop_process, wait_until

OPTIONS = argparse.Namespace(program=None, artifacts=None)
# The icon's green square.
ICON_GREEN = "#008000"


class Journey:
    """The journey on an X11 desktop; a desktop's class says how its tray shows the icon and
    which click opens the program's menu."""

    figures = []
    NAME = None
    MENU_BUTTON = 3

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix=f"horavell-{self.NAME}-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder, tray=False)
        self.home = self.folder / "home"
        (self.home / "runtime").mkdir(parents=True, mode=0o700)

    def environment(self):
        env = self.desktop.environment()
        env.update({"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.home / "config"),
                    "XDG_RUNTIME_DIR": str(self.home / "runtime")})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return env

    def start(self, command, log):
        process = subprocess.Popen(command, env=self.environment(), stdout=open(log, "w"),
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(stop_process, process)
        return process

    # What the user sees.

    def screen(self, name):
        path = self.artifacts / f"{self.NAME}-{name}.png"
        self.desktop.run("import", "-window", "root", str(path))
        self.figures.append(f"screenshot {self.NAME} {name}: {path}")
        return path

    def prop(self, window, name):
        return self.desktop.run("xprop", "-id", str(window), name, check=False)

    def wm_state(self, window):
        match = re.search(r"window state: (\w+)", self.prop(window, "WM_STATE"))
        return match.group(1) if match else "Withdrawn"

    def new_window(self, run, before, timeout=10):
        found = wait_until(lambda: set(self.desktop.visible(".*", run.pid)) - before, timeout)
        self.assertTrue(found, "no window opened")
        return found.pop()

    def wait_hidden(self, window, what):
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(window), 10),
                        f"{what} stayed on the screen")

    def wait_back(self, window, what):
        # Normal for a while: a window that comes back and goes again has not come back.
        def normal():
            return self.desktop.is_viewable(window) and self.wm_state(window) == "Normal"
        if not wait_until(normal, 10):
            self.fail(f"{what} did not come back ({self.screen('not-back')})")
        time.sleep(1)
        self.assertTrue(normal(), f"{what} came back and went again")

    # The desktop.

    def icon_points(self, run):
        """Where the program's icon shows in the tray, on the screen: one point, or one for each
        icon where the tray shows the item more than once."""
        raise NotImplementedError

    def open_menu(self, run):
        before = set(self.desktop.visible(".*", run.pid))
        # An icon that a tray has just put up (after a restart, once the item registered again)
        # may not take the first clicks yet: a click that opened nothing is tried again, on the
        # next icon where the tray shows more than one.
        for attempt in range(6):
            points = self.icon_points(run)
            x, y = points[attempt % len(points)]
            self.desktop.run("xdotool", "mousemove", str(x), str(y), "click",
                             str(self.MENU_BUTTON))
            found = wait_until(lambda: set(self.desktop.visible(".*", run.pid)) - before, 5)
            if found:
                menu = found.pop()
                # The menu takes the keyboard once the tray lets it go.
                wait_until(lambda: self.desktop.run("xdotool", "getwindowfocus",
                                                    check=False).strip() == str(menu), 2)
                return menu
        tray_log = self.folder / "tray.log"
        self.fail(f"no menu opened on a click at {x}, {y} ({self.screen('no-menu')}); the "
                  f"program said:\n{run.errors()[-2000:]}\nthe tray said:\n"
                  f"{tray_log.read_text()[-2000:] if tray_log.is_file() else ''}")

    # The journey.

    def journey(self, run, main):
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main, "the main window")
        self.screen("in-tray")

        # The menu by mouse: Escape closes it, and so does a click beside it.
        menu = self.open_menu(run)
        self.screen("menu")
        self.desktop.keys("Escape")
        self.wait_hidden(menu, "the menu after Escape")
        menu = self.open_menu(run)
        self.desktop.run("xdotool", "mousemove", "300", "300", "click", "1")
        self.wait_hidden(menu, "the menu after a click beside it")
        self.assertFalse(self.desktop.is_viewable(main))

        # Tweak... by its letter: the window comes back, the first time too.
        self.open_menu(run)
        self.desktop.keys("t")
        self.wait_back(main, "the main window after the first Tweak...")

        # The calibration dialog in front of the main window and modal; Escape cancels it.
        self.desktop.click(main, *CALIBRATE_BUTTON)
        dialog = run.window("^Horavell - Calibration$")
        self.assertIn(f"{main:#x}", self.prop(dialog, "WM_TRANSIENT_FOR"))
        self.assertIn("_NET_WM_STATE_MODAL", self.prop(dialog, "_NET_WM_STATE"))
        stacking = self.desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        order = [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", stacking)]
        if main in order and dialog in order:
            self.assertGreater(order.index(dialog), order.index(main), "the dialog is behind")
        self.screen("calibration")
        self.desktop.keys("Escape")
        self.wait_hidden(dialog, "the calibration dialog")

        # Esc hides the window with the focus on Calibrate...; back through Tweak... the focus is
        # on OK, so Enter applies and hides instead of opening the dialog again.
        self.desktop.keys("Escape")
        self.wait_hidden(main, "the main window after Esc")
        self.open_menu(run)
        self.desktop.keys("t")
        self.wait_back(main, "the main window after Tweak...")
        self.desktop.keys("Return")
        self.wait_hidden(main, "the main window after Enter")
        self.assertFalse(self.desktop.visible("^Horavell - Calibration$", run.pid),
                         "Enter reopened the calibration dialog")

        # About from the menu, closed by its OK.
        self.open_menu(run)
        self.desktop.keys("a")
        about = run.window(r"^Horavell - About$")
        self.screen("about")
        self.desktop.focus(about)
        self.desktop.keys("Return")
        self.wait_hidden(about, "the About box")

        # Auto Closedown on, then Exit: both saved.
        self.open_menu(run)
        self.desktop.keys("c")
        time.sleep(0.5)
        self.open_menu(run)
        self.desktop.keys("e")
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Auto Closedown"], "1")


class IceWMTest(Journey, unittest.TestCase):
    """IceWM 3.3 with its taskbar, whose tray docks the program's XEmbed icon."""

    NAME = "icewm"

    def test_the_journey(self):
        self.start(["icewm"], self.folder / "icewm.log")
        self.assertTrue(wait_until(lambda: self.desktop.search("--onlyvisible", "--name",
                                                               "^TrayPane$"), 15),
                        "no IceWM tray")
        run = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config")
        run.start()
        self.addCleanup(run.kill)
        self.main, _ = run.first_tick()
        self.journey(run, self.main)

    def icon_points(self, run):
        icons = wait_until(lambda: [window for window in self.desktop.visible(".*", run.pid)
                                    if window != self.main], 10)
        self.assertTrue(icons, "no icon in IceWM's tray")
        x, y, width, height = self.desktop.geometry(icons[0])
        return [(x + width // 2, y + height // 2)]


class SniTrayTest(Journey, unittest.TestCase):
    """gtk-sni-tray-standalone with its own StatusNotifierWatcher; its left click is Activate,
    which opens the program's own menu."""

    NAME = "gtk-sni-tray"
    MENU_BUTTON = 1
    COMMAND = ["gtk-sni-tray-standalone", "--watcher", "--top", "--end", "--size", "32"]

    def environment(self):
        return self.session.environment(super().environment())

    def start_tray(self):
        # gtk-sni-tray 0.1.8 may end at its start: its host reads the list of its own watcher,
        # which owns its name a moment before it serves its object, and the error ends it
        # ("Pattern match failure" in its log) at once. Such a start is tried again.
        for _ in range(3):
            tray = self.start(self.COMMAND, self.folder / "tray.log")
            wait_until(lambda: self.host.host_registered() or tray.poll() is not None, 15)
            time.sleep(0.5)
            if tray.poll() is None and self.host.host_registered():
                return tray
            stop_process(tray)
        self.fail(f"the tray did not start:\n{(self.folder / 'tray.log').read_text()[-2000:]}")

    def test_the_journey_and_a_tray_that_restarts(self):
        self.session = SessionBus(self.folder / "session")
        self.session.start()
        self.addCleanup(self.session.stop)
        self.host = Host(self.session)
        # openbox stands for the bare window manager (i3, xmonad) that such a tray goes with.
        openbox = self.desktop.start_window_manager(["openbox", "--sm-disable"],
                                                    self.environment())
        self.addCleanup(stop_process, openbox)
        tray = self.start_tray()
        run = SessionProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config",
                                session=self.session)
        run.start()
        self.addCleanup(run.kill)
        main, _ = run.first_tick()
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main, "the main window")
        self.assertTrue(wait_until(self.host.items, 10), "the icon did not register")
        self.icon_points(run)

        # The tray restarts: its new watcher lists the icon again, and the tray shows it.
        stop_process(tray)
        self.start_tray()
        self.assertTrue(wait_until(self.host.items, 10), "the icon did not come back")
        self.icon_points(run)
        self.screen("restarted")

        self.journey_from_tray(run, main)

    def journey_from_tray(self, run, main):
        # The journey's OK: the window is shown again first by Tweak...
        self.open_menu(run)
        self.desktop.keys("t")
        self.wait_back(main, "the main window")
        self.journey(run, main)

    def icon_points(self, run):
        # Nothing else on this screen is green. gtk-sni-tray now and then shows an item twice,
        # side by side, one of the two taking no click (its open issues 21 and 32): the green box
        # is then as many icons wide, each as wide as it is high.
        def find():
            path = self.screen("tray")
            box = self.desktop.run("convert", str(path), "-fill", "black", "+opaque",
                                   ICON_GREEN, "-trim", "-format", "%w %h %X %Y", "info:",
                                   check=False).split()
            if len(box) != 4 or box[:2] == ["1", "1"]:
                return None
            width, height, left, top = (int(value) for value in box)
            count = max(1, round(width / height))
            return [(left + (2 * index + 1) * width // (2 * count), top + height // 2)
                    for index in range(count)]
        points = wait_until(find, 10)
        self.assertIsNotNone(points, "no icon in the tray")
        return points


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, Journey.figures)


if __name__ == "__main__":
    sys.exit(main())
