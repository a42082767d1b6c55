#!/usr/bin/python3
"""Kills the program in the middle of its saves, while the user notes time checks, removes
them, presses OK and exits, and checks what each kill leaves: a settings file that is whole,
with every key once, and time checks each of which the user noted, in the order noted.

    killed_sessions.py --session build/dev/tests/reliability/settings_session
                       [--trials 300] [--seconds 60] [--seed 1]

The session (SettingsSession.cpp) runs the program's windows and settings code on the real
Linux settings store and works one of the four actions over and over until it is killed; each
trial starts it on the file the last trial left, waits until it has loaded the file, and kills
it a random few milliseconds later. Each action gets --trials trials or --seconds seconds,
whichever ends first. Prints the figures and exits non-zero on any loss.
"""

import argparse
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

DAY_MS = 86_400_000
HOUR_MS = 3_600_000
START_MS = 46_086 * DAY_MS  # check 0's PC time (SettingsSession.cpp)
MAIN_KEYS = {
    "DateTime": ["Tweak millisecs"],
    "Calib. Dlg": ["Loses/Gains", "Drift", "Secs/Mins", "Period", "Days/Weeks"],
    "Options": ["Auto Closedown", "Minimize on Run", "Display Hints"],
}
CHECK_KEY = re.compile(r"^Check (\d+) (PC time|true time|posted millisecs)$")
# How long after the load each action's kill may come, in seconds.
KILL_WINDOW = {"note": 0.030, "remove": 0.030, "ok": 0.010, "exit": 0.010}


def ahead_ms(n):
    return (10 + n % 50) * 1000


def serial(ms):
    return repr(ms / DAY_MS)


def settings_text(checks):
    """A file as the program writes it, with the checks numbered `checks` (a list of n)."""
    lines = ["[DateTime]", "Tweak millisecs=0", "[Calib. Dlg]", "Loses/Gains=1", "Drift=0",
             "Secs/Mins=1", "Period=1", "Days/Weeks=1", "[Options]", "Auto Closedown=0",
             "Minimize on Run=0", "Display Hints=1", "[Time checks]"]
    for index, n in enumerate(checks, 1):
        pc = START_MS + n * HOUR_MS
        lines += [f"Check {index} PC time={serial(pc)}",
                  f"Check {index} true time={serial(pc - ahead_ms(n))}",
                  f"Check {index} posted millisecs=0"]
    lines += [f"Count={len(checks)}", "Posted millisecs=0"]
    return ("\n".join(lines) + "\n").encode()


def sections_of(text):
    """{section: [(key, value), ...]} of a file's text, or a reason it is not whole."""
    sections = {}
    current = None
    for line in re.split(r"\r\n|\r|\n", text.decode("utf-8", "replace")):
        line = line.strip()
        if not line:
            continue
        if line.startswith("["):
            current = line[1:line.index("]")] if "]" in line else None
            if current in sections:
                return None, f"section [{current}] twice"
            sections[current] = []
        elif "=" in line and current is not None:
            key, value = line.split("=", 1)
            sections[current].append((key.strip(), value.strip()))
        else:
            return None, f"a line that no save writes: {line!r}"
    return sections, None


def checks_of(text):
    """The numbers n of the file's checks in their order, or a reason the file is not whole."""
    sections, reason = sections_of(text)
    if reason:
        return None, reason
    for section, keys in MAIN_KEYS.items():
        found = [key for key, _ in sections.get(section, [])]
        if sorted(found) != sorted(keys):
            return None, f"[{section}] holds {found}"
    entries = sections.get("Time checks", [])
    values = dict(entries)
    if len(values) != len(entries):
        return None, "a time-check key twice"
    try:
        count = int(values.pop("Count"))
        if values.pop("Posted millisecs") != "0":
            return None, "a posted sum where nothing posted"
        # The time the PC was off, which the program keeps beside the checks: numbers, and
        # none for a check beyond Count.
        for key in ["Off millisecs", "Off posted millisecs"] + \
                [f"Check {index} off millisecs" for index in range(1, count + 1)]:
            float(values.pop(key, "0"))
    except (KeyError, ValueError) as error:
        return None, f"no whole Count and sums: {error}"
    numbers = []
    for index in range(1, count + 1):
        try:
            pc = round(float(values.pop(f"Check {index} PC time")) * DAY_MS)
            true = round(float(values.pop(f"Check {index} true time")) * DAY_MS)
            posted = values.pop(f"Check {index} posted millisecs")
        except (KeyError, ValueError) as error:
            return None, f"check {index} is not whole: {error}"
        n, rest = divmod(pc - START_MS, HOUR_MS)
        if rest or n < 0 or pc - true != ahead_ms(n) or posted != "0":
            return None, f"check {index} is none the user noted: {pc}, {true}, {posted}"
        if numbers and n <= numbers[-1]:
            return None, f"check {index} is out of the order noted"
        numbers.append(n)
    if values:
        return None, f"keys beyond the checks: {sorted(values)}"
    return numbers, None


def start_session(session, action, folder, seed):
    run = subprocess.Popen([session, action, str(folder), str(seed)], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    line = run.stdout.readline()
    return run, line == b"ready\n"


def run_action(action, session, trials, seconds, rng, work, figures):
    folder = work / action
    folder.mkdir()
    settings = folder / "Horavell.ini"
    fresh = {"note": [], "remove": list(range(0, 120, 2)), "ok": list(range(10)),
             "exit": list(range(10))}[action]
    settings.write_bytes(settings_text(fresh))
    losses = []
    changed = done = 0
    deadline = time.monotonic() + seconds
    while done < trials and time.monotonic() < deadline:
        before = settings.read_bytes()
        numbers_before, _ = checks_of(before)
        run, ready = start_session(session, action, folder, rng.randrange(1 << 30))
        if ready:
            time.sleep(rng.uniform(0, KILL_WINDOW[action]))
        run.send_signal(signal.SIGKILL)
        _, error = run.communicate()
        done += 1
        if not ready or run.returncode != -signal.SIGKILL:
            losses.append(f"{action} trial {done}: the session ended by itself "
                          f"({run.returncode}): {error.decode().strip()}")
            break
        now = settings.read_bytes()
        numbers, reason = checks_of(now)
        if reason:
            losses.append(f"{action} trial {done}: {reason}")
            break
        changed += now != before
        kept = set(numbers) <= set(numbers_before) if action == "remove" else True
        if action == "note" and numbers[:len(numbers_before)] != numbers_before:
            kept = False
        if action in ("ok", "exit") and numbers != numbers_before:
            kept = False
        if action == "ok" and now != before:
            losses.append(f"{action} trial {done}: OK wrote the file")
            break
        if not kept:
            losses.append(f"{action} trial {done}: the checks went from {numbers_before} to "
                          f"{numbers}")
            break
        # Keep each trial's saves short: a fresh file when the checks ran far or ran out.
        if (action == "note" and len(numbers) > 150) or (action == "remove" and len(numbers) < 30):
            settings.write_bytes(settings_text(fresh))
    figures.append(f"{action:6} {done:5} kills, the file changed in {changed}, "
                   f"{len(losses)} lost")
    return losses


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--session", required=True)
    parser.add_argument("--trials", type=int, default=300)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = Path(tempfile.mkdtemp(prefix="horavell-sessions-"))
    figures, losses = [], []
    started = time.monotonic()
    try:
        for action in ("note", "remove", "ok", "exit"):
            losses += run_action(action, args.session, args.trials, args.seconds, rng, work,
                                 figures)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"killed sessions: seed {args.seed}, {time.monotonic() - started:.1f} s")
    for line in figures:
        print("  " + line)
    for loss in losses:
        print("LOST: " + loss)
    print(f"killed sessions: {'nothing lost' if not losses else f'{len(losses)} losses'}")
    return 1 if losses else 0


if __name__ == "__main__":
    sys.exit(main())
