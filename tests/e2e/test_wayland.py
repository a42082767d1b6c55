#!/usr/bin/python3
"""The real Linux program in a Wayland session: sway 1.7 on its headless backend with swaybar
as the StatusNotifierItem host (sway.py), once through XWayland (the road the program takes where
an X server runs beside Wayland) and once on Qt's Wayland platform (no X server). Each run is one
short journey: start, OK into the tray, the menu by mouse and keyboard with Escape and a click
beside it, Tweak..., the calibration dialog in front, About, and Exit with the settings saved.
And weston 10, where Qt draws the title bar: the caption clock ticks there. Screenshots go to
DIR.

    test_wayland.py --program build/dev/app/horavell [--artifacts DIR]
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

import sway
from desktop import ProgramRun, VirtualDesktop, run_program_tests
from test_program import CALIBRATE_BUTTON, OK_BUTTON, read_settings
from testbus import TestBus, stop_process, wait_until

OPTIONS = argparse.Namespace(program=None, artifacts=None)
ICON_GREEN = "#008000"
BAR_HEIGHT = 30


class XWaylandDisplay(VirtualDesktop):
    """sway's XWayland as the desktop that ProgramRun and the X11 tools use."""

    def __init__(self, session):
        super().__init__(session.size[0], session.size[1], tray=False)
        self.session = session
        self.display = session.display

    def environment(self, base=None):
        return self.session.environment(base)


class SwayRun(ProgramRun):
    """The program as a client of the sway session, on the platform it chooses itself."""

    wayland_only = False

    def environment(self):
        env = super().environment()
        env.pop("QT_QPA_PLATFORM")
        env = self.desktop.session.environment(env, wayland_only=self.wayland_only)
        runtime = self.config_home.parent / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = str(runtime)
        return env


class SwayTest(unittest.TestCase):
    figures = []

    def setUp(self):
        if sway.missing_tools():
            self.skipTest(f"needs {', '.join(sway.missing_tools())}")
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-wayland-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.sway = sway.Sway()
        self.sway.start()
        self.addCleanup(self.sway.stop)
        self.bus = TestBus(self.folder / "bus")
        self.bus.start()
        self.addCleanup(self.bus.stop)
        self.x11 = XWaylandDisplay(self.sway)

    def start_program(self, wayland_only):
        run = SwayRun(OPTIONS.program, self.x11, self.bus, self.folder / "config")
        run.wayland_only = wayland_only
        run.start()
        self.addCleanup(run.kill)
        return run

    # What the user sees.

    def screen(self, name):
        path = self.artifacts / f"sway-{name}.png"
        self.sway.screenshot(path)
        self.figures.append(f"screenshot sway {name}: {path}")
        return path

    def icon_point(self):
        """The icon's middle in swaybar, found by its colours."""
        def find():
            path = self.screen("bar")
            box = subprocess.run(["convert", str(path), "-crop", f"{self.sway.size[0]}x"
                                  f"{BAR_HEIGHT}+0+0", "+repage", "-fill", "black", "+opaque",
                                  ICON_GREEN, "-trim", "-format", "%w %h %X %Y", "info:"],
                                 capture_output=True, text=True).stdout.split()
            if len(box) != 4 or box[:2] == ["1", "1"]:
                return None
            width, height, x, y = (int(value) for value in box)
            return x + width // 2, y + height // 2
        point = wait_until(find, 10)
        self.assertIsNotNone(point, "no icon in swaybar")
        return point

    def tree_window(self, run, name, timeout=10):
        """sway's node of the program's visible window of this name (a pattern)."""
        found = wait_until(lambda: [node for node in self.sway.windows()
                                    if node["pid"] == run.pid and node.get("visible")
                                    and re.match(name, node.get("name") or "")], timeout)
        self.assertTrue(found, f"no window named like {name!r} in sway's tree")
        return found[0]

    def wait_gone(self, run, name, what):
        self.assertTrue(wait_until(lambda: not [
            node for node in self.sway.windows() if node["pid"] == run.pid
            and node.get("visible") and re.match(name, node.get("name") or "")], 10),
            f"{what} stayed on the screen")

    def click_in(self, node, point):
        rect = node["rect"]
        self.sway.click(rect["x"] + point[0], rect["y"] + point[1])

    # ---- XWayland: the program's own X11 windows and menu ----

    def open_x11_menu(self, run, main):
        before = set(self.x11.visible(".*", run.pid)) - {main}
        point = self.icon_point()
        self.sway.click(*point, button="right")
        menu = wait_until(lambda: set(self.x11.visible(".*", run.pid)) - before - {main}, 10)
        self.assertTrue(menu, "the menu did not open")
        menu = menu.pop()
        time.sleep(0.3)
        return menu, point

    def test_through_xwayland(self):
        run = self.start_program(wayland_only=False)
        main, _ = run.first_tick()
        self.assertEqual(self.tree_window(run, "^Horavell - ")["shell"], "xwayland")
        self.x11.click(main, *OK_BUTTON)
        self.assertTrue(wait_until(lambda: not self.x11.is_viewable(main), 10))
        self.screen("xwayland-in-tray")

        # A right click on the icon: the program's own menu at the icon; Escape closes it.
        menu, (x, y) = self.open_x11_menu(run, main)
        left, top, width, height = self.x11.geometry(menu)
        self.assertTrue(left - 2 <= x <= left + width + 2 and top - 2 <= y <= top + height + 2,
                        f"the menu at {left},{top} {width}x{height} is not at the icon {x},{y}")
        self.screen("xwayland-menu")
        self.sway.keys("Escape")
        self.assertTrue(wait_until(lambda: not self.x11.is_viewable(menu), 10),
                        "Escape did not close the menu")

        # A click on the empty desktop: sway tells an X11 client nothing of it (no focus change,
        # no button), so the menu stays until the next click on the icon or a choice.
        menu, _ = self.open_x11_menu(run, main)
        self.sway.click(500, 500)
        time.sleep(1)
        if self.x11.is_viewable(menu):
            self.figures.append("sway/XWayland: the menu stays open after a click on the "
                                f"empty desktop ({self.screen('xwayland-menu-after-click')})")
            menu, _ = self.open_x11_menu(run, main)
        else:
            self.figures.append("sway/XWayland: a click on the empty desktop closed the menu")

        # Tweak...: the window comes back with sway's focus.
        self.sway.keys("t")
        self.assertTrue(wait_until(lambda: self.x11.is_viewable(main), 10),
                        "Tweak... did not bring the window back")
        self.assertTrue(wait_until(lambda: self.tree_window(run, "^Horavell - ")["focused"], 5))

        # The calibration dialog, in front with the focus, and modal.
        self.x11.click(main, *CALIBRATE_BUTTON)
        dialog = run.window("^Horavell - Calibration$")
        # The state comes from sway a moment after the window maps.
        def state():
            return self.x11.run("xprop", "-id", str(dialog), "_NET_WM_STATE", "WM_TRANSIENT_FOR",
                                "WM_STATE", check=False)
        self.assertTrue(wait_until(lambda: "_NET_WM_STATE_MODAL" in state(), 5),
                        f"the calibration dialog is not modal: {state()}")
        self.assertTrue(wait_until(lambda: self.tree_window(
            run, "^Horavell - Calibration$")["focused"], 5), "the dialog has not the focus")
        self.screen("xwayland-calibration")
        self.sway.keys("Escape")
        self.assertTrue(wait_until(lambda: not self.x11.is_viewable(dialog), 10))

        # Esc hides the window; back through Tweak... the focus is on OK, and Enter applies.
        self.sway.keys("Escape")
        self.assertTrue(wait_until(lambda: not self.x11.is_viewable(main), 10))
        self.open_x11_menu(run, main)
        self.sway.keys("t")
        self.assertTrue(wait_until(lambda: self.x11.is_viewable(main), 10))
        time.sleep(0.5)
        self.sway.keys("Return")
        self.assertTrue(wait_until(lambda: not self.x11.is_viewable(main), 10),
                        "Enter after Tweak... did not click OK")

        # About, closed by its OK; Auto Closedown on; Exit saves it.
        self.open_x11_menu(run, main)
        self.sway.keys("a")
        about = run.window(r"^Horavell - About$")
        self.screen("xwayland-about")
        time.sleep(0.3)
        self.sway.keys("Return")
        self.assertTrue(wait_until(lambda: not self.x11.is_viewable(about), 10))
        self.open_x11_menu(run, main)
        self.sway.keys("c")
        time.sleep(0.5)
        self.open_x11_menu(run, main)
        self.sway.keys("e")
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Auto Closedown"], "1")

    # ---- Qt's Wayland platform: the host's clicks and a menu the compositor places ----

    def test_on_waylands_own_platform(self):
        run = self.start_program(wayland_only=True)
        main = self.tree_window(run, r"^Horavell - \d\d:\d\d:\d\d $", 15)
        self.assertEqual((main["shell"], main["app_id"]), ("xdg_shell", "horavell"))
        first = main["name"]
        self.assertTrue(wait_until(lambda: self.tree_window(run, "^Horavell - ")["name"] != first,
                                   5), "the caption clock does not tick")
        self.click_in(main, OK_BUTTON)
        self.wait_gone(run, "^Horavell - ", "the main window")
        self.screen("wayland-in-tray")

        # The primary click is Tweak...: the window comes back with the focus.
        self.sway.click(*self.icon_point(), button="left")
        main = self.tree_window(run, "^Horavell - ")
        self.assertTrue(wait_until(lambda: self.tree_window(run, "^Horavell - ")["focused"], 5))

        # The calibration dialog, in front with the focus; Escape cancels it, Escape hides the
        # window again.
        self.click_in(main, CALIBRATE_BUTTON)
        self.assertTrue(wait_until(lambda: self.tree_window(
            run, "^Horavell - Calibration$")["focused"], 10), "the dialog has not the focus")
        self.screen("wayland-calibration")
        self.sway.keys("Escape")
        self.wait_gone(run, "^Horavell - Calibration$", "the calibration dialog")
        self.sway.keys("Escape")
        self.wait_gone(run, "^Horavell - ", "the main window")

        # A right click: the program's own menu, where the compositor puts a new window; Escape
        # and a click beside it close it.
        def open_menu():
            self.sway.click(*self.icon_point(), button="right")
            menu = self.tree_window(run, "^horavell$")
            time.sleep(0.3)
            return menu
        menu = open_menu()
        self.figures.append(f"sway/Wayland: the menu opens at {menu['rect']['x']},"
                            f"{menu['rect']['y']}, placed by the compositor "
                            f"({self.screen('wayland-menu')})")
        self.sway.keys("Escape")
        self.wait_gone(run, "^horavell$", "the menu after Escape")
        open_menu()
        self.sway.click(100, 600)
        self.wait_gone(run, "^horavell$", "the menu after a click beside it")

        # About from the menu; Exit saves the settings.
        open_menu()
        self.sway.keys("a")
        self.tree_window(run, r"^Horavell - About$")
        self.screen("wayland-about")
        self.sway.keys("Return")
        self.wait_gone(run, r"^Horavell - About$", "the About box")
        open_menu()
        self.sway.keys("m")
        time.sleep(0.5)
        open_menu()
        self.sway.keys("e")
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Minimize on Run"], "1")


class WestonTest(unittest.TestCase):
    """weston 10 on its headless backend, which draws no title bars: Qt draws the program's."""

    def test_the_caption_clock_ticks_in_the_title_bar_that_qt_draws(self):
        missing = [tool for tool in ("weston", "weston-screenshooter", "compare")
                   if shutil.which(tool) is None]
        if missing:
            self.skipTest(f"needs {', '.join(missing)}")
        folder = Path(tempfile.mkdtemp(prefix="horavell-weston-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        runtime = folder / "runtime"
        runtime.mkdir(mode=0o700)
        env = {"PATH": "/usr/bin:/bin", "HOME": str(folder), "XDG_RUNTIME_DIR": str(runtime)}
        weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=wayland-weston", "--width=800",
             "--height=600", "--use-pixman", "--debug"], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(stop_process, weston)
        self.assertTrue(wait_until(lambda: (runtime / "wayland-weston").exists(), 15))
        bus = TestBus(folder / "bus")
        bus.start()
        self.addCleanup(bus.stop)
        own_runtime = folder / "program-runtime"
        own_runtime.mkdir(mode=0o700)
        program_env = bus.environment(env)
        program_env.update({"WAYLAND_DISPLAY": str(runtime / "wayland-weston"),
                            "XDG_RUNTIME_DIR": str(own_runtime),
                            "XDG_CONFIG_HOME": str(folder / "config"), "LC_ALL": "C.UTF-8",
                            "TZ": "UTC"})
        program = subprocess.Popen([OPTIONS.program], env=program_env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.addCleanup(stop_process, program)
        artifacts = Path(OPTIONS.artifacts or folder)
        artifacts.mkdir(parents=True, exist_ok=True)

        def shoot(name):
            before = set(folder.glob("wayland-screenshot-*.png"))
            subprocess.run(["weston-screenshooter"],
                           env=dict(env, WAYLAND_DISPLAY="wayland-weston"), cwd=folder,
                           capture_output=True, timeout=30)
            taken = wait_until(lambda: set(folder.glob("wayland-screenshot-*.png")) - before, 10)
            self.assertTrue(taken, "weston took no screenshot")
            path = artifacts / f"weston-{name}.png"
            shutil.move(str(taken.pop()), path)
            SwayTest.figures.append(f"screenshot weston {name}: {path}")
            return path

        # Below weston's own panel, whose clock shows minutes, only the caption clock changes.
        time.sleep(3)
        first = shoot("first")
        time.sleep(2)
        second = shoot("two-seconds-later")
        result = subprocess.run(["compare", "-metric", "AE", f"{first}[800x560+0+40]",
                                 f"{second}[800x560+0+40]", "null:"],
                                capture_output=True, text=True)
        self.assertGreater(int(float(result.stderr.split()[0])), 0,
                           f"the caption clock stands still ({first}, {second})")


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, SwayTest.figures)


if __name__ == "__main__":
    sys.exit(main())
