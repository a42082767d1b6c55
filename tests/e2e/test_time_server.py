#!/usr/bin/python3
"""The real Linux program's time checks with a time server: the fake server of the tests
(sntpserver.py) on the loopback, named in the time-checks dialog by typing, the check asked for
with the dialog's button, the list, the settings file and the program's messages read back.

    test_time_server.py --program build/dev/app/horavell [--artifacts DIR]

Runs as test_accessibility.py does (its desktop, private buses and AT-SPI, through which the
message boxes and the list are read); the test time service shows that the clock is never set
from the server's answer.
"""

import subprocess
import sys
import time

from desktop import run_program_tests
from test_accessibility import BUS_LAUNCHER, OPTIONS, AccessibleProgramCase, walk
from test_program import now_serial, read_settings, write_settings
from testbus import HERE, PYTHON, stop_process, wait_until

# In the time-checks dialog's client area: the middle of the server field (at 82, 154,
# 178 x 24).
SERVER_FIELD = (82 + 89, 154 + 12)
DAY_MS = 86_400_000


class TimeServerTest(AccessibleProgramCase):

    def fake_server(self, behaviour, ahead_ms=0):
        """Starts sntpserver.py on the loopback; returns its address as the user types it."""
        server = subprocess.Popen(
            [PYTHON, str(HERE / "sntpserver.py"), "--behaviour", behaviour,
             "--ahead-ms", str(ahead_ms)], stdout=subprocess.PIPE, text=True,
            start_new_session=True)
        self.addCleanup(stop_process, server)
        port = server.stdout.readline().strip()
        self.assertTrue(port.isdigit(), f"the fake time server did not start: {port!r}")
        return f"127.0.0.1:{port}"

    def open_time_checks(self):
        """Opens the time-checks dialog from the main window; returns its AT-SPI object and its
        X window."""
        self.run_.first_tick()
        self.act(self.named(self.window("Horavell - "), "push button", "Calibrate..."), "Press")
        self.act(self.named(self.window("Horavell - Calibration"), "push button",
                            "Time checks..."), "Press")
        return self.window("Horavell - Time checks"), self.run_.window(r"^Horavell - Time checks$")

    def check_with(self, window, server):
        """Types the server over the field's text and presses the button with its access key;
        returns the time the check was asked for."""
        self.desktop.click(window, *SERVER_FIELD)
        self.desktop.keys("ctrl+a")
        self.desktop.type(server)
        asked = time.time()
        self.desktop.keys("alt+t")
        return asked

    def message(self):
        """The text of the program's message box, waited for."""
        def read():
            for window in self.application():
                if window is not None and window.name == "Horavell":
                    labels = [a.name for a in walk(window)
                              if a.getRoleName() == "label" and a.name]
                    return labels or None
            return None
        labels = wait_until(read, 15)
        self.assertIsNotNone(labels, "no message box")
        return labels

    def server_lines(self, checks):
        return [a.name for a in self.of_role(checks, "list item") if a.name.endswith(", server")]

    def assertClockLeftAlone(self, since):
        self.assertEqual([call for call in self.bus.calls() if call["received"] >= since], [],
                         "the time service was asked to set the clock after the check")

    def write_hand_checks(self, days_and_behind_s):
        """A settings file in force for a rate of 100 ms, posted just now, with hand checks a
        number of days ago at which the PC was a number of seconds behind."""
        settings = self.config / "horavell" / "Horavell.ini"
        write_settings(settings, last_post=now_serial(), tweak=100)
        lines = ["[Time checks]"]
        for n, (days, behind_s) in enumerate(days_and_behind_s, 1):
            true_time = now_serial() - days
            lines += [f"Check {n} PC time={true_time - behind_s / 86400!r}",
                      f"Check {n} true time={true_time!r}", f"Check {n} posted millisecs=0"]
        lines += [f"Count={len(days_and_behind_s)}", "Posted millisecs=0"]
        with settings.open("a") as file:
            file.write("\n".join(lines) + "\n")
        return settings

    def test_a_good_server_gives_a_check_in_the_list_and_the_settings_file(self):
        # Three hand checks a few days apart, the PC falling behind about 0.33 s a day; the
        # server runs 2.5 s ahead of this machine's clock, which is the PC's.
        settings = self.write_hand_checks([(6, 0.5), (3, 1.5), (1, 2.2)])
        server = self.fake_server("good", ahead_ms=2500)
        self.start_program()
        checks, window = self.open_time_checks()
        asked = self.check_with(window, server)

        lines = wait_until(lambda: self.server_lines(checks), 10)
        self.assertEqual(len(lines or []), 1, f"the list: {self.names(checks)}")
        self.shoot(r"^Horavell - Time checks$", "time-checks-server")
        saved = read_settings(settings)["Time checks"]
        self.assertEqual(saved["Count"], "4")
        self.assertEqual(saved["Server"], server)
        self.assertEqual(saved["Check 4 server"], server)
        # The loopback's round trip is well under a millisecond; the server's root dispersion
        # is 3.9 ms.
        error_ms = float(saved["Check 4 error millisecs"])
        self.assertGreater(error_ms, 3.8)
        self.assertLess(error_ms, 50)
        ahead_ms = (float(saved["Check 4 true time"]) - float(saved["Check 4 PC time"])) * DAY_MS
        self.assertAlmostEqual(ahead_ms, 2500, delta=20)
        self.assertNotIn("Check 1 server", saved)
        self.assertClockLeftAlone(asked)
        picture = self.of_role(checks, "image")
        self.assertEqual(len(picture), 1)
        self.assertIn("4 checks", picture[0].name)

    def test_a_refusing_or_silent_server_is_a_message_and_no_check(self):
        cases = (("kiss", "refuses to serve this computer now (RATE)."),
                 ("silent", "did not answer within 5 seconds."))
        settings = self.config / "horavell" / "Horavell.ini"
        write_settings(settings, last_post=now_serial(), tweak=100)
        self.start_program()
        checks, window = self.open_time_checks()
        for behaviour, says in cases:
            with self.subTest(behaviour=behaviour):
                server = self.fake_server(behaviour)
                asked = self.check_with(window, server)
                self.assertEqual(self.message(), [f"The time server {server} {says}"])
                self.shoot(r"^Horavell$", f"time-server-{behaviour}")
                self.desktop.keys("Return")
                self.assertTrue(wait_until(lambda: not self.run_.desktop.visible(
                    r"^Horavell$", self.run_.pid), 10), "the message box stays open")
                self.assertEqual(self.server_lines(checks), [])
                self.assertClockLeftAlone(asked)
        self.assertEqual(read_settings(settings).get("Time checks", {}).get("Count", "0"), "0")


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, TimeServerTest.figures,
                             tools=("dbus-daemon", "dbus-send", BUS_LAUNCHER))


if __name__ == "__main__":
    sys.exit(main())
