#!/usr/bin/python3
"""Kills saves of the settings file at random moments and checks what each kill leaves: the
old file or the new one, whole, never torn, empty or missing; at most the killed save's own
temporary file beside it, and none once a save has run to its end.

    killed_saves.py --saver build/dev/tests/reliability/settings_saver [--kills 1000]
                    [--without-unnamed-files LIBRARY] [--seed 1] [--folder DIR]

The saver (SettingsSaver.cpp) writes the settings through the program's Linux settings store
in a sequence of states that it can resume from any of them. Each kind of starting file below
gets an equal share of the kills; with --without-unnamed-files, one more kind runs the saver
with that library preloaded (NoUnnamedFiles.cpp), as on a file system where a new file always
has a name. Prints the figures and exits non-zero on any loss.
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

KEYS = [("DateTime", "Last date/time"), ("DateTime", "Tweak millisecs"),
        ("Calib. Dlg", "Loses/Gains"), ("Calib. Dlg", "Drift"), ("Calib. Dlg", "Secs/Mins"),
        ("Calib. Dlg", "Period"), ("Calib. Dlg", "Days/Weeks"), ("Options", "Auto Closedown"),
        ("Options", "Minimize on Run"), ("Options", "Display Hints")]
BOM = b"\xef\xbb\xbf"


def settings_text(eol="\n", extra=False):
    lines = []
    if extra:
        lines += ["; kept by hand", "stray line"]
    section = None
    for name, key in KEYS:
        if name != section:
            lines.append(f"[{name}]")
            section = name
        lines.append(f"{key}=0")
    if extra:
        lines += ["", "[Other program]", "Path=C:\\x", "  ; a comment"]
    return (eol.join(lines) + eol).encode()


# The starting files: how users' files differ, and a settings file reached through a link.
KINDS = {
    "plain": (settings_text(), False),
    "crlf": (settings_text("\r\n"), False),
    "byte-order-mark": (BOM + settings_text("\r\n"), False),
    "foreign-lines": (settings_text(extra=True), False),
    "symbolic-link": (settings_text(), True),
}
TEMPORARY = re.compile(r"^\.Horavell\.ini\.save-[A-Za-z0-9]{6}$")


def states_of(saver, start, folder, env):
    """Every file text that the saver's sequence goes through from `start`, one round of the
    ten digits over the ten keys, with its place in the round."""
    scratch = folder / "states"
    scratch.mkdir()
    path = scratch / "Horavell.ini"
    path.write_bytes(start)
    states = {start: 0}
    for step in range(1, 10 * len(KEYS) + 1):
        save = subprocess.run([saver, str(path), "1"], stderr=subprocess.PIPE, text=True,
                              env=env)
        if save.returncode != 0:
            return None, save.stderr.strip()
        states.setdefault(path.read_bytes(), step)
    shutil.rmtree(scratch)
    return states, None


def temporaries(folder):
    return sorted(name for name in os.listdir(folder) if TEMPORARY.match(name))


def run_kind(name, saver, kills, rng, work, figures, preload=None):
    start, linked = KINDS.get(name, KINDS["plain"])
    env = dict(os.environ)
    if preload:
        # The sanitizer build's runtime would refuse a library loaded before it.
        env.update({"LD_PRELOAD": preload, "ASAN_OPTIONS": "verify_asan_link_order=0"})
    folder = work / name
    folder.mkdir()
    states, failure = states_of(saver, start, folder, env)
    if failure:
        figures.append(f"{name:16} not run: the saves that were not killed failed")
        return [f"{name}: the saves that were not killed failed: {failure}"]
    settings = folder / "Horavell.ini"
    store = folder
    if linked:
        store = folder / "dotfiles"
        store.mkdir()
        (store / "Horavell.ini").write_bytes(start)
        settings.symlink_to("dotfiles/Horavell.ini")
    else:
        settings.write_bytes(start)
    expected_names = {"Horavell.ini"} | ({"dotfiles"} if linked else set())
    losses = []
    left_named = moved = saves = 0
    most_left = 0
    before = start
    done = 0
    for trial in range(kills):
        done += 1
        saver_run = subprocess.Popen([saver, str(settings)], stderr=subprocess.PIPE, env=env)
        time.sleep(rng.uniform(0, 0.012))
        saver_run.send_signal(signal.SIGKILL)
        _, error = saver_run.communicate()
        if saver_run.returncode != -signal.SIGKILL:
            losses.append(f"kill {trial}: the saver ended by itself ({saver_run.returncode}): "
                          f"{error.decode().strip()}")
            break
        if linked and not settings.is_symlink():
            losses.append(f"kill {trial}: the link was replaced")
            break
        try:
            now = (store / "Horavell.ini").read_bytes()
        except FileNotFoundError:
            losses.append(f"kill {trial}: the file is missing")
            break
        if now not in states:
            losses.append(f"kill {trial}: the file holds a text that no save wrote: {now[:200]!r}")
            break
        moved += now != before
        saves += (states[now] - states[before]) % (10 * len(KEYS))
        before = now
        left = temporaries(store)
        left_named += bool(left)
        most_left = max(most_left, len(left))
        # Each save first removes what the saves before it left: only the killed one's remains.
        if len(left) > 1:
            losses.append(f"kill {trial}: temporary files pile up: {left}")
            break
        others = set(os.listdir(folder)) - expected_names - set(left)
        if linked:
            others |= set(os.listdir(store)) - {"Horavell.ini"} - set(left)
        if others:
            losses.append(f"kill {trial}: other files appeared: {sorted(others)}")
            break
    # The next save, not killed, clears what the killed ones left.
    subprocess.run([saver, str(settings), "1"], check=True, env=env)
    if temporaries(store):
        losses.append(f"after the last save: temporary files left: {temporaries(store)}")
    if (store / "Horavell.ini").read_bytes() not in states:
        losses.append("after the last save: the file holds a text that no save wrote")
    if name == "byte-order-mark" and not (store / "Horavell.ini").read_bytes().startswith(BOM):
        losses.append("the byte-order mark was lost")
    figures.append(f"{name:16} {done:5} kills in {saves:5} saves, the file moved on after "
                   f"{moved}, a temporary "
                   f"file lay beside it after {left_named} (at most {most_left}), "
                   f"{len(losses)} lost")
    return losses


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--saver", required=True)
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--without-unnamed-files", metavar="LIBRARY",
                        help="also run the saves as on a file system without unnamed files")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--folder", help="where the files go (a temporary folder by default)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = Path(tempfile.mkdtemp(prefix="horavell-kills-", dir=args.folder))
    figures, losses = [], []
    started = time.monotonic()
    try:
        kinds = [(name, None) for name in KINDS]
        if args.without_unnamed_files:
            kinds.append(("no-unnamed-files", str(Path(args.without_unnamed_files).resolve())))
        share, rest = divmod(args.kills, len(kinds))
        for index, (name, preload) in enumerate(kinds):
            losses += run_kind(name, args.saver, share + (index < rest), rng, work, figures,
                               preload)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"killed saves: {args.kills} kills (seed {args.seed}) in "
          f"{time.monotonic() - started:.1f} s, {len(figures)} kinds of settings file")
    for line in figures:
        print("  " + line)
    for loss in losses:
        print("LOST: " + loss)
    print(f"killed saves: {'nothing lost' if not losses else f'{len(losses)} losses'}")
    return 1 if losses else 0


if __name__ == "__main__":
    sys.exit(main())
