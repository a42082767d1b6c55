"""A virtual desktop for running the real Linux program as a user would: Xvfb on a free
display, the trayer tray host, xdotool for the mouse and keyboard, ImageMagick's import for
screenshots, and a private bus with the test time service (testbus.py) in place of the system
bus. Used by the end-to-end tests, the start script's no-display road and the footprint
benchmark.

Nothing here reaches the system bus: every program run gets DBUS_SYSTEM_BUS_ADDRESS of a
TestBus, and no session bus (the tray then works through XEmbed, which trayer hosts).
"""

import argparse
import os
import re
import shutil
import subprocess
import tempfile
import sys
import time
import unittest
from pathlib import Path

from testbus import TestBus, stop_process, stop_session, wait_until

TOOLS = ("Xvfb", "trayer", "xdotool", "xwininfo", "import", "identify")


def missing_tools():
    """The desktop tools that are not installed."""
    return [tool for tool in TOOLS if shutil.which(tool) is None]


def boot_seconds():
    """How long the system has been up, as CLOCK_BOOTTIME counts it (seconds)."""
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def time_namespace_prefix():
    """The command prefix that starts a program in a time namespace of its own, in which the
    boot clock runs ahead or behind by the offset that follows it; None where this machine
    allows none. Such a namespace offsets CLOCK_BOOTTIME and CLOCK_MONOTONIC for that program
    only; the system's clock (CLOCK_REALTIME) cannot be moved by it. Root may make one; other
    users may where unprivileged user namespaces are allowed."""
    if shutil.which("unshare") is None:
        return None
    for prefix in (["unshare", "--time"], ["unshare", "--user", "--map-root-user", "--time"]):
        probe = subprocess.run(prefix + ["--boottime", "3600", "cat", "/proc/uptime"],
                               capture_output=True, text=True)
        if probe.returncode == 0 and float(probe.stdout.split()[0]) > boot_seconds() + 3000:
            return prefix
    return None


def time_namespace_works():
    return time_namespace_prefix() is not None


# The program posts on a tick after more than this much tick count since its last posting; its
# run's first tick posts the catch-up when the boot clock shows more than this.
TWEAK_INTERVAL_S = 20 * 60


def uptime_for_run(uptime):
    """The uptime to give ProgramRun for a run that must start `uptime` seconds after boot:
    `uptime` where a time namespace can set it; where none can be made (a container, a chroot,
    user namespaces turned off), None, the machine's own boot clock, when that lies on the same
    side of the posting interval, so that the run's first tick posts or not as asked. Raises
    unittest.SkipTest, with its reason, where it lies on the other side."""
    if time_namespace_works():
        return uptime
    if (boot_seconds() > TWEAK_INTERVAL_S) != (uptime > TWEAK_INTERVAL_S):
        raise unittest.SkipTest(
            f"needs a time namespace (unshare --time) to start {uptime} s after boot: this "
            f"machine allows none and has been up {boot_seconds():.0f} s")
    return None


# How long a desktop program may take to show itself. The first start on a machine can take
# many seconds: a program whose font caches are missing or stale builds them before it shows
# (fontconfig's, for every font folder, as a user whose system caches are out of date does).
START_TIMEOUT_S = 60
# After this long a start says what it is waiting for.
START_PATIENCE_S = 5


def wait_for_start(what, ready, say=None):
    """Waits up to START_TIMEOUT_S for ready() to return something true and returns it; says
    (through `say`, a function taking a line) once what it waits for when that takes longer than
    START_PATIENCE_S."""
    found = wait_until(ready, START_PATIENCE_S)
    if not found and say:
        say(f"waiting for {what} to start (a first start may take a while, for instance while "
            f"the font caches are built)")
    return found or wait_until(ready, START_TIMEOUT_S - START_PATIENCE_S)


class VirtualDesktop:
    """Xvfb on a display that it finds free, with trayer docked at the top right. Use as a
    context manager; stop() ends both.

    say: a function taking a line, told what a start waits for when it waits long."""

    def __init__(self, width=1024, height=768, tray=True, say=None):
        self.size = (width, height)
        self.tray = tray
        self.say = say
        self.display = None
        self.processes = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        if self.tray:
            self.start_tray()

    def start_tray(self):
        self.processes.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
             "--height", "32", "--transparent", "false", "--tint", "0xd4d0c8",
             "--SetDockType", "true", "--expand", "true"],
            env=self.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))
        if not wait_for_start("the tray host (trayer)",
                              lambda: self.search("--onlyvisible", "--class", "trayer"), self.say):
            self.stop()
            raise RuntimeError(f"the tray host (trayer) showed no window within "
                               f"{START_TIMEOUT_S} s")

    def window_manager_ready(self):
        """Whether a window manager has finished its start: its check window is on the root
        window (_NET_SUPPORTING_WM_CHECK) and so is the work area (_NET_WORKAREA). openbox puts
        its check window there as soon as it takes the screen, then loads its theme and fonts,
        which takes long where the font caches are still to be built, and sets the work area at
        the end; a window mapped in between may never be managed (openbox 3.6 left trayer's
        panel unmapped that way, for good). xfwm4 sets the work area first."""
        properties = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA",
                              check=False)
        return "window id" in properties and "_NET_WORKAREA(CARDINAL)" in properties

    def start_window_manager(self, command, env=None):
        """Starts the window manager `command` on this display, in a session of its own, with
        `env` (this display's environment by default), and returns its process once it has
        finished its start (window_manager_ready). Raises RuntimeError when it has not started
        within START_TIMEOUT_S; its session is ended then, and when the wait is interrupted."""
        process = subprocess.Popen(command, env=env or self.environment(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        what = f"the window manager ({' '.join(command)})"
        try:
            if not wait_for_start(what, self.window_manager_ready, self.say):
                raise RuntimeError(f"{what} did not start within {START_TIMEOUT_S} s")
        except BaseException:
            stop_session(process)
            raise
        return process

    def restart_tray(self):
        """Ends the tray host and starts a new one, as when a desktop's panel restarts."""
        tray = self.processes.pop()
        tray.terminate()
        tray.wait(5)
        self.start_tray()

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []

    def environment(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, *command, check=True):
        """Runs an X client on this display and returns its output."""
        result = subprocess.run(list(command), env=self.environment(), capture_output=True,
                                text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed: {result.stderr.strip()}")
        return result.stdout

    # Windows.

    def search(self, *criteria):
        """Window ids that xdotool finds with these criteria, e.g. ("--name", "^Horavell")."""
        result = subprocess.run(["xdotool", "search", *criteria], env=self.environment(),
                                capture_output=True, text=True, timeout=30)
        return [int(line) for line in result.stdout.split()]

    def visible(self, name_pattern, pid=None):
        criteria = ["--onlyvisible", "--name", name_pattern]
        if pid is not None:
            criteria = ["--all", "--pid", str(pid)] + criteria
        return self.search(*criteria)

    def name(self, window):
        result = subprocess.run(["xdotool", "getwindowname", str(window)],
                                env=self.environment(), capture_output=True, text=True,
                                timeout=30)
        return result.stdout.rstrip("\n") if result.returncode == 0 else None

    def caption_gaps(self, window, seconds):
        """The times between changes of the window's caption over `seconds`, sampled every
        50 ms."""
        changes = []
        last = self.name(window)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            name = self.name(window)
            if name != last:
                changes.append(time.monotonic())
                last = name
            time.sleep(0.05)
        return [later - earlier for earlier, later in zip(changes, changes[1:])]

    def geometry(self, window):
        """(x, y, width, height) of a window, x and y on the screen."""
        info = self.run("xwininfo", "-id", str(window))
        values = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
                  for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                              "Height")}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def is_viewable(self, window):
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.environment(),
                                capture_output=True, text=True, timeout=30)
        return result.returncode == 0 and "IsViewable" in result.stdout

    def tray_icons(self):
        """The windows docked in trayer: its panel's children that are larger than a pixel."""
        # A window that goes while xwininfo walks the tree ends it with an error; what it printed
        # up to there is still the tree, and the caller asks again.
        tree = self.run("xwininfo", "-root", "-tree", check=False)
        icons = []
        inside_panel = None
        for line in tree.splitlines():
            depth = len(line) - len(line.lstrip())
            match = re.match(r'\s+(0x[0-9a-f]+) (.*?): \(.*\)\s+(\d+)x(\d+)\+', line)
            if not match:
                continue
            window, name = int(match.group(1), 16), match.group(2)
            width, height = int(match.group(3)), int(match.group(4))
            if name == '"panel"':
                inside_panel = depth
            elif inside_panel is not None and depth <= inside_panel:
                inside_panel = None
            elif inside_panel is not None and width > 1 and height > 1:
                icons.append(window)
        return [icon for icon in icons if self.is_viewable(icon)]

    # The user.

    def click(self, window, x, y, button=1):
        """A click at (x, y) inside `window`."""
        self.run("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                 "click", str(button))

    def keys(self, *keys):
        """Key presses (xdotool names: Return, Escape, Tab, BackSpace, t, ...) to the window
        that has the keyboard."""
        self.run("xdotool", "key", "--delay", "50", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "50", text)

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", str(window))

    # Pictures.

    def screenshot(self, window, path):
        """Saves a picture of `window` and returns (width, height, distinct colours)."""
        self.run("import", "-window", str(window), str(path))
        width, height, colours = self.run("identify", "-format", "%w %h %k", str(path)).split()
        return int(width), int(height), int(colours)


def start_desktop_and_bus(test, folder, tray=True):
    """A virtual desktop (with trayer unless tray is False) and a private bus with the test time
    service in folder/bus, for one test case: both are stopped when the case ends."""
    desktop = VirtualDesktop(tray=tray)
    desktop.start()
    test.addCleanup(desktop.stop)
    bus = TestBus(folder / "bus")
    bus.start()
    test.addCleanup(bus.stop)
    return desktop, bus


class ProgramRun:
    """One run of the program on a VirtualDesktop against a TestBus, with its settings in a
    folder of its own (XDG_CONFIG_HOME), the C locale and UTC. Use as a context manager; the
    program is killed at the end if it is still running.

    uptime: the seconds since system start that the program's boot clock (its tick count)
    shows at start, through a time namespace (see time_namespace_works); None runs it on the
    system's own boot clock.
    opener: a folder with a stand-in xdg-open that records what it was asked to open."""

    CAPTION_CLOCK = r"^Horavell - [0-9]{2}:[0-9]{2}:[0-9]{2} $"

    def __init__(self, program, desktop, bus, config_home, uptime=None, opener=None):
        self.program = str(program)
        self.desktop = desktop
        self.bus = bus
        self.config_home = Path(config_home)
        self.uptime = uptime
        self.opener = Path(opener) if opener else None
        self.process = None
        self.started = None
        self.stderr = None

    @property
    def settings_file(self):
        return self.config_home / "horavell" / "Horavell.ini"

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.kill()

    def environment(self):
        env = self.bus.environment(self.desktop.environment())
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        # The desktop under test names itself, not the one the tests were started from: the
        # program's tray click depends on it.
        env.pop("XDG_CURRENT_DESKTOP", None)
        env.update({"XDG_CONFIG_HOME": str(self.config_home), "LC_ALL": "C.UTF-8", "TZ": "UTC",
                    "QT_QPA_PLATFORM": "xcb"})
        if self.opener:
            env["PATH"] = f"{self.opener}:{env.get('PATH', '/usr/bin:/bin')}"
        return env

    def start(self):
        command = [self.program]
        if self.uptime is not None:
            offset = int(self.uptime - boot_seconds())
            command = time_namespace_prefix() + ["--boottime", str(offset), "--"] + command
        self.stderr = tempfile.TemporaryFile(mode="w+")
        self.started = time.monotonic()
        # A session of its own, so that a Ctrl+C meant for the caller reaches the caller,
        # which then ends the program in order.
        self.process = subprocess.Popen(command, env=self.environment(),
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        start_new_session=True)

    @property
    def pid(self):
        # unshare execs the program in its own process, so the pid is the program's.
        return self.process.pid

    def errors(self):
        """What the program wrote to its standard error so far."""
        if not self.stderr:
            return ""
        self.stderr.seek(0)
        return self.stderr.read()

    def window(self, name_pattern, timeout=15):
        """The program's visible window whose name matches, waiting up to `timeout` s."""
        found = wait_until(lambda: self.desktop.visible(name_pattern, self.pid), timeout, 0.02)
        if not found:
            raise AssertionError(f"no window named like {name_pattern!r}; the program said:\n"
                                 f"{self.errors()}")
        return found[0]

    def first_tick(self, timeout=15):
        """Waits for the caption clock and returns (main window, seconds from start)."""
        window = self.window(self.CAPTION_CLOCK, timeout)
        return window, time.monotonic() - self.started

    def open_tray_menu(self):
        """Opens the tray menu with a right click on the icon docked in trayer and returns the
        menu's window; raises AssertionError when the icon or the menu is missing."""
        before = set(self.desktop.visible(".*", self.pid))
        # An icon that has just docked may not take the first click yet (trayer is still
        # embedding it on a busy machine): a click that opened nothing is tried again.
        for _ in range(3):
            icons = wait_until(self.desktop.tray_icons, 10)
            if not icons:
                raise AssertionError("no icon in the tray")
            self.desktop.click(icons[0], 8, 8, button=3)
            menu = wait_until(lambda: set(self.desktop.visible(".*", self.pid)) - before, 5)
            if menu:
                return menu.pop()
        raise AssertionError("the tray menu did not open")

    def choose_from_tray(self, letter):
        """Opens the tray menu and chooses the item with this letter; raises AssertionError when
        the icon or the menu is missing or the menu stays open."""
        menu = self.open_tray_menu()
        self.desktop.keys(letter)
        if not wait_until(lambda: not self.desktop.is_viewable(menu), 10):
            raise AssertionError("the tray menu did not close")

    def resident_kib(self):
        with open(f"/proc/{self.pid}/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return None

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def wait(self, timeout=15):
        """Waits for the program to end and returns its exit code."""
        return self.process.wait(timeout)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.stderr:
            self.stderr.close()
            self.stderr = None


def write_opener(folder):
    """A stand-in xdg-open in `folder` that appends its arguments to folder/opened and
    succeeds, so that the help road opens nothing on the test machine."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    opener = folder / "xdg-open"
    opener.write_text('#!/bin/sh\nprintf "%s\\n" "$*" >> "$(dirname "$0")/opened"\n')
    opener.chmod(0o755)
    return folder


def run_program_tests(description, options, figures, tools=()):
    """The command line of an end-to-end test script: --program (the horavell executable),
    --artifacts (where the screenshots go) and unittest's own arguments. Fills `options`, runs
    the script's tests when this desktop's tools and `tools` are installed, prints `figures`
    after them, and returns the exit code."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True, help="the horavell executable")
    parser.add_argument("--artifacts", help="where the screenshots go")
    args, rest = parser.parse_known_args()
    options.program, options.artifacts = args.program, args.artifacts
    missing = missing_tools() + [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"these tests need {', '.join(missing)}")
        return 1
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    for figure in figures:
        print(figure)
    return 0 if result.wasSuccessful() else 1
