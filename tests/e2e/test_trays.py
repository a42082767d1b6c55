#!/usr/bin/python3
"""The real Linux program on the notification areas that Linux desktops have, driven as a user
would: Xfce's panel (a StatusNotifierItem host) under xfwm4, a scripted StatusNotifierItem host
that acts as Plasma and GNOME's AppIndicator extension do, a desktop with no notification area
at all, notification areas that appear late or go away, and a session bus that stops answering
for a while.

    test_trays.py --program build/dev/app/horavell [--artifacts DIR]

On each: OK hides the program as the desktop allows, the way back works, an option toggled
from the menu is saved, and Exit saves and ends. Screenshots go to DIR.
"""

import argparse
import signal
import sys
import tempfile
import time
import unittest
from pathlib import Path

from desktop import missing_tools, start_desktop_and_bus
from session import Host, SessionBus, SessionProgramRun, XfcePanel
from test_program import OK_BUTTON, read_settings
from testbus import stop_process, wait_until

OPTIONS = argparse.Namespace(program=None, artifacts=None)

LABELS = ["_Tweak...", "_Display Hints", "Auto _Closedown", "_Minimize on Run", "_Help...",
          "_About", "_Exit"]
NO_AREA = "This desktop has no notification area, so Horavell stays minimised on the taskbar."
# The icon's green square, which no panel here draws.
ICON_GREEN = "#008000"


class TrayTest(unittest.TestCase):
    """Each test starts its own display, buses, desktop and program run."""

    figures = []

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-trays-"))
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder, tray=False)
        self.session = SessionBus(self.folder / "session")
        self.session.start()
        self.addCleanup(self.session.stop)
        self.window_manager = None

    def start_window_manager(self):
        self.window_manager = self.desktop.start_window_manager(
            ["xfwm4", "--compositor=off"],
            self.session.environment(self.session.home_environment(self.desktop.environment())))
        self.addCleanup(stop_process, self.window_manager)

    def start_program(self, opener=None):
        run = SessionProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config",
                                session=self.session, opener=opener)
        run.start()
        self.addCleanup(run.kill)
        main, _ = run.first_tick()
        return run, main

    # What the user sees.

    def screen(self, name):
        path = self.artifacts / f"{name}.png"
        self.desktop.run("import", "-window", "root", str(path))
        self.figures.append(f"screenshot {name}: {path}")
        return path

    def shoot(self, window, name):
        path = self.artifacts / f"{name}.png"
        width, height, colours = self.desktop.screenshot(window, path)
        self.assertGreater(colours, 8, f"{name} looks blank ({path})")
        self.figures.append(f"screenshot {name}: {width} x {height}, {colours} colours, {path}")

    def find_colour(self, path, colour):
        """The middle of the box around the pixels of `colour` in a picture, or None."""
        box = self.desktop.run("convert", str(path), "-fill", "black", "+opaque", colour,
                               "-trim", "-format", "%w %h %X %Y", "info:", check=False).split()
        if len(box) != 4 or box[0] == "1" and box[1] == "1":
            return None
        width, height, x, y = (int(value) for value in box)
        return x + width // 2, y + height // 2

    def wm_state(self, window):
        """Normal, Iconic or Withdrawn (no WM_STATE)."""
        state = self.desktop.run("xprop", "-id", str(window), "WM_STATE", check=False)
        for name in ("Normal", "Iconic", "Withdrawn"):
            if f"window state: {name}" in state:
                return name
        return "Withdrawn"

    def new_windows(self, run, before, timeout=10):
        found = wait_until(lambda: set(self.desktop.visible(".*", run.pid)) - before, timeout)
        self.assertTrue(found, f"no window opened ({self.screen('no-window')}); the program "
                               f"said:\n{run.errors()[-2000:]}")
        return found.pop()

    def assertMinimisedOnTaskbar(self, window):
        """WM_STATE Iconic now; a failure says whether the window manager got there later, which
        tells a late answer from a minimise that never came."""
        state = self.wm_state(window)
        if state != "Iconic":
            later = wait_until(lambda: self.wm_state(window) == "Iconic", 5)
            self.fail(f"the window is {state}, not minimised on the taskbar "
                      f"({'Iconic a moment later' if later else 'nor 5 s later'}; "
                      f"{self.screen('not-minimised')})")

    def press_ok(self, main):
        self.desktop.click(main, *OK_BUTTON)

    def wait_hidden(self, window):
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(window), 10),
                        "the window did not hide")

    def restore_from_taskbar(self, main):
        """What a taskbar button does: asks the window manager to activate the window."""
        self.desktop.run("xdotool", "windowactivate", str(main), check=False)
        self.assertTrue(wait_until(lambda: self.desktop.is_viewable(main), 10),
                        "the window did not come back")

    def close_by_window_manager(self, main):
        self.desktop.run("xdotool", "windowactivate", "--sync", str(main), check=False)
        self.desktop.keys("alt+F4")

    # ---- (a) Xfce's panel: its Status Tray hosts StatusNotifierItems ----

    def test_xfce_panel_draws_the_menu_and_a_click_opens_the_programs_own(self):
        panel = XfcePanel(self.desktop, self.session)
        panel.start()
        self.addCleanup(panel.stop)
        run, main = self.start_program()
        host = Host(self.session)
        self.press_ok(main)
        self.wait_hidden(main)
        service, item = host.item()
        menu = host.menu(service, host.properties(item)["Menu"])

        # The icon in the panel, found by its colours.
        shot = self.screen("xfce-in-tray")
        icon = wait_until(lambda: self.find_colour(self.screen("xfce-in-tray"), ICON_GREEN), 10)
        self.assertIsNotNone(icon, f"no icon in the panel ({shot})")

        # A right click: the panel draws the program's menu; its letter keys work.
        self.desktop.run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "3")
        time.sleep(1)
        self.screen("xfce-panel-menu")
        self.desktop.keys("c")
        self.assertTrue(wait_until(lambda: host.layout(menu)[2][1].get("toggle-state") == 1, 5),
                        "Auto Closedown was not switched on from the panel's menu")
        # The panel's menu shows the option's new check mark.
        self.desktop.run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "3")
        time.sleep(1)
        self.screen("xfce-panel-menu-checked")
        self.desktop.keys("Escape")
        time.sleep(0.5)

        # A left click: the program's own menu in three columns; T brings the window back.
        before = set(self.desktop.visible(".*", run.pid))
        self.desktop.run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "1")
        own = self.new_windows(run, before)
        self.shoot(own, "xfce-own-menu")
        self.desktop.keys("t")
        self.assertTrue(wait_until(lambda: self.desktop.is_viewable(main), 10),
                        "Tweak... did not bring the window back")
        self.assertTrue(wait_until(lambda: not host.items(), 5), "the icon stays in the panel")
        self.screen("xfce-restored")

        # Plasma's request for the context menu: the menu at that point, letters working
        # under the window manager.
        self.press_ok(main)
        self.wait_hidden(main)
        _, item = host.item()
        before = set(self.desktop.visible(".*", run.pid))
        host.context_menu(item, 400, 300)
        own = self.new_windows(run, before)
        self.assertEqual(self.desktop.geometry(own)[:2], (400, 300))
        self.desktop.keys("e")
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Auto Closedown"], "1")

    # ---- (b) a scripted host, as Plasma and GNOME's AppIndicator extension act ----

    def test_a_scripted_host_reads_the_menu_clicks_items_and_asks_for_the_menu(self):
        self.session.start_watcher()
        run, main = self.start_program(opener=failing_opener(self.folder / "opener"))
        host = Host(self.session)
        self.press_ok(main)
        self.wait_hidden(main)
        service, item = host.item()
        properties = host.properties(item)
        self.assertEqual((str(properties["Menu"]), bool(properties["ItemIsMenu"]),
                          str(properties["Id"]), str(properties["Status"]),
                          str(properties["ToolTip"][2]).split("\n")[0]),
                         ("/MenuBar", False, "horavell", "Active",
                          "Horavell: 0 ms per 20 min"))  # the tip: the rate in force first
        self.assertEqual([(int(width), int(height)) for width, height, _ in
                          properties["IconPixmap"]], [(16, 16), (22, 22), (32, 32)])
        menu = host.menu(service, "/MenuBar")
        layout = host.layout(menu)
        self.assertEqual([str(props["label"]) for _, props in layout], LABELS)
        self.assertEqual([props.get("toggle-state") for _, props in layout],
                         [None, 1, 0, 0, None, None, None])

        # A click on Minimize on Run: the check box follows the option.
        host.click(menu, layout[3][0])
        self.assertTrue(wait_until(lambda: host.layout(menu)[3][1]["toggle-state"] == 1, 5))
        self.assertEqual(program_list_reads(host), 0,
                         "the watcher announced the item, and its list was read all the same")

        # A host that restarts at once (a panel restarting) gets the item again, also when its
        # new watcher forgets the first registration; the program stays hidden.
        self.session.stop_watcher()
        self.session.start_watcher(forget_first=True)
        service, item = host.item()
        time.sleep(6)
        self.assertFalse(self.desktop.is_viewable(main), "came back for a host that restarted")
        self.assertEqual(len(host.items()), 1)
        # A watcher that drops the item while it stays on the bus says so, and the item
        # registers again at that word.
        host.forget(host.items()[0])
        self.assertTrue(wait_until(lambda: len(host.items()) == 1, 5),
                        "the dropped item did not register again")
        # The new watcher's list was read once, when it had not announced the first
        # registration, and never again.
        self.assertEqual(program_list_reads(host), 1)

        # Activate (the primary click) opens the program's own menu at the host's point;
        # Esc closes it, and so does a click beside it; the program stays in the tray.
        for dismiss in ("Escape", "click beside"):
            before = set(self.desktop.visible(".*", run.pid))
            host.activate(item, 600, 200)
            own = self.new_windows(run, before)
            self.assertEqual(self.desktop.geometry(own)[:2], (600, 200))
            self.shoot(own, "host-own-menu")
            time.sleep(0.3)
            if dismiss == "Escape":
                self.desktop.keys("Escape")
            else:
                self.desktop.run("xdotool", "mousemove", "100", "600", "click", "1")
            self.wait_hidden(own)
        self.assertFalse(self.desktop.is_viewable(main))

        # ContextMenu, then a click on Tweak...: the window comes back.
        before = set(self.desktop.visible(".*", run.pid))
        host.context_menu(item, 300, 400)
        own = self.new_windows(run, before)
        self.assertEqual(self.desktop.geometry(own)[:2], (300, 400))
        time.sleep(0.3)
        self.desktop.click(own, 30, 10)
        self.assertTrue(wait_until(lambda: self.desktop.is_viewable(main), 10))
        self.assertTrue(wait_until(lambda: not host.items(), 5),
                        "the icon stays while the window is shown")

        # Hidden again. Help... with an opener that finds no viewer says so.
        self.press_ok(main)
        self.wait_hidden(main)
        host.click(host.menu(host.item()[0], "/MenuBar"), layout[4][0])
        box = run.window(r"^Horavell$")
        self.shoot(box, "help-failed")
        self.desktop.focus(box)
        self.desktop.keys("Return")
        self.wait_hidden(box)

        # About from the host's menu: the icon leaves the host while the box is open.
        host.click(host.menu(host.item()[0], "/MenuBar"), layout[5][0])
        about = run.window(r"^Horavell - About$")
        self.assertTrue(wait_until(lambda: not host.items(), 5),
                        "the icon stays while About is open")
        self.desktop.focus(about)
        self.desktop.keys("Return")
        self.wait_hidden(about)
        self.assertTrue(wait_until(host.items, 10), "the icon did not come back after About")
        self.assertFalse(self.desktop.is_viewable(main))

        # Exit from the host's menu saves and ends.
        host.click(host.menu(host.item()[0], "/MenuBar"), layout[6][0])
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Minimize on Run"], "1")

    # ---- (d) no notification area at all: a bare window manager ----

    def test_without_a_notification_area_the_window_stays_on_the_taskbar_and_says_so_once(self):
        self.start_window_manager()
        run, main = self.start_program()
        self.press_ok(main)
        box = run.window(r"^Horavell$")
        self.shoot(box, "no-area-message")
        self.assertMinimisedOnTaskbar(main)
        self.desktop.focus(box)
        self.desktop.keys("Return")
        self.wait_hidden(box)

        # The way back is the taskbar's; the next OK says nothing more.
        self.restore_from_taskbar(main)
        self.press_ok(main)
        self.assertTrue(wait_until(lambda: self.wm_state(main) == "Iconic", 10))
        time.sleep(1)
        self.assertEqual([window for window in self.desktop.visible(r"^Horavell$", run.pid)], [],
                         "a second message")
        self.screen("no-area-minimised")
        self.restore_from_taskbar(main)
        self.close_by_window_manager(main)
        self.assertEqual(run.wait(10), 0)
        self.assertIn("Options", read_settings(run.settings_file))

    # ---- (e) a notification area that appears late, and one that goes away ----

    def test_a_tray_that_appears_late_takes_the_icon_at_once_and_its_end_brings_the_window_back(
            self):
        self.start_window_manager()
        run, main = self.start_program()
        self.press_ok(main)
        box = run.window(r"^Horavell$")
        self.desktop.focus(box)
        self.desktop.keys("Return")
        self.wait_hidden(box)
        self.assertMinimisedOnTaskbar(main)

        # An XEmbed tray starts: the icon goes into it at once, and the window leaves the taskbar.
        self.desktop.start_tray()
        icons = wait_until(self.desktop.tray_icons, 10)
        self.assertTrue(icons, "the icon did not go into the tray that appeared")
        self.wait_hidden(main)
        self.screen("late-tray")
        before = set(self.desktop.visible(".*", run.pid))
        self.desktop.click(icons[0], 8, 8, button=3)
        self.new_windows(run, before)
        self.desktop.keys("m")
        time.sleep(0.5)

        # The tray ends: the window comes back minimised, on the taskbar.
        tray = self.desktop.processes.pop()
        tray.terminate()
        tray.wait(5)
        self.assertTrue(wait_until(lambda: self.wm_state(main) == "Iconic", 15),
                        f"the window did not come back ({self.wm_state(main)})")
        self.screen("tray-gone")
        self.restore_from_taskbar(main)
        self.close_by_window_manager(main)
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Minimize on Run"], "1")

    def test_a_host_that_appears_late_takes_the_icon_at_once_and_its_end_brings_the_window_back(
            self):
        self.start_window_manager()
        run, main = self.start_program()
        self.press_ok(main)
        box = run.window(r"^Horavell$")
        self.desktop.focus(box)
        self.desktop.keys("Return")
        self.wait_hidden(box)

        # A host starts: the icon goes to it at once, and the window leaves the taskbar. Its
        # watcher announces no item: the program reads its list once, and no more.
        self.session.start_watcher(silent=True)
        host = Host(self.session)
        service, _ = host.item()
        self.wait_hidden(main)
        host.click(host.menu(service, "/MenuBar"), 2)  # Display Hints off
        self.assertTrue(wait_until(lambda: program_list_reads(host) > 0, 10),
                        "the list of a watcher that announces nothing was never read")
        time.sleep(3)
        self.assertEqual(program_list_reads(host), 1)

        self.session.stop_watcher()
        self.assertTrue(wait_until(lambda: self.wm_state(main) == "Iconic", 15),
                        f"the window did not come back ({self.wm_state(main)})")
        self.screen("host-gone")
        self.restore_from_taskbar(main)
        self.close_by_window_manager(main)
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file)["Options"]["Display Hints"], "0")


    # ---- (f) a session bus that stops answering (a stopped dbus-daemon) ----

    def test_a_session_bus_that_stops_answering_holds_nothing_up_and_the_icon_follows_it(self):
        self.start_window_manager()
        self.session.start_watcher()
        run, main = self.start_program()
        time.sleep(1)  # the host's answer has come
        self.session.daemon.send_signal(signal.SIGSTOP)
        self.addCleanup(self.session.daemon.send_signal, signal.SIGCONT)

        # OK hides the window at once, and the caption clock ticks on while the icon's item
        # waits for the bus.
        caption = self.desktop.name(main)
        self.press_ok(main)
        self.wait_hidden(main)
        self.assertTrue(wait_until(lambda: self.desktop.name(main) != caption, 5),
                        "the caption clock stopped while the bus did not answer")

        # The item gives the silent bus up, and the notification area counts as gone: the
        # window comes back minimised, on the taskbar.
        self.assertTrue(wait_until(lambda: self.wm_state(main) == "Iconic", 60),
                        f"the window did not come back ({self.wm_state(main)})")

        # The bus answers again: the icon goes back to the host, and the window leaves the
        # taskbar.
        self.session.daemon.send_signal(signal.SIGCONT)
        host = Host(self.session)
        self.assertTrue(wait_until(host.items, 40), "the icon did not go back to the host")
        self.wait_hidden(main)
        host.click(host.menu(host.item()[0], "/MenuBar"), 7)  # Exit
        self.assertEqual(run.wait(10), 0)

def program_list_reads(host):
    """How often others than the test read the scripted watcher's RegisteredStatusNotifierItems."""
    readers = host.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher"
                                  ).ListReaders(dbus_interface="org.horavell.test.Watcher")
    return len([reader for reader in readers if reader != host.bus.get_unique_name()])


def failing_opener(folder):
    """A stand-in xdg-open that finds no viewer for what it is asked to open, as xdg-open on a
    desktop without a browser does."""
    folder.mkdir(parents=True, exist_ok=True)
    opener = folder / "xdg-open"
    opener.write_text("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                      "exit 3\n")
    opener.chmod(0o755)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the horavell executable")
    parser.add_argument("--artifacts", help="where the screenshots go")
    args, rest = parser.parse_known_args()
    OPTIONS.program, OPTIONS.artifacts = args.program, args.artifacts
    missing = missing_tools() + XfcePanel.missing_tools()
    if missing:
        print(f"the tray tests need {', '.join(missing)}")
        return 1
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    for figure in TrayTest.figures:
        print(figure)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
