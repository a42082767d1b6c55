"""sway on its headless backend, with swaybar as the StatusNotifierItem host and XWayland, for
running the real program in a Wayland session: a session bus of its own (open to every user, since
sway refuses to run as root and runs here as the plain user nobody while the tests may be root),
grim for screenshots, wtype for keys, and sway's own seat commands for the pointer.

Nothing here reaches a user's session: the folder, the runtime folder and the buses are the run's
own.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import dbus

from testbus import HERE, start_open_session_bus, stop_process, wait_until

TOOLS = ("sway", "swaybar", "swaymsg", "Xwayland", "xhost", "grim", "wtype", "dbus-daemon")
NOBODY = 65534

CONFIG = """\
output HEADLESS-1 resolution {width}x{height} position 0 0
xwayland enable
exec sh -c 'printf "%s" "$DISPLAY" > {folder}/display'
bar {{
    position top
    tray_output *
    status_command while true; do echo; sleep 60; done
}}
"""

def missing_tools():
    return [tool for tool in TOOLS if shutil.which(tool) is None]


class Sway:
    """sway headless on a {width}x{height} output with swaybar and XWayland. Use as a context
    manager; stop() ends it and its bus."""

    def __init__(self, width=1024, height=768):
        self.size = (width, height)
        # In /tmp, so that nobody can reach it.
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-sway-"))
        self.runtime = self.folder / "runtime"
        self.bus_address = None
        self.wayland_display = None
        self.display = None
        self.processes = []
        self.pointer = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def as_plain_user(self):
        """The command prefix that runs sway as a plain user."""
        if os.geteuid() != 0:
            return []
        return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]

    def start(self):
        self.runtime.mkdir(mode=0o700)
        config = self.folder / "config"
        config.write_text(CONFIG.format(width=self.size[0], height=self.size[1],
                                        folder=self.folder))
        if os.geteuid() == 0:
            for path in (self.folder, self.runtime):
                os.chown(path, NOBODY, NOBODY)
        self.folder.chmod(0o755)
        try:
            bus, self.bus_address = start_open_session_bus(self.folder)
        except RuntimeError:
            self.stop()
            raise
        self.processes.append(bus)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.folder),
               "XDG_RUNTIME_DIR": str(self.runtime), "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
               "DBUS_SESSION_BUS_ADDRESS": self.bus_address, "LC_ALL": "C.UTF-8"}
        self.processes.append(subprocess.Popen(
            self.as_plain_user() + ["sway", "-c", str(config)], env=env,
            stdout=open(self.folder / "sway.log", "w"), stderr=subprocess.STDOUT,
            start_new_session=True))
        sockets = wait_until(lambda: list(self.runtime.glob("wayland-*[0-9]")), 15)
        display_file = self.folder / "display"
        if not sockets or not wait_until(lambda: display_file.exists()
                                         and display_file.read_text(), 15):
            log = (self.folder / "sway.log").read_text(errors="replace")[-2000:]
            self.stop()
            raise RuntimeError(f"sway did not start:\n{log}")
        self.wayland_display = sockets[0].name
        self.display = display_file.read_text().strip()
        if os.geteuid() == 0:
            # XWayland takes clients of its own user only; the program under test runs as root.
            subprocess.run(self.as_plain_user() + ["xhost", "+si:localuser:root"],
                           env=self.environment(), capture_output=True, timeout=30, check=True)
        if not wait_until(lambda: self.ipc_socket() and self.bar_running(), 15):
            self.stop()
            raise RuntimeError("swaybar did not start")

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []
        shutil.rmtree(self.folder, ignore_errors=True)

    def ipc_socket(self):
        found = list(self.runtime.glob("sway-ipc.*.sock"))
        return str(found[0]) if found else None

    def bar_running(self):
        """swaybar's tray serves the StatusNotifierWatcher on the session bus."""
        try:
            return bool(dbus.bus.BusConnection(self.bus_address).name_has_owner(
                "org.kde.StatusNotifierWatcher"))
        except dbus.DBusException:
            return False

    def environment(self, base=None, wayland_only=False):
        """`base` as a client of this session: Wayland, its session bus, and XWayland's
        DISPLAY unless wayland_only."""
        env = dict(os.environ if base is None else base)
        env.update({"WAYLAND_DISPLAY": str(self.runtime / self.wayland_display),
                    "XDG_RUNTIME_DIR": str(self.runtime), "SWAYSOCK": self.ipc_socket() or "",
                    "DBUS_SESSION_BUS_ADDRESS": self.bus_address})
        if wayland_only:
            env.pop("DISPLAY", None)
        else:
            env["DISPLAY"] = self.display
        return env

    def run(self, *command, check=True):
        result = subprocess.run(list(command), env=self.environment(), capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed: {result.stderr.strip()}")
        return result.stdout

    def msg(self, *arguments, check=True):
        return self.run("swaymsg", *arguments, check=check)

    # What sway shows.

    def windows(self):
        """The client windows in sway's tree: [{name, pid, visible, focused, rect, shell}]."""
        found = []

        def walk(node):
            if node.get("pid") is not None:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.msg("-t", "get_tree")))
        return found

    def window(self, name, pid=None):
        for node in self.windows():
            if node.get("name") == name and (pid is None or node["pid"] == pid) and node.get(
                    "visible"):
                return node
        return None

    def screenshot(self, path):
        self.run("grim", str(path))
        return path

    # The user.

    def pointer_do(self, action):
        if self.pointer is None:
            # The seat of a compositor without input devices has no pointer until one is made.
            self.pointer = subprocess.Popen(
                [sys.executable, str(HERE / "wlpointer.py"), str(self.size[0]),
                 str(self.size[1])], env=self.environment(), stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, text=True, start_new_session=True)
            self.processes.append(self.pointer)
            if self.pointer.stdout.readline().strip() != "ready":
                raise RuntimeError("no virtual pointer")
        self.pointer.stdin.write(action + "\n")
        self.pointer.stdin.flush()
        if self.pointer.stdout.readline().strip() != "ok":
            raise RuntimeError(f"the virtual pointer failed at {action}")

    def click(self, x, y, button="left"):
        """A click at (x, y) on the screen with a mouse."""
        self.pointer_do(f"move:{x},{y}")
        time.sleep(0.1)
        self.pointer_do(f"click:{button}")

    def keys(self, *keys):
        """Key presses (xkb names: Escape, Return, t) to what has sway's keyboard focus."""
        for key in keys:
            # Each run of wtype is a new keyboard whose keymap the client takes first: a key sent
            # at once may come before the client has it.
            self.run("wtype", "-s", "200", *([key] if len(key) == 1 else ["-k", key]))
