"""GNOME Shell 43 on its headless backend (`gnome-shell --headless --wayland --virtual-monitor`),
with its XWayland, for running the real program in a GNOME session, with or without the
AppIndicator extension (Debian's gnome-shell-extension-appindicator, which adds the
StatusNotifierItem host that plain GNOME lacks).

The user's hands are mutter's remote-desktop session (org.gnome.Mutter.RemoteDesktop): its
keyboard and relative pointer reach the shell's own panel and menus as well as the windows of
Wayland and X11 clients, as a mouse and a keyboard do; absolute motion would need a screen-cast
stream (PipeWire), so the pointer goes to the screen's corner first and then by its offset,
which mutter applies without acceleration. Pictures come from the shell's own
org.gnome.Shell.Screenshot, which answers callers that own one of its allowed names: the
session's client here owns org.gnome.Screenshot, as GNOME's screenshot tool does.

Nothing here reaches a user's session or the system: the shell runs as the user of the test with
a HOME, runtime folder and session bus of its own (no service is started from that bus), its
settings in a key file of its own (GSETTINGS_BACKEND=keyfile), and a private stand-in for the
system bus, where it finds no login manager, accounts or network services and does without.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import dbus

from desktop import VirtualDesktop
from testbus import start_open_session_bus, wait_until

TOOLS = ("gnome-shell", "Xwayland", "dbus-daemon", "xprop", "xwininfo", "convert")
# Debian's package of the AppIndicator extension installs it under this name.
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
EXTENSIONS = Path("/usr/share/gnome-shell/extensions")
# The panel's height at scale 1, in pixels.
PANEL_HEIGHT = 32

# No banner over the screen (a root session is told that it is privileged, a session without
# GDM that it cannot lock), and no hot corner: the pointer goes through the top left corner on
# its way to every point.
SETTINGS = """\
[org/gnome/shell]
enabled-extensions={extensions}
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-hot-corners=false

[org/gnome/desktop/notifications]
show-banners=false
"""

# Keys by their X keysyms (X11/keysymdef.h); a single character is its own keysym.
KEYSYMS = {"Return": 0xFF0D, "Escape": 0xFF1B, "Tab": 0xFF09, "Down": 0xFF54, "Up": 0xFF52,
           "Alt_L": 0xFFE9, "Shift_L": 0xFFE1, "F4": 0xFFC1, "Super_L": 0xFFEB}
# What the AppIndicator extension logs when it has given up on an item by its own fault.
ITEM_LOST = "Impossible to get basic properties: Error: Argument two may not be null"
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # linux/input-event-codes.h: left, middle, right


def missing_tools(extension):
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if extension and not (EXTENSIONS / APPINDICATOR).is_dir():
        missing.append(f"the AppIndicator extension ({EXTENSIONS / APPINDICATOR})")
    return missing


class GnomeShell(VirtualDesktop):
    """gnome-shell headless on a {width}x{height} virtual monitor with XWayland, on a private
    stand-in for the system bus at `system_bus` (an address). As a VirtualDesktop it is the
    XWayland display, for the X11 tools; click() and keys() go through the compositor. stop()
    ends it, also after a start() that failed."""

    def __init__(self, system_bus, extension, width=1024, height=768):
        super().__init__(width, height, tray=False)
        self.system_bus = system_bus
        self.extension = extension
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-gnome-"))
        self.runtime = self.folder / "runtime"
        self.log = self.folder / "gnome-shell.log"
        self.bus_address = None
        self.xauthority = None
        self.wayland_display = None
        self.client = None
        self.session = None
        self.xwayland_keyed = False

    def start(self):
        self.runtime.mkdir(mode=0o700)
        config = self.folder / "config"
        keyfile = config / "glib-2.0" / "settings" / "keyfile"
        keyfile.parent.mkdir(parents=True)
        keyfile.write_text(SETTINGS.format(
            extensions=f"['{APPINDICATOR}']" if self.extension else "@as []"))
        bus, self.bus_address = start_open_session_bus(self.folder)
        self.processes.append(bus)
        self.client = dbus.bus.BusConnection(self.bus_address)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.folder),
               "XDG_RUNTIME_DIR": str(self.runtime), "XDG_CONFIG_HOME": str(config),
               "XDG_CACHE_HOME": str(self.folder / "cache"), "GSETTINGS_BACKEND": "keyfile",
               "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
               "DBUS_SYSTEM_BUS_ADDRESS": self.system_bus, "LC_ALL": "C.UTF-8", "TZ": "UTC"}
        with open(self.log, "w") as output:
            self.processes.append(subprocess.Popen(
                ["gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                 f"{self.size[0]}x{self.size[1]}"], env=env, stdout=output,
                stderr=subprocess.STDOUT, start_new_session=True))
        if not wait_until(self.ready, 60):
            raise RuntimeError(f"gnome-shell did not start:\n"
                               f"{self.log.read_text(errors='replace')[-3000:]}")
        self.find_displays()
        # The shell ends its start in the overview; the user leaves it, as with Escape.
        wait_until(lambda: self.shell_property("OverviewActive"), 15)

        def overview_closed():
            self.shell_property("OverviewActive", dbus.Boolean(False))
            return wait_until(lambda: not self.shell_property("OverviewActive"), 1)
        if not wait_until(overview_closed, 15):
            raise RuntimeError("the overview did not close")
        self.client.request_name("org.gnome.Screenshot")
        remote = self.client.get_object("org.gnome.Mutter.RemoteDesktop",
                                        "/org/gnome/Mutter/RemoteDesktop")
        path = remote.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
        self.session = dbus.Interface(
            self.client.get_object("org.gnome.Mutter.RemoteDesktop", path),
            "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()

    def ready(self):
        names = ["org.gnome.Shell.Screenshot", "org.gnome.Mutter.RemoteDesktop"]
        if self.extension:
            names.append("org.kde.StatusNotifierWatcher")
        try:
            return all(self.client.name_has_owner(name) for name in names)
        except dbus.DBusException:
            return False

    def find_displays(self):
        """The X display and the Wayland socket that mutter chose and said in its log."""
        def said():
            text = self.log.read_text(errors="replace")
            x11 = re.search(r"Using public X11 display (:\d+)", text)
            wayland = re.search(r"Using Wayland display name '([^']+)'", text)
            return x11 and wayland and (x11.group(1), wayland.group(1))
        found = wait_until(said, 15)
        if not found:
            raise RuntimeError("gnome-shell named no X11 or Wayland display")
        self.display, self.wayland_display = found
        auth = wait_until(lambda: list(self.runtime.glob(".mutter-Xwaylandauth.*")), 15)
        if not auth:
            raise RuntimeError("mutter wrote no X authority for XWayland")
        self.xauthority = str(auth[0])

    def stop(self):
        if self.client:
            self.client.close()
            self.client = None
        for process in self.processes:
            if process.stdout:
                process.stdout.close()
        super().stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def shell_property(self, name, value=None):
        shell = self.client.get_object("org.gnome.Shell", "/org/gnome/Shell")
        if value is None:
            return shell.Get("org.gnome.Shell", name, dbus_interface=dbus.PROPERTIES_IFACE)
        return shell.Set("org.gnome.Shell", name, value, dbus_interface=dbus.PROPERTIES_IFACE)

    def environment(self, base=None):
        """`base` as a client of this session: XWayland's DISPLAY, Wayland, and the session bus,
        as GNOME gives its programs."""
        env = dict(os.environ if base is None else base)
        env.update({"DISPLAY": self.display, "XAUTHORITY": self.xauthority,
                    "WAYLAND_DISPLAY": self.wayland_display, "XDG_RUNTIME_DIR": str(self.runtime),
                    "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
                    "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland"})
        return env

    # What the shell shows.

    def screenshot(self, path):
        """The whole screen, as the user sees it, into `path` (a PNG)."""
        shooter = self.client.get_object("org.gnome.Shell.Screenshot",
                                         "/org/gnome/Shell/Screenshot")
        done, _ = shooter.Screenshot(False, False, str(Path(path).resolve()),
                                     dbus_interface="org.gnome.Shell.Screenshot")
        if not done:
            raise RuntimeError("the shell took no screenshot")
        return path

    def item_lost(self):
        """The StatusNotifierItem that the AppIndicator extension holds and has given up on, or
        None. When the name watcher that the extension starts for an item's well-known name
        reports the name after the item's properties came, the extension clears Id and Menu to
        read them again, and that reading fails on its own comparison with the cleared value
        (this message in its log); the item keeps its icon and has no menu from then on. It
        happens when the shell is short of time."""
        watcher = self.client.get_object("org.kde.StatusNotifierWatcher",
                                         "/StatusNotifierWatcher")
        items = watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                            dbus_interface=dbus.PROPERTIES_IFACE)
        text = self.log.read_text(errors="replace")
        return next((str(item) for item in items if f"{item}, {ITEM_LOST}" in text), None)

    def active_window(self):
        """The X11 window that mutter says has the focus (0: none of XWayland's)."""
        found = re.search(r"window id # (0x[0-9a-f]+)",
                          self.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False))
        return int(found.group(1), 16) if found else 0

    # The user.

    def point(self, x, y):
        """The pointer to (x, y) on the screen."""
        self.session.NotifyPointerMotionRelative(-10.0 * self.size[0], -10.0 * self.size[1])
        self.session.NotifyPointerMotionRelative(float(x), float(y))

    def press(self, x, y, button=1, clicks=1):
        """Clicks at (x, y) on the screen (1 left, 2 middle, 3 right)."""
        self.point(x, y)
        time.sleep(0.1)
        for _ in range(clicks):
            self.session.NotifyPointerButton(BUTTONS[button], True)
            self.session.NotifyPointerButton(BUTTONS[button], False)

    def click(self, window, x, y, button=1):
        """A click at (x, y) inside the X11 `window`."""
        left, top, _, _ = self.geometry(window)
        self.press(left + x, top + y, button)

    def keys(self, *keys):
        """Key presses (Return, Escape, Down, t, or chords such as Alt_L+F4) to what has the
        shell's keyboard focus."""
        if not self.xwayland_keyed and self.active_window():
            # XWayland's clients never see the first key that it gets from this keyboard: one
            # that does nothing goes first.
            self.press_keysyms([KEYSYMS["Shift_L"]])
            time.sleep(0.2)
            self.xwayland_keyed = True
        for key in keys:
            self.press_keysyms([KEYSYMS[name] if len(name) > 1 else ord(name)
                                for name in key.split("+")])
            time.sleep(0.05)

    def press_keysyms(self, syms):
        for sym in syms:
            self.session.NotifyKeyboardKeysym(sym, True)
        for sym in reversed(syms):
            self.session.NotifyKeyboardKeysym(sym, False)

    def focus(self, window):
        """Waits for `window` to have the focus, as the user waits to see it."""
        wait_until(lambda: self.active_window() == window, 5)
