"""GNOME's Orca screen reader on a virtual desktop, for hearing the program as a blind user does.

Orca runs against the accessibility bus of an AccessibilityBus with a home, settings and session
of its own and no speech server: speech-dispatcher is kept from starting (its client is pointed
at a socket where nothing listens and may not spawn a server), so Orca says nothing aloud and
writes every utterance to its debug file as a "SPEECH OUTPUT: '...'" line. The debug file is a
terminal (a pty that this module reads), because Orca writes a file in blocks of 8 KiB and a
terminal line by line: each utterance is seen the moment it is made. The keys reach Orca as they
reach the program: through XTEST (xdotool) and the program's AT-SPI bridge.
"""

import os
import re
import shutil
import subprocess
import threading
import time
import tty
from pathlib import Path

from desktop import START_TIMEOUT_S, wait_for_start
from testbus import stop_process, wait_until

# "SPEECH OUTPUT: 'the text' {voice}", the voice's settings after it.
SPOKEN = re.compile(r" - SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$")


def orca_installed():
    return shutil.which("orca") is not None


class ScreenReader:
    """One Orca for one accessibility bus. Use as a context manager."""

    def __init__(self, accessibility, folder):
        self.accessibility = accessibility
        self.folder = Path(folder)
        self.log = self.folder / "orca-debug.out"  # the whole debug output, kept for a reader
        self.process = None
        self.heard = 0  # utterances already handed to a caller
        self._spoken = []
        self._lock = threading.Lock()
        self._reader = None
        self._terminal = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def environment(self):
        home = self.folder / "home"
        env = self.accessibility.environment()
        # Orca refuses to start while another Orca of the same user runs anywhere on the machine
        # (it asks pgrep for processes named orca), and another test or user may run one on a
        # display and bus of their own. This one's pgrep finds none.
        tools = self.folder / "tools"
        tools.mkdir(parents=True, exist_ok=True)
        (tools / "pgrep").write_text("#!/bin/sh\nexit 1\n")
        (tools / "pgrep").chmod(0o755)
        env["PATH"] = f"{tools}:{env.get('PATH', '/usr/bin:/bin')}"
        env.update({"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
                    "XDG_DATA_HOME": str(home / ".local" / "share"),
                    "XDG_CACHE_HOME": str(home / ".cache"),
                    # No speech: the client finds no server and may start none.
                    "SPEECHD_ADDRESS": f"unix_socket:{self.folder / 'no-speech-server'}",
                    "SPEECHD_CMD": "/bin/false"})
        return env

    def start(self):
        (self.folder / "home").mkdir(parents=True, exist_ok=True)
        master, terminal = os.openpty()
        tty.setraw(terminal)
        self._reader = threading.Thread(target=self._read, args=(master,), daemon=True)
        self._reader.start()
        # Held open until the end, so that the reader sees no end before Orca has opened it.
        self._terminal = terminal
        self.process = subprocess.Popen(
            ["orca", "--debug-file", os.ttyname(terminal)], env=self.environment(),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        # Orca's first start builds its caches and, on a busy machine, takes a while: it has the
        # time of any desktop program's start, and a failed one ends the wait at once.
        wait_for_start("Orca", lambda: self.started() or self.process.poll() is not None)
        if not self.started():
            code = self.process.poll()
            self.stop()
            raise RuntimeError(f"Orca ended with code {code} before it started" if code
                               is not None else f"Orca did not start within {START_TIMEOUT_S} s")
        self.heard = len(self.utterances())

    def started(self):
        """Orca has said that it runs."""
        return "Screen reader on." in self.utterances()

    def stop(self):
        stop_process(self.process)
        self.process = None
        if self._terminal is not None:
            os.close(self._terminal)
            self._terminal = None
        if self._reader:
            self._reader.join(10)
            self._reader = None

    def _read(self, master):
        """Takes Orca's debug output as it comes (a terminal that nobody reads would stop Orca
        once its buffer is full), keeps it in the log and its utterances in order."""
        pending = b""
        with open(master, "rb", buffering=0) as source, self.log.open("wb") as log:
            while True:
                try:
                    chunk = source.read(65536)
                except OSError:  # the terminal's last writer has closed it
                    chunk = b""
                if not chunk:
                    return
                log.write(chunk)
                pending += chunk
                lines = pending.split(b"\n")
                pending = lines.pop()
                found = [match.group(1) for line in lines
                         if (match := SPOKEN.search(line.decode("utf-8", "replace").rstrip()))]
                if found:
                    with self._lock:
                        self._spoken.extend(found)

    def utterances(self):
        """Everything Orca has said since it started, in order."""
        with self._lock:
            return list(self._spoken)

    def skip(self):
        """Forgets what Orca has said so far: the next hear() starts after it."""
        self.heard = len(self.utterances())

    def hear(self, *expected, timeout=15):
        """Waits until Orca has said each of the expected texts (regular expressions, searched in
        its utterances since the last hear() or skip(), in this order) and returns what it said
        meanwhile; raises AssertionError with what it said when it does not."""
        said = []

        def all_said():
            said[:] = self.utterances()[self.heard:]
            at = 0
            for pattern in expected:
                at = next((i + 1 for i in range(at, len(said)) if re.search(pattern, said[i])),
                          None)
                if at is None:
                    return False
            return True

        if not wait_until(all_said, timeout, 0.1):
            raise AssertionError(f"Orca did not say {expected}; it said {said}")
        # What follows at once (the rest of the same presentation) belongs to this step too.
        time.sleep(0.5)
        said[:] = self.utterances()[self.heard:]
        self.heard += len(said)
        return said
