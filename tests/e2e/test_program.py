#!/usr/bin/python3
"""The real Linux program driven as a user would, on a virtual desktop with a tray host and
the test time service on a private bus.

    test_program.py --program build/dev/app/horavell [--artifacts DIR]

Screenshots of every window go to DIR (a temporary folder by default), and the figures of the
run (start-up time to the first caption tick, resident memory) are printed.
"""

import argparse
import configparser
import datetime
import re
import sys
import tempfile
import time
import unittest
from pathlib import Path

from desktop import ProgramRun, run_program_tests, start_desktop_and_bus, uptime_for_run, \
    write_opener
from testbus import wait_until

OPTIONS = argparse.Namespace(program=None, artifacts=None)

# Client sizes of the windows, in pixels.
MAIN_SIZE = (424, 108)
CALIBRATION_SIZE = (436, 79)
CALIBRATION_PLACE = (208, 125)
TIME_CHECKS_SIZE = (436, 424)
ABOUT_SIZE = (251, 273)

# Points to click, in the main window's client area: the middle of each button and of the
# slider's left arrow (the slider lies at 68, 8 in the panel at 0, 4 and is 281 x 25).
OK_BUTTON = (40, 92)
CANCEL_BUTTON = (126, 92)
CALIBRATE_BUTTON = (372, 92)
SLIDER_LEFT_ARROW = (68 + 7, 4 + 8 + 12)
# In the calibration dialog's client area: the time-check button at 172, 52, 97 x 25.
TIME_CHECKS_BUTTON = (172 + 48, 52 + 12)
# In the time-check dialog's: the PC time's field at 222, 8, 98 x 24, near its right end.
TIME_FIELD = (222 + 90, 8 + 12)

def serial(moment):
    """A date-time as the settings file holds it: days since 30 December 1899."""
    return (moment - datetime.datetime(1899, 12, 30)).total_seconds() / 86400


def now_serial():
    # The program runs with TZ=UTC, so its local time is UTC.
    return serial(datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None))


def write_settings(path, **values):
    """A settings file with the given "DateTime" values (last_post, tweak)."""
    path.parent.mkdir(parents=True, exist_ok=True)
    lines = ["[DateTime]"]
    if "last_post" in values:
        lines.append(f"Last date/time={values['last_post']!r}")
    if "tweak" in values:
        lines.append(f"Tweak millisecs={values['tweak']}")
    path.write_text("\n".join(lines) + "\n")


def read_settings(path):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path)
    return {section: dict(parser[section]) for section in parser.sections()}


def nights_off_checks(boot):
    """The "Time checks" section of a PC that runs 07:00 to 23:00 and is off overnight and for
    the weekend, noted at 08:00 and 22:00 over the two weeks before `boot` (a serial, 07:00 of
    the day after the last running day): its clock loses 1 s a day while running and 2 s a day
    while off, and no correction was posted. Returns the section's text and its time off (ms),
    which the rate while off, 27.78 ms per interval, has already corrected."""
    lines, off_h, number = [], 0.0, 0
    for day in range(14):
        if day in (5, 6):  # the weekend: off all day
            off_h += 24
            continue
        for hour in (8, 22):
            true_h = day * 24 + hour
            run_h = true_h - 7 - off_h
            ahead_ms = round(-(1000 * run_h + 2000 * off_h) / 24)
            true = boot - (14 * 24 - true_h) / 24
            number += 1
            lines += [f"Check {number} PC time={true + ahead_ms / 86_400_000!r}",
                      f"Check {number} true time={true!r}",
                      f"Check {number} posted millisecs=0",
                      f"Check {number} off millisecs={off_h * 3_600_000!r}"]
        off_h += 8
    off_ms = (off_h - 8) * 3_600_000  # up to the last check, the evening before the boot
    lines += [f"Count={number}", "Posted millisecs=0", f"Off millisecs={off_ms!r}",
              f"Off posted millisecs={off_ms / 3_600_000 * 3 * 2000 / 72!r}"]
    return "[Time checks]\n" + "\n".join(lines) + "\n", off_ms


class ProgramTest(unittest.TestCase):
    """Each test starts its own desktop, bus and program run."""

    figures = []

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="horavell-e2e-"))
        self.artifacts = Path(OPTIONS.artifacts or self.folder / "screenshots")
        self.artifacts.mkdir(parents=True, exist_ok=True)
        self.desktop, self.bus = start_desktop_and_bus(self, self.folder)
        self.opener = write_opener(self.folder / "opener")

    def start(self, uptime):
        """Starts the program with its tick count at `uptime` seconds (see uptime_for_run);
        returns the run, or skips the test where the uptime matters and cannot be set."""
        run = ProgramRun(OPTIONS.program, self.desktop, self.bus, self.folder / "config",
                         uptime=uptime_for_run(uptime), opener=self.opener)
        run.start()
        self.addCleanup(run.kill)
        return run

    def shoot(self, window, name, size):
        """Takes a screenshot and checks it against the window's layout."""
        path = self.artifacts / f"{name}.png"
        width, height, colours = self.desktop.screenshot(window, path)
        self.assertEqual((width, height), size, f"{name} window size ({path})")
        self.assertGreater(colours, 8, f"{name} window looks blank ({path})")
        self.figures.append(f"screenshot {name}: {width} x {height}, {colours} colours, {path}")

    def assertCentred(self, window, size):
        x, y, width, height = self.desktop.geometry(window)
        self.assertEqual((width, height), size)
        screen_width, screen_height = self.desktop.size
        self.assertAlmostEqual(x, (screen_width - width) / 2, delta=1)
        self.assertAlmostEqual(y, (screen_height - height) / 2, delta=1)

    def choose(self, run, letter):
        """Opens the tray menu and chooses the item with this letter."""
        menu = run.open_tray_menu()
        self.desktop.keys(letter)
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(menu), 10),
                        "the tray menu did not close")

    def wait_hidden(self, window):
        self.assertTrue(wait_until(lambda: not self.desktop.is_viewable(window), 10),
                        "the window did not hide")

    def test_a_day_of_catch_up_then_tweak_calibrate_about_help_and_exit(self):
        last_post = now_serial() - 1.0
        settings = self.folder / "config" / "horavell" / "Horavell.ini"
        write_settings(settings, last_post=last_post, tweak=100)
        run = self.start(uptime=2 * 3600)

        main, startup = run.first_tick()
        self.figures.append(f"start-up to the first caption tick: {startup:.2f} s")
        first = self.desktop.name(main)
        self.assertRegex(first, ProgramRun.CAPTION_CLOCK)
        self.assertTrue(wait_until(lambda: self.desktop.name(main) != first, 3),
                        "the caption clock does not tick")
        self.assertCentred(main, MAIN_SIZE)
        self.shoot(main, "main", MAIN_SIZE)

        # The first tick posts the catch-up: a day is 72 intervals of 100 ms, 7.2 s, plus the
        # second or so since the settings were written.
        calls = wait_until(self.bus.calls, 5)
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual((calls[0]["relative"], calls[0]["interactive"],
                          calls[0]["allow_prompt"], calls[0]["outcome"]), (True, True, True, "set"))
        self.assertGreaterEqual(calls[0]["usec_utc"], 7_200_000)
        self.assertLessEqual(calls[0]["usec_utc"], 7_210_000)
        self.assertEqual(calls[0]["usec_utc"] % 1000, 0)
        recorded = float(read_settings(settings)["DateTime"]["Last date/time"])
        self.assertAlmostEqual(recorded, now_serial(), delta=30 / 86400)
        time.sleep(1)
        self.figures.append(f"resident memory after the first posting: {run.resident_kib()} KiB")

        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)

        menu = run.open_tray_menu()
        menu_geometry = self.desktop.geometry(menu)
        self.shoot(menu, "tray-menu", tuple(menu_geometry[2:]))
        self.desktop.keys("t")
        main = run.window(ProgramRun.CAPTION_CLOCK)

        # Calibration: loses 9 seconds every 2 days is 62.5 ms per interval: the slider at 62, the
        # rate kept exactly.
        self.desktop.click(main, *CALIBRATE_BUTTON)
        dialog = run.window(r"^Horavell - Calibration$")
        self.assertEqual(self.desktop.geometry(dialog), CALIBRATION_PLACE + CALIBRATION_SIZE)
        self.shoot(dialog, "calibration", CALIBRATION_SIZE)
        self.desktop.keys("BackSpace")
        self.desktop.type("x9.")  # the fields take digits only
        self.desktop.keys("Tab", "BackSpace")
        self.desktop.type("2")
        self.desktop.keys("Return")
        self.wait_hidden(dialog)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)

        # About takes the icon out of the tray while it is open.
        self.choose(run, "a")
        about = run.window(r"^Horavell - About$")
        self.assertCentred(about, ABOUT_SIZE)
        self.shoot(about, "about", ABOUT_SIZE)
        self.assertTrue(wait_until(lambda: not self.desktop.tray_icons(), 5),
                        "the icon stays in the tray while About is open")
        self.desktop.keys("Return")
        self.wait_hidden(about)
        self.assertTrue(wait_until(self.desktop.tray_icons, 10), "the icon did not come back")

        # Help opens the manual with the desktop's opener.
        self.choose(run, "h")
        opened = self.opener / "opened"
        self.assertTrue(wait_until(opened.exists, 10), "Help... opened nothing")
        target = opened.read_text().strip()
        self.assertRegex(target, r"manual/index\.html$")
        self.assertTrue(Path(re.sub(r"^file://", "", target)).is_file(), target)

        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)

        saved = read_settings(settings)
        self.assertEqual(saved["DateTime"]["Tweak millisecs"], "62.5")
        self.assertEqual(float(saved["DateTime"]["Last date/time"]), recorded)
        self.assertEqual(saved["Calib. Dlg"], {"Loses/Gains": "1", "Drift": "9",
                                               "Secs/Mins": "1", "Period": "2",
                                               "Days/Weeks": "1"})
        self.assertEqual(saved["Options"], {"Auto Closedown": "0", "Minimize on Run": "0",
                                            "Display Hints": "1"})
        self.assertEqual(len(self.bus.calls()), 1, "posted again within 20 minutes")

    def test_time_checks_give_the_drift_and_use_this_rate_puts_it_in_force(self):
        # A check noted two days ago, the PC then right; now the PC is 2 s behind the reference.
        # The program's clock readings are the machine's, so the drift lies in the true times:
        # the first check comes from the settings file, the second is typed now.
        settings = self.folder / "config" / "horavell" / "Horavell.ini"
        first = now_serial() - 2.0
        write_settings(settings, tweak=0)
        with settings.open("a") as file:
            file.write(f"[Time checks]\nCheck 1 PC time={first!r}\nCheck 1 true time={first!r}\n"
                       "Check 1 posted millisecs=0\nCount=1\nPosted millisecs=0\n")
        run = self.start(uptime=300)
        main, _ = run.first_tick()

        self.desktop.click(main, *CALIBRATE_BUTTON)
        calibration = run.window(r"^Horavell - Calibration$")
        self.assertEqual(self.desktop.geometry(calibration), CALIBRATION_PLACE + CALIBRATION_SIZE)
        self.desktop.click(calibration, *TIME_CHECKS_BUTTON)
        checks = run.window(r"^Horavell - Time checks$")
        self.assertCentred(checks, TIME_CHECKS_SIZE)
        self.shoot(checks, "time-checks", TIME_CHECKS_SIZE)

        # A click into the running time (the focus starts on Note) selects it; the true time
        # typed over it for a moment a few seconds on, and Note (Enter) pressed when the PC's
        # clock is 2 s short of it.
        now = datetime.datetime.now(datetime.timezone.utc)
        true_time = now.replace(microsecond=0) + datetime.timedelta(seconds=4)
        self.desktop.click(checks, *TIME_FIELD)
        self.desktop.type(true_time.strftime("%H:%M:%S"))
        press_at = (true_time - datetime.timedelta(seconds=2)).timestamp()
        time.sleep(max(0.0, press_at - time.time()))
        self.desktop.keys("Return")
        time.sleep(0.5)
        self.shoot(checks, "time-checks-result", TIME_CHECKS_SIZE)
        saved = read_settings(settings)["Time checks"]
        self.assertEqual(saved["Count"], "2")
        ahead_s = (float(saved["Check 2 PC time"]) - float(saved["Check 2 true time"])) * 86400
        self.assertGreater(ahead_s, -2.05)
        self.assertLess(ahead_s, -1.5)

        # Use this rate closes both dialogs; the main window says, and its OK does, that it puts
        # the rate in force.
        self.desktop.keys("alt+u")
        self.wait_hidden(checks)
        self.wait_hidden(calibration)
        self.shoot(main, "main-measured-rate", MAIN_SIZE)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)
        # The calibration dialog, opened again, shows the drift of that rate and leaves it.
        self.choose(run, "t")
        self.desktop.click(main, *CALIBRATE_BUTTON)
        calibration = run.window(r"^Horavell - Calibration$")
        self.shoot(calibration, "calibration-measured-rate", CALIBRATION_SIZE)
        self.desktop.keys("Return")
        self.wait_hidden(calibration)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)
        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)

        saved = read_settings(settings)
        rate = float(saved["DateTime"]["Tweak millisecs"])
        # Losing about a second a day: 13.889 ms every 20 minutes, kept with its fraction.
        self.assertAlmostEqual(rate, -ahead_s / 2 * 1000 / 72, delta=0.05)
        self.assertNotEqual(rate, round(rate))
        # OK in the calibration dialog kept the entries it showed, the rate's drift to within
        # 7.2 ms a day, and the rate itself exactly.
        calibration = saved["Calib. Dlg"]
        drift_ms_a_day = int(calibration["Drift"]) * 1000 / int(calibration["Period"])
        self.assertEqual(calibration["Loses/Gains"], "1")
        self.assertAlmostEqual(drift_ms_a_day, rate * 72, delta=7.2)

    def test_checks_that_measure_the_time_off_catch_the_night_up_at_a_start_after_log_on(self):
        # Two minutes after the boot, the last posting at 22:50 the evening before: the first
        # tick makes up the 8 h 10 min off at the rate while off the checks measured, 27.78 x
        # 24.5 intervals, and the two minutes since the boot at the rate in force (13.89 x 0.1):
        # 682 ms. A start this soon after the boot caught nothing up before.
        settings = self.folder / "config" / "horavell" / "Horavell.ini"
        boot = now_serial() - 120 / 86400
        last_post = boot - (8 * 60 + 10) / 1440
        write_settings(settings, last_post=last_post, tweak=1000 / 72)
        section, off_ms = nights_off_checks(boot)
        with settings.open("a") as file:
            file.write(section)
        run = self.start(uptime=120)
        main, _ = run.first_tick()

        calls = wait_until(self.bus.calls, 5)
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(calls[0]["outcome"], "set")
        self.assertAlmostEqual(calls[0]["usec_utc"] / 1000, 682, delta=5)
        # The posting is recorded once the time service has answered.
        self.assertTrue(wait_until(lambda: abs(float(read_settings(settings)["DateTime"][
            "Last date/time"]) - now_serial()) < 30 / 86400, 5), "the posting is not recorded")
        saved = read_settings(settings)
        # The night counts as time off for the checks: 8 h 10 min and the start's few seconds.
        self.assertAlmostEqual(float(saved["Time checks"]["Off millisecs"]) - off_ms,
                               (8 * 60 + 10) * 60_000, delta=30_000)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)
        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)

    def test_automatic_synchronisation_on_asks_once_and_no_keeps_it(self):
        self.bus.control("SetNTP", True, False)
        self.bus.control("Clear")
        settings = self.folder / "config" / "horavell" / "Horavell.ini"
        last_post = now_serial() - 1 / 24
        write_settings(settings, last_post=last_post, tweak=-100)
        run = self.start(uptime=3600)

        main, _ = run.first_tick()
        message = run.window(r"^Horavell$")
        self.shoot(message, "automatic-sync-box", tuple(self.desktop.geometry(message)[2:]))
        # timedated's NTP property is read first: nothing is asked of it while it is on.
        self.assertEqual(self.bus.calls(), [])
        self.assertIn("automatic time synchronisation (NTP) is on", run.errors())
        # The caption clock runs on while the box is open.
        first = self.desktop.name(main)
        self.assertTrue(wait_until(lambda: self.desktop.name(main) != first, 3))
        # Enter gives the default answer, No: synchronisation stays on.
        self.desktop.focus(message)
        self.desktop.keys("Return")
        self.wait_hidden(message)
        self.assertEqual(self.bus.ntp_calls(), [])

        # One step towards Slower and OK: -101 in force.
        self.desktop.click(main, *SLIDER_LEFT_ARROW)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)
        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)
        saved = read_settings(settings)
        self.assertEqual(float(saved["DateTime"]["Last date/time"]), last_post)
        self.assertEqual(saved["DateTime"]["Tweak millisecs"], "-101")

    def test_automatic_synchronisation_turned_off_on_yes(self):
        self.bus.control("SetNTP", True, False)
        self.bus.control("Clear")
        write_settings(self.folder / "config" / "horavell" / "Horavell.ini",
                       last_post=now_serial() - 1 / 24, tweak=-100)
        run = self.start(uptime=3600)

        main, _ = run.first_tick()
        question = run.window(r"^Horavell$")
        self.desktop.focus(question)
        self.desktop.keys("alt+y")
        self.assertTrue(wait_until(lambda: self.bus.ntp_calls(), 10), "no SetNTP call")
        # SetNTP(false, interactive), with polkit allowed to prompt.
        self.assertEqual(self.bus.ntp_calls(), [(False, True, True)])
        self.wait_hidden(question)
        done = run.window(r"^Horavell$")
        self.shoot(done, "automatic-sync-off", tuple(self.desktop.geometry(done)[2:]))
        self.desktop.focus(done)
        self.desktop.keys("Return")
        self.wait_hidden(done)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)
        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)

    def test_a_posting_that_asks_for_a_password_says_so_once(self):
        self.bus.control("Authorize", "challenge")
        settings = self.folder / "config" / "horavell" / "Horavell.ini"
        write_settings(settings, last_post=now_serial() - 1 / 24, tweak=-100)
        run = self.start(uptime=3600)

        main, _ = run.first_tick()
        message = run.window(r"^Horavell$")
        self.shoot(message, "password-box", tuple(self.desktop.geometry(message)[2:]))
        self.assertEqual([c["outcome"] for c in self.bus.calls()], ["set"])
        self.desktop.focus(message)
        self.desktop.keys("Return")
        self.wait_hidden(message)
        self.desktop.click(main, *OK_BUTTON)
        self.wait_hidden(main)
        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)
        # The clock was moved: the posting is recorded.
        self.assertGreater(float(read_settings(settings)["DateTime"]["Last date/time"]),
                           now_serial() - 0.01)

    def test_a_first_run_soon_after_start_posts_nothing_and_saves_the_defaults(self):
        run = self.start(uptime=5 * 60)
        main, _ = run.first_tick()
        time.sleep(2)
        self.assertEqual(self.bus.calls(), [])
        self.desktop.click(main, *CANCEL_BUTTON)
        self.wait_hidden(main)
        # The icon docks again in a tray host that restarts, and its menu still works.
        self.assertTrue(wait_until(self.desktop.tray_icons, 10))
        self.desktop.restart_tray()
        self.assertTrue(wait_until(self.desktop.tray_icons, 10), "the icon did not come back")
        self.choose(run, "e")
        self.assertEqual(run.wait(10), 0)
        self.assertEqual(read_settings(run.settings_file), {
            "DateTime": {"Tweak millisecs": "0"},
            "Calib. Dlg": {"Loses/Gains": "1", "Drift": "0", "Secs/Mins": "1", "Period": "1",
                           "Days/Weeks": "1"},
            "Options": {"Auto Closedown": "0", "Minimize on Run": "0", "Display Hints": "1"},
        })

    def test_a_second_start_brings_the_running_copy_up_and_ends(self):
        run = self.start(uptime=5 * 60)
        main, _ = run.first_tick()
        self.desktop.click(main, *CANCEL_BUTTON)
        self.wait_hidden(main)
        before = run.settings_file.read_bytes() if run.settings_file.exists() else None
        # The same settings file: the second copy ends at once and shows nothing.
        second = self.start(uptime=5 * 60)
        self.assertEqual(second.wait(10), 0, second.errors())
        self.assertTrue(wait_until(lambda: self.desktop.is_viewable(main), 10),
                        "the running copy did not come up")
        self.assertIsNone(run.process.poll())
        after = run.settings_file.read_bytes() if run.settings_file.exists() else None
        self.assertEqual(after, before, "the second start touched the settings file")
        # A copy that is killed leaves no claim behind.
        run.kill()
        third = self.start(uptime=5 * 60)
        third.first_tick()


def main():
    return run_program_tests(__doc__.splitlines()[0], OPTIONS, ProgramTest.figures)


if __name__ == "__main__":
    sys.exit(main())
