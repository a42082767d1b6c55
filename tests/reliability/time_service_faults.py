#!/usr/bin/python3
"""The real program while the time service fails under it: a service that never answers, a
service that goes away in the middle of a call, and a bus that goes away. Each time the program
must report the posting as failed, go on ticking, record no posting time and save on Exit.

    time_service_faults.py --program build/dev/app/horavell

The program's boot clock is an hour after boot (a time namespace), so that its first tick
posts the catch-up at once; the time service is the test one on a private bus, which records
calls and never touches a clock.
"""

import argparse
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))

from desktop import ProgramRun, run_program_tests, start_desktop_and_bus, uptime_for_run  # noqa: E402
from testbus import wait_until  # noqa: E402
from test_program import CANCEL_BUTTON, now_serial, read_settings, write_settings  # noqa: E402

OPTIONS = argparse.Namespace(program=None)
# The time service's client gives up on a call after 25 s.
CALL_TIMEOUT_S = 25


class TimeServiceFaultsTest(unittest.TestCase):

    def setUp(self):
        # An hour after boot, so that the first tick posts.
        self.uptime = uptime_for_run(3600)
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-time-faults-"))
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder)
        self.settings = self.folder / "config" / "horavell" / "Horavell.ini"
        self.last_post = now_serial() - 1 / 24
        write_settings(self.settings, last_post=self.last_post, tweak=-100)

    def start_posting(self):
        """Starts the program with the service stalled and waits for its first call."""
        self.bus.control("Stall", True)
        run = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config",
                         uptime=self.uptime)
        run.start()
        self.addCleanup(run.kill)
        self.assertTrue(wait_until(lambda: self.bus.calls(), 20), "no call reached the service")
        return run

    def expect_failed_posting_then_exit(self, run, within):
        # The main window is shown before the first tick, which may block in the call before
        # its caption clock; the message box comes after it.
        started = time.monotonic()
        main = run.window(r"^Horavell", timeout=10)
        message = wait_until(lambda: [w for w in self.desktop.visible(r"^Horavell$", run.pid)
                                      if w != main], within)
        self.assertTrue(message, "no message box reported the failed posting")
        message = message[0]
        reported = time.monotonic() - started
        first = self.desktop.name(main)
        self.assertTrue(wait_until(lambda: self.desktop.name(main) != first, 3),
                        "the caption clock stopped")
        self.desktop.focus(message)
        self.desktop.keys("Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(message), 10))
        self.desktop.click(main, *CANCEL_BUTTON)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 10))
        run.open_tray_menu()
        self.desktop.keys("e")
        self.assertEqual(run.wait(15), 0)
        saved = read_settings(self.settings)
        self.assertEqual(float(saved["DateTime"]["Last date/time"]), self.last_post)
        self.assertEqual(saved["DateTime"]["Tweak millisecs"], "-100")
        return reported

    def test_a_service_that_never_answers(self):
        run = self.start_posting()
        reported = self.expect_failed_posting_then_exit(run, within=CALL_TIMEOUT_S + 15)
        print(f"stalled service: the failure was shown {reported:.1f} s after the call",
              file=sys.stderr)
        self.assertEqual([c["outcome"] for c in self.bus.calls()], ["stalled"])

    def test_a_service_that_vanishes_in_the_middle_of_a_call(self):
        run = self.start_posting()
        self.bus.service.kill()
        self.bus.service.wait()
        self.expect_failed_posting_then_exit(run, within=10)

    def test_a_bus_that_vanishes_in_the_middle_of_a_call(self):
        run = self.start_posting()
        self.bus.daemon.kill()
        self.bus.daemon.wait()
        self.expect_failed_posting_then_exit(run, within=10)


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, ())


if __name__ == "__main__":
    sys.exit(main())
