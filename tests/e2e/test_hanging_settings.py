#!/usr/bin/python3
"""The real Linux program with its settings folder on a file system that hangs: a FUSE mount
whose server never answers, in a mount namespace of the test's own, so that nothing outside the
test sees it. The caption clock goes on while the posting's record waits, and the record's
failure is told once the file system gives up (its connection aborted).

    test_hanging_settings.py --program build/dev/app/horavell

The largest gap between two caption changes while the record waits is printed, and what the
start does on such a file system.
"""

import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from desktop import ProgramRun, run_program_tests, start_desktop_and_bus, uptime_for_run
from test_program import OK_BUTTON, now_serial, read_settings, write_settings
from testbus import wait_until

OPTIONS = argparse.Namespace(program=None)
# Set in the copy of this script that runs in a mount namespace of its own.
PRIVATE_MOUNTS = "HORAVELL_E2E_PRIVATE_MOUNTS"
MNT_DETACH = 2
LIBC = ctypes.CDLL(None, use_errno=True)


class HangingFolder:
    """A FUSE mount over `folder` whose server never reads its requests: every call on a path
    inside waits, as on a network file system whose server has stopped, until abort() closes
    the connection and the calls fail. Use as a context manager; the mount goes at the end and
    the folder's own files show again."""

    def __init__(self, folder):
        self.folder = str(folder)
        self.device = None

    def __enter__(self):
        self.device = os.open("/dev/fuse", os.O_RDWR)
        options = f"fd={self.device},rootmode=40000,user_id=0,group_id=0".encode()
        if LIBC.mount(b"horavell-hang", self.folder.encode(), b"fuse", 0, options) != 0:
            error = ctypes.get_errno()
            os.close(self.device)
            raise OSError(error, f"mount of the hanging file system: {os.strerror(error)}")
        return self

    def abort(self):
        if self.device is not None:
            os.close(self.device)
            self.device = None

    def __exit__(self, *exc):
        self.abort()
        LIBC.umount2(self.folder.encode(), MNT_DETACH)


class HangingSettingsTest(unittest.TestCase):
    """Each test starts its own desktop, bus and program run."""

    figures = []

    def setUp(self):
        if os.environ.get(PRIVATE_MOUNTS) != "1":
            self.skipTest("needs a mount namespace of its own (unshare --mount) and /dev/fuse")
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-e2e-hanging-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        try:
            with HangingFolder(self.folder):
                pass
        except OSError as error:
            self.skipTest(str(error))
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder)
        self.settings = self.folder / "config" / "horavell" / "Horavell.ini"
        self.last_post = now_serial() - 1.0
        write_settings(self.settings, last_post=self.last_post, tweak=100)

    def start(self, uptime):
        run = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config",
                         uptime=uptime_for_run(uptime))
        run.start()
        self.addCleanup(run.kill)
        return run

    def test_a_record_that_hangs_leaves_the_caption_ticking_and_its_failure_is_told_once(self):
        # The first posting comes some 20 s after the start, when the boot clock passes 20
        # minutes: the hang is in place by then.
        run = self.start(20 * 60 - 20)
        main, _ = run.first_tick()
        with HangingFolder(self.settings.parent) as hanging:
            calls = wait_until(self.bus.calls, 40)
            self.assertEqual([c["outcome"] for c in calls], ["set"])
            gaps = self.desktop.caption_gaps(main, 15)
            if gaps:
                self.figures.append(f"caption while the record hangs 15 s: {len(gaps) + 1} "
                                    f"changes, largest gap {max(gaps):.3f} s")
            else:
                self.figures.append("caption while the record hangs 15 s: at most 1 change")
            self.assertGreaterEqual(len(gaps), 12, gaps)
            self.assertLess(max(gaps), 1.5, gaps)
            self.assertFalse(self.desktop.visible(r"^Horavell$", run.pid), "told too early")

            hanging.abort()
            aborted = time.monotonic()
            message = run.window(r"^Horavell$", timeout=10)
            self.figures.append("the record's failure told "
                                f"{time.monotonic() - aborted:.2f} s after the abort")
            self.desktop.focus(message)
            self.desktop.keys("Return")
            self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(message), 10))
        time.sleep(2)
        self.assertFalse(self.desktop.visible(r"^Horavell$", run.pid), "told twice")
        self.assertIn(main, self.desktop.visible(ProgramRun.CAPTION_CLOCK, run.pid))
        # The folder's own file shows again: the close's save reaches it.
        self.desktop.click(main, *OK_BUTTON)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 5))
        run.choose_from_tray("e")
        self.assertEqual(run.wait(15), 0)
        saved = read_settings(self.settings)
        self.assertEqual(float(saved["DateTime"]["Last date/time"]), self.last_post)
        self.assertEqual(saved["Options"]["Display Hints"], "1")

    def test_the_start_waits_for_a_settings_folder_that_hangs(self):
        with HangingFolder(self.settings.parent) as hanging:
            run = self.start(2 * 3600)
            time.sleep(10)
            shown = self.desktop.visible(".*", run.pid)
            self.figures.append(f"start on a hanging folder: {len(shown)} windows after 10 s")
            self.assertEqual(shown, [])
            hanging.abort()
            aborted = time.monotonic()
            run.first_tick()
            self.figures.append(f"first caption {time.monotonic() - aborted:.2f} s after the "
                                "abort")
        run.kill()


def main():
    if os.environ.get(PRIVATE_MOUNTS) is None and shutil.which("unshare") and \
            os.path.exists("/dev/fuse"):
        env = dict(os.environ, **{PRIVATE_MOUNTS: "1"})
        private = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                                 capture_output=True)
        if private.returncode == 0:
            os.execvpe("unshare", ["unshare", "--mount", "--propagation", "private",
                                   sys.executable, *sys.argv], env)
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, HangingSettingsTest.figures)


if __name__ == "__main__":
    sys.exit(main())
