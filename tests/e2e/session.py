"""The desktop session around the program for the tray tests: a private session bus, a scripted
StatusNotifierItem host on it (watcher.py, and the calls a host makes), Xfce's panel and window
manager, and a program run that joins the session bus.

Nothing here reaches a user's session: each bus is a dbus-daemon of its own on a socket in a
temporary folder, and the services it starts, the panel and its window manager run with a HOME,
XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR of the session's own.
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import dbus

from desktop import ProgramRun
from testbus import HERE, PYTHON, stop_process, wait_until

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class SessionBus:
    """dbus-daemon --session on a socket in `folder`. Use as a context manager."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.address = f"unix:path={self.folder / 'session_bus_socket'}"
        self.home = self.folder / "home"
        self.daemon = None
        self.watcher = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={self.address}",
             "--print-address=1"], env=self.home_environment(os.environ), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        if not self.daemon.stdout.readline().startswith("unix:path="):
            self.stop()
            raise RuntimeError("the session bus did not start")

    def start_watcher(self, forget_first=False, silent=False):
        """The scripted host's StatusNotifierWatcher (forget_first, silent: see watcher.py)."""
        self.watcher = subprocess.Popen(
            [PYTHON, str(HERE / "watcher.py"), "--address", self.address]
            + (["--forget-first"] if forget_first else []) + (["--silent"] if silent else []),
            stdout=subprocess.PIPE, text=True, start_new_session=True)
        if self.watcher.stdout.readline().strip() != "ready":
            raise RuntimeError("the StatusNotifierWatcher did not start")

    def stop_watcher(self):
        stop_process(self.watcher)
        self.watcher = None

    def stop(self):
        self.stop_watcher()
        stop_process(self.daemon)
        self.daemon = None

    def environment(self, base):
        env = dict(base)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        return env

    def home_environment(self, base):
        """`base` with this session's own home, configuration, cache, data and runtime folders.
        The services that the bus starts (xfconfd, at-spi-bus-launcher) take them from the bus,
        so that what they keep stays in the session and never reaches the user's own folders."""
        runtime = self.folder / "runtime"
        for path in (self.home, runtime):
            path.mkdir(mode=0o700, parents=True, exist_ok=True)
        env = dict(base)
        env.update({"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.home / ".config"),
                    "XDG_CACHE_HOME": str(self.home / ".cache"),
                    "XDG_DATA_HOME": str(self.home / ".local" / "share"),
                    "XDG_RUNTIME_DIR": str(runtime)})
        return env


class Host:
    """What a StatusNotifierItem host does with the items registered with the watcher, through
    plain D-Bus calls: read the item and its menu, click menu items, ask for the context menu."""

    def __init__(self, session):
        self.bus = dbus.bus.BusConnection(session.address)

    def watcher_running(self):
        return bool(self.bus.name_has_owner("org.kde.StatusNotifierWatcher"))

    def host_registered(self):
        """The watcher runs and says a host has registered with it."""
        try:
            watcher = self.bus.get_object("org.kde.StatusNotifierWatcher",
                                          "/StatusNotifierWatcher")
            return bool(watcher.Get("org.kde.StatusNotifierWatcher",
                                    "IsStatusNotifierHostRegistered",
                                    dbus_interface=dbus.PROPERTIES_IFACE))
        except dbus.DBusException:
            return False

    def items(self):
        try:
            watcher = self.bus.get_object("org.kde.StatusNotifierWatcher",
                                          "/StatusNotifierWatcher")
            return [str(item) for item in watcher.Get(
                "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                dbus_interface=dbus.PROPERTIES_IFACE)]
        except dbus.DBusException:
            return []

    def forget(self, item):
        """The scripted watcher drops the item and says so (StatusNotifierItemUnregistered)."""
        self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher").Forget(
            item, dbus_interface="org.horavell.test.Watcher")

    def item(self, timeout=10):
        """The one registered item, waiting for it: (service, its object)."""
        found = wait_until(self.items, timeout)
        if not found:
            raise AssertionError("no StatusNotifierItem registered")
        service = found[0].split("/")[0]
        return service, self.bus.get_object(service, "/StatusNotifierItem")

    def properties(self, item):
        return item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)

    def menu(self, service, path):
        return self.bus.get_object(service, path)

    def layout(self, menu):
        """The menu's items below the root: [(id, properties)]."""
        _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                             dbus_interface=MENU)
        return [(int(child[0]), dict(child[1])) for child in children]

    def click(self, menu, item_id):
        menu.Event(item_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface=MENU)

    def activate(self, item, x, y):
        item.Activate(x, y, dbus_interface=ITEM)

    def context_menu(self, item, x, y):
        item.ContextMenu(x, y, dbus_interface=ITEM)


class SessionProgramRun(ProgramRun):
    """A program run that joins the session bus, as on a desktop with a session."""

    def __init__(self, *args, session, **kwargs):
        super().__init__(*args, **kwargs)
        self.session = session

    def environment(self):
        return self.session.environment(super().environment())


class XfcePanel:
    """xfwm4 and xfce4-panel with its default layout (the Status Tray plugin hosts
    StatusNotifierItems and XEmbed icons) on `desktop`, joined to `session` and in its home,
    where the settings service that the bus starts for them (xfconfd) keeps their settings."""

    TOOLS = ("xfwm4", "xfce4-panel")

    def __init__(self, desktop, session):
        self.desktop = desktop
        self.session = session
        self.processes = []

    @classmethod
    def missing_tools(cls):
        return [tool for tool in cls.TOOLS if shutil.which(tool) is None]

    def environment(self):
        return self.session.environment(self.session.home_environment(self.desktop.environment()))

    def start(self):
        env = self.environment()
        layout = Path(env["XDG_CONFIG_HOME"]) / "xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"
        layout.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy("/etc/xdg/xfce4/panel/default.xml", layout)
        # The panel once the window manager has finished its start, as a session starts them.
        self.processes.append(self.desktop.start_window_manager(["xfwm4", "--compositor=off"], env))
        self.processes.append(subprocess.Popen(
            ["xfce4-panel"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))
        if not wait_until(lambda: self.desktop.search("--class", "xfce4-panel"), 20):
            raise RuntimeError("xfce4-panel did not start")
        # Its Status Tray plugin serves the StatusNotifierWatcher once it is loaded.
        if not wait_until(Host(self.session).watcher_running, 20):
            raise RuntimeError("xfce4-panel's Status Tray did not start")

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []


def temporary_folder():
    return Path(tempfile.mkdtemp(prefix="horavell-trays-"))


def environment_without_session(env=None):
    env = dict(os.environ if env is None else env)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env
