"""A private system bus with the test time service on it.

Every run of the program and of the time-service tests points DBUS_SYSTEM_BUS_ADDRESS at such
a bus, so that nothing ever reaches the system's own timedated and the machine's clock.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"  # Debian's, which has python3-dbus and python3-gi

# A session bus that every user may use (a compositor may run as another user than the test)
# and that starts no service: listen= takes the socket's path.
OPEN_SESSION_BUS_CONFIG = """\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def start_open_session_bus(folder):
    """A session bus on a socket in `folder` that every user may use and that starts no service
    (OPEN_SESSION_BUS_CONFIG): returns (its dbus-daemon, its address). Raises RuntimeError,
    with the daemon ended, when it does not start."""
    socket = Path(folder) / "session_bus_socket"
    config = Path(folder) / "session-bus.conf"
    config.write_text(OPEN_SESSION_BUS_CONFIG.format(socket=socket))
    daemon = subprocess.Popen(["dbus-daemon", "--nofork", "--nopidfile",
                               f"--config-file={config}", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              start_new_session=True)
    if not daemon.stdout.readline().startswith("unix:path="):
        stop_process(daemon)
        daemon.stdout.close()
        raise RuntimeError("the session bus did not start")
    return daemon, f"unix:path={socket}"


class TestBus:
    """dbus-daemon with our own configuration on a socket in a temporary folder, and the test
    time service on it. Use as a context manager; stop() ends both."""

    def __init__(self, folder=None, serve=True):
        self.folder = Path(folder or tempfile.mkdtemp(prefix="horavell-bus-"))
        self.folder.mkdir(parents=True, exist_ok=True)
        self.socket = self.folder / "system_bus_socket"
        self.address = f"unix:path={self.socket}"
        self.record = self.folder / "settime-calls.jsonl"
        self.serve = serve
        self.daemon = None
        self.service = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.record.write_text("")
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={HERE / 'test-bus.conf'}",
             f"--address={self.address}", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        printed = self.daemon.stdout.readline().strip()
        if not printed.startswith(f"unix:path={self.socket}"):
            self.stop()
            raise RuntimeError(f"the private bus did not start (it printed {printed!r})")
        command = [PYTHON, str(HERE / "timeservice.py"), "--address", self.address,
                   "--record", str(self.record)]
        if not self.serve:
            command.append("--no-service")
        self.service = subprocess.Popen(command, stdout=subprocess.PIPE, text=True,
                                        start_new_session=True)
        if self.service.stdout.readline().strip() != "ready":
            self.stop()
            raise RuntimeError("the test time service did not start")

    def stop(self):
        for process in (self.service, self.daemon):
            stop_process(process)
            if process and process.stdout:
                process.stdout.close()
        self.service = self.daemon = None

    def environment(self, base=None):
        """`base` (the process's environment by default) pointed at this bus. The variable
        HORAVELL_TEST_TIME_SERVICE repeats the address, so that a test can check that it talks
        to a private bus before it makes any call."""
        env = dict(os.environ if base is None else base)
        env["DBUS_SYSTEM_BUS_ADDRESS"] = self.address
        env["HORAVELL_TEST_TIME_SERVICE"] = self.address
        return env

    def calls(self):
        """The SetTime calls received so far, oldest first, as dictionaries with usec_utc,
        relative, interactive, allow_prompt (the message's flag that allows an interactive
        authorisation), outcome ("set", "stalled" or the D-Bus error's name) and received
        (seconds since 1970, float)."""
        text = self.record.read_text(encoding="utf-8")
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def ntp_calls(self):
        """The SetNTP calls received so far: (use_ntp, interactive, allow_prompt) each."""
        reply = subprocess.run(
            ["dbus-send", f"--bus={self.address}", "--print-reply",
             "--dest=net.horavell.TestTimeService", "/net/horavell/TestTimeService",
             "net.horavell.TestTimeService.NtpCalls"],
            check=True, capture_output=True, text=True, timeout=10).stdout
        flags = [word == "true" for word in re.findall(r"boolean (true|false)", reply)]
        return [tuple(flags[i:i + 3]) for i in range(0, len(flags), 3)]

    def control(self, method, *args):
        """Calls a method of the service's control interface (Refuse, Stall, Delay, Serve,
        Clear, RefuseNtp, Authorize) or of its timedate1 interface (SetNTP)."""
        interface = "net.horavell.TestTimeService"
        path = "/net/horavell/TestTimeService"
        if method == "SetNTP":
            interface, path = "org.freedesktop.timedate1", "/org/freedesktop/timedate1"
        destination = "net.horavell.TestTimeService"
        typed = []
        for value in args:
            if isinstance(value, bool):
                typed.append(f"boolean:{'true' if value else 'false'}")
            elif isinstance(value, int):
                typed.append(f"uint32:{value}")
            else:
                typed.append(f"string:{value}")
        subprocess.run(["dbus-send", f"--bus={self.address}", "--print-reply",
                        f"--dest={destination}", path, f"{interface}.{method}", *typed],
                       check=True, stdout=subprocess.DEVNULL, timeout=10)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def wait_until(predicate, timeout, interval=0.1):
    """Polls `predicate` until it gives a true value or `timeout` seconds have passed; returns
    its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def stop_process(process):
    """Ends `process` (none: nothing) if it still runs: SIGTERM, then SIGKILL after 5 s."""
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def stop_session(process):
    """Ends `process`, started in a session of its own, with what it started there (xfwm4 under
    dbus-run-session, say): SIGTERM to its process group, SIGKILL after 5 s. A process already
    waited for is left alone, as its number may belong to another by now."""
    if process is None or process.returncode is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(5)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
    process.wait()
