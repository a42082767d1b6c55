#!/usr/bin/python3
"""The real Linux program while the time service keeps it waiting for an answer, as it does
while a polkit password prompt is open: the caption clock, the tray icon and the windows go on,
and the posting ends when the answer or the timeout comes.

    test_pending_posting.py --program build/dev/app/horavell

The largest gap between two caption changes while the service stalls is printed.
"""

import argparse
import signal
import sys
import tempfile
import time
import unittest
from pathlib import Path

from desktop import ProgramRun, run_program_tests, start_desktop_and_bus, uptime_for_run
from test_program import OK_BUTTON, now_serial, read_settings, write_settings
from testbus import wait_until

OPTIONS = argparse.Namespace(program=None)
# The time service's timeout of the program (TimedatedClient).
SERVICE_TIMEOUT_S = 25


class PendingPostingTest(unittest.TestCase):
    """Each test starts its own desktop, bus and program run; the program starts two hours
    after boot, so that its first tick posts a day's catch-up at 100 ms an interval."""

    figures = []

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-e2e-pending-"))
        self.uptime = uptime_for_run(2 * 3600)
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder)
        self.settings = self.folder / "config" / "horavell" / "Horavell.ini"
        self.last_post = now_serial() - 1.0
        write_settings(self.settings, last_post=self.last_post, tweak=100)

    def start(self):
        run = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config",
                         uptime=self.uptime)
        run.start()
        self.addCleanup(run.kill)
        return run

    def posted(self, outcome):
        """Waits for the first tick's one call to the service and returns it."""
        calls = wait_until(self.bus.calls, 10)
        self.assertEqual([c["outcome"] for c in calls], [outcome])
        return calls[0]

    def exit_from_tray(self, run):
        run.choose_from_tray("e")
        self.assertEqual(run.wait(10), 0)

    def test_a_stalled_service_leaves_the_caption_ticking_then_the_message_after_the_timeout(self):
        self.bus.control("Stall", True)
        run = self.start()
        main, _ = run.first_tick()
        call = self.posted("stalled")
        self.assertEqual(round(call["usec_utc"] / 1_000_000), 7)

        gaps = self.desktop.caption_gaps(main, 20)
        self.figures.append(f"caption while the service stalls 20 s: {len(gaps) + 1} changes, "
                            f"largest gap {max(gaps):.3f} s")
        self.assertGreaterEqual(len(gaps), 17, gaps)
        self.assertLess(max(gaps), 1.5, gaps)
        # The windows take the user's input meanwhile: OK puts the program in the tray.
        self.desktop.click(main, *OK_BUTTON)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 5),
                        "the main window did not go to the tray during the wait")

        message = run.window(r"^Horavell$", timeout=SERVICE_TIMEOUT_S + 5)
        waited = time.time() - call["received"]
        self.figures.append(f"the failure message {waited:.1f} s after the call")
        self.assertGreater(waited, SERVICE_TIMEOUT_S - 1)
        self.assertIn("NoReply", run.errors())
        self.assertEqual(len(self.bus.calls()), 1, "posted again during the wait")
        self.desktop.focus(message)
        self.desktop.keys("Return")
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(message), 10))
        self.exit_from_tray(run)
        saved = read_settings(self.settings)
        self.assertEqual(float(saved["DateTime"]["Last date/time"]), self.last_post)

    def test_a_late_answer_is_recorded_and_minimize_on_run_follows_when_it_comes(self):
        with open(self.settings, "a", encoding="utf-8") as settings:
            settings.write("[Options]\nMinimize on Run=1\n")
        self.bus.control("Delay", 5)
        run = self.start()
        main, _ = run.first_tick()
        call = self.posted("delayed")
        time.sleep(2)
        self.assertTrue(self.desktop.is_viewable(main), "minimised before the answer")
        self.assertEqual(float(read_settings(self.settings)["DateTime"]["Last date/time"]),
                         self.last_post)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 10),
                        "not minimised after the answer")
        self.assertGreater(time.time() - call["received"], 4.5)
        recorded = float(read_settings(self.settings)["DateTime"]["Last date/time"])
        self.assertAlmostEqual(recorded, now_serial(), delta=30 / 86400)
        self.exit_from_tray(run)

    def test_exit_or_the_end_of_the_session_during_a_stalled_posting_saves_and_ends(self):
        def exit_from_tray(run, main):
            self.desktop.click(main, *OK_BUTTON)
            self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(main), 5))
            self.exit_from_tray(run)

        def end_session(run, _):
            run.process.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(10), 0)

        for road in (exit_from_tray, end_session):
            with self.subTest(road.__name__):
                self.bus.control("Clear")
                self.bus.record.write_text("")
                write_settings(self.settings, last_post=self.last_post, tweak=100)
                self.bus.control("Stall", True)
                run = self.start()
                main, _ = run.first_tick()
                self.posted("stalled")
                started = time.monotonic()
                road(run, main)
                self.assertLess(time.monotonic() - started, SERVICE_TIMEOUT_S - 5)
                saved = read_settings(self.settings)
                self.assertEqual(saved["Options"], {"Auto Closedown": "0",
                                                    "Minimize on Run": "0",
                                                    "Display Hints": "1"})
                # The posting is recorded at the end: timedated may still act on it.
                self.assertGreater(float(saved["DateTime"]["Last date/time"]), self.last_post)


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, PendingPostingTest.figures)


if __name__ == "__main__":
    sys.exit(main())
