#!/usr/bin/python3
"""The real program started on every bad kind of settings file a user's folder may hold: it
must show its window without hanging, say when it cannot save, end when asked, and leave what
it may not change as it was.

    bad_settings_files.py --program build/dev/app/horavell

One virtual desktop (Xvfb with trayer) and one private bus with the test time service serve
every run; nothing reaches the system bus or the machine's clock. The program's boot clock is
set 5 minutes after boot where a time namespace allows it, so that no posting comes between;
where none can be made, the program runs on the machine's own boot clock, and on a machine up
for more than a posting interval its first tick posts the catch-up, whose record a file that
cannot be saved reports with a message of its own first.
"""

import argparse
import os
import shutil
import socket
import stat
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))

from desktop import TWEAK_INTERVAL_S, ProgramRun, VirtualDesktop, boot_seconds, missing_tools, \
    time_namespace_works  # noqa: E402
from testbus import TestBus, wait_until  # noqa: E402
from test_program import CANCEL_BUTTON  # noqa: E402

OPTIONS = argparse.Namespace(program=None)
BOM = b"\xef\xbb\xbf"
DEFAULTS = {"Tweak millisecs": "0", "Loses/Gains": "1", "Drift": "0", "Secs/Mins": "1",
            "Period": "1", "Days/Weeks": "1", "Auto Closedown": "0", "Minimize on Run": "0",
            "Display Hints": "1"}


def value_of(text, key):
    for line in text.replace(BOM, b"").decode("latin-1").splitlines():
        name, equals, value = line.partition("=")
        if equals and name.strip() == key:
            return value.strip()
    return None


class BadSettingsFilesTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="horavell-bad-files-"))
        cls.desktop = VirtualDesktop()
        cls.desktop.start()
        cls.bus = TestBus(cls.folder / "bus")
        cls.bus.start()
        cls.uptime = 5 * 60 if time_namespace_works() else None

    @classmethod
    def tearDownClass(cls):
        cls.bus.stop()
        cls.desktop.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.config = Path(tempfile.mkdtemp(prefix="config-", dir=self.folder))
        self.settings = self.config / "horavell" / "Horavell.ini"
        self.settings.parent.mkdir()

    def start(self):
        run = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.config, uptime=self.uptime)
        run.start()
        self.addCleanup(run.kill)
        return run

    def exit_from_tray(self, run, main):
        """Cancel into the tray, then Exit from the tray menu."""
        self.desktop.click(main, *CANCEL_BUTTON)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 10))
        run.open_tray_menu()
        self.desktop.keys("e")

    def run_to_exit(self):
        """Starts the program, which must load and show its caption clock, then exits it from
        the tray menu; returns the exit code."""
        run = self.start()
        main, _ = run.first_tick(timeout=20)
        self.exit_from_tray(run, main)
        return run.wait(15)

    def dismiss_message(self, run):
        """Waits for the program's message box and answers it with Enter."""
        message = run.window(r"^Horavell$", timeout=10)
        self.desktop.focus(message)
        self.desktop.keys("Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(message), 10))

    def run_to_failed_save(self):
        """Starts the program, which must show its caption clock; Exit must fail with the
        message box and leave the program running; then SIGTERM, the end of the session, must
        end it."""
        run = self.start()
        main, _ = run.first_tick(timeout=20)
        if self.uptime is None and boot_seconds() > TWEAK_INTERVAL_S:
            # The first tick's catch-up was posted; its record failed to save.
            self.dismiss_message(run)
        self.exit_from_tray(run, main)
        self.dismiss_message(run)
        self.assertIsNone(run.process.poll(), "the program ended although the save failed")
        run.process.terminate()
        run.wait(15)

    # Files the program loads (or takes the defaults from) and saves.

    def test_files_that_load_and_save(self):
        junk = bytes(i * 131 % 251 for i in range(4096))
        cases = {
            "missing": None,
            "empty": b"",
            "byte-order-mark": BOM + b"[DateTime]\r\nTweak millisecs=42\r\n",
            "crlf": b"[DateTime]\r\nTweak millisecs=-5000\r\n[Other]\r\nx=1\r\n",
            "binary": junk,
            "four-megabytes": b"[Notes]\nText=" + b"x" * (4 << 20) + b"\n",
            "dangling-link": "link",
        }
        for name, content in cases.items():
            with self.subTest(name):
                self.setUp()
                if content == "link":
                    self.settings.symlink_to("elsewhere.ini")
                elif content is not None:
                    self.settings.write_bytes(content)
                self.assertEqual(self.run_to_exit(), 0)
                target = self.settings.resolve()
                text = target.read_bytes()
                expected = dict(DEFAULTS)
                if name == "byte-order-mark":
                    expected["Tweak millisecs"] = "42"
                    self.assertTrue(text.startswith(BOM), "the byte-order mark was lost")
                    self.assertEqual(text.count(b"[DateTime]"), 1)
                if name == "crlf":
                    expected["Tweak millisecs"] = "-5000"
                    self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
                if content not in (None, "link") and name != "byte-order-mark":
                    self.assertTrue(text.startswith(content.split(b"Tweak")[0]))
                for key, value in expected.items():
                    self.assertEqual(value_of(text, key), value, key)
                if name == "dangling-link":
                    self.assertTrue(self.settings.is_symlink())

    def test_values_that_fail_the_load_are_reported_and_kept(self):
        for name, value in {"nul-byte": b"1.\x00 5", "not-a-number": b"noon"}.items():
            with self.subTest(name):
                self.setUp()
                original = b"[DateTime]\nLast date/time=" + value + b"\nTweak millisecs=69\n"
                self.settings.write_bytes(original)
                run = self.start()
                message = run.window(r"^Horavell$", timeout=20)
                self.desktop.focus(message)
                self.desktop.keys("Return")
                # The window stays without its caption clock; the load stopped at the value.
                main = wait_until(lambda: [w for w in self.desktop.visible(r"^Horavell$", run.pid)
                                           if w != message or self.desktop.is_viewable(w)], 10)
                self.assertTrue(main)
                self.exit_from_tray(run, main[0])
                self.assertEqual(run.wait(15), 0)
                text = self.settings.read_bytes()
                self.assertIn(b"Last date/time=" + value + b"\n", text)
                self.assertEqual(value_of(text, "Tweak millisecs"), "69")

    # Files the program may not change: every save fails with its message, and they stay.

    def test_files_that_must_stay_as_they_are(self):
        read_only = b"[DateTime]\nTweak millisecs=12.7\n"
        cases = ["fifo", "link-to-fifo", "directory", "socket", "device", "link-loop",
                 "read-only", "read-only-through-link", "folder-is-a-file"]
        for name in cases:
            with self.subTest(name):
                self.setUp()
                listener = None
                if name == "fifo":
                    os.mkfifo(self.settings)
                elif name == "link-to-fifo":
                    os.mkfifo(self.settings.parent / "pipe")
                    self.settings.symlink_to("pipe")
                elif name == "directory":
                    self.settings.mkdir()
                elif name == "socket":
                    listener = socket.socket(socket.AF_UNIX)
                    listener.bind(str(self.settings))
                    listener.listen(1)
                    self.addCleanup(listener.close)
                elif name == "device":
                    # A device of the test's own, the terminal side of a pseudo-terminal, never
                    # one of the machine's: a store that lost its check would try to put a file
                    # in /dev/pts, which takes none.
                    controller, terminal = os.openpty()
                    self.addCleanup(os.close, controller)
                    self.addCleanup(os.close, terminal)
                    self.settings.symlink_to(os.ttyname(terminal))
                elif name == "link-loop":
                    self.settings.symlink_to("Horavell.ini")
                elif name == "read-only":
                    self.settings.write_bytes(read_only)
                    self.settings.chmod(0o444)
                elif name == "read-only-through-link":
                    (self.settings.parent / "real.ini").write_bytes(read_only)
                    (self.settings.parent / "real.ini").chmod(0o444)
                    self.settings.symlink_to("real.ini")
                elif name == "folder-is-a-file":
                    self.settings.parent.rmdir()
                    self.settings.parent.write_bytes(b"not a folder")
                before = self.snapshot()
                self.run_to_failed_save()
                self.assertEqual(self.snapshot(), before)

    def snapshot(self):
        """Every entry of the settings folder: its type, mode and, for a file, its bytes; the
        program's own lock file beside the settings, which a run leaves, not counted."""
        folder = self.settings.parent
        if not folder.is_dir():
            return folder.read_bytes()
        entries = {}
        for entry in sorted(folder.iterdir()):
            if entry.name == "." + self.settings.name + ".lock":
                continue
            status = entry.lstat()
            content = None
            if stat.S_ISREG(status.st_mode):
                content = entry.read_bytes()
            elif stat.S_ISLNK(status.st_mode):
                content = os.readlink(entry)
            entries[entry.name] = (stat.S_IFMT(status.st_mode), status.st_mode & 0o7777, content)
        return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the horavell executable")
    args, rest = parser.parse_known_args()
    OPTIONS.program = args.program
    missing = missing_tools()
    if missing:
        print(f"the bad settings files need {', '.join(missing)}")
        return 1
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    print(f"bad settings files: 18 kinds in {time.monotonic() - started:.0f} s")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
