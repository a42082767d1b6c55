#!/usr/bin/python3
"""What the running Linux program costs, against the least a Qt tray program can be: both on
one virtual desktop (Xvfb with the trayer tray host), the program's clock set only through the
test time service on a private bus (never the machine's clock). For each: the time and the CPU
time from start to the first caption tick, the resident memory after the idle time, and the
CPU time used over the idle time. The two run by turns, `--runs` times each; the table gives
each figure's median and the program's median as a ratio to the baseline's, with the lowest
and highest ratio of one run's pair.

With --session both run on a private session bus with the tests' scripted StatusNotifierItem
host (tests/e2e/watcher.py), so that both icons are StatusNotifierItems; without it there is no
session bus and both are XEmbed icons in trayer.

With --text-baseline a third program takes its turn between the two: the baseline with as much
text in its window as the program's main window, and a second table sets the program beside it.

    footprint.py --program build/release/app/horavell \\
                 --baseline build/release/bench/baseline/bench_tray_baseline [--idle 60] [--runs 3]
                 [--session] [--text-baseline build/release/bench/baseline/bench_text_baseline]
"""

import argparse
import contextlib
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from desktop import ProgramRun, VirtualDesktop, missing_tools  # noqa: E402
from session import SessionBus, SessionProgramRun  # noqa: E402
from testbus import TestBus  # noqa: E402

BASELINE_CLOCK = r"^Baseline - [0-9]{2}:[0-9]{2}:[0-9]{2} $"


class BaselineRun(ProgramRun):
    """The baseline, run as the program is; its caption clock reads "Baseline - 09:05:07 "."""

    CAPTION_CLOCK = BASELINE_CLOCK


class SessionBaselineRun(SessionProgramRun):
    """The baseline on the session bus."""

    CAPTION_CLOCK = BASELINE_CLOCK


def cpu_ns(pid):
    """The CPU time a process has used, to the nanosecond (the scheduler's own account)."""
    with open(f"/proc/{pid}/schedstat", encoding="ascii") as schedstat:
        return int(schedstat.read().split()[0])


def private_kib(pid):
    """The resident memory that is the process's own, not shared with other processes."""
    with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as rollup:
        return sum(int(line.split()[1]) for line in rollup
                   if line.startswith(("Private_Clean:", "Private_Dirty:")))


def measure(run, idle):
    """Starts `run`, waits for its first caption tick, lets it tick for `idle` seconds and
    returns (seconds to the first tick, CPU seconds to it, resident KiB at the end, of it
    private KiB, CPU seconds over the idle)."""
    with run:
        _, startup = run.first_tick(timeout=30)
        cpu_before = cpu_ns(run.pid)
        time.sleep(idle)
        if run.process.poll() is not None:
            raise RuntimeError(f"{run.program} ended early:\n{run.errors()}")
        cpu = (cpu_ns(run.pid) - cpu_before) / 1e9
        return startup, cpu_before / 1e9, run.resident_kib(), private_kib(run.pid), cpu


ROWS = (("start to the first caption tick, s", "{:.3f}"),
        ("  CPU time to it, s", "{:.3f}"),
        ("resident memory after {idle:.0f} s, KiB", "{:.0f}"),
        ("  of it the process's own, KiB", "{:.0f}"),
        ("CPU time over {idle:.0f} s of ticking, s", "{:.4f}"))


def print_table(name, baseline, program, idle):
    """Each figure's median for `baseline` (called `name`) and the program, the program's median
    as a ratio to the baseline's, and the lowest and highest ratio of one run's pair."""
    print(f"  {'':40}{name:>10}{'horavell':>10}{'ratio':>8}   one run's ratios")
    for index, (label, form) in enumerate(ROWS):
        ours = statistics.median(figures[index] for figures in program)
        theirs = statistics.median(figures[index] for figures in baseline)
        pairs = [mine[index] / base[index] for mine, base in zip(program, baseline)
                 if base[index]]
        spread = f"{min(pairs):.3f} to {max(pairs):.3f}" if pairs else ""
        ratio = ours / theirs if theirs else float("nan")
        print(f"  {label.format(idle=idle):40}{form.format(theirs):>10}{form.format(ours):>10}"
              f"{ratio:>8.3f}   {spread}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the horavell executable")
    parser.add_argument("--baseline", required=True, help="the bench_tray_baseline executable")
    parser.add_argument("--text-baseline",
                        help="the bench_text_baseline executable, measured by turns beside them")
    parser.add_argument("--idle", type=float, default=60, help="seconds of idle ticking")
    parser.add_argument("--runs", type=int, default=3, help="runs of each, by turns")
    parser.add_argument("--session", action="store_true",
                        help="a session bus with a StatusNotifierItem host")
    args = parser.parse_args()
    missing = missing_tools()
    if missing:
        sys.exit(f"footprint.py needs {', '.join(missing)} (scripts/setup.sh installs them)")

    # In the order of their turns.
    programs = {"baseline": args.baseline, "text": args.text_baseline, "horavell": args.program}
    programs = {name: path for name, path in programs.items() if path}
    figures = {name: [] for name in programs}
    folder = Path(tempfile.mkdtemp(prefix="horavell-footprint-"))
    try:
        with VirtualDesktop() as desktop, TestBus(folder / "bus") as bus, \
                contextlib.ExitStack() as stack:
            if args.session:
                session = stack.enter_context(SessionBus(folder / "session"))
                session.start_watcher()
                runs = (lambda *given: SessionBaselineRun(*given, session=session),
                        lambda *given: SessionProgramRun(*given, session=session))
            else:
                runs = (BaselineRun, ProgramRun)
            # By turns on the same desktop: none competes for the CPU, and a busy spell of the
            # machine falls on each.
            for run in range(args.runs):
                for name, path in programs.items():
                    kind = runs[1] if name == "horavell" else runs[0]
                    figures[name].append(measure(kind(path, desktop, bus,
                                                      folder / f"{name}{run}"), args.idle))
            postings = len(bus.calls())
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    tray = "a StatusNotifierItem host" if args.session else "trayer"
    print(f"Horavell footprint on Xvfb with {tray}, {args.idle:.0f} s of idle ticking, "
          f"medians of {args.runs} run(s) each")
    print_table("baseline", figures["baseline"], figures["horavell"], args.idle)
    if "text" in figures:
        print("against the baseline with text:")
        print_table("text", figures["text"], figures["horavell"], args.idle)
    print(f"  (the program posted {postings} time(s) to the test time service meanwhile)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
